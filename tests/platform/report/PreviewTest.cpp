// The preview widget and the printer path, on the offscreen platform.

#include "ReportTestSupport.h"
#include "TempDatabase.h"
#include "platform/report/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace velmora::report;
using namespace velmora::report::testing;

namespace {

// Three pages: 130 rows of 5 mm, 52 a page, row 100 says "procurado". Paged, as every
// print is: the pages outlive the rows table and are read back as they are shown.
PagedDocument threePages()
{
    std::vector<QVariantList> data;
    for (int i = 0; i < 130; ++i)
        data.push_back({i == 100 ? QStringLiteral("o texto procurado") : QStringLiteral("linha %1").arg(i)});
    auto rows = makeTable({text("TITULO")}, data);
    Template t;
    t.page = PageSetup::a4(false, 10);
    t.pageFooter.height = 6;
    t.pageFooter.add(Element::makeSystem("pagina", {100, 1, 90, 0}, SystemValue::PageNofM));
    t.detail.height = 5;
    t.detail.add(Element::makeRect("faixa", {0, 0, 190, 5}, QColor(200, 0, 0), false));
    t.detail.add(Element::makeField("titulo", {2, 0, 100, 5}, "TITULO"));
    Report report(std::move(t));
    report.setRows(rows.get());
    return report.layoutPaged();
}

TEST(ReportPreview, NavigatesZoomsAndFindsText)
{
    ReportPreview preview;
    preview.resize(800, 600);
    preview.show();
    int pageSignals = 0;
    QObject::connect(&preview, &ReportPreview::currentPageChanged, [&](int) { ++pageSignals; });
    preview.setDocument(threePages());
    ASSERT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 1);

    preview.setZoomPercent(100);
    EXPECT_EQ(preview.statusText(), QStringLiteral("Página 1 de 3 - 100%"));
    preview.zoomIn();
    EXPECT_EQ(preview.zoomPercent(), 105);
    preview.setZoomPercent(5000);
    EXPECT_EQ(preview.zoomPercent(), 800);

    // Page width: the sheet fills the viewport less its border, whatever the size.
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const int atWidth = preview.zoomPercent();
    preview.resize(1600, 600);
    EXPECT_GT(preview.zoomPercent(), atWidth);

    preview.setCurrentPage(9);
    EXPECT_EQ(preview.currentPage(), 3);
    preview.previousPage();
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(preview.findText("PROCURADO"), 2);  // row 100 is on page 2
    EXPECT_EQ(preview.findText("Página 3"), 3);
    EXPECT_EQ(preview.findText("não existe"), 0);
    EXPECT_EQ(preview.currentPage(), 3);
    EXPECT_GE(pageSignals, 4);
}

// "linha 12" is row 12 on page 1 and rows 120-129 on page 3: eleven matches.
TEST(ReportPreview, FindsFromTheCurrentPageMatchByMatch)
{
    ReportPreview preview;
    preview.resize(800, 300);
    preview.show();
    preview.setDocument(threePages());
    preview.setZoomPercent(100);

    const struct {
        bool backwards;
        int numero, pagina;
        const char* texto;
    } passos[] = {
        {false, 1, 1, "linha 12"},  // a match on the current page is not skipped
        {false, 2, 3, "linha 120"}, {true, 1, 1, "linha 12"}, {true, 11, 3, "linha 129"},  // wraps round backwards
        {false, 1, 1, "linha 12"},                                                         // and forwards
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.texto);
        const ReportPreview::Busca b = preview.find(QStringLiteral("LINHA 12"), p.backwards);
        EXPECT_EQ(b.numero, p.numero);
        EXPECT_EQ(b.total, 11);
        EXPECT_EQ(b.pagina, p.pagina);
        EXPECT_EQ(preview.currentPage(), p.pagina);
        ASSERT_NE(preview.highlighted(), nullptr);
        EXPECT_EQ(preview.highlighted()->text, QString::fromUtf8(p.texto));
    }
    // Row 129 lies far below a 300-pixel view at 100 %: the view scrolls to it.
    preview.find(QStringLiteral("linha 129"));
    EXPECT_GT(preview.verticalScrollBar()->value(), 0);

    // Turning the page starts the next search there.
    preview.setCurrentPage(2);
    EXPECT_EQ(preview.find(QStringLiteral("linha 12")).pagina, 3);
    EXPECT_EQ(preview.find(QStringLiteral("nada disso")).numero, 0);
    EXPECT_EQ(preview.highlighted(), nullptr);
}

