// The painter and the PDF writer, checked by reading the PDF back with poppler's tools.

#include "ReportTestSupport.h"
#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::report;
using namespace velmora::report::testing;

namespace {

// Returns the tool's standard output, or a "<... failed: ...>" text in its place. Callers do not
// test for failure: their content checks fail on that text, and those that print the output show
// the reason.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing
    // poppler tool takes this path as well as a run longer than 60 seconds.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two pages: 60 rows with a bold title rule, shading, a total and signatures.
//   VALOR of row i = i + 0.5 for i = 0..59; total = 1770 + 60 * 0.5 = 1800.00
Template statementTemplate()
{
    const FontSpec roman = FontSpec::of(QStringLiteral("Roman 20cpi"), 8);
    Template t;
    t.name = QStringLiteral("Receitas");
    // Landscape A4 less 6.35 mm on both sides leaves 297 - 12.7 = 284.3 mm, the width of the
    // full-width elements below. In height, 210 - 12.7 - 20 - 6 leaves 171.3 mm, so 42 rows of 4
    // mm fit on the first page; the other 18 and the 30 mm summary fit on the second.
    t.page = PageSetup::a4(true, 6.35);
    t.pageHeader.height = 20;
    t.pageHeader.add(Element::makeText("entidade", {42.1, 3.7, 150, 0}, "PREFEITURA MUNICIPAL DE VELMORA",
                                       FontSpec::of(QStringLiteral("Draft 10cpi"), 12, true)));
    t.pageHeader.add(Element::makeText("titulo", {18.8, 12, 241.6, 0}, "Receitas de Impostos",
                                       FontSpec::of(QStringLiteral("Roman 20cpi"), 11, true), Qt::AlignHCenter));
    // Left empty here; the before-run hook in statementDocument fills it, so finding its text in
    // the PDF proves that the hook ran in time for the header.
    t.pageHeader.add(Element::makeText("ppUnidade", {200, 16, 60.4, 0}, "", roman, Qt::AlignRight));
    t.pageHeader.add(Element::makeHLine("regua", 18.8, 19, 241.6));
    t.detail.height = 4;
    // Starts visible, and the hook flips it before each row prints, so row 0 comes out plain and
    // row 1 shaded.
    t.detail.add(Element::makeRect("zebra", {0, 0, 284.3, 4}, QColor(233, 233, 233), false));
    t.detail.add(Element::makeField("fTitulo", {19.1, 0, 137.8, 4}, "TITULO", roman));
    // The pattern uses the neutral comma and point, but the output has Brazilian separators: 59.5
    // prints as 59,50 and the total as 1.800,00.
    t.detail.add(Element::makeField("fValor", {230.2, 0, 31, 4}, "VALOR", roman, Qt::AlignRight, "#,0.00;-#,0.00"));
    t.summary.height = 30;
    t.summary.add(Element::makeText("total", {19.1, 1, 40, 0}, "TOTAL:", FontSpec::of("Roman 20cpi", 8, true)));
    t.summary.add(Element::makeSum("soma", {230.2, 1, 31, 0}, "VALOR", "", FontSpec::of("Roman 20cpi", 8, true),
                                   Qt::AlignRight, "#,0.00;-#,0.00"));
    const FontSpec times = FontSpec::of(QStringLiteral("Times New Roman"), 7);
    t.summary.add(Element::makeRegion(
        "RegionAssinatura", {0, 8, 284.3, 20},
        {Element::makeHLine("ESQ_LINHA", 20, 8, 54.5),
         Element::makeText("ESQ_NOME", {20, 9, 54.5, 0}, "Maria da Conceição", times, Qt::AlignHCenter),
         Element::makeText("ESQ_CARGO", {20, 12, 54.5, 0}, "Secretária de Saúde", times, Qt::AlignHCenter)}));
    t.pageFooter.height = 6;
    t.pageFooter.add(Element::makeHLine("rodapeRegua", 0, 0.5, 284.3));
    t.pageFooter.add(Element::makeText("ppLabelVersao", {0, 1, 200, 0},
                                       "Receitas de Impostos - Planilha Saúde - Versão 2025", roman));
    t.pageFooter.add(Element::makeSystem("pagina", {200, 1, 84.3, 0}, SystemValue::PageNofM, roman));
    return t;
}

// The accents and the dash in the titles make the text checks cover characters outside ASCII. The
// caller owns the table.
std::unique_ptr<velmora::ds::MemTable> statementRows()
{
    std::vector<QVariantList> data;
    for (int i = 0; i < 60; ++i)
        data.push_back({QStringLiteral("Receita número %1 — arrecadação").arg(i), i + 0.5});
    return makeTable({text("TITULO"), number("VALOR")}, data);
}

// Takes rows as a plain pointer, so the caller must keep the table alive at least until layout
// returns. The Report itself is local and is gone when the tests use the Document.
Document statementDocument(velmora::ds::MemTable* rows)
{
    Report report(statementTemplate());
    report.setRows(rows);
    report.setBeforeRun([](HookContext& c) { c.element("ppUnidade").text = QStringLiteral("R$ 1"); });
    // Works as a toggle only because the element keeps its visible flag from one row to the next.
    report.setBeforePrint("detail", [](HookContext& c) {
        Element& z = c.element("zebra");
        z.visible = !z.visible;
    });
    return report.layout();
}

TEST(ReportPdf, WrittenPdfReadsBackWithItsTextsFontsAndProperties)
{
    auto rows = statementRows();
    const Document doc = statementDocument(rows.get());
    ASSERT_EQ(doc.pageCount(), 2);

    const QString path = QDir(velmora::testing::testTmpDir()).filePath("report-engine.pdf");
    // Removes the result of an earlier run; otherwise the exists check could pass on a stale file.
    QFile::remove(path);
    writePdf(doc, path, {.title = QStringLiteral("VORN"), .author = QStringLiteral("Tavrena")});
    ASSERT_TRUE(QFile::exists(path));

    // The final "-" sends the text to standard output, where run picks it up.
    const QString text = run("pdftotext", {"-layout", path, "-"});
    for (const QString& expected :
         {QStringLiteral("PREFEITURA MUNICIPAL DE VELMORA"), QStringLiteral("Receitas de Impostos"),
          QStringLiteral("Receita número 0 — arrecadação"), QStringLiteral("Receita número 59 — arrecadação"),
          QStringLiteral("1.800,00"), QStringLiteral("59,50"), QStringLiteral("Maria da Conceição"),
          QStringLiteral("Secretária de Saúde"), QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2"),
          QStringLiteral("R$ 1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.left(2000).toStdString();
    // pdftotext ends every page with a form feed, the last one included, so the count equals the
    // number of pages.
    EXPECT_EQ(text.count(QChar(u'\f')), 2);  // two pages

    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+VORN\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Tavrena\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    // 297 x 210 mm is about 841.89 x 595.28 points; the pattern accepts 841 or 842 to allow for
    // rounding of the width.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts")))
        << info.toStdString();

    // Every font is embedded, and the printer fonts became installed faces.
    const QString fonts = run("pdffonts", {path});
    // Drops the column headings and the dashed line under them, leaving one line per font.
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty()) << fonts.toStdString();
    // Read from the end of the line, because type and encoding names vary: three yes/no columns
    // (embedded, subset, unicode), then the two numbers of the object ID. Only the first flag must
    // be yes.
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QRegularExpression("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
            << "not embedded: " << line.toStdString();
    // Font names inside a PDF carry no spaces, so the family is stripped of them before the
    // search: "Liberation Serif" is looked up as "LiberationSerif".
    EXPECT_TRUE(fonts.contains(resolveFontFamily("Roman 20cpi").remove(' '))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(resolveFontFamily("Draft 10cpi").remove(' '))) << fonts.toStdString();
}

TEST(ReportPdf, PagedDocumentWithAPicturePageKeepsThePictureTextsAsText)
{
    auto rows = statementRows();
    Report report(statementTemplate());
    report.setRows(rows.get());
    PagedDocument doc = report.layoutPaged();  // 2 pages
    // A drawing recorded apart (as a chart is), put on a page of its own.
    auto picture = std::make_shared<QPicture>();
    {
        // The inner scope matters: the painter must be destroyed, which ends the recording, before
        // the picture is used.
        QPainter painter(picture.get());
        painter.setFont(QFont(resolveFontFamily(QStringLiteral("Roman 20cpi")), 14));
        painter.drawRect(QRect(0, 0, 600, 300));
        painter.drawText(QRect(20, 20, 560, 40), Qt::AlignLeft, QStringLiteral("Desenho à parte: 15 %"));
    }
    picture->setBoundingRect(QRect(0, 0, 600, 300));
    Page extra;
    extra.number = 1;
    extra.sizeMm = QSizeF(297, 210);
    Primitive p;
    p.kind = Primitive::Kind::Picture;
    // 284.3 x 142.15 mm has the same 2:1 ratio as the 600 x 300 picture, so the drawing fills the
    // rectangle without distortion.
    p.rect = QRectF(6.35, 6.35, 284.3, 142.15);
    p.picture = picture;
    extra.items.push_back(p);
    // Appended after layout, so the footers still say "de 2" while the file has three pages; the
    // checks below expect both.
    doc.append(extra);

    const QString path = QDir(velmora::testing::testTmpDir()).filePath("report-paged.pdf");
    QFile::remove(path);
    writePdf(doc, path, {.title = QStringLiteral("VORN")});
    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_EQ(text.count(QChar(u'\f')), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("Página 2 de 2"))) << text.toStdString();
    // Holds only if the drawing's text reaches the PDF as text; as pixels or outlines pdftotext
    // would not find it.
    EXPECT_TRUE(text.contains(QStringLiteral("Desenho à parte: 15 %"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Receita número 59 — arrecadação")));
}

TEST(ReportPdf, AuthorIsAppendedAsAnUpdateOnlyWhenGiven)
{
    auto rows = statementRows();
    const Document doc = statementDocument(rows.get());
    struct Case {
        QString author;
        // An incremental update adds a trailer of its own after the original file, so one trailer
        // means a single write and two mean that the author was appended.
        int trailers;
    };
    for (const Case& c : std::vector<Case>{{QString(), 1}, {QStringLiteral("Tavrena"), 2}}) {
        const QByteArray pdf = pdfBytes(doc, {.title = QStringLiteral("VORN"), .author = c.author});
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        // Must hold in both cases, since an appended update has to close with its own end marker.
        EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
        EXPECT_EQ(pdf.count("trailer"), c.trailers) << c.author.toStdString();
        // The author in UTF-16: FEFF then "Tavrena".
        EXPECT_EQ(pdf.contains("/Author <FEFF00540061007600720065006E0061>"), !c.author.isEmpty());
    }
}

TEST(ReportPdf, PrinterFontsMapToInstalledFaces)
{
    struct Case {
        QString layoutFamily;
        // Any of the listed faces passes, because the result depends on the fonts installed on the
        // machine.
        QStringList acceptable;
    };
    const std::vector<Case> cases = {
        {"Draft 10cpi", {"DejaVu Sans Mono", "Liberation Mono"}},
        {"Roman 20cpi", {"Liberation Serif", "DejaVu Serif"}},
        {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
        {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.acceptable.contains(resolveFontFamily(c.layoutFamily)))
            << c.layoutFamily.toStdString() << " -> " << resolveFontFamily(c.layoutFamily).toStdString();
}

TEST(ReportPdf, PaintedPageShowsShadingAndText)
{
    auto rows = statementRows();
    const Document doc = statementDocument(rows.get());
    const Page& page = doc.pages[0];
    const QImage image = renderPage(page, 100);
    // 297 / 25.4 * 100 = 1169.3 and 210 / 25.4 * 100 = 826.8, rounded to whole pixels.
    ASSERT_EQ(image.size(), QSize(1169, 827));  // A4 landscape at 100 dpi

    // Row 1 is shaded (the flip hides row 0): sample inside the band, left of any text.
    const auto shaded = page.byElement("zebra");
    ASSERT_FALSE(shaded.empty());
    // A hidden element leaves no primitive on the page, so the first band found belongs to row 1.
    EXPECT_EQ(shaded.front()->row, 1);
    const QRectF r = shaded.front()->rect;
    // Millimetres to pixels at the 100 dpi used above, cut to a whole pixel: 10 mm gives 39. Must
    // change together with the resolution passed to renderPage.
    const auto px = [](double mm) { return int(mm / 25.4 * 100); };
    EXPECT_EQ(QColor(image.pixel(px(r.left() + 3), px(r.center().y()))), QColor(233, 233, 233));
    // Row 0 is not shaded.
    const QRectF row0 = page.byElement("fTitulo").front()->rect;
    // Row 0 has no band to measure, so its height on the page comes from the title field, while x
    // stays the same as in the shaded sample.
    EXPECT_EQ(QColor(image.pixel(px(r.left() + 3), px(row0.center().y()))), QColor(Qt::white));
    // Some dark pixels where the title is written.
    const QRectF title = page.byElement("entidade").front()->rect;
    // The template gives this text a height of 0, so the layout must have set a real one;
    // otherwise the inner loop never runs and the count stays 0. Only the first 60 mm are scanned,
    // and grey levels under 100 count as dark.
    int dark = 0;
    for (int x = px(title.left()); x < px(title.left() + 60); ++x)
        for (int y = px(title.top()); y < px(title.bottom()); ++y)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
}

TEST(ReportPdf, UnwritablePathFailsWithAMessage)
{
    auto rows = statementRows();
    const Document doc = statementDocument(rows.get());
    // The parent folders do not exist, so the file cannot be opened for writing.
    const QString path = QDir(velmora::testing::testTmpDir()).filePath("nao-existe/sub/x.pdf");
    try {
        writePdf(doc, path);
        // Reached only when writePdf returns without throwing; FAIL then ends the test.
        FAIL() << "expected an error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo PDF")))
            << e.message().toStdString();
    }
}

}  // namespace
