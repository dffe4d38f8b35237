/*
 * Checks the naming conventions laid over dataset tables, and the helpers of the data module and
 * form layer. campoChave and campoDB pick the key and database fields by name; the
 * OpcoesDesenvolvedor read from the command line then decide whether such fields count as
 * required, as update keys or as unique. A ConventionTable attached to a MemTable works on live
 * records: append fills the database number and a negative temporary key that is still free.
 * Lambdas and a recorder take the place of the database lookup, the draw, the message display and
 * the analytics, so no database is needed.
 */
#include "data/TableConventions.h"
#include "data/BaseDataModule.h"

#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

#include <deque>

using namespace velmora::data;
using velmora::UserMessage;
using velmora::ds::FieldDef;
using velmora::ds::FieldType;
using velmora::ds::MemTable;

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::vector<FieldDef> defs(std::initializer_list<const char*> names)
{
    std::vector<FieldDef> out;
    for (const char* n : names)
        out.push_back(FieldDef{QString::fromLatin1(n), FieldType::Int64, 0, false});
    return out;
}

// A table of items keyed by PK_ITEM, with a database number and a required name.
void makeItems(MemTable& t)
{
    t.addField({S("PK_ITEM"), FieldType::Int64, 0, false});
    t.addField({S("DB"), FieldType::Int32, 0, false});
    // Required, so a post without NOME throws; tests that post a row fill it first, and one test
    // relies on the failure.
    t.addField({S("NOME"), FieldType::String, 40, true});
    t.setName(S("cdsItens"));
    t.createDataSet();
}

void addItem(MemTable& t, qint64 key, const char* name)
{
    t.append();
    t.setValue(S("PK_ITEM"), key);
    t.setValue(S("NOME"), S(name));
    t.post();
}

// The queue sits behind a shared_ptr, so copies of the returned callable draw from one sequence.
// calls belongs to the caller and must outlive the callable; it is raised before the empty check,
// so a draw too many is counted and then throws.
Sorteio sequence(std::deque<std::uint32_t> values, int* calls)
{
    auto shared = std::make_shared<std::deque<std::uint32_t>>(std::move(values));
    return [shared, calls] {
        ++*calls;
        if (shared->empty())
            throw std::runtime_error("sorteio esgotado");
        const auto v = shared->front();
        shared->pop_front();
        return v;
    };
}

}  // namespace

