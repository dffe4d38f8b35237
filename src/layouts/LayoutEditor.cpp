#include "layouts/LayoutEditor.h"

#include <algorithm>

namespace velmora::layouts {

namespace {

using report::ElementKind;

bool carriesData(ElementKind kind)
{
    return kind == ElementKind::Field || kind == ElementKind::Sum || kind == ElementKind::Image
           || kind == ElementKind::System || kind == ElementKind::SubReport;
}

bool isTextual(ElementKind kind)
{
    return kind == ElementKind::Text || kind == ElementKind::Field || kind == ElementKind::Sum
           || kind == ElementKind::System;
}

bool contains(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

}  // namespace

LayoutEditor::LayoutEditor(report::Template layout, QStringList required, QStringList court)
    : layout_(std::move(layout)), required_(std::move(required)), court_(std::move(court))
{}

bool LayoutEditor::selectElement(const QString& name)
{
    if (!layout_.findElement(name))
        return false;
    element_ = layout_.findElement(name)->name;
    band_.clear();
    return true;
}

bool LayoutEditor::selectBand(const QString& name)
{
    if (!layout_.findBand(name))
        return false;
    band_ = layout_.findBand(name)->name;
    element_.clear();
    return true;
}

void LayoutEditor::clearSelection()
{
    element_.clear();
    band_.clear();
}

const report::Element* LayoutEditor::selected() const
{
    return element_.isEmpty() ? nullptr : layout_.findElement(element_);
}

const report::Band* LayoutEditor::selectedBandData() const
{
    for (const report::Band* b : layout_.bands())
        if (!band_.isEmpty() && b->name == band_)
            return b;
    return nullptr;
}

report::Element* LayoutEditor::selectedMutable()
{
    return element_.isEmpty() ? nullptr : layout_.findElement(element_);
}

Marca LayoutEditor::marca(const QString& elementName) const
{
    const report::Element* e = layout_.findElement(elementName);
    if (!e)
        return Marca::Nenhuma;
    if (contains(required_, e->name) || contains(court_, e->name))
        return Marca::Obrigatorio;
    return carriesData(e->kind) ? Marca::Dado : Marca::Nenhuma;
}

QString LayoutEditor::descricaoMarca(const QString& elementName) const
{
    const report::Element* e = layout_.findElement(elementName);
    if (!e)
        return {};
    if (contains(court_, e->name))
        return QStringLiteral("texto exigido pelo Tribunal de Contas");
    if (contains(required_, e->name))
        return QStringLiteral("preenchido pelo programa na impressão");
    if (carriesData(e->kind))
        return QStringLiteral("dado do quadro");
    return {};
}

void LayoutEditor::checkpoint()
{
    undo_.push_back(layout_);
    redo_.clear();
    modified_ = true;
}

template <typename F>
bool LayoutEditor::change(F&& apply)
{
    report::Template before = layout_;
    if (!apply())
        return false;
    undo_.push_back(std::move(before));
    redo_.clear();
    modified_ = true;
    return true;
}

bool LayoutEditor::move(double dxMm, double dyMm)
{
    return change([&] {
        report::Element* e = selectedMutable();
        if (!e || (dxMm == 0 && dyMm == 0))
            return false;
        e->rect.translate(dxMm, dyMm);
        // An element never leaves its band's top-left corner.
        e->rect.moveTo(std::max(0.0, e->rect.x()), std::max(0.0, e->rect.y()));
        return true;
    });
}

bool LayoutEditor::resize(double dwMm, double dhMm)
{
    return change([&] {
        if (report::Element* e = selectedMutable()) {
            if (dwMm == 0 && dhMm == 0)
                return false;
            e->rect.setWidth(std::max(1.0, e->rect.width() + dwMm));
            // A text of height 0 is one line of its font tall: growing starts from there.
            if (isTextual(e->kind) && e->rect.height() == 0 && dhMm != 0)
                e->rect.setHeight(e->font.sizePt * 1.2 * 25.4 / 72.0);
            // A text of height 0 takes one line of its font; lines keep their direction.
            if (e->kind != ElementKind::Line || e->rect.height() != 0)
                e->rect.setHeight(std::max(0.0, e->rect.height() + dhMm));
            return true;
        }
        if (report::Band* b = band_.isEmpty() ? nullptr : layout_.findBand(band_)) {
            if (dhMm == 0)
                return false;
            b->height = std::max(0.0, b->height + dhMm);
            return true;
        }
        return false;
    });
}

bool LayoutEditor::setText(const QString& text)
{
    return change([&] {
        report::Element* e = selectedMutable();
        if (!e || e->kind != ElementKind::Text || e->text == text)
            return false;
        e->text = text;
        return true;
    });
}

bool LayoutEditor::setFont(const report::FontSpec& font)
{
    return change([&] {
        report::Element* e = selectedMutable();
        if (!e || !isTextual(e->kind) || e->font == font)
            return false;
        e->font = font;
        return true;
    });
}

bool LayoutEditor::setAlignment(Qt::Alignment alignment)
{
    return change([&] {
        report::Element* e = selectedMutable();
        if (!e || !isTextual(e->kind) || e->alignment == alignment)
            return false;
        e->alignment = alignment;
        return true;
    });
}

bool LayoutEditor::setBorder(bool border)
{
    return change([&] {
        report::Element* e = selectedMutable();
        if (!e || (e->kind != ElementKind::Rect && e->kind != ElementKind::Region) || e->border == border)
            return false;
        e->border = border;
        return true;
    });
}

bool LayoutEditor::setVisible(bool visible)
{
    return change([&] {
        if (report::Element* e = selectedMutable()) {
            if (e->visible == visible)
                return false;
            e->visible = visible;
            return true;
        }
        report::Band* b = band_.isEmpty() ? nullptr : layout_.findBand(band_);
        if (!b || b->visible == visible)
            return false;
        b->visible = visible;
        return true;
    });
}

QString LayoutEditor::freshName(const QString& stem) const
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!layout_.findElement(name))
            return name;
    }
}

