#pragma once
// What the PDF benchmarks share: their options and the process's peak memory.

#include "platform/cli/CommandLine.h"

#include <QDir>
#include <QFileInfo>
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

// "[--rows N] [--out DIR] [--keep]" with the programs' conventions (help, version,
// one Portuguese line for a bad command line). Help and version end the process with
// status 0; a bad line gives nothing back.
inline std::optional<PdfBenchOptions> parsePdfBenchOptions(int argc, char** argv)
{
    PdfBenchOptions o;
    std::string outDir = o.outDir.toStdString();
    const std::string program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    CLI::App cli{"Mede a impressão de um quadro de muitas linhas em PDF.", program};
    cli::prepare(cli);
    cli.add_option("--rows,--linhas", o.rows, "linhas do quadro (padrão: 5000)")->type_name("N");
    cli.add_option("--out,--saida", outDir, "pasta dos PDFs (padrão: a pasta temporária)")->type_name("PASTA");
    cli.add_flag("--keep,--manter", o.keep, "mantém os PDFs gravados");
    const int status = cli::parseMain(cli, argc, argv);
    if (status == 0)
        std::exit(0);
    if (status > 0)
        return std::nullopt;
    o.outDir = QString::fromStdString(outDir);
    return o;
}

}  // namespace velmora::bench
