/*
 * Padding, digit and month helpers that keep no state between calls. digitsZeroFilled filters with
 * isDigit and cuts with rightPart, so it keeps the end of a long text, whereas zeroFilled keeps
 * the start.
 */
#include "platform/format/TextUtilities.h"

#include "platform/error/Error.h"

#include <QDate>

#include <algorithm>

namespace velmora::format {

int lastDayOfMonth(int month, int year)
{
    const QDate first(year, month, 1);
    if (month < 1 || month > 12 || !first.isValid())
        throw ConversionError(
            QStringLiteral("Argumento inválido para compor a data (mês %1, ano %2)").arg(month).arg(year));
    // QDate takes care of leap years: February 2024 goes to 1 March and back to the 29th.
    return first.addMonths(1).addDays(-1).day();
}

bool isDigit(const QString& text)
{
    return !text.isEmpty() && QStringLiteral("0123456789").contains(text);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString rightPart(const QString& text, int count)
{
    if (count <= 0)
        return {};
    return text.size() <= count ? text : text.right(count);
}

QString repeated(int count, QChar c)
{
    return count > 0 ? QString(count, c) : QString();
}

QString digitsZeroFilled(const QString& text, int width)
{
    QString digits;
    for (const QChar c : text)
        if (isDigit(c))
            digits.append(c);
    // "12-34" gives "001234" for a width of 6 and "234" for 3.
    return rightPart(digits.rightJustified(width, QLatin1Char('0')), width);
}

bool isBlank(const QString& text)
{
    // Only the space character counts, so a tab makes the text not blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

QString zeroFilled(const QString& text, int width)
{
    return text.left(std::max(width, 0)).rightJustified(width, QLatin1Char('0'));
}

}  // namespace velmora::format
