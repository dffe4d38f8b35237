// The signature records and blocks without a database: which record a statement
// prints, what each block shows, where a new record goes, the setup file.

#include "publication/SignatureBlocks.h"

#include "platform/report/Template.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::publication;

namespace {

// Builds a record whose three blocks differ on purpose. The left one carries the caller's name,
// the centre one is shown or hidden by centro, and the right one is shown with an empty name and
// CPF. The values in each brace list follow the order mostra, nome, cargo, cpf, tipo, so a
// reordered struct would shift them.
EntidadeSignatures registro(const QString& entidade, const QString& nomeEsquerda, bool centro = true)
{
    EntidadeSignatures a;
    a.codEmpresa = entidade;
    a.blocos[Esquerda] = {true, nomeEsquerda, QStringLiteral("PREFEITO"), QStringLiteral("111.222.333-44"), 1};
    a.blocos[Centro] = {centro, QStringLiteral("ANA CENTRO"), QStringLiteral("CONTADORA"), QStringLiteral("1"), 2};
    a.blocos[Direita] = {true, QString(), QStringLiteral("TESOUREIRO"), QString(), 0};
    return a;
}

// Stores the records one by one in list order. A new key goes to the front, so the last one listed
// ends up as the first record of the table. The fields must be defined before createDataSet, and
// both must come before the first store.
ds::MemTable tabelaCom(std::initializer_list<EntidadeSignatures> registros)
{
    ds::MemTable t;
    publication::defineSignatureFields(t);
    t.createDataSet();
    for (const EntidadeSignatures& a : registros)
        storeSignatures(t, a);
    return t;
}

// Makes a summary with a line and three texts for each side, twelve elements named like ESQ_LINHA
// or DIR_CPF. Each text starts as "antes", so a test can tell an untouched text from one that was
// set to empty.
report::Report relatorioComRegiao(bool comRegiao)
{
    report::Template t;
    std::vector<report::Element> objetos;
    for (const char* lado : {"ESQ", "CEN", "DIR"}) {
        objetos.push_back(report::Element::makeHLine(QStringLiteral("%1_LINHA").arg(QLatin1String(lado)), 1, 1, 10));
        for (const char* parte : {"NOME", "CPF", "CARGO"})
            objetos.push_back(
                report::Element::makeText(QStringLiteral("%1_%2").arg(QLatin1String(lado), QLatin1String(parte)),
                                          {1, 2, 10, 0}, QStringLiteral("antes")));
    }
    // The same elements go in either way, inside RegionAssinatura or loose in the summary, so the
    // region is the one difference between the two reports.
    if (comRegiao)
        t.summary.add(report::Element::makeRegion(QStringLiteral("RegionAssinatura"), {0, 0, 100, 20}, objetos));
    else
        for (auto& e : objetos)
            t.summary.add(e);
    return report::Report(std::move(t));
}

TEST(Assinaturas, BlocksFollowTheFlagsOfTheRecord)
{
    {
        SCOPED_TRACE("nothing stored: every block hidden");
        report::Report r = relatorioComRegiao(true);
        applySignatures(r, std::nullopt);
        // A sample of lines and texts that touches each of the three blocks at least once.
        for (const char* nome : {"ESQ_LINHA", "ESQ_NOME", "CEN_CPF", "DIR_CARGO"})
            EXPECT_FALSE(r.findElement(QLatin1String(nome))->visible) << nome;
    }
    {
        SCOPED_TRACE("centre off: left and right only; an empty name prints an empty text");
        report::Report r = relatorioComRegiao(true);
        applySignatures(r, registro(QStringLiteral("0"), QStringLiteral("JOSÉ PREFEITO"), false));
        for (const char* nome : {"CEN_LINHA", "CEN_NOME", "CEN_CPF", "CEN_CARGO"})
            EXPECT_FALSE(r.findElement(QLatin1String(nome))->visible) << nome;
        EXPECT_TRUE(r.findElement(QStringLiteral("ESQ_LINHA"))->visible);
        EXPECT_EQ(r.findElement(QStringLiteral("ESQ_NOME"))->text, QStringLiteral("JOSÉ PREFEITO"));
        EXPECT_EQ(r.findElement(QStringLiteral("ESQ_CPF"))->text, QStringLiteral("111.222.333-44"));
        EXPECT_EQ(r.findElement(QStringLiteral("ESQ_CARGO"))->text, QStringLiteral("PREFEITO"));
        EXPECT_TRUE(r.findElement(QStringLiteral("DIR_NOME"))->visible);
        // The right block is switched on but has no name. Visibility follows the flag and not the
        // name, and "antes" must give way to an empty text so that no placeholder is printed.
        EXPECT_EQ(r.findElement(QStringLiteral("DIR_NOME"))->text, QString());
        EXPECT_EQ(r.findElement(QStringLiteral("DIR_CARGO"))->text, QStringLiteral("TESOUREIRO"));
    }
    {
        SCOPED_TRACE("no signature region: untouched");
        report::Report r = relatorioComRegiao(false);
        // The same call with no record hides the blocks in the first case. Here it must leave them
        // visible with their text, because the region is missing.
        applySignatures(r, std::nullopt);
        EXPECT_TRUE(r.findElement(QStringLiteral("ESQ_NOME"))->visible);
        EXPECT_EQ(r.findElement(QStringLiteral("ESQ_NOME"))->text, QStringLiteral("antes"));
    }
}

// With a shared database the lookup tries the entity's own record, then entity 0, then the first
// record. Without sharing the code is ignored and the first record is taken.
TEST(Assinaturas, TheRecordAStatementPrints)
{
    // Saved in this order, so the document holds 3, 0, 1 (a new key goes first).
    const ds::MemTable t = tabelaCom({registro(QStringLiteral("1"), QStringLiteral("UM")),
                                      registro(QStringLiteral("0"), QStringLiteral("CONSOLIDADO")),
                                      registro(QStringLiteral("3"), QStringLiteral("TRES"))});
    struct Case {
        const char* empresa;
        // When true, the entity code takes part in the choice; when false, the first record wins
        // whatever the code is.
        bool compartilhada;
        const char* impresso;
    };
    // "0001" must find the record stored as "1", so codes are matched without their leading zeros.
    // The same code "1" gives UM when shared and TRES when single, because 3 was saved last and
    // stands first.
    const Case cases[] = {
        {"1", true, "UM"},          {"0001", true, "UM"},
        {"7", true, "CONSOLIDADO"},  // no record of its own: the consolidated one
        {"1", false, "TRES"},        // one entity: the first record, as the suite prints
        {"", false, "TRES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.empresa) + (c.compartilhada ? " shared" : " single"));
        const auto a = printedSignatures(t, QString::fromLatin1(c.empresa), c.compartilhada);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->blocos[Esquerda].nome, QString::fromLatin1(c.impresso));
    }
    // Entity 9 has no record and there is no entity 0 to fall back on, so the first record is
    // used. 5 was saved after 2 and stands in front, which gives CINCO.
    const ds::MemTable semConsolidado = tabelaCom({registro(QStringLiteral("2"), QStringLiteral("DOIS")),
                                                   registro(QStringLiteral("5"), QStringLiteral("CINCO"))});
    EXPECT_EQ(printedSignatures(semConsolidado, QStringLiteral("9"), true)->blocos[Esquerda].nome,
              QStringLiteral("CINCO"));
    // With no records at all there is nothing to fall back on, and the result is empty rather than
    // a record of blank blocks.
    EXPECT_FALSE(printedSignatures(tabelaCom({}), QStringLiteral("1"), true).has_value());
}

TEST(Assinaturas, SavingAnExistingEntityReplacesItInPlace)
{
    // Saving 1 and then 0 leaves the order 0, 1. The entity replaced below is therefore the second
    // record, and a wrong move to the front would show.
    ds::MemTable t = tabelaCom(
        {registro(QStringLiteral("1"), QStringLiteral("UM")), registro(QStringLiteral("0"), QStringLiteral("ZERO"))});
    storeSignatures(t, registro(QStringLiteral("1"), QStringLiteral("UM NOVO")));
    EXPECT_EQ(t.recordCount(), 2);
    // Storing leaves no pending change behind, whether it added a record or replaced one.
    EXPECT_EQ(t.changeCount(), 0);
    t.first();
    // Entity 0 is still first: a replaced record keeps its place, unlike a new one.
    EXPECT_EQ(t.asString(QStringLiteral("COD_EMPRESA")), QStringLiteral("0"));
    EXPECT_EQ(entidadeSignatures(t, QStringLiteral("1"))->blocos[Esquerda].nome, QStringLiteral("UM NOVO"));
}

TEST(Assinaturas, EntityCodeOfAListItem)
{
    // The code is the number at the start of the item with leading zeros dropped, so "007" gives
    // "7". A text that does not start with a number, or an empty one, gives no code.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"0 - CONSOLIDADO", QStringLiteral("0")},
        {"1 - PREFEITURA", QStringLiteral("1")},
        {"12 - FUNDO", QStringLiteral("12")},
        {"123 - CÂMARA", QStringLiteral("123")},
        {"007", QStringLiteral("7")},
        {"X - SEM CÓDIGO", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texto, esperado] : cases)
        EXPECT_EQ(entidadeCode(QString::fromUtf8(texto)), esperado) << texto;
}

