#include "statements/print/LayoutCheck.h"

#include "statements/print/Layouts.h"
#include "statements/print/QuadroReport.h"

#include <QDate>
#include <QSet>

#include <cmath>

namespace velmora::statements::print {

namespace {

// Sizes a statement's layout keeps to; beyond them the print cannot come out on paper.
constexpr double kMinPaperMm = 50.0;
constexpr double kMaxPaperMm = 1200.0;  // A0's long edge is 1189 mm
constexpr double kMaxFontPt = 144.0;
constexpr double kMaxPenPt = 20.0;
constexpr double kToleranceMm = 0.5;  // rounding of positions typed in the designer

[[noreturn]] void refuse(int quadro, const QString& why)
{
    throw report::ReportError(QStringLiteral("O layout não serve para o QUADRO %1: %2.").arg(quadro).arg(why),
                              ErrorCategory::InvalidInput);
}

bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

QString mm(double v)
{
    return QString::number(v, 'f', 1);
}

// Sizes against the sheet, before anything is laid out: a font of a million points or a
// band taller than the page would make every print fail, or take forever.
class SizeCheck {
public:
    SizeCheck(int quadro, const report::PageSetup& page) : quadro_(quadro)
    {
        const QSizeF paper = page.pageSizeMm();
        if (!finite({page.paperWidthMm, page.paperHeightMm}) || page.paperWidthMm < kMinPaperMm
            || page.paperHeightMm < kMinPaperMm || page.paperWidthMm > kMaxPaperMm || page.paperHeightMm > kMaxPaperMm)
            refuse(quadro_, QStringLiteral("o papel de %1 x %2 mm está fora dos limites (%3 a %4 mm)")
                                .arg(mm(page.paperWidthMm), mm(page.paperHeightMm), mm(kMinPaperMm), mm(kMaxPaperMm)));
        const QRectF printable = page.printableMm();
        if (!finite({page.marginLeftMm, page.marginTopMm, page.marginRightMm, page.marginBottomMm})
            || page.marginLeftMm < 0 || page.marginTopMm < 0 || page.marginRightMm < 0 || page.marginBottomMm < 0
            || printable.width() <= 0 || printable.height() <= 0)
            refuse(
                quadro_,
                QStringLiteral("as margens passam do papel de %1 x %2 mm").arg(mm(paper.width()), mm(paper.height())));
        paper_ = paper;
        printableHeight_ = printable.height();
    }

    void templateAt(const report::Template& t, double left)
    {
        for (const report::Band* band : t.bands()) {
            if (!finite({band->height}) || band->height < 0 || band->height > printableHeight_ + kToleranceMm)
                refuse(quadro_, QStringLiteral("a faixa \"%1\" tem %2 mm de altura; a página tem %3 mm para imprimir")
                                    .arg(band->name, mm(band->height), mm(printableHeight_)));
            for (const report::Element& e : band->elements)
                element(e, left);
        }
    }

private:
    // `left`: where the element's parent starts, in mm from the sheet's left edge.
    void element(const report::Element& e, double left)
    {
        const QRectF r = e.rect;
        const QString name = QStringLiteral("o elemento \"%1\"").arg(e.name);
        if (!finite({r.x(), r.y(), r.width(), r.height(), e.font.sizePt, e.penWidthPt}) || r.width() < 0
            || r.height() < 0 || left + r.x() < -kToleranceMm || left + r.right() > paper_.width() + kToleranceMm
            || r.y() < -kToleranceMm || r.bottom() > printableHeight_ + kToleranceMm)
            refuse(quadro_, name + QStringLiteral(" sai do papel"));
        if (e.font.sizePt <= 0 || e.font.sizePt > kMaxFontPt)
            refuse(quadro_, name
                                + QStringLiteral(" tem fonte de %1 pt; o tamanho vai de mais de 0 a %2 pt")
                                      .arg(e.font.sizePt)
                                      .arg(kMaxFontPt));
        if (e.penWidthPt < 0 || e.penWidthPt > kMaxPenPt)
            refuse(quadro_,
                   name + QStringLiteral(" tem traço de %1 pt; o limite é %2 pt").arg(e.penWidthPt).arg(kMaxPenPt));
        for (const report::Element& child : e.children)
            element(child, left + r.x());
        for (const report::Template& sub : e.subReport)
            templateAt(sub, left + r.x());
    }

