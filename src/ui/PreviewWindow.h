#pragma once
// The modal print preview of a statement: the report preview widget with page
// thumbnails (drawn as they scroll into view), page navigation, zoom, text search,
// printing through the system's print dialog and saving as PDF.
//
// Keys: Ctrl+P print, Ctrl+S save as PDF, Ctrl+F search (Enter, F3: next; Shift+F3: previous), PgUp/PgDn,
// Home/End, Ctrl++ / Ctrl+- zoom, Esc closes.

#include "platform/report/Document.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QPrinter;

namespace velmora::ui {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Pages are read as they are shown, painted, printed or saved.
    PreviewWindow(report::PagedDocument document, report::PdfOptions pdfOptions, QWidget* parent = nullptr);
    PreviewWindow(report::Document document, report::PdfOptions pdfOptions, QWidget* parent = nullptr)
        : PreviewWindow(report::PagedDocument::fromDocument(std::move(document)), std::move(pdfOptions), parent)
    {}

    report::ReportPreview* preview() const { return preview_; }
    QListWidget* thumbnails() const { return thumbs_; }
    QLineEdit* searchField() const { return search_; }
    QComboBox* zoomBox() const { return zoom_; }
    // Thumbnails drawn so far.
    int drawnThumbnails() const { return drawn_; }

    // Searches the field's text from the current page, then match by match (F3 next,
    // Shift+F3 previous), and shows "N de M" found; false when absent.
    bool findNext();
    bool findPrevious();
    QLabel* foundLabel() const { return found_; }
    // Prints through the system's print dialog.
    void printWithDialog();
    // Asks for a file and writes the PDF; the default name is the document title.
    void saveAsPdf();
    // Writes the PDF to `path` (throws report::ReportError when it cannot).
    void writePdfTo(const QString& path) const;

    // The name "Salvar PDF" suggests (without ".pdf"); empty: the document's title.
    QString suggestedFileName;
    // Replaces the dialogs, for tests and scripted runs: the printer and the file name.
    std::function<bool(QPrinter&)> choosePrinter;
    std::function<QString()> choosePdfPath;
    // Runs on each saved PDF before the save counts as done (the digital signature); when
    // it throws, the file is removed and the error shown.
    std::function<void(const QString& path)> finishPdf;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void drawVisibleThumbnails();
    void syncPage(int page);
    void syncZoom();
    bool find(bool backwards);

    report::ReportPreview* preview_;
    QListWidget* thumbs_;
    QLineEdit* search_;
    QComboBox* zoom_;
    QSpinBox* page_;
    QLabel* pageCount_;
    QLabel* status_;
    QLabel* found_;
    report::PdfOptions pdfOptions_;
    std::vector<bool> thumbDrawn_;
    int drawn_ = 0;
};

}  // namespace velmora::ui
