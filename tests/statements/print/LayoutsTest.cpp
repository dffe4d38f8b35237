// The four built-in layouts with their hooks, run over small in-memory tables shaped
// like the builders' results, and checked on the page descriptions (no painting).
#include "statements/print/Layouts.h"
#include "statements/AplicacaoMinima.h"
#include "statements/DespesasSaude.h"
#include "statements/ReceitasImpostos.h"

#include "platform/dataset/MemTable.h"
#include "platform/report/DisplayFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace velmora;
using namespace velmora::statements;
using report::Document;
using report::Primitive;

namespace {

using Row = std::map<QString, QVariant>;

// Fills an in-memory table the way a builder's result would arrive. A row may leave out fields:
// they are never set and stay null, which the Quadro 5 test relies on for an empty percentage. The
// caller owns the table and must keep it alive as long as the report, which is only given a raw
// pointer.
std::unique_ptr<ds::MemTable> makeTable(const std::vector<ds::FieldDef>& defs, const std::vector<Row>& rows)
{
    auto t = std::make_unique<ds::MemTable>();
    for (const ds::FieldDef& d : defs)
        t->addField(d);
    // The columns are fixed here, so every field has to be added before this call and every row
    // after it.
    t->createDataSet();
    for (const Row& r : rows) {
        t->append();
        for (const auto& [field, value] : r)
            t->setValue(field, value);
        t->post();
    }
    // Appending leaves the cursor on the last row; the table is handed over standing on its first.
    t->first();
    return t;
}

// A layout with its hooks over the given rows; header tables empty.
struct Printed {
    // Wires the report the same way for each test: rows, then the two header sources, then the
    // hooks. The rows are not owned and must outlive this object. Quadro 5 needs two more sources,
    // which its tests set before calling layout().
    explicit Printed(int quadro, ds::MemTable* rows, MoneyUnit unit = MoneyUnit::Real)
        : report(print::builtIn(quadro)), unidade(unit)
    {
        // The client and logo tables get their one column but no record, so the header finds its
        // fields and no data.
        cliente.addField({QStringLiteral("CLNT1"), ds::FieldType::String, 80, false});
        cliente.createDataSet();
        logo.addField({QStringLiteral("LOGO"), ds::FieldType::Blob, 0, false});
        logo.createDataSet();
        report.setRows(rows);
        report.setDataSource(print::kCliente, &cliente);
        report.setDataSource(print::kLogotipo, &logo);
        // The hook gets a function and not a value, so the unit is read when the report runs. The
        // function holds this object's address: a copied or moved Printed would still read the
        // unit of the old one.
        print::attachHooks(quadro, report, [this] { return unidade; });
    }
    report::Report report;
    ds::MemTable cliente;
    ds::MemTable logo;
    // May be changed between two runs of the same report; the next layout() prints the new unit.
    MoneyUnit unidade;
};

// Collects what one element printed, with the page number, in page order. Page numbers count from
// 1 while doc.pages is indexed from 0. The pointers lead into the document, so it must outlive the
// result.
std::vector<std::pair<int, const Primitive*>> primitivesOf(const Document& doc, const QString& element)
{
    std::vector<std::pair<int, const Primitive*>> out;
    for (const report::Page& page : doc.pages)
        for (const Primitive* p : page.byElement(element))
            out.emplace_back(page.number, p);
    return out;
}

// Finds what an element printed for one table row, counted from 0. A null result means the element
// printed nothing for that row, which the shading test reads as a hidden shape. If the row has
// several, the first in page order wins.
const Primitive* primitiveOf(const Document& doc, const QString& element, int row)
{
    for (const auto& [page, p] : primitivesOf(doc, element))
        if (p->row == row)
            return p;
    return nullptr;
}

// Reads a printed amount back with the locale it was printed in, so "1.001,00" gives 1001. The
// tests thereby add up what stands on the paper and not the table's values. Text that is no number
// gives 0.
double parseAmount(const QString& text)
{
    return report::reportLocale().toDouble(text);
}

// ---- Quadro 1 --------------------------------------------------------------------

TEST(Quadro1Layout, TitleAndSubtotalRowsPrintBoldDetailRowsRegular)
{
    // Exactly ten blanks: the boundary case, one more than the row whose tenth character still
    // makes it bold.
    const QString blanks10(10, QLatin1Char(' '));
    const struct {
        QString titulo;
        bool bold;
    } cases[] = {
        {QStringLiteral("A) RECEITAS TOTAIS DE IMPOSTOS E TRANSFERÊNCIAS"), true},  // title, no blank
        {QStringLiteral("    PROPRIOS"), true},                                     // subtotal, 4 blanks
        {QStringLiteral("       IMPOSTOS"), true},                                  // subtotal, 7 blanks
        {QStringLiteral("           11125001 - IPTU"), false},                      // revenue row, 11 blanks
        {QStringLiteral("         X"), true},                                       // 9 blanks: the tenth counts
        {blanks10 + QStringLiteral("X"), false},                                    // ten blanks
        {QStringLiteral("TOTAL DE RECEITAS"), true},
    };
    std::vector<Row> rows;
    int seq = 0;
    for (const auto& c : cases)
        rows.push_back({{"QUADRO", 1},
                        {"SEQ", ++seq},
                        {"TITULO", c.titulo},
                        {"PREV_INICIAL", 1.0},
                        {"PREV_ATUAL", 2.0},
                        {"ACUMULADO", 3.0}});
    auto table = makeTable(q1::fieldDefs(), rows);
    Printed printed(1, table.get());
    const Document doc = printed.report.layout();

    // The rows were added in the order of the cases, so the case index is also the row number. SEQ
    // runs one ahead, from 1.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].titulo.toStdString());
        // The amounts must follow the weight of their title, so all four columns of the line are
        // checked, not the title alone.
        for (const char* element : {"dbTITULO", "dbPREV_INICIAL", "dbPREV_ATUAL", "dbACUMULADO"}) {
            const Primitive* p = primitiveOf(doc, QLatin1String(element), i);
            ASSERT_NE(p, nullptr) << element;
            EXPECT_EQ(p->font.bold, cases[i].bold) << element;
        }
    }
    // Called directly for titles shorter than ten characters: two letters are bold, a null title
    // is not. Both fit the rule that some character among the first ten must be non-blank.
    EXPECT_TRUE(print::boldTitle(QStringLiteral("AB")));
    EXPECT_FALSE(print::boldTitle(QString()));
}

