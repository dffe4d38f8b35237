#pragma once
// Screen preview of a laid-out report and printing to a printer, both through paintPage.
// A widget library of its own, so that the engine stays free of Qt Widgets. Pages are
// read when shown (only the current one is held), so a long report opens at once.
//
//   ReportPreview preview;
//   preview.setDocument(report.layoutPaged());
//   preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
//   preview.findText("Receitas");          // goes to the first page that has it
//   printDocument(preview.document(), printer);

#include "platform/report/Document.h"
#include "platform/report/PagedDocument.h"

#include <QAbstractScrollArea>

class QPrinter;

namespace velmora::report {

class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, PageWidth, WholePage };

    explicit ReportPreview(QWidget* parent = nullptr);

    void setDocument(PagedDocument document);
    void setDocument(Document document) { setDocument(PagedDocument::fromDocument(std::move(document))); }
    const PagedDocument& document() const { return document_; }
    int pageCount() const { return document_.pageCount(); }
    // The content of page `number` (1-based); the current one is kept, others are read.
    Page page(int number) const;

    int currentPage() const { return current_; }  // 1-based; 0 without pages
    void setCurrentPage(int page);
    void nextPage() { setCurrentPage(current_ + 1); }
    void previousPage() { setCurrentPage(current_ - 1); }

    ZoomMode zoomMode() const { return mode_; }
    void setZoomMode(ZoomMode mode);
    int zoomPercent() const;           // the zoom in effect, whatever the mode
    void setZoomPercent(int percent);  // 10 .. 800; switches to Percent
    void zoomIn(int step = 5) { setZoomPercent(zoomPercent() + step); }
    void zoomOut(int step = 5) { setZoomPercent(zoomPercent() - step); }

    // Where a search stands: the match shown (1-based) of how many, on which page.
    struct Busca {
        int numero = 0;  // 0: nothing found
        int total = 0;
        int pagina = 0;
    };
    // Finds the texts containing `text` (case-insensitive). A new text, or a page changed
    // since, starts on the current page (its first match, or backwards its last); the
    // same text again moves to the next (or previous) match, wrapping round. The match
    // is outlined and brought into view.
    Busca find(const QString& text, bool backwards = false);
    // The page of find(text); 0 when there is none.
    int findText(const QString& text) { return find(text).pagina; }
    // The outlined match's text on the current page, or null.
    const Primitive* highlighted() const;

    QString statusText() const;  // "Página 2 de 5 - 100%"

    // The text printed under a point of the viewport on the current page (its element,
    // band and row tell what it shows), or null.
    const Primitive* textAt(const QPoint& viewportPos) const;

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(int percent);
    // A double click on a printed text.
    void textDoubleClicked(const velmora::report::Primitive& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    double scale() const;  // zoom as a factor of the real size
    QSizeF pageSizePx(double factor) const;
    QPointF pageOrigin(double factor) const;  // the sheet's top-left corner in the viewport
    void updateScrollBars();
    QRectF itemRectPx(const Primitive& item, double factor) const;  // on the sheet, in viewport pixels
    void scrollIntoView(const Primitive& item);

    const Page& shownPage() const;

    PagedDocument document_;
    mutable Page shown_;  // the current page's content once read
    mutable int shownNumber_ = 0;
    int current_ = 0;
    ZoomMode mode_ = ZoomMode::PageWidth;
    double percent_ = 100.0;

    struct Ocorrencia {
        int pagina;
        int item;  // index in the page's items
    };
    QString buscado_;
    std::vector<Ocorrencia> ocorrencias_;
    int atual_ = -1;  // index in ocorrencias_ of the outlined one
};

// Prints the pages (or the printer's page range) at their real size.
// Throws ReportError when the printer cannot start.
void printDocument(const PagedDocument& document, QPrinter& printer);
inline void printDocument(const Document& document, QPrinter& printer)
{
    printDocument(PagedDocument::fromDocument(document), printer);
}

}  // namespace velmora::report
