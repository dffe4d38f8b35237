// The report modules on the fixture database (PrintFixture.cpp lists what each
// journal row makes): the steps of print, the journal refusal, the unit label on
// successive prints, the signature region, the header rows.
#include "PrintFixture.h"

#include "statements/JournalCheck.h"
#include "statements/print/QuadroReport.h"

#include <gtest/gtest.h>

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

bool imprimeT1(QuadroReport& m, const QString& mesRef = QString(), bool imprimir = true)
{
    return m.print(kInicioTexto, kFimMarcoTexto, kInicio, kFimMarco, imprimir, mesRef, 0);
}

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
        m->device = captured.device();
        int waits = 0;
        m->showWait = [&waits] { ++waits; };
        ASSERT_TRUE(imprimeT1(*m));
        const int rows = rowCount(*m);
        ASSERT_GT(rows, 0);
        ASSERT_EQ(waits, 1);

        EXPECT_FALSE(m->print(kInicioTexto, kFimJunhoTexto, kInicio, kFimJunho, true, kMesRefT1, 0));
        EXPECT_EQ(waits, 1) << "nothing is built";
        EXPECT_EQ(captured.documents.size(), 1u) << "nothing is printed";
        EXPECT_EQ(rowCount(*m), rows);
        EXPECT_EQ(m->refusalMessage(), quadro == 5 ? journalRefusalMessage() : QString());
        EXPECT_EQ(m->periodLabel().text, QStringLiteral("Período: 01/01/2025  até  31/03/2025"));

        // A refused print does not stay refused.
        EXPECT_TRUE(imprimeT1(*m));
        EXPECT_TRUE(m->refusalMessage().isEmpty());
    }
    // Quadro 1 has no journal check.
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    q1.device = captured.device();
    EXPECT_TRUE(q1.print(kInicioTexto, kFimJunhoTexto, kInicio, kFimJunho, true, QString(), 0));
    EXPECT_EQ(captured.documents.size(), 1u);
}

