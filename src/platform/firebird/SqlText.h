#pragma once
// Lexical helpers over SQL text: named parameter markers and script splitting.
// Pure functions; internal to this folder but tested on their own.

#include <QString>

#include <vector>

namespace velmora::fb::detail {

struct TranslatedSql {
    QString sql;                   // the text with every marker as "?"
    std::vector<QString> markers;  // per "?" in order: its upper-case name, or "" for a plain "?"
};

// Turns ":NAME" markers into "?" and records their names. Quoted strings
// ('..', q'{..}'), quoted identifiers and comments are left alone. Statements
// that carry PSQL bodies (CREATE/ALTER/RECREATE ..., DECLARE) are returned as
// they are, since ":var" there names a PSQL variable; in EXECUTE BLOCK only the
// input parameter list before the top-level AS is translated.
TranslatedSql translateNamedParameters(const QString& sql);

struct ScriptStatement {
    QString sql;   // without its terminator, leading comments and blanks
    int line = 0;  // 1-based line where the statement starts
};

// Splits a script at ";" or at the terminator chosen with SET TERM, ignoring
// terminators inside quotes and comments. SET TERM commands are consumed; empty
// and comment-only pieces are dropped.
std::vector<ScriptStatement> splitScript(const QString& script);

// What a script statement is to the runner: SQL for the server, a COMMIT or ROLLBACK
// (with or without WORK) of the script's transaction, or an isql setting to skip.
enum class ScriptCommand { Sql, Commit, Rollback, Ignored };
ScriptCommand classifyScriptCommand(const QString& sql);

// Whether a statement ends, starts or steps outside the transaction it runs in:
// COMMIT or ROLLBACK in any form (WORK, RETAIN) except ROLLBACK TO a savepoint,
// SET TRANSACTION, and anything done IN or WITH AUTONOMOUS TRANSACTION (outside
// quotes and comments). A script holding one cannot be all or nothing.
bool controlsTransaction(const QString& sql);

// Index just past the quoted string / identifier / comment starting at `pos`,
// or `pos` when none starts there.
qsizetype skipQuotedOrComment(const QString& sql, qsizetype pos);

// The first line of a statement (for messages), at most `maxLength` characters.
QString firstLine(const QString& sql, int maxLength = 120);

}  // namespace velmora::fb::detail
