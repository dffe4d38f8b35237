/*
 * Finds an installed face for a layout's font name and measures text in millimetres. toQFont and
 * the wrapped measuring both depend on resolveFontFamily, so measured and drawn text use the same
 * face. Resolved names are kept in one cache for the process, guarded by a mutex. Without a
 * QGuiApplication, heights come from arithmetic on the font size instead.
 */
#include "Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMutex>

#include <cmath>

namespace velmora::report {

namespace {

constexpr double kMmPerPt = 25.4 / 72.0;
// One device pixel at this resolution is about 0.02 mm, so rounding to pixels hardly changes a
// height.
constexpr double kMeasureDpi = 1200.0;

// The layouts name printer fonts; these are the installed faces closest to them.
QStringList candidatesFor(const QString& family)
{
    const QString f = family.toLower();
    if (f.startsWith(QLatin1String("draft")))
        return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")};
    if (f.startsWith(QLatin1String("roman")))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    if (f == QLatin1String("courier new") || f == QLatin1String("courier"))
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    if (f == QLatin1String("times new roman") || f == QLatin1String("times"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    if (f == QLatin1String("arial") || f == QLatin1String("helvetica") || f == QLatin1String("ms sans serif"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    return {QStringLiteral("DejaVu Sans")};
}

}  // namespace

QString resolveFontFamily(const QString& family)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    QMutexLocker lock(&mutex);
    if (const auto it = cache.constFind(family); it != cache.constEnd())
        return *it;
    if (!qGuiApp)
        return family;  // no font database yet: do not remember a guess
    // The requested name stays when neither it nor a candidate is installed, which leaves the
    // substitution to Qt.
    QString chosen = family;
    if (!QFontDatabase::hasFamily(family)) {
        for (const QString& c : candidatesFor(family))
            if (QFontDatabase::hasFamily(c)) {
                chosen = c;
                break;
            }
    }
    cache.insert(family, chosen);
    return chosen;
}

QFont toQFont(const FontSpec& fontSpec)
{
    QFont font(resolveFontFamily(fontSpec.family));
    font.setPointSizeF(fontSpec.sizePt > 0 ? fontSpec.sizePt : 8.0);
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

double lineHeightMm(const FontSpec& fontSpec)
{
    // A 10 pt font gives 10 * 1.2 * 0.3528 = 4.23 mm.
    return fontSpec.sizePt * 1.2 * kMmPerPt;
}

double wrappedHeightMm(const QString& text, const FontSpec& fontSpec, double widthMm, Qt::Alignment alignment)
{
    if (text.isEmpty() || widthMm <= 0)
        return lineHeightMm(fontSpec);
    if (!qGuiApp) {
        // Takes a character as half the font size wide. At 10 pt that is 1.76 mm, so a 50 mm box
        // holds 28 characters a line and a text of 60 needs 3 lines.
        const double charWidthMm = fontSpec.sizePt * 0.5 * kMmPerPt;
        const int perLine = std::max(1, int(widthMm / charWidthMm));
        const int lines = int((text.size() + perLine - 1) / perLine);
        return std::max(1, lines) * lineHeightMm(fontSpec);
    }
    // Nothing is drawn on this image; it only gives the metrics their resolution, so that they do
    // not depend on the screen.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    const QFontMetricsF metrics(toQFont(fontSpec), &device);
    const double widthPx = widthMm / 25.4 * kMeasureDpi;
    // The box is made so tall that only its width limits the text.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, widthPx, 1e7), int(alignment) | Qt::TextWordWrap, text);
    return std::max(bounds.height() / kMeasureDpi * 25.4, lineHeightMm(fontSpec));
}

}  // namespace velmora::report
