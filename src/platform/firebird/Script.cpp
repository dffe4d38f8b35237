#include "platform/firebird/Firebird.h"

#include "platform/firebird/SqlText.h"

#include <QRegularExpression>

namespace velmora::fb {

namespace {

enum class Command { Sql, Commit, Rollback, Ignored };

// isql commands that only change how isql itself behaves.
Command classify(const QString& sql)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isqlSet(
        QStringLiteral("^SET\\s+(AUTODDL|NAMES|SQL\\s+DIALECT|ECHO|LIST|BAIL|COUNT|HEADING|PLAN|PLANONLY|STATS|"
                       "WARNINGS|WNG|BLOBDISPLAY|BLOB|TIME|WIDTH|ROWCOUNT|EXEC_PATH_DISPLAY)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = sql.simplified();
    if (commit.match(text).hasMatch())
        return Command::Commit;
    if (rollback.match(text).hasMatch())
        return Command::Rollback;
    if (isqlSet.match(text).hasMatch())
        return Command::Ignored;
    return Command::Sql;
}

Error inStatement(const Error& e, const detail::ScriptStatement& st)
{
    return Error(QStringLiteral("Erro no comando da linha %1 do script: %2\n%3")
                     .arg(st.line)
                     .arg(detail::firstLine(st.sql), e.message()),
                 e.codes(), e.sqlCode(), e.sqlState());
}

}  // namespace

void executeScript(Attachment& attachment, const QString& script)
{
    const std::vector<detail::ScriptStatement> statements = detail::splitScript(script);
    // Data changes stay in one transaction until COMMIT or the end of the script;
    // DDL is committed at once so that the statements after it can use it.
    std::optional<Transaction> tr;
    for (const detail::ScriptStatement& item : statements) {
        const Command command = classify(item.sql);
        if (command == Command::Ignored)
            continue;
        try {
            if (command == Command::Commit) {
                if (tr && tr->isActive())
                    tr->commit();
                tr.reset();
                continue;
            }
            if (command == Command::Rollback) {
                if (tr && tr->isActive())
                    tr->rollback();
                tr.reset();
                continue;
            }
            if (!tr || !tr->isActive())
                tr.emplace(attachment);
            Statement st(*tr, item.sql, Statement::Markers::None);
            st.execute();
            if (st.type() == Statement::Type::Ddl) {
                tr->commit();
                tr.reset();
            }
        } catch (const Error& e) {
            throw inStatement(e, item);
        }
    }
    if (tr && tr->isActive())
        tr->commit();
}

}  // namespace velmora::fb
