/*
 * Lets the user edit a report layout on a picture of its first page. The dialog owns the
 * LayoutEditor that holds the working layout; mouse, keys and panel controls call it and then
 * refresh, which renders the layout again, gives the page to the canvas and fills the panel from
 * the selection. The canvas keeps only the rendered page and the state of a drag, and reaches the
 * editor through the dialog. Filling the panel sets off the controls' own signals, so filling_
 * must be set meanwhile. The edited layout leaves only through edit, when the dialog was accepted.
 */
#include "layouts/forms/LayoutDesigner.h"

#include "platform/report/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace velmora::layouts {

namespace {

// A band as the user knows it; group bands are named <group>Header and <group>Footer.
QString descricaoBanda(const QString& nome)
{
    // The fixed names are tested before the suffixes: pageHeader also ends in Header and would
    // otherwise be described as the start of a group named page.
    if (nome == QLatin1String("pageHeader"))
        return QStringLiteral("Cabeçalho da página");
    if (nome == QLatin1String("detail"))
        return QStringLiteral("Linhas do quadro");
    if (nome == QLatin1String("summary"))
        return QStringLiteral("Totais (depois da última linha)");
    if (nome == QLatin1String("pageFooter"))
        return QStringLiteral("Rodapé da página");
    // Header and Footer both have six letters, hence chopped(6): clienteHeader gives "Início do
    // grupo cliente".
    if (nome.endsWith(QLatin1String("Header")))
        return QStringLiteral("Início do grupo %1").arg(nome.chopped(6));
    if (nome.endsWith(QLatin1String("Footer")))
        return QStringLiteral("Fim do grupo %1").arg(nome.chopped(6));
    return nome;
}

// What an element shows, then its name (which the layout files and messages use).
QString descricaoElemento(const report::Element& e)
{
    QString oQue;
    switch (e.kind) {
    case report::ElementKind::Text:
        oQue = QStringLiteral("Texto fixo");
        break;
    case report::ElementKind::Field:
        oQue = QStringLiteral("Campo %1").arg(e.field);
        break;
    case report::ElementKind::Sum:
        oQue = QStringLiteral("Soma de %1").arg(e.field);
        break;
    case report::ElementKind::System:
        oQue = QStringLiteral("Número da página");
        break;
    case report::ElementKind::Line:
        oQue = QStringLiteral("Linha");
        break;
    case report::ElementKind::Rect:
        oQue = QStringLiteral("Retângulo");
        break;
    case report::ElementKind::Image:
        oQue = QStringLiteral("Imagem");
        break;
    case report::ElementKind::Region:
        oQue = QStringLiteral("Região");
        break;
    case report::ElementKind::SubReport:
        oQue = QStringLiteral("Sub-relatório");
        break;
    }
    // Both values go in with one call, so a %2 inside a field name is not taken for the place of
    // the element name.
    return QStringLiteral("%1 (%2)").arg(oQue, e.name);
}

// Distance of one arrow key press, for moving and for resizing.
constexpr double kStepMm = 0.5;
constexpr double kHandleMm = 2.0;

// The position in this table is also the index in the alignment box: the constructor adds the
// captions in this order, and fillPanel and applyPanel translate by index.
const struct {
    const char* caption;
    Qt::Alignment alignment;
} kAligns[] = {{"Esquerda", Qt::AlignLeft}, {"Centro", Qt::AlignHCenter}, {"Direita", Qt::AlignRight}};

}  // namespace

// ---- canvas ----------------------------------------------------------------------------

DesignerCanvas::DesignerCanvas(LayoutDesigner& designer) : QWidget(&designer), designer_(designer)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(400, 300);
}

void DesignerCanvas::setPage(report::Page page)
{
    page_ = std::move(page);
    // Dropping the picture makes the next paint render the new page, even when the scale is the
    // same.
    image_ = {};
    update();
}

// Fits the page width into the widget less a margin of 10 pixels on each side: 614 pixels for 297
// mm give 594 / 297 = 2 pixels per mm. Without a page 297 mm is assumed, and the result never
// falls below 1, so dividing by it is possible at any width.
double DesignerCanvas::pxPerMm() const
{
    const double w = page_.sizeMm.width() > 0 ? page_.sizeMm.width() : 297.0;
    return std::max(1.0, (width() - 20) / w);
}

// The inverse of the translation and scaling in paintEvent: at 2 pixels per mm, pixel (110, 30) is
// the point (50, 10) mm.
QPointF DesignerCanvas::toMm(const QPointF& px) const
{
    return (px - QPointF(10, 10)) / pxPerMm();
}

