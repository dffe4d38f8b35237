// The layout run read through its page descriptions, without painting.

#include "ReportTestSupport.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::report;
using namespace velmora::report::testing;
namespace ds = velmora::ds;

namespace {

// Expected texts below use Brazilian separators, as in "113,75", while the tests hand no locale to
// the layout; they therefore depend on the system locale the tests run under.
const QString kAmount = QStringLiteral("#,0.00;-#,0.00");
const FontSpec kFont = FontSpec::of(QStringLiteral("Roman 20cpi"), 8);
const FontSpec kBold = FontSpec::of(QStringLiteral("Roman 20cpi"), 8, true);

// A4 portrait, 10 mm margins: body = 277 - header 10 - footer 6 = 261 mm.
Template basicTemplate()
{
    // Element rectangles are in millimetres relative to their band, so a page position is margin
    // plus band top plus offset. Other tests compute page breaks from these heights and expect
    // detail.elements[0] to be fTitulo; changing a height or the order here moves their results.
    Template t;
    t.name = QStringLiteral("teste");
    t.page = PageSetup::a4(false, 10.0);
    t.pageHeader.height = 10;
    t.pageHeader.add(Element::makeText("cabecalho", {0, 0, 190, 5}, "Relatório de teste", kBold, Qt::AlignHCenter));
    t.pageFooter.height = 6;
    // The "de M" part of this text is known only once the last page has been laid out.
    t.pageFooter.add(Element::makeSystem("pagina", {100, 1, 90, 4}, SystemValue::PageNofM, kFont));
    t.detail.height = 5;
    t.detail.add(Element::makeField("fTitulo", {0, 0, 100, 5}, "TITULO", kFont));
    t.detail.add(Element::makeField("fValor", {120, 0, 40, 5}, "VALOR", kFont, Qt::AlignRight, kAmount));
    return t;
}

// Two QUADRO groups, the first with two GRUPO groups.
//   row 0..2  QUADRO 1, GRUPO A: 10.00 + 20.00 + 30.50  = 60.50
//   row 3..4  QUADRO 1, GRUPO B:  1.25 +  2.00          =  3.25   -> QUADRO 1 = 63.75
//   row 5..6  QUADRO 2, GRUPO C: 100.00 + -50.00        = 50.00   -> QUADRO 2 = 50.00
//   every row                                           = 113.75
std::unique_ptr<ds::MemTable> quadroRows()
{
    // The rows come already in group order, QUADRO first and GRUPO within it, so that the rows of
    // a group are adjacent and a change of value marks the break.
    return makeTable({number("QUADRO"), text("GRUPO"), text("TITULO"), number("VALOR")}, {{1, "A", "a1", 10.0},
                                                                                          {1, "A", "a2", 20.0},
                                                                                          {1, "A", "a3", 30.5},
                                                                                          {1, "B", "b1", 1.25},
                                                                                          {1, "B", "b2", 2.0},
                                                                                          {2, "C", "c1", 100.0},
                                                                                          {2, "C", "c2", -50.0}});
}

Template groupedTemplate()
{
    // Groups nest in the order they are added: QUADRO outside, GRUPO inside. The group name given
    // to makeSum sets the rows it covers, and the empty name covers the whole report. q is not
    // used after the second addGroup call, so nothing here relies on that reference outliving it.
    Template t = basicTemplate();
    Group& q = t.addGroup("QUADRO", "QUADRO");
    // The break falls between groups, not before the first one: two QUADRO values give two pages,
    // with no blank page in front.
    q.newPage = true;
    q.header.height = 6;
    q.header.add(Element::makeField("hQuadro", {0, 0, 50, 5}, "QUADRO", kBold));
    q.header.add(Element::makeSum("hSomaQuadro", {120, 0, 40, 5}, "VALOR", "QUADRO", kBold, Qt::AlignRight, kAmount));
    q.footer.height = 6;
    q.footer.add(Element::makeText("rSubtotal", {0, 0, 80, 5}, "SUBTOTAL DAS RECEITAS", kBold));
    q.footer.add(Element::makeSum("rSomaQuadro", {120, 0, 40, 5}, "VALOR", "QUADRO", kBold, Qt::AlignRight, kAmount));
    Group& g = t.addGroup("GRUPO", "GRUPO");
    g.header.height = 5;
    g.header.add(Element::makeField("hGrupo", {0, 0, 50, 5}, "GRUPO", kBold));
    g.header.add(Element::makeSum("hSomaGrupo", {120, 0, 40, 5}, "VALOR", "GRUPO", kBold, Qt::AlignRight, kAmount));
    t.summary.height = 8;
    t.summary.add(Element::makeHLine("sRegua", 0, 1, 190));
    t.summary.add(Element::makeText("sTotal", {0, 2, 40, 5}, "TOTAL:", kBold));
    t.summary.add(Element::makeSum("sSoma", {120, 2, 40, 5}, "VALOR", "", kBold, Qt::AlignRight, kAmount));
    return t;
}

TEST(ReportLayout, GroupBreaksStartNewPagesAndSumsPrintAheadOfTheirRows)
{
    auto rows = quadroRows();
    Report report(groupedTemplate());
    // The report receives a bare pointer and the test keeps ownership, so the table has to live
    // until the last layout is done.
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);

    // A hard stop, because pages[1] is read further down.
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_FALSE(doc.noData);
    EXPECT_EQ(textsOf(doc, "hQuadro"), QStringList({"1", "2"}));
    // These sums print above the rows they add up: the first header already shows 60,50 + 3,25 =
    // 63,75 before row 0 is printed.
    EXPECT_EQ(textsOf(doc, "hSomaQuadro"), QStringList({"63,75", "50,00"}));
    EXPECT_EQ(textsOf(doc, "rSomaQuadro"), QStringList({"63,75", "50,00"}));  // restarts per group
    EXPECT_EQ(textsOf(doc, "hGrupo"), QStringList({"A", "B", "C"}));
    EXPECT_EQ(textsOf(doc, "hSomaGrupo"), QStringList({"60,50", "3,25", "50,00"}));
    EXPECT_EQ(textsOf(doc, "sSoma"), QStringList({"113,75"}));
    EXPECT_EQ(textsOf(doc, "fValor"), QStringList({"10,00", "20,00", "30,50", "1,25", "2,00", "100,00", "-50,00"}));

