/*
 * Brings a value of any variant type into the form a field stores, and orders two stored values.
 * toFieldValue() chooses the conversion by the field's type and gives a null variant for null; a
 * value that does not fit is reported with a DataSetError naming the field, except that long text
 * is shortened. Decimals are held as text in one canonical form, which keeps digits a double would
 * lose and lets them be compared part by part as strings. compareFieldValues() relies on these
 * forms, and sameFieldValue() is simply its result being zero.
 */
#include "FieldValue.h"

#include <QMetaType>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace velmora::ds {

namespace {

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Bool is not in the list, so the conversions test for it separately. The character types count as
// numbers, not as text.
bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// The last argument says what was expected or that the range was exceeded, and appears in brackets
// in the message.
[[noreturn]] void invalid(const FieldDef& field, const QVariant& value, const QString& what)
{
    throw DataSetError(
        QStringLiteral("\"%1\" não é um valor válido (%2) para o campo %3.").arg(value.toString(), what, field.name));
}

// The bounds are those of the target field, so one routine serves both integer widths. Numbers are
// rounded, but text must already be a whole number: 2.5 as a double is accepted and "2.5" as text
// is not.
qlonglong toInteger(const FieldDef& field, const QVariant& value, qlonglong min, qlonglong max)
{
    const int typeId = value.typeId();
    qlonglong result = 0;
    if (typeId == QMetaType::Bool) {
        result = value.toBool() ? 1 : 0;
    } else if (typeId == QMetaType::ULongLong) {
        // Compared as unsigned before the cast; a value above the signed maximum would otherwise
        // turn negative and could pass the range test at the end.
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(max))
            invalid(field, value, QStringLiteral("fora do intervalo"));
        result = static_cast<qlonglong>(u);
    } else if (isIntegral(typeId)) {
        result = value.toLongLong();
    } else if (isFloating(typeId)) {
        const double d = value.toDouble();
        // Integer fields take the nearest integer, as the client dataset rounds.
        if (!std::isfinite(d) || d < static_cast<double>(min) - 0.5 || d > static_cast<double>(max) + 0.5)
            invalid(field, value, QStringLiteral("fora do intervalo"));
        // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        result = std::llround(d);
    } else {
        bool ok = false;
        result = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            invalid(field, value, QStringLiteral("número inteiro"));
    }
    // Still needed after the test on doubles: for a 32-bit field 2147483647.5 passes that one,
    // rounds to 2147483648 and is refused here. It is also the only range test for signed integers
    // and text.
    if (result < min || result > max)
        invalid(field, value, QStringLiteral("fora do intervalo"));
    return result;
}

double toFloating(const FieldDef& field, const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isIntegral(typeId) || isFloating(typeId))
        return value.toDouble();
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    if (!ok)
        invalid(field, value, QStringLiteral("número"));
    return d;
}

// Decimal text with an optional sign, point and exponent, in its one canonical form:
// no plus sign, no leading or trailing zeros, no point without decimals, zero as "0".
std::optional<QString> canonicalDecimal(QStringView text)
{
    // Collects the digits without the point and counts in scale how many stood after it.
    // "-0012.3400" gives the digits 00123400 with scale 4; stripping zeros leaves 1234 with scale
    // 2, and the result is "-12.34".
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    QString digits;
    qsizetype scale = 0;  // the value is digits x 10^-scale
    bool point = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // QChar::isDigit() also accepts digits of other scripts; the second test keeps to ASCII.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (point)
                ++scale;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            // Whatever stops the loop must be an exponent letter, so a second point or a comma
            // makes the text invalid below.
            break;
        }
    }
    // At least one digit is required, on either side of the point: ".5" and "5." are accepted,
    // while "", "-" and "." are not.
    if (digits.isEmpty())
        return std::nullopt;
    if (i < text.size()) {
        if (text.at(i) != u'e' && text.at(i) != u'E')
            return std::nullopt;
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        // Far beyond any fixed-point field; refusing keeps the text bounded.
        if (!ok || std::abs(exponent) > 1000)
            return std::nullopt;
        // The exponent moves the point: "1.5e3" has the digits 15 and scale 1 - 3 = -2, and the
        // zeros added further down make it "1500".
        scale -= exponent;
    }
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == u'0')
        ++lead;
    digits.remove(0, lead);
    // Returns before the sign is used, so "-0.00" is "0" too and zero has a single form.
    if (digits.isEmpty())
        return QStringLiteral("0");
    // Stops at scale 0, since zeros before the point are part of the value: "100" must stay "100".
    while (scale > 0 && digits.endsWith(u'0')) {
        digits.chop(1);
        --scale;
    }
    if (scale < 0) {
        digits += QString(-scale, u'0');
        scale = 0;
    }
    // The point falls inside the digits when there are more of them than scale; otherwise zeros
    // fill the gap. "5e-3" has one digit and scale 3, which gives "0.005".
    QString result = negative ? QStringLiteral("-") : QString();
    if (scale == 0)
        result += digits;
    else if (digits.size() > scale)
        result += digits.left(digits.size() - scale) + u'.' + digits.right(scale);
    else
        result += QStringLiteral("0.") + QString(scale - digits.size(), u'0') + digits;
    return result;
}

