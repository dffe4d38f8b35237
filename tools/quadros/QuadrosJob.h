#pragma once
// The main job without a screen: choose the database, build the asked statements for
// a period and unit, and hand back their result tables for writing.

#include "data/ReopenableConnection.h"
#include "export/StatementExport.h"
#include "platform/dataset/MemTable.h"
#include "platform/error/Error.h"
#include "platform/firebird/Firebird.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"

#include "ToolFailure.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::quadros {

// Exit statuses and failure lines are the command-line tools' common ones.
using enum tool::ExitStatus;
using tool::ExitStatus;
using tool::Failure;
using tool::translateError;

// Publication refused by the installation's or the user's right.
class PublicationRefused : public Error {
public:
    explicit PublicationRefused(const QString& message) : Error(ErrorCategory::Unauthorized, message) {}
};

struct BuiltStatement {
    const statements::StatementDef* def = nullptr;
    statements::StatementTables tables;
    statements::QuadroParams params;  // the inputs the build ran with
    QStringList titles;               // the client's name, then the statement's titles
    exporting::StatementOutput output() const;
};

struct ClientInfo {
    QString nome;                   // CLNT1
    int exercicio = 0;              // MEXER
    int db = -1;                    // entity number when the database is shared, else -1
    QString empresa;                // the client record's company code
    QString cidade;                 // the municipality, where a signature says it was made
    statements::Entidade entidade;  // what the statements read of a shared database
};

// The statements of "--quadro": a statement number, a list ("1,5") or "todos", in
// the registry's order.
std::vector<const statements::StatementDef*> parseQuadros(const QString& text);

// "T1".."T4" (quarters) and "Q1".."Q3" (four-month periods): the reference period's
// kind and item, without dates (the fiscal year is not known yet). Throws Error
// (InvalidInput) for another code.
statements::StatementRequest parsePeriodo(const QString& code);

// The dates of the request's reference period in `year`.
void setPeriodDates(statements::StatementRequest& request, int year);

// The file name of an output: statement, period and unit, so that files of other
// runs are never taken for this one's. "quadro3-T2-2025.pdf", "quadros-Q1-2025-mil.xlsx",
// "quadros1-5-20250101-20250531.csv". `periodo` is the --periodo code, empty with dates.
QString outputFileName(const std::vector<const statements::StatementDef*>& quadros, const QString& periodo,
                       const QDate& inicio, const QDate& fim, int divisor, const QString& extension);

// "dd/mm/aaaa"; throws Error (InvalidInput).
QDate parseDataBR(const QString& text, const char* option);

// Client name and fiscal year from the client record of entity `db` (-1: the
// database is not shared). Missing client columns are added by the record's check.
ClientInfo readClient(data::ReopenableConnection& conexao, int db);

// The entities a run builds for. `pedida`: --entidade ("", a number or "todas");
// `sessao`: the session's entity (-1: none). On a database with one entity (no DB
// column) the one target is the database as it is. Throws Error (InvalidInput or
// Session) for an entity that is not there or that the session does not allow.
struct Alvo {
    ClientInfo client;
    QString sufixo;  // in the file names: "", "-entidade3" or "-consolidado"
};
std::vector<Alvo> resolveTargets(data::ReopenableConnection& conexao, const QString& pedida, int sessao);

// The statement's shared steps (journal check, refresh, build); throws
// statements::StatementRefused when the journal does not reach the end month.
// `shared`: see statements::SharedBuilds (Quadro 5 takes the Quadros 1 and 3 built before it).
BuiltStatement buildStatement(fb::Attachment& att, const statements::StatementDef& def,
                              const statements::StatementRequest& request, const ClientInfo& client,
                              statements::SharedBuilds* shared = nullptr);

// Refuses, before anything is built, a statement whose journal check fails: the line
// names the statement and the date of the journal's last entry.
void checkJournals(fb::Attachment& att, const std::vector<const statements::StatementDef*>& quadros, const QDate& fim,
                   const statements::Entidade& entidade = {});

}  // namespace velmora::quadros
