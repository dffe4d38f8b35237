// Scripts for velmora-manutencao come from anyone's editor: the splitter reads them
// whole before the first statement runs.
#include "FuzzCheck.h"

#include "config/TextEncoding.h"
#include "platform/firebird/SqlText.h"

using namespace velmora;
namespace sql = velmora::fb::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString script = config::fileText(fuzz::bytesOf(data, size));
    const int lines = static_cast<int>(script.count(QLatin1Char('\n'))) + 1;
    int lastLine = 1;
    qsizetype from = 0;
    for (const sql::ScriptStatement& st : sql::splitScript(script)) {
        fuzz::check(!st.sql.isEmpty(), "no empty statement");
        fuzz::check(st.sql == st.sql.trimmed(), "a statement comes trimmed", st.sql);
        fuzz::check(st.line >= lastLine && st.line <= lines, "statements come in line order within the script",
                    QString::number(st.line));
        const qsizetype at = script.indexOf(st.sql, from);
        fuzz::check(at >= 0, "a statement is the script's own text, in order", st.sql);
        fuzz::check(static_cast<int>(QStringView(script).left(at).count(QLatin1Char('\n'))) + 1 <= st.line,
                    "a statement starts on its line or after the text before it", st.sql);
        from = at + st.sql.size();
        lastLine = st.line;
        // The classifiers read any statement.
        const sql::ScriptCommand command = sql::classifyScriptCommand(st.sql);
        if (command == sql::ScriptCommand::Commit || command == sql::ScriptCommand::Rollback)
            fuzz::check(sql::controlsTransaction(st.sql), "a COMMIT or ROLLBACK controls the transaction", st.sql);
        fuzz::check(sql::firstLine(st.sql).size() <= 120, "a statement's first line is short");
    }
    return 0;
}