// ---- Quadro 3 --------------------------------------------------------------------

Row q3Row(int quadro, const char* subfuncao, const char* fongrupo, const char* vingrupo, const char* vincodigo, int n,
          double base)
{
    // Builds one line of Quadro 3. Here QUADRO is the section, 1 for typical and 2 for atypical,
    // not the statement's number. The running number n makes the amounts differ from line to line:
    // n = 1 with base 1000 gives INICIAL 1001, ATUALIZADO 1002, EMPENHADO 501 and LIQUIDADO 251.
    // CATEC keeps two digits in its varying part, since n % 90 + 10 lies between 10 and 99.
    return {{"QUADRO", quadro},
            {"SEQ", quadro == 1 ? 1 : 3},
            {"FUNCAO", "10"},
            {"SUBFUNCAO", subfuncao},
            {"FUNCAONOME", QStringLiteral("SUBFUNÇÃO %1").arg(QLatin1String(subfuncao))},
            {"TITULO", quadro == 1 ? q3::tituloGrupo(q3::Grupo::Tipicas) : q3::tituloGrupo(q3::Grupo::Atipicas)},
            {"FONGRUPO", fongrupo},
            {"FONGRUPODESC", QStringLiteral("FONTE %1").arg(QLatin1String(fongrupo))},
            {"VINGRUPO", vingrupo},
            {"VINCODIGO", vincodigo},
            {"VINCODIGONOME", QStringLiteral("APLICAÇÃO %1").arg(QLatin1String(vincodigo))},
            {"CATEC", QStringLiteral("3.3.90.%1.00").arg(n % 90 + 10)},
            {"NOME", QStringLiteral("ELEMENTO %1").arg(n)},
            {"INICIAL", base + n},
            {"ATUALIZADO", base + 2 * n},
            {"EMPENHADO", base / 2 + n},
            {"LIQUIDADO", base / 4 + n},
            {"PAGO", n * 0.01}};
}

