#include "SchemaVariant.h"

#include "suitedb/SuiteDatabase.h"

#include <QRegularExpression>

#include <algorithm>
#include <ostream>

namespace velmora::testing {

namespace {

struct Column {
    QString name;
    QString type;
    QString rest;  // DEFAULT, NOT NULL
};

bool isAmount(const QString& table, const QString& column)
{
    if (table == QLatin1String("CONDIA_TCE"))
        return column == QLatin1String("DEBIT") || column == QLatin1String("CREDI");
    return column == QLatin1String("PREVISAO") || column == QLatin1String("VALOR");
}

// Text columns that hold names, not codes or accounts.
bool isName(const QString& column)
{
    static const QStringList names{"NOMRE", "FONGRUPODESC", "VINCODIGONOME", "NOME", "FORNECEDOR"};
    return names.contains(column);
}

// Columns no statement reads and no convention names.
bool unread(const QString& table, const QString& column)
{
    static const QStringList journal{"NRLAN"};
    static const QStringList lines{"ORGAO", "UNIDADE", "PROGRAMA", "ACAO", "VALOR"};
    static const QStringList commitments{"NEMP", "DATAEMP", "VALOR", "FORNECEDOR"};
    if (table == QLatin1String("CONDIA_TCE"))
        return journal.contains(column);
    if (table == QLatin1String("DESDIS"))
        return lines.contains(column);
    if (table == QLatin1String("DESPES"))
        return commitments.contains(column);
    return false;
}

// What another program of the suite may have added to a table: nullable or with
// defaults, so the statements' inserts never name them.
const std::vector<Column>& extraColumns()
{
    static const std::vector<Column> extra{
        {QStringLiteral("OBSERVACAO"), QStringLiteral("VARCHAR(200)"), {}},
        {QStringLiteral("SITUACAO"), QStringLiteral("CHAR(1)"), QStringLiteral("DEFAULT 'A' NOT NULL")},
        {QStringLiteral("ALTERADO_EM"), QStringLiteral("TIMESTAMP"), QStringLiteral("DEFAULT CURRENT_TIMESTAMP")},
        {QStringLiteral("VALOR_ORIGINAL"), QStringLiteral("DOUBLE PRECISION"), {}},
        {QStringLiteral("HISTORICO"), QStringLiteral("BLOB SUB_TYPE TEXT"), {}},
    };
    return extra;
}

// Unrelated objects, some with names and columns close to the ones the statements read.
const char* const kExtraObjects = R"(
CREATE TABLE CONDIA (
  PK_CONDIA  BIGINT NOT NULL,
  DB         INTEGER,
  DATAE      DATE,
  BALCO      VARCHAR(20),
  DEBIT      NUMERIC(15,2),
  CREDI      NUMERIC(15,2),
  CONSTRAINT PK_CONDIA PRIMARY KEY (PK_CONDIA)
);
CREATE TABLE RECTAB_ANT (
  CODRE     VARCHAR(20),
  NOMRE     VARCHAR(60),
  PREVISAO  DOUBLE PRECISION
);
CREATE TABLE LOG_ACESSO (
  PK_LOG_ACESSO  BIGINT NOT NULL,
  DB             INTEGER,
  USUARIO        VARCHAR(60),
  QUANDO         TIMESTAMP
);
CREATE VIEW V_CONDIA_TCE_CONTA (BALCO, DEBIT, CREDI) AS
  SELECT BALCO, SUM(DEBIT), SUM(CREDI) FROM CONDIA_TCE GROUP BY BALCO;
COMMIT;
)";

QString retype(const SchemaVariant& v, const QString& table, const Column& c)
{
    if (isAmount(table, c.name))
        return QString::fromLatin1(v.amount);
    if (table == QLatin1String("CONDIA_TCE") && c.name == QLatin1String("DATAE"))
        return QString::fromLatin1(v.entryDate);
    if (table == QLatin1String("CONDIA_TCE") && c.name == QLatin1String("IE"))
        return QString::fromLatin1(v.ie);
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    const QRegularExpressionMatch m = varchar.match(c.type);
    if (m.hasMatch() && !isName(c.name))
        return QStringLiteral("%1(%2)").arg(QLatin1String(v.code)).arg(m.captured(1).toInt() + v.codeWidening);
    return c.type;
}

QString rewriteTable(const SchemaVariant& v, const QString& table, const QString& body)
{
    static const QRegularExpression columnLine(QStringLiteral(
        "^\\s*(\\w+)\\s+(DOUBLE PRECISION|BLOB SUB_TYPE \\w+(?: SEGMENT SIZE \\d+)?|\\w+(?:\\([\\d,]+\\))?)"
        "\\s*(.*?)\\s*,?\\s*$"));
    std::vector<Column> columns;
    QStringList constraints;
    for (const QString& line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1String("CONSTRAINT"))) {
            constraints << trimmed.chopped(trimmed.endsWith(QLatin1Char(',')) ? 1 : 0);
            continue;
        }
        const QRegularExpressionMatch m = columnLine.match(trimmed);
        Q_ASSERT(m.hasMatch());
        Column c{m.captured(1), m.captured(2), m.captured(3)};
        if (v.form == TableForm::Minimal && unread(table, c.name))
            continue;
        c.type = retype(v, table, c);
        columns.push_back(c);
    }
    if (v.form == TableForm::Extra) {
        std::reverse(columns.begin(), columns.end());
        const auto& extra = extraColumns();
        columns.insert(columns.begin(), extra.begin(), extra.begin() + 2);
        columns.insert(columns.begin() + std::min<qsizetype>(5, qsizetype(columns.size())), extra.begin() + 2,
                       extra.end());
    }
    QStringList lines;
    for (const Column& c : columns)
        lines << QStringLiteral("  %1 %2 %3").arg(c.name, c.type, c.rest).trimmed().prepend(QStringLiteral("  "));
    for (const QString& c : constraints)
        lines << QStringLiteral("  ") + c;
    return lines.join(QStringLiteral(",\n"));
}

}  // namespace

