#include "statements/JournalScan.h"

#include "platform/firebird/ErrorCodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <variant>

namespace velmora::statements::scan {

namespace {

QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

}  // namespace

double sqlNumber(QByteArrayView text)
{
    QByteArrayView t = text;
    while (!t.isEmpty() && t.front() == ' ')
        t = t.sliced(1);
    t = withoutTrailingBlanks(t);
    QByteArrayView digits = t;
    if (!digits.isEmpty() && (digits.front() == '+' || digits.front() == '-'))
        digits = digits.sliced(1);
    double value = 0;
    // from_chars alone would take "inf", "nan" and a second sign.
    const bool plain =
        !digits.isEmpty() && (std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.');
    if (plain) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (ec == std::errc() && end == digits.data() + digits.size())
            return !t.isEmpty() && t.front() == '-' ? -value : value;
    }
    throw fb::Error(QStringLiteral("conversion error from string \"%1\"").arg(QString::fromUtf8(text)),
                    {fb::codes::convertError});
}

QByteArrayView sqlSubstring(QByteArrayView text, int start, int length)
{
    // Skips `start - 1` characters, then takes `length` (UTF-8 continuation bytes are 10xxxxxx).
    auto advance = [&text](qsizetype from, int characters) {
        qsizetype i = from;
        while (characters > 0 && i < text.size()) {
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
            --characters;
        }
        return i;
    };
    const qsizetype begin = advance(0, start - 1);
    const qsizetype end = advance(begin, length);
    return text.sliced(begin, end - begin);
}

QByteArrayView withoutTrailingBlanks(QByteArrayView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return text.first(n);
}

SqlText SqlText::from(const fb::Value& v)
{
    if (fb::isNull(v))
        return {};
    if (const auto* s = std::get_if<QString>(&v))
        return {false, *s};
    return {false, fb::toString(v)};
}

QString SqlText::trimmed() const
{
    return withoutTrailingBlanks(raw);
}

fb::Value SqlText::value() const
{
    if (null)
        return {};
    return raw;
}

bool sameGroup(const SqlText& a, const SqlText& b)
{
    if (a.null || b.null)
        return a.null == b.null;
    return a.trimmed() == b.trimmed();
}

int compareSql(const SqlText& a, const SqlText& b)
{
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null ? -1 : 1);
    return a.trimmed().compare(b.trimmed());
}

QString groupKey(const std::vector<SqlText>& texts)
{
    QString key;
    for (const SqlText& t : texts) {
        if (t.null)
            key += QLatin1Char('\x01');
        else
            key += QLatin1Char('\x02') + t.trimmed();
        key += QLatin1Char('\x1f');
    }
    return key;
}