    // The second QUADRO opens page 2; its header sits above its rows.
    EXPECT_EQ(pageOf(doc, "hQuadro", 0), 1);
    // The last argument of pageOf is a row index. A group header carries the group's first row,
    // here 5 for QUADRO 2, and the summary carries the last row of the table, here 6.
    EXPECT_EQ(pageOf(doc, "hQuadro", 5), 2);
    EXPECT_EQ(pageOf(doc, "fValor", 4), 1);
    EXPECT_EQ(pageOf(doc, "sTotal", 6), 2);
    const auto header = doc.pages[1].byElement("hSomaQuadro");
    const auto firstRow = doc.pages[1].byElement("fValor");
    ASSERT_FALSE(header.empty());
    ASSERT_FALSE(firstRow.empty());
    EXPECT_LT(header.front()->rect.top(), firstRow.front()->rect.top());

    // Footer of QUADRO 1 after its last row, before the page break.
    const auto footer = doc.pages[0].byElement("rSomaQuadro");
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(footer.front()->row, 4);
}

TEST(ReportLayout, PageNofMOnEveryPage)
{
    // 120 rows of 5 mm in a 261 mm body: 52 rows a page -> 3 pages.
    std::vector<QVariantList> data;
    for (int i = 0; i < 120; ++i)
        data.push_back({QStringLiteral("linha %1").arg(i), double(i)});
    auto rows = makeTable({text("TITULO"), number("VALOR")}, data);
    Report report(basicTemplate());
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);

    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(textsOf(doc, "pagina"), QStringList({"Página 1 de 3", "Página 2 de 3", "Página 3 de 3"}));
    EXPECT_EQ(textsOf(doc, "cabecalho").size(), 3);
    // Rows count from 0, so row 51 is the 52nd and last on page 1 and row 52 opens page 2.
    EXPECT_EQ(pageOf(doc, "fTitulo", 51), 1);
    EXPECT_EQ(pageOf(doc, "fTitulo", 52), 2);
    // Footer at the bottom margin: 297 - 10 - 6 = 281 mm, plus its 1 mm offset.
    EXPECT_DOUBLE_EQ(doc.pages[2].byElement("pagina").front()->rect.top(), 282.0);
}

TEST(ReportLayout, TheSummaryTakesTheLastRowToTheNextPage)
{
    // 52 rows of 5 mm fill 260 of the 261 mm body; the 8 mm summary does not fit after
    // them. Rows 0..51 with VALOR = 1.00: total 52,00.
    std::vector<QVariantList> data;
    for (int i = 0; i < 52; ++i)
        data.push_back({QStringLiteral("linha %1").arg(i), 1.0});
    auto rows = makeTable({text("TITULO"), number("VALOR")}, data);
    Template t = basicTemplate();
    t.summary.height = 8;
    // The empty group name makes this the total of the whole table, which must still be 52,00
    // although the rows are split over two pages.
    t.summary.add(Element::makeSum("sSoma", {120, 2, 40, 5}, "VALOR", "", kBold, Qt::AlignRight, kAmount));
    Report report(t);
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);

    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(textsOf(doc, "sSoma"), QStringList({"52,00"}));
    // Rows 0 to 50 stay on page 1. Row 51 would fit there too, but a summary that moves on takes
    // it along so that the total does not stand alone: page 2 holds 5 mm of row and 8 mm of
    // summary.
    EXPECT_EQ(pageOf(doc, "fTitulo", 50), 1);
    EXPECT_EQ(pageOf(doc, "fTitulo", 51), 2) << "the last row goes with the total";
    EXPECT_EQ(pageOf(doc, "sSoma", 51), 2);
}

TEST(ReportLayout, LookAheadSumsHoldAcrossAPageBreak)
{
    // Group X: rows 0..79 with VALOR = 0.25 * i  (sum 790.00) runs over two pages;
    // group Y: rows 80..84 with VALOR = 1.00      (sum   5.00).
    std::vector<QVariantList> data;
    double expectedX = 0;
    for (int i = 0; i < 85; ++i) {
        // Multiples of 0.25 are exact in binary, so adding them up leaves no rounding error and
        // the total can be compared for equality: 0.25 * (0 + 1 + ... + 79) = 0.25 * 3160 = 790.
        const double v = i < 80 ? 0.25 * i : 1.0;
        if (i < 80)
            expectedX += v;
        data.push_back({i < 80 ? "X" : "Y", QStringLiteral("r%1").arg(i), v});
    }
    auto rows = makeTable({text("GRUPO"), text("TITULO"), number("VALOR")}, data);
    Template t = basicTemplate();
    Group& g = t.addGroup("GRUPO", "GRUPO");
    g.header.height = 5;
    g.header.add(Element::makeField("hGrupo", {0, 0, 50, 5}, "GRUPO", kBold));
    g.header.add(Element::makeSum("hSoma", {120, 0, 40, 5}, "VALOR", "GRUPO", kBold, Qt::AlignRight, kAmount));
    Report report(std::move(t));
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);

    // Checks the test's own data before the printed "790,00" is blamed on the layout.
    ASSERT_EQ(expectedX, 790.0);
    EXPECT_EQ(textsOf(doc, "hSoma"), QStringList({"790,00", "5,00"}));
    EXPECT_EQ(pageOf(doc, "fTitulo", 0), 1);
    // Page 1 holds the 5 mm header and 51 rows, 260 mm in all, so rows 51 to 79 of group X run on
    // to page 2, ahead of the header of Y.
    EXPECT_EQ(pageOf(doc, "fTitulo", 79), 2);  // the group goes on over the page break
    // ... and its header is not printed again on the second page.
    EXPECT_EQ(doc.pages[1].textOf("hGrupo"), QStringLiteral("Y"));
}

