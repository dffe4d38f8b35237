#include "platform/firebird/Firebird.h"

#include "platform/firebird/SqlText.h"

namespace velmora::fb {

using detail::ScriptCommand;

namespace {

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
        const ScriptCommand command = detail::classifyScriptCommand(item.sql);
        if (command == ScriptCommand::Ignored)
            continue;
        try {
            if (command == ScriptCommand::Commit) {
                if (tr && tr->isActive())
                    tr->commit();
                tr.reset();
                continue;
            }
            if (command == ScriptCommand::Rollback) {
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
