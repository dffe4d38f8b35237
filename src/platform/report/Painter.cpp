// One drawing routine for every output: preview, printer, PDF and pictures.

#include "platform/report/Report.h"

#include "Fonts.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace velmora::report {

// Items are drawn in list order, so a later one covers an earlier one. Millimetres become device
// pixels through the logical DPI: at 1200 dpi, 10 mm is 10 * 1200 / 25.4 = 472.4 pixels. The
// painter must already be active, since its device sets the scale.
void paintPage(const Page& page, QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    const double pxPerPt = device->logicalDpiY() / 72.0;
    auto toPx = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Primitive& p : page.items) {
        switch (p.kind) {
        case Primitive::Kind::Rect: {
            const QRectF r = toPx(p.rect);
            if (p.fill.isValid())
                painter.fillRect(r, p.fill);
            if (p.border) {
                // Pen widths are in points and never go below one pixel: at 96 dpi a 0.25 pt
                // border works out at 0.33 pixel and is drawn as 1.
                painter.setPen(QPen(p.penColor, std::max(1.0, p.penWidthPt * pxPerPt)));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case Primitive::Kind::Line: {
            QPen pen(p.penColor, std::max(1.0, p.penWidthPt * pxPerPt));
            // Qt's default square cap would lengthen the line by half the pen width at both ends.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(p.rect.left() * sx, p.rect.top() * sy),
                             QPointF(p.rect.right() * sx, p.rect.bottom() * sy));
            break;
        }
        case Primitive::Kind::Text: {
            painter.setFont(toQFont(p.font));
            painter.setPen(p.color);
            int flags = int(p.alignment);
            if (p.wordWrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(toPx(p.rect), flags, p.text);
            break;
        }
        case Primitive::Kind::Image:
            painter.drawImage(toPx(p.rect), p.image);
            break;
        case Primitive::Kind::Picture: {
            if (!p.picture)
                break;
            const QRectF from = p.picture->boundingRect();
            // An empty bounding rectangle would make the scale below divide by zero.
            if (from.isEmpty())
                break;
            // Playing a picture already scales it from its own resolution to the device's.
            const double own = double(device->logicalDpiX()) / p.picture->logicalDpiX();
            const QRectF to = toPx(p.rect);
            painter.save();
            painter.translate(to.topLeft());
            // Stretches the size the picture plays at to the target size. A picture 200 units wide
            // recorded at 96 dpi plays 200 * 12.5 = 2500 pixels wide at 1200 dpi; a 100 mm target
            // is 4724 pixels, so the factor is 1.89.
            painter.scale(to.width() / (from.width() * own), to.height() / (from.height() * own));
            painter.drawPicture(-from.topLeft(), *p.picture);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

QImage renderPage(const Page& page, double dpi)
{
    // At 96 dpi an A4 sheet of 210 x 297 mm rounds to 794 x 1123 pixels.
    const QSize size(int(std::lround(page.sizeMm.width() / 25.4 * dpi)),
                     int(std::lround(page.sizeMm.height() / 25.4 * dpi)));
    QImage image(size, QImage::Format_RGB32);
    // Must be set before painting: paintPage takes its scale from the image's logical DPI, which
    // Qt derives from these values. 96 dpi gives 3780 dots per metre.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(page, painter);
    painter.end();
    return image;
}

}  // namespace velmora::report
