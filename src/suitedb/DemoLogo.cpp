#include "DemoLogo.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace velmora::suitedb::detail {

namespace {

QPainterPath shieldPath(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.top() + r.height() * 0.55);
    path.cubicTo(r.right(), r.top() + r.height() * 0.85, r.center().x() + r.width() * 0.2,
                 r.bottom() - r.height() * 0.05, r.center().x(), r.bottom());
    path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.05, r.left(),
                 r.top() + r.height() * 0.85, r.left(), r.top() + r.height() * 0.55);
    path.closeSubpath();
    return path;
}

QPolygonF star(QPointF centre, double outer, double inner)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = (i % 2 == 0) ? outer : inner;
        points << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    return points;
}

}  // namespace

QByteArray demoLogoPng(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;

        // Mural crown above the shield.
        p.setPen(QPen(QColor(90, 70, 20), s * 0.01));
        p.setBrush(QColor(212, 175, 55));
        const QRectF crown(s * 0.22, s * 0.03, s * 0.56, s * 0.13);
        p.drawRect(crown);
        for (int i = 0; i < 5; ++i) {
            const double w = crown.width() / 5;
            p.drawRect(QRectF(crown.left() + i * w + w * 0.15, crown.top() - s * 0.035, w * 0.7, s * 0.04));
        }

        // Shield: blue field, silver band, green base.
        const QRectF shield(s * 0.14, s * 0.18, s * 0.72, s * 0.78);
        const QPainterPath outline = shieldPath(shield);
        QLinearGradient field(shield.topLeft(), shield.bottomLeft());
        field.setColorAt(0, QColor(30, 80, 160));
        field.setColorAt(1, QColor(15, 45, 110));
        p.setPen(Qt::NoPen);
        p.setBrush(field);
        p.drawPath(outline);

        p.save();
        p.setClipPath(outline);
        p.setBrush(QColor(40, 140, 70));
        p.drawRect(QRectF(shield.left(), shield.top() + shield.height() * 0.68, shield.width(), shield.height()));
        p.setBrush(QColor(235, 235, 240));
        p.drawRect(
            QRectF(shield.left(), shield.top() + shield.height() * 0.60, shield.width(), shield.height() * 0.08));
        p.restore();

        // A white disc with the red cross of health.
        const QPointF centre(shield.center().x(), shield.top() + shield.height() * 0.33);
        p.setBrush(Qt::white);
        p.drawEllipse(centre, s * 0.16, s * 0.16);
        p.setBrush(QColor(200, 30, 40));
        const double arm = s * 0.045;
        const double len = s * 0.12;
        p.drawRect(QRectF(centre.x() - arm, centre.y() - len, 2 * arm, 2 * len));
        p.drawRect(QRectF(centre.x() - len, centre.y() - arm, 2 * len, 2 * arm));

        // Stars on the base.
        p.setBrush(QColor(212, 175, 55));
        for (int i = -1; i <= 1; ++i)
            p.drawPolygon(star(QPointF(shield.center().x() + i * s * 0.14, shield.top() + shield.height() * 0.78),
                               s * 0.04, s * 0.017));

        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(212, 175, 55), s * 0.02));
        p.drawPath(outline);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace velmora::suitedb::detail
