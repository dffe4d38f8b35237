// Templates as JSON bytes, the form the layout manager keeps in the database.

#include "platform/report/Template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace velmora::report {

namespace {

constexpr auto kFormatTag = "velmora-report";
constexpr int kVersion = 1;

struct KindName {
    ElementKind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {ElementKind::Text, "text"},     {ElementKind::Field, "field"},   {ElementKind::Sum, "sum"},
    {ElementKind::System, "system"}, {ElementKind::Line, "line"},     {ElementKind::Rect, "rect"},
    {ElementKind::Image, "image"},   {ElementKind::Region, "region"}, {ElementKind::SubReport, "subreport"},
};

struct SystemName {
    SystemValue value;
    const char* name;
};
constexpr SystemName kSystems[] = {
    {SystemValue::PageNofM, "pageNofM"},
    {SystemValue::PageNumber, "pageNumber"},
    {SystemValue::PageCount, "pageCount"},
};

struct AlignName {
    Qt::AlignmentFlag flag;
    const char* name;
};
constexpr AlignName kAligns[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignRight, "right"},   {Qt::AlignHCenter, "hcenter"}, {Qt::AlignJustify, "justify"},
    {Qt::AlignTop, "top"},   {Qt::AlignBottom, "bottom"}, {Qt::AlignVCenter, "vcenter"},
};

[[noreturn]] void corrupt(const QString& detail)
{
    // The detail quotes the input: kept to one short line.
    QString line = detail.simplified();
    if (line.size() > 200)
        line = line.left(200) + QStringLiteral("…");
    throw ReportError(QStringLiteral("O modelo de relatório está danificado: %1.").arg(line));
}