TEST(Assinaturas, SetupFileRoundTripAndRefusals)
{
    // The quotation marks and accents in the name must survive JSON escaping and the file's
    // encoding. The second record has its centre off, so a false flag makes the trip too.
    const ds::MemTable t = tabelaCom({registro(QStringLiteral("1"), QStringLiteral("JOSÉ \"ZÉ\" DA SILVA")),
                                      registro(QStringLiteral("0"), QStringLiteral("CONSOLIDADO"), false)});
    // The target starts without any fields, so the import has to define them itself.
    ds::MemTable lida;
    importSignatures(lida, exportSignatures(t));
    ASSERT_EQ(lida.recordCount(), 2);
    // Whole records are compared by entity code; the order of the records is not checked here.
    for (const char* entidade : {"0", "1"})
        EXPECT_EQ(entidadeSignatures(lida, QLatin1String(entidade)), entidadeSignatures(t, QLatin1String(entidade)));

    // Each entry is a label and a setup file that must be refused. "1" and "01" count as the same
    // entity once the zero is dropped, and the CPF has 21 characters where the column holds 20.
    const std::pair<const char*, const char*> ruins[] = {
        {"not json", "{"},
        {"no list", R"({"outra": []})"},
        {"entity not a number", R"({"assinaturas": [{"entidade": "PREF"}]})"},
        {"entity twice", R"({"assinaturas": [{"entidade": "1"}, {"entidade": "01"}]})"},
        {"unknown role", R"({"assinaturas": [{"entidade": "1", "esquerda": {"papel": "PREFEITO"}}]})"},
        {"CPF too long", R"({"assinaturas": [{"entidade": "1", "centro": {"cpf": "123456789012345678901"}}]})"},
    };
    for (const auto& [caso, json] : ruins) {
        SCOPED_TRACE(caso);
        // Each case starts from a target already holding two records. The count is still 2 after
        // the refusal, so a failed import neither empties the table nor adds to it.
        ds::MemTable alvo;
        importSignatures(alvo, exportSignatures(t));
        EXPECT_THROW(importSignatures(alvo, QByteArray(json)), Error);
        EXPECT_EQ(alvo.recordCount(), 2);
    }
}

}  // namespace