TEST(NomesDeCampos, KeyAndDatabaseFields)
{
    struct Case {
        std::vector<FieldDef> fields;
        QString key;
        QString db;
    };
    // PK_AD_REQ and PK_ORIGEM are passed over whatever their letter case; of the remaining PK_
    // names the first wins, so pk_cadcli beats PK_OUTRA and comes back in its own spelling. PKITEM
    // lacks the underscore and DBX is a longer name, so neither matches.
    const std::vector<Case> cases = {
        {defs({"PK_AD_REQ", "PK_ORIGEM", "PK_ITEM"}), S("PK_ITEM"), QString()},
        {defs({"CODIGO", "pk_cadcli", "PK_OUTRA", "db"}), S("pk_cadcli"), S("db")},
        {defs({"pk_ad_req", "Pk_Origem"}), QString(), QString()},
        {defs({"CODIGO", "DBX", "PKITEM", "DB"}), QString(), S("DB")},
        {{}, QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(campoChave(c.fields), c.key);
        EXPECT_EQ(campoDB(c.fields), c.db);
    }
}

TEST(NomesDeCampos, RequiredAndKeyRulesByMode)
{
    const OpcoesDesenvolvedor normal = opcoesDesenvolvedor({S("velmora")});
    const OpcoesDesenvolvedor dev = opcoesDesenvolvedor({S("velmora"), S("--desenvolvedor")});
    // The options are recognised wherever they stand, even at index 0.
    const OpcoesDesenvolvedor devIgnora = opcoesDesenvolvedor({S("--ignorapk"), S("--desenvolvedor")});
    EXPECT_FALSE(normal.modoDesenvolvedor);
    EXPECT_FALSE(normal.ignoraPk);
    EXPECT_TRUE(dev.modoDesenvolvedor);
    EXPECT_TRUE(devIgnora.ignoraPk);

    struct Case {
        const char* name;
        bool notNull;
        // expected under normal, developer, developer + ignorapk
        bool definition[3];
        bool column[3];
        bool updateKey[3];
        bool uniqueIndex[3];
    };
    // PK_CADCLI and DB are demanded only in plain developer mode, while NOME follows notNull in
    // each mode. DB stays in the update key throughout. " db " separates the rules: the column
    // rule trims it and treats it as DB, but the definition and index rules take it for an
    // ordinary name. The update-key and index rules do not receive notNull, so both NOME rows
    // agree there.
    const std::vector<Case> cases = {
        {"PK_CADCLI", true, {false, true, false}, {false, true, false}, {false, true, false}, {false, true, false}},
        // Names are compared in upper case, except the column rule, where the PK_ prefix
        // counts with its letter case.
        {"pk_cadcli", true, {false, true, false}, {true, true, true}, {false, true, false}, {false, true, false}},
        {"DB", true, {false, true, false}, {false, true, false}, {true, true, true}, {false, true, false}},
        {" db ", true, {true, true, true}, {false, true, false}, {true, true, true}, {true, true, true}},
        {"NOME", true, {true, true, true}, {true, true, true}, {true, true, true}, {true, true, true}},
        {"NOME", false, {false, false, false}, {false, false, false}, {true, true, true}, {true, true, true}},
    };
    // Same order as the expected arrays, which are read with the same index m.
    const OpcoesDesenvolvedor modes[3] = {normal, dev, devIgnora};
    for (const Case& c : cases) {
        for (int m = 0; m < 3; ++m) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(m));
            const FieldDef def{QString::fromLatin1(c.name), FieldType::Int64, 0, c.notNull};
            EXPECT_EQ(definicaoRequerida(def, modes[m]), c.definition[m]);
            EXPECT_EQ(colunaRequerida(QString::fromLatin1(c.name), c.notNull, modes[m]), c.column[m]);
            EXPECT_EQ(campoNaChaveDeAtualizacao(QString::fromLatin1(c.name), modes[m]), c.updateKey[m]);
            EXPECT_EQ(indiceMantemUnicidade(QString::fromLatin1(c.name), modes[m]), c.uniqueIndex[m]);
        }
    }

    MemTable t;
    t.addField({S("PK_ITEM"), FieldType::Int64, 0, true});
    t.addField({S("DB"), FieldType::Int32, 0, true});
    t.addField({S("NOME"), FieldType::String, 40, true});
    // Rewrites the required flags in the table's own definitions; in normal mode the key and DB
    // lose theirs and NOME keeps it.
    aplicaRegrasRequeridos(t, normal);
    EXPECT_FALSE(t.fieldDef(S("PK_ITEM")).required);
    EXPECT_FALSE(t.fieldDef(S("DB")).required);
    EXPECT_TRUE(t.fieldDef(S("NOME")).required);
}

