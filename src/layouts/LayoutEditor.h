#pragma once
// The editing model of the layout designer: one template, the selected band or
// element, moves and resizes in millimetres, property changes, new texts and lines,
// and undo/redo. The designer's window draws the layout and forwards the mouse and the
// keyboard here; tests drive it directly.
//
// Marks tell the user what an element is: data of the statement (fields, sums,
// pictures, page numbers), a text the audit court requires, or an element the
// statement's printing relies on. Required and court elements cannot be deleted.

#include "platform/report/Template.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::layouts {

enum class Marca { Nenhuma, Dado, Obrigatorio };

class LayoutEditor {
public:
    // `required`: names printing relies on; `court`: fixed texts the audit court requires.
    LayoutEditor(report::Template layout, QStringList required = {}, QStringList court = {});

    const report::Template& layout() const { return layout_; }
    bool modified() const { return modified_; }

    // Selection: an element (by name) or a band; selecting one clears the other.
    bool selectElement(const QString& name);
    bool selectBand(const QString& name);
    void clearSelection();
    const QString& selectedElement() const { return element_; }
    const QString& selectedBand() const { return band_; }
    const report::Element* selected() const;
    const report::Band* selectedBandData() const;  // null when no band is selected

    Marca marca(const QString& elementName) const;
    // A short Portuguese description of the mark ("dado do quadro", ...); empty for none.
    QString descricaoMarca(const QString& elementName) const;

    // Each change below is one undo step; false (nothing changed) without a fitting selection.
    bool move(double dxMm, double dyMm);         // the element; a band ignores it
    bool resize(double dwMm, double dhMm);       // the element (at least 1 mm wide), or the band's height
    bool setText(const QString& text);           // texts only
    bool setFont(const report::FontSpec& font);  // texts, fields, sums, page numbers
    bool setAlignment(Qt::Alignment alignment);
    bool setBorder(bool border);    // rectangles and regions
    bool setVisible(bool visible);  // element or band

    // Adds to a band and selects the new element; returns its name.
    QString addText(const QString& bandName, const QRectF& rectMm, const QString& text);
    QString addLine(const QString& bandName, double xMm, double yMm, double lengthMm);
    // Deletes the selected element; refused (false, refusal() says why) for marked ones.
    bool removeSelected();
    const QString& refusal() const { return refusal_; }

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();

private:
    report::Element* selectedMutable();
    void checkpoint();
    QString freshName(const QString& stem) const;
    template <typename F>
    bool change(F&& apply);

    report::Template layout_;
    QStringList required_;
    QStringList court_;
    QString element_;
    QString band_;
    QString refusal_;
    std::vector<report::Template> undo_;
    std::vector<report::Template> redo_;
    bool modified_ = false;
};

}  // namespace velmora::layouts