// 70 typical rows (more than a page) in two subfunctions and three source groups,
// then 5 atypical rows.
std::unique_ptr<ds::MemTable> q3Rows()
{
    // The rows are added already sorted by the break fields, because a group starts where a value
    // differs from the row before. By row number: 0 to 29 are subfunction 122, 30 to 54 are 301
    // with source 01, 55 to 69 are 301 with source 05, and 70 to 74 are the atypical ones.
    std::vector<Row> rows;
    int n = 0;
    for (int i = 0; i < 30; ++i)
        rows.push_back(q3Row(1, "122", "01", "310", "000", ++n, 1000.0));
    // The code stays "000" from row 29 to row 30 while the subfunction changes, and turns to "001"
    // at row 40. So a code group has to end both when an outer field changes and when its own
    // does.
    for (int i = 0; i < 25; ++i)
        rows.push_back(q3Row(1, "301", "01", "310", i < 10 ? "000" : "001", ++n, 500.0));
    // The code "001" goes on from the loop before, but under another source: row 55 must open a
    // new code group although VINCODIGO is unchanged. The base of 250.4 brings cents into the
    // totals.
    for (int i = 0; i < 15; ++i)
        rows.push_back(q3Row(1, "301", "05", "300", "001", ++n, 250.4));
    for (int i = 0; i < 5; ++i)
        rows.push_back(q3Row(2, "128", "01", "310", "000", ++n, 75.2));
    return makeTable(q3::fieldDefs(), rows);
}

// Checks that the alternation depends on the row number alone: odd rows are shaded, even ones
// plain, and neither a group heading nor a new page starts the count again.
TEST(Quadro3Layout, ShadingAlternatesFromTheSecondLineOnAcrossGroupsAndPages)
{
    auto table = q3Rows();
    Printed printed(3, table.get());
    const Document doc = printed.report.layout();
    // Without several pages the test would say nothing about page breaks.
    ASSERT_GE(doc.pageCount(), 3);

    for (int row = 0; row < table->recordCount(); ++row) {
        SCOPED_TRACE(row);
        const Primitive* zebra = primitiveOf(doc, QStringLiteral("shpZebra"), row);
        const Primitive* text = primitiveOf(doc, QStringLiteral("dbCATEC"), row);
        // The line itself must have printed; otherwise a missing shape would pass for a plain
        // line.
        ASSERT_NE(text, nullptr);
        // It starts visible and flips before every line: the first line is plain.
        EXPECT_EQ(zebra != nullptr, row % 2 == 1);
        if (zebra) {
            EXPECT_EQ(zebra->fill, QColor(233, 233, 233));
            EXPECT_FALSE(zebra->border);
            // The shape has to lie behind the whole text: it starts no lower and may end at most 1
            // mm above the text's bottom.
            EXPECT_LE(zebra->rect.top(), text->rect.top());
            EXPECT_GE(zebra->rect.bottom(), text->rect.bottom() - 1.0);
        }
    }
}

// The two typical rows have different subfunctions, so the test also shows that only a change of
// QUADRO, not of an inner group, prints a title and starts a page.
TEST(Quadro3Layout, AtypicalSectionStartsAtTheTopOfANewPage)
{
    // A few typical rows leave most of the first page empty.
    std::vector<Row> rows = {q3Row(1, "301", "01", "310", "000", 1, 10.0), q3Row(1, "302", "01", "310", "000", 2, 10.0),
                             q3Row(2, "128", "01", "310", "000", 3, 10.0)};
    auto table = makeTable(q3::fieldDefs(), rows);
    Printed printed(3, table.get());
    const Document doc = printed.report.layout();

    const auto titles = primitivesOf(doc, QStringLiteral("grTITULO"));
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].first, 1);
    EXPECT_EQ(titles[1].first, 2);
    EXPECT_EQ(titles[1].second->text, q3::tituloGrupo(q3::Grupo::Atipicas));
    // Nothing of the body is above it on its page.
    const report::Page& page = doc.pages[1];
    // Header and footer repeat on every page and are left out. Any other item may start at most 1
    // mm above the title.
    for (const Primitive& p : page.items)
        if (p.band != QLatin1String("pageHeader") && p.band != QLatin1String("pageFooter"))
            EXPECT_GE(p.rect.top() + 1e-6, titles[1].second->rect.top() - 1.0) << p.element.toStdString();
    // Also shows that the new section added exactly one page, and that the page total is already
    // known when the text is made.
    EXPECT_EQ(page.textOf(QStringLiteral("ppPagina")), QStringLiteral("Página 2 de 2"));
}