// Gives the canonical text of the value. The field serves only for the error message: nothing is
// rounded to its decimals or cut to its size.
QString toDecimal(const FieldDef& field, const QVariant& value)
{
    const int typeId = value.typeId();
    std::optional<QString> result;
    if (typeId == QMetaType::Bool) {
        result = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (typeId == QMetaType::ULongLong) {
        // Kept apart from the signed types, because a large unsigned value would come out negative
        // through toLongLong().
        result = QString::number(value.toULongLong());
    } else if (isIntegral(typeId)) {
        result = QString::number(value.toLongLong());
    } else if (isFloating(typeId)) {
        // The shortest text that reads back as the same double, so 0.1 stays 0.1.
        const double d = value.toDouble();
        // std::to_chars may answer with an exponent, as in "1e+22", so the text still passes
        // through canonicalDecimal(). Infinity and NaN leave the result empty and are refused
        // below.
        std::array<char, 64> buffer{};
        const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d);
        if (std::isfinite(d) && ec == std::errc())
            result = canonicalDecimal(QString::fromLatin1(buffer.data(), end - buffer.data()));
    } else {
        result = canonicalDecimal(value.toString());
    }
    if (!result)
        invalid(field, value, QStringLiteral("número decimal"));
    return *result;
}

// Three-way comparison of two canonical decimal texts by value.
int compareDecimals(const QString& a, const QString& b)
{
    // Both texts must be canonical. Zero never has a sign there, so different signs settle the
    // order at once.
    const bool negA = a.startsWith(u'-');
    const bool negB = b.startsWith(u'-');
    if (negA != negB)
        return negA ? -1 : 1;
    auto parts = [](QStringView text) {
        if (text.startsWith(u'-'))
            text = text.mid(1);
        const qsizetype dot = text.indexOf(u'.');
        return dot < 0 ? std::pair{text, QStringView()} : std::pair{text.left(dot), text.mid(dot + 1)};
    };
    const auto [intA, fracA] = parts(a);
    const auto [intB, fracB] = parts(b);
    int magnitude = 0;
    // Without leading zeros the longer integer part is the larger number, as in 100 against 99.
    // With equal lengths the order of the characters is the order of the numbers.
    if (intA.size() != intB.size())
        magnitude = intA.size() < intB.size() ? -1 : 1;
    else if (const int c = intA.compare(intB); c != 0)
        magnitude = c < 0 ? -1 : 1;
    else if (const int f = fracA.compare(fracB); f != 0)  // no trailing zeros: plain order works
        magnitude = f < 0 ? -1 : 1;
    // The larger magnitude is the smaller number when both are negative: for -2 and -10 the
    // magnitude gives -1, and the result is 1.
    return negA ? -magnitude : magnitude;
}

bool toBoolean(const FieldDef& field, const QVariant& value)
{
    const int typeId = value.typeId();
    if (typeId == QMetaType::Bool)
        return value.toBool();
    // Any number other than zero is true.
    if (isIntegral(typeId) || isFloating(typeId))
        return value.toDouble() != 0.0;
    // Only these words are accepted, in any case; other text is an error and does not count as
    // false.
    const QString text = value.toString().trimmed().toUpper();
    if (text == u"TRUE" || text == u"T" || text == u"S" || text == u"1")
        return true;
    if (text == u"FALSE" || text == u"F" || text == u"N" || text == u"0")
        return false;
    invalid(field, value, QStringLiteral("lógico"));
}