const QStringList& statementTables()
{
    static const QStringList tables{"CONDIA_TCE",   "RECTAB",   "FONGRUPO", "VINCODIGO",
                                    "TABSUBFUNCAO", "TABCATEC", "DESDIS",   "DESPES"};
    return tables;
}

QString variantSchemaScript(const SchemaVariant& variant)
{
    suitedb::SchemaOptions options;
    options.sharedDatabase = variant.shared;
    QString script = suitedb::schemaScript(options);
    for (const QString& table : statementTables()) {
        const QRegularExpression block(QStringLiteral("CREATE TABLE %1 \\(\\n(.*?)\\n\\);").arg(table),
                                       QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = block.match(script);
        Q_ASSERT(m.hasMatch());
        script.replace(m.capturedStart(1), m.capturedLength(1), rewriteTable(variant, table, m.captured(1)));
    }
    if (variant.form == TableForm::Extra)
        script += QString::fromLatin1(kExtraObjects);
    return script;
}

fb::Attachment createVariantDatabase(const fb::ConnectParams& params, const SchemaVariant& variant)
{
    fb::ConnectParams ddl = params;
    ddl.charset = QStringLiteral("UTF8");
    ddl.forcedWrites = false;  // a scratch file
    {
        fb::Attachment att = fb::Attachment::create(ddl, 8192, QString::fromLatin1(variant.charset));
        fb::executeScript(att, variantSchemaScript(variant));
    }
    fb::ConnectParams p = params;
    p.forcedWrites.reset();
    return fb::Attachment::attach(p);
}

void PrintTo(const SchemaVariant& variant, std::ostream* os)
{
    *os << variant.name << " (" << variant.amount << ", " << variant.code << "+" << variant.codeWidening << ", "
        << variant.entryDate << ", IE " << variant.ie << ", " << variant.charset << ", "
        << (variant.form == TableForm::Suite     ? "suite"
            : variant.form == TableForm::Minimal ? "minimal"
                                                 : "extra")
        << (variant.shared ? ", shared" : "") << ")";
}

}  // namespace velmora::testing
