// The layout run: the rows are read once ahead to find the group breaks and the sums,
// then each band instance becomes a block of primitives, the blocks are broken into
// pages, and last the page headers and footers are added now that the page count is known.

#include "platform/report/Paginator.h"
#include "platform/report/Report.h"

#include "platform/dataset/MemTable.h"

#include "Fonts.h"
#include "PageSpool.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {

// Tolerance in millimetres, so that edges which should meet are not told apart by floating-point
// noise.
constexpr double kEpsilon = 1e-6;

// Names are lowered both when stored and when looked up, which makes the lookups ignore case.
QString key(const QString& name)
{
    return name.toLower();
}

// Sums of one table run: per (field, group) the total of each group instance.
struct SumSpec {
    QString field;
    int group = -1;   // -1 = every row
    QString element;  // first element that asked for it, for messages
};

struct RowsInfo {
    int count = 0;
    // A row that continues all groups holds the number of groups here, one past the last index.
    std::vector<int> breakLevel;             // per row: first group that starts here
    // Numbers the runs of each group from 0, in row order.
    std::vector<std::vector<int>> instance;  // [group][row]
    std::vector<SumSpec> specs;
    // A total over all rows has only instance 0.
    std::vector<std::vector<long double>> sums;  // [sum][instance]

    int specIndex(const QString& field, int group) const
    {
        for (std::size_t i = 0; i < specs.size(); ++i)
            if (specs[i].group == group && specs[i].field.compare(field, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
};

// Goes down into regions but not into sub-reports, whose bands are scanned by their own
// buildStream call.
void collectSums(const std::vector<Element>& elements, const Template& tpl, std::vector<SumSpec>& out)
{
    for (const Element& e : elements) {
        if (e.kind == ElementKind::Sum) {
            int group = -1;
            if (!e.sumGroup.isEmpty()) {
                group = tpl.groupIndex(e.sumGroup);
                if (group < 0)
                    throw ReportError(
                        QStringLiteral("A soma \"%1\" se refere ao grupo \"%2\", que não existe no relatório.")
                            .arg(e.name, e.sumGroup));
            }
            // Elements that ask for the same total share one entry, so the row loop adds it up
            // once.
            const bool known = std::any_of(out.begin(), out.end(), [&](const SumSpec& s) {
                return s.group == group && s.field.compare(e.field, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                out.push_back({e.field, group, e.name});
        }
        if (e.kind == ElementKind::Region)
            collectSums(e.children, tpl, out);
    }
}

// `owner` says who uses the field: "do elemento \"x\"", "do grupo \"y\"".
void requireField(const ds::MemTable* table, const QString& field, const QString& owner, const QString& tableName)
{
    if (table->fieldIndex(field) < 0)
        throw ReportError(
            QStringLiteral("O campo \"%1\" %2 não existe na tabela \"%3\".").arg(field, owner, tableName));
}

QString ofElement(const QString& name)
{
    return QStringLiteral("do elemento \"%1\"").arg(name);
}

// Reads every row once: break levels, group instances and the sums, so that a total can
// print ahead of the rows it adds up.
RowsInfo scanRows(ds::MemTable* table, const Template& tpl, const QString& tableName)
{
    RowsInfo info;
    // Visibility is not looked at: a hook may show an element later, when the rows have already
    // been added up.
    for (const Band* band : tpl.bands())
        collectSums(band->elements, tpl, info.specs);
    for (const Group& g : tpl.groups)
        requireField(table, g.field, QStringLiteral("do grupo \"%1\"").arg(g.name), tableName);
    for (const SumSpec& s : info.specs)
        requireField(table, s.field, ofElement(s.element), tableName);

    const std::size_t groups = tpl.groups.size();
    info.instance.assign(groups, {});
    info.sums.assign(info.specs.size(), {});
    // Column positions are looked up once here, so the row loop need not search by name.
    std::vector<int> fieldOfGroup;
    for (const Group& g : tpl.groups)
        fieldOfGroup.push_back(table->fieldIndex(g.field));
    std::vector<int> fieldOfSpec;
    for (const SumSpec& s : info.specs)
        fieldOfSpec.push_back(table->fieldIndex(s.field));

    std::vector<QVariant> previous(groups);
    int row = 0;
    for (table->first(); !table->eof(); table->next(), ++row) {
        int level = int(groups);
        for (std::size_t g = 0; g < groups; ++g) {
            const QVariant v = table->value(fieldOfGroup[g]);
            // The first change found from the outside in sets the level, and the groups inside it
            // break too, even with an unchanged value. With two groups, the rows (A,1), (A,2),
            // (B,2) get the levels 0, 1, 0.
            if (row == 0 || (level == int(groups) && v != previous[g]))
                level = std::min(level, int(g));
            // Stored even after a break was found, or the next row would be compared with an old
            // value.
            previous[g] = v;
        }
        if (row == 0)
            level = 0;
        info.breakLevel.push_back(level);
        for (std::size_t g = 0; g < groups; ++g) {
            int inst = 0;
            if (row > 0)
                inst = info.instance[g].back() + (int(g) >= level ? 1 : 0);
            info.instance[g].push_back(inst);
        }
        for (std::size_t s = 0; s < info.specs.size(); ++s) {
            const int group = info.specs[s].group;
            const std::size_t inst = group < 0 ? 0 : std::size_t(info.instance[std::size_t(group)].back());
            auto& acc = info.sums[s];
            // Done before the null test below, so a group instance holding only nulls still has a
            // total, zero.
            if (acc.size() <= inst)
                acc.resize(inst + 1, 0.0L);
            const QVariant v = table->value(fieldOfSpec[s]);
            if (!v.isNull())
                acc[inst] += static_cast<long double>(v.toDouble());
        }
    }
    info.count = row;
    return info;
}

// One printed band instance. Its place on a page is not known until paginate has seen the heights
// of all the items.
struct StreamItem {
    double height = 0;
    bool newPageBefore = false;
    int row = -1;
    std::vector<Primitive> prims;  // x on the sheet, y from the item's top
};

struct Stream {
    std::vector<StreamItem> items;
    // Ranges of item indexes, first and last included, that should stay together on a page.
    std::vector<KeepBlock> blocks;
};

void translate(std::vector<Primitive>& prims, double dx, double dy)
{
    for (Primitive& p : prims)
        p.rect.translate(dx, dy);
}

// Puts a table's cursor back where it was when the run began.
class CursorGuard {
public:
    explicit CursorGuard(ds::MemTable* table) : table_(table), recNo_(table ? table->recNo() : 0) {}
    ~CursorGuard()
    {
        // Cursor positions count from 1. The saved one is dropped if the table has since become
        // shorter than that.
        try {
            if (table_ && recNo_ > 0 && recNo_ <= table_->recordCount())
                table_->setRecNo(recNo_);
        } catch (...) {
            // Restoring a position must never turn a finished run into a failure.
        }
    }
    // A copy would move the cursor back a second time, when it is destroyed itself.
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    ds::MemTable* table_;
    int recNo_;
};

}  // namespace

// ---- state of one run -------------------------------------------------------------

class RunState {
public:
    RunState(const Template& tpl, const QHash<QString, ds::MemTable*>& sources, const QHash<QString, Hook>& hooks)
        : work(tpl), locale(reportLocale()), sources_(sources), hooks_(hooks)
    {
        // index_ points straight into the element vectors, so it is filled only after the template
        // has been copied into work. Adding or removing elements during a run would leave those
        // pointers dangling.
        for (Band* band : work.bands())
            index(band->elements);
    }

    Template work;  // the hooks change this copy, never the caller's template
    // Stays 0 while the body bands are built; layoutBody sets it before the first page header is
    // made.
    int pageCount = 0;

    Element* find(const QString& name) const { return index_.value(key(name), nullptr); }

    ds::MemTable* source(const QString& name, const QString& user) const
    {
        ds::MemTable* t = sources_.value(key(name), nullptr);
        if (!t)
            throw ReportError(
                QStringLiteral("A tabela \"%1\" usada em \"%2\" não foi associada ao relatório.").arg(name, user));
        return t;
    }

    void runHook(const QString& bandKey, HookContext& context) const
    {
        // bandKey must already be lowered, because the hooks are stored that way. A band without a
        // hook, or with an empty one, is passed over.
        const auto it = hooks_.constFind(bandKey);
        if (it != hooks_.constEnd() && *it)
            (*it)(context);
    }

    QImage image(const QByteArray& bytes)
    {
        if (const auto it = images_.constFind(bytes); it != images_.constEnd())
            return *it;
        // Equal bytes are decoded once per run, and bytes that do not decode are remembered as a
        // null image. QImage shares its pixels between copies, so a logo repeated on each row is
        // held once.
        QImage img = QImage::fromData(bytes);
        images_.insert(bytes, img);
        return img;
    }

    // Fixed when the run begins, so one run prints with the same separators throughout.
    const QLocale locale;

private:
    void index(std::vector<Element>& elements)
    {
        for (Element& e : elements) {
            // When a name occurs twice, the first one met keeps it. An element comes before its
            // children, and those before the bands of its sub-report.
            if (!e.name.isEmpty() && !index_.contains(key(e.name)))
                index_.insert(key(e.name), &e);
            index(e.children);
            if (Template* sub = e.subTemplate())
                for (Band* band : sub->bands())
                    index(band->elements);
        }
    }

    // These two belong to the caller and must outlive the run.
    const QHash<QString, ds::MemTable*>& sources_;
    const QHash<QString, Hook>& hooks_;
    QHash<QString, Element*> index_;
    QHash<QByteArray, QImage> images_;
};

HookContext::HookContext(RunState& run, Band* band, ds::MemTable* rows, int row, int page)
    : run_(run), band_(band), rows_(rows), row_(row), page_(page)
{}

Element* HookContext::findElement(const QString& name)
{
    return run_.find(name);
}

Element& HookContext::element(const QString& name)
{
    Element* e = run_.find(name);
    if (!e)
        throw ReportError(QStringLiteral("O elemento \"%1\" não existe no relatório.").arg(name));
    return *e;
}

QVariant HookContext::value(const QString& field) const
{
    // row_ only tells whether there is a row at all; the value comes from where the table's cursor
    // stands. In the before-run hook the row is -1, so nothing is returned even if the cursor is
    // on a record.
    if (!rows_ || row_ < 0)
        return {};
    return rows_->value(field);
}

namespace {

// ---- band instances ---------------------------------------------------------------

struct Eval {
    // What an element needs to find its value. One Eval serves a whole stream, with the row and
    // the band label changed for each instance.
    RunState& run;
    const Template& tpl;
    ds::MemTable* rows;
    // Null for page headers and footers, which therefore print no sums.
    const RowsInfo* info;
    int row;
    int page;        // 0 outside page headers and footers
    QString prefix;  // "" for the main report, "<sub-report>." inside one
    QString band;    // full band label for the primitives
};

struct Piece {
    QRectF rect;  // nominal box on the sheet (y from the band's top)
    // Extra height beyond the nominal box; it pushes down what stands below.
    double growth = 0;
    // How far the piece itself is pushed down by grown pieces above it.
    double shift = 0;
    std::vector<Primitive> prims;
};

struct Built {
    std::vector<Primitive> prims;
    double bottom = 0;         // lowest edge of the content, from the band's top
    double nominalBottom = 0;  // the same before anything grew
};

// `sink`, when given, receives every item as soon as it is built (primitives and all);
// the stream then keeps the items without their primitives (heights, rows, breaks).
using ItemSink = std::function<void(StreamItem&)>;
Stream buildStream(RunState& run, Template& tpl, ds::MemTable* table, const QString& prefix, const QString& tableName,
                   double originX, const ItemSink& sink = {});
// Declared ahead because the calls go round: buildElement comes back here for a region, and
// through buildStream for a sub-report.
Built buildElements(Eval& ev, std::vector<Element>& elements, double ox, double oy);

QVariant fieldValue(Eval& ev, const Element& e)
{
    ds::MemTable* table = ev.rows;
    if (!e.dataSource.isEmpty()) {
        table = ev.run.source(e.dataSource, e.name);
        // An element with its own table reads the record that table's cursor is on, and nothing
        // here moves it. With no current record the element prints empty.
        if (table->recordCount() == 0 || table->eof())
            return {};
        // The check at the start of buildStream passes over elements with their own table, so the
        // field is checked when it is used.
        requireField(table, e.field, ofElement(e.name), e.dataSource);
        return table->value(e.field);
    }
    // The row is -1 in the page bands of a report without rows.
    if (!table || ev.row < 0)
        return {};
    return table->value(e.field);
}

QVariant sumValue(Eval& ev, const Element& e)
{
    if (!ev.info || ev.row < 0 || ev.row >= ev.info->count)
        return {};
    const int group = e.sumGroup.isEmpty() ? -1 : ev.tpl.groupIndex(e.sumGroup);
    const int sumIndex = ev.info->specIndex(e.field, group);
    // A hook may point the element at another field or group, but only at a pair that scanRows has
    // already added up.
    if (sumIndex < 0)
        throw ReportError(
            QStringLiteral("A soma \"%1\" foi mudada durante a impressão para um campo ou grupo sem total.")
                .arg(e.name));
    // Any row of a group instance leads to its full total, so a header on the first row shows the
    // same sum as the footer after the last.
    const std::size_t inst = group < 0 ? 0 : std::size_t(ev.info->instance[std::size_t(group)][std::size_t(ev.row)]);
    const auto& acc = ev.info->sums[std::size_t(sumIndex)];
    return inst < acc.size() ? double(acc[inst]) : 0.0;
}

QString textOf(Eval& ev, const Element& e)
{
    switch (e.kind) {
    case ElementKind::Text:
        return e.text;
    case ElementKind::Field:
        return formatValue(fieldValue(ev, e), e.format, ev.run.locale);
    case ElementKind::Sum:
        return formatValue(sumValue(ev, e), e.format, ev.run.locale);
    case ElementKind::System:
        // Page numbers do not exist yet while the body is built, so these elements print nothing
        // outside page headers and footers.
        if (ev.page <= 0)
            return {};
        switch (e.system) {
        case SystemValue::PageNofM:
            return QStringLiteral("Página %1 de %2").arg(ev.page).arg(ev.run.pageCount);
        case SystemValue::PageNumber:
            return QString::number(ev.page);
        case SystemValue::PageCount:
            return QString::number(ev.run.pageCount);
        }
        break;
    default:
        break;
    }
    return {};
}

Primitive basePrimitive(Eval& ev, const Element& e, Primitive::Kind kind, const QRectF& rect)
{
    Primitive p;
    p.kind = kind;
    p.rect = rect;
    p.element = e.name;
    p.band = ev.band;
    p.row = ev.row;
    return p;
}

Piece buildElement(Eval& ev, Element& e, double ox, double oy)
{
    Piece piece;
    // piece.rect keeps the nominal box, with growth told apart from it, because buildElements
    // compares nominal positions to decide what moves.
    piece.rect = QRectF(ox + e.rect.x(), oy + e.rect.y(), e.rect.width(), e.rect.height());
    switch (e.kind) {
    case ElementKind::Text:
    case ElementKind::Field:
    case ElementKind::Sum:
    case ElementKind::System: {
        // staticHeight gives such a text one line too, so both arrive at the same band height.
        if (piece.rect.height() <= 0)
            piece.rect.setHeight(lineHeightMm(e.font));
        const QString text = textOf(ev, e);
        if (e.wordWrap && !text.isEmpty()) {
            const double needed = wrappedHeightMm(text, e.font, piece.rect.width(), e.alignment);
            // A text that needs 12 mm in a 5 mm box grows by 7; one that needs less does not
            // shrink its box.
            piece.growth = std::max(0.0, needed - piece.rect.height());
        }
        // Nothing is drawn for an empty text, but its box still counts towards the band's height.
        if (text.isEmpty())
            break;
        Primitive p = basePrimitive(ev, e, Primitive::Kind::Text, piece.rect.adjusted(0, 0, 0, piece.growth));
        p.text = text;
        p.font = e.font;
        p.alignment = e.alignment;
        p.wordWrap = e.wordWrap;
        p.color = e.color;
        piece.prims.push_back(std::move(p));
        break;
    }
    case ElementKind::Line: {
        Primitive p = basePrimitive(ev, e, Primitive::Kind::Line, piece.rect);
        p.penWidthPt = e.penWidthPt;
        p.penColor = e.penColor;
        piece.prims.push_back(std::move(p));
        break;
    }
    case ElementKind::Rect: {
        Primitive p = basePrimitive(ev, e, Primitive::Kind::Rect, piece.rect);
        p.penWidthPt = e.penWidthPt;
        p.penColor = e.penColor;
        p.fill = e.fill;
        p.border = e.border;
        piece.prims.push_back(std::move(p));
        break;
    }
    case ElementKind::Image: {
        const QVariant v = fieldValue(ev, e);
        // A null value, like one that does not decode, leaves the place blank and is no error.
        if (v.isNull())
            break;
        const QImage img = ev.run.image(v.toByteArray());
        if (img.isNull() || img.width() <= 0 || img.height() <= 0)
            break;
        const QRectF box = piece.rect;
        // The smaller ratio keeps the proportions: 400 x 200 pixels in a box of 40 x 30 mm give
        // min(0.1, 0.15) = 0.1, so 40 x 20 mm with 5 mm blank above and below.
        const double scale = std::min(box.width() / img.width(), box.height() / img.height());
        const QSizeF size(img.width() * scale, img.height() * scale);
        const QRectF fitted(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                            size.width(), size.height());
        Primitive p = basePrimitive(ev, e, Primitive::Kind::Image, fitted);
        p.image = img;
        piece.prims.push_back(std::move(p));
        break;
    }
    case ElementKind::Region: {
        Built inner = buildElements(ev, e.children, piece.rect.x(), piece.rect.y());
        // inner.bottom is measured from the band's top, not the region's, hence the subtraction. A
        // region grows with its children but does not shrink below its own height.
        const double height = std::max(piece.rect.height(), inner.bottom - piece.rect.y());
        piece.growth = height - piece.rect.height();
        if (e.border || e.fill.isValid()) {
            Primitive frame = basePrimitive(ev, e, Primitive::Kind::Rect,
                                            QRectF(piece.rect.x(), piece.rect.y(), piece.rect.width(), height));
            frame.penWidthPt = e.penWidthPt;
            frame.penColor = e.penColor;
            frame.fill = e.fill;
            frame.border = e.border;
            // The frame goes in before the children because items are painted in order, and its
            // fill would otherwise cover them.
            piece.prims.push_back(std::move(frame));
        }
        for (Primitive& p : inner.prims)
            piece.prims.push_back(std::move(p));
        break;
    }
    case ElementKind::SubReport: {
        Template* sub = e.subTemplate();
        if (!sub)
            break;
        ds::MemTable* table = ev.run.source(e.dataSource, e.name);
        // No sink is passed, so the items keep their primitives for the stacking below. Page
        // breaks and keep-together ranges inside the sub-report are not used: all its rows become
        // part of the one band that holds it.
        Stream stream =
            buildStream(ev.run, *sub, table, ev.prefix + e.name + QLatin1Char('.'), e.dataSource, piece.rect.x());
        double y = piece.rect.y();
        for (StreamItem& item : stream.items) {
            // Each item's primitives start at its own top, so they move down by the height of the
            // items stacked before it.
            translate(item.prims, 0, y);
            for (Primitive& p : item.prims)
                piece.prims.push_back(std::move(p));
            y += item.height;
        }
        // A sub-report shorter than its box leaves the rest blank; a taller one pushes down what
        // is below.
        piece.growth = std::max(0.0, (y - piece.rect.y()) - piece.rect.height());
        break;
    }
    }
    return piece;
}

bool overlapsHorizontally(const QRectF& a, const QRectF& b)
{
    const double lo = std::max(a.left(), b.left());
    const double hi = std::min(a.right(), b.right());
    // Boxes that only touch do not overlap: 0 to 50 and 50 to 100 do not push each other.
    if (hi > lo + kEpsilon)
        return true;
    // A vertical line (no width) counts when it stands inside the other box.
    return (a.width() <= 0 || b.width() <= 0) && hi >= lo - kEpsilon;
}

// Elements below a grown element (and under it horizontally) move down with it.
Built buildElements(Eval& ev, std::vector<Element>& elements, double ox, double oy)
{
    std::vector<Piece> pieces;
    pieces.reserve(elements.size());
    // A hidden element is left out altogether: it neither grows nor pushes, and does not count
    // towards the height.
    for (Element& e : elements)
        if (e.visible)
            pieces.push_back(buildElement(ev, e, ox, oy));

    const bool anyGrowth =
        std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.growth > kEpsilon; });
    if (anyGrowth) {
        // Only this index list is sorted, from top to bottom. The pieces stay in template order,
        // which is the order of painting; the stable sort keeps that order for equal tops too.
        std::vector<std::size_t> order(pieces.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return pieces[a].rect.top() < pieces[b].rect.top(); });
        for (std::size_t oi = 0; oi < order.size(); ++oi) {
            Piece& p = pieces[order[oi]];
            for (std::size_t oj = 0; oj < oi; ++oj) {
                const Piece& q = pieces[order[oj]];
                // q comes earlier in the order, so its own shift is settled and growth adds up on
                // the way down. If A grows by 4, B under it by 2, and C is under both, B moves by
                // 4 and C by max(4, 4 + 2) = 6. Taking the largest, not the sum, keeps grown
                // neighbours side by side from pushing twice.
                if (q.growth > kEpsilon && q.rect.bottom() <= p.rect.top() + kEpsilon
                    && overlapsHorizontally(q.rect, p.rect))
                    p.shift = std::max(p.shift, q.shift + q.growth);
            }
        }
    }

    Built out;
    // Starting from the origin gives no content height when no element is visible.
    out.bottom = out.nominalBottom = oy;
    std::size_t count = 0;
    for (const Piece& p : pieces)
        count += p.prims.size();
    out.prims.reserve(count);
    for (Piece& p : pieces) {
        if (p.shift > 0)
            translate(p.prims, 0, p.shift);
        // The real bottom includes shift and growth, the nominal one neither; buildBand compares
        // the two to keep the space under the content.
        out.bottom = std::max(out.bottom, p.rect.bottom() + p.shift + p.growth);
        out.nominalBottom = std::max(out.nominalBottom, p.rect.bottom());
        for (Primitive& prim : p.prims)
            out.prims.push_back(std::move(prim));
    }
    return out;
}

// One instance of a band: its hook, then its elements. Returns false when it is hidden.
bool buildBand(Eval& ev, Band& band, double originX, StreamItem& item)
{
    // No hook runs for an empty band, and its item keeps the height 0.
    if (band.isEmpty())
        return true;
    ev.band = ev.prefix + band.name;
    HookContext context(ev.run, &band, ev.rows, ev.row, ev.page);
    ev.run.runHook(key(ev.band), context);
    // Read only after the hook, which may hide or show the band for this instance. What it sets
    // stays on the band, so a hook that hides it for one row must show it again for the next.
    if (!band.visible)
        return false;
    Built built = buildElements(ev, band.elements, originX, 0);
    // A grown band keeps the blank space it had below its content.
    const double padding = std::max(0.0, band.height - built.nominalBottom);
    // A band 10 mm high whose content ends at 8 has 2 mm of padding; if the content grows to 12,
    // the band becomes 14 mm high.
    item.height = std::max(band.height, built.bottom + padding);
    item.prims = std::move(built.prims);
    return true;
}

Stream buildStream(RunState& run, Template& tpl, ds::MemTable* table, const QString& prefix, const QString& tableName,
                   double originX, const ItemSink& sink)
{
    Stream stream;
    // Set up before the first read, so the cursor goes back even when the scan or a hook throws.
    CursorGuard guard(table);
    const RowsInfo info = scanRows(table, tpl, tableName);
    for (Band* band : tpl.bands())
        for (const Element& e : band->elements)
            if (e.kind == ElementKind::Field && e.dataSource.isEmpty())
                requireField(table, e.field, ofElement(e.name), tableName);
    // Without rows not even the summary is made. Body::noData relies on this empty stream.
    if (info.count == 0)
        return stream;

    // Page 0 marks the body, where page numbers print as nothing.
    Eval ev{run, tpl, table, &info, -1, 0, prefix, {}};
    const int groups = int(tpl.groups.size());
    // Per group, the index of the header that opened its current kept-together range, or -1 when
    // none is open.
    std::vector<int> openBlock(std::size_t(groups), -1);

    auto emit = [&](Band& band, int row) -> int {
        StreamItem item;
        item.row = row;
        ev.row = row;
        // The result is not needed: a hidden band still adds an item, of height 0, so the index
        // returned here stays valid for the keep-together ranges.
        buildBand(ev, band, originX, item);
        if (sink) {
            sink(item);
            // Swapping with an empty vector gives the memory back at once, which clear() need not
            // do.
            std::vector<Primitive>().swap(item.prims);
        }
        stream.items.push_back(std::move(item));
        return int(stream.items.size()) - 1;
    };

    int lastDetail = -1;
    int row = 0;
    // The scan's count is tested as well, since breakLevel has no entry for a row added to the
    // table after the scan.
    for (table->first(); !table->eof() && row < info.count; table->next(), ++row) {
        const int level = info.breakLevel[std::size_t(row)];
        int firstHeader = -1;
        bool newPage = false;
        // Headers print from the outermost group that breaks to the innermost; a row that
        // continues all groups prints none.
        for (int g = level; g < groups; ++g) {
            Group& group = tpl.groups[std::size_t(g)];
            const int idx = emit(group.header, row);
            if (firstHeader < 0)
                firstHeader = idx;
            newPage = newPage || group.newPage;
            if (group.keepTogether)
                openBlock[std::size_t(g)] = idx;
        }
        // The break goes before the first of the headers, even if an inner group asked for it, so
        // that the outer headers are not left behind on the old page.
        if (firstHeader >= 0 && newPage)
            stream.items[std::size_t(firstHeader)].newPageBefore = true;
        const int detail = emit(tpl.detail, row);
        lastDetail = detail;
        if (firstHeader >= 0)
            stream.blocks.push_back({firstHeader, detail});  // headers stay with their first row

        // The row after the last one counts as level 0, which closes all groups.
        const int nextLevel = row + 1 < info.count ? info.breakLevel[std::size_t(row) + 1] : 0;
        // Footers print from the inside out while the cursor is still on the group's last row, so
        // their fields and sums belong to the group that ends. With three groups and a next level
        // of 1, the footers of groups 2 and 1 print and group 0 stays open.
        for (int g = groups - 1; g >= nextLevel; --g) {
            Group& group = tpl.groups[std::size_t(g)];
            if (!group.footer.isEmpty())
                emit(group.footer, row);
            if (group.keepTogether && openBlock[std::size_t(g)] >= 0) {
                // The range ends at the item added last: the footer, or the detail when the group
                // has none.
                stream.blocks.push_back({openBlock[std::size_t(g)], int(stream.items.size()) - 1});
                openBlock[std::size_t(g)] = -1;
            }
        }
    }
    if (!tpl.summary.isEmpty()) {
        // The loop left the cursor past the end, so it is put on the last record for the summary's
        // fields. Records count from 1 and rows from 0, hence count here and count - 1 below.
        table->setRecNo(info.count);
        const int summary = emit(tpl.summary, info.count - 1);
        // The total and the signatures never open a page alone: the last row and the
        // footers that close it go along.
        stream.blocks.push_back({lastDetail, summary});
    }
    return stream;
}

// Height a page band takes, from the template alone (no hook runs for this).
double staticHeight(const Band& band)
{
    // A hidden page band keeps its nominal height, so the body has the same space on all pages
    // whether or not a hook shows the band on some.
    if (!band.visible)
        return band.height;
    // No values are known at this point, so wrapped texts count with their nominal height.
    double h = band.height;
    for (const Element& e : band.elements) {
        if (!e.visible)
            continue;
        double eh = e.rect.height();
        if (eh <= 0
            && (e.kind == ElementKind::Text || e.kind == ElementKind::Field || e.kind == ElementKind::Sum
                || e.kind == ElementKind::System))
            eh = lineHeightMm(e.font);
        h = std::max(h, e.rect.y() + eh);
    }
    return h;
}

}  // namespace

// ---- Report -----------------------------------------------------------------------

Report::Report() = default;
Report::Report(Template layoutTemplate) : template_(std::move(layoutTemplate))
{}
Report::~Report() = default;

void Report::setDataSource(const QString& name, ds::MemTable* table)
{
    // Only the pointer is kept, so the table must stay alive for as long as the report runs on it.
    // Passing null takes the name out again.
    if (table)
        sources_.insert(key(name), table);
    else
        sources_.remove(key(name));
}

void Report::setBeforePrint(const QString& bandName, Hook hook)
{
    // A band has one hook: setting another replaces it. A band inside a sub-report is named
    // "<sub-report>.<band>".
    bandHooks_.insert(key(bandName), std::move(hook));
}

void Report::clearHooks()
{
    beforeRun_ = nullptr;
    bandHooks_.clear();
}

namespace {

// Distances in millimetres on the sheet, the same for all pages of a run.
struct Geometry {
    QSizeF pageSize;
    QRectF printable;
    double bodyTop = 0;
    double bodyHeight = 0;
    double footerTop = 0;
};

Geometry geometryOf(const Template& t)
{
    Geometry g;
    g.pageSize = t.page.pageSizeMm();
    g.printable = t.page.printableMm();
    const double headerHeight = staticHeight(t.pageHeader);
    const double footerHeight = staticHeight(t.pageFooter);
    g.bodyTop = g.printable.top() + headerHeight;
    // With 277 mm printable, a header of 20 and a footer of 10, the body gets 247 mm.
    g.bodyHeight = g.printable.height() - headerHeight - footerHeight;
    g.footerTop = g.printable.bottom() - footerHeight;
    if (g.bodyHeight <= 0)
        throw ReportError(
            QStringLiteral("O cabeçalho e o rodapé do relatório \"%1\" não deixam espaço na página.").arg(t.name));
    return g;
}

// The body of a run: every band instance made once (handed to `sink` as it is made),
// the page breaks, and the rows each page shows for its header and footer.
struct Body {
    Stream stream;
    // One entry per stream item, under the same index.
    std::vector<Placement> placements;
    int pageCount = 1;
    // Per page, the row its header shows and the row its footer shows.
    std::vector<int> firstRow, lastRow;
    bool noData() const { return stream.items.empty(); }
};

Body layoutBody(RunState& run, ds::MemTable* rows, const QString& tableName, const Geometry& g, const ItemSink& sink)
{
    Body body;
    Template& t = run.work;
    // An empty table is not scanned, so the body stays without items and no band hook runs for it.
    if (rows->recordCount() > 0) {
        body.stream = buildStream(run, t, rows, {}, tableName, g.printable.left(), sink);
        std::vector<FlowItem> flow;
        flow.reserve(body.stream.items.size());
        for (const StreamItem& item : body.stream.items)
            flow.push_back({item.height, item.newPageBefore});
        // Page breaks need only heights, forced breaks and ranges, so this works even when a sink
        // has taken the primitives away.
        body.placements = paginate(flow, body.stream.blocks, g.bodyHeight);
    }
    // Placements count pages from 0. A report without rows still has one page, for its header,
    // footer and message.
    body.pageCount = body.placements.empty() ? 1 : body.placements.back().page + 1;
    // Must be set before any page band is built, as the "Página 1 de N" texts read it.
    run.pageCount = body.pageCount;
    body.firstRow.assign(std::size_t(body.pageCount), -1);
    body.lastRow.assign(std::size_t(body.pageCount), -1);
    for (std::size_t i = 0; i < body.stream.items.size(); ++i) {
        const std::size_t p = std::size_t(body.placements[i].page);
        const int row = body.stream.items[i].row;
        if (row < 0)
            continue;
        // Items come in row order, so the first one seen on a page gives its first row and each
        // later one moves the last row on.
        if (body.firstRow[p] < 0)
            body.firstRow[p] = row;
        body.lastRow[p] = row;
    }
    int carried = -1;
    for (std::size_t p = 0; p < body.firstRow.size(); ++p) {
        // A page with no row of its own shows the last row of the page before. It stays -1 when
        // the report has no rows.
        if (body.firstRow[p] < 0)
            body.firstRow[p] = body.lastRow[p] = carried;
        carried = body.lastRow[p];
    }
    return body;
}

// A page header or footer, with the cursor on the row it shows.
std::vector<Primitive> pageBand(RunState& run, ds::MemTable* rows, Band& band, const Geometry& g, int pageNo, int row,
                                double top)
{
    // Rows count from 0 and records from 1. With row -1 the cursor is left alone and the band's
    // fields print as nothing.
    if (row >= 0)
        rows->setRecNo(row + 1);
    Eval ev{run, run.work, rows, nullptr, row, pageNo, {}, {}};
    StreamItem item;
    // A band hidden by its hook leaves item without primitives, so an empty list is returned.
    buildBand(ev, band, g.printable.left(), item);
    translate(item.prims, 0, top);
    // A member is not moved out of a local object by itself; without std::move the whole list
    // would be copied.
    return std::move(item.prims);
}

Primitive noDataMessage(const Template& t, const Geometry& g)
{
    Primitive msg;
    msg.kind = Primitive::Kind::Text;
    msg.rect = QRectF(g.printable.left(), g.bodyTop + 5.0, g.printable.width(), 8.0);
    msg.text = t.noDataText;
    msg.font = FontSpec::of(QStringLiteral("Roman 20cpi"), 10, true);
    msg.alignment = Qt::AlignHCenter | Qt::AlignTop;
    msg.element = QStringLiteral("noData");
    msg.band = QStringLiteral("noData");
    return msg;
}

using Finish = std::function<void(RunState& run, const Geometry& g, Body& body)>;

// One run over the rows: the before-run hook, every band once (each handed to `sink`)
// and the page breaks; then `finish`, while the run's working template and the cursor
// guard still live.
void runLayout(const Template& tpl, const QHash<QString, ds::MemTable*>& sources, const QHash<QString, Hook>& hooks,
               const Hook& beforeRun, ds::MemTable* rows, const ItemSink& sink, const Finish& finish)
{
    RunState run(tpl, sources, hooks);
    // Page bands move the cursor too, after buildStream's own guard has gone, so the whole run
    // needs one of its own.
    CursorGuard guard(rows);
    if (beforeRun) {
        // There is no band, row or page yet: the context can reach the elements, but value()
        // returns nothing.
        HookContext context(run, nullptr, rows, -1, 0);
        beforeRun(context);
    }
    // Measured after the before-run hook, which may have changed the page bands, and before the
    // body, which needs the height left for it.
    const Geometry g = geometryOf(run.work);
    Body body = layoutBody(run, rows, run.work.name.isEmpty() ? QStringLiteral("Dados") : run.work.name, g, sink);
    finish(run, g, body);
}

}  // namespace

void Report::requireRows() const
{
    if (!rows_)
        throw ReportError(
            QStringLiteral("O relatório \"%1\" não tem a tabela das linhas associada.").arg(template_.name));
}

Document Report::layout()
{
    requireRows();
    Document doc;
    // With an empty sink the primitives stay in the stream, where the lambda collects them page by
    // page.
    runLayout(
        template_, sources_, bandHooks_, beforeRun_, rows_, {}, [&](RunState& run, const Geometry& g, Body& body) {
            Template& t = run.work;
            doc.noData = body.noData();
            doc.pages.resize(std::size_t(body.pageCount));
            // Items of a page are consecutive in the stream; each is moved onto its page and
            // its buffer released at once, so a long report is held in memory only once.
            std::size_t next = 0;
            for (int p = 0; p < body.pageCount; ++p) {
                Page& page = doc.pages[std::size_t(p)];
                page.number = p + 1;
                page.sizeMm = g.pageSize;
                std::size_t end = next;
                std::size_t count = 0;
                while (end < body.stream.items.size() && body.placements[end].page == p)
                    count += body.stream.items[end++].prims.size();
                // Page bands are made after the whole body, page by page with the header before
                // the footer. Their hooks run in that order too.
                std::vector<Primitive> header =
                    pageBand(run, rows_, t.pageHeader, g, p + 1, body.firstRow[std::size_t(p)], g.printable.top());
                // Only an estimate to save reallocations: the footer is not built yet, so its
                // elements stand in for its primitives.
                page.items.reserve(count + header.size() + 2 * t.pageFooter.elements.size() + 1);
                for (Primitive& prim : header)
                    page.items.push_back(std::move(prim));
                if (doc.noData)
                    page.items.push_back(noDataMessage(t, g));
                for (; next < end; ++next) {
                    StreamItem& item = body.stream.items[next];
                    // Placements are measured from the top of the body area, primitives from the
                    // top of their band.
                    const double dy = g.bodyTop + body.placements[next].y;
                    for (Primitive& prim : item.prims) {
                        prim.rect.translate(0, dy);
                        page.items.push_back(std::move(prim));
                    }
                    std::vector<Primitive>().swap(item.prims);
                }
                for (Primitive& prim :
                     pageBand(run, rows_, t.pageFooter, g, p + 1, body.lastRow[std::size_t(p)], g.footerTop))
                    page.items.push_back(std::move(prim));
            }
        });
    return doc;
}

PagedDocument Report::layoutPaged()
{
    requireRows();
    // One run: each band is made once (its hook included) and its primitives go to the
    // spool at once; the page breaks come from the heights, and the page headers and
    // footers, made last as in layout(), go to the spool too.
    auto spool = std::make_shared<PageSpool>();
    std::vector<SpooledPages::Item> items;
    PagedDocument doc;
    // The y is not known before the page breaks, so 0 holds its place until the lambda below fills
    // it in. Sub-reports get no sink, so there is one entry per item of the main stream and the
    // indexes agree with the placements.
    auto toSpool = [&](StreamItem& item) { items.push_back({spool->write(item.prims), 0}); };
    runLayout(template_, sources_, bandHooks_, beforeRun_, rows_, toSpool,
              [&](RunState& run, const Geometry& g, Body& body) {
                  Template& t = run.work;
                  for (std::size_t i = 0; i < items.size(); ++i)
                      items[i].y = g.bodyTop + body.placements[i].y;

                  std::vector<SpooledPages::PageEntry> pages(std::size_t(body.pageCount));
                  for (std::size_t i = 0; i < items.size(); ++i) {
                      SpooledPages::PageEntry& entry = pages[std::size_t(body.placements[i].page)];
                      // endItem is one past the last item, so 0 can only mean that the page has
                      // none yet; firstItem is thus set once.
                      if (entry.endItem == 0)
                          entry.firstItem = i;
                      entry.endItem = i + 1;
                  }
                  for (int p = 0; p < body.pageCount; ++p) {
                      SpooledPages::PageEntry& entry = pages[std::size_t(p)];
                      entry.number = p + 1;
                      entry.header = spool->write(pageBand(run, rows_, t.pageHeader, g, p + 1,
                                                           body.firstRow[std::size_t(p)], g.printable.top()));
                      entry.footer = spool->write(
                          pageBand(run, rows_, t.pageFooter, g, p + 1, body.lastRow[std::size_t(p)], g.footerTop));
                  }
                  // Comes after the last footer has been written and before the spool is handed to
                  // the document.
                  spool->finish();

                  // The message is handed over on its own, not through the spool, and stays empty
                  // when there are rows.
                  std::vector<Primitive> message;
                  if (body.noData())
                      message.push_back(noDataMessage(t, g));
                  doc = PagedDocument(std::make_shared<SpooledPages>(std::move(spool), g.pageSize, std::move(items),
                                                                     std::move(pages), std::move(message)),
                                      body.noData());
              });
    return doc;
}

int Report::layoutPages(const PageSink& sink)
{
    // The whole layout is finished before the first page goes out, so the sink gets the final page
    // count from the start.
    const PagedDocument doc = layoutPaged();
    const int count = doc.pageCount();
    for (int p = 0; p < count; ++p) {
        // Each page lives for one turn of the loop, so only one is held here at a time. A sink
        // must not keep pointers into it.
        Page page = doc.page(p);
        sink(page, count);
    }
    return count;
}

// ---- Page helpers -----------------------------------------------------------------

std::vector<const Primitive*> Page::byElement(const QString& elementName) const
{
    // The pointers lead into items and hold only as long as that list is neither changed nor
    // destroyed; the same goes for byBand and texts.
    std::vector<const Primitive*> out;
    for (const Primitive& p : items)
        if (p.element.compare(elementName, Qt::CaseInsensitive) == 0)
            out.push_back(&p);
    return out;
}

std::vector<const Primitive*> Page::byBand(const QString& bandName) const
{
    std::vector<const Primitive*> out;
    // The whole label is compared, so a sub-report band is found only with its "<sub-report>."
    // prefix.
    for (const Primitive& p : items)
        if (p.band.compare(bandName, Qt::CaseInsensitive) == 0)
            out.push_back(&p);
    return out;
}

std::vector<const Primitive*> Page::texts() const
{
    std::vector<const Primitive*> out;
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text)
            out.push_back(&p);
    return out;
}

QString Page::textOf(const QString& elementName) const
{
    // Goes through the items in painting order, so an element repeated on several rows gives its
    // topmost printing.
    for (const Primitive& p : items)
        if (p.kind == Primitive::Kind::Text && p.element.compare(elementName, Qt::CaseInsensitive) == 0)
            return p.text;
    return {};
}

}  // namespace velmora::report