// The totals stand above their lines, so each one has to be known before the lines it covers are
// laid out. The test starts at each printed total, adds up the printed lines that follow in the
// same group and compares. For example, the code total at row 30 covers rows 30 to 39, whose
// INICIAL is 500 + n for n = 31 to 40: 5000 + 355 = 5355.
TEST(Quadro3Layout, GroupTotalsEqualTheLinesBelowThemAlsoOverAPageBreak)
{
    auto table = q3Rows();
    Printed printed(3, table.get());
    const Document doc = printed.report.layout();
    const QStringList amounts = {"INICIAL", "ATUALIZADO", "EMPENHADO", "LIQUIDADO", "PAGO"};
    const struct {
        const char* prefix;
        const char* field;  // the group's break field
    } groups[] = {
        {"sumQuadro", "QUADRO"}, {"sumSubfuncao", "SUBFUNCAO"}, {"sumFonte", "FONGRUPO"}, {"sumCodigo", "VINCODIGO"}};

    // Whether a row belongs to the group instance that starts at `first`.
    auto sameGroup = [&](int first, int row, const char* field) {
        // Ordered from the outermost group inwards. Comparison runs down to the group's own field
        // and stops there, so rows 54 and 55 share a subfunction group but no source or code
        // group, though their VINCODIGO is equal.
        const QStringList outer = {"QUADRO", "SUBFUNCAO", "FONGRUPO", "VINGRUPO", "VINCODIGO"};
        for (const QString& f : outer) {
            if (table->valueAt(first, f) != table->valueAt(row, f))
                return false;
            if (f == QLatin1String(field))
                break;
        }
        return true;
    };
    bool spansPages = false;
    for (const auto& g : groups) {
        for (const QString& field : amounts) {
            for (const auto& [page, sum] : primitivesOf(doc, QLatin1String(g.prefix) + field)) {
                double below = 0;
                int lastPage = page;
                // The total's row is the first of its group. The walk ends at the first row
                // outside it, so a later group with equal values would not be added in.
                for (int row = sum->row; row < table->recordCount() && sameGroup(sum->row, row, g.field); ++row) {
                    const Primitive* line = primitiveOf(doc, QStringLiteral("db") + field, row);
                    ASSERT_NE(line, nullptr);
                    below += parseAmount(line->text);
                    // primitiveOf gives no page number, so the page is found by looking for the
                    // very same primitive, by address, in the list with pages.
                    for (const auto& [p, prim] : primitivesOf(doc, QStringLiteral("db") + field))
                        if (prim == line)
                            lastPage = p;
                }
                spansPages = spansPages || lastPage > page;
                // The sample amounts have no more than two decimals, so printing loses nothing;
                // half a cent only absorbs the error of adding doubles.
                EXPECT_NEAR(parseAmount(sum->text), below, 0.005)
                    << g.prefix << field.toStdString() << " at row " << sum->row;
            }
        }
    }
    // Keeps the test honest if row heights or the page size change: a set of groups that each fit
    // on one page would no longer prove what the test's name says.
    EXPECT_TRUE(spansPages) << "no group ran over a page break";
    // The summary's grand totals.
    for (const QString& field : amounts) {
        // Printed once for the whole report, over both sections, and compared with the table's own
        // sum instead of the printed lines.
        const auto total = primitivesOf(doc, QStringLiteral("sumTotal") + field);
        ASSERT_EQ(total.size(), 1u);
        EXPECT_NEAR(parseAmount(total[0].second->text), table->sum(field), 0.005);
    }
}

// ---- Quadro 5 --------------------------------------------------------------------

