#pragma once
// Fonts of the layouts as the painter and the text measurer use them.

#include "platform/report/Template.h"

#include <QFont>

namespace velmora::report {

QString resolveFontFamily(const QString& family);
QFont toQFont(const FontSpec& fontSpec);

// Height of one line of text in this font, without asking the font database (the
// layout of unwrapped texts does not depend on the installed faces).
double lineHeightMm(const FontSpec& fontSpec);

// Height that text needs when wrapped inside widthMm. Uses the real font metrics when
// a QGuiApplication exists, an estimate otherwise.
double wrappedHeightMm(const QString& text, const FontSpec& fontSpec, double widthMm, Qt::Alignment alignment);

}  // namespace velmora::report
