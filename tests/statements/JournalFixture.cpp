#include "JournalFixture.h"

#include "suitedb/SuiteDatabase.h"

namespace velmora::statements::fixture {

StatementDatabase& StatementDatabase::instance()
{
    static StatementDatabase db;
    return db;
}

StatementDatabase::StatementDatabase()
    : db_(std::make_unique<velmora::testing::TempDatabase>(QStringLiteral("statements")))
{
    suitedb::applySchema(db_->att());
}

void StatementDatabase::clear()
{
    for (const char* table : {"CONDIA_TCE", "RECTAB", "FONGRUPO", "VINCODIGO"})
        att().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

namespace {
fb::Value textOrNull(const char* text)
{
    if (!text || !*text)
        return {};
    return QString::fromUtf8(text);
}
fb::Value textOrNull(const QString& text)
{
    if (text.isEmpty())
        return {};
    return text;
}
}  // namespace

void StatementDatabase::insertJournal(const std::vector<JournalRow>& rows)
{
    for (const auto& r : rows) {
        att().execute(
            QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, VINGRUPO, "
                           "VINCODIGO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            fb::Params{r.datae, QString::fromLatin1(r.balco), std::int32_t(r.ie),
                       fb::Decimal::fromString(QLatin1String(r.debit)), fb::Decimal::fromString(QLatin1String(r.credi)),
                       textOrNull(r.codre), textOrNull(r.fongrupo), textOrNull(r.vingrupo), textOrNull(r.vincodigo)});
    }
}

void StatementDatabase::insertRevenue(const QString& codre, const QString& codrenumero, const QString& nomre)
{
    att().execute(QStringLiteral("INSERT INTO RECTAB (CODRE, CODRENUMERO, NOMRE) VALUES (?, ?, ?)"),
                  fb::Params{codre, textOrNull(codrenumero), textOrNull(nomre)});
}

void StatementDatabase::insertSourceGroup(const QString& fongrupo, const QString& desc)
{
    att().execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES (?, ?)"),
                  fb::Params{fongrupo, desc});
}

void StatementDatabase::insertLinkedCode(const QString& vingrupo, const QString& vincodigo, const QString& nome)
{
    att().execute(QStringLiteral("INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) VALUES (?, ?, ?)"),
                  fb::Params{vingrupo, vincodigo, nome});
}

QString describeRow(const ds::MemTable& table, int index, const QStringList& fields)
{
    QStringList parts;
    for (const auto& f : fields) {
        const QVariant v = table.valueAt(index, f);
        if (v.isNull())
            parts << QStringLiteral("null");
        else if (v.typeId() == QMetaType::Double)
            parts << QString::number(v.toDouble(), 'f', 2);
        else
            parts << QLatin1Char('[') + v.toString() + QLatin1Char(']');
    }
    return parts.join(QStringLiteral(" | "));
}

}  // namespace velmora::statements::fixture