TEST(ReportLayout, KeepTogetherMovesAGroupThatWouldSplit)
{
    // Page 100 mm high, 10 mm margins: 80 mm body. Each group: 10 mm header + 4 rows of
    // 10 mm. Group A fills 50 mm; group B (50 mm) does not fit in the 30 mm left.
    struct Case {
        // With keep set, group B moves as a whole to page 2. Without it, the 30 mm left on page 1
        // take B's header and rows b1 and b2, and b3 and b4 go to page 2; the page count is 2
        // either way, so the header's page is what tells the two apart.
        bool keep;
        int pageOfHeaderB;
        int pageOfLastRowB;
        int pages;
    };
    const std::vector<Case> cases = {{true, 2, 2, 2}, {false, 1, 2, 2}};
    auto rows = makeTable(
        {text("GRUPO"), text("TITULO")},
        {{"A", "a1"}, {"A", "a2"}, {"A", "a3"}, {"A", "a4"}, {"B", "b1"}, {"B", "b2"}, {"B", "b3"}, {"B", "b4"}});
    for (const Case& c : cases) {
        // Built anew for each case because the previous one was moved into its report; the table
        // is shared by both cases.
        Template t;
        t.page.paperHeightMm = 100;
        t.page.marginLeftMm = t.page.marginTopMm = t.page.marginRightMm = t.page.marginBottomMm = 10;
        Group& g = t.addGroup("GRUPO", "GRUPO");
        g.keepTogether = c.keep;
        g.header.height = 10;
        g.header.add(Element::makeField("hGrupo", {0, 0, 50, 5}, "GRUPO"));
        t.detail.height = 10;
        t.detail.add(Element::makeField("fTitulo", {0, 0, 50, 5}, "TITULO"));
        Report report(std::move(t));
        report.setRows(rows.get());
        const Document doc = layoutBothWays(report);
        // Row 4 is the first row of B, row 7 its last and row 3 the last of A, which stays on page
        // 1 in both cases.
        EXPECT_EQ(pageOf(doc, "hGrupo", 4), c.pageOfHeaderB) << "keep " << c.keep;
        EXPECT_EQ(pageOf(doc, "fTitulo", 7), c.pageOfLastRowB) << "keep " << c.keep;
        EXPECT_EQ(pageOf(doc, "fTitulo", 3), 1) << "keep " << c.keep;
        EXPECT_EQ(doc.pageCount(), c.pages) << "keep " << c.keep;
    }
}

TEST(ReportLayout, GroupHeaderIsNeverLeftAloneAtThePageEnd)
{
    // 80 mm body; 7 rows of 10 mm fill 70 mm, then the header of B (10 mm) would fit
    // but its first row would not: the header goes with its row to page 2.
    std::vector<QVariantList> data;
    for (int i = 0; i < 7; ++i)
        data.push_back({"A", QStringLiteral("a%1").arg(i)});
    data.push_back({"B", "b0"});
    auto rows = makeTable({text("GRUPO"), text("TITULO")}, data);
    Template t;
    t.page.paperHeightMm = 100;
    t.page.marginLeftMm = t.page.marginTopMm = t.page.marginRightMm = t.page.marginBottomMm = 10;
    Group& g = t.addGroup("GRUPO", "GRUPO");
    // A fits test on the header alone would pass here, since 5 mm are left and the header is 5 mm
    // high. The layout has to ask for header plus first row, 15 mm, and so moves both.
    g.header.height = 5;
    g.header.add(Element::makeField("hGrupo", {0, 0, 50, 5}, "GRUPO"));
    t.detail.height = 10;
    t.detail.add(Element::makeField("fTitulo", {0, 0, 50, 5}, "TITULO"));
    Report report(std::move(t));
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);
    // Page 1: header A (5) + 7 rows (70) = 75 mm; header B (5) would end at 80 mm exactly.
    EXPECT_EQ(pageOf(doc, "hGrupo", 7), 2);
    EXPECT_EQ(pageOf(doc, "fTitulo", 7), 2);
}

TEST(ReportLayout, NoRowsStillPrintsAPageWithTheNoDataMessage)
{
    // The table has its columns but no rows, so field names can still be resolved. That is a
    // different case from a report with no table set, which raises an error.
    auto rows = makeTable({text("QUADRO"), text("GRUPO"), text("TITULO"), number("VALOR")}, {});
    Report report(groupedTemplate());
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);

    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.noData);
    const Page& page = doc.pages[0];
    EXPECT_EQ(page.textOf("noData"), QStringLiteral("Não há dados para imprimir."));
    EXPECT_EQ(page.textOf("cabecalho"), QStringLiteral("Relatório de teste"));
    EXPECT_EQ(page.textOf("pagina"), QStringLiteral("Página 1 de 1"));
    // Without rows, the detail and summary bands are left out and so is their empty total; the
    // page header, the footer and the message remain.
    EXPECT_TRUE(page.byElement("fValor").empty());
    EXPECT_TRUE(page.byElement("sSoma").empty());
}

TEST(ReportLayout, HooksDriveBoldRowsShadingAndTheUnitLabel)
{
    // Titles whose first ten characters are not all blank print bold (rows 0, 1, 3).
    auto rows = makeTable({text("TITULO"), number("VALOR")}, {{"RECEITAS DE IMPOSTOS", 10.0},
                                                              {"       Subtotal", 5.0},
                                                              {"           IPTU", 3.0},
                                                              {"  Transferências", 2.0},
                                                              {"           ISS", 1.0}});
    Template t = basicTemplate();
    // The rectangle goes in front of the texts in the element list, so that painting in list order
    // does not cover them. This shifts fTitulo to index 1, which is harmless here because the
    // hooks look elements up by name.
    t.detail.elements.insert(t.detail.elements.begin(),
                             Element::makeRect("zebra", {0, 0, 190, 5}, QColor(233, 233, 233), false));
    t.pageHeader.add(Element::makeText("ppUnidade", {150, 5, 40, 4}, "", kFont, Qt::AlignRight));

    Report report(std::move(t));
    report.setRows(rows.get());
    QString unit = QStringLiteral("R$ 1000");
    // unit is captured by reference, so a later layout picks up its new value. The variable must
    // therefore outlive the layouts that call this hook.
    report.setBeforeRun([&](HookContext& c) { c.element("ppUnidade").text = unit; });
    report.setBeforePrint("detail", [](HookContext& c) {
        // "       Subtotal" begins with seven blanks, so its first ten characters still hold "Sub"
        // and the row prints bold; "           IPTU" has at least ten blanks in front and does
        // not.
        const bool bold = !c.value("TITULO").toString().left(10).trimmed().isEmpty();
        c.element("fTitulo").font.bold = bold;
        c.element("fValor").font.bold = bold;
        Element& zebra = c.element("zebra");
        // The flip carries over from row to row within a run. From visible, rows 0 to 4 become
        // hidden, shown, hidden, shown, hidden.
        zebra.visible = !zebra.visible;
    });

    // Five rows leave the rectangle hidden at the end. If that state leaked into the next run,
    // rows 0, 2 and 4 would be shaded there; the second pass shows that a run starts again from
    // the template.
    for (int run = 0; run < 2; ++run) {
        const Document doc = layoutBothWays(report);
        ASSERT_EQ(doc.pageCount(), 1);
        const Page& page = doc.pages[0];
        const std::vector<bool> expectBold = {true, true, false, true, false};
        // Primitives carry the index of the row they were printed for, which selects the expected
        // flag.
        for (const Primitive* p : page.byElement("fTitulo"))
            EXPECT_EQ(p->font.bold, expectBold[std::size_t(p->row)]) << "row " << p->row;
        for (const Primitive* p : page.byElement("fValor"))
            EXPECT_EQ(p->font.bold, expectBold[std::size_t(p->row)]) << "row " << p->row;
        // Starts visible, flipped before each row: rows 1 and 3 are shaded, on every run.
        std::vector<int> shaded;
        // A hidden element leaves no primitive on the page, so the rows found here are the shaded
        // ones.
        for (const Primitive* p : page.byElement("zebra")) {
            EXPECT_EQ(p->fill, QColor(233, 233, 233));
            shaded.push_back(p->row);
        }
        EXPECT_EQ(shaded, std::vector<int>({1, 3})) << "run " << run;
        EXPECT_EQ(page.textOf("ppUnidade"), unit);
        // Takes effect in the second run, which shows that the before-run hook is called again for
        // a new layout.
        unit = QStringLiteral("R$ 1");
    }
    // The hooks worked on a copy: the template is as it was built.
    EXPECT_TRUE(report.findElement("zebra")->visible);
    EXPECT_FALSE(report.findElement("fTitulo")->font.bold);
    EXPECT_TRUE(report.findElement("ppUnidade")->text.isEmpty());
}