TEST(SignatureFields, TheSignatureRecordsColumns)
{
    ds::MemTable t;
    defineSignatureFields(t);
    // The order counts as well as the names. FAZ_DIREITA stands near the end, away from the other
    // fields of its block, and the index checks below rely on these positions.
    const QStringList esperado = {"COD_EMPRESA",   "FAZ_ESQUERDA", "NOME_ESQUERDA", "CARGO_ESQUERDA", "CPF_ESQUERDA",
                                  "FAZ_CENTRO",    "NOME_CENTRO",  "CARGO_CENTRO",  "CPF_CENTRO",     "NOME_DIREITA",
                                  "CARGO_DIREITA", "CPF_DIREITA",  "TIPO_ESQUERDA", "TIPO_CENTRO",    "TIPO_DIREITA",
                                  "FAZ_DIREITA",   "CODLO"};
    QStringList nomes;
    for (const auto& f : t.fields())
        nomes << f.name;
    EXPECT_EQ(nomes, esperado);
    const auto& campos = t.fields();
    // By the list above, 0 is COD_EMPRESA, 1 FAZ_ESQUERDA, 2 NOME_ESQUERDA, 4 CPF_ESQUERDA and 12
    // TIPO_ESQUERDA.
    EXPECT_EQ(campos[0].type, ds::FieldType::String);
    EXPECT_EQ(campos[0].size, 6);
    EXPECT_EQ(campos[1].type, ds::FieldType::Boolean);
    EXPECT_EQ(campos[2].size, 200);
    EXPECT_EQ(campos[4].size, 20);
    EXPECT_EQ(campos[12].type, ds::FieldType::Int32);
}
