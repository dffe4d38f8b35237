#pragma once
// The printed statements as PDF files: each asked statement goes through its report
// module (own connection, journal check, build, print) into a temporary file; the files
// get their names only when every statement printed, so a refusal or an error leaves
// nothing behind.

#include "QuadrosJob.h"

#include "statements/print/QuadroReport.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora::quadros {

struct PdfJob {
    fb::ConnectParams conexao;
    std::vector<const statements::StatementDef*> quadros;
    QDate inicio;
    QDate fim;
    QString mesRef;  // reference-period item; empty with explicit dates
    int periodoSelc = 0;
    int divisor = 1;    // 1 or 1000
    QString exercicio;  // the client's fiscal year, for the footer's version suffix
    int db = -1;        // entity number of a shared database (-1: not shared)
    // The signature step of each report module; unset: the blocks are hidden.
    std::function<void(statements::QuadroReport&)> applySignatures;
    // Publication after each print with a reference period; unset: nothing is published.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&)> publish;
    // Each printed file before it takes its name (the digital signature); unset: as printed.
    std::function<void(const QString& arquivo)> finish;
};

// Where each statement's PDF goes: with no --saida "quadroN.pdf" here; with a folder
// (existing, ending in "/", or any name when several statements are asked)
// "<folder>/quadroN.pdf"; with one statement and a file name, that file. Throws
// Error (InvalidInput) for several statements and a name ending in ".pdf".
QStringList pdfPaths(const QString& saida, const std::vector<const statements::StatementDef*>& quadros);

// Prints the statements into the paths (same order); with no paths the prints go
// nowhere (publication only). Throws JobError: QuadroRecusado
// when the journal does not reach the end month, FalhaGravacao when a file cannot be
// written; database errors propagate as they are.
void printPdfs(const PdfJob& job, const QStringList& paths);

}  // namespace velmora::quadros
