/*
 * Builds a modal window around a report preview widget, which holds the document, the current page
 * and the zoom. Controls send their changes to the preview, and its signals come back through
 * syncPage and syncZoom, which update the controls with their signals blocked so that no loop
 * arises. Thumbnails start as blank pictures and are painted once, when their row is in view.
 * Printing and saving read the document back from the preview, and optional callbacks can stand in
 * for their dialogs.
 */
#include "ui/PreviewWindow.h"

#include "ui/Messages.h"

#include "platform/error/Error.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora::ui {

namespace {

constexpr int kThumbWidth = 140;

// Paints the page at its real size through a scaled painter. For a page of 210 by 297 mm at 96
// dpi, the real width is about 794 pixels, the factor about 0.176 and the picture 140 by 198
// pixels. The page width must not be zero, since it is a divisor.
QImage drawThumbnail(const report::Page& page)
{
    const QSizeF mm = page.sizeMm;
    const int height = int(kThumbWidth * mm.height() / mm.width());
    QImage image(kThumbWidth, std::max(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const double realWidthPx = mm.width() / 25.4 * image.logicalDpiX();
    const double factor = kThumbWidth / realWidthPx;
    painter.scale(factor, factor);
    report::paintPage(page, painter);
    // An image takes one active painter at a time, so this one ends before the border's begins.
    // The new painter also starts unscaled, which keeps the border in image pixels.
    painter.end();
    QPainter border(&image);
    border.setPen(Qt::gray);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and height;
    // without the -1 the right and bottom edges would fall outside the image.
    border.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

// Uses the same size formula as drawThumbnail, so swapping in the real picture does not change the
// item's proportions. It needs the page size alone, not the page's content.
QIcon blankThumbnail(const QSizeF& mm)
{
    QImage image(kThumbWidth, std::max(1, int(kThumbWidth * mm.height() / mm.width())), QImage::Format_RGB32);
    image.fill(Qt::white);
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// The order of the steps matters: the document goes in first, because the page count, the spin box
// range and the thumbnails depend on it. The signals between preview and controls are connected
// near the end, and the controls are then synchronised once by hand.
PreviewWindow::PreviewWindow(report::PagedDocument document, report::PdfOptions pdfOptions, QWidget* parent)
    : QDialog(parent, Qt::Window), preview_(new report::ReportPreview(this)), thumbs_(new QListWidget(this)),
      search_(new QLineEdit(this)), zoom_(new QComboBox(this)), page_(new QSpinBox(this)), pageCount_(new QLabel(this)),
      status_(new QLabel(this)), found_(new QLabel(this)), pdfOptions_(std::move(pdfOptions))
{
    setObjectName(QStringLiteral("visualizacao"));
    setWindowTitle(pdfOptions_.title.isEmpty() ? QStringLiteral("Visualização") : pdfOptions_.title);
    setModal(true);
    resize(1100, 760);

    preview_->setDocument(std::move(document));
    const int pages = preview_->pageCount();

    // Toolbar -----------------------------------------------------------------------
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(18, 18));
    // Returns the action so that the caller can replace its icon or tooltip. Buttons without text
    // do replace the tooltip, since the one built here would hold nothing but the key in brackets.
    auto add = [this, bar](QStyle::StandardPixmap icon, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(style()->standardIcon(icon), text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStyle::SP_DialogOkButton, QStringLiteral("Imprimir"), QKeySequence::Print, [this] {
        printWithDialog();
    })->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    add(QStyle::SP_DialogSaveButton, QStringLiteral("Salvar PDF"), QKeySequence::Save, [this] { saveAsPdf(); });
    bar->addSeparator();
    add(QStyle::SP_MediaSkipBackward, QString(), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] {
        preview_->setCurrentPage(1);
    })->setToolTip(QStringLiteral("Primeira página"));
    add(QStyle::SP_MediaSeekBackward, QString(), QKeySequence(Qt::Key_PageUp), [this] {
        preview_->previousPage();
    })->setToolTip(QStringLiteral("Página anterior (PgUp)"));
    // An empty document gets the range 0 to 1, so that the box can show page 0; otherwise the
    // range is 1 to the page count.
    page_->setRange(pages > 0 ? 1 : 0, std::max(1, pages));
    page_->setValue(preview_->currentPage());
    page_->setAccelerated(true);
    bar->addWidget(page_);
    pageCount_->setText(QStringLiteral(" de %1 ").arg(pages));
    bar->addWidget(pageCount_);
    add(QStyle::SP_MediaSeekForward, QString(), QKeySequence(Qt::Key_PageDown), [this] {
        preview_->nextPage();
    })->setToolTip(QStringLiteral("Próxima página (PgDn)"));
    add(QStyle::SP_MediaSkipForward, QString(), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        preview_->setCurrentPage(preview_->pageCount());
    })->setToolTip(QStringLiteral("Última página"));
    bar->addSeparator();
    QAction* menos = bar->addAction(QStringLiteral("−"));
    menos->setShortcut(QKeySequence::ZoomOut);
    menos->setToolTip(QStringLiteral("Diminuir (Ctrl+-)"));
    connect(menos, &QAction::triggered, this, [this] { preview_->zoomOut(10); });
    zoom_->setEditable(true);
    // A typed value such as 110% is applied but not added to the list.
    zoom_->setInsertPolicy(QComboBox::NoInsert);
    // The negative data values mark the two fitting modes, and the other entries carry their
    // percentage. syncZoom selects these two by index 0 and 1, so they must stay first and in this
    // order.
    zoom_->addItem(QStringLiteral("Largura da página"), -1);
    zoom_->addItem(QStringLiteral("Página inteira"), -2);
    for (int p : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        zoom_->addItem(QStringLiteral("%1%").arg(p), p);
    zoom_->setMinimumContentsLength(12);
    zoom_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(zoom_);
    QAction* mais = bar->addAction(QStringLiteral("+"));
    mais->setShortcut(QKeySequence::ZoomIn);
    mais->setToolTip(QStringLiteral("Aumentar (Ctrl++)"));
    connect(mais, &QAction::triggered, this, [this] { preview_->zoomIn(10); });
    // Ctrl+= is where most keyboards put "+" without Shift.
    auto* zoomInAlt = new QAction(this);
    zoomInAlt->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    connect(zoomInAlt, &QAction::triggered, this, [this] { preview_->zoomIn(10); });
    // A shortcut works only once its action is added to a widget; being a child of the window is
    // not enough. Added to the window instead of the toolbar, it shows no button. The search
    // actions below do the same.
    addAction(zoomInAlt);
    bar->addSeparator();
    search_->setPlaceholderText(QStringLiteral("<Texto a localizar>"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(150);
    search_->setMaximumWidth(220);
    bar->addWidget(search_);
    add(QStyle::SP_FileDialogContentsView, QString(), QKeySequence(), [this] {
        findNext();
    })->setToolTip(QStringLiteral("Localizar (Ctrl+F; F3: próximo; Shift+F3: anterior)"));
    // Reserves room for a long count, so the toolbar does not shift when the label is filled or
    // cleared.
    found_->setMinimumWidth(found_->fontMetrics().horizontalAdvance(QStringLiteral(" 999 de 999 ")));
    bar->addWidget(found_);
    auto* findAction = new QAction(this);
    findAction->setShortcut(QKeySequence::Find);
    connect(findAction, &QAction::triggered, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    addAction(findAction);
    auto* findAgain = new QAction(this);
    findAgain->setShortcut(QKeySequence::FindNext);
    connect(findAgain, &QAction::triggered, this, [this] { findNext(); });
    addAction(findAgain);
    auto* findBack = new QAction(this);
    findBack->setShortcut(QKeySequence::FindPrevious);
    connect(findBack, &QAction::triggered, this, [this] { findPrevious(); });
    addAction(findBack);
    bar->addSeparator();
    // Closes with the Accepted result.
    add(QStyle::SP_DialogCloseButton, QStringLiteral("Fechar"), QKeySequence(), [this] { accept(); });

    // Thumbnails ----------------------------------------------------------------------
    thumbs_->setViewMode(QListView::IconMode);
    thumbs_->setFlow(QListView::TopToBottom);
    thumbs_->setWrapping(false);
    thumbs_->setMovement(QListView::Static);
    thumbs_->setIconSize(QSize(kThumbWidth, kThumbWidth));
    thumbs_->setSpacing(6);
    thumbs_->setUniformItemSizes(true);
    thumbs_->setMinimumWidth(kThumbWidth + 40);
    thumbs_->setMaximumWidth(kThumbWidth + 60);
    // One flag per page, indexed by list row. It must match the number of items, because
    // drawVisibleThumbnails indexes it without a range check.
    thumbDrawn_.assign(std::size_t(pages), false);
    // Every page gets its item now, so the scroll bar spans the whole document before a single
    // page is painted. Page sizes are asked for from 0, while the labels and the preview count
    // from 1.
    for (int p = 1; p <= pages; ++p) {
        auto* item =
            new QListWidgetItem(blankThumbnail(preview_->document().pageSizeMm(p - 1)), QString::number(p), thumbs_);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    connect(thumbs_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { drawVisibleThumbnails(); });
    connect(thumbs_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 means that no item is current and must not reach the preview as page 0.
        if (row >= 0)
            preview_->setCurrentPage(row + 1);
    });

    auto* split = new QSplitter(this);
    split->addWidget(thumbs_);
    split->addWidget(preview_);
    // Extra width goes to the preview; the thumbnail list has a maximum width anyway.
    split->setStretchFactor(1, 1);

    auto* status = new QStatusBar(this);
    status->addWidget(status_, 1);
    status->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    layout->addWidget(status);

    // Wiring -------------------------------------------------------------------------
    connect(preview_, &report::ReportPreview::currentPageChanged, this, &PreviewWindow::syncPage);
    connect(preview_, &report::ReportPreview::zoomChanged, this, [this] { syncZoom(); });
    // A new value moves the preview, whose currentPageChanged then brings the thumbnails and
    // status line along through syncPage.
    connect(page_, &QSpinBox::valueChanged, this, [this](int p) { preview_->setCurrentPage(p); });
    // activated fires on the user's choice, not when syncZoom sets the index from code.
    connect(zoom_, &QComboBox::activated, this, [this](int index) {
        const int v = zoom_->itemData(index).toInt();
        if (v == -1)
            preview_->setZoomMode(report::ReportPreview::ZoomMode::PageWidth);
        else if (v == -2)
            preview_->setZoomMode(report::ReportPreview::ZoomMode::WholePage);
        else
            preview_->setZoomPercent(v);
    });
    // Handles a typed zoom: "110%" and " 110 " both give 110. Text that is not a whole number
    // changes nothing, and the closing syncZoom puts the preview's actual zoom back into the box
    // in either case.
    connect(zoom_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QString t = zoom_->currentText();
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        if (ok)
            preview_->setZoomPercent(v);
        syncZoom();
    });
    connect(search_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    // A count belongs to the text it was found for, so editing the field clears it.
    connect(search_, &QLineEdit::textChanged, found_, &QLabel::clear);

    // The document was set before the connections were made, so the controls and the status line
    // get their first values here.
    syncPage(preview_->currentPage());
    syncZoom();
    preview_->setFocus();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Deferred to the next turn of the event loop, so that the list can be laid out first; item
    // positions decide which thumbnails are painted. With this window as context, the call is
    // dropped if the window is destroyed before then.
    QTimer::singleShot(0, this, [this] { drawVisibleThumbnails(); });
}

// Runs after the window is shown and on each scroll of the list. It walks all rows but paints only
// those in view that are not yet drawn, so each page is painted at most once and repeated calls
// are cheap.
void PreviewWindow::drawVisibleThumbnails()
{
    const QRect view = thumbs_->viewport()->rect();
    for (int row = 0; row < thumbs_->count(); ++row) {
        if (thumbDrawn_[std::size_t(row)])
            continue;
        QListWidgetItem* item = thumbs_->item(row);
        // visualItemRect answers in viewport coordinates, hence the comparison with the viewport's
        // own rectangle.
        if (!thumbs_->visualItemRect(item).intersects(view))
            continue;
        // The same picture when selected: the selection shows in the frame, not as a tint.
        const QPixmap pix = QPixmap::fromImage(drawThumbnail(preview_->page(row + 1)));
        QIcon icon;
        icon.addPixmap(pix, QIcon::Normal);
        icon.addPixmap(pix, QIcon::Selected);
        item->setIcon(icon);
        thumbDrawn_[std::size_t(row)] = true;
        ++drawn_;
    }
}

// Follows the preview's current page, counted from 1; page 0 becomes row -1, which leaves no
// thumbnail selected.
void PreviewWindow::syncPage(int page)
{
    {
        const QSignalBlocker block(page_);
        page_->setValue(page);
    }
    {
        // Blocks the list's own signals, so the selection does not send the page back to the
        // preview. The scroll bar is a separate object and still reports, so thumbnails that
        // scroll into view here are drawn.
        const QSignalBlocker block(thumbs_);
        thumbs_->setCurrentRow(page - 1);
    }
    status_->setText(preview_->statusText());
}

// Shows the preview's zoom in the box: a fitting mode selects its entry, and a percentage is
// written as text, so values outside the list, such as 110%, can appear too.
void PreviewWindow::syncZoom()
{
    const auto mode = preview_->zoomMode();
    const QSignalBlocker block(zoom_);
    if (mode == report::ReportPreview::ZoomMode::PageWidth)
        zoom_->setCurrentIndex(0);
    else if (mode == report::ReportPreview::ZoomMode::WholePage)
        zoom_->setCurrentIndex(1);
    else
        zoom_->setEditText(QStringLiteral("%1%").arg(preview_->zoomPercent()));
    status_->setText(preview_->statusText());
}

bool PreviewWindow::findNext()
{
    return find(false);
}

bool PreviewWindow::findPrevious()
{
    return find(true);
}

// Both directions end here. An empty field returns false silently; a text that is not found
// returns false after a message box, which holds the caller until it is closed.
bool PreviewWindow::find(bool backwards)
{
    const QString text = search_->text();
    // Cleared first, so an old count does not remain beside a search that fails.
    found_->clear();
    if (text.isEmpty())
        return false;
    const report::ReportPreview::Busca busca = preview_->find(text, backwards);
    // A match number above 0 means found; the third of twelve shows as "3 de 12".
    if (busca.numero > 0) {
        found_->setText(QStringLiteral("%1 de %2").arg(busca.numero).arg(busca.total));
        return true;
    }
    inform(QStringLiteral("O texto \"%1\" não foi encontrado.").arg(text), this);
    return false;
}

void PreviewWindow::printWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(pdfOptions_.title);
    // Presets the range to the whole document before the user or the callback sees the printer.
    printer.setFromTo(1, preview_->pageCount());
    bool accepted = false;
    // The callback may configure the printer itself; its false counts as a cancelled dialog, and
    // nothing is printed.
    if (choosePrinter) {
        accepted = choosePrinter(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Imprimir"));
        dialog.setMinMax(1, preview_->pageCount());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        report::printDocument(preview_->document(), printer);
}

void PreviewWindow::saveAsPdf()
{
    QString path;
    if (choosePdfPath) {
        path = choosePdfPath();
    } else {
        // The first name that is not empty wins: the suggested name, then the title, then
        // "relatorio".
        QString name = !suggestedFileName.isEmpty()  ? suggestedFileName
                       : pdfOptions_.title.isEmpty() ? QStringLiteral("relatorio")
                                                     : pdfOptions_.title;
        // A slash would be read as a folder separator, so "A/B" becomes "A-B". This applies to the
        // proposed name, not to the path that comes back.
        name.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"),
                                            folder + QLatin1Char('/') + name + QStringLiteral(".pdf"),
                                            QStringLiteral("Documento PDF (*.pdf)"));
    }
    // An empty path means the choice was cancelled.
    if (path.isEmpty())
        return;
    // Applies to a path from the callback as well: "extrato" becomes "extrato.pdf", while
    // "extrato.PDF" stays as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    writePdfTo(path);
    // Needs the complete file on disk, so it comes after the write and before the status line
    // reports success.
    if (finishPdf) {
        try {
            finishPdf(path);
        } catch (const std::exception& e) {
            // Removed before the message appears, so the unfinished file is already gone while the
            // user reads the error.
            QFile::remove(path);
            // Error carries its own message as a QString; other exceptions have only what(), which
            // is read as UTF-8.
            const auto* erro = dynamic_cast<const Error*>(&e);
            showMessage(erro ? erro->message() : QString::fromUtf8(e.what()), TipoMensagem::Erro, QMessageBox::Ok,
                        this);
            return;
        }
    }
    // Stays until the next page or zoom change writes the preview's status over it.
    status_->setText(QStringLiteral("PDF gravado: %1").arg(QDir::toNativeSeparators(path)));
}

// Asks nothing and shows nothing; saveAsPdf adds the path choice, the finishing step and the
// status line around it.
void PreviewWindow::writePdfTo(const QString& path) const
{
    report::writePdf(preview_->document(), path, pdfOptions_);
}

}  // namespace velmora::ui
