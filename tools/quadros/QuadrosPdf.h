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
    int divisor = 1;             // 1 or 1000
    QString exercicio;           // the client's fiscal year, for the footer's version suffix
    int db = -1;                 // entity number of a shared database (-1: not shared)
    bool compartilhada = false;  // a shared database (db -1: consolidated)
    // The name the header prints instead of the client record's: the consolidated set
    // is no single entity's. Empty: the record's own.
    QString nomeCliente;
    // The signature step of each report module; unset: the blocks are hidden.
    std::function<void(statements::QuadroReport&)> applySignatures;
    // Publication after each print with a reference period; unset: nothing is published.
    std::function<void(statements::QuadroReport&, const statements::PublicationRequest&)> publish;
    // Pages after a statement's own (the 15 % chart after Quadro 5); unset: none.
    std::function<void(statements::QuadroReport&, report::PagedDocument&)> extraPages;
    std::function<void(std::size_t index)> starting;  // before each statement, for progress
    // One line when a statement's stored default layout is another program's and was not used.
    std::function<void(const QString&)> notice;
    // Each printed file before it takes its name (the digital signature); unset: as printed.
    std::function<void(const QString& arquivo)> finish;
};

// Prints the statements into `paths`: one path per statement (same order), a single
// path for one PDF with every statement in order, or none (publication only). Throws Error: Refused when the
// journal does not reach the end month, Output when a file cannot be written;
// database errors propagate as they are.
void printPdfs(const PdfJob& job, const QStringList& paths);

}  // namespace velmora::quadros