TEST(ReportLayout, GroupHeaderHookSeesTheGroupsFirstRow)
{
    auto rows = quadroRows();
    Template t = groupedTemplate();
    t.findGroup("QUADRO")->header.add(Element::makeText("ppLblTitulo", {0, 0, 190, 5}, "", kBold));
    Report report(std::move(t));
    report.setRows(rows.get());
    // The hook name is the group's name followed by "Header". It runs before each header with the
    // group's first row current. It sets nothing for QUADRO 2, so the text from QUADRO 1 stays; a
    // hook that wants another text per group has to set it in both branches.
    report.setBeforePrint("QUADROHeader", [](HookContext& c) {
        if (c.value("QUADRO").toInt() == 1)
            c.element("ppLblTitulo").text = QStringLiteral("RECEITAS VINCULADAS");
    });
    const Document doc = layoutBothWays(report);
    // Set once for QUADRO 1; the element keeps its text afterwards, as a label does.
    EXPECT_EQ(textsOf(doc, "ppLblTitulo"), QStringList({"RECEITAS VINCULADAS", "RECEITAS VINCULADAS"}));
}

Template subTemplate(const QString& prefix)
{
    // The prefix keeps element names distinct when two of these templates sit in one report. The
    // height for n rows, n above 0, is 4n + 4 mm: the detail rows plus one total line.
    Template s;
    s.detail.height = 4;
    s.detail.add(Element::makeField(prefix + "Titulo", {0, 0, 50, 4}, "TITULO", kFont));
    s.detail.add(Element::makeField(prefix + "Valor", {50, 0, 30, 4}, "VALOR", kFont, Qt::AlignRight, kAmount));
    s.summary.height = 4;
    s.summary.add(Element::makeSum(prefix + "Total", {50, 0, 30, 4}, "VALOR", "", kBold, Qt::AlignRight, kAmount));
    return s;
}

std::unique_ptr<ds::MemTable> subRows(int n)
{
    std::vector<QVariantList> data;
    // With n = 0 the table has columns but no rows, and the sub-report then takes no height, not
    // even for its total. Otherwise the total is 1.5 * n.
    for (int i = 0; i < n; ++i)
        data.push_back({QStringLiteral("item %1").arg(i), 1.5});
    return makeTable({text("TITULO"), number("VALOR")}, data);
}

TEST(ReportLayout, SubReportsGrowTheirBandAndPushWhatIsBelow)
{
    // Group header: sub-report A at x 0..90 and B at x 100..190, both declared 10 mm high
    // from y 5; "abaixo" spans the full width at y 16, "aoLado" sits at x 95..99 under
    // neither. Each sub-report row is 4 mm, plus a 4 mm total line.
    struct Case {
        int rowsA, rowsB;
        double pushed;  // how far "abaixo" moves down
    };
    // Growth is the printed height beyond the declared 10 mm, and the larger of the two
    // sub-reports decides. In the last case A needs 12 mm (+2) and B 28 mm (+18), so the text
    // below both moves by 18, not by 20.
    const std::vector<Case> cases = {
        {1, 0, 0.0},   // A: 8 mm, B: nothing -> no growth
        {5, 1, 14.0},  // A: 24 mm -> +14
        {2, 6, 18.0},  // B: 28 mm -> +18, wins over A
    };
    auto main = makeTable({number("QUADRO"), text("TITULO"), number("VALOR")}, {{5, "linha", 1.0}});
    for (const Case& c : cases) {
        auto a = subRows(c.rowsA);
        auto b = subRows(c.rowsB);
        Template t = basicTemplate();
        Group& g = t.addGroup("QUADRO", "QUADRO");
        g.header.height = 22;
        g.header.add(Element::makeSubReport("subA", {0, 5, 90, 10}, "Q5A", subTemplate("a")));
        g.header.add(Element::makeSubReport("subB", {100, 5, 90, 10}, "Q5B", subTemplate("b")));
        g.header.add(Element::makeText("abaixo", {0, 16, 190, 4}, "DESPESAS COM RECURSOS DA SAÚDE", kBold));
        // Placed in the gap between the sub-reports, from x 95 to 99, so neither has it
        // underneath. It must stay at y 16 whatever they grow, which shows that pushing looks at
        // horizontal overlap and not just at the vertical position.
        g.header.add(Element::makeText("aoLado", {95, 16, 4, 4}, "x", kFont));
        Report report(std::move(t));
        report.setRows(main.get());
        report.setDataSource("Q5A", a.get());
        report.setDataSource("Q5B", b.get());
        const Document doc = layoutBothWays(report);
        ASSERT_EQ(doc.pageCount(), 1);
        const Page& page = doc.pages[0];
        // Top margin plus page header, in millimetres: "abaixo" is at 36 with no growth and at 50
        // when pushed by 14.
        const double bodyTop = 10 + 10;
        const Primitive* below = page.byElement("abaixo").front();
        EXPECT_DOUBLE_EQ(below->rect.top(), bodyTop + 16 + c.pushed) << c.rowsA << "/" << c.rowsB;
        EXPECT_DOUBLE_EQ(page.byElement("aoLado").front()->rect.top(), bodyTop + 16);
        // The band grew: the detail row starts after the header's new height.
        EXPECT_DOUBLE_EQ(page.byElement("fTitulo").front()->rect.top(), bodyTop + 22 + c.pushed);
        EXPECT_EQ(int(page.byElement("aTitulo").size()), c.rowsA);
        if (c.rowsA > 0) {
            EXPECT_EQ(page.textOf("aTotal"), formatValue(1.5 * c.rowsA, kAmount));
        }
        // front() needs at least one A row, which the three cases provide. The band name is the
        // sub-report's element name, a dot and the name of its inner band.
        EXPECT_EQ(page.byElement("aTitulo").front()->band, QStringLiteral("subA.detail"));
    }
}