QDate textToDate(const QString& text)
{
    // The first format that yields a valid date wins. In the forms with slashes or points the day
    // comes first, so "01/02/2025" is 1 February.
    for (const auto* format : {"yyyy-MM-dd", "dd/MM/yyyy", "dd.MM.yyyy", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime textToDateTime(const QString& text)
{
    // ISO text is tried before the listed formats. Text that matches none of them may still be a
    // plain date, which then stands for midnight.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    for (const auto* format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                               "dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm", "dd.MM.yyyy hh:mm:ss"}) {
        dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    const QDate d = textToDate(text);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    // Needs only operator<, so any ordered type will do.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// The conversion for values about to be stored. A null stays null for each type, and required is
// not checked here.
QVariant toFieldValue(const FieldDef& field, const QVariant& value)
{
    if (isNullValue(value))
        return {};
    const int typeId = value.typeId();
    switch (field.type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Bytes given to a text field are read as UTF-8.
        QString text = typeId == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        // A short text field cannot tell empty from null, as in the client dataset;
        // a memo can, and the packets keep the difference.
        if (text.isEmpty())
            return field.type == FieldType::Memo ? QVariant(QString()) : QVariant();
        if (field.type == FieldType::String && field.size > 0 && text.size() > field.size) {
            // The size counts UTF-16 units; half a surrogate pair would be invalid text.
            qsizetype cut = field.size;
            // With size 5 and a pair in the fifth and sixth units the cut moves back to 4,
            // dropping the whole character. Reading one unit past the cut is within bounds, since
            // the text is known to be longer than the size.
            if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
                --cut;
            text.truncate(cut);
        }
        return text;
    }
    case FieldType::Int32:
        // Blank text means null, not an error, as it does for the other types below that are
        // neither text nor blob. It has to be caught here because toInteger() would refuse it.
        if (typeId == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return static_cast<int>(
            toInteger(field, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case FieldType::Int64:
        if (typeId == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return toInteger(field, value, std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max());
    case FieldType::Double:
        if (typeId == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return toFloating(field, value);
    case FieldType::Boolean:
        if (typeId == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return toBoolean(field, value);
    case FieldType::Date: {
        if (typeId == QMetaType::QDate)
            return value.toDate();
        // The time of day is dropped.
        if (typeId == QMetaType::QDateTime)
            return value.toDateTime().date();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        const QDate d = textToDate(text);
        if (!d.isValid())
            invalid(field, value, QStringLiteral("data"));
        return d;
    }
    case FieldType::DateTime: {
        if (typeId == QMetaType::QDateTime)
            return value.toDateTime();
        // A date without a time becomes midnight of that day.
        if (typeId == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return {};
        const QDateTime dt = textToDateTime(text);
        if (!dt.isValid())
            invalid(field, value, QStringLiteral("data e hora"));
        return dt;
    }
    case FieldType::Decimal:
        if (typeId == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        return toDecimal(field, value);
    case FieldType::Blob: {
        // Text is stored as its UTF-8 bytes; it is not decoded as base64, which the packet reader
        // does itself. No bytes at all count as null, unlike the empty text of a memo.
        const QByteArray bytes = typeId == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
        if (bytes.isEmpty())
            return {};
        return bytes;
    }
    }
    return {};
}

// Returns -1, 0 or 1 for two values of the same field type. Nulls come before every value and are
// equal to each other, so an empty memo still differs from a null one.
int compareFieldValues(FieldType type, const QVariant& a, const QVariant& b)
{
    const bool nullA = isNullValue(a);
    const bool nullB = isNullValue(b);
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Compares by UTF-16 code unit with regard to case and not by the rules of a language, so
        // "Z" comes before "a".
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case FieldType::Int32:
    case FieldType::Int64:
        return threeWay(a.toLongLong(), b.toLongLong());
    case FieldType::Double:
        return threeWay(a.toDouble(), b.toDouble());
    case FieldType::Boolean:
        return threeWay(a.toBool(), b.toBool());
    case FieldType::Date:
        return threeWay(a.toDate(), b.toDate());
    case FieldType::DateTime:
        return threeWay(a.toDateTime(), b.toDateTime());
    case FieldType::Blob:
        // Byte arrays are ordered byte by byte, a shorter one coming before a longer one that
        // begins with it.
        return threeWay(a.toByteArray(), b.toByteArray());
    case FieldType::Decimal: {
        // Stored values are canonical; anything else is made so before comparing.
        const auto ca = canonicalDecimal(a.toString());
        const auto cb = canonicalDecimal(b.toString());
        // When either text is no decimal number both are compared as plain text, so there is
        // always an answer and no exception.
        if (ca && cb)
            return compareDecimals(*ca, *cb);
        const int c = QString::compare(a.toString(), b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
    return 0;
}

// Equal by value and not by spelling: the decimals "1.0" and "1.00" are the same, and so are two
// nulls.
bool sameFieldValue(FieldType type, const QVariant& a, const QVariant& b)
{
    return compareFieldValues(type, a, b) == 0;
}

}  // namespace velmora::ds