TEST_F(ReportModules, UnitLabelAndAmountsFollowTheUnitOnSuccessivePrints)
{
    // TOTAL DE RECEITAS collected: 213.684,96 (R1b, R1c, R2c, R3, R4, R5b less R5c, R6b).
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    q1.device = captured.device();
    const struct {
        int unit;
        const char* label;
        const char* total;
    } prints[] = {{1, "R$ 1000", "213,68"}, {0, "R$ 1", "213.684,96"}, {1, "R$ 1000", "213,68"}};
    for (const auto& p : prints) {
        q1.unitIndex = p.unit;
        ASSERT_TRUE(imprimeT1(q1));
        EXPECT_EQ(texts(captured.last(), QStringLiteral("ppUnidade")), QStringList{QLatin1String(p.label)});
        EXPECT_EQ(texts(captured.last(), QStringLiteral("dbACUMULADO")).last(), QLatin1String(p.total));
        EXPECT_EQ(q1.quadroParams().divisor, p.unit ? 1000 : 1);
    }
    // The later reprint (publication) follows the unit the module has at that moment.
    q1.unitIndex = 0;
    const report::PagedDocument again = q1.printRun(captured.device());
    EXPECT_EQ(again.page(0).textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1"));

    // The same for a statement built from the expenditure side.
    QuadroReport q3(statementDef(3), params());
    q3.device = captured.device();
    for (int unit : {1, 0}) {
        q3.unitIndex = unit;
        ASSERT_TRUE(imprimeT1(q3));
        EXPECT_EQ(texts(captured.last(), QStringLiteral("ppUnidade")).first(), print::unitLabel(unit));
        // E1 paid 80.000,00 + E2, E4 paid 40.000,00 and 20.000,00 (typical) + E6 22.000,00 (atypical)
        EXPECT_EQ(texts(captured.last(), QStringLiteral("sumTotalPAGO")),
                  QStringList{unit ? QStringLiteral("162,00") : QStringLiteral("162.000,00")});
    }
}

TEST_F(ReportModules, StepsRunInOrderAndPublicationOnlyWithAReferencePeriod)
{
    const struct {
        const char* what;
        bool imprimir;
        QString mesRef;
        std::vector<std::string> steps;
    } cases[] = {
        {"print with a reference period", true, kMesRefT1, {"aguarde", "fecha", "assinaturas", "imprime", "publica"}},
        {"print with explicit dates", true, QString(), {"aguarde", "fecha", "assinaturas", "imprime"}},
        {"build without printing", false, kMesRefT1, {"aguarde", "fecha", "assinaturas"}},
    };
    for (int quadro : {1, 5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(quadro) + ": " + c.what);
            auto m = std::make_unique<QuadroReport>(statementDef(quadro), params());
            std::vector<std::string> steps;
            PublicationRequest published;
            m->showWait = [&] { steps.push_back("aguarde"); };
            m->closeWait = [&] { steps.push_back("fecha"); };
            m->applySignatures = [&](QuadroReport& self) {
                steps.push_back("assinaturas");
                EXPECT_EQ(&self, m.get());
                EXPECT_EQ(self.periodLabel().text, QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
            };
            m->device = [&](const report::PagedDocument& doc, const report::PdfOptions& options) {
                steps.push_back("imprime");
                EXPECT_EQ(doc.page(0).textOf(QStringLiteral("ppPeriodo")),
                          QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
                EXPECT_EQ(options.title, statementDef(quadro).titulo);
                EXPECT_EQ(options.author, kEntidade);
            };
            m->publish = [&](QuadroReport&, const PublicationRequest& r) {
                steps.push_back("publica");
                published = r;
            };
            EXPECT_TRUE(m->print(kInicioTexto, kFimMarcoTexto, kInicio, kFimMarco, c.imprimir, c.mesRef, 0));
            EXPECT_EQ(steps, c.steps);
            if (!c.steps.empty() && c.steps.back() == "publica") {
                EXPECT_EQ(published.SIGLA, statementDef(quadro).sigla);
                EXPECT_EQ(published.Titulo, statementDef(quadro).titulo);
                EXPECT_EQ(published.PERIODO, kMesRefT1);
                EXPECT_TRUE(published.Entidade.isEmpty());
                EXPECT_EQ(published.PGRUPO, QStringLiteral("PRESTACAO"));
                EXPECT_EQ(published.PSUBGRUPO, QStringLiteral("RELPRESTACAO"));
                EXPECT_EQ(published.ITEM, QStringLiteral("Anexos da Saúde - Audesp"));
                EXPECT_EQ(published.PeriodoSelc, 0);
                EXPECT_EQ(published.dataIniText, kInicioTexto);
                EXPECT_EQ(published.dataFimText, kFimMarcoTexto);
            }
        }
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
        m->showWait = [&] { steps.push_back("aguarde"); };
        m->closeWait = [&] { steps.push_back("fecha"); };
        m->device = [&](const report::PagedDocument&, const report::PdfOptions&) { steps.push_back("imprime"); };
        EXPECT_THROW(imprimeT1(*m), fb::Error);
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
    q2.device = captured.device();
    ASSERT_TRUE(imprimeT1(q2));
    for (const QString& name : print::signatureObjects()) {
        for (const report::Page& page : captured.last().pages)
            EXPECT_TRUE(page.byElement(name).empty()) << name.toStdString();
    }

    // A step that shows the left and right blocks, as stored settings would.
    q2.applySignatures = [](QuadroReport& m) {
        for (const QString& name : print::signatureObjects())
            m.report().findElement(name)->visible = !name.startsWith(QLatin1String("CEN"));
        m.report().findElement(QStringLiteral("ESQ_NOME"))->text = QStringLiteral("MARIA DA SILVA");
        m.report().findElement(QStringLiteral("ESQ_CPF"))->text = QStringLiteral("123.456.789-00");
        m.report().findElement(QStringLiteral("ESQ_CARGO"))->text = QStringLiteral("PREFEITA");
    };
    ASSERT_TRUE(imprimeT1(q2));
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
    q1.device = captured.device();
    ASSERT_TRUE(imprimeT1(q1));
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
    ASSERT_TRUE(imprimeT1(q1));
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
    q1.device = [](const report::PagedDocument&, const report::PdfOptions&) {};
    ASSERT_TRUE(imprimeT1(q1));
    const auto row = att.queryOne(QStringLiteral("SELECT CODRENUMERO FROM RECTAB WHERE CODRE = '1713.50.01.00.00'"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->toString(QStringLiteral("CODRENUMERO")), QStringLiteral("1713500100"));

    att.execute(QStringLiteral("UPDATE RECTAB SET CODRENUMERO = NULL"));
    ASSERT_TRUE(imprimeT1(q1, QString(), false));
    EXPECT_EQ(att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM RECTAB WHERE CODRENUMERO IS NULL"))
                  ->toString(QStringLiteral("N")),
              QStringLiteral("0"));
}

TEST_F(ReportModules, ReprintWithOtherDatesReplacesTheRowsAndThePeriod)
{
    QuadroReport q1(statementDef(1), params());
    Captured captured;
    q1.device = captured.device();
    ASSERT_TRUE(imprimeT1(q1));
    // IPTU collected 45.000,00 (R1b) + 15.250,40 (R1c, on 14/03)
    EXPECT_TRUE(texts(captured.last(), QStringLiteral("dbACUMULADO")).contains(QStringLiteral("60.250,40")));
    const int rows = q1.rows().recordCount();

    ASSERT_TRUE(q1.print(kInicioTexto, QStringLiteral("28/02/2025"), kInicio, QDate(2025, 2, 28), true, QString(), 0));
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
    q2.device = captured.device();
    ASSERT_TRUE(imprimeT1(q2));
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
    EXPECT_THROW(imprimeT1(q1), report::ReportError);
    EXPECT_TRUE(imprimeT1(q1, QString(), false));  // building alone needs none
}

}  // namespace
