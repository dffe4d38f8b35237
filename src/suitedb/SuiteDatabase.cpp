#include "suitedb/SuiteDatabase.h"

#include "platform/firebird/Firebird.h"
#include "suitedb/EmbeddedSql.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace velmora::suitedb {

namespace {

// Keeps the lines of one variant: a line tagged "--@shared" or "--@single" stays
// only in its variant and loses the tag; untagged lines stay in both.
QString selectVariant(const QString& script, bool shared)
{
    static const QRegularExpression tag(QStringLiteral("\\s*--@(shared|single)\\s*$"));
    const QString keep = shared ? QStringLiteral("shared") : QStringLiteral("single");
    QStringList out;
    const QStringList lines = script.split(QLatin1Char('\n'));
    out.reserve(lines.size());
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = tag.match(line);
        if (!m.hasMatch()) {
            out.append(line);
        } else if (m.captured(1) == keep) {
            out.append(line.left(m.capturedStart()));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Names from the catalogue, quoted for the SQL text.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

}  // namespace

int effectiveNroScript(const SchemaOptions& options)
{
    if (options.nroScript > 0)
        return options.nroScript;
    return options.sharedDatabase ? kSharedDatabaseScript : kSingleDatabaseScript;
}

QString schemaScript(const SchemaOptions& options)
{
    QString script = selectVariant(QString::fromUtf8(embedded::kSchemaSql), options.sharedDatabase);
    if (options.logTrigger)
        script += QLatin1Char('\n') + QString::fromUtf8(embedded::kLogTriggerSql);
    script +=
        QStringLiteral("\nINSERT INTO VERSAO (NROSCRIPT) VALUES (%1);\nCOMMIT;\n").arg(effectiveNroScript(options));
    return script;
}

void applySchema(fb::Attachment& attachment, const SchemaOptions& options)
{
    fb::executeScript(attachment, schemaScript(options));
}

void advanceKeyGenerators(fb::Attachment& attachment)
{
    // "NEW.PK_X = GEN_ID(GEN_PK_X, 1)" in a trigger of table T: the column PK_X of T.
    static const QRegularExpression draw(QStringLiteral("NEW\\.(\\w+)\\s*=\\s*GEN_ID\\s*\\(\\s*(\\w+)\\s*,"),
                                         QRegularExpression::CaseInsensitiveOption);
    QMap<QString, qint64> largest;  // generator -> largest key of the columns it fills
    const auto triggers =
        attachment.query(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                                        "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME IS NOT NULL"));
    for (const fb::Row& trigger : triggers) {
        const QString table = fb::toString(trigger.at(0));
        auto it = draw.globalMatch(fb::toString(trigger.at(1)));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString generator = m.captured(2).toUpper();
            const auto row = attachment.queryOne(
                QStringLiteral("SELECT MAX(%1) FROM %2").arg(quoted(m.captured(1).toUpper()), quoted(table)));
            const qint64 key = row ? fb::toInt64(row->at(0)) : 0;
            largest[generator] = std::max(largest.value(generator, 0), key);
        }
    }
    for (auto it = largest.cbegin(); it != largest.cend(); ++it) {
        const auto current =
            attachment.queryOne(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(quoted(it.key())));
        if (current && fb::toInt64(current->at(0)) < it.value())
            attachment.execute(QStringLiteral("SET GENERATOR %1 TO %2").arg(quoted(it.key())).arg(it.value()));
    }
}

}  // namespace velmora::suitedb
