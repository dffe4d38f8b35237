/*
 * Turns a variant into printed text, choosing by the type it holds. Floating-point numbers go to
 * the shared mask formatter with the given locale, and so do integers when there is a mask. Dates
 * and booleans have fixed forms that ignore both.
 */
#include "platform/report/DisplayFormat.h"

#include "platform/format/NumberFormat.h"

#include <QDate>
#include <QDateTime>

namespace velmora::report {

QLocale reportLocale()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return format::brazilianLocale();
    return system;
}

QString formatValue(const QVariant& value, const QString& mask, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return format::formatNumber(value.toDouble(), mask, locale);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Without a mask, integers do not pass through a double, which cannot hold every integer
        // beyond 2^53.
        if (mask.isEmpty())
            return QString::number(value.toLongLong());
        return format::formatNumber(value.toDouble(), mask, locale);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    default:
        return value.toString();
    }
}

}  // namespace velmora::report
