#include "platform/firebird/SqlText.h"

#include <QRegularExpression>
#include <QStringList>

namespace velmora::fb::detail {

namespace {

bool isIdentStart(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

QChar closingQuote(QChar open)
{
    switch (open.unicode()) {
    case u'(':
        return QLatin1Char(')');
    case u'[':
        return QLatin1Char(']');
    case u'{':
        return QLatin1Char('}');
    case u'<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

// Position of the first character that is neither blank nor inside a comment.
qsizetype skipBlanksAndComments(const QString& s, qsizetype i)
{
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const bool comment = s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/');
        const qsizetype next = comment ? skipQuotedOrComment(s, i) : i;
        if (next == i)
            break;
        i = next;
    }
    return i;
}

QString wordAt(const QString& s, qsizetype i, qsizetype* end = nullptr)
{
    qsizetype j = i;
    while (j < s.size() && isIdentChar(s[j]))
        ++j;
    if (end)
        *end = j;
    return s.mid(i, j - i).toUpper();
}

}  // namespace

qsizetype skipQuotedOrComment(const QString& s, qsizetype pos)
{
    const qsizetype n = s.size();
    if (pos >= n)
        return pos;
    const QChar c = s[pos];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        qsizetype i = pos + 1;
        while (i < n) {
            if (s[i] == c) {
                if (i + 1 < n && s[i + 1] == c) {  // doubled quote inside
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return n;
    }
    if (c == QLatin1Char('-') && pos + 1 < n && s[pos + 1] == QLatin1Char('-')) {
        const qsizetype eol = s.indexOf(QLatin1Char('\n'), pos);
        return eol < 0 ? n : eol + 1;
    }
    if (c == QLatin1Char('/') && pos + 1 < n && s[pos + 1] == QLatin1Char('*')) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), pos + 2);
        return end < 0 ? n : end + 2;
    }
    // q'{...}' alternative quoting
    if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && pos + 2 < n && s[pos + 1] == QLatin1Char('\'')
        && (pos == 0 || !isIdentChar(s[pos - 1]))) {
        const QChar close = closingQuote(s[pos + 2]);
        for (qsizetype i = pos + 3; i + 1 < n; ++i) {
            if (s[i] == close && s[i + 1] == QLatin1Char('\''))
                return i + 2;
        }
        return n;
    }
    return pos;
}

TranslatedSql translateNamedParameters(const QString& sql)
{
    TranslatedSql out;
    const qsizetype n = sql.size();

    const qsizetype first = skipBlanksAndComments(sql, 0);
    qsizetype afterFirst = first;
    const QString firstWord = wordAt(sql, first, &afterFirst);
    if (firstWord == QLatin1String("CREATE") || firstWord == QLatin1String("ALTER")
        || firstWord == QLatin1String("RECREATE") || firstWord == QLatin1String("DECLARE")) {
        out.sql = sql;
        return out;
    }
    bool block = false;
    if (firstWord == QLatin1String("EXECUTE")) {
        const qsizetype second = skipBlanksAndComments(sql, afterFirst);
        block = wordAt(sql, second) == QLatin1String("BLOCK");
    }

    out.sql.reserve(n);
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            out.sql += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (isIdentStart(c) && (i == 0 || !isIdentChar(sql[i - 1]))) {
            qsizetype end = i;
            const QString word = wordAt(sql, i, &end);
            if (block && depth == 0 && word == QLatin1String("AS")) {
                out.sql += QStringView(sql).mid(i);  // the PSQL body keeps its ":var" references
                return out;
            }
            out.sql += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char('?')) {
            out.markers.emplace_back();
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype end = i + 1;
            out.markers.push_back(wordAt(sql, i + 1, &end));
            out.sql += QLatin1Char('?');
            i = end;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

std::vector<ScriptStatement> splitScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<ScriptStatement> out;
    QString terminator = QStringLiteral(";");
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;

    // Statements start in increasing order, so the line count goes on from the last
    // start: one pass over the script whatever the number of statements.
    qsizetype counted = 0;
    int line = 1;
    auto lineOf = [&](qsizetype pos) {
        line += static_cast<int>(QStringView(script).mid(counted, pos - counted).count(QLatin1Char('\n')));
        counted = pos;
        return line;
    };
    auto take = [&](qsizetype from, qsizetype to) {
        const qsizetype begin = skipBlanksAndComments(script, from);
        if (begin >= to)
            return;
        const QString text = script.mid(begin, to - begin).trimmed();
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(text);
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        out.push_back({text, lineOf(begin)});
    };

    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(script, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(terminator)) {
            const qsizetype length = terminator.size();  // SET TERM may change it
            take(start, i);
            i += length;
            start = i;
            continue;
        }
        ++i;
    }
    take(start, n);
    return out;
}

ScriptCommand classifyScriptCommand(const QString& sql)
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
        return ScriptCommand::Commit;
    if (rollback.match(text).hasMatch())
        return ScriptCommand::Rollback;
    if (isqlSet.match(text).hasMatch())
        return ScriptCommand::Ignored;
    return ScriptCommand::Sql;
}

bool controlsTransaction(const QString& sql)
{
    // The statement's words outside quotes and comments, in upper case.
    QStringList words;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuotedOrComment(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (isIdentStart(sql[i]) && (i == 0 || !isIdentChar(sql[i - 1]))) {
            qsizetype end = i;
            words << wordAt(sql, i, &end);
            i = end;
            continue;
        }
        ++i;
    }
    if (words.isEmpty())
        return false;
    const QString& first = words.front();
    const QString second = words.size() > 1 ? words[1] : QString();
    if (first == QLatin1String("COMMIT"))
        return true;
    if (first == QLatin1String("ROLLBACK"))
        return second != QLatin1String("TO");
    if (first == QLatin1String("SET") && second == QLatin1String("TRANSACTION"))
        return true;
    for (qsizetype w = 0; w + 1 < words.size(); ++w)
        if (words[w] == QLatin1String("AUTONOMOUS") && words[w + 1] == QLatin1String("TRANSACTION"))
            return true;
    return false;
}

QString firstLine(const QString& sql, int maxLength)
{
    const qsizetype begin = skipBlanksAndComments(sql, 0);
    QString line = sql.mid(begin).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() > maxLength)
        line = line.left(maxLength - 3) + QStringLiteral("...");
    return line;
}

}  // namespace velmora::fb::detail