// Searches from the last primitive back, so that of overlapping elements the one drawn on top is
// found. The 0.8 mm added on each side makes a line without height possible to hit. Primitives
// whose element the layout does not know are passed over.
QString DesignerCanvas::elementAt(const QPointF& mm) const
{
    for (auto it = page_.items.rbegin(); it != page_.items.rend(); ++it) {
        const QRectF r = it->rect.normalized().adjusted(-0.8, -0.8, 0.8, 0.8);
        if (!it->element.isEmpty() && r.contains(mm) && designer_.editor().layout().findElement(it->element))
            return it->element;
    }
    return {};
}

// One box round all primitives of the selected element, so an element printed several times on the
// page is framed as a whole. The result is null when nothing is selected or the element is not on
// this page; callers then show no frame and no handle.
QRectF DesignerCanvas::selectedBoundsMm() const
{
    QRectF bounds;
    const QString& name = designer_.editor().selectedElement();
    if (name.isEmpty())
        return bounds;
    for (const report::Primitive* p : page_.byElement(name))
        bounds = bounds.isNull() ? p->rect.normalized() : bounds.united(p->rect.normalized());
    return bounds;
}

void DesignerCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(120, 120, 120));
    const double scale = pxPerMm();
    // The page is rendered only when it or the scale has changed, so following a drag just draws
    // the stored picture again. Multiplying by 25.4 turns pixels per mm into dots per inch: 2
    // becomes 50.8.
    if (image_.isNull() || imageScale_ != scale) {
        imageScale_ = scale;
        image_ = page_.items.empty() && page_.sizeMm.isEmpty() ? QImage() : report::renderPage(page_, scale * 25.4);
    }
    const QSizeF sheet = page_.sizeMm * scale;
    painter.fillRect(QRectF(QPointF(10, 10), sheet), Qt::white);
    if (!image_.isNull())
        painter.drawImage(QPointF(10, 10), image_);

    painter.translate(10, 10);
    // From here on the painter works in millimetres. The pens are cosmetic, which keeps their
    // lines one pixel wide instead of growing with the scale.
    painter.scale(scale, scale);
    const LayoutEditor& editor = designer_.editor();
    // Marks: each element once per page is enough to be seen.
    QStringList seen;
    for (const report::Primitive& p : page_.items) {
        if (p.element.isEmpty() || seen.contains(p.element))
            continue;
        const Marca m = editor.marca(p.element);
        if (m == Marca::Nenhuma)
            continue;
        seen << p.element;
        QPen pen(m == Marca::Dado ? QColor(0, 150, 0) : QColor(200, 0, 0), 0, Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(p.rect.normalized().adjusted(-0.3, -0.3, 0.3, 0.3));
    }
    QRectF sel = selectedBoundsMm();
    if (!sel.isNull()) {
        // Only the frame follows the mouse; the editor's layout does not change until the button
        // is released. The drag points are in pixels and are divided by the scale to match the
        // frame.
        if (dragFrom_ && dragging_) {
            const QPointF d = (dragTo_ - *dragFrom_) / scale;
            sel = resizing_ ? sel.adjusted(0, 0, d.x(), d.y()) : sel.translated(d);
        }
        QPen pen(QColor(0, 90, 220), 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(QColor(0, 90, 220, 30));
        painter.drawRect(sel.adjusted(-0.4, -0.4, 0.4, 0.4));
        painter.setBrush(QColor(0, 90, 220));
        // The visible handle is 2 mm square and centred on the corner. mousePressEvent accepts 2
        // mm to each side of it: for a corner at (50, 20), from 48 to 52 across and from 18 to 22
        // down.
        painter.drawRect(QRectF(sel.bottomRight() - QPointF(1, 1), QSizeF(2, 2)));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    // Taking the focus ends the editing of a text box in the panel, so its pending text goes to
    // the old element before the selection changes.
    setFocus();
    const QPointF mm = toMm(event->position());
    const QRectF sel = selectedBoundsMm();
    // The handle is tested before the elements, so the selected element can be resized even where
    // another one lies over its corner.
    if (!sel.isNull()
        && QRectF(sel.bottomRight() - QPointF(kHandleMm, kHandleMm), QSizeF(2, 2) * kHandleMm).contains(mm)) {
        resizing_ = true;
    } else {
        resizing_ = false;
        const QString name = elementAt(mm);
        if (name.isEmpty())
            designer_.editor().clearSelection();
        else
            designer_.editor().selectElement(name);
        designer_.refresh();
    }
    dragging_ = false;
    // A drag can begin only with an element selected; a set dragFrom_ is what tells the move and
    // release handlers that one is possible.
    if (designer_.editor().selected()) {
        dragFrom_ = event->position();
        dragTo_ = event->position();
    }
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom_)
        return;
    dragTo_ = event->position();
    // Once the start distance is passed the drag stays one, even if the mouse comes back close to
    // where it began.
    dragging_ = dragging_ || (dragTo_ - *dragFrom_).manhattanLength() >= QApplication::startDragDistance();
    if (dragging_)
        update();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragFrom_)
        return;
    const QPointF d = (event->position() - *dragFrom_) / pxPerMm();
    // Cleared before the refresh below, so the next paint shows the element at its new place
    // without the drag offset added again.
    dragFrom_.reset();
    // A hand that shakes a pixel or two while clicking has not dragged.
    if (!std::exchange(dragging_, false)) {
        update();
        return;
    }
    // Positions move in tenths of a millimetre: 7 pixels at 3 pixels per mm are 2.333 mm and
    // become 2.3.
    const double dx = std::round(d.x() * 10) / 10;
    const double dy = std::round(d.y() * 10) / 10;
    if (resizing_)
        designer_.editor().resize(dx, dy);
    else
        designer_.editor().move(dx, dy);
    designer_.refresh();
}

