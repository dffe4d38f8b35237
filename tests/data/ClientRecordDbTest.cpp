/*
 * Tests the client record on copies of a complete suite database. BaseCliente holds two
 * connections to the same file: att() prepares and checks data from outside, while the record
 * works on conexao(). A record is built with a session number, or -1 for none, and
 * refreshConnection changes the number and loads the client row again. The tests tell apart values
 * remembered after loading, parameters cached until closed or refreshed, and answers read by SQL
 * on each call, because an outside change becomes visible at a different moment for each.
 */
#include "data/ClientRecord.h"
#include "data/ReopenableConnection.h"
#include "platform/error/Error.h"
#include "suitedb/SuiteDatabase.h"

#include "ClientFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;
using data::ClientRecord;
using data::ReopenableConnection;

namespace {

// A suite database with the client rows of two entities (3 and 5) when shared, or
// of one when not, and a second connection, open, for the client record to work on.
class BaseCliente {
public:
    // The client rows are written before the second connection opens, so they are in place
    // whenever a record loads through it.
    explicit BaseCliente(const suitedb::SchemaOptions& opcoes) : db_(opcoes)
    {
        if (opcoes.sharedDatabase) {
            insereCliente(3, "2025", "ENTIDADE TRES", "SP");
            insereCliente(5, "2024", "ENTIDADE CINCO", "MG");
        } else {
            insereCliente(-1, "2025", "ENTIDADE UNICA", "SP");
        }
        conexao_.params() = db_.params();
        conexao_.open();
    }

    fb::Attachment& att() { return db_.att(); }
    ReopenableConnection& conexao() { return conexao_; }
    bool shared() const { return shared_; }

    // A negative number means a database without the DB column: the column, its placeholder and
    // its value are left out together. With 3 the statement has four placeholders, with -1 it has
    // three. DB stands first in the column list, so its value must also be the first one added.
    void insereCliente(int db, const char* mexer, const char* nome, const char* estado)
    {
        shared_ = db >= 0;
        const QString colDb = shared_ ? QStringLiteral("DB, ") : QString();
        fb::Params p;
        if (shared_)
            p.add(db);
        p.add(QString::fromUtf8(mexer)).add(QString::fromUtf8(nome)).add(QString::fromUtf8(estado));
        // Several tests read these constants back: the S and N flags, cycle 2022 and the address
        // when the row is loaded, company 7 and key K1 in the test of reads on each call. Change
        // them together.
        db_.att().execute(QStringLiteral("INSERT INTO CADCLI (") + colDb
                              + QStringLiteral("MEXER, CLNT1, EST, CGC, SEMXML, CARREGA_XML, CONTROLE_RESERVA, PCASP, "
                                               "ORDCRE, CICLO_PPA, CID, ENDERE, CIDADE_IBGE, EMPRESA, CHAVE) VALUES (")
                              + (shared_ ? QStringLiteral("?, ") : QString())
                              + QStringLiteral("?, ?, ?, '12.345.678/0001-90', 'S', 'N', 'S', 'S', 'N', 2022, "
                                               "'Cidade', 'Rua A, 1', '3550308', 7, 'K1')"),
                          p);
    }

private:
    velmora::testing::CopiaSuite db_;
    ReopenableConnection conexao_;  // closed before the database is dropped
    bool shared_ = false;
};

suitedb::SchemaOptions compartilhada(int nroScript)
{
    suitedb::SchemaOptions o;
    o.sharedDatabase = true;
    o.nroScript = nroScript;
    return o;
}

// Firebird stores unquoted names in capitals and this comparison is exact, so both names must be
// passed in capitals.
bool colunaExiste(fb::Attachment& att, const char* tabela, const char* coluna)
{
    return att
        .queryOne(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                 "AND RDB$FIELD_NAME = ?"),
                  {QString::fromLatin1(tabela), QString::fromLatin1(coluna)})
        .has_value();
}

}  // namespace

