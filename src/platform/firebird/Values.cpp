/*
 * Converts the values exchanged with the database into numbers, text, amounts and days, and builds
 * the errors that carry Firebird's codes. Each conversion visits the Value variant and settles
 * what NULL, text, dates and binary data mean for its result. Decimals hold an integer and a power
 * of ten, and are turned into text and amounts without passing through floating point.
 */
#include "platform/firebird/Firebird.h"

#include "platform/firebird/ErrorCodes.h"
#include "platform/format/NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::fb {

namespace {

// 10^n for 0 <= n <= 18.
std::int64_t pow10i(int n)
{
    // 10^18 is the largest power of ten that fits in 64 signed bits, which is why callers cap n at
    // 18.
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

std::int64_t roundHalfAway(double d)
{
    // The literal is 2^63 as a double. The range is tested before llround, whose result is
    // unspecified outside it, and NaN is refused too. Halves move away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18)
        throw Error(QStringLiteral("Valor %1 fora do intervalo de um inteiro de 64 bits.").arg(d), {});
    return static_cast<std::int64_t>(std::llround(d));
}

double textToDouble(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    // The C locale makes the point the decimal separator whatever the user's settings are.
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw Error(QStringLiteral("O valor \"%1\" não é numérico.").arg(text), {});
    return d;
}

}  // namespace

double Decimal::toDouble() const
{
    if (scale >= 0)
        return static_cast<double>(value) * static_cast<double>(pow10i(std::min(scale, 18)));
    // Decimal{12345, -2} is divided once by 100 and gives 123.45. A single division by an exact
    // power rounds once, where repeated steps of 0.1 would add up errors.
    const int s = std::min(-scale, 18);
    // value / 10^s is correctly rounded for |value| < 2^53, which covers NUMERIC(15,x).
    return static_cast<double>(value) / static_cast<double>(pow10i(s));
}

QString Decimal::toString() const
{
    const bool negative = value < 0;
    // Magnitude as unsigned so INT64_MIN has one too.
    const std::uint64_t magnitude =
        negative ? (~static_cast<std::uint64_t>(value) + 1u) : static_cast<std::uint64_t>(value);
    QString digits = QString::number(magnitude);
    if (scale > 0) {
        digits += QString(scale, QLatin1Char('0'));
    } else if (scale < 0) {
        const int s = -scale;
        // Pads with zeros so that a digit stands before the point. For Decimal{5, -2}, "5" becomes
        // "005" and then "0.05".
        if (digits.size() <= s)
            digits = QString(s - digits.size() + 1, QLatin1Char('0')) + digits;
        digits.insert(digits.size() - s, QLatin1Char('.'));
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

// Parses an optional sign, digits and at most one point, and keeps trailing zeros in the scale:
// "-12.50" gives Decimal{-1250, -2}. Bad input throws std::invalid_argument, not the Error used by
// the other conversions here.
Decimal Decimal::fromString(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    std::uint64_t magnitude = 0;
    int scale = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // A second point isn't taken here, so it fails the digit test below.
        if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::invalid_argument("not a decimal number: " + text.toStdString());
        seenDigit = true;
        const std::uint64_t digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tested before multiplying, so the product can't overflow. With 922337203685477580 read
        // so far, a 7 is accepted and reaches the largest 64-bit value, while an 8 is refused.
        if (magnitude > (limit - digit) / 10)
            throw std::invalid_argument("decimal number out of range: " + text.toStdString());
        magnitude = magnitude * 10 + digit;
        // Each digit after the point lowers the scale by one, while the magnitude grows as if
        // there were no point.
        if (seenPoint)
            --scale;
    }
    // Catches empty text, a lone sign and a lone point, which pass through the loop without an
    // error.
    if (!seenDigit)
        throw std::invalid_argument("not a decimal number: " + text.toStdString());
    // The magnitude is at most the largest signed value, so the negation below can't overflow.
    const auto v = static_cast<std::int64_t>(magnitude);
    return Decimal{negative ? -v : v, scale};
}

// NULL counts as 0.0 here; toOptionalDouble keeps it apart from a real zero.
double toDouble(const Value& v)
{
    return std::visit(
        [](const auto& x) -> double {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? 1.0 : 0.0;
            else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return static_cast<double>(x);
            else if constexpr (std::is_same_v<T, double>)
                return x;
            else if constexpr (std::is_same_v<T, Decimal>)
                return x.toDouble();
            else if constexpr (std::is_same_v<T, QString>)
                return textToDouble(x);
            else
                throw Error(QStringLiteral("Uma data ou um valor binário não é um número."), {});
        },
        v);
}

// Rounds halves away from zero for doubles, decimals and numeric text, and returns 0 for NULL.
std::int64_t toInt64(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::int64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, bool>)
                return x ? 1 : 0;
            else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return x;
            else if constexpr (std::is_same_v<T, double>)
                return roundHalfAway(x);
            else if constexpr (std::is_same_v<T, Decimal>) {
                if (x.scale >= 0)
                    return x.value * pow10i(std::min(x.scale, 18));
                const std::int64_t p = pow10i(std::min(-x.scale, 18));
                // Division truncates toward zero and the remainder takes the sign of the value.
                // Decimal{-250, -2} gives q = -2 and r = -50; twice 50 reaches 100, so the result
                // is -3. The direction comes from x.value because q can be 0: Decimal{-5, -1} has
                // to give -1.
                const std::int64_t q = x.value / p;
                const std::int64_t r = x.value % p;
                // Halves away from zero, exactly.
                if (r >= 0 ? r * 2 >= p : -r * 2 >= p)
                    return x.value < 0 ? q - 1 : q + 1;
                return q;
            } else if constexpr (std::is_same_v<T, QString>) {
                bool ok = false;
                // Whole numbers are parsed as integers first, because a double would lose digits
                // beyond 2^53. Text such as "12.5" takes the second path and gives 13.
                const qlonglong n = x.trimmed().toLongLong(&ok);
                return ok ? static_cast<std::int64_t>(n) : roundHalfAway(textToDouble(x));
            } else
                throw Error(QStringLiteral("Uma data ou um valor binário não é um número."), {});
        },
        v);
}

