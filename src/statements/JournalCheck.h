#pragma once
// The journal check that refuses a statement whose end month the journal does not
// reach, and the refresh of the digits-only revenue codes before Quadro 1 builds.

#include "statements/EntityFilter.h"

#include <QDate>
#include <QString>

#include <optional>

namespace velmora::fb {
class Attachment;
}

namespace velmora::statements {

// The query that finds the last journal date (of the entity, on a shared database).
QString journalCheckSql(const Entidade& entidade = {});

// Whether a journal whose last entry is `lastEntry` (nullopt: empty journal) lets a
// statement end at `dataFim`. Only month numbers are compared, never the year.
bool journalReaches(const std::optional<QDate>& lastEntry, const QDate& dataFim);

// Runs the journal check on the connection.
bool journalAllows(fb::Attachment& conexao, const QDate& dataFim, const Entidade& entidade = {});

// The date of the journal's last entry; empty for an empty journal.
std::optional<QDate> lastJournalEntry(fb::Attachment& conexao, const Entidade& entidade = {});

// Refuses a journal whose DEBIT or CREDI cannot hold an amount (a text, a date, a
// blob): fb::Error (Database) with one Portuguese line naming table and column. Every
// numeric type passes; a missing column is left to the statements' own queries.
void checkAmountColumns(fb::Attachment& conexao);

// The message Quadro 5 shows when it is refused (the other statements refuse silently).
QString journalRefusalMessage();

// The digits-only revenue code computed from the dotted CODRE of `table` (an alias or
// table name), as RECTAB.CODRENUMERO holds it once refreshed.
QString revenueCodeNumber(const QString& table);

// The statement that rewrites RECTAB.CODRENUMERO from the dotted RECTAB.CODRE, only
// in the rows whose number is not already right (after the first print: none).
QString revenueCodeRefreshSql();

// Runs the refresh in a short transaction of its own, committed before the caller
// builds. False when nothing could be written (another build holds the rows, a
// read-only database or user): the build then computes the numbers itself.
bool refreshRevenueCodes(fb::Attachment& conexao);

}  // namespace velmora::statements
