// The report modules on the fixture database (PrintFixture.cpp lists what each
// journal row makes): the steps of print, the journal refusal, the unit label on
// successive prints, the signature region, the header rows.
#include "PrintFixture.h"

#include "statements/JournalCheck.h"
#include "statements/StatementBuild.h"
#include "statements/print/QuadroReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

class ReportModules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrintDatabase::instance(); }
    void SetUp() override { PrintDatabase::instance().reload(); }
    static fb::ConnectParams params() { return PrintDatabase::instance().params(); }
};

// Keeps what the device received.
struct Captured {
    std::vector<report::Document> documents;
    std::vector<report::PdfOptions> options;
    PrintDevice device()
    {
        return [this](const report::PagedDocument& doc, const report::PdfOptions& o) {
            documents.push_back(doc.toDocument());
            options.push_back(o);
        };
    }
    const report::Document& last() const { return documents.back(); }
};

QStringList texts(const report::Document& doc, const QString& element)
{
    QStringList out;
    for (const report::Page& page : doc.pages)
        for (const report::Primitive* p : page.byElement(element))
            if (p->kind == report::Primitive::Kind::Text)
                out << p->text;
    return out;
}

// The program's signature step, as a function.
struct SignatureStep : PrintSteps {
    std::function<void(QuadroReport&)> apply;
    void applySignatures(QuadroReport& m) override
    {
        if (apply)
            apply(m);
        else
            PrintSteps::applySignatures(m);
    }
};

int rowCount(QuadroReport& m)
{
    return m.rows().recordCount();
}

TEST_F(ReportModules, JournalCheckRefusesBeyondTheLastMonthAndKeepsThePreviousRows)
{
    // The journal's last entry is dated 01/04/2025 (R7): an end date in June is refused.
    for (int quadro : {2, 3, 5}) {
        SCOPED_TRACE(quadro);
        auto m = std::make_unique<QuadroReport>(statementDef(quadro), params());
        Captured captured;
        int waits = 0;
        const BuildHooks counted{[&waits] { ++waits; }, {}};
        ASSERT_TRUE(m->build(requestUpTo(kFimMarco), counted));
        m->print(requestUpTo(kFimMarco), captured.device());
        const int rows = rowCount(*m);
        ASSERT_GT(rows, 0);
        ASSERT_EQ(waits, 1);

        EXPECT_FALSE(m->build(requestUpTo(kFimJunho, kReferencePeriodT1), counted));
        EXPECT_EQ(waits, 1) << "nothing is built";
        EXPECT_EQ(captured.documents.size(), 1u) << "nothing is printed";
        EXPECT_EQ(rowCount(*m), rows);
        EXPECT_EQ(m->refusalMessage(), quadro == 5 ? journalRefusalMessage() : QString());
        EXPECT_EQ(m->periodLabel().text, QStringLiteral("Período: 01/01/2025  até  31/03/2025"));

        // A refused print does not stay refused.
        EXPECT_TRUE(buildAndPrint(*m, requestUpTo(kFimMarco), captured.device()));
        EXPECT_TRUE(m->refusalMessage().isEmpty());
    }
    // Quadro 1 has no journal check.
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    EXPECT_TRUE(buildAndPrint(q1, requestUpTo(kFimJunho), captured.device()));
    EXPECT_EQ(captured.documents.size(), 1u);
}