TEST(ReportLayout, SubReportBandHooksAttachByQualifiedName)
{
    auto main = makeTable({number("QUADRO"), text("TITULO"), number("VALOR")}, {{5, "linha", 1.0}});
    auto a = subRows(3);
    Template t = basicTemplate();
    // Both the summary band and the sub-report start with height 0, so the space they take comes
    // entirely from the sub-report's rows.
    t.summary.add(Element::makeSubReport("subA", {0, 0, 90, 0}, "Q5A", subTemplate("a")));
    Report report(std::move(t));
    report.setRows(main.get());
    report.setDataSource("Q5A", a.get());
    int calls = 0;
    // The part before the dot picks the sub-report and the part after it the band. Inside such a
    // hook, row() counts the sub-report's own rows, 0 to 2 here, not those of the main table,
    // which has one row.
    report.setBeforePrint("subA.detail", [&](HookContext& c) {
        ++calls;
        c.element("aTitulo").font.bold = c.row() == 1;
    });
    // A single layout() instead of layoutBothWays, which lays the report out twice and would bring
    // the call count to 6.
    const Document doc = report.layout();
    EXPECT_EQ(calls, 3);
    const auto titles = doc.pages[0].byElement("aTitulo");
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_FALSE(titles[0]->font.bold);
    EXPECT_TRUE(titles[1]->font.bold);
}

Element signatureBlock(const QString& side, double x)
{
    // The four children are placed relative to the block, and their names begin with the side, so
    // three blocks can share one report and still be addressed separately. The texts start empty
    // and are filled in by name.
    const FontSpec f = FontSpec::of(QStringLiteral("Times New Roman"), 7);
    return Element::makeRegion(side + "_BLOCO", {x, 0, 60, 16},
                               {Element::makeHLine(side + "_LINHA", 2.75, 4, 54.5),
                                Element::makeText(side + "_NOME", {0, 5, 60, 3}, "", f, Qt::AlignHCenter),
                                Element::makeText(side + "_CPF", {0, 8.5, 60, 3}, "", f, Qt::AlignHCenter),
                                Element::makeText(side + "_CARGO", {0, 12, 60, 3}, "", f, Qt::AlignHCenter)});
}

TEST(ReportLayout, NamedElementsInsideTheSignatureRegion)
{
    Template t = basicTemplate();
    t.summary.height = 20;
    t.summary.add(
        Element::makeRegion("RegionAssinatura", {0, 2, 190, 18},
                            {signatureBlock("ESQ", 0), signatureBlock("CEN", 65), signatureBlock("DIR", 130)}));
    Report report(std::move(t));

    const QStringList names = {"ESQ_LINHA", "ESQ_NOME",  "ESQ_CPF",   "ESQ_CARGO", "CEN_LINHA", "CEN_NOME",
                               "CEN_CPF",   "CEN_CARGO", "DIR_LINHA", "DIR_NOME",  "DIR_CPF",   "DIR_CARGO"};
    // The lookup has to go down two levels, from the outer region through a block to its children,
    // and it ignores case: the lower-case name must return the very same element.
    for (const QString& name : names) {
        ASSERT_NE(report.findElement(name), nullptr) << name.toStdString();
        EXPECT_EQ(report.findElement(name.toLower()), report.findElement(name));
    }
    EXPECT_EQ(report.findElement("RegionAssinatura")->kind, ElementKind::Region);
    EXPECT_EQ(report.findElement("NAO_EXISTE"), nullptr);

    // The signature step: fill the left block, hide the centre one, leave the right empty.
    report.findElement("ESQ_NOME")->text = QStringLiteral("Maria da Silva");
    // Changes made through findElement go to the report's own template and so hold for later
    // layouts, unlike those made by a hook, which works on a copy for one run.
    report.findElement("ESQ_CPF")->text = QStringLiteral("CPF: 123.456.789-00");
    report.findElement("ESQ_CARGO")->text = QStringLiteral("Prefeita");
    for (const char* n : {"CEN_LINHA", "CEN_NOME", "CEN_CPF", "CEN_CARGO"})
        report.findElement(n)->visible = false;

    auto rows = makeTable({text("TITULO"), number("VALOR")}, {{"a", 1.0}});
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);
    // The summary band prints after the last row, so the signatures are on the last page.
    const Page& page = doc.pages.back();
    EXPECT_EQ(page.textOf("ESQ_NOME"), QStringLiteral("Maria da Silva"));
    EXPECT_EQ(page.textOf("ESQ_CARGO"), QStringLiteral("Prefeita"));
    EXPECT_EQ(page.byElement("ESQ_LINHA").size(), 1u);
    EXPECT_TRUE(page.byElement("CEN_LINHA").empty());
    EXPECT_EQ(page.byElement("DIR_LINHA").size(), 1u);
    // Region positions add up: summary top + region 2 + block 0 + line 4.
    const Primitive* line = page.byElement("DIR_LINHA").front();
    // Despite its name, total points at the detail row. That row is 5 mm high and the summary
    // follows it directly, so its top plus 5 is the top of the summary.
    const Primitive* total = page.byElement("fTitulo").front();
    EXPECT_DOUBLE_EQ(line->rect.top(), total->rect.top() + 5 + 2 + 4);
    // Left margin, block offset and line offset add up to 142.75 mm; the outer region itself
    // starts at 0.
    EXPECT_DOUBLE_EQ(line->rect.left(), 10 + 130 + 2.75);

    // Hiding the whole region hides every block.
    report.findElement("RegionAssinatura")->visible = false;
    // Visibility is read again at layout time. The children keep their own flags, and a hidden
    // region still keeps them off the page.
    const Document hidden = layoutBothWays(report);
    EXPECT_TRUE(hidden.pages.back().byElement("ESQ_NOME").empty());
    EXPECT_TRUE(hidden.pages.back().byElement("DIR_LINHA").empty());
}