// Gives text independent of the user's locale: the shortest form that reads back as the same
// double, ISO dates, and binary data as uppercase hex. NULL becomes a null QString, and
// milliseconds appear only when they aren't zero.
QString toString(const Value& v)
{
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return x ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(x, 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, Decimal>)
                return x.toString();
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, QDate>)
                return x.toString(Qt::ISODate);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return x.time().msec() != 0 ? x.toString(Qt::ISODateWithMs) : x.toString(Qt::ISODate);
            else
                return QString::fromLatin1(x.bytes.toHex().toUpper());
        },
        v);
}

std::optional<double> toOptionalDouble(const Value& v)
{
    if (isNull(v))
        return std::nullopt;
    return toDouble(v);
}

std::optional<Decimal> toAmount(const Value& v)
{
    return std::visit(
        [](const auto& x) -> std::optional<Decimal> {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>)
                return Decimal{x, 0};
            else if constexpr (std::is_same_v<T, Decimal>)
                return x;
            else if constexpr (std::is_same_v<T, double>) {
                // Infinity and NaN have no decimal digits, so they are stopped before the split
                // into digits and exponent.
                if (!std::isfinite(x))
                    throw Error(ErrorCategory::Database,
                                QStringLiteral("Um valor do banco de dados não é um número finito (%1).").arg(x), {});
                const format::DecimalDigits d = format::decimalDigits(x);
                return Decimal{d.digits, d.exponent};
            } else
                throw Error(ErrorCategory::Database,
                            QStringLiteral("O valor \"%1\" do banco de dados não é um número.").arg(toString(x)), {});
        },
        v);
}

// Drops the time from a timestamp. NULL and values of other types, text included, give an invalid
// QDate instead of an error.
QDate dayOf(const Value& value)
{
    if (const auto* d = std::get_if<QDate>(&value))
        return *d;
    if (const auto* dt = std::get_if<QDateTime>(&value))
        return dt->date();
    return {};
}

// For errors raised with a known category; the other constructor derives it from the codes.
Error::Error(ErrorCategory category, QString message, std::vector<std::intptr_t> codes)
    : velmora::Error(category, message), codes_(std::move(codes)), sqlCode_(0)
{}

// The base class is initialized before the members, so errorCategory reads codes before they are
// moved into codes_.
Error::Error(QString message, std::vector<std::intptr_t> codes, int sqlCode, QString sqlState)
    : velmora::Error(errorCategory(codes), message), codes_(std::move(codes)), sqlCode_(sqlCode),
      sqlState_(std::move(sqlState))
{}

bool Error::hasCode(std::intptr_t code) const
{
    // Searches the whole list, so a code is found wherever it stands in it.
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

}  // namespace velmora::fb