TEST(ChaveTemporaria, WalkUntilAFreeNegativeKey)
{
    struct Case {
        const char* name;
        QVariant preset;  // key of the new record before the walk
        std::deque<std::uint32_t> draws;
        qint64 expected;
        int expectedDraws;
    };
    // A null key or a taken negative one is replaced by drawn values made negative, until one is
    // free; free negative keys and positive keys cost no draw. For null_draw_hidden_row, 11 gives
    // -11, which exists behind the filter, so 12 gives -12 after two draws.
    const std::vector<Case> cases = {
        // -5 is taken: drawn 7 gives -7, also taken; 9 gives the free -9.
        {"preset_taken", QVariant(qlonglong(-5)), {7, 9}, -9, 2},
        {"preset_free", QVariant(qlonglong(-3)), {}, -3, 0},
        {"null_draw", QVariant(), {20}, -20, 1},
        // Draws above 2^31 are negative already as 32-bit numbers.
        {"null_large_draw", QVariant(), {4294967294u}, -2, 1},
        {"null_draw_hidden_row", QVariant(), {11, 12}, -12, 2},
        {"positive_kept", QVariant(qlonglong(12)), {}, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        makeItems(t);
        addItem(t, -5, "cinco");
        addItem(t, -7, "sete");
        addItem(t, -11, "onze");
        addItem(t, 10, "dez");
        // The filter hides -11 from the table's cursor, not from the walk.
        t.setFilter([](const velmora::ds::RecordView& r) { return r.value(S("PK_ITEM")).toLongLong() != -11; });
        int calls = 0;
        t.append();
        t.setValue(S("PK_ITEM"), c.preset);
        // Runs on the unposted record and writes the key there; the post comes afterwards, once
        // NOME is filled.
        chaveTemporaria(t, S("PK_ITEM"), sequence(c.draws, &calls));
        EXPECT_EQ(t.value(S("PK_ITEM")).toLongLong(), c.expected);
        EXPECT_EQ(calls, c.expectedDraws);
        t.setValue(S("NOME"), S("novo"));
        t.post();
        EXPECT_EQ(t.recordCount(), 4);  // three visible rows + the new one
    }
}

TEST(ConventionTable, NewRecordGetsDatabaseNumberAndTemporaryKey)
{
    MemTable t;
    makeItems(t);
    addItem(t, -5, "cinco");
    {
        // The block limits the layer's life: its fill-in on append must stop when base is
        // destroyed. calls and amb are declared before base, so they outlive it.
        int calls = 0;
        ConventionTable::Ambiente amb;
        amb.dbCliente = [] { return 3; };
        amb.sorteio = sequence({5, 6}, &calls);
        ConventionTable base(t, amb);
        EXPECT_EQ(base.FPK(), S("PK_ITEM"));
        EXPECT_EQ(base.FDB(), S("DB"));

        t.append();
        EXPECT_EQ(t.value(S("DB")).toInt(), 3);
        EXPECT_EQ(t.value(S("PK_ITEM")).toLongLong(), -6);  // -5 is taken
        EXPECT_EQ(calls, 2);
        t.cancel();
    }
    {
        // A failing database number is swallowed: the record keeps -1.
        ConventionTable::Ambiente falha;
        falha.dbCliente = []() -> int { throw std::runtime_error("sem cadastro"); };
        ConventionTable base(t, falha);
        EXPECT_NO_THROW(t.append());
        EXPECT_EQ(t.value(S("DB")).toInt(), -1);
        t.cancel();
    }
    // Without the layer a new record stays empty.
    t.append();
    EXPECT_TRUE(t.isNull(S("DB")));
    EXPECT_TRUE(t.isNull(S("PK_ITEM")));
    t.cancel();
}

TEST(ConventionTable, RequiredFieldsReportOnlyInDeveloperMode)
{
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        MemTable t;
        makeItems(t);
        // Declared before base, because the mostra lambda holds a reference to it while the layer
        // lives.
        std::vector<UserMessage> shown;
        ConventionTable::Ambiente amb;
        amb.opcoes.modoDesenvolvedor = developer;
        amb.dbCliente = [] { return -1; };
        amb.mostra = [&](const UserMessage& m) { shown.push_back(m); };
        ConventionTable base(t, amb);
        t.append();
        EXPECT_THROW(t.post(), velmora::ds::DataSetError);  // NOME is required: the post still fails
        t.cancel();
        if (!developer) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        // The failed post reports once, with the name set on the table, and lists just NOME, the
        // one field makeItems marks as required.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, S("** ANALISE APENAS EM DESIGN        **\r** CAMPOS REQUERIDOS SEM PREENCHER **\r"
                                   "**cdsItens**\rNOME()\r"));
    }
}

TEST(ParametroDB, BoundOnlyWhenPresent)
{
    velmora::fb::Params p;
    // The name is looked up without regard to case, but the value is bound under DB. A lookup
    // result of -1 is bound like any other number; a list without the name, such as DBX and
    // CODIGO, leaves the parameters untouched and returns false.
    EXPECT_TRUE(aplicaParametroDB(p, {S("DATA"), S("db")}, [] { return 3; }));
    ASSERT_EQ(p.named().count(S("DB")), 1u);
    EXPECT_EQ(std::get<std::int32_t>(p.named().at(S("DB"))), 3);

    velmora::fb::Params semEstrutura;
    EXPECT_TRUE(aplicaParametroDB(semEstrutura, {S("DB")}, [] { return -1; }));
    EXPECT_EQ(std::get<std::int32_t>(semEstrutura.named().at(S("DB"))), -1);

    velmora::fb::Params semParametro;
    EXPECT_FALSE(aplicaParametroDB(semParametro, {S("DBX"), S("CODIGO")}, [] { return 3; }));
    EXPECT_TRUE(semParametro.named().empty());
}

