#pragma once
// Statements 2, 3 and 5 are refused when the journal does not reach the month of
// the end date; statement 1 refreshes the digits-only revenue codes before it builds.

#include <QDate>
#include <QString>

#include <optional>

namespace velmora::fb { class Attachment; }

namespace velmora::statements {

// The query that finds the last journal date.
QString journalCheckSql();

// Whether a journal whose last entry is `lastEntry` (nullopt: empty journal) lets a
// statement end at `dataFim`. Only month numbers are compared, never the year.
bool journalReaches(const std::optional<QDate>& lastEntry, const QDate& dataFim);

// Runs the journal check on the connection.
bool journalAllows(fb::Attachment& conexao, const QDate& dataFim);

// The message Quadro 5 shows when it is refused (the other statements refuse silently).
QString journalRefusalMessage();

// Whether the statement runs the journal check at all (2, 3 and 5 do).
bool statementChecksJournal(int statementNumber);

// The statement that rewrites RECTAB.CODRENUMERO from the dotted RECTAB.CODRE.
QString revenueCodeRefreshSql();

// Runs the refresh in its own transaction, committed before the caller builds.
void refreshRevenueCodes(fb::Attachment& conexao);

}  // namespace velmora::statements