TEST(ReportLayout, HookAskingForAMissingElementFailsWithAClearMessage)
{
    auto rows = makeTable({text("TITULO"), number("VALOR")}, {{"a", 1.0}});
    Report report(basicTemplate());
    report.setRows(rows.get());
    // Registering the hook raises nothing, as the element is looked up when the hook runs; the
    // error then travels out of layout().
    report.setBeforePrint("detail", [](HookContext& c) { c.element("ppNada").visible = false; });
    try {
        report.layout();
        FAIL() << "expected an error";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O elemento \"ppNada\" não existe no relatório."));
    }
}

TEST(ReportLayout, ConfigurationErrorsAreReportedInPortuguese)
{
    // A case breaks one thing in an otherwise valid template through change and gives the full
    // message expected for it. The messages are compared whole, so a new wording has to be made
    // here as well.
    struct Case {
        std::string what;
        std::function<void(Template&)> change;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"field", [](Template& t) { t.detail.elements[0].field = "NOME"; },
         "O campo \"NOME\" do elemento \"fTitulo\" não existe na tabela \"teste\"."},
        {"group field", [](Template& t) { t.addGroup("G", "FONTE"); },
         "O campo \"FONTE\" do grupo \"G\" não existe na tabela \"teste\"."},
        {"sum group",
         [](Template& t) {
             t.summary.add(Element::makeSum("s", {0, 0, 10, 4}, "VALOR", "FONGRUPO"));
         },
         "A soma \"s\" se refere ao grupo \"FONGRUPO\", que não existe no relatório."},
        {"data source",
         [](Template& t) {
             // from() ties the field to a data source by name. No setDataSource call supplies
             // "Cliente", so the layout cannot find the table.
             t.pageHeader.add(Element::makeField("c", {0, 0, 10, 4}, "CLNT1").from("Cliente"));
         },
         "A tabela \"Cliente\" usada em \"c\" não foi associada ao relatório."},
        {"page full", [](Template& t) { t.pageHeader.height = 300; },
         "O cabeçalho e o rodapé do relatório \"teste\" não deixam espaço na página."},
    };
    auto rows = makeTable({text("TITULO"), number("VALOR")}, {{"a", 1.0}});
    for (const Case& c : cases) {
        // A fresh template per case, so that the error of one case cannot hide that of the next.
        Template t = basicTemplate();
        c.change(t);
        Report report(std::move(t));
        report.setRows(rows.get());
        try {
            // These errors come from layout(), once template and tables are both known, and not
            // from the constructor or setRows.
            report.layout();
            ADD_FAILURE() << c.what << ": expected an error";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), c.expected) << c.what;
        }
    }
    // A report whose rows were not set is an error, whereas an empty table gives a page with the
    // no-data message.
    Report withoutRows(basicTemplate());
    EXPECT_THROW(withoutRows.layout(), ReportError);
}

QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    // The image is written into bytes in memory. A buffer has no file name to take the format
    // from, so save() is told "PNG" explicitly.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