TEST(Quadro5Layout, ExpenditureHeadingStaysBelowBothBoxesWhateverTheirHeight)
{
    // The cases make first one box and then the other the taller one, so a heading tied to just
    // one of them, or to a fixed position, would overlap in some case.
    const struct {
        const char* what;
        int revenueRows;
        int minimumRows;
    } cases[] = {{"the builder's three revenue rows", 3, 1},
                 {"a long revenue box", 14, 1},
                 {"a minimum box taller than the revenue box", 1, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Row> a, b;
        for (int i = 0; i < c.revenueRows; ++i)
            a.push_back({{"ORDEM", i + 1},
                         {"GRUPO", "RECEITAS DE IMPOSTOS"},
                         {"SUBGRUPO", "RECEITAS"},
                         {"TITULO", QStringLiteral("Receita %1").arg(i + 1)},
                         {"VALOR1", 1000.0 * (i + 1)},
                         {"VALOR2", 500.0 * (i + 1)}});
        // All rows carry the same ORDEM and texts; only their number matters, to make the box
        // grow.
        for (int i = 0; i < c.minimumRows; ++i)
            b.push_back({{"ORDEM", 1},
                         {"GRUPO", "APLICAÇÃO MÍNIMA CONSTITUCIONAL"},
                         {"COLUNA1", "Para o Exercício (Prev. Atualizada)"},
                         {"COLUNA2", "Até o Período (Arrecadação)"},
                         {"VALOR1", 150.0},
                         {"VALOR2", 75.0}});
        // LIQUIDADO_PER is left out on purpose and stays null, for the last check of the loop.
        const std::vector<Row> cRows = {{{"QUADRO", 5},
                                         {"ORDEM", 1},
                                         {"GRUPO", "APURAÇÃO DA APLICAÇÃO"},
                                         {"SUBGRUPO", "DESPESAS"},
                                         {"TITULO", "DESP. TOTAL C/ REC. PRÓPRIOS"},
                                         {"DOTACAO", 100.0},
                                         {"DOTACAO_PER", 15.73},
                                         {"EMPENHADO", 90.0},
                                         {"EMPENHADO_PER", 12.0},
                                         {"LIQUIDADO", 80.0},
                                         {"PAGO", 70.0}}};
        // Table C supplies the report's main rows; A and B feed the two boxes and are attached as
        // named sources before the layout runs.
        auto tA = makeTable(q5::fieldDefsA(), a);
        auto tB = makeTable(q5::fieldDefsB(), b);
        auto tC = makeTable(q5::fieldDefsC(), cRows);
        Printed printed(5, tC.get());
        printed.report.setDataSource(print::kQ5A, tA.get());
        printed.report.setDataSource(print::kQ5B, tB.get());
        const Document doc = printed.report.layout();
        // Positions are compared below, which only makes sense on a single page.
        ASSERT_EQ(doc.pageCount(), 1);
        const report::Page& page = doc.pages[0];

        double boxesBottom = 0;
        int revenueLines = 0;
        for (const Primitive& p : page.items) {
            // Items printed inside a box carry its name as a prefix of their band. The lowest edge
            // over both boxes is kept, whichever box it belongs to.
            if (p.band.startsWith(QLatin1String("subRevenue.")) || p.band.startsWith(QLatin1String("subMinimum.")))
                boxesBottom = std::max(boxesBottom, p.rect.bottom());
            if (p.element == QLatin1String("q5aTITULO"))
                ++revenueLines;
        }
        // Makes sure the box really grew, and that the heading was not kept clear by dropping
        // lines.
        EXPECT_EQ(revenueLines, c.revenueRows);
        const auto heading = page.byElement(QStringLiteral("lblDespesas"));
        const auto rule = page.byElement(QStringLiteral("linDespesas0"));
        const auto valor = page.byElement(QStringLiteral("lblDespesasCol4Valor"));
        ASSERT_EQ(heading.size(), 1u);
        ASSERT_EQ(rule.size(), 1u);
        ASSERT_EQ(valor.size(), 1u);
        EXPECT_GE(rule[0]->rect.top(), boxesBottom);
        // The block moves as one piece.
        EXPECT_NEAR(heading[0]->rect.top() - rule[0]->rect.top(), 0.6, 1e-6);
        // Fixed distances from the rule at the block's top: 0.6 to the heading and 12.3 to the
        // column caption. They must be the same in all three cases, however far the block was
        // pushed down.
        EXPECT_NEAR(valor[0]->rect.top() - rule[0]->rect.top(), 12.3, 1e-6);
        // The expenditure rows follow the heading.
        const auto line = page.byElement(QStringLiteral("dbTITULO"));
        ASSERT_EQ(line.size(), 1u);
        EXPECT_GT(line[0]->rect.top(), valor[0]->rect.bottom());
        EXPECT_EQ(page.textOf(QStringLiteral("dbDOTACAO_PER")), QStringLiteral("15,73 %"));
        EXPECT_TRUE(page.byElement(QStringLiteral("dbLIQUIDADO_PER")).empty());  // null prints nothing
    }
}

// Checks the way back from a printed text to its source: dataCell takes the primitive and names
// the table, the row and the field. Each of the three tables counts its own rows from 0, so the
// second revenue line is row 1 of QUADRO5A, whatever the main table is doing.
TEST(Quadro5Layout, APrintedAmountNamesItsResultCell)
{
    auto tA = makeTable(q5::fieldDefsA(), {{{"ORDEM", 1}, {"TITULO", "Próprias"}, {"VALOR1", 10.0}, {"VALOR2", 5.0}},
                                           {{"ORDEM", 2}, {"TITULO", "União"}, {"VALOR1", 20.0}, {"VALOR2", 7.0}}});
    auto tB = makeTable(q5::fieldDefsB(), {{{"ORDEM", 1}, {"VALOR1", 4.5}, {"VALOR2", 1.8}}});
    auto tC = makeTable(q5::fieldDefsC(), {{{"QUADRO", 5}, {"ORDEM", 1}, {"TITULO", "DESP."}, {"EMPENHADO", 90.0}},
                                           {{"QUADRO", 5}, {"ORDEM", 2}, {"TITULO", "(-)"}, {"EMPENHADO", 9.0}}});
    Printed printed(5, tC.get());
    printed.report.setDataSource(print::kQ5A, tA.get());
    printed.report.setDataSource(print::kQ5B, tB.get());
    const Document doc = printed.report.layout();
    const report::Template& layout = printed.report.layoutTemplate();
    const StatementDef& def = statementDef(5);
    auto cellOf = [&](const char* element, int index) -> std::optional<print::DataCell> {
        const auto texts = doc.pages.at(0).byElement(QLatin1String(element));
        // Too few texts give an empty result, which fails the ASSERT_TRUE below instead of reading
        // past the end.
        if (index >= int(texts.size()))
            return std::nullopt;
        return print::dataCell(def, layout, *texts[size_t(index)]);
    };
    const struct {
        const char* element;
        int index;  // its n-th text on the page
        const char* table;
        int row;
        const char* field;
    } cases[] = {
        {"q5aVALOR2", 1, "QUADRO5A", 1, "VALOR2"},  // the revenue box's second row
        {"q5bVALOR1", 0, "QUADRO5B", 0, "VALOR1"},
        {"dbEMPENHADO", 1, "QUADRO5C", 1, "EMPENHADO"},  // the detail band's second row
        {"dbTITULO", 0, "QUADRO5C", 0, "TITULO"},        // a field, if not an amount
    };
    for (const auto& c : cases) {
        const auto cell = cellOf(c.element, c.index);
        ASSERT_TRUE(cell) << c.element;
        EXPECT_EQ(cell->table, QLatin1String(c.table)) << c.element;
        EXPECT_EQ(cell->row, c.row) << c.element;
        EXPECT_EQ(cell->field, QLatin1String(c.field)) << c.element;
    }
    // Fixed texts, sums and the header's client data are no row's cell.
    for (const char* element : {"lblDespesas", "q5aSumVALOR1", "dbCLNT1"}) {
        // A sum stands for several rows and a label for none, so neither may be given a cell, even
        // when it is printed within a box that has rows.
        const auto texts = doc.pages.at(0).byElement(QLatin1String(element));
        for (const Primitive* p : texts)
            EXPECT_FALSE(print::dataCell(def, layout, *p)) << element;
    }
}

// ---- all four --------------------------------------------------------------------

TEST(BuiltInLayouts, NamedObjectsTextsAndUnitLabel)
{
    // There is no built-in layout 4; asking for it must throw, as checked at the end.
    for (int quadro : {1, 2, 3, 5}) {
        SCOPED_TRACE(quadro);
        report::Template t = print::builtIn(quadro);
        const StatementDef& f = statementDef(quadro);
        report::Element* region = t.findElement(QStringLiteral("RegionAssinatura"));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->kind, report::ElementKind::Region);
        EXPECT_FALSE(region->border);
        // Looked up inside the region and not in the whole template: an object of that name placed
        // elsewhere would not do.
        for (const QString& name : print::signatureObjects())
            EXPECT_NE(region->find(name), nullptr) << name.toStdString();
        ASSERT_NE(t.findElement(QStringLiteral("ppPeriodo")), nullptr);
        ASSERT_NE(t.findElement(QStringLiteral("ppUnidade")), nullptr);
        EXPECT_EQ(t.findElement(QStringLiteral("ppLabelVersao"))->text, f.layoutNote);
        EXPECT_EQ(t.findElement(QStringLiteral("lblAnexo"))->text, f.annexLabel);
        EXPECT_EQ(t.page, report::PageSetup::a4(true, 6.35));
    }
    // Fixes the number of names, since the loop above would also pass with a shortened list.
    EXPECT_EQ(print::signatureObjects().size(), 12);
    EXPECT_EQ(print::unitLabel(MoneyUnit::Real), QStringLiteral("R$ 1"));
    EXPECT_EQ(print::unitLabel(MoneyUnit::Mil), QStringLiteral("R$ 1000"));
    EXPECT_EQ(print::periodLabel(QDate(2025, 1, 1), QDate(2025, 3, 31)),
              QStringLiteral("Período: 01/01/2025  até  31/03/2025"));
    EXPECT_EQ(print::builtIn(3).findElement(QStringLiteral("lblTitulo2"))->text,
              QStringLiteral("Desepas Orçamentárias com Recursos Próprios e Vinculados, do Exercício e de Exercícios "
                             "Anteriores"));
    EXPECT_THROW(print::builtIn(4), velmora::Error);
}

