#pragma once
// Printed field values. Numbers go through the one display-mask formatter
// (platform/format/NumberFormat.h); the report adds its regional settings, where a
// system locale of C/POSIX means Brazilian Portuguese.

#include <QLocale>
#include <QString>
#include <QVariant>

namespace velmora::report {

QLocale reportLocale();

// A field's printed text: null prints nothing; numbers go through the mask (or print
// plainly without one); dates print as dd/MM/yyyy; anything else as its text.
QString formatValue(const QVariant& value, const QString& mask, const QLocale& locale = reportLocale());

}  // namespace velmora::report
