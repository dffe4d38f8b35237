// Speed and memory of the printed Quadro 3: its built-in layout and hooks over N detail
// rows (5 000 by default) laid out and written to PDF, as a whole document and paged
// (Report::layoutPaged: pages spooled and painted one at a time, as every print does),
// then the peak memory of 1 000 against 20 000 rows; each measure in a child process of
// its own so that its peak memory is its own. The floor (QPdfWriter drawing the same
// number of text lines with no engine) is measured by velmora-bench-report, run from its
// build folder. One line per measure, with its ratio to its floor.
//
//   velmora-bench-print [--rows N] [--out DIR] [--keep]

#include "../support/BenchSupport.h"

#include "statements/DespesasSaude.h"
#include "statements/StatementRegistry.h"
#include "statements/print/Layouts.h"

#include "platform/dataset/MemTable.h"
#include "platform/report/Report.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace velmora;
using namespace velmora::statements;

namespace {

using velmora::bench::peakKb;

// Rows shaped like the builder's: two sections, ten subfunctions each, three source
// groups, application codes and classifications; amounts with two decimals.
std::unique_ptr<ds::MemTable> makeRows(int count)
{
    auto t = std::make_unique<ds::MemTable>();
    for (const ds::FieldDef& d : q3::fieldDefs())
        t->addField(d);
    t->createDataSet();
    const int typical = count * 4 / 5;
    for (int i = 0; i < count; ++i) {
        const bool tipicas = i < typical;
        const int local = tipicas ? i : i - typical;
        const int span = tipicas ? typical : count - typical;
        const int sub = local * 10 / std::max(1, span);
        t->append();
        t->setValue(QStringLiteral("QUADRO"), tipicas ? 1 : 2);
        t->setValue(QStringLiteral("SEQ"), tipicas ? 1 : 3);
        t->setValue(QStringLiteral("FUNCAO"), QStringLiteral("10"));
        t->setValue(QStringLiteral("SUBFUNCAO"), QString::number(tipicas ? 301 + sub : 121 + sub));
        t->setValue(QStringLiteral("FUNCAONOME"), QStringLiteral("SUBFUNÇÃO DE SAÚDE %1").arg(sub + 1));
        t->setValue(QStringLiteral("TITULO"), q3::tituloGrupo(tipicas ? q3::Grupo::Tipicas : q3::Grupo::Atipicas));
        const int fonte = (local / 40) % 3;
        t->setValue(QStringLiteral("FONGRUPO"), QStringLiteral("0%1").arg(fonte == 2 ? 5 : fonte + 1));
        t->setValue(QStringLiteral("FONGRUPODESC"), QStringLiteral("FONTE DE RECURSOS %1").arg(fonte + 1));
        t->setValue(QStringLiteral("VINGRUPO"), QStringLiteral("3%1").arg(10 + (local / 20) % 2));
        t->setValue(QStringLiteral("VINCODIGO"), QStringLiteral("00%1").arg((local / 10) % 3));
        t->setValue(QStringLiteral("VINCODIGONOME"), QStringLiteral("SAÚDE - APLICAÇÃO %1").arg((local / 10) % 3));
        t->setValue(QStringLiteral("CATEC"), QStringLiteral("3.3.90.%1.00").arg(30 + i % 10));
        t->setValue(QStringLiteral("NOME"), QStringLiteral("OUTROS SERVIÇOS DE TERCEIROS - ITEM %1").arg(i));
        const double base = 1000.0 + (i % 997) * 13.37;
        t->setValue(QStringLiteral("INICIAL"), base);
        t->setValue(QStringLiteral("ATUALIZADO"), base + 250.25);
        t->setValue(QStringLiteral("EMPENHADO"), base * 0.5);
        t->setValue(QStringLiteral("LIQUIDADO"), base * 0.25);
        t->setValue(QStringLiteral("PAGO"), base * 0.2);
        t->post();
    }
    t->first();
    return t;
}

QByteArray logoPng()
{
    QImage image(240, 240, QImage::Format_ARGB32);
    image.fill(QColor(20, 60, 140));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

int runQuadro3(int rowsWanted, const QString& path, bool streamed)
{
    auto rows = makeRows(rowsWanted);
    ds::MemTable cliente;
    for (const char* f : {"CLNT1", "ENDERE", "CGC", "MEXER"})
        cliente.addField({QLatin1String(f), ds::FieldType::String, 200, false});
    cliente.createDataSet();
    cliente.appendRecord({QStringLiteral("PREFEITURA MUNICIPAL DE SANTA VELMORA"),
                          QStringLiteral("PRAÇA DA MATRIZ, 100 - CENTRO"), QStringLiteral("46.523.118/0001-03"),
                          QStringLiteral("2025")});
    ds::MemTable logo;
    logo.addField({QStringLiteral("LOGO"), ds::FieldType::Blob, 0, false});
    logo.createDataSet();
    logo.appendRecord({logoPng()});
    const long baseKb = peakKb();

    report::Report report(print::builtIn(3));
    report.setRows(rows.get());
    report.setDataSource(print::kCliente, &cliente);
    report.setDataSource(print::kLogotipo, &logo);
    print::attachHooks(3, report, [] { return MoneyUnit::Real; });
    const report::PdfOptions options{.title = statements::statementDef(3).titulo,
                                     .author = QStringLiteral("Santa Velmora")};
    QElapsedTimer timer;
    timer.start();
    if (streamed) {
        // Page by page: one layout run decides every break and spools the pages, then each
        // page is read back, painted and dropped.
        const int pages = report::writePdf(report, path, options);
        const double totalS = timer.nsecsElapsed() / 1e9;
        std::printf("streamed %d %d %.3f %ld %ld %lld\n", rowsWanted, pages, totalS, peakKb(), baseKb,
                    QFile(path).size() / 1024);
        return 0;
    }
    const report::Document doc = report.layout();
    const double layoutS = timer.nsecsElapsed() / 1e9;
    const long afterLayoutKb = peakKb();
    report::writePdf(doc, path, options);
    const double totalS = timer.nsecsElapsed() / 1e9;
    std::printf("document %d %d %.3f %ld %ld %lld %.3f %ld\n", rowsWanted, doc.pageCount(), totalS, peakKb(), baseKb,
                QFile(path).size() / 1024, layoutS, afterLayoutKb);
    return 0;
}

// The floor comes from the report engine's own benchmark, built beside this one; its
// pages per second, or nothing when it could not be measured.
std::optional<double> runFloor(int rows, const QString& outDir)
{
    const QString floor =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../report/velmora-bench-report"));
    if (!QFileInfo(floor).isExecutable()) {
        std::printf("floor:  not measured (velmora-bench-report is not built in %s)\n",
                    QFileInfo(floor).absolutePath().toLocal8Bit().constData());
        return std::nullopt;
    }
    QProcess p;
    p.start(floor, {QStringLiteral("--rows"), QString::number(rows), QStringLiteral("--out"), outDir});
    p.waitForFinished(-1);
    std::optional<double> pagesPerSecond;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("floor:")) {
            std::printf("%s\n", line.constData());
            // "... QPdfWriter alone 0.638 s, 196.1 pages/s, ..."
            const int at = int(line.indexOf(" pages/s"));
            const int from = int(line.lastIndexOf(' ', at - 1));
            if (at > 0 && from >= 0)
                pagesPerSecond = line.mid(from + 1, at - from - 1).toDouble();
        }
    if (p.exitCode() != 0)
        return std::nullopt;
    return pagesPerSecond;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString pdf = QDir(outDir).filePath(QStringLiteral("bench-print-quadro3.pdf"));

    // One child process per measure, so that each peak memory is its own; each prints
    // "mode rows pages seconds peakKb baseKb pdfKb".
    struct Measure {
        QString mode;
        int rows = 0;
        int pages = 0;
        double seconds = 0;
        long peakKb = 0;
        long baseKb = 0;
    };
    auto measure = [&](int count, bool streamed) -> std::optional<Measure> {
        int fds[2];
        if (pipe(fds) != 0)
            return std::nullopt;
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            dup2(fds[1], STDOUT_FILENO);
            QGuiApplication app(argc, argv);
            int rc = 1;
            try {
                rc = runQuadro3(count, pdf, streamed);
            } catch (const report::ReportError& e) {
                std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            }
            std::fflush(stdout);
            _exit(rc);
        }
        close(fds[1]);
        QByteArray text;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            text.append(buf, n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!keep)
            QFile::remove(pdf);
        const QList<QByteArray> f = text.trimmed().split(' ');
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || f.size() < 6)
            return std::nullopt;
        return Measure{QString::fromLatin1(f[0]), f[1].toInt(),  f[2].toInt(),
                       f[3].toDouble(),           f[4].toLong(), f[5].toLong()};
    };
    int failures = 0;
    auto line = [&](const std::optional<Measure>& m, const char* what) {
        if (!m) {
            ++failures;
            std::printf("%-34s failed\n", what);
            return;
        }
        std::printf("%-34s %6d rows, %4d pages: %7.3f s, %6.1f pages/s, %7.0f rows/s; peak RSS %ld MB\n", what, m->rows,
                    m->pages, m->seconds, m->pages / m->seconds, m->rows / m->seconds, m->peakKb / 1024);
    };
    auto mb = [](long kb) { return double(kb) / 1024.0; };
    // The floor first, so that every rate below can say where it stands against it.
    std::optional<double> floorRate;
    {
        QCoreApplication app(argc, argv);
        floorRate = runFloor(rows, outDir);
    }
    if (!floorRate)
        ++failures;
    auto rate = [&](const std::optional<Measure>& m, const char* what) {
        line(m, what);
        if (m && floorRate && *floorRate > 0)
            std::printf("%-34s %.2f x the QPdfWriter floor's pages/s (%.1f / %.1f)\n",
                        "  against the floor:", (m->pages / m->seconds) / *floorRate, m->pages / m->seconds,
                        *floorRate);
    };
    // The rate of the 5 000-row statement, paged (as every print) and as a whole document.
    const auto document = measure(rows, false);
    rate(document, "quadro 3, whole document:");
    const auto streamed = measure(rows, true);
    rate(streamed, "quadro 3, paged:");
    // Flat memory: 20 000 rows against 1 000, paged. The rows table is the caller's and grows
    // with the rows (compact records, each text held once per table), so printing's own
    // share and the table's bytes a row are shown apart.
    const auto small = measure(1000, true);
    line(small, "quadro 3 PDF, paged:");
    const auto large = measure(20000, true);
    line(large, "quadro 3 PDF, paged:");
    if (small && large) {
        std::printf("%-34s %.2f x (peak RSS of 20 000 rows / 1 000 rows: %.1f / %.1f MB; goal <= 1.5)\n",
                    "paged memory:", double(large->peakKb) / double(small->peakKb), mb(large->peakKb),
                    mb(small->peakKb));
        const long smallOwn = small->peakKb - small->baseKb;
        const long largeOwn = large->peakKb - large->baseKb;
        std::printf("%-34s %.2f x (peak RSS above the filled rows table: %.1f / %.1f MB; the tables: %.1f / "
                    "%.1f MB)\n",
                    "  printing's own memory:", double(largeOwn) / double(std::max(1L, smallOwn)), mb(largeOwn),
                    mb(smallOwn), mb(large->baseKb), mb(small->baseKb));
        std::printf("%-34s %.0f bytes a row (growth of the filled tables from %d to %d rows)\n", "  the rows table:",
                    double(large->baseKb - small->baseKb) * 1024.0 / double(large->rows - small->rows), small->rows,
                    large->rows);
    }
    const auto smallDoc = measure(1000, false);
    line(smallDoc, "quadro 3 PDF, whole document:");
    const auto largeDoc = measure(20000, false);
    line(largeDoc, "quadro 3 PDF, whole document:");
    if (smallDoc && largeDoc)
        std::printf("%-34s %.2f x (peak RSS of 20 000 rows / 1 000 rows)\n",
                    "whole-document memory:", double(largeDoc->peakKb) / double(smallDoc->peakKb));
    return failures == 0 ? 0 : 1;
}