TEST(ReportPreview, PaintsTheCurrentPage)
{
    ReportPreview preview;
    preview.resize(600, 800);
    preview.setDocument(threePages());
    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    preview.show();
    const QImage shot = preview.viewport()->grab().toImage();
    int red = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            red += QColor(shot.pixel(x, y)) == QColor(200, 0, 0);
    EXPECT_GT(red, 1000);
}

// Pages made on demand, counting which were asked for.
class CountingPages : public PagedDocument::Part {
public:
    explicit CountingPages(int count) : count_(count) {}
    int pageCount() const override { return count_; }
    QSizeF pageSizeMm(int) const override { return {210, 297}; }
    Page page(int index) const override
    {
        asked.push_back(index);
        Page p;
        p.number = index + 1;
        p.sizeMm = {210, 297};
        return p;
    }
    mutable std::vector<int> asked;

private:
    int count_;
};

TEST(ReportPreview, ReadsOnlyThePagesItShows)
{
    auto pages = std::make_shared<CountingPages>(500);
    ReportPreview preview;
    preview.resize(600, 800);
    preview.setDocument(PagedDocument(pages));
    EXPECT_EQ(preview.pageCount(), 500);
    EXPECT_EQ(preview.statusText().left(16), QStringLiteral("Página 1 de 500 "));
    EXPECT_TRUE(pages->asked.empty()) << "nothing is read before it is shown";
    preview.show();
    preview.viewport()->grab();
    preview.viewport()->grab();
    EXPECT_EQ(pages->asked, std::vector<int>{0}) << "the shown page is read once";
    preview.setCurrentPage(500);
    preview.viewport()->grab();
    EXPECT_EQ(pages->asked, (std::vector<int>{0, 499}));
}

TEST(ReportPreview, ADoubleClickTellsWhichPrintedTextIsUnderIt)
{
    ReportPreview preview;
    preview.resize(800, 600);
    preview.setDocument(threePages());
    preview.setZoomPercent(150);
    preview.show();
    // Where a point of the sheet (mm) shows in the viewport: the sheet is centred, or
    // starts after the grey border when it is wider than the viewport.
    const double factor = preview.zoomPercent() / 100.0;
    const double sheetPx = 210 / 25.4 * preview.logicalDpiX() * factor;
    const double left = std::max(12.0, (preview.viewport()->width() - sheetPx) / 2);
    auto at = [&](double xMm, double yMm) {
        return QPoint(int(left + xMm / 25.4 * preview.logicalDpiX() * factor),
                      int(12 + yMm / 25.4 * preview.logicalDpiY() * factor));
    };
    // Row 0's text is at x 12..112 mm, y 10..15 mm (10 mm margins, 5 mm rows); row 1 below.
    const Primitive* first = preview.textAt(at(40, 12.5));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->element, QStringLiteral("titulo"));
    EXPECT_EQ(first->row, 0);
    const Primitive* second = preview.textAt(at(40, 17.5));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->row, 1);
    EXPECT_EQ(preview.textAt(at(150, 12.5)), nullptr) << "the shaded band beside the text is no text";
    EXPECT_EQ(preview.textAt(QPoint(2, 2)), nullptr) << "the grey border";

    QString clicked;
    int row = -1;
    QObject::connect(&preview, &ReportPreview::textDoubleClicked, [&](const Primitive& p) {
        clicked = p.text;
        row = p.row;
    });
    const QPoint point = at(40, 17.5);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(point), preview.viewport()->mapToGlobal(QPointF(point)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview.viewport(), &click);
    EXPECT_EQ(clicked, QStringLiteral("linha 1"));
    EXPECT_EQ(row, 1);
}

TEST(ReportPreview, PrintsThroughThePrinterPath)
{
    const QString path = QDir(velmora::testing::testTmpDir()).filePath("report-printer.pdf");
    QFile::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    printDocument(threePages(), printer);
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(text.contains("Página 1 de 3"));
    EXPECT_TRUE(text.contains("Página 2 de 3"));
    EXPECT_TRUE(text.contains("o texto procurado"));
    EXPECT_EQ(text.count(QChar(u'\f')), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