// ---- designer --------------------------------------------------------------------------

LayoutDesigner::LayoutDesigner(LayoutEditor editor, Render render, QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), render_(std::move(render)), canvas_(new DesignerCanvas(*this)),
      name_(new QLabel(this)), mark_(new QLabel(this)), text_(new QLineEdit(this)), family_(new QLineEdit(this)),
      size_(new QDoubleSpinBox(this)), bold_(new QCheckBox(QStringLiteral("Negrito"), this)),
      italic_(new QCheckBox(QStringLiteral("Itálico"), this)), align_(new QComboBox(this)),
      border_(new QCheckBox(QStringLiteral("Borda"), this)), visible_(new QCheckBox(QStringLiteral("Visível"), this)),
      band_(new QComboBox(this)), bandHeight_(new QDoubleSpinBox(this)), status_(new QLabel(this)),
      undo_(new QPushButton(QStringLiteral("Desfazer"), this)), redo_(new QPushButton(QStringLiteral("Refazer"), this))
{
    setWindowTitle(QStringLiteral("Editor de Layout - %1").arg(editor_.layout().name));
    mark_->setWordWrap(true);
    size_->setRange(4, 72);
    size_->setSingleStep(0.5);
    for (const auto& a : kAligns)
        align_->addItem(QString::fromUtf8(a.caption));
    // The list shows the description but keeps the band's real name as item data, which is what
    // the editor calls need.
    for (const report::Band* b : editor_.layout().bands())
        band_->addItem(descricaoBanda(b->name), b->name);
    bandHeight_->setRange(0, 200);
    bandHeight_->setSuffix(QStringLiteral(" mm"));

    auto* novoTexto = new QPushButton(QStringLiteral("Novo texto"), this);
    auto* novaLinha = new QPushButton(QStringLiteral("Nova linha"), this);
    auto* excluir = new QPushButton(QStringLiteral("Excluir"), this);
    auto* salvar = new QPushButton(QStringLiteral("Salvar e fechar"), this);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    for (QPushButton* b : {novoTexto, novaLinha, excluir, undo_, redo_, salvar, cancelar}) {
        // Without this, Enter in one of the panel's boxes would press a button of the dialog. The
        // captions also serve as object names, so changing a caption changes the name the button
        // is found by.
        b->setAutoDefault(false);
        b->setObjectName(b->text());
    }
    auto* tools = new QHBoxLayout;
    for (QPushButton* b : {novoTexto, novaLinha, excluir, undo_, redo_})
        tools->addWidget(b);
    tools->addWidget(status_, 1);
    tools->addWidget(salvar);
    tools->addWidget(cancelar);

    auto* panel = new QFormLayout;
    panel->addRow(QStringLiteral("Elemento:"), name_);
    panel->addRow(mark_);
    panel->addRow(QStringLiteral("Texto:"), text_);
    panel->addRow(QStringLiteral("Fonte:"), family_);
    panel->addRow(QStringLiteral("Tamanho:"), size_);
    panel->addRow(bold_);
    panel->addRow(italic_);
    panel->addRow(QStringLiteral("Alinhamento:"), align_);
    panel->addRow(border_);
    panel->addRow(visible_);
    panel->addRow(QStringLiteral("Banda:"), band_);
    panel->addRow(QStringLiteral("Altura da banda:"), bandHeight_);
    auto* legend = new QLabel(QStringLiteral("<span style='color:#009600'>verde</span>: dado do quadro<br>"
                                             "<span style='color:#c80000'>vermelho</span>: exigido pelo Tribunal "
                                             "de Contas ou preenchido pelo programa"),
                              this);
    legend->setWordWrap(true);
    panel->addRow(legend);
    auto* side = new QWidget(this);
    side->setLayout(panel);
    side->setFixedWidth(300);

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(canvas_);
    // The canvas takes the width of the visible area, from which pxPerMm fits the page. Its height
    // comes from the minimum set in refresh, so a tall page scrolls vertically.
    scroll->setWidgetResizable(true);
    auto* body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addWidget(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(body, 1);

    connect(novoTexto, &QPushButton::clicked, this, [this] {
        const QString band = band_->currentData().toString();
        editor_.addText(band, {10, 1, 80, 0}, QStringLiteral("Novo texto"));
        refresh();
    });
    connect(novaLinha, &QPushButton::clicked, this, [this] {
        editor_.addLine(band_->currentData().toString(), 10, 1, 80);
        refresh();
    });
    connect(excluir, &QPushButton::clicked, this, [this] {
        // A removal that fails without a refusal text, as opposed to one the editor refused,
        // passes without a message.
        if (!editor_.removeSelected() && !editor_.refusal().isEmpty())
            QMessageBox::information(this, QStringLiteral("Atenção"), editor_.refusal());
        refresh();
    });
    connect(undo_, &QPushButton::clicked, this, [this] {
        editor_.undo();
        refresh();
    });
    connect(redo_, &QPushButton::clicked, this, [this] {
        editor_.redo();
        refresh();
    });
    connect(salvar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Fires on Enter or when the box loses the focus, so the page is not rendered again for every
    // letter typed.
    for (QLineEdit* e : {text_, family_})
        connect(e, &QLineEdit::editingFinished, this, &LayoutDesigner::applyPanel);
    connect(size_, &QDoubleSpinBox::valueChanged, this, &LayoutDesigner::applyPanel);
    for (QCheckBox* c : {bold_, italic_, border_, visible_})
        connect(c, &QCheckBox::toggled, this, &LayoutDesigner::applyPanel);
    // activated comes only from a choice of the user, so setting the index in fillPanel does not
    // call back. valueChanged and toggled also fire for changes made by code, which is why their
    // handlers test filling_.
    connect(align_, &QComboBox::activated, this, &LayoutDesigner::applyPanel);
    connect(band_, &QComboBox::activated, this, [this] {
        editor_.selectBand(band_->currentData().toString());
        refresh();
    });
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (filling_ || editor_.selectedBand().isEmpty())
            return;
        // The editor takes a difference, not a height: a band of 12 mm with 15 in the box is
        // resized by 3.
        editor_.resize(0, h - editor_.selectedBandData()->height);
        refresh();
    });
    // Draws the first page and fills the controls, which are still empty at this point.
    refresh();
}

