/*
 * Builds report templates in memory and looks things up in them by name. A template owns bands,
 * bands own elements, and an element may own child elements or a nested template, so an element
 * search passes from template to element and back into nested templates. The factories fill in
 * what their kind needs and leave the other members at their defaults. The add functions return
 * references into vectors, and a later addition to the same vector may move its contents, so
 * finish with a reference before adding a sibling.
 */
#include "platform/report/Template.h"

namespace velmora::report {

FontSpec FontSpec::of(const QString& family, double sizePt, bool bold, bool italic)
{
    FontSpec f;
    f.family = family;
    f.sizePt = sizePt;
    f.bold = bold;
    f.italic = italic;
    return f;
}

namespace {

// Common part of the four text kinds. AlignRight alone becomes AlignRight | AlignTop, while
// AlignRight | AlignVCenter is kept as given.
Element textLike(ElementKind kind, const QString& name, const QRectF& rect, const FontSpec& font,
                 Qt::Alignment alignment)
{
    Element e;
    e.kind = kind;
    e.name = name;
    e.rect = rect;
    e.font = font;
    // A bare horizontal flag means "top of the box", as the layouts are written.
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignTop;
    e.alignment = alignment;
    return e;
}

}  // namespace

Element Element::makeText(const QString& name, const QRectF& rect, const QString& text, const FontSpec& font,
                          Qt::Alignment alignment)
{
    Element e = textLike(ElementKind::Text, name, rect, font, alignment);
    e.text = text;
    return e;
}

// dataSource stays empty here; chain from() on the result to read from a named table.
Element Element::makeField(const QString& name, const QRectF& rect, const QString& field, const FontSpec& font,
                           Qt::Alignment alignment, const QString& format)
{
    Element e = textLike(ElementKind::Field, name, rect, font, alignment);
    e.field = field;
    e.format = format;
    return e;
}

Element Element::makeSum(const QString& name, const QRectF& rect, const QString& field, const QString& sumGroup,
                         const FontSpec& font, Qt::Alignment alignment, const QString& format)
{
    Element e = textLike(ElementKind::Sum, name, rect, font, alignment);
    e.field = field;
    e.sumGroup = sumGroup;
    e.format = format;
    return e;
}

Element Element::makeSystem(const QString& name, const QRectF& rect, SystemValue value, const FontSpec& font,
                            Qt::Alignment alignment)
{
    Element e = textLike(ElementKind::System, name, rect, font, alignment);
    e.system = value;
    return e;
}

Element Element::makeHLine(const QString& name, double x, double y, double length, double penWidthPt)
{
    Element e;
    e.kind = ElementKind::Line;
    e.name = name;
    // A zero height makes the line horizontal, running right from x; makeVLine() has zero width
    // instead and runs down from y.
    e.rect = QRectF(x, y, length, 0);
    e.penWidthPt = penWidthPt;
    return e;
}

Element Element::makeVLine(const QString& name, double x, double y, double length, double penWidthPt)
{
    Element e;
    e.kind = ElementKind::Line;
    e.name = name;
    e.rect = QRectF(x, y, 0, length);
    e.penWidthPt = penWidthPt;
    return e;
}

Element Element::makeRect(const QString& name, const QRectF& rect, const QColor& fill, bool border)
{
    Element e;
    e.kind = ElementKind::Rect;
    e.name = name;
    e.rect = rect;
    e.fill = fill;
    e.border = border;
    return e;
}

Element Element::makeImage(const QString& name, const QRectF& rect, const QString& dataSource, const QString& field)
{
    Element e;
    e.kind = ElementKind::Image;
    e.name = name;
    e.rect = rect;
    e.dataSource = dataSource;
    e.field = field;
    return e;
}

Element Element::makeRegion(const QString& name, const QRectF& rect)
{
    // Goes to the longer overload, whose border default is false, so the region has no outline
    // even though a plain Element starts with border set to true.
    return makeRegion(name, rect, {});
}

Element Element::makeRegion(const QString& name, const QRectF& rect, std::vector<Element> children, bool border)
{
    Element e;
    e.kind = ElementKind::Region;
    e.name = name;
    e.rect = rect;
    e.children = std::move(children);
    e.border = border;
    return e;
}

Element Element::makeSubReport(const QString& name, const QRectF& rect, const QString& dataSource, Template report)
{
    Element e;
    e.kind = ElementKind::SubReport;
    e.name = name;
    e.rect = rect;
    e.dataSource = dataSource;
    // The vector gets exactly one template, the one subTemplate() hands out. For elements without
    // a nested template that method returns null.
    e.subReport.push_back(std::move(report));
    return e;
}

Element& Element::add(Element child)
{
    children.push_back(std::move(child));
    return children.back();
}

Template* Element::subTemplate()
{
    return subReport.empty() ? nullptr : &subReport.front();
}

const Template* Element::subTemplate() const
{
    return subReport.empty() ? nullptr : &subReport.front();
}

// Depth first: the element itself, its children, then any nested template, and the first hit wins
// when names repeat. An empty name matches the first unnamed element reached.
Element* Element::find(const QString& elementName)
{
    if (name.compare(elementName, Qt::CaseInsensitive) == 0)
        return this;
    for (Element& child : children)
        if (Element* hit = child.find(elementName))
            return hit;
    for (Template& sub : subReport)
        if (Element* hit = sub.findElement(elementName))
            return hit;
    return nullptr;
}

// The reference is to the stored element, so band.add(...).wrapped() changes the one in the band,
// not a copy.
Element& Band::add(Element element)
{
    elements.push_back(std::move(element));
    return elements.back();
}

// The paper size is left at its upright default of 210 x 297; landscape just sets the flag that
// pageSizeMm() applies.
PageSetup PageSetup::a4(bool landscape, double marginMm)
{
    PageSetup p;
    p.landscape = landscape;
    p.marginLeftMm = p.marginTopMm = p.marginRightMm = p.marginBottomMm = marginMm;
    return p;
}

QSizeF PageSetup::pageSizeMm() const
{
    return landscape ? QSizeF(paperHeightMm, paperWidthMm) : QSizeF(paperWidthMm, paperHeightMm);
}

QRectF PageSetup::printableMm() const
{
    const QSizeF size = pageSizeMm();
    // Margins belong to the sheet as turned and are not swapped with it. Landscape A4 with 6.35 mm
    // margins leaves 284.3 x 197.3.
    return QRectF(marginLeftMm, marginTopMm, size.width() - marginLeftMm - marginRightMm,
                  size.height() - marginTopMm - marginBottomMm);
}

// Appending makes the new group the innermost. A group "City" gets the bands "CityHeader" and
// "CityFooter", the names findBand() looks for.
Group& Template::addGroup(const QString& groupName, const QString& field)
{
    Group g;
    g.name = groupName;
    g.field = field;
    g.header.name = groupName + QStringLiteral("Header");
    g.footer.name = groupName + QStringLiteral("Footer");
    groups.push_back(std::move(g));
    return groups.back();
}

// Footers run in reverse so that inner groups close before outer ones. With A around B: page
// header, A header, B header, detail, B footer, A footer, summary, page footer. The pointers lead
// into this template, and adding a group can invalidate those to group bands.
std::vector<Band*> Template::bands()
{
    std::vector<Band*> out{&pageHeader};
    for (Group& g : groups)
        out.push_back(&g.header);
    out.push_back(&detail);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        out.push_back(&it->footer);
    out.push_back(&summary);
    out.push_back(&pageFooter);
    return out;
}

std::vector<const Band*> Template::bands() const
{
    std::vector<const Band*> out;
    // Reuses the other overload to keep a single definition of the order; that overload only
    // collects addresses, so casting const away changes nothing.
    for (Band* b : const_cast<Template*>(this)->bands())
        out.push_back(b);
    return out;
}

// Searches in the order of bands(), so with a repeated name a page header element is found before
// one in the detail. Unlike findBand(), this also descends into nested templates.
Element* Template::findElement(const QString& elementName)
{
    for (Band* band : bands())
        for (Element& e : band->elements)
            if (Element* hit = e.find(elementName))
                return hit;
    return nullptr;
}

const Element* Template::findElement(const QString& elementName) const
{
    return const_cast<Template*>(this)->findElement(elementName);
}

Band* Template::findBand(const QString& bandName)
{
    for (Band* band : bands())
        if (band->name.compare(bandName, Qt::CaseInsensitive) == 0)
            return band;
    return nullptr;
}

Group* Template::findGroup(const QString& groupName)
{
    const int i = groupIndex(groupName);
    return i < 0 ? nullptr : &groups[std::size_t(i)];
}

// The index is also the nesting depth, 0 being the outermost group. Names ignore case, and the
// first of two equal names is returned.
int Template::groupIndex(const QString& groupName) const
{
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name.compare(groupName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

}  // namespace velmora::report