TEST(BaseDataModule, MessagesAndSession)
{
    BaseDataModule dm;
    // Blank text is ignored. "Operation aborted" is translated, a repeated text is added once, and
    // different ones are joined by two carriage returns.
    dm.Tratar_Erro_Base(S("   "));
    EXPECT_EQ(dm.MsgErro, QString());
    dm.Tratar_Erro_Base(S("Operation aborted"));
    dm.Tratar_Erro_Base(S("Operation aborted"));
    EXPECT_EQ(dm.MsgErro, S("Operação Cancelada"));
    dm.Tratar_Erro_Base(S("Falha ao gravar"));
    dm.Tratar_Erro_Base(S("Falha ao gravar"));
    EXPECT_EQ(dm.MsgErro, S("Operação Cancelada\r\rFalha ao gravar"));

    dm.MsgSucesso = S("ok");
    dm.ComponenteFocus = S("EdtNome");
    dm.TabFocus2 = S("tab2");
    dm.LimparMsgs();
    EXPECT_TRUE(dm.MsgErro.isEmpty() && dm.MsgSucesso.isEmpty() && dm.ComponenteFocus.isEmpty()
                && dm.TabFocus2.isEmpty());

    dm.Condicao = tCondicao::tIncluindo;
    EXPECT_TRUE(dm.Incluindo());
    EXPECT_FALSE(dm.Alterando());

    SessionContext c;
    c.CodigoUsuario = S("17");
    c.NomeUsuario = S("José");
    const Session sessao(c);
    EXPECT_EQ(dm.Vorn_Codigo(), QString());
    // Passed by pointer; before this call Vorn_Codigo must cope without a session and return empty
    // text.
    dm.setSessao(&sessao);
    EXPECT_EQ(dm.Vorn_Codigo(), S("17"));
    EXPECT_EQ(dm.Vorn_Usuario(), S("José"));
    EXPECT_EQ(dm.Vorn_Login(), dm.Vorn_Empresa());

    // Without a connection there is no key.
    EXPECT_EQ(dm.Gerar_PGE(S("CADCLI")), -1);
}

// The masks are the number formatter's (tests/platform/format holds these masks'
// cases); here, what the data module adds: "#," + mask + ";-#," + mask, and a value
// that is null, empty or text.
TEST(BaseDataModule, FormataComMascara)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    struct Case {
        QString mask;
        QVariant value;
        QString expected;
    };
    // Null and empty text format as zero; with mask .00 the # before the separator prints no
    // digit, hence ,00. The text 2.5 is read with a point although the locale writes a comma. An
    // empty mask leaves no decimals, so 1234.4 becomes 1.234.
    const std::vector<Case> cases = {
        {S(".00"), -1234.5, S("-1.234,50")}, {S(".00"), QVariant(), S(",00")}, {S(".00"), S(""), S(",00")},
        {S("0.000"), S("2.5"), S("2,500")},  {S(""), 1234.4, S("1.234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString() + " " + c.value.toString().toStdString());
        EXPECT_EQ(BaseDataModule::FormataComMascara(c.mask, c.value, br), c.expected);
    }
    EXPECT_EQ(BaseDataModule::FormataComMascara(S("0.00"), -1234.5, QLocale::c()), S("-1,234.50"));
}

namespace {

// Joins page and title with | so that one list shows both the order of calls and their arguments.
struct RecordingAnalytics : AnaliseFormularios {
    QStringList calls;
    void inicia() override { calls << S("inicia"); }
    void paginaVista(const QString& p, const QString& t) override { calls << p + S("|") + t; }
};

}  // namespace

TEST(FormLayer, ReportsShownFormsUnlessExcluded)
{
    const QStringList exclusion = exclusaoAnalisePadrao();
    struct Case {
        const char* className;
        QStringList expected;
    };
    // An excluded class reports nothing, not even inicia; the others call inicia first and then
    // send the class name as both page and title.
    const std::vector<Case> cases = {
        {"TfrmAguardeVista", {}},
        {"TFrmFundo3", {}},
        {"TFDefineAssina", {S("inicia"), S("TFDefineAssina|TFDefineAssina")}},
        // The list is compared with letter case.
        {"TFRMAGUARDEVISTA", {S("inicia"), S("TFRMAGUARDEVISTA|TFRMAGUARDEVISTA")}},
    };
    for (const Case& c : cases) {
        RecordingAnalytics a;
        formularioMostrado(QString::fromLatin1(c.className), exclusion, &a);
        EXPECT_EQ(a.calls, c.expected) << c.className;
    }
    formularioMostrado(S("TFDefineAssina"), exclusion, nullptr);  // no analytics: nothing happens
    EXPECT_EQ(nomesEditVinculo().first(), S("EDITVINCCOD"));
}
