#pragma once
// The printed statements as PDF files: each statement built for the run goes through
// its report module (own connection, stored layout, print) into a temporary file; the
// files get their names only when every statement printed, so an error leaves nothing
// behind.

#include "QuadrosJob.h"

#include "statements/StatementRequest.h"
#include "statements/print/QuadroReport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora::quadros {

struct PdfJob {
    fb::ConnectParams conexao;
    statements::StatementRequest request;
    QString exercicio;           // the client's fiscal year, for the footer's version suffix
    int db = -1;                 // entity number of a shared database (-1: not shared)
    bool compartilhada = false;  // a shared database (db -1: consolidated)
    // The name the header prints instead of the client record's: the consolidated set
    // is no single entity's. Empty: the record's own.
    QString nomeCliente;
    // Signatures, pages after a statement's own, notices; null: the modules' defaults.
    statements::PrintSteps* steps = nullptr;
    // Publication after each print with a reference period; unset: nothing is published.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&)> publish;
    // Each printed file before it takes its name (the digital signature); unset: as printed.
    std::function<void(const QString& arquivo)> finish;
};

// Prints the built statements (their tables move into the report modules) into
// `paths`: one path per statement (same order), a single path for one PDF with every
// statement in order, or none (publication only). Throws Error (Output) when a file
// cannot be written; database errors propagate as they are.
void printPdfs(const PdfJob& job, std::vector<BuiltStatement>& built, const QStringList& paths);

}  // namespace velmora::quadros
