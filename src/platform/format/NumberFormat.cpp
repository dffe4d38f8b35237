/*
 * Turns doubles into decimal text, and back, by way of their 15 significant digits. With a mask,
 * formatNumber splits it into sections, parses the one that applies, rounds to its decimals and
 * renders the digits with the locale's separators. roundDecimal uses the same rounding but reads
 * the digits back into a double, and decimalDigits takes them unrounded. Because both paths share
 * roundedDecimal, a change there moves formatted and computed amounts together.
 */
#include "platform/format/NumberFormat.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace velmora::format {

QLocale brazilianLocale()
{
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return brazil;
}

namespace {

// One section of a format, reduced to what the layouts use.
struct Section {
    QString prefix;        // literal text before the first digit placeholder
    QString suffix;        // literal text after the last one
    int minIntDigits = 0;  // '0' before the point
    int minDecimals = 0;   // '0' after the point
    int maxDecimals = 0;   // '0' and '#' after the point
    bool grouping = false;
};

QStringList splitSections(const QString& format)
{
    // Only semicolons outside quotes cut. The quotes stay in the pieces because parseSection still
    // needs them to tell literals from placeholders. The list has at least one entry, even for an
    // empty format, so sections[0] exists.
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

Section parseSection(const QString& text)
{
    Section s;
    bool seenDigit = false;
    bool afterPoint = false;
    QString pendingLiteral;  // literals after a digit: suffix unless another digit follows
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            // Only the same kind of quote ends a quoted run, so an apostrophe inside double quotes
            // prints as it is.
            if (c == quote)
                quote = QChar();
            else
                (seenDigit ? pendingLiteral : s.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            // Literals standing between two placeholders are dropped: "0-0" ends with an empty
            // suffix.
            pendingLiteral.clear();
            if (afterPoint) {
                ++s.maxDecimals;
                // A '0' makes the places before it mandatory too: ".#0" needs 2 decimals, while
                // ".0#" needs 1 and allows 2.
                if (c == QLatin1Char('0'))
                    s.minDecimals = s.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++s.minIntDigits;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            // An unquoted comma turns grouping on wherever it stands in the section; it is not
            // printed as a literal.
            s.grouping = true;
        } else {
            (seenDigit ? pendingLiteral : s.prefix) += c;
        }
    }
    s.suffix = pendingLiteral;
    return s;
}

// |value| as decimal digits: value = 0.<digits> * 10^pointPos, rounded half away from
// zero to `decimals` places, read from its 15 significant digits (so 1.005 stored as
// 1.00499999... still rounds to 1.01). std::to_chars ignores the process locale.
struct RoundedDecimal {
    std::string digits;  // may be empty (zero)
    int pointPos = 0;
};

// |value|'s 15 significant digits, unrounded: value = 0.<digits> * 10^pointPos.
RoundedDecimal significantDigits(double value)
{
    char buf[64];
    // One digit, the point and 14 more: 1234.56 is written 1.23456000000000e+03, so the digits are
    // 123456000000000 and pointPos is 4. The value must be finite, as the text of an infinity or
    // NaN has no exponent to read.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string text(buf, res.ptr);
    const auto posE = text.find('e');
    RoundedDecimal r;
    r.digits = text.substr(0, 1) + text.substr(2, posE - 2);
    r.pointPos = std::stoi(text.substr(posE + 1)) + 1;
    return r;
}

RoundedDecimal roundedDecimal(double value, int decimals)
{
    RoundedDecimal r = significantDigits(value);
    // The number of leading digits that survive. For 1234.56 at 1 decimal it is 4 + 1 = 5, so the
    // sixth digit, 6, decides and the result is 1234.6.
    const int keep = r.pointPos + decimals;
    // Below zero the value is too small to reach the last place, like 0.0004 at 2 decimals. At
    // exactly zero the first digit still decides: 0.005 has pointPos -2, keeps no digit, rounds up
    // and becomes 0.1 * 10^-1, which is 0.01.
    if (keep < 0) {
        r.digits.clear();
    } else if (keep < static_cast<int>(r.digits.size())) {
        const bool roundUp = r.digits[static_cast<size_t>(keep)] >= '5';
        r.digits.resize(static_cast<size_t>(keep));
        if (roundUp) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                char& d = r.digits[static_cast<size_t>(i)];
                if (d == '9') {
                    d = '0';
                } else {
                    ++d;
                    break;
                }
            }
            // The carry ran past the first digit: 9.99 at 1 decimal turns 99 into 00, gains a
            // leading 1 and moves the point, giving 10.0.
            if (i < 0) {
                r.digits.insert(r.digits.begin(), '1');
                ++r.pointPos;
            }
        }
    }
    return r;
}

