#pragma once
// What the PDF benchmarks share: their options and the process's peak memory.

#include <QDir>
#include <QString>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora::bench {

// Peak resident memory of this process, in KiB (Linux reports ru_maxrss in KiB).
inline long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct PdfBenchOptions {
    int rows = 5000;
    QString outDir = QDir::tempPath();
    bool keep = false;  // keep the PDFs written
};

// "[--rows N] [--out DIR] [--keep]"; prints the usage and gives nothing on anything else.
inline std::optional<PdfBenchOptions> parsePdfBenchOptions(int argc, char** argv)
{
    PdfBenchOptions o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            o.rows = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            o.outDir = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            o.keep = true;
        else {
            std::fprintf(stderr, "uso: %s [--rows N] [--out PASTA] [--keep]\n", argv[0]);
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace velmora::bench