TEST(ReportLayout, ImageFromABlobIsCentredWithItsAspectKept)
{
    struct Case {
        int w, h;
        QRectF expected;  // box 20 x 10 at (10 + 5, 10 + 2)
    };
    // The scale is the smaller of box width / image width and box height / image height. For 100 x
    // 100 that is min(0.2, 0.1) = 0.1, giving 10 x 10, and the spare 10 mm of width are split, so
    // x is 15 + 5 = 20. For 400 x 100 it is 0.05, giving 20 x 5 and y = 12 + 2.5 = 14.5.
    const std::vector<Case> cases = {
        {200, 100, {15, 12, 20, 10}},
        {100, 100, {20, 12, 10, 10}},
        {400, 100, {15, 14.5, 20, 5}},
    };
    for (const Case& c : cases) {
        auto logo = makeTable({{"LOGO", ds::FieldType::Blob, 0, false}}, {{pngBytes(c.w, c.h)}});
        auto rows = makeTable({text("TITULO"), number("VALOR")}, {{"a", 1.0}});
        Template t = basicTemplate();
        t.pageHeader.add(Element::makeImage("logo", {5, 2, 20, 10}, "Logo", "LOGO"));
        Report report(std::move(t));
        report.setRows(rows.get());
        report.setDataSource("Logo", logo.get());
        const Document doc = layoutBothWays(report);
        const auto images = doc.pages[0].byElement("logo");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images.front()->kind, Primitive::Kind::Image);
        const QRectF r = images.front()->rect;
        // The position results from scaling and halving, so a tiny tolerance is allowed instead of
        // exact equality.
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(ReportLayout, WrappedTextGrowsItsRowAndPushesTheNextOne)
{
    const QString longText = QString("palavra ").repeated(40).trimmed();
    // The long text has 40 * 8 - 1 = 319 characters, within the 400 declared for the column and
    // far more than one line of a 100 mm wide element can show.
    auto rows = makeTable({text("TITULO", 400), number("VALOR")}, {{longText, 1.0}, {"curta", 2.0}});
    Template t = basicTemplate();
    t.detail.elements[0].wordWrap = true;
    Report report(std::move(t));
    report.setRows(rows.get());
    const Document doc = layoutBothWays(report);
    const auto titles = doc.pages[0].byElement("fTitulo");
    ASSERT_EQ(titles.size(), 2u);
    // The exact height depends on the font's metrics, so the test asks for more than the declared
    // 5 mm and then for the next row to start right where this one ends.
    EXPECT_GT(titles[0]->rect.height(), 5.0);
    EXPECT_DOUBLE_EQ(titles[1]->rect.top(), titles[0]->rect.bottom());
}

TEST(ReportLayout, TheTablesCursorIsPutBack)
{
    auto rows = quadroRows();
    // The layout has to walk through all seven rows, so the position is set to one that is neither
    // the first nor the last. A caller that shares the table with a grid or form can then rely on
    // its current row staying put.
    rows->setRecNo(3);
    Report report(groupedTemplate());
    report.setRows(rows.get());
    report.layout();
    EXPECT_EQ(rows->recNo(), 3);
}

// ---- templates as bytes ----

bool samePrimitive(const Primitive& a, const Primitive& b)
{
    // A property added to Primitive has to be added here too, or its loss in saving and loading
    // would go unnoticed by the page comparison.
    return a.kind == b.kind && a.rect == b.rect && a.text == b.text && a.font == b.font && a.alignment == b.alignment
           && a.wordWrap == b.wordWrap && a.color == b.color && a.penWidthPt == b.penWidthPt && a.penColor == b.penColor
           && a.fill == b.fill && a.border == b.border && a.image == b.image && a.element == b.element
           && a.band == b.band && a.row == b.row;
}

TEST(ReportTemplate, SaveThenLoadGivesTheSamePages)
{
    Template t = groupedTemplate();
    t.name = QStringLiteral("quadro");
    // Landscape with a 6.35 mm margin leaves 284.3 mm of width, hence the 284 mm rectangle below.
    // An uneven margin also shows whether fractions survive the saving.
    t.page = PageSetup::a4(true, 6.35);
    t.noDataText = QStringLiteral("Sem movimento");
    t.findGroup("GRUPO")->keepTogether = true;
    t.detail.elements.insert(t.detail.elements.begin(),
                             Element::makeRect("zebra", {0, 0, 284, 5}, QColor(233, 233, 233), false));
    t.detail.add(Element::makeVLine("vl", 110, 0, 5, 0.5));
    // The colour has an alpha of 128, so a format that stored just red, green and blue would fail
    // here.
    t.detail.elements.back().penColor = QColor(10, 20, 30, 128);
    t.pageHeader.add(Element::makeImage("logo", {5, 0, 20, 10}, "Logo", "LOGO"));
    t.pageHeader.add(Element::makeText("sub", {0, 5, 190, 4}, "Subtítulo \"entre aspas\"",
                                       FontSpec::of("Roman 20cpi", 10, true, true),
                                       Qt::AlignHCenter | Qt::AlignVCenter));
    t.pageHeader.elements.back().wordWrap = true;
    t.pageHeader.elements.back().color = QColor(0, 0, 128);
    t.summary.add(Element::makeSubReport("subA", {0, 10, 90, 5}, "Q5A", subTemplate("a")));
    Element region = Element::makeRegion("RegionAssinatura", {0, 20, 190, 18}, {signatureBlock("ESQ", 0)});
    // children.front() is the left block and its children[1] the name text, after the line. Hiding
    // it checks that flags are kept two levels deep.
    region.children.front().children[1].visible = false;
    t.summary.add(std::move(region));
    t.pageFooter.add(Element::makeSystem("numero", {0, 1, 20, 4}, SystemValue::PageNumber));

    const QByteArray bytes = t.save();
    const Template loaded = Template::load(bytes);
    // Equal bytes show that load() kept what save() writes. A property that save() leaves out
    // would pass this check, which is why the printed pages are compared as well.
    EXPECT_EQ(loaded.save(), bytes);  // nothing lost, nothing added

    auto rows = quadroRows();
    auto a = subRows(3);
    auto logo = makeTable({{"LOGO", ds::FieldType::Blob, 0, false}}, {{pngBytes(30, 20)}});
    // Both templates run against the same tables, so a difference between the pages can only come
    // from the template.
    auto run = [&](const Template& tpl) {
        Report r(tpl);
        r.setRows(rows.get());
        r.setDataSource("Q5A", a.get());
        r.setDataSource("Logo", logo.get());
        return r.layout();
    };
    const Document before = run(t);
    const Document after = run(loaded);
    ASSERT_EQ(before.pageCount(), after.pageCount());
    for (int p = 0; p < before.pageCount(); ++p) {
        const Page& x = before.pages[std::size_t(p)];
        const Page& y = after.pages[std::size_t(p)];
        EXPECT_EQ(x.sizeMm, y.sizeMm);
        // Must hold before the loop, which indexes both item lists with the same i.
        ASSERT_EQ(x.items.size(), y.items.size()) << "page " << p + 1;
        for (std::size_t i = 0; i < x.items.size(); ++i)
            EXPECT_TRUE(samePrimitive(x.items[i], y.items[i]))
                << "page " << p + 1 << " item " << i << " " << x.items[i].element.toStdString();
    }
    EXPECT_EQ(before.pages[0].sizeMm, QSizeF(297, 210));
}

TEST(ReportTemplate, BadBytesAreRefusedWithAClearMessage)
{
    const QByteArray good = basicTemplate().save();
    // The replacements depend on the exact text save() writes, down to the blank after the colon.
    // If that spacing changed they would replace nothing, load() would accept the bytes and the
    // case would be reported as "accepted".
    QByteArray unknownKind = good;
    unknownKind.replace("\"kind\": \"field\"", "\"kind\": \"chart\"");
    QByteArray newer = good;
    newer.replace("\"version\": 1", "\"version\": 9");
    // Whether the bytes are ours (damaged or newer) or another program's is the format
    // tag's to say: a cut that lost the tag reads as another program's.
    struct Case {
        QByteArray bytes;
        QString startsWith;
        bool ours;
    };
    // isTemplate looks for the format tag, while load() needs the whole content to be sound, so
    // the two can disagree: a text cut right after the tag is ours yet fails to load. The binary
    // entry passes its length, 16, because it contains a zero byte at which a plain string would
    // end.
    const std::vector<Case> cases = {
        {"", "O modelo de relatório está danificado", false},
        {"{\"format\": \"velmora-report\", ", "O modelo de relatório está danificado", true},
        {"{\"name\": \"x\"}", "Os dados informados não são um modelo de relatório.", false},
        {"[1, 2]", "Os dados informados não são um modelo de relatório.", false},
        {unknownKind, "O modelo de relatório está danificado: tipo de elemento desconhecido \"chart\"", true},
        {newer, "O modelo de relatório está na versão 9", true},
        {QByteArray("TPF0\x0bTppReport\x00\x01", 16), "O modelo de relatório está danificado", false},
        {"object ppReport1: TppReport\r\n  Template.Format = ftASCII\r\nend", "O modelo de relatório está danificado",
         false},
        {good.left(good.indexOf("\"format\"")), "O modelo de relatório está danificado", false},
    };
    EXPECT_TRUE(Template::isTemplate(good));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        EXPECT_EQ(Template::isTemplate(c.bytes), c.ours);
        try {
            Template::load(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const ReportError& e) {
            // Compared by its beginning, so that details such as the parser's own error may
            // follow.
            EXPECT_TRUE(e.message().startsWith(c.startsWith)) << e.message().toStdString();
        }
    }
}

// ---- paged documents ----------------------------------------------------------------

// 120 rows of 5 mm in a 261 mm body: 52 rows a page, so 3 pages (52 + 52 + 16).
//   VALOR of row i = i, for i = 0..119
std::unique_ptr<ds::MemTable> manyRows(int count = 120)
{
    // A count of 0 gives a table with columns but no rows, as the no-data test needs. Titles and
    // values both carry the row index, so a printed value tells which row it came from.
    std::vector<QVariantList> data;
    for (int i = 0; i < count; ++i)
        data.push_back({QStringLiteral("linha %1").arg(i), double(i)});
    return makeTable({text("TITULO"), number("VALOR")}, data);
}

TEST(ReportPaged, EveryHookRunsOnceAndTheShadingMatchesTheWholeDocument)
{
    auto rows = manyRows();
    Template t = basicTemplate();
    t.detail.add(Element::makeRect("zebra", {0, 0, 190, 5}, QColor(233, 233, 233), false));
    Report report(std::move(t));
    report.setRows(rows.get());
    // The counters catch a layout that goes over the rows or pages a second time, for instance to
    // find out the page count.
    int runs = 0, details = 0, headers = 0, footers = 0;
    report.setBeforeRun([&](HookContext&) { ++runs; });
    report.setBeforePrint("detail", [&](HookContext& c) {
        ++details;
        Element& z = c.element("zebra");  // a flip state: a second pass would shade other rows
        z.visible = !z.visible;
    });
    report.setBeforePrint("pageHeader", [&](HookContext&) { ++headers; });
    report.setBeforePrint("pageFooter", [&](HookContext&) { ++footers; });

    // The footer prints "Página 3 de 3" although its hook runs once per page, so the total has to
    // be filled in without laying the pages out again.
    const PagedDocument paged = report.layoutPaged();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(details, 120);
    EXPECT_EQ(headers, 3);
    EXPECT_EQ(footers, 3);
    ASSERT_EQ(paged.pageCount(), 3);
    EXPECT_EQ(paged.page(2).textOf("pagina"), QStringLiteral("Página 3 de 3"));
    // The same pages as the whole document (layoutBothWays compares primitive by primitive).
    runs = details = headers = footers = 0;
    const Document whole = layoutBothWays(report);
    // layoutBothWays has to have run both ways for the comparison to mean anything; 240 calls for
    // 120 rows confirm it. The counters were reset just before, so the paged run above is not
    // included.
    EXPECT_EQ(details, 2 * 120);  // layout() and layoutPages(): once each
    const std::vector<const Primitive*> zebras = whole.pages[0].byElement("zebra");
    ASSERT_FALSE(zebras.empty());
    EXPECT_EQ(zebras.front()->row, 1);  // the first row flips it off: rows 1, 3, 5... shaded
}

TEST(ReportPaged, JoinedDocumentsAndMemoryPagesReadBackInOrder)
{
    auto rowsA = manyRows(120);  // 3 pages
    auto rowsB = manyRows(10);   // 1 page
    Report a(basicTemplate());
    a.setRows(rowsA.get());
    Report b(basicTemplate());
    b.setRows(rowsB.get());

    // Joining keeps the order of the calls: indexes 0 to 2 are the pages of a, 3 is the page of b
    // and 4 the page added by hand.
    PagedDocument joined = a.layoutPaged();
    joined.append(b.layoutPaged());
    // A page need not come from a layout: this one is filled in directly, and its landscape size
    // differs from that of the pages before it.
    Page extra;
    extra.number = 1;
    extra.sizeMm = QSizeF(297, 210);
    Primitive note;
    note.kind = Primitive::Kind::Text;
    note.rect = QRectF(10, 10, 100, 5);
    note.text = QStringLiteral("página extra");
    note.element = QStringLiteral("nota");
    extra.items.push_back(note);
    joined.append(extra);

    ASSERT_EQ(joined.pageCount(), 5);
    EXPECT_EQ(joined.page(2).textOf("pagina"), QStringLiteral("Página 3 de 3"));
    // Joining does not renumber: the page of b is the fourth of the joined document and still
    // reads as page 1 of 1.
    EXPECT_EQ(joined.page(3).textOf("pagina"), QStringLiteral("Página 1 de 1"));
    EXPECT_EQ(joined.page(3).byElement("fTitulo").front()->text, QStringLiteral("linha 0"));
    EXPECT_EQ(joined.page(4).textOf("nota"), QStringLiteral("página extra"));
    // The size belongs to the page and not to the document, so portrait and landscape pages can be
    // mixed.
    EXPECT_EQ(joined.pageSizeMm(4), QSizeF(297, 210));
    EXPECT_EQ(joined.pageSizeMm(0), QSizeF(210, 297));
    // A page read twice is the same page (reading moves no state).
    EXPECT_EQ(joined.page(1).items.size(), joined.page(1).items.size());
    // The second page holds rows 52 to 103, and since VALOR equals the row index its last value is
    // 103,00.
    EXPECT_EQ(joined.page(1).byElement("fValor").back()->text, QStringLiteral("103,00"));  // row 103
    // Page indexes run from 0 to pageCount() - 1, and both neighbours of that range raise an
    // error.
    EXPECT_THROW(joined.page(5), ReportError);
    EXPECT_THROW(joined.page(-1), ReportError);
    EXPECT_EQ(joined.toDocument().pageCount(), 5);
}

TEST(ReportPaged, EmptyRowsGiveOnePageWithTheNoDataText)
{
    auto rows = manyRows(0);
    Template t = basicTemplate();
    t.noDataText = QStringLiteral("Nenhum dado");
    Report report(std::move(t));
    report.setRows(rows.get());
    const PagedDocument paged = report.layoutPaged();
    // The empty run is reported by a flag as well as by the page, so a caller need not search the
    // text; the template's own message replaces the default one.
    EXPECT_TRUE(paged.noData());
    ASSERT_EQ(paged.pageCount(), 1);
    EXPECT_EQ(paged.page(0).textOf("noData"), QStringLiteral("Nenhum dado"));
    EXPECT_EQ(paged.page(0).textOf("pagina"), QStringLiteral("Página 1 de 1"));
}

}  // namespace
