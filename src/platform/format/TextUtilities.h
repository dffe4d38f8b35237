#pragma once
// Small text and date helpers of the suite's screens and files: digits, padding and
// the last day of a month. Qt Core only, like the rest of this library.

#include <QChar>
#include <QString>

namespace velmora::format {

// Day number of the last day of the month: the day before the first of the next month.
// Throws ConversionError for a month outside 1..12 or a year outside what a date can hold.
int lastDayOfMonth(int month, int year);

// True when `text` occurs in "0123456789" (one character is what callers pass).
bool isDigit(const QString& text);
bool isDigit(QChar c);

// The last `count` characters, or the whole text when it is not longer.
QString rightPart(const QString& text, int count);

// `count` copies of `c` (nothing for a count of zero or less).
QString repeated(int count, QChar c);

// Only the digits of `text`, zero-filled on the left to `width`, then the last `width`.
QString digitsZeroFilled(const QString& text, int width);

// True when every character is a blank (also for an empty text).
bool isBlank(const QString& text);

// The first `width` characters, zero-filled on the left up to `width`.
QString zeroFilled(const QString& text, int width);

}  // namespace velmora::format
