#pragma once
// Numbers as the statements show them, from a display mask in the notation of the
// layouts and of the old suite's data modules:
//   "#,0.00;-#,0.00"  sections for positive;negative[;zero], '0' a digit always shown,
//                     '#' a digit shown when needed, ',' thousands grouping, '.' decimals;
//   "0.00 %"          other characters print as they are (no scaling by 100).
// Separators come from the locale given. Rounding is half away from zero on the decimal
// value (0.125 -> 0.13, 1.005 -> 1.01), and a value that rounds to zero never prints a
// minus sign: printed, exported and on-screen amounts agree to the cent.

#include <QLocale>
#include <QString>

#include <cstdint>

namespace velmora::format {

// Brazilian Portuguese: "1.234,56", whatever the system's regional settings.
QLocale brazilianLocale();

// Empty for infinities and NaN; with an empty mask, the shortest exact text.
QString formatNumber(double value, const QString& mask, const QLocale& locale);

// The one rounding of amounts (stored, summed, printed and exported alike): `value`
// rounded half away from zero to `decimals` places (0..15) of the decimal it stands for,
// read from its 15 significant digits. 2.675 (held as 2.67499999999999982...) gives 2.68,
// -2.675 gives -2.68, 1.005 gives 1.01. NaN and infinities pass through; a result of
// zero is never negative.
double roundDecimal(double value, int decimals);

// The decimal a finite `value` stands for, read from its 15 significant digits as
// roundDecimal reads it: value = digits * 10^exponent, without trailing zeros in
// `digits` (0.1 + 0.2 gives {3, -1}, 1234.56 gives {123456, -2}, zero gives {0, 0}).
struct DecimalDigits {
    std::int64_t digits = 0;
    int exponent = 0;
};
DecimalDigits decimalDigits(double value);

}  // namespace velmora::format
