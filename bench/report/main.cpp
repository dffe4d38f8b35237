// Speed of the report engine: a statement-like report of N detail rows (5 000 by
// default) laid out and written to PDF, next to the floor: QPdfWriter drawing the same
// text lines with no engine. Each measurement runs in its own child process so that
// its peak memory is its own.
//
//   velmora-bench-report [--rows N] [--out DIR] [--keep]

#include "../support/BenchSupport.h"

#include "platform/dataset/MemTable.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace velmora;
using namespace velmora::report;

namespace {

// Measures two ways of producing a PDF of the same number of lines, so that the engine's cost can
// be read against plain QPdfWriter drawing. main forks once per mode, floor first, and child()
// sets up Qt and picks the run. The engine run goes from makeRows and makeTemplate through
// layout() to writePdf, while the floor run repeats the detail row's geometry by hand. The two
// share no data at run time, so page margins, band heights, column positions and font must be kept
// in step by editing both. Results leave as printed lines, and success or failure as the child's
// exit status.
const QString kAmount = QStringLiteral("#,0.00;-#,0.00");
const char* const kAmountFields[] = {"INICIAL", "ATUALIZADO", "EMPENHADO", "LIQUIDADO", "PAGO"};
// Left edges in millimetres, paired by index with kAmountFields. Detail cells, group sums and
// grand totals read them from here, which keeps the columns aligned; runFloor holds its own copy
// at the end of its lefts array.
const double kAmountLeft[] = {170.4, 191.8, 213.3, 235.5, 257.2};

using velmora::bench::peakKb;

// Rows shaped like the health-expenditure statement: two sections, subfunctions,
// source groups and application codes, 5 amounts each.
std::unique_ptr<ds::MemTable> makeRows(int count)
{
    auto t = std::make_unique<ds::MemTable>();
    for (const char* f : {"QUADRO", "SUBFUNCAO", "FONGRUPO", "VINGRUPO", "VINCODIGO"})
        t->addField({QString::fromLatin1(f), ds::FieldType::Int32, 0, false});
    t->addField({QStringLiteral("TITULO"), ds::FieldType::String, 80, false});
    t->addField({QStringLiteral("CATEC"), ds::FieldType::String, 20, false});
    t->addField({QStringLiteral("NOME"), ds::FieldType::String, 120, false});
    for (const char* f : kAmountFields)
        t->addField({QString::fromLatin1(f), ds::FieldType::Double, 0, false});
    t->createDataSet();
    for (int i = 0; i < count; ++i) {
        t->append();
        t->setValue(QStringLiteral("QUADRO"), i < count / 2 ? 1 : 2);
        t->setValue(QStringLiteral("TITULO"),
                    i < count / 2 ? QStringLiteral("SUBFUNÇÕES TÍPICAS") : QStringLiteral("SUBFUNÇÕES ATÍPICAS"));
        // The run lengths nest: 500 rows per subfunction, 100 per source, 50 per VINGRUPO and 10
        // per VINCODIGO, so equal keys stay adjacent for the group breaks. Row 1234, for example,
        // gets 303, 3, 300 and 13.
        t->setValue(QStringLiteral("SUBFUNCAO"), 301 + i / 500);
        t->setValue(QStringLiteral("FONGRUPO"), 1 + (i / 100) % 5);
        t->setValue(QStringLiteral("VINGRUPO"), 300 + (i / 50) % 2);
        t->setValue(QStringLiteral("VINCODIGO"), 10 + (i / 10) % 5);
        t->setValue(QStringLiteral("CATEC"), QStringLiteral("3.3.90.%1").arg(30 + i % 10));
        t->setValue(QStringLiteral("NOME"), QStringLiteral("Material de consumo, item de despesa %1").arg(i));
        for (int a = 0; a < 5; ++a)
            t->setValue(QString::fromLatin1(kAmountFields[a]), 1000.0 + i * 1.37 + a * 250.25);
        t->post();
    }
    return t;
}

// Adds one sum per amount column to a group's header band, named by the group plus the column
// index, such as QUADRO0 to QUADRO4. The prefix keeps the names distinct between the groups.
void addSums(Band& band, const QString& group, const FontSpec& font)
{
    for (int a = 0; a < 5; ++a)
        band.add(Element::makeSum(group + QString::number(a), {kAmountLeft[a], 0, 21, 0},
                                  QString::fromLatin1(kAmountFields[a]), group, font, Qt::AlignRight, kAmount));
}

// Builds the layout in millimetres relative to the page margins. Groups are added from the
// outermost to the innermost, in the order in which makeRows nests its keys. Each Group reference
// is finished with before the next addGroup call, so nothing here relies on an earlier reference
// staying valid.
Template makeTemplate()
{
    const FontSpec roman = FontSpec::of(QStringLiteral("Roman 20cpi"), 8);
    const FontSpec bold = FontSpec::of(QStringLiteral("Roman 20cpi"), 8, true);
    Template t;
    t.name = QStringLiteral("Despesas com Saúde");
    // The 6.35 margin on both sides of a 297 mm wide sheet leaves 284.3 mm, the width used by the
    // zebra rectangle and the footer rule. runFloor repeats this margin and the header and footer
    // heights of 30 and 6.
    t.page = PageSetup::a4(true, 6.35);
    t.pageHeader.height = 30;
    t.pageHeader.add(Element::makeText("entidade", {42.1, 3.7, 150, 0}, "PREFEITURA MUNICIPAL",
                                       FontSpec::of(QStringLiteral("Draft 10cpi"), 12, true)));
    t.pageHeader.add(Element::makeText("titulo", {18.8, 22.5, 241.6, 0}, "Despesas com Saúde",
                                       FontSpec::of(QStringLiteral("Roman 20cpi"), 11, true), Qt::AlignHCenter));
    t.pageHeader.add(Element::makeHLine("regua", 18.8, 28, 241.6));
    Group& q = t.addGroup("QUADRO", "QUADRO");
    q.newPage = true;
    q.header.height = 4.5;
    q.header.add(Element::makeField("qTitulo", {5.3, 0, 150, 0}, "TITULO", bold));
    addSums(q.header, "QUADRO", bold);
    Group& s = t.addGroup("SUBFUNCAO", "SUBFUNCAO");
    s.header.height = 4.5;
    s.header.add(Element::makeField("sCodigo", {12.4, 0, 20, 0}, "SUBFUNCAO", bold));
    addSums(s.header, "SUBFUNCAO", bold);
    Group& f = t.addGroup("FONGRUPO", "FONGRUPO");
    f.header.height = 4.5;
    f.header.add(Element::makeField("fCodigo", {20.6, 0, 20, 0}, "FONGRUPO", bold));
    addSums(f.header, "FONGRUPO", bold);
    t.addGroup("VINGRUPO", "VINGRUPO");
    Group& v = t.addGroup("VINCODIGO", "VINCODIGO");
    v.header.height = 4.5;
    v.header.add(Element::makeField("vCodigo", {36.8, 0, 20, 0}, "VINCODIGO", bold));
    addSums(v.header, "VINCODIGO", bold);
    t.detail.height = 4.0;
    // The name is the key that the detail hook in runEngine looks up, so the two must change
    // together.
    t.detail.add(Element::makeRect("zebra", {0, 0, 284.3, 4.0}, QColor(233, 233, 233), false));
    t.detail.add(Element::makeField("dFuncao", {5.3, 0, 7, 0}, "QUADRO", roman));
    t.detail.add(Element::makeField("dSub", {12.4, 0, 8, 0}, "SUBFUNCAO", roman));
    t.detail.add(Element::makeField("dFonte", {20.6, 0, 7, 0}, "FONGRUPO", roman));
    t.detail.add(Element::makeField("dVin", {28.3, 0, 8, 0}, "VINGRUPO", roman));
    t.detail.add(Element::makeField("dCod", {36.8, 0, 9, 0}, "VINCODIGO", roman));
    t.detail.add(Element::makeField("dCatec", {46.0, 0, 18, 0}, "CATEC", roman));
    t.detail.add(Element::makeField("dNome", {65.9, 0, 104, 0}, "NOME", roman));
    for (int a = 0; a < 5; ++a)
        t.detail.add(Element::makeField(QStringLiteral("d%1").arg(a), {kAmountLeft[a], 0, 21, 0},
                                        QString::fromLatin1(kAmountFields[a]), roman, Qt::AlignRight, kAmount));
    t.summary.height = 6;
    t.summary.add(Element::makeText("total", {5.3, 1, 30, 0}, "TOTAL:", bold));
    for (int a = 0; a < 5; ++a)
        t.summary.add(Element::makeSum(QStringLiteral("t%1").arg(a), {kAmountLeft[a], 1, 21, 0},
                                       QString::fromLatin1(kAmountFields[a]), "", bold, Qt::AlignRight, kAmount));
    t.pageFooter.height = 6;
    t.pageFooter.add(Element::makeHLine("rodape", 0, 0.5, 284.3));
    t.pageFooter.add(Element::makeSystem("pagina", {200, 1, 84.3, 0}, SystemValue::PageNofM, roman));
    return t;
}

int runEngine(int rowsWanted, const QString& path)
{
    auto rows = makeRows(rowsWanted);
    const long baseKb = peakKb();
    // The report gets a plain pointer to the table, which stays owned here; rows is declared first
    // and therefore outlives the report.
    Report report(makeTemplate());
    report.setRows(rows.get());
    // Flips the current state instead of computing it from a row number, so the striping depends
    // on the hook running once per detail row.
    report.setBeforePrint("detail", [](HookContext& c) {
        Element& z = c.element("zebra");
        z.visible = !z.visible;
    });
    // Started after the table is filled and the template built, so neither counts in the times.
    // layoutS is a part of totalS, not an addition to it.
    QElapsedTimer timer;
    timer.start();
    const Document doc = report.layout();
    const double layoutS = timer.nsecsElapsed() / 1e9;
    const long afterLayoutKb = peakKb();
    writePdf(doc, path, {.title = QStringLiteral("VORN"), .author = QStringLiteral("Tavrena")});
    const double totalS = timer.nsecsElapsed() / 1e9;
    // Counted after totalS is taken, so walking the pages does not add to the measured time.
    std::size_t primitives = 0;
    for (const Page& p : doc.pages)
        primitives += p.items.size();
    std::printf("engine: %d rows, %d pages, %zu primitives; layout %.3f s, layout+PDF %.3f s, "
                "%.1f pages/s, %.0f rows/s; peak RSS %ld MB (%ld MB after filling the table, %ld MB after "
                "layout); PDF %lld KB\n",
                rowsWanted, doc.pageCount(), primitives, layoutS, totalS, doc.pageCount() / totalS, rowsWanted / totalS,
                peakKb() / 1024, baseKb / 1024, afterLayoutKb / 1024, QFile(path).size() / 1024);
    return 0;
}

// The floor: the same number of lines, each with the detail's 12 texts, straight to
// QPdfWriter with the same page size and fonts; no table, no layout.
int runFloor(int lines, const QString& path)
{
    const long baseKb = peakKb();
    QElapsedTimer timer;
    timer.start();
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    QFont font(resolveFontFamily(QStringLiteral("Roman 20cpi")));
    font.setPointSizeF(8);
    painter.setFont(font);
    const double px = 1200 / 25.4;
    const double lineMm = 4.0;
    // Lines that fit between the header and footer space: (210 - 12.7 - 30 - 6) / 4 = 40.3, cut to
    // 40. 5 000 lines therefore make 125 pages.
    const int perPage = int((210 - 2 * 6.35 - 30 - 6) / lineMm);
    const double lefts[12] = {5.3, 12.4, 20.6, 28.3, 36.8, 46.0, 65.9, 170.4, 191.8, 213.3, 235.5, 257.2};
    const double widths[12] = {7, 8, 7, 8, 9, 18, 104, 21, 21, 21, 21, 21};
    int pages = 1;
    for (int i = 0; i < lines; ++i) {
        const int onPage = i % perPage;
        if (i > 0 && onPage == 0) {
            writer.newPage();
            ++pages;
        }
        const double y = 6.35 + 30 + onPage * lineMm;
        const QString texts[12] = {QStringLiteral("1"),
                                   QString::number(301 + i / 500),
                                   QString::number(1 + i % 5),
                                   QStringLiteral("300"),
                                   QString::number(10 + i % 5),
                                   QStringLiteral("3.3.90.%1").arg(30 + i % 10),
                                   QStringLiteral("Material de consumo, item de despesa %1").arg(i),
                                   QStringLiteral("1.234,56"),
                                   QStringLiteral("2.345,67"),
                                   QStringLiteral("3.456,78"),
                                   QStringLiteral("4.567,89"),
                                   QStringLiteral("5.678,90")};
        // The page layout has zero margins, so the 6.35 mm is added by hand before converting to
        // 1200 dpi units. Columns from index 7 on are the amounts, aligned right as in the
        // engine's detail band.
        for (int c = 0; c < 12; ++c)
            painter.drawText(QRectF((6.35 + lefts[c]) * px, y * px, widths[c] * px, lineMm * px),
                             c >= 7 ? Qt::AlignRight : Qt::AlignLeft, texts[c]);
    }
    // Ending the painter completes the PDF, so it has to come before the final time and the file
    // size are read.
    painter.end();
    const double totalS = timer.nsecsElapsed() / 1e9;
    // bench/print parses this line: it looks for the "floor:" prefix and takes the number between
    // " pages/s" and the space before it. Changing either piece of text breaks that reading.
    std::printf("floor:  %d lines x 12 texts, %d pages; QPdfWriter alone %.3f s, %.1f pages/s, %.0f lines/s; "
                "peak RSS %ld MB (%ld MB at start); PDF %lld KB\n",
                lines, pages, totalS, pages / totalS, lines / totalS, peakKb() / 1024, baseKb / 1024,
                QFile(path).size() / 1024);
    return 0;
}

// Runs inside the forked process, so the application object is created there and not inherited
// from the parent. argc and argv are locals declared before app because Qt keeps referring to them
// for as long as the application lives. Any mode other than "engine" runs the floor, and a
// ReportError becomes exit status 1.
int child(const char* mode, int rows, const QString& outDir)
{
    int argc = 1;
    char name[] = "velmora-bench-report";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QString path = QDir(outDir).filePath(QStringLiteral("bench-report-%1.pdf").arg(QString::fromLatin1(mode)));
    try {
        return std::strcmp(mode, "engine") == 0 ? runEngine(rows, path) : runFloor(rows, path);
    } catch (const ReportError& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto options = velmora::bench::parsePdfBenchOptions(argc, argv);
    if (!options)
        return 2;
    const int rows = options->rows;
    const QString outDir = options->outDir;
    const bool keep = options->keep;
    // Set before the forks so that both children inherit it; a platform already chosen in the
    // environment is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    int failures = 0;
    for (const char* mode : {"floor", "engine"}) {
        // Empties the buffer before forking, since the child would otherwise inherit a copy of
        // pending text and print it a second time.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            const int rc = child(mode, rows, outDir);
            // _exit skips the usual stdio flushing, so without these calls a result line still
            // buffered, as when stdout is a pipe, would be lost.
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(rc);
        }
        int status = 0;
        // Waiting here keeps the two runs from overlapping and competing for the processor.
        waitpid(pid, &status, 0);
        // A child ended by a signal counts as a failure just like a nonzero status, and the loop
        // still goes on to the next mode. One failure makes the whole program return 1, upon which
        // bench/print discards the floor rate even if it was printed.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
        // Rebuilds the file name that child() chose, so both patterns must stay the same.
        if (!keep)
            QFile::remove(QDir(outDir).filePath(QStringLiteral("bench-report-%1.pdf").arg(QString::fromLatin1(mode))));
    }
    return failures == 0 ? 0 : 1;
}