// Saving must be stable, with load and save giving back identical bytes, and the loaded template
// must lay out like the original, item by item.
TEST(BuiltInLayouts, SavedAndLoadedLayoutPrintsTheSamePages)
{
    // The variable may share its name with the namespace: before "::" the compiler looks only for
    // namespaces and types, so q1::fieldDefs() still finds the function.
    auto q1 =
        makeTable(q1::fieldDefs(), {{{"QUADRO", 1}, {"SEQ", 1}, {"TITULO", "TOTAL"}, {"ACUMULADO", 5.5}},
                                    {{"QUADRO", 1}, {"SEQ", 2}, {"TITULO", "           1 - X"}, {"ACUMULADO", 5.5}}});
    auto q3 = q3Rows();
    for (int quadro : {1, 2, 3, 5}) {
        SCOPED_TRACE(quadro);
        const QByteArray bytes = print::builtIn(quadro).save();
        const report::Template loaded = report::Template::load(bytes);
        EXPECT_EQ(loaded.save(), bytes);
        if (quadro == 2 || quadro == 5)
            continue;  // their rows need more tables; the bytes are the same
        ds::MemTable* rows = quadro == 1 ? q1.get() : q3.get();
        Printed original(quadro, rows);
        Printed reloaded(quadro, rows);
        // The template is replaced after the constructor attached the hooks, so they have to work
        // on the loaded one as well. If they did not, the bold title, the shading or the unit
        // label could differ below.
        reloaded.report.setTemplate(loaded);
        const Document a = original.report.layout();
        const Document b = reloaded.report.layout();
        ASSERT_EQ(a.pageCount(), b.pageCount());
        for (int p = 0; p < a.pageCount(); ++p) {
            // The counts must agree before the items are compared by index; the order of the items
            // is part of what has to match.
            ASSERT_EQ(a.pages[p].items.size(), b.pages[p].items.size());
            for (std::size_t i = 0; i < a.pages[p].items.size(); ++i) {
                EXPECT_EQ(a.pages[p].items[i].text, b.pages[p].items[i].text);
                EXPECT_EQ(a.pages[p].items[i].rect, b.pages[p].items[i].rect);
                EXPECT_EQ(a.pages[p].items[i].font, b.pages[p].items[i].font);
            }
        }
    }
}

// One report object is run three times with the unit changed in between. Returning to the first
// unit shows that no run leaves its label behind for the next.
TEST(BuiltInLayouts, UnitLabelFollowsTheUnitAtEveryRunWithoutChangingTheLayout)
{
    auto table = makeTable(q1::fieldDefs(), {{{"QUADRO", 1}, {"SEQ", 1}, {"TITULO", "TOTAL"}}});
    Printed printed(1, table.get(), MoneyUnit::Mil);
    EXPECT_EQ(printed.report.layout().pages[0].textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1000"));
    printed.unidade = MoneyUnit::Real;
    EXPECT_EQ(printed.report.layout().pages[0].textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1"));
    printed.unidade = MoneyUnit::Mil;
    EXPECT_EQ(printed.report.layout().pages[0].textOf(QStringLiteral("ppUnidade")), QStringLiteral("R$ 1000"));
    // The last run printed "R$ 1000", yet the element still holds the built-in text: the hook
    // changes what is printed, not the template.
    EXPECT_EQ(printed.report.findElement(QStringLiteral("ppUnidade"))->text, QStringLiteral("R$ 1"));
}

}  // namespace
