#pragma once
// What a layout run produces: pages of positioned primitives, in millimetres from the
// top-left corner of the sheet. Tests read them; paintPage draws them.

#include "platform/report/Template.h"

#include <QImage>
#include <QPicture>
#include <QSizeF>

#include <memory>
#include <vector>

namespace velmora::report {

struct Primitive {
    enum class Kind { Text, Line, Rect, Image, Picture };
    Kind kind = Kind::Text;
    QRectF rect;  // mm on the sheet; a line runs from topLeft() to bottomRight()

    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    QColor color = Qt::black;

    double penWidthPt = 0;  // Line, Rect
    QColor penColor;
    QColor fill;          // Rect: invalid = none
    bool border = false;  // Rect

    QImage image;                             // Image: already fitted to rect
    std::shared_ptr<const QPicture> picture;  // Picture: a recorded drawing, its bounding rect scaled to rect

    QString element;  // name of the element that made it
    QString band;     // band name; sub-report bands as "<sub-report>.<band>"
    int row = -1;     // 0-based row of the band's table; -1 when none
};

struct Page {
    int number = 0;  // 1-based
    QSizeF sizeMm;
    std::vector<Primitive> items;  // in painting order

    // Primitives made by the element with this name (case-insensitive).
    std::vector<const Primitive*> byElement(const QString& elementName) const;
    std::vector<const Primitive*> byBand(const QString& bandName) const;
    std::vector<const Primitive*> texts() const;
    // The first text of that element, or an empty string.
    QString textOf(const QString& elementName) const;
};

struct Document {
    std::vector<Page> pages;
    bool noData = false;  // the rows were empty: the pages carry the no-data message

    int pageCount() const { return int(pages.size()); }
};

}  // namespace velmora::report
