#pragma once
// The layout designer: modal and maximised, bound to one statement's layout. The first
// page is drawn with the statement's rows after every change; a click selects an
// element, dragging moves it (from its lower-right corner: resizes it), the arrow keys
// move it by half a millimetre (with Shift: resize), Delete deletes it. The panel on the
// right edits its text, font, alignment, border and visibility, and the band's height.
// Marked elements are outlined: green the statement's data, red what the audit court
// requires or the program fills.

#include "layouts/LayoutEditor.h"

#include "platform/report/Document.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::layouts {

class DesignerCanvas;

class LayoutDesigner : public QDialog {
    Q_OBJECT
public:
    using Render = std::function<report::Document(const report::Template&)>;
    LayoutDesigner(LayoutEditor editor, Render render, QWidget* parent = nullptr);
    ~LayoutDesigner() override;

    LayoutEditor& editor() { return editor_; }
    DesignerCanvas* canvas() const { return canvas_; }
    QLineEdit* textEdit() const { return text_; }
    QDoubleSpinBox* sizeBox() const { return size_; }
    QCheckBox* boldBox() const { return bold_; }

    // Shows the designer maximised and modally; the edited layout when the user saved a
    // changed one, otherwise nothing.
    static std::optional<report::Template> edit(LayoutEditor editor, Render render, QWidget* parent);

    // Draws the layout again and fills the panel from the selection.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillPanel();
    void applyPanel();

    LayoutEditor editor_;
    Render render_;
    DesignerCanvas* canvas_;
    QLabel* name_;
    QLabel* mark_;
    QLineEdit* text_;
    QLineEdit* family_;
    QDoubleSpinBox* size_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QComboBox* align_;
    QCheckBox* border_;
    QCheckBox* visible_;
    QComboBox* band_;
    QDoubleSpinBox* bandHeight_;
    QLabel* status_;
    QPushButton* undo_;
    QPushButton* redo_;
    double shownSize_ = 0;  // the size box's value as filled from the selection
    bool filling_ = false;
};

// The drawn first page and the mouse.
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(LayoutDesigner& designer);
    void setPage(report::Page page);
    const report::Page& page() const { return page_; }
    // Millimetres on the sheet of a point of the widget, and back.
    QPointF toMm(const QPointF& px) const;
    double pxPerMm() const;
    // The element drawn at a point of the sheet (the topmost), or an empty name.
    QString elementAt(const QPointF& mm) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF selectedBoundsMm() const;

    LayoutDesigner& designer_;
    report::Page page_;
    QImage image_;
    double imageScale_ = 0;
    // In widget pixels: the scale may change between press and release (the page is
    // drawn anew on a press and the scroll bar can come or go), a click must stay a click.
    std::optional<QPointF> dragFrom_;
    QPointF dragTo_;
    bool dragging_ = false;  // the pointer went beyond the drag distance
    bool resizing_ = false;
};

}  // namespace velmora::layouts
