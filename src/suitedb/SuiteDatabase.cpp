#include "suitedb/SuiteDatabase.h"

#include "platform/firebird/Firebird.h"
#include "suitedb/EmbeddedSql.h"

#include <QRegularExpression>
#include <QStringList>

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

}  // namespace velmora::suitedb