TEST(ClientRecord, StructureScriptDecidesWhetherTheSessionNumberScopes)
{
    struct Caso {
        int nroScript;
        int sessao;
        int db;
        const char* filtro;
        const char* exercicio;
    };
    // 15343 and lower: no DB structure, every query unscoped even with session number 3.
    const std::vector<Caso> casos = {
        {15343, 3, -1, "", nullptr},
        {15344, 3, 3, "  WHERE A.DB = 3 ", "2025"},
        {15344, 5, 5, "  WHERE A.DB = 5 ", "2024"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("NROSCRIPT %1, session %2").arg(c.nroScript).arg(c.sessao).toStdString());
        BaseCliente base(compartilhada(c.nroScript));
        // The record starts without a number, so the two checks that follow show that nothing is
        // scoped until refreshConnection supplies one.
        ClientRecord cli(base.conexao(), -1);
        EXPECT_EQ(cli.db(), -1);
        EXPECT_EQ(cli.filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
        cli.refreshConnection(c.sessao);
        EXPECT_EQ(cli.scriptNumber(), c.nroScript);
        EXPECT_EQ(cli.hasCurrentStructure(), c.db >= 0);
        EXPECT_EQ(cli.db(), c.db);
        EXPECT_EQ(cli.filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QString::fromLatin1(c.filtro));
        // Without scoping the rows of both entities match the load, so which year comes first is
        // not fixed and is not checked.
        if (c.exercicio) {
            EXPECT_EQ(cli.exercicio(), QString::fromLatin1(c.exercicio));
        }

        // The database's own procedures read the number from the context variable.
        const auto ctx = base.conexao().att().queryOne(
            QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', '_DB') AS V FROM RDB$DATABASE"));
        ASSERT_TRUE(ctx);
        // The variable must hold the session number even where the record reports -1, as with
        // script 15343. It belongs to a single attachment, so it has to be read through the
        // record's own connection; base.att() would not see it.
        EXPECT_EQ(ctx->toString(QStringLiteral("V")), QString::number(c.sessao));
    }
}

TEST(ClientRecord, FilterTextsBlankForBlank)
{
    BaseCliente base(compartilhada(15344));
    ClientRecord cli(base.conexao(), 3);
    struct Caso {
        int db;
        const char* alias;
        const char* palavra;
        const char* esperado;
    };
    // Alias and word are trimmed but keep their letter case. A word is preceded by two blanks and
    // followed by one, while a blank word leaves a single leading blank: compare "  WHERE A.DB = 3
    // " with " CC.DB = 3 ". The closing blank lets more SQL follow directly. Zero is a valid
    // number and still filters; a negative one gives an empty text.
    const std::vector<Caso> casos = {
        {3, "A", "WHERE", "  WHERE A.DB = 3 "}, {3, "", "AND", "  AND DB = 3 "}, {3, " B ", " and ", "  and B.DB = 3 "},
        {3, "CC", "", " CC.DB = 3 "},           {0, " ", " ", " DB = 0 "},       {-1, "A", "WHERE", ""},
    };
    for (const Caso& c : casos) {
        // No client row exists for number 0, so this also shows that the filter depends on the
        // number and not on a row having been found.
        cli.refreshConnection(c.db);
        EXPECT_EQ(cli.filterByDb(QString::fromLatin1(c.alias), QString::fromLatin1(c.palavra)),
                  QString::fromLatin1(c.esperado))
            << c.db << " '" << c.alias << "' '" << c.palavra << "'";
    }
}

TEST(ClientRecord, LoadsTheEntityRow)
{
    BaseCliente base(compartilhada(15344));
    ClientRecord cli(base.conexao(), 3);
    EXPECT_EQ(cli.exercicio(), QStringLiteral("2025"));
    EXPECT_EQ(cli.clientName(), QStringLiteral("ENTIDADE TRES"));
    EXPECT_EQ(cli.estado(), QStringLiteral("SP"));
    EXPECT_EQ(cli.cnpj(), QStringLiteral("12.345.678/0001-90"));
    // The flags are stored as S or N; the row has S in SEMXML and N in CARREGA_XML.
    EXPECT_TRUE(cli.skipsXml());
    EXPECT_FALSE(cli.loadsXml());
    EXPECT_TRUE(cli.controlsReserve());
    EXPECT_TRUE(cli.usesPcasp());
    EXPECT_FALSE(cli.generatesCreditOrders());
    EXPECT_EQ(cli.ppaCycle(), 2022);
    EXPECT_EQ(cli.city(), QStringLiteral("Cidade"));
    EXPECT_EQ(cli.address(), QStringLiteral("Rua A, 1"));
    EXPECT_EQ(cli.ibgeCityCode(), QStringLiteral("3550308"));

    // Name and year both differ between the two entities, so a value left over from entity 3 would
    // show here.
    cli.refreshConnection(5);
    EXPECT_EQ(cli.clientName(), QStringLiteral("ENTIDADE CINCO"));
    EXPECT_EQ(cli.exercicio(), QStringLiteral("2024"));
}

TEST(ClientRecord, StructureCheckAddsMissingColumns)
{
    BaseCliente base(suitedb::SchemaOptions{});
    for (const char* sql : {"ALTER TABLE CADCLI DROP EST", "ALTER TABLE CADCLI DROP CIDADE_IBGE",
                            "ALTER TABLE CADCLI DROP EMPRESA", "ALTER TABLE TABEMPRESA DROP TIPO"})
        base.att().execute(QString::fromLatin1(sql));
    // Makes sure the drop took effect; otherwise the check after construction would pass without
    // the record having added anything.
    ASSERT_FALSE(colunaExiste(base.att(), "CADCLI", "EST"));

    // The constructor alone has to repair the structure, as no other call is made before the
    // columns are looked up. The lookup uses the other connection, so the new columns must also
    // have been committed.
    ClientRecord cli(base.conexao(), -1);
    for (const auto& [tabela, coluna] : std::vector<std::pair<const char*, const char*>>{
             {"CADCLI", "EST"}, {"CADCLI", "CIDADE_IBGE"}, {"CADCLI", "EMPRESA"}, {"TABEMPRESA", "TIPO"}})
        EXPECT_TRUE(colunaExiste(base.att(), tabela, coluna)) << tabela << "." << coluna;
    // The SP inserted earlier was lost with the dropped column.
    EXPECT_EQ(cli.estado(), QString());  // added empty
    EXPECT_EQ(cli.clientName(), QStringLiteral("ENTIDADE UNICA"));
}

TEST(ClientRecord, MissingOrdcreFailsTheLoad)
{
    BaseCliente base(suitedb::SchemaOptions{});
    // Unlike the columns of the previous test, this one is not added back: the database error
    // reaches the caller and no record is created.
    base.att().execute(QStringLiteral("ALTER TABLE CADCLI DROP ORDCRE"));
    try {
        ClientRecord cli(base.conexao(), -1);
        FAIL() << "loaded without ORDCRE";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORDCRE"), Qt::CaseInsensitive)) << e.what();
    }
    // Confirms that the failed load did not create the column on its way out.
    EXPECT_FALSE(colunaExiste(base.att(), "CADCLI", "ORDCRE"));
}

TEST(ClientRecord, ParametersAreCachedTrimmedAndScoped)
{
    BaseCliente base(compartilhada(15344));
    const char* insere =
        "INSERT INTO CONFIG_VORN (PK_CONFIG_VORN, DB, MODULO, PARAMETRO, VALOR) VALUES (-1, ?, ?, ?, ?)";
    base.att().execute(QString::fromLatin1(insere),
                       {3, QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE"), QStringLiteral(" S ")});
    base.att().execute(QString::fromLatin1(insere),
                       {5, QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE"), QStringLiteral("N")});
    base.att().execute(QString::fromLatin1(insere),
                       {3, QStringLiteral("CONTABIL"), QStringLiteral("CTA_PAG_DESCO"), QStringLiteral("  ")});

    ClientRecord cli(base.conexao(), 3);
    struct Caso {
        const char* modulo;
        const char* parametro;
        const char* esperado;
    };
    // Entity 5 stores N under the same module and parameter, so the S also shows that the lookup
    // is scoped. A value made of blanks and a parameter that does not exist both give an empty
    // text, so a caller cannot tell them apart.
    for (const Caso& c : std::vector<Caso>{{"CONTABIL", "RECEITA_DETALHE", "S"},  // a blank, S and a blank
                                           {"CONTABIL", "CTA_PAG_DESCO", ""},
                                           {"contabil", "RECEITA_DETALHE", ""},  // letter case counts
                                           {"CONTABIL", "NAO_EXISTE", ""},
                                           {"OUTRO", "RECEITA_DETALHE", ""}})
        EXPECT_EQ(cli.parameter(QString::fromLatin1(c.modulo), QString::fromLatin1(c.parametro)),
                  QString::fromLatin1(c.esperado))
            << c.modulo << "/" << c.parametro;

    // The cache does not see a change until it is closed.
    base.att().execute(
        QStringLiteral("UPDATE CONFIG_VORN SET VALOR = 'X' WHERE DB = 3 AND PARAMETRO = 'RECEITA_DETALHE'"));
    EXPECT_EQ(cli.parameter(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")), QStringLiteral("S"));
    // Closing drops what was cached; the next call to parameter reads the table again.
    cli.closeParameterCache();
    EXPECT_EQ(cli.parameter(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")), QStringLiteral("X"));

    // Another entity: the row is loaded again and so is the cache.
    cli.refreshConnection(5);
    // Nothing closes the cache by hand this time. If refreshConnection kept it, the answer would
    // still be X, the value of entity 3.
    EXPECT_EQ(cli.parameter(QStringLiteral("CONTABIL"), QStringLiteral("RECEITA_DETALHE")), QStringLiteral("N"));
}

TEST(ClientRecord, GetCampoAndSetCampo)
{
    BaseCliente base(compartilhada(15344));
    ClientRecord cli(base.conexao(), 3);
    EXPECT_EQ(cli.field(QStringLiteral("CLNT1")), QStringLiteral("ENTIDADE TRES"));
    // Column names are found in either letter case, unlike the module and parameter names of the
    // previous test.
    EXPECT_EQ(cli.field(QStringLiteral("clnt1")), QStringLiteral("ENTIDADE TRES"));
    try {
        cli.field(QStringLiteral("NAO_EXISTE"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Campo: NAO_EXISTE não encontrado na tabela cadcli.\r\n"
                                              "Por favor atualizar o sistema ou entra em contato com o nosso suporte"));
    }

    // Quotes inside the value are doubled; only the entity's own row changes.
    cli.setField(QStringLiteral("CLNT2"), QStringLiteral("D'Ávila; DROP TABLE CADCLI"));
    EXPECT_EQ(cli.field(QStringLiteral("CLNT2")), QStringLiteral("D'Ávila; DROP TABLE CADCLI"));
    const auto outro = base.att().queryOne(QStringLiteral("SELECT CLNT2 FROM CADCLI WHERE DB = 5"));
    ASSERT_TRUE(outro);
    // Entity 5 never had a value in CLNT2, so anything but null would mean the update ran without
    // the DB condition.
    EXPECT_TRUE(outro->isNull(QStringLiteral("CLNT2")));

    // An empty text is stored as NULL, not as a string of length zero.
    cli.setField(QStringLiteral("CLNT2"), QString());
    const auto limpo = base.att().queryOne(QStringLiteral("SELECT CLNT2 FROM CADCLI WHERE DB = 3"));
    EXPECT_TRUE(limpo->isNull(QStringLiteral("CLNT2")));

    // A column name that is not a plain identifier is refused before any SQL runs.
    for (const char* nome : {"CLNT1 = 'x', CGC", "CLNT1--", "", "1ABC"})
        EXPECT_THROW(cli.setField(QString::fromLatin1(nome), QStringLiteral("x")), Error) << nome;
    // A column name cannot be bound as a parameter and becomes part of the statement. Had the
    // first name in the loop been accepted, the SET clause would have read CLNT1 = 'x', CGC = ...,
    // and this value would now be x.
    EXPECT_EQ(cli.field(QStringLiteral("CLNT1")), QStringLiteral("ENTIDADE TRES"));
}

TEST(ClientRecord, LockDatesReadOnceAndWrittenThrough)
{
    BaseCliente base(suitedb::SchemaOptions{});
    base.att().execute(QStringLiteral("UPDATE CADCLI SET TRAVA = '2025-03-31', TRAVADIARIO = NULL"));
    ClientRecord cli(base.conexao(), -1);
    // Dates are exchanged as day.month.year text, whatever form they were written in.
    EXPECT_EQ(cli.lock(), QStringLiteral("31.03.2025"));
    EXPECT_EQ(cli.diarioLock(), QString());

    // Once lock has returned a date it goes on returning it, and setLock writes to the database
    // without touching that remembered value. To see the stored date after a change, read it with
    // field, as below. A blank answer is not remembered, which is why the second date behaves
    // differently.
    cli.setLock(QStringLiteral("30.06.2025"));
    EXPECT_EQ(cli.lock(), QStringLiteral("31.03.2025"));  // the remembered value stays
    EXPECT_EQ(cli.field(QStringLiteral("TRAVA")), QStringLiteral("30.06.2025"));

    cli.setDiarioLock(QStringLiteral("15.01.2025"));
    EXPECT_EQ(cli.diarioLock(), QStringLiteral("15.01.2025"));  // blank before: read now
}

TEST(ClientRecord, ReadsOnEachCall)
{
    BaseCliente base(compartilhada(15344));
    // Both entities have a company 7 with different types, 2 and 9, so the type tells whether the
    // lookup stayed within entity 3.
    base.att().execute(
        QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, DB, EMPRESA, NOME, TIPO) VALUES (-1, 3, 7, 'Pref', 2)"));
    base.att().execute(
        QStringLiteral("INSERT INTO TABEMPRESA (PK_TABEMPRESA, DB, EMPRESA, NOME, TIPO) VALUES (-1, 5, 7, 'Cam', 9)"));
    // The law type picks the row and the entity limits it: entity 5 also has a PPA law, 999/2021,
    // which must not be returned.
    const char* lei = "INSERT INTO AUTORCAM (PK_AUTORCAM, DB, TIPOLEI, LEI) VALUES (-1, ?, ?, ?)";
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("PPA"), QStringLiteral("100/2021")});
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("LDO"), QStringLiteral("200/2024")});
    base.att().execute(QString::fromLatin1(lei), {3, QStringLiteral("LOA"), QStringLiteral("300/2024")});
    base.att().execute(QString::fromLatin1(lei), {5, QStringLiteral("PPA"), QStringLiteral("999/2021")});

    ClientRecord cli(base.conexao(), 3);
    EXPECT_EQ(cli.empresa(), QStringLiteral("7"));
    EXPECT_EQ(cli.empresaTipo(), QStringLiteral("2"));
    EXPECT_EQ(cli.key(), QStringLiteral("K1"));
    EXPECT_TRUE(cli.isImplantado());  // ORCAMENTO null counts as implanted
    EXPECT_EQ(cli.initialPpaLaw(), QStringLiteral("100/2021"));
    EXPECT_EQ(cli.initialLdoLaw(), QStringLiteral("200/2024"));
    EXPECT_EQ(cli.initialLoaLaw(), QStringLiteral("300/2024"));
    // The test does not know the key that was stored, so it checks just that there is one.
    EXPECT_FALSE(cli.initialPpaLawKey().isEmpty());

    // The change is made from the other connection and no refresh follows, so the new answer can
    // come only from reading the row again.
    base.att().execute(QStringLiteral("UPDATE CADCLI SET ORCAMENTO = 'ABERTO' WHERE DB = 3"));
    EXPECT_FALSE(cli.isImplantado());
    base.att().execute(QStringLiteral("UPDATE CADCLI SET ORCAMENTO = 'IMPLANTADO' WHERE DB = 3"));
    EXPECT_TRUE(cli.isImplantado());
}

TEST(ClientRecord, NotConnectedAnswersEmpty)
{
    BaseCliente base(compartilhada(15344));
    // The connection is closed before the record exists, so the constructor itself has to cope
    // with having nothing to load.
    base.conexao().close();
    ClientRecord cli(base.conexao(), -1);  // a negative number does not connect
    EXPECT_FALSE(base.conexao().connected());
    EXPECT_EQ(cli.db(), -1);
    EXPECT_FALSE(cli.hasCurrentStructure());
    EXPECT_EQ(cli.filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
    EXPECT_EQ(cli.parameter(QStringLiteral("CONTABIL"), QStringLiteral("X")), QString());
    EXPECT_EQ(cli.empresa(), QString());
    // With a connection this name raises an error; without one the answer is empty before the name
    // is looked up.
    EXPECT_EQ(cli.field(QStringLiteral("NAO_EXISTE")), QString());
    // Being disconnected is not the same as a null ORCAMENTO, which counts as true when the row
    // can be read.
    EXPECT_FALSE(cli.isImplantado());
    EXPECT_EQ(cli.lock(), QString());
    cli.setField(QStringLiteral("CLNT1"), QStringLiteral("x"));  // does nothing

    // A number of zero or more connects.
    cli.refreshConnection(3);
    // The record opens the connection itself and then loads the row; the test does not call open.
    EXPECT_TRUE(base.conexao().connected());
    EXPECT_EQ(cli.clientName(), QStringLiteral("ENTIDADE TRES"));
}

TEST(filterByDb, EmptyWithoutTheMainDataModule)
{
    // This free function takes no record, so the number has to come from the main data module. The
    // test depends on none being set up when it runs, and expects an unscoped, empty text.
    EXPECT_EQ(data::filterByDb(QStringLiteral("A"), QStringLiteral("WHERE")), QString());
}
