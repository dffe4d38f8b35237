#pragma once
// The report template: page set-up, bands and the elements inside them. A plain value
// type: copy it, change it, save it to bytes and load it back. Behaviour that is code
// (before-print hooks) lives in Report and attaches by band name, so it is never saved.
//
// Every position and size is in millimetres; an element's rect is relative to the
// top-left corner of its band (or of its region), and a band's left edge is the left
// margin of the page.

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/error/Error.h"

#include <stdexcept>
#include <vector>

namespace velmora::report {

// Errors of the engine; message() is Portuguese and can be shown to the user as is.
class ReportError : public velmora::Error {
public:
    explicit ReportError(const QString& message, ErrorCategory category = ErrorCategory::Internal)
        : velmora::Error(category, message)
    {}
};

struct FontSpec {
    QString family = QStringLiteral("Roman 20cpi");  // printer names are mapped when painting
    double sizePt = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    static FontSpec of(const QString& family, double sizePt, bool bold = false, bool italic = false);
    bool operator==(const FontSpec&) const = default;
};

enum class ElementKind {
    Text,       // fixed text
    Field,      // a field's value, through an optional display format
    Sum,        // the sum of a field over the rows of a group (or of the whole report)
    System,     // page number / page count
    Line,       // from rect.topLeft() to rect.bottomRight(): height 0 = horizontal
    Rect,       // outline and/or fill
    Image,      // picture held in a blob field, centred in rect, aspect kept
    Region,     // a box holding child elements (positions relative to the region)
    SubReport,  // another template run over another table; its band grows to fit
};

enum class SystemValue { PageNofM, PageNumber, PageCount };

struct Template;

struct Element {
    ElementKind kind = ElementKind::Text;
    QString name;  // found by Template::findElement (case-insensitive)
    QRectF rect;   // mm; a text with height 0 takes one line of its font
    bool visible = true;

    // Text, Field, Sum, System
    QString text;        // Text: what it prints
    QString dataSource;  // Field/Image: a named table; empty = the rows of its report
    QString field;       // Field, Sum, Image
    QString format;      // display format for numbers ("#,0.00;-#,0.00", "0.00 %")
    QString sumGroup;    // Sum: group whose rows add up; empty = every row
    SystemValue system = SystemValue::PageNofM;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;  // wraps inside rect's width and grows downwards
    QColor color = Qt::black;

    // Line, Rect, Region
    double penWidthPt = 0.75;
    QColor penColor = Qt::black;
    QColor fill;         // invalid = no fill
    bool border = true;  // Rect and Region: draw the outline

    std::vector<Element> children;    // Region
    std::vector<Template> subReport;  // SubReport: exactly one template

    static Element makeText(const QString& name, const QRectF& rect, const QString& text, const FontSpec& font = {},
                            Qt::Alignment alignment = Qt::AlignLeft);
    static Element makeField(const QString& name, const QRectF& rect, const QString& field, const FontSpec& font = {},
                             Qt::Alignment alignment = Qt::AlignLeft, const QString& format = {});
    static Element makeSum(const QString& name, const QRectF& rect, const QString& field, const QString& sumGroup,
                           const FontSpec& font = {}, Qt::Alignment alignment = Qt::AlignRight,
                           const QString& format = {});
    static Element makeSystem(const QString& name, const QRectF& rect, SystemValue value, const FontSpec& font = {},
                              Qt::Alignment alignment = Qt::AlignRight);
    static Element makeHLine(const QString& name, double x, double y, double length, double penWidthPt = 0.75);
    static Element makeVLine(const QString& name, double x, double y, double length, double penWidthPt = 0.75);
    static Element makeRect(const QString& name, const QRectF& rect, const QColor& fill = {}, bool border = true);
    static Element makeImage(const QString& name, const QRectF& rect, const QString& dataSource, const QString& field);
    // An overload rather than a default `children = {}`: that default makes clang 14
    // (libstdc++ 12, C++20) need Template complete here, and the fuzz targets build the
    // layout reader with clang.
    static Element makeRegion(const QString& name, const QRectF& rect);
    static Element makeRegion(const QString& name, const QRectF& rect, std::vector<Element> children,
                              bool border = false);
    static Element makeSubReport(const QString& name, const QRectF& rect, const QString& dataSource, Template report);

    // Fluent helpers for the common tweaks.
    Element& from(const QString& source)
    {
        dataSource = source;
        return *this;
    }
    Element& hidden()
    {
        visible = false;
        return *this;
    }
    Element& wrapped()
    {
        wordWrap = true;
        return *this;
    }

    Element& add(Element child);  // Region: appends a child
    Template* subTemplate();      // SubReport: its template, else null
    const Template* subTemplate() const;
    Element* find(const QString& elementName);  // itself or any descendant
};

struct Band {
    QString name;       // hooks attach by this name
    double height = 0;  // mm; grows to fit its content
    bool visible = true;
    std::vector<Element> elements;  // painted in this order (put shading first)

    Element& add(Element element);
    bool isEmpty() const { return height <= 0 && elements.empty(); }
};

struct Group {
    QString name;               // sums name their group by this
    QString field;              // a new group starts when this field's value changes
    bool newPage = false;       // every group starts on a new page
    bool keepTogether = false;  // moved to the next page when it does not fit and a page would hold it
    Band header;                // printed once per group, not repeated on following pages
    Band footer;
};

struct PageSetup {
    double paperWidthMm = 210.0;  // portrait size of the sheet
    double paperHeightMm = 297.0;
    bool landscape = false;
    double marginLeftMm = 6.35;
    double marginTopMm = 6.35;
    double marginRightMm = 6.35;
    double marginBottomMm = 6.35;

    static PageSetup a4(bool landscape, double marginMm = 6.35);
    QSizeF pageSizeMm() const;   // oriented
    QRectF printableMm() const;  // inside the margins
    bool operator==(const PageSetup&) const = default;
};

struct Template {
    QString name;
    PageSetup page;
    QString noDataText = QStringLiteral("Não há dados para imprimir.");
    Band pageHeader{QStringLiteral("pageHeader"), 0, true, {}};
    std::vector<Group> groups;  // outermost first; an outer break also breaks the inner groups
    Band detail{QStringLiteral("detail"), 0, true, {}};
    Band summary{QStringLiteral("summary"), 0, true, {}};  // once, after the last row
    Band pageFooter{QStringLiteral("pageFooter"), 0, true, {}};

    // Adds an innermost group; its bands are named <name>Header and <name>Footer.
    Group& addGroup(const QString& groupName, const QString& field);

    Element* findElement(const QString& elementName);  // every band, region and sub-report
    const Element* findElement(const QString& elementName) const;
    Band* findBand(const QString& bandName);  // this template's own bands
    Group* findGroup(const QString& groupName);
    int groupIndex(const QString& groupName) const;  // -1 when absent
    std::vector<Band*> bands();                      // in print order
    std::vector<const Band*> bands() const;

    // JSON bytes; load throws ReportError with a Portuguese message on bad input.
    QByteArray save() const;
    static Template load(const QByteArray& bytes);
    // Whether the bytes carry this engine's format tag: a template (perhaps damaged, or of
    // a newer version) rather than another program's data. Decided by the tag alone: a
    // JSON object whose "format" is the tag, or, when the JSON is broken, that member's
    // text still present in the bytes.
    static bool isTemplate(const QByteArray& bytes);
};

}  // namespace velmora::report
