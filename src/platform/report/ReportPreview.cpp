/*
 * Shows a paged report one sheet at a time in a scroll area and sends the same pages to a printer.
 * The current page number selects the content, which is read on demand and kept until another page
 * is shown. Zoom mode and viewport size give a scale, from which the sheet's size and origin
 * follow; painting, hit testing, scroll ranges and the search outline share that geometry, so they
 * have to change together. A search stores its matches as page and item index, then steps through
 * them from the page on display.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace velmora::report {

namespace {
constexpr int kMarginPx = 12;  // grey border round the sheet
constexpr double kMinPercent = 10;
constexpr double kMaxPercent = 800;
}  // namespace

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPreview::setDocument(PagedDocument document)
{
    document_ = std::move(document);
    // The number 0 matches no real page, so shownPage() reads again even though the new document
    // also opens at page 1. The matches below are dropped because their item indexes belong to the
    // old document.
    shown_ = Page{};
    shownNumber_ = 0;
    buscado_.clear();
    ocorrencias_.clear();
    atual_ = -1;
    current_ = document_.pageCount() == 0 ? 0 : 1;
    updateScrollBars();
    viewport()->update();
    Q_EMIT currentPageChanged(current_);
}

// Returns a copy. Without pages, page(0) gives the empty page, since shownNumber_ and current_ are
// then both 0.
Page ReportPreview::page(int number) const
{
    if (number == current_)
        return shownPage();
    return document_.page(number - 1);
}

// The reference points at shown_, which is overwritten when this is called after a page change.
// Pointers from highlighted() and textAt() last no longer than that.
const Page& ReportPreview::shownPage() const
{
    if (shownNumber_ != current_) {
        shown_ = document_.page(current_ - 1);
        // Written after the read, so that a read that throws does not leave the old content marked
        // as the new page.
        shownNumber_ = current_;
    }
    return shown_;
}

void ReportPreview::setCurrentPage(int page)
{
    if (document_.pageCount() == 0)
        return;
    // On page 5 of 5, nextPage() asks for 6, gets 5 back here and returns below without scrolling
    // or emitting a signal.
    page = std::clamp(page, 1, pageCount());
    if (page == current_)
        return;
    current_ = page;
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    Q_EMIT currentPageChanged(current_);
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    mode_ = mode;
    updateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged(zoomPercent());
}

void ReportPreview::setZoomPercent(int percent)
{
    // percent_ has to be set before the mode, because setZoomMode() sizes the scroll bars and
    // reports the zoom from it.
    percent_ = std::clamp(double(percent), kMinPercent, kMaxPercent);
    setZoomMode(ZoomMode::Percent);
}

// Millimetres become inches, then logical pixels: A4 at 96 dpi and factor 1 is about 794 x 1123.
// Without pages A4 stands in, so the divisions in scale() still have a sheet to work with.
QSizeF ReportPreview::pageSizePx(double factor) const
{
    const QSizeF mm = current_ > 0 ? document_.pageSizeMm(current_ - 1) : QSizeF(210, 297);
    return QSizeF(mm.width() / 25.4 * logicalDpiX() * factor, mm.height() / 25.4 * logicalDpiY() * factor);
}

// With a viewport 1000 wide, 976 remain between the margins; over a 794 pixel sheet that gives
// about 1.23. The 10% floor also covers a viewport smaller than its margins, where the room is
// negative. The fit modes have no upper limit.
double ReportPreview::scale() const
{
    const QSizeF real = pageSizePx(1.0);
    const QSize room = viewport()->size() - QSize(2 * kMarginPx, 2 * kMarginPx);
    switch (mode_) {
    case ZoomMode::PageWidth:
        return std::max(kMinPercent / 100, room.width() / real.width());
    case ZoomMode::WholePage:
        return std::max(kMinPercent / 100, std::min(room.width() / real.width(), room.height() / real.height()));
    case ZoomMode::Percent:
        break;
    }
    return percent_ / 100.0;
}

int ReportPreview::zoomPercent() const
{
    return int(std::lround(scale() * 100));
}

QString ReportPreview::statusText() const
{
    return QStringLiteral("Página %1 de %2 - %3%").arg(current_).arg(pageCount()).arg(zoomPercent());
}

ReportPreview::Busca ReportPreview::find(const QString& text, bool backwards)
{
    const int n = pageCount();
    if (text.isEmpty() || n == 0) {
        // The stored text and matches stay, so asking for that text again needs no new scan; with
        // -1 here it starts from the current page instead of advancing.
        atual_ = -1;
        viewport()->update();
        return {};
    }
    const bool mesmoTexto = text.compare(buscado_, Qt::CaseInsensitive) == 0;
    if (!mesmoTexto) {
        buscado_ = text;
        ocorrencias_.clear();
        for (int number = 1; number <= n; ++number) {
            // A new text reads the whole document once, page by page. Repeating it, even in
            // another letter case, uses the stored list.
            const Page p = page(number);
            for (size_t i = 0; i < p.items.size(); ++i)
                if (p.items[i].kind == Primitive::Kind::Text && p.items[i].text.contains(text, Qt::CaseInsensitive))
                    ocorrencias_.push_back({number, int(i)});
        }
    }
    const int total = int(ocorrencias_.size());
    if (total == 0) {
        atual_ = -1;
        viewport()->update();
        return {};
    }
    // mesmoTexto is tested first because after a new text atual_ may still index the old list.
    // Backwards adds total - 1 to avoid a negative remainder: with 4 matches, index 0 goes to (0 +
    // 3) % 4 = 3.
    if (mesmoTexto && atual_ >= 0 && ocorrencias_[size_t(atual_)].pagina == current_) {
        atual_ = (atual_ + (backwards ? total - 1 : 1)) % total;
    } else if (!backwards) {
        // The first match on the current page or after it.
        atual_ = 0;
        while (atual_ < total && ocorrencias_[size_t(atual_)].pagina < current_)
            ++atual_;
        // With matches on pages 1 and 3 and page 5 shown, the loop stops at 2, and 2 % 2 wraps to
        // the first match.
        atual_ %= total;
    } else {
        // The last match on the current page or before it.
        atual_ = total - 1;
        while (atual_ >= 0 && ocorrencias_[size_t(atual_)].pagina > current_)
            --atual_;
        if (atual_ < 0)
            atual_ = total - 1;
    }
    const Ocorrencia& o = ocorrencias_[size_t(atual_)];
    // The page changes first, since the scrolling below measures with the current page's size and
    // scroll position.
    setCurrentPage(o.pagina);
    scrollIntoView(shownPage().items[size_t(o.item)]);
    viewport()->update();
    return {atual_ + 1, total, o.pagina};
}

const Primitive* ReportPreview::highlighted() const
{
    // atual_ outlives a page change, so the outline disappears on other pages and returns with the
    // match's page.
    if (atual_ < 0 || ocorrencias_[size_t(atual_)].pagina != current_)
        return nullptr;
    return &shownPage().items[size_t(ocorrencias_[size_t(atual_)].item)];
}

QRectF ReportPreview::itemRectPx(const Primitive& item, double factor) const
{
    const QPointF origin = pageOrigin(factor);
    const double kx = logicalDpiX() / 25.4 * factor;
    const double ky = logicalDpiY() / 25.4 * factor;
    return {origin.x() + item.rect.x() * kx, origin.y() + item.rect.y() * ky, item.rect.width() * kx,
            item.rect.height() * ky};
}

void ReportPreview::scrollIntoView(const Primitive& item)
{
    // The rectangle already includes the current scroll, so its offset is added to the bar's
    // value. In a view 600 high, a text at 900 with the bar at 100 gives 100 + 900 - 200 = 800,
    // which puts it at 200.
    const QRectF r = itemRectPx(item, scale());
    const QRect view = viewport()->rect();
    // A third of the way down, and across only when the text is out of view.
    if (r.top() < 0 || r.bottom() > view.height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + int(r.top() - view.height() / 3.0));
    if (r.left() < 0 || r.right() > view.width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(r.left() - view.width() / 3.0));
}

QPointF ReportPreview::pageOrigin(double factor) const
{
    const QSizeF size = pageSizePx(factor);
    // A narrow sheet is centred, a wide one starts at the margin: 794 in a viewport of 1000 starts
    // at 103. Vertically the sheet is not centred.
    return {std::max<double>(kMarginPx, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value(),
            double(kMarginPx - verticalScrollBar()->value())};
}

const Primitive* ReportPreview::textAt(const QPoint& viewportPos) const
{
    if (current_ <= 0)
        return nullptr;
    const double factor = scale();
    // Undoes the painting transform: at factor 2 and 96 dpi, 192 pixels from the sheet's edge is
    // 96 unscaled, or 25.4 mm.
    const QPointF px = (QPointF(viewportPos) - pageOrigin(factor)) / factor;
    const QPointF mm(px.x() / logicalDpiX() * 25.4, px.y() / logicalDpiY() * 25.4);
    const Page& page = shownPage();  // kept while it is shown, so the answer stays valid
    // The last one painted is on top.
    for (auto it = page.items.rbegin(); it != page.items.rend(); ++it)
        if (it->kind == Primitive::Kind::Text && it->rect.contains(mm))
            return &*it;
    return nullptr;
}

void ReportPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const Primitive* text = textAt(event->position().toPoint()))
        Q_EMIT textDoubleClicked(*text);
    else
        QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void ReportPreview::updateScrollBars()
{
    const QSizeF size = pageSizePx(scale());
    const QSize view = viewport()->size();
    // Room for the sheet plus both margins: 1123 + 24 in a view 600 high scrolls by up to 547, and
    // a sheet that fits gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) + 2 * kMarginPx - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) + 2 * kMarginPx - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void ReportPreview::paintEvent(QPaintEvent*)
{
    if (current_ <= 0)
        return;
    const double factor = scale();
    const QSizeF size = pageSizePx(factor);
    const QPointF origin = pageOrigin(factor);
    const double x = origin.x();
    const double y = origin.y();
    QPainter painter(viewport());
    painter.fillRect(QRectF(x + 3, y + 3, size.width(), size.height()), QColor(0, 0, 0, 60));
    painter.fillRect(QRectF(x, y, size.width(), size.height()), Qt::white);
    painter.save();
    painter.translate(x, y);
    painter.scale(factor, factor);
    paintPage(shownPage(), painter);
    // The outline is drawn after the restore because itemRectPx() already includes origin and
    // zoom, which would otherwise apply twice.
    painter.restore();
    if (const Primitive* found = highlighted()) {
        const QRectF r = itemRectPx(*found, factor).adjusted(-2, -2, 2, 2);
        painter.fillRect(r, QColor(255, 200, 0, 90));
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        painter.drawRect(r);
    }
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // In the fit modes the zoom follows the viewport; a fixed percentage is unaffected by a
    // resize.
    if (mode_ != ZoomMode::Percent)
        Q_EMIT zoomChanged(zoomPercent());
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_Home:
        setCurrentPage(1);
        break;
    case Qt::Key_End:
        setCurrentPage(pageCount());
        break;
    case Qt::Key_Plus:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void printDocument(const PagedDocument& document, QPrinter& printer)
{
    if (document.pageCount() == 0)
        return;
    printer.setFullPage(true);
    auto layoutFor = [](const QSizeF& sizeMm) {
        const bool landscape = sizeMm.width() > sizeMm.height();
        // The paper is described upright and the orientation turns it: 297 x 210 becomes 210 x 297
        // with Landscape. Passing the wide size with Landscape would turn it back upright.
        const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
        return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                           landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                           QPageLayout::Millimeter);
    };
    int first = 1;
    int last = document.pageCount();
    // A missing end means the last page, and the end is capped: 3 to 9 in a document of 5 prints 3
    // to 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    printer.setPageLayout(layoutFor(document.pageSizeMm(first - 1)));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível iniciar a impressão."));
    for (int p = first; p <= last; ++p) {
        if (p > first) {
            // The layout is set before newPage() so that the sheet being started takes this page's
            // size and orientation.
            printer.setPageLayout(layoutFor(document.pageSizeMm(p - 1)));
            printer.newPage();
        }
        paintPage(document.page(p - 1), painter);
    }
    painter.end();
}

}  // namespace velmora::report