// The digits before and after the point of |value| rounded to `decimals` places.
void roundedDigits(double value, int decimals, QString& intDigits, QString& fracDigits)
{
    const RoundedDecimal r = roundedDecimal(value, decimals);
    QString mantissa = QString::fromLatin1(r.digits.data(), static_cast<qsizetype>(r.digits.size()));
    const int pointPos = r.pointPos;
    // Place the point: pad with zeros on either side as needed.
    if (pointPos <= 0) {
        intDigits = QString();
        // 0.05 has pointPos -1, so one zero goes before its 5.
        fracDigits = QString(-pointPos, QLatin1Char('0')) + mantissa;
    } else {
        // Large values run out of digits before the point: 1e20 has 15 digits and pointPos 21, so
        // six zeros follow.
        if (mantissa.size() < pointPos)
            mantissa += QString(pointPos - mantissa.size(), QLatin1Char('0'));
        intDigits = mantissa.left(pointPos);
        fracDigits = mantissa.mid(pointPos);
    }
    if (fracDigits.size() < decimals)
        fracDigits += QString(decimals - fracDigits.size(), QLatin1Char('0'));
    // A value rounded away to nothing still brings its -pointPos zeros, which can be more than the
    // places asked for.
    fracDigits.truncate(decimals);
    while (intDigits.size() > 1 && intDigits.front() == QLatin1Char('0'))
        intDigits.remove(0, 1);
    // Zero arrives here as "0" but 0.5 with no integer digit at all. Clearing the first leaves it
    // to the mask whether a zero is printed before the point.
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
}

bool allZero(const QString& intDigits, const QString& fracDigits)
{
    for (QChar c : QString(intDigits + fracDigits))
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString render(const Section& s, const QString& intDigitsIn, const QString& fracDigitsIn, const QLocale& locale)
{
    QString intDigits = intDigitsIn;
    if (intDigits.size() < s.minIntDigits)
        intDigits.prepend(QString(s.minIntDigits - intDigits.size(), QLatin1Char('0')));
    QString frac = fracDigitsIn;
    // Trimming stops at the mandatory places: under "0.0#", 1.5 shows one decimal and 1.25 shows
    // two.
    while (frac.size() > s.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (s.grouping && intDigits.size() > 3) {
        const QString sep = locale.groupSeparator();
        QString grouped;
        const int n = int(intDigits.size());
        for (int i = 0; i < n; ++i) {
            // A separator goes in wherever the digits still to come are a multiple of three: for
            // 1234567, before positions 1 and 4. Zeros added for the mask are grouped as well.
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += intDigits[i];
        }
        intDigits = grouped;
    }
    QString out = s.prefix + intDigits;
    if (!frac.isEmpty())
        out += locale.decimalPoint() + frac;
    return out + s.suffix;
}

}  // namespace

QString formatNumber(double value, const QString& mask, const QLocale& locale)
{
    if (!std::isfinite(value))
        return {};
    if (mask.isEmpty())
        return locale.toString(value, 'g', QLocale::FloatingPointShortest);

    const QStringList sections = splitSections(mask);
    const Section positive = parseSection(sections[0]);

    QString intDigits, fracDigits;
    roundedDigits(value, positive.maxDecimals, intDigits, fracDigits);
    // The test looks at the rounded digits, with the positive section's decimals for either sign.
    if (allZero(intDigits, fracDigits)) {
        // A value that rounds to zero prints as zero, never as "-0,00".
        if (sections.size() > 2 && !sections[2].isEmpty())
            return render(parseSection(sections[2]), {}, {}, locale);
        return render(positive, intDigits, fracDigits, locale);
    }
    if (value < 0) {
        if (sections.size() > 1 && !sections[1].isEmpty()) {
            // A negative section brings its own sign or brackets, so no minus is added. The digits
            // are worked out again because it may have another number of decimals.
            const Section negative = parseSection(sections[1]);
            roundedDigits(value, negative.maxDecimals, intDigits, fracDigits);
            return render(negative, intDigits, fracDigits, locale);
        }
        return QLatin1Char('-') + render(positive, intDigits, fracDigits, locale);
    }
    return render(positive, intDigits, fracDigits, locale);
}

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::clamp(decimals, 0, 15);
    const RoundedDecimal r = roundedDecimal(value, decimals);
    // Returning a plain zero drops the sign, so -0.004 at 2 decimals does not come back as -0.0.
    if (r.digits.find_first_not_of('0') == std::string::npos)
        return 0.0;
    // Read back the rounded decimal: correctly rounded to the nearest double.
    const std::string text =
        (value < 0 ? "-" : "") + r.digits + "e" + std::to_string(r.pointPos - static_cast<int>(r.digits.size()));
    double result = 0.0;
    // For 2.675 at 2 decimals the digits are 268 and pointPos is 1, so the text read is "268e-2".
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

DecimalDigits decimalDigits(double value)
{
    RoundedDecimal r = significantDigits(value);
    const size_t last = r.digits.find_last_not_of('0');
    if (value == 0.0 || last == std::string::npos)
        return {};
    r.digits.resize(last + 1);
    // At most 15 digits are left, which fit in 64 bits. 1234.56 leaves 123456 with pointPos 4,
    // hence the exponent 4 - 6 = -2.
    const std::int64_t magnitude = std::stoll(r.digits);
    return {value < 0 ? -magnitude : magnitude, r.pointPos - static_cast<int>(r.digits.size())};
}

}  // namespace velmora::format