LayoutDesigner::~LayoutDesigner() = default;

// Has to follow every change of the layout or of the selection, since neither the canvas nor the
// panel watches the editor.
void LayoutDesigner::refresh()
{
    try {
        report::Document doc = render_ ? render_(editor_.layout()) : report::Document{};
        canvas_->setPage(doc.pages.empty() ? report::Page{} : doc.pages.front());
        status_->setText(editor_.modified() ? QStringLiteral("Alterado") : QString());
    } catch (const std::exception& e) {
        // When rendering fails the canvas keeps the last good page and the message appears beside
        // the buttons. The change stays in the editor, and the panel is still filled, so the undo
        // button is up to date.
        status_->setText(QString::fromUtf8(e.what()));
    }
    // Page height in pixels plus the two margins: 210 mm at 2 pixels per mm need 440.
    const double h = canvas_->page().sizeMm.height() * canvas_->pxPerMm() + 20;
    canvas_->setMinimumHeight(int(std::max(300.0, h)));
    fillPanel();
}

void LayoutDesigner::fillPanel()
{
    filling_ = true;
    const report::Element* e = editor_.selected();
    name_->setText(e ? descricaoElemento(*e) : descricaoBanda(editor_.selectedBand()));
    mark_->setText(e ? editor_.descricaoMarca(e->name) : QString());
    text_->setText(e ? e->text : QString());
    text_->setEnabled(e && e->kind == report::ElementKind::Text);
    family_->setText(e ? e->font.family : QString());
    size_->setValue(e ? e->font.sizePt : 8);
    // Read back from the box, which limits and rounds what it is given: a font of 3 pt shows as 4.
    // applyPanel compares with this value, so the font stays at 3 until the user changes the box.
    shownSize_ = size_->value();
    bold_->setChecked(e && e->font.bold);
    italic_->setChecked(e && e->font.italic);
    int align = -1;  // none shown for an alignment the list does not offer
    // Only the horizontal part is compared, so left with vertical centring still shows as
    // "Esquerda". Justified text matches no entry and leaves the box empty, and applyPanel then
    // does not touch the alignment.
    for (int i = 0; i < int(std::size(kAligns)); ++i)
        if (e && (e->alignment & Qt::AlignHorizontal_Mask) == kAligns[i].alignment)
            align = i;
    align_->setCurrentIndex(align);
    border_->setChecked(e && e->border);
    border_->setEnabled(e && (e->kind == report::ElementKind::Rect || e->kind == report::ElementKind::Region));
    const report::Band* band = editor_.selectedBandData();
    // Shows the element's visibility, else the selected band's; with neither selected the box is
    // ticked.
    visible_->setChecked(e ? e->visible : band ? band->visible : true);
    bandHeight_->setEnabled(band != nullptr);
    bandHeight_->setValue(band ? band->height : 0);
    // Without a selected band the list keeps its entry, which is also the band that receives new
    // texts and lines.
    if (band)
        band_->setCurrentIndex(band_->findData(band->name));
    undo_->setEnabled(editor_.canUndo());
    redo_->setEnabled(editor_.canRedo());
    filling_ = false;
}