namespace {

constexpr int kSumScale = 18;

Sum::Units pow10(int n)
{
    Sum::Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// value / 10^n rounded half away from zero.
Sum::Units divideRounded(Sum::Units value, int n)
{
    const Sum::Units p = pow10(n);
    const Sum::Units q = value / p;
    const Sum::Units r = value % p;
    if ((r >= 0 ? r : -r) * 2 >= p)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

[[noreturn]] void tooLarge(const fb::Decimal& d)
{
    throw fb::Error(
        ErrorCategory::Database,
        QStringLiteral("O valor %1 do banco de dados é grande demais para um valor monetário.").arg(d.toString()), {});
}

}  // namespace

Sum Sum::from(const fb::Value& v)
{
    const std::optional<fb::Decimal> d = fb::toAmount(v);
    if (!d)
        return {};
    const int shift = kSumScale + d->scale;
    if (shift < 0)
        return {divideRounded(d->value, -shift)};  // below 10^-18: nothing an amount holds
    // Up to 10^20 (far beyond any budget): 10^38 units, within what they hold.
    const Units magnitude = d->value < 0 ? -Units(d->value) : Units(d->value);
    if (magnitude != 0 && (shift > 38 || magnitude >= pow10(38 - shift)))
        tooLarge(*d);
    return {Units(d->value) * pow10(shift)};
}

void Sum::add(const Sum& other)
{
    if (!other.units)
        return;
    units = units.value_or(0) + *other.units;
}

std::optional<qint64> Sum::cents() const
{
    if (!units)
        return std::nullopt;
    return static_cast<qint64>(divideRounded(*units, kSumScale - 2));
}

Sum minus(const Sum& a, const Sum& b)
{
    if (!a.units && !b.units)
        return {};
    return {a.units.value_or(0) - b.units.value_or(0)};
}

fb::Value difference(const Sum& a, const Sum& b)
{
    if (!a.units || !b.units)
        return {};
    return fb::Decimal{*minus(a, b).cents(), -2};
}

StageRows::StageRows(const QStringList& columns)
    : names_(std::make_shared<const std::vector<QString>>(columns.begin(), columns.end()))
{}

void StageRows::add(std::vector<fb::Value> values)
{
    rows_.push_back(fb::Row{names_, std::move(values)});
}

void orderRows(std::vector<fb::Row>& rows, const QStringList& columns)
{
    if (rows.empty())
        return;
    std::vector<int> index;
    for (const QString& c : columns)
        index.push_back(rows.front().indexOf(c));
    std::stable_sort(rows.begin(), rows.end(), [&index](const fb::Row& a, const fb::Row& b) {
        for (const int i : index)
            if (const int c = compareSql(SqlText::from(a.at(i)), SqlText::from(b.at(i))))
                return c < 0;
        return false;
    });
}

std::vector<ScanGroup> readScan(fb::Transaction& tr, const QString& sql, const fb::Params& params, int textColumns)
{
    std::vector<ScanGroup> groups;
    const std::vector<fb::Row> rows = tr.query(sql, params);
    groups.reserve(rows.size());
    for (const fb::Row& r : rows) {
        ScanGroup g;
        g.texts.reserve(static_cast<size_t>(textColumns));
        for (int i = 0; i < textColumns; ++i)
            g.texts.push_back(SqlText::from(r.at(i)));
        g.stages = static_cast<int>(fb::toInt64(r.at(textColumns)));
        g.debit = Sum::from(r.at(textColumns + 1));
        g.credit = Sum::from(r.at(textColumns + 2));
        groups.push_back(std::move(g));
    }
    return groups;
}

QString stageMask(const QStringList& conditions)
{
    QStringList parts;
    for (qsizetype i = 0; i < conditions.size(); ++i)
        parts << QStringLiteral("CASE WHEN %1 THEN %2 ELSE 0 END").arg(conditions.at(i)).arg(1 << i);
    return QLatin1Char('(') + parts.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

QString groupedScanSql(const std::vector<ScanColumn>& columns, const QStringList& conditions, const QString& where)
{
    // The conditions name the columns as P.<name>: the grouped rows are P as well.
    QStringList inner;
    QStringList outer;
    QStringList positions;
    for (const ScanColumn& c : columns) {
        inner << c.expression + QStringLiteral(" AS ") + c.name;
        outer << QStringLiteral("P.") + c.name;
        positions << QString::number(positions.size() + 1);
    }
    positions << QString::number(positions.size() + 1);
    return QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(", ") + stageMask(conditions)
           + QStringLiteral(" AS STAGES, P.DEBIT, P.CREDI FROM (SELECT ") + inner.join(QStringLiteral(", "))
           + QStringLiteral(", P.BALCO AS BALCO, SUM(P.DEBIT) AS DEBIT, SUM(P.CREDI) AS CREDI FROM CONDIA_TCE P ")
           + where + QStringLiteral("GROUP BY ") + positions.join(QStringLiteral(", ")) + QStringLiteral(") P");
}

NameTable NameTable::fetch(fb::Transaction& tr, const QString& sql, int keyColumns)
{
    NameTable table;
    for (const fb::Row& r : tr.query(sql)) {
        std::vector<SqlText> key;
        bool anyNull = false;
        for (int i = 0; i < keyColumns; ++i) {
            key.push_back(SqlText::from(r.at(i)));
            anyNull = anyNull || key.back().null;
        }
        if (anyNull)
            continue;  // a NULL key joins nothing
        const QString k = groupKey(key);
        if (!table.names_.contains(k))
            table.names_.insert(k, r.at(keyColumns));
    }
    return table;
}

fb::Value NameTable::nameOf(const std::vector<SqlText>& key) const
{
    for (const SqlText& t : key)
        if (t.null)
            return {};
    return names_.value(groupKey(key));
}

}  // namespace velmora::statements::scan