TEST_F(ReportModules, UnitLabelAndAmountsFollowTheUnitOnSuccessivePrints)
{
    // TOTAL DE RECEITAS collected: 213.684,96 (R1b, R1c, R2c, R3, R4, R5b less R5c, R6b).
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    const struct {
        MoneyUnit unit;
        const char* label;
        const char* total;
    } prints[] = {{MoneyUnit::Mil, "R$ 1000", "213,68"},
                  {MoneyUnit::Real, "R$ 1", "213.684,96"},
                  {MoneyUnit::Mil, "R$ 1000", "213,68"}};
    for (const auto& p : prints) {
        ASSERT_TRUE(buildAndPrint(q1, requestUpTo(kFimMarco, {}, p.unit), captured.device()));
        EXPECT_EQ(texts(captured.last(), QStringLiteral("ppUnidade")), QStringList{QLatin1String(p.label)});
        EXPECT_EQ(texts(captured.last(), QStringLiteral("dbACUMULADO")).last(), QLatin1String(p.total));
        EXPECT_EQ(q1.quadroParams().divisor, p.unit == MoneyUnit::Mil ? 1000 : 1);
    }
    // The later reprint (publication) follows the unit the module has at that moment.
    q1.unit = MoneyUnit::Real;
    const report::PagedDocument again = q1.printRun(captured.device());
    EXPECT_EQ(again.page(0).textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1"));

    // The same for a statement built from the expenditure side.
    QuadroReport q3(statementDef(3), params());
    for (MoneyUnit unit : {MoneyUnit::Mil, MoneyUnit::Real}) {
        ASSERT_TRUE(buildAndPrint(q3, requestUpTo(kFimMarco, {}, unit), captured.device()));
        EXPECT_EQ(texts(captured.last(), QStringLiteral("ppUnidade")).first(), print::unitLabel(unit));
        // E1 paid 80.000,00 + E2, E4 paid 40.000,00 and 20.000,00 (typical) + E6 22.000,00 (atypical)
        EXPECT_EQ(texts(captured.last(), QStringLiteral("sumTotalPAGO")),
                  QStringList{unit == MoneyUnit::Mil ? QStringLiteral("162,00") : QStringLiteral("162.000,00")});
    }
}

TEST_F(ReportModules, BuildThenPrintStepsRunInOrder)
{
    const struct {
        const char* what;
        bool print;
        std::vector<std::string> steps;
    } cases[] = {
        {"build and print", true, {"aguarde", "fecha", "assinaturas", "imprime"}},
        {"build without printing", false, {"aguarde", "fecha"}},
    };
    for (int quadro : {1, 5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(quadro) + ": " + c.what);
            auto m = std::make_unique<QuadroReport>(statementDef(quadro), params());
            std::vector<std::string> steps;
            SignatureStep signatures;
            signatures.apply = [&](QuadroReport& self) {
                steps.push_back("assinaturas");
                EXPECT_EQ(&self, m.get());
                EXPECT_EQ(self.periodLabel().text, QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
            };
            m->setSteps(&signatures);
            const StatementRequest request = requestUpTo(kFimMarco, kReferencePeriodT1);
            EXPECT_TRUE(m->build(request, {[&] { steps.push_back("aguarde"); }, [&] { steps.push_back("fecha"); }}));
            if (c.print)
                m->print(request, [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
                    steps.push_back("imprime");
                    EXPECT_EQ(doc.page(0).textOf(QStringLiteral("ppPeriodo")),
                              QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
                    EXPECT_EQ(options.title, statementDef(quadro).titulo);
                    EXPECT_EQ(options.author, kEntidade);
                });
            EXPECT_EQ(steps, c.steps);
        }
    }
}

TEST_F(ReportModules, AdoptedTablesPrintAsTheModulesOwnBuild)
{
    // The command line builds every statement once and hands the tables over: the pages
    // are those of a module that built them itself, and nothing is built again.
    for (int quadro : {1, 5}) {
        SCOPED_TRACE(quadro);
        const StatementRequest request = requestUpTo(kFimMarco, {}, MoneyUnit::Mil);
        Captured own;
        QuadroReport builder(statementDef(quadro), params());
        ASSERT_TRUE(buildAndPrint(builder, request, own.device()));

        QuadroParams inputs = quadroParamsFor(request);
        StatementTables tables(statementDef(quadro));
        inputs = buildStatement(PrintDatabase::instance().att(), statementDef(quadro), inputs, tables);
        Captured adopted;
        QuadroReport printer(statementDef(quadro), params());
        printer.adopt(request, std::move(tables), inputs);
        printer.print(request, adopted.device());

        EXPECT_EQ(printer.quadroParams().divisor, 1000);
        EXPECT_EQ(printer.rows().recordCount(), builder.rows().recordCount());
        ASSERT_EQ(adopted.last().pageCount(), own.last().pageCount());
        for (int i = 0; i < own.last().pageCount(); ++i) {
            QStringList a, b;
            for (const report::Primitive* t : own.last().pages[i].texts())
                a << t->text;
            for (const report::Primitive* t : adopted.last().pages[i].texts())
                b << t->text;
            EXPECT_EQ(b, a) << "page " << i;
        }
    }
}

TEST(PublicationValues, TheStatementsPortalRowForTheRequest)
{
    for (int quadro : {1, 5}) {
        SCOPED_TRACE(quadro);
        const StatementRequest request = requestUpTo(kFimMarco, kReferencePeriodT1);
        const PublicationRequest published = publicationRequest(statementDef(quadro), request);
        EXPECT_EQ(published.sigla, statementDef(quadro).sigla);
        EXPECT_EQ(published.titulo, statementDef(quadro).titulo);
        EXPECT_EQ(published.periodo, kReferencePeriodT1);
        EXPECT_TRUE(published.entidade.isEmpty());
        EXPECT_EQ(published.grupo, QStringLiteral("PRESTACAO"));
        EXPECT_EQ(published.subgrupo, QStringLiteral("RELPRESTACAO"));
        EXPECT_EQ(published.item, QStringLiteral("Anexos da Saúde - Audesp"));
        EXPECT_EQ(published.request.periodKind, Trimestre);
        EXPECT_EQ(published.request.start, kInicio);
        EXPECT_EQ(published.request.end, kFimMarco);
    }
}

TEST_F(ReportModules, BuildFailureClosesTheWaitHookAndPrintsNothing)
{
    // A database without the suite's tables: the revenue-code refresh of Quadro 1 fails
    // inside the wait hooks; the journal check of Quadro 3 fails before them.
    velmora::testing::TempDatabase empty(QStringLiteral("print-empty"));
    const fb::ConnectParams p = empty.params();
    empty.att().detach();
    for (int quadro : {1, 3}) {
        SCOPED_TRACE(quadro);
        auto m = std::make_unique<QuadroReport>(statementDef(quadro), p);
        std::vector<std::string> steps;
        EXPECT_THROW(
            m->build(requestUpTo(kFimMarco), {[&] { steps.push_back("aguarde"); }, [&] { steps.push_back("fecha"); }}),
            fb::Error);
        if (quadro == 1)
            EXPECT_EQ(steps, (std::vector<std::string>{"aguarde", "fecha"}));
        else
            EXPECT_TRUE(steps.empty());
    }
}

TEST_F(ReportModules, SignatureBlocksStayHiddenUntilTheSignatureStepShowsThem)
{
    QuadroReport q2(statementDef(2), params());
    Captured captured;
    ASSERT_TRUE(buildAndPrint(q2, requestUpTo(kFimMarco), captured.device()));
    for (const QString& name : print::signatureObjects()) {
        for (const report::Page& page : captured.last().pages)
            EXPECT_TRUE(page.byElement(name).empty()) << name.toStdString();
    }

    // A step that shows the left and right blocks, as stored settings would.
    SignatureStep signatures;
    q2.setSteps(&signatures);
    signatures.apply = [](QuadroReport& m) {
        for (const QString& name : print::signatureObjects())
            m.report().findElement(name)->visible = !name.startsWith(QLatin1String("CEN"));
        m.report().findElement(QStringLiteral("ESQ_NOME"))->text = QStringLiteral("MARIA DA SILVA");
        m.report().findElement(QStringLiteral("ESQ_CPF"))->text = QStringLiteral("123.456.789-00");
        m.report().findElement(QStringLiteral("ESQ_CARGO"))->text = QStringLiteral("PREFEITA");
    };
    ASSERT_TRUE(buildAndPrint(q2, requestUpTo(kFimMarco), captured.device()));
    const report::Document& doc = captured.last();
    EXPECT_EQ(texts(doc, QStringLiteral("ESQ_NOME")), QStringList{QStringLiteral("MARIA DA SILVA")});
    EXPECT_EQ(texts(doc, QStringLiteral("ESQ_CARGO")), QStringList{QStringLiteral("PREFEITA")});
    const report::Page& last = doc.pages.back();
    EXPECT_EQ(last.byElement(QStringLiteral("ESQ_LINHA")).size(), 1u);
    EXPECT_EQ(last.byElement(QStringLiteral("DIR_LINHA")).size(), 1u);
    EXPECT_TRUE(last.byElement(QStringLiteral("CEN_LINHA")).empty());
    // The signatures sit below the grand total.
    EXPECT_GT(last.byElement(QStringLiteral("ESQ_LINHA"))[0]->rect.top(),
              last.byElement(QStringLiteral("lblTotal"))[0]->rect.bottom());
}

TEST_F(ReportModules, HeaderShowsTheEntityAndLogoFromTheModulesOwnOrTheGivenTables)
{
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    ASSERT_TRUE(buildAndPrint(q1, requestUpTo(kFimMarco), captured.device()));
    const report::Page& page = captured.last().pages[0];
    EXPECT_EQ(page.textOf(QStringLiteral("dbCLNT1")), kEntidade);
    EXPECT_EQ(page.textOf(QStringLiteral("dbENDERE")),
              QStringLiteral("RUA DAS FLORES, 10 - CENTRO - VALE DO TESTE/SP"));
    EXPECT_EQ(page.textOf(QStringLiteral("dbCGC")), QStringLiteral("11.222.333/0001-44"));
    EXPECT_EQ(page.textOf(QStringLiteral("dbMEXER")), QStringLiteral("2025"));
    EXPECT_EQ(page.textOf(QStringLiteral("lblExercicio")), QStringLiteral("Saúde Exercício:"));
    EXPECT_EQ(page.textOf(QStringLiteral("lblAnexo")), QStringLiteral("Anexo I"));
    const auto logo = page.byElement(QStringLiteral("imgLogo"));
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(logo[0]->kind, report::Primitive::Kind::Image);
    EXPECT_FALSE(logo[0]->image.isNull());

    // The desktop program hands in the year database's tables.
    ds::MemTable cliente;
    for (const char* field : {"CLNT1", "ENDERE", "CGC", "MEXER"})
        cliente.addField({QLatin1String(field), ds::FieldType::String, 80, false});
    cliente.createDataSet();
    cliente.appendRecord({QStringLiteral("CÂMARA MUNICIPAL DE VALE DO TESTE"), QStringLiteral("PRAÇA CENTRAL, 1"),
                          QStringLiteral("99.888.777/0001-66"), QStringLiteral("2025")});
    ds::MemTable logoTable;
    logoTable.addField({QStringLiteral("LOGO"), ds::FieldType::Blob, 0, false});
    logoTable.createDataSet();
    q1.setHeaderTables(&cliente, &logoTable);
    ASSERT_TRUE(buildAndPrint(q1, requestUpTo(kFimMarco), captured.device()));
    EXPECT_EQ(captured.last().pages[0].textOf(QStringLiteral("dbCLNT1")),
              QStringLiteral("CÂMARA MUNICIPAL DE VALE DO TESTE"));
    EXPECT_EQ(captured.last().pages[0].textOf(QStringLiteral("dbENDERE")), QStringLiteral("PRAÇA CENTRAL, 1"));
    EXPECT_TRUE(captured.last().pages[0].byElement(QStringLiteral("imgLogo")).empty());
    EXPECT_EQ(captured.options.back().author, QStringLiteral("CÂMARA MUNICIPAL DE VALE DO TESTE"));
}

TEST_F(ReportModules, Quadro1RefreshesTheDigitsOnlyRevenueCodesOnEveryPrint)
{
    fb::Attachment& att = PrintDatabase::instance().att();
    QuadroReport q1(statementDef(1), params());
    ASSERT_TRUE(
        buildAndPrint(q1, requestUpTo(kFimMarco), [](const report::PagedDocument&, const report::PdfOptions&) {}));
    const auto row = att.queryOne(QStringLiteral("SELECT CODRENUMERO FROM RECTAB WHERE CODRE = '1713.50.01.00.00'"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->toString(QStringLiteral("CODRENUMERO")), QStringLiteral("1713500100"));

    att.execute(QStringLiteral("UPDATE RECTAB SET CODRENUMERO = NULL"));
    ASSERT_TRUE(q1.build(requestUpTo(kFimMarco)));
    EXPECT_EQ(att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM RECTAB WHERE CODRENUMERO IS NULL"))
                  ->toString(QStringLiteral("N")),
              QStringLiteral("0"));
}

TEST_F(ReportModules, ReprintWithOtherDatesReplacesTheRowsAndThePeriod)
{
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    ASSERT_TRUE(buildAndPrint(q1, requestUpTo(kFimMarco), captured.device()));
    // IPTU collected 45.000,00 (R1b) + 15.250,40 (R1c, on 14/03)
    EXPECT_TRUE(texts(captured.last(), QStringLiteral("dbACUMULADO")).contains(QStringLiteral("60.250,40")));
    const int rows = q1.rows().recordCount();

    ASSERT_TRUE(buildAndPrint(q1, requestUpTo(QDate(2025, 2, 28)), captured.device()));
    EXPECT_EQ(captured.last().pages[0].textOf(QStringLiteral("ppPeriodo")),
              QStringLiteral("Período: 01/01/2025  até  28/02/2025"));
    // Up to February IPTU has only R1b: 45.000,00. Every code still has a row (the
    // forecasts are dated in January), and none is there twice.
    const QStringList collected = texts(captured.last(), QStringLiteral("dbACUMULADO"));
    EXPECT_TRUE(collected.contains(QStringLiteral("45.000,00")));
    EXPECT_FALSE(collected.contains(QStringLiteral("60.250,40")));
    EXPECT_EQ(q1.rows().recordCount(), rows);
    EXPECT_EQ(q1.quadroParams().dataFim, QDate(2025, 2, 28));
}

TEST_F(ReportModules, StatementWithoutRowsPrintsTheHeaderAndTheNoDataMessage)
{
    // No linked revenue at all: the journal keeps only rows outside Quadro 2.
    PrintDatabase::instance().att().execute(
        QStringLiteral("DELETE FROM CONDIA_TCE WHERE VINGRUPO IN ('300', '301', '312')"));
    QuadroReport q2(statementDef(2), params());
    Captured captured;
    ASSERT_TRUE(buildAndPrint(q2, requestUpTo(kFimMarco), captured.device()));
    EXPECT_EQ(q2.rows().recordCount(), 0);
    const report::Document& doc = captured.last();
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.noData);
    const report::Page& page = doc.pages[0];
    EXPECT_EQ(page.textOf(QStringLiteral("dbCLNT1")), kEntidade);
    EXPECT_EQ(page.textOf(QStringLiteral("ppPeriodo")), QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
    EXPECT_EQ(page.textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1"));
    EXPECT_FALSE(page.textOf(QStringLiteral("noData")).isEmpty());
    EXPECT_EQ(page.textOf(QStringLiteral("ppPagina")), QStringLiteral("Página 1 de 1"));
}

TEST_F(ReportModules, PrintingWithoutADeviceIsAnError)
{
    QuadroReport q1(statementDef(1), params());
    EXPECT_TRUE(q1.build(requestUpTo(kFimMarco)));  // building alone needs none
    EXPECT_THROW(q1.print(requestUpTo(kFimMarco), PrintDevice()), report::ReportError);
}

}  // namespace