// Any control of the panel leads here and the whole panel is written, not just the control that
// changed. This relies on fillPanel having shown the current selection before.
void LayoutDesigner::applyPanel()
{
    if (filling_)
        return;
    if (const report::Element* e = editor_.selected()) {
        if (e->kind == report::ElementKind::Text)
            editor_.setText(text_->text());
        // The panel writes what the user changed only: the size box rounds to its
        // decimals and range, and the font name is trimmed.
        report::FontSpec font = editor_.selected()->font;
        const QString family = family_->text().trimmed();
        // The text is compared untrimmed, so a stored name with blanks around it is not rewritten
        // unless the user edits it. An emptied box is ignored, and the refresh puts the old name
        // back.
        if (family_->text() != font.family && !family.isEmpty())
            font.family = family;
        if (size_->value() != shownSize_)
            font.sizePt = size_->value();
        font.bold = bold_->isChecked();
        font.italic = italic_->isChecked();
        editor_.setFont(font);
        if (align_->currentIndex() >= 0) {
            // The list offers horizontal alignments only, so the vertical part is taken over from
            // the element.
            const Qt::Alignment vertical = editor_.selected()->alignment & Qt::AlignVertical_Mask;
            editor_.setAlignment(kAligns[align_->currentIndex()].alignment | vertical);
        }
        editor_.setBorder(border_->isChecked());
    }
    // Stands outside the element branch because the box also shows a band's visibility when no
    // element is selected.
    editor_.setVisible(visible_->isChecked());
    refresh();
}

// Arrow keys move the selection by half a millimetre and, with Shift, resize it instead: Shift and
// Right call resize(0.5, 0). Keys not handled here go on to QDialog, which closes the dialog on
// Esc.
void LayoutDesigner::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -kStepMm;
        break;
    case Qt::Key_Right:
        dx = kStepMm;
        break;
    case Qt::Key_Up:
        dy = -kStepMm;
        break;
    case Qt::Key_Down:
        dy = kStepMm;
        break;
    case Qt::Key_Delete:
        if (!editor_.removeSelected() && !editor_.refusal().isEmpty())
            QMessageBox::information(this, QStringLiteral("Atenção"), editor_.refusal());
        refresh();
        return;
    default:
        if (event->matches(QKeySequence::Undo))
            editor_.undo();
        else if (event->matches(QKeySequence::Redo))
            editor_.redo();
        else {
            QDialog::keyPressEvent(event);
            return;
        }
        refresh();
        return;
    }
    if (shift)
        editor_.resize(dx, dy);
    else
        editor_.move(dx, dy);
    refresh();
}

// Works on its own editor, so cancelling simply drops every change with the dialog. Accepting
// without a modification also gives nullopt, which spares the caller a needless save; otherwise
// the layout is copied out before the dialog is destroyed.
std::optional<report::Template> LayoutDesigner::edit(LayoutEditor editor, Render render, QWidget* parent)
{
    LayoutDesigner designer(std::move(editor), std::move(render), parent);
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    if (designer.exec() != QDialog::Accepted || !designer.editor().modified())
        return std::nullopt;
    return designer.editor().layout();
}

}  // namespace velmora::layouts