QJsonArray rectToJson(const QRectF& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QRectF rectFromJson(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        corrupt(QStringLiteral("retângulo sem as quatro medidas"));
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

QString colorToJson(const QColor& c)
{
    if (!c.isValid())
        return {};
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QColor colorFromJson(const QJsonValue& v, const QColor& fallback)
{
    if (!v.isString())
        return fallback;
    const QString s = v.toString();
    if (s.isEmpty())
        return QColor();
    QColor c = QColor::fromString(s);
    if (!c.isValid())
        corrupt(QStringLiteral("cor inválida \"%1\"").arg(s));
    return c;
}

QString alignToJson(Qt::Alignment a)
{
    QStringList parts;
    for (const AlignName& n : kAligns)
        if (a & n.flag)
            parts << QString::fromLatin1(n.name);
    return parts.join(QLatin1Char('|'));
}

Qt::Alignment alignFromJson(const QJsonValue& v)
{
    if (!v.isString())
        return Qt::AlignLeft | Qt::AlignTop;
    Qt::Alignment a;
    for (const QString& part : v.toString().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool known = false;
        for (const AlignName& n : kAligns)
            if (part == QLatin1String(n.name)) {
                a |= n.flag;
                known = true;
            }
        if (!known)
            corrupt(QStringLiteral("alinhamento desconhecido \"%1\"").arg(part));
    }
    return a;
}

QJsonObject fontToJson(const FontSpec& f)
{
    QJsonObject o{{"family", f.family}, {"size", f.sizePt}};
    if (f.bold)
        o["bold"] = true;
    if (f.italic)
        o["italic"] = true;
    if (f.underline)
        o["underline"] = true;
    return o;
}

FontSpec fontFromJson(const QJsonValue& v)
{
    FontSpec f;
    if (!v.isObject())
        return f;
    const QJsonObject o = v.toObject();
    f.family = o.value("family").toString(f.family);
    f.sizePt = o.value("size").toDouble(f.sizePt);
    f.bold = o.value("bold").toBool(false);
    f.italic = o.value("italic").toBool(false);
    f.underline = o.value("underline").toBool(false);
    return f;
}

QJsonObject templateToJson(const Template& t);
Template templateFromJson(const QJsonObject& o);

QJsonObject elementToJson(const Element& e)
{
    QJsonObject o;
    for (const KindName& k : kKinds)
        if (k.kind == e.kind)
            o["kind"] = QString::fromLatin1(k.name);
    o["name"] = e.name;
    o["rect"] = rectToJson(e.rect);
    if (!e.visible)
        o["visible"] = false;
    switch (e.kind) {
    case ElementKind::Text:
    case ElementKind::Field:
    case ElementKind::Sum:
    case ElementKind::System:
        if (!e.text.isEmpty())
            o["text"] = e.text;
        if (!e.dataSource.isEmpty())
            o["dataSource"] = e.dataSource;
        if (!e.field.isEmpty())
            o["field"] = e.field;
        if (!e.format.isEmpty())
            o["format"] = e.format;
        if (!e.sumGroup.isEmpty())
            o["sumGroup"] = e.sumGroup;
        if (e.kind == ElementKind::System)
            for (const SystemName& s : kSystems)
                if (s.value == e.system)
                    o["system"] = QString::fromLatin1(s.name);
        o["font"] = fontToJson(e.font);
        o["align"] = alignToJson(e.alignment);
        if (e.wordWrap)
            o["wrap"] = true;
        o["color"] = colorToJson(e.color);
        break;
    case ElementKind::Line:
    case ElementKind::Rect:
    case ElementKind::Region:
        o["pen"] = e.penWidthPt;
        o["penColor"] = colorToJson(e.penColor);
        if (e.kind != ElementKind::Line) {
            o["fill"] = colorToJson(e.fill);
            o["border"] = e.border;
        }
        if (e.kind == ElementKind::Region) {
            QJsonArray children;
            for (const Element& c : e.children)
                children.append(elementToJson(c));
            o["children"] = children;
        }
        break;
    case ElementKind::Image:
        if (!e.dataSource.isEmpty())
            o["dataSource"] = e.dataSource;
        o["field"] = e.field;
        break;
    case ElementKind::SubReport:
        o["dataSource"] = e.dataSource;
        if (const Template* sub = e.subTemplate())
            o["report"] = templateToJson(*sub);
        break;
    }
    return o;
}

Element elementFromJson(const QJsonValue& v)
{
    if (!v.isObject())
        corrupt(QStringLiteral("elemento que não é um objeto"));
    const QJsonObject o = v.toObject();
    Element e;
    const QString kind = o.value("kind").toString();
    bool known = false;
    for (const KindName& k : kKinds)
        if (kind == QLatin1String(k.name)) {
            e.kind = k.kind;
            known = true;
        }
    if (!known)
        corrupt(QStringLiteral("tipo de elemento desconhecido \"%1\"").arg(kind));
    e.name = o.value("name").toString();
    e.rect = rectFromJson(o.value("rect"));
    e.visible = o.value("visible").toBool(true);
    e.text = o.value("text").toString();
    e.dataSource = o.value("dataSource").toString();
    e.field = o.value("field").toString();
    e.format = o.value("format").toString();
    e.sumGroup = o.value("sumGroup").toString();
    if (o.contains("system")) {
        const QString s = o.value("system").toString();
        bool found = false;
        for (const SystemName& n : kSystems)
            if (s == QLatin1String(n.name)) {
                e.system = n.value;
                found = true;
            }
        if (!found)
            corrupt(QStringLiteral("variável de sistema desconhecida \"%1\"").arg(s));
    }
    e.font = fontFromJson(o.value("font"));
    e.alignment = alignFromJson(o.value("align"));
    e.wordWrap = o.value("wrap").toBool(false);
    e.color = colorFromJson(o.value("color"), Qt::black);
    e.penWidthPt = o.value("pen").toDouble(0.75);
    e.penColor = colorFromJson(o.value("penColor"), Qt::black);
    e.fill = colorFromJson(o.value("fill"), QColor());
    e.border = o.value("border").toBool(e.kind != ElementKind::Region);
    for (const QJsonValue& c : o.value("children").toArray())
        e.children.push_back(elementFromJson(c));
    if (e.kind == ElementKind::SubReport) {
        if (!o.value("report").isObject())
            corrupt(QStringLiteral("sub-relatório \"%1\" sem modelo").arg(e.name));
        e.subReport.push_back(templateFromJson(o.value("report").toObject()));
    }
    return e;
}

QJsonObject bandToJson(const Band& b)
{
    QJsonObject o{{"name", b.name}, {"height", b.height}};
    if (!b.visible)
        o["visible"] = false;
    QJsonArray elements;
    for (const Element& e : b.elements)
        elements.append(elementToJson(e));
    o["elements"] = elements;
    return o;
}

void bandFromJson(const QJsonValue& v, Band& b)
{
    if (v.isUndefined())
        return;  // an absent band stays as the default one
    if (!v.isObject())
        corrupt(QStringLiteral("faixa que não é um objeto"));
    const QJsonObject o = v.toObject();
    b.name = o.value("name").toString(b.name);
    b.height = o.value("height").toDouble(0);
    b.visible = o.value("visible").toBool(true);
    b.elements.clear();
    for (const QJsonValue& e : o.value("elements").toArray())
        b.elements.push_back(elementFromJson(e));
}

QJsonObject templateToJson(const Template& t)
{
    QJsonObject page{
        {"paperWidth", t.page.paperWidthMm},     {"paperHeight", t.page.paperHeightMm},
        {"landscape", t.page.landscape},         {"marginLeft", t.page.marginLeftMm},
        {"marginTop", t.page.marginTopMm},       {"marginRight", t.page.marginRightMm},
        {"marginBottom", t.page.marginBottomMm},
    };
    QJsonArray groups;
    for (const Group& g : t.groups)
        groups.append(QJsonObject{
            {"name", g.name},
            {"field", g.field},
            {"newPage", g.newPage},
            {"keepTogether", g.keepTogether},
            {"header", bandToJson(g.header)},
            {"footer", bandToJson(g.footer)},
        });
    return QJsonObject{
        {"name", t.name},
        {"page", page},
        {"noDataText", t.noDataText},
        {"pageHeader", bandToJson(t.pageHeader)},
        {"groups", groups},
        {"detail", bandToJson(t.detail)},
        {"summary", bandToJson(t.summary)},
        {"pageFooter", bandToJson(t.pageFooter)},
    };
}

Template templateFromJson(const QJsonObject& o)
{
    Template t;
    t.name = o.value("name").toString();
    const QJsonObject page = o.value("page").toObject();
    t.page.paperWidthMm = page.value("paperWidth").toDouble(t.page.paperWidthMm);
    t.page.paperHeightMm = page.value("paperHeight").toDouble(t.page.paperHeightMm);
    t.page.landscape = page.value("landscape").toBool(false);
    t.page.marginLeftMm = page.value("marginLeft").toDouble(t.page.marginLeftMm);
    t.page.marginTopMm = page.value("marginTop").toDouble(t.page.marginTopMm);
    t.page.marginRightMm = page.value("marginRight").toDouble(t.page.marginRightMm);
    t.page.marginBottomMm = page.value("marginBottom").toDouble(t.page.marginBottomMm);
    if (t.page.paperWidthMm <= 0 || t.page.paperHeightMm <= 0)
        corrupt(QStringLiteral("tamanho de página inválido"));
    t.noDataText = o.value("noDataText").toString(t.noDataText);
    bandFromJson(o.value("pageHeader"), t.pageHeader);
    for (const QJsonValue& gv : o.value("groups").toArray()) {
        const QJsonObject go = gv.toObject();
        Group& g = t.addGroup(go.value("name").toString(), go.value("field").toString());
        if (g.field.isEmpty())
            corrupt(QStringLiteral("grupo \"%1\" sem campo de quebra").arg(g.name));
        g.newPage = go.value("newPage").toBool(false);
        g.keepTogether = go.value("keepTogether").toBool(false);
        bandFromJson(go.value("header"), g.header);
        bandFromJson(go.value("footer"), g.footer);
    }
    bandFromJson(o.value("detail"), t.detail);
    bandFromJson(o.value("summary"), t.summary);
    bandFromJson(o.value("pageFooter"), t.pageFooter);
    return t;
}

}  // namespace

QByteArray Template::save() const
{
    QJsonObject root = templateToJson(*this);
    root["format"] = QString::fromLatin1(kFormatTag);
    root["version"] = kVersion;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Template::isTemplate(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return doc.isObject() && doc.object().value("format").toString() == QLatin1String(kFormatTag);
    // Damaged JSON is still ours when the tag survived: the member as save() writes it,
    // blanks around the colon allowed.
    static const QRegularExpression kTagMember(
        QStringLiteral("\"format\"\\s*:\\s*\"%1\"").arg(QLatin1String(kFormatTag)));
    return kTagMember.match(QString::fromUtf8(bytes)).hasMatch();
}

Template Template::load(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        corrupt(QStringLiteral("%1 na posição %2").arg(error.errorString()).arg(error.offset));
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value("format").toString() != QLatin1String(kFormatTag))
        throw ReportError(QStringLiteral("Os dados informados não são um modelo de relatório."));
    const int version = root.value("version").toInt(0);
    if (version < 1 || version > kVersion)
        throw ReportError(
            QStringLiteral("O modelo de relatório está na versão %1, que este programa não lê.").arg(version));
    return templateFromJson(root);
}

}  // namespace velmora::report
