#pragma once
// Display formats of printed numbers, in the notation the layouts use:
//   "#,0.00;-#,0.00"  sections for positive;negative[;zero], '0' a digit always shown,
//                     '#' a digit shown when needed, ',' thousands grouping, '.' decimals;
//   "0.00 %"          other characters print as they are (no scaling by 100).
// Separators are the regional ones; a system locale of C/POSIX means Brazilian Portuguese.
// Rounding is half away from zero on the decimal value (0.125 -> 0.13).

#include <QLocale>
#include <QString>
#include <QVariant>

namespace velmora::report {

QLocale reportLocale();

QString formatNumber(double value, const QString& format, const QLocale& locale = reportLocale());

// A field's printed text: null prints nothing; numbers go through the format (or print
// plainly without one); dates print as dd/MM/yyyy; anything else as its text.
QString formatValue(const QVariant& value, const QString& format,
                    const QLocale& locale = reportLocale());

}  // namespace velmora::report