    int quadro_;
    QSizeF paper_;
    double printableHeight_ = 0;
};

QVariant sampleValue(ds::FieldType type)
{
    // "1" in every text too: group fields and hooks compare codes (Quadro 2's title
    // shows for QUADRO 1).
    switch (type) {
    case ds::FieldType::String:
    case ds::FieldType::Memo:
        return QStringLiteral("1");
    case ds::FieldType::Int32:
        return 1;
    case ds::FieldType::Int64:
        return qlonglong(1);
    case ds::FieldType::Double:
    case ds::FieldType::Decimal:
        return 1.0;
    case ds::FieldType::Boolean:
        return false;
    case ds::FieldType::Date:
        return QDate(2025, 1, 1);
    case ds::FieldType::DateTime:
        return QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    case ds::FieldType::Blob:
        return QVariant();
    }
    return QVariant();
}

// Three rows: the detail repeats (Quadro 3's shading shows on every other row).
void fillSample(ds::MemTable& table, const std::vector<ds::FieldDef>& fields)
{
    table.clearFields();
    for (const ds::FieldDef& f : fields)
        table.addField(f);
    table.createDataSet();
    QVariantList values;
    for (const ds::FieldDef& f : fields)
        values << sampleValue(f.type);
    for (int i = 0; i < 3; ++i)
        table.appendRecord(values);
    table.first();
}

void sampleHeader(ds::MemTable& cliente, ds::MemTable& logo)
{
    std::vector<ds::FieldDef> fields;
    for (const char* name : {"CLNT1", "ENDERE", "CGC", "MEXER"})
        fields.push_back({QLatin1String(name), ds::FieldType::String, 60});
    fillSample(cliente, fields);
    fillSample(logo, {{QStringLiteral("LOGO"), ds::FieldType::Blob}});
}

// The names of the elements that print the statement's own rows (not the header's tables).
void dataElements(const std::vector<report::Element>& elements, QSet<QString>& out)
{
    for (const report::Element& e : elements) {
        const bool header = e.dataSource.compare(kCliente, Qt::CaseInsensitive) == 0
                            || e.dataSource.compare(kLogotipo, Qt::CaseInsensitive) == 0;
        if ((e.kind == report::ElementKind::Field || e.kind == report::ElementKind::Sum) && !header
            && !e.name.isEmpty())
            out.insert(e.name.toLower());
        dataElements(e.children, out);
        for (const report::Template& sub : e.subReport)
            for (const report::Band* band : sub.bands())
                dataElements(band->elements, out);
    }
}

bool onSheet(const report::Primitive& p, const QSizeF& sheet)
{
    const QRectF r = p.rect.normalized();
    return finite({r.left(), r.top(), r.right(), r.bottom()}) && r.left() >= -kToleranceMm && r.top() >= -kToleranceMm
           && r.right() <= sheet.width() + kToleranceMm && r.bottom() <= sheet.height() + kToleranceMm;
}

}  // namespace

void validateLayout(int quadro, const report::Template& layout, const HeaderTables& header)
{
    checkLayout(quadro, layout);
    QStringList required = requiredElements(quadro) + courtTexts(layout);
    required << QStringLiteral("lblTitulo1");
    required.removeDuplicates();
    QStringList missing;
    for (const QString& name : required)
        if (!layout.findElement(name))
            missing << name;
    if (!missing.isEmpty())
        refuse(quadro, QStringLiteral("faltam os elementos %1").arg(missing.join(QStringLiteral(", "))));

    SizeCheck sizes(quadro, layout.page);
    sizes.templateAt(layout, layout.page.marginLeftMm);

    // A real run, with the statement's hooks, over sample rows; the signature blocks
    // shown as a signed statement shows them.
    const StatementDef& def = statementDef(quadro);
    QuadroReport module(def, fb::ConnectParams{});
    ds::MemTable cliente;
    ds::MemTable logo;
    if (header.cliente && header.logo) {
        module.setHeaderTables(header.cliente, header.logo);
    } else {
        sampleHeader(cliente, logo);
        module.setHeaderTables(&cliente, &logo);
    }
    for (const auto& [name, table] : module.tables().entries())
        fillSample(*table, resultFields(name));
    report::Document doc;
    try {
        module.useLayout(layout);
        module.periodLabel().text = periodLabel(QDate(2025, 1, 1), QDate(2025, 3, 31));
        for (const QString& name : signatureObjects()) {
            report::Element* e = module.report().findElement(name);
            e->visible = true;
            if (!name.endsWith(QLatin1String("_LINHA")))
                e->text = name;
        }
        doc = module.layout();
    } catch (const Error& e) {
        refuse(quadro, QStringLiteral("não imprime (%1)").arg(e.message()));
    } catch (const std::exception& e) {
        refuse(quadro, QStringLiteral("não imprime (%1)").arg(QString::fromUtf8(e.what())));
    }

    QSet<QString> data;
    const report::Template& used = module.report().layoutTemplate();
    for (const report::Band* band : used.bands())
        dataElements(band->elements, data);
    QSet<QString> printed;
    QStringList offPage;
    bool anyData = false;
    for (const report::Page& page : doc.pages)
        for (const report::Primitive& p : page.items) {
            if (!onSheet(p, page.sizeMm)) {
                if (!offPage.contains(p.element))
                    offPage << p.element;
                continue;
            }
            printed.insert(p.element.toLower());
            anyData = anyData || data.contains(p.element.toLower());
        }
    if (!offPage.isEmpty())
        refuse(quadro, QStringLiteral("os elementos %1 saem da página").arg(offPage.join(QStringLiteral(", "))));
    QStringList hidden;
    for (const QString& name : required)
        if (!printed.contains(name.toLower()))
            hidden << name;
    if (!hidden.isEmpty())
        refuse(quadro, QStringLiteral("os elementos %1 ficam escondidos ou fora da página")
                           .arg(hidden.join(QStringLiteral(", "))));
    if (!anyData)
        refuse(quadro, QStringLiteral("nenhum campo dos dados do quadro sai na página"));
}

void validateLayout(int quadro, const report::Template& layout, fb::Attachment& att, int db)
{
    ds::MemTable cliente;
    ds::MemTable logo;
    loadHeaderTables(att, cliente, logo, db);
    validateLayout(quadro, layout, HeaderTables{&cliente, &logo});
}

}  // namespace velmora::statements::print