QString LayoutEditor::addText(const QString& bandName, const QRectF& rectMm, const QString& text)
{
    report::Band* band = layout_.findBand(bandName);
    if (!band)
        return {};
    checkpoint();
    const QString name = freshName(QStringLiteral("txtUsuario"));
    band->add(report::Element::makeText(name, rectMm, text, report::FontSpec::of(QStringLiteral("Roman 20cpi"), 8)));
    selectElement(name);
    return name;
}

QString LayoutEditor::addLine(const QString& bandName, double xMm, double yMm, double lengthMm)
{
    report::Band* band = layout_.findBand(bandName);
    if (!band)
        return {};
    checkpoint();
    const QString name = freshName(QStringLiteral("linUsuario"));
    band->add(report::Element::makeHLine(name, xMm, yMm, std::max(1.0, lengthMm)));
    selectElement(name);
    return name;
}

namespace {

bool eraseFrom(std::vector<report::Element>& elements, const QString& name)
{
    for (auto it = elements.begin(); it != elements.end(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            elements.erase(it);
            return true;
        }
        if (eraseFrom(it->children, name))
            return true;
    }
    return false;
}

}  // namespace

bool LayoutEditor::removeSelected()
{
    refusal_.clear();
    const report::Element* e = selected();
    if (!e)
        return false;
    if (marca(e->name) == Marca::Obrigatorio) {
        refusal_ = QStringLiteral("O elemento \"%1\" não pode ser excluído: %2.").arg(e->name, descricaoMarca(e->name));
        return false;
    }
    const QString name = e->name;
    report::Template before = layout_;
    for (report::Band* band : layout_.bands()) {
        if (eraseFrom(band->elements, name)) {
            undo_.push_back(std::move(before));
            redo_.clear();
            modified_ = true;
            element_.clear();
            return true;
        }
    }
    refusal_ = QStringLiteral("O elemento \"%1\" não pode ser excluído aqui.").arg(name);
    return false;
}

bool LayoutEditor::undo()
{
    if (undo_.empty())
        return false;
    redo_.push_back(std::move(layout_));
    layout_ = std::move(undo_.back());
    undo_.pop_back();
    if (!element_.isEmpty() && !layout_.findElement(element_))
        element_.clear();
    modified_ = true;
    return true;
}

bool LayoutEditor::redo()
{
    if (redo_.empty())
        return false;
    undo_.push_back(std::move(layout_));
    layout_ = std::move(redo_.back());
    redo_.pop_back();
    if (!element_.isEmpty() && !layout_.findElement(element_))
        element_.clear();
    modified_ = true;
    return true;
}

}  // namespace velmora::layouts
