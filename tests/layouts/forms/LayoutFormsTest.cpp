// The layout windows offscreen: the chooser cannot be closed without a choice, the
// manager previews the selected layout over Quadro 1's rows and cancels the preview,
// and the designer selects with the mouse and moves with the keyboard; a click alone
// changes nothing.
// VELMORA_SCREENSHOT_DIR, when set, receives a picture of each window.
//
// Rows: Quadro 1 of PrintFixture.cpp (journal rows R1 to R6); the click test draws
// Quadros 1, 2, 3 and 5 over that fixture's rows for the first quarter.
#include "ModalWatcher.h"
#include "PrintFixture.h"

#include "layouts/forms/LayoutChooserDialog.h"
#include "layouts/forms/LayoutDesigner.h"
#include "layouts/forms/LayoutManager.h"
#include "platform/report/ReportPreview.h"
#include "statements/print/QuadroReport.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::layouts;
using namespace velmora::statements;
using namespace velmora::statements::printtest;

namespace {

void screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name);
}

// A statement built over the fixture; render lays a layout out over its rows.
struct Quadro {
    QuadroReport module;
    explicit Quadro(int quadro = 1) : module(statementDef(quadro), PrintDatabase::instance().params())
    {
        PrintDatabase::instance().reload();
        PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));
        module.build(requestUpTo(kFimMarco, quadro == 1 ? QString() : kReferencePeriodT1));
    }
    report::Document render(const report::Template& t)
    {
        module.useLayout(t);
        return module.layout();
    }
};

// Press, a move to `to` (when elsewhere) and release there, in widget pixels; what the
// press posts (a new layout of the window) runs before the rest, as under a user's hand.
void drag(DesignerCanvas* canvas, const QPointF& from, const QPointF& to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, canvas->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    QCoreApplication::processEvents();
    if (to != from) {
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, canvas->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);
}

void click(DesignerCanvas* canvas, const QPointF& px)
{
    drag(canvas, px, px);
}

QPointF pixelOf(DesignerCanvas* canvas, const QPointF& mm)
{
    return QPointF(10, 10) + mm * canvas->pxPerMm();
}

}  // namespace

// Esc and the window's X close the chooser with no choice (the print is cancelled);
// a click on a name chooses it.
TEST(LayoutChooser, ClosesOnEscAndTheWindowsXWithoutAChoice)
{
    std::vector<LayoutRow> rows(2);
    rows[0].nome = QStringLiteral("B layout");
    rows[1].nome = QStringLiteral("A layout");
    velmora::testing::ModalWatcher watcher;
    for (const bool porEsc : {true, false}) {
        SCOPED_TRACE(porEsc ? "Esc" : "X");
        LayoutChooserDialog chooser(rows);
        chooser.show();
        if (porEsc) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&chooser, &esc);
        } else {
            chooser.close();
        }
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(chooser.result(), QDialog::Rejected);
        EXPECT_EQ(chooser.chosen(), -1);
    }
    EXPECT_TRUE(watcher.messageTexts.isEmpty()) << watcher.messageTexts.join(QLatin1Char('|')).toStdString();

    watcher.onModal = [](QWidget* w) { return w->close(); };
    EXPECT_EQ(LayoutChooserDialog::choose(rows, nullptr), std::nullopt);

    LayoutChooserDialog chooser(rows);
    chooser.show();
    EXPECT_EQ(chooser.list()->topLevelItem(0)->text(0), QStringLiteral("A layout"));  // ordered by name
    screenshot(chooser, QStringLiteral("layout-chooser.png"));
    Q_EMIT chooser.list()->itemClicked(chooser.list()->topLevelItem(0), 0);
    EXPECT_EQ(chooser.chosen(), 1);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
}

TEST(LayoutManagerWindow, PreviewsTheSelectedLayoutOverTheRows)
{
    Quadro q;
    LayoutStore store = q.module.layoutStore();
    report::Template noted = print::builtIn(1);
    noted.pageHeader.add(
        report::Element::makeText(QStringLiteral("lblNota"), {20, 30, 150, 0}, QStringLiteral("Nota do município")));
    store.insert(QStringLiteral("Com nota"), noted.save(), true);
    ManagerContext context;
    context.render = [&q](const report::Template& t) { return q.render(t); };
    LayoutManager manager(store, print::builtIn(1), context);
    manager.show();
    ASSERT_EQ(manager.list()->topLevelItemCount(), 1);
    EXPECT_EQ(manager.list()->topLevelItem(0)->text(2), QStringLiteral("S"));

    Q_EMIT manager.list()->itemClicked(manager.list()->topLevelItem(0), 0);
    ASSERT_EQ(manager.preview()->pageCount(), 1);
    const report::Page page = manager.preview()->page(1);
    EXPECT_EQ(page.textOf(QStringLiteral("lblNota")), QStringLiteral("Nota do município"));
    bool total = false;  // TOTAL DE RECEITAS collected, R1-R6
    for (const report::Primitive* p : page.texts())
        total = total || p->text == QStringLiteral("213.684,96");
    EXPECT_TRUE(total);
    manager.resize(1100, 800);
    screenshot(manager, QStringLiteral("layout-manager.png"));

    manager.button(QStringLiteral("Cancelar"))->click();
    EXPECT_EQ(manager.status()->text(), QStringLiteral("Visualização Cancelada"));
    EXPECT_EQ(manager.preview()->pageCount(), 0);
}

// Another program's row is listed as such, never previewed, and only "Excluir" applies.
TEST(LayoutManagerWindow, AnotherProgramsLayoutIsMarkedAndNotPreviewed)
{
    Quadro q;
    LayoutStore store = q.module.layoutStore();
    store.insert(QStringLiteral("DO DESIGNER"), QByteArray("TPF0\x0bTppReport", 15), true);
    ManagerContext context;
    int renders = 0;
    context.render = [&](const report::Template& t) {
        ++renders;
        return q.render(t);
    };
    LayoutManager manager(store, print::builtIn(1), context);
    manager.show();
    ASSERT_EQ(manager.list()->topLevelItemCount(), 1);
    QTreeWidgetItem* item = manager.list()->topLevelItem(0);
    EXPECT_EQ(item->text(2), QString());  // not one of our defaults
    EXPECT_EQ(item->text(3), QStringLiteral("Outro programa"));
    renders = 0;
    Q_EMIT manager.list()->itemClicked(item, 0);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(manager.preview()->pageCount(), 0);
    EXPECT_EQ(manager.status()->text(), textos::recusaAlheio(QStringLiteral("DO DESIGNER")));
    EXPECT_FALSE(manager.button(QStringLiteral("Alterar"))->isEnabled());
    EXPECT_FALSE(manager.button(QStringLiteral("Padrão"))->isEnabled());
    EXPECT_TRUE(manager.button(QStringLiteral("Excluir"))->isEnabled());
}

TEST(LayoutDesignerWindow, ClickSelectsAndArrowsMove)
{
    Quadro q;
    report::Template layout = print::builtIn(1);
    LayoutEditor editor(layout, print::requiredElements(1), print::courtTexts(layout));
    LayoutDesigner designer(std::move(editor), [&q](const report::Template& t) { return q.render(t); });
    designer.resize(1400, 900);
    designer.show();
    designer.refresh();
    DesignerCanvas* canvas = designer.canvas();

    // A click on the middle of the annex label selects it; it is a court text.
    const auto items = canvas->page().byElement(QStringLiteral("lblAnexo"));
    ASSERT_FALSE(items.empty());
    const double left = items.front()->rect.left();  // the page is drawn anew after every change
    const QPointF centre = pixelOf(canvas, items.front()->rect.center());
    click(canvas, centre);
    ASSERT_EQ(designer.editor().selectedElement(), QStringLiteral("lblAnexo"));
    EXPECT_EQ(designer.editor().marca(QStringLiteral("lblAnexo")), Marca::Obrigatorio);

    const QRectF before = designer.editor().selected()->rect;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&designer, &right);
    QKeyEvent wider(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(&designer, &wider);
    // The annex label is one line of 8 pt (height 0): it grows from that line.
    EXPECT_EQ(designer.editor().selected()->rect,
              QRectF(before.x() + 0.5, before.y(), before.width(), 8 * 1.2 * 25.4 / 72.0 + 0.5));
    // The live page follows the layout.
    EXPECT_NEAR(canvas->page().byElement(QStringLiteral("lblAnexo")).front()->rect.left(), left + 0.5, 0.01);
    screenshot(designer, QStringLiteral("layout-designer.png"));
}

// Selecting is not editing: a click on each drawn element in turn, with the panel filled
// for each and left in the text box, leaves the layout unchanged, also for sizes the
// size box cannot hold exactly and alignments the alignment list does not offer. The
// window is one whose scroll bar comes with the first click.
TEST(LayoutDesignerWindow, AClickOnEachElementChangesNothing)
{
    struct Case {
        int quadro;
        bool unusual;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{5, false}, Case{1, true}}) {
        SCOPED_TRACE(c.quadro);
        SCOPED_TRACE(c.unusual ? "unusual sizes and alignments" : "built-in layout");
        Quadro q(c.quadro);
        report::Template layout = print::builtIn(c.quadro);
        if (c.unusual) {
            layout.pageHeader.add(report::Element::makeText(
                QStringLiteral("lblJustificado"), {20, 30, 120, 0}, QStringLiteral("Justificado"),
                report::FontSpec::of(QStringLiteral("Arial"), 7.125), Qt::AlignJustify));
            layout.pageHeader.add(report::Element::makeText(
                QStringLiteral("lblMiudo"), {20, 40, 120, 0}, QStringLiteral("Miúdo"),
                report::FontSpec::of(QStringLiteral("Arial"), 3.5), Qt::AlignRight | Qt::AlignVCenter));
            layout.pageHeader.add(report::Element::makeText(QStringLiteral("lblSemAlinhamento"), {20, 50, 120, 0},
                                                            QStringLiteral("Sem alinhamento"),
                                                            report::FontSpec::of(QStringLiteral("Arial"), 80), {}));
        }
        const QByteArray bytes = layout.save();
        LayoutEditor editor(layout, print::requiredElements(c.quadro), print::courtTexts(layout));
        LayoutDesigner designer(std::move(editor), [&q](const report::Template& t) { return q.render(t); });
        designer.resize(1400, 700);  // the page, once drawn at this width, needs the scroll bar
        designer.show();
        designer.activateWindow();
        QCoreApplication::processEvents();
        DesignerCanvas* canvas = designer.canvas();

        QStringList clicked;
        const report::Page page = canvas->page();  // drawn anew after a click, the same each time
        for (const report::Primitive& p : page.items) {
            if (p.element.isEmpty() || clicked.contains(p.element))
                continue;
            const QPointF mm = p.rect.normalized().center();
            const QString expected = canvas->elementAt(mm);
            if (expected != p.element)
                continue;  // covered by an element drawn later
            clicked << p.element;
            click(canvas, pixelOf(canvas, mm));
            EXPECT_EQ(designer.editor().selectedElement(), expected);
            EXPECT_FALSE(designer.editor().modified()) << "after a click on " << expected.toStdString();
            if (designer.editor().modified())
                break;
            // The user looks into the text box and types nothing: the next click ends that edit.
            if (designer.textEdit()->isEnabled())
                designer.textEdit()->setFocus();
        }
        if (c.unusual) {
            for (const char* name : {"lblJustificado", "lblMiudo", "lblSemAlinhamento"})
                EXPECT_TRUE(clicked.contains(QString::fromUtf8(name))) << name;
        }
        EXPECT_GT(clicked.size(), 5);
        EXPECT_FALSE(designer.editor().modified());
        EXPECT_FALSE(designer.editor().canUndo());
        EXPECT_TRUE(designer.editor().layout().save() == bytes);
    }
}

// A change in the panel is a change, and only of what was changed: a bold justified text
// keeps its alignment and its size.
TEST(LayoutDesignerWindow, APanelChangeMarksTheLayoutAndKeepsTheRest)
{
    Quadro q;
    report::Template layout = print::builtIn(1);
    layout.pageHeader.add(
        report::Element::makeText(QStringLiteral("lblJustificado"), {20, 30, 120, 0}, QStringLiteral("Justificado"),
                                  report::FontSpec::of(QStringLiteral("Arial"), 7.125), Qt::AlignJustify));
    LayoutEditor editor(layout, print::requiredElements(1), print::courtTexts(layout));
    LayoutDesigner designer(std::move(editor), [&q](const report::Template& t) { return q.render(t); });
    designer.resize(1400, 900);
    designer.show();
    DesignerCanvas* canvas = designer.canvas();

    // The annex label (left aligned) first, so that the alignment list has a choice.
    for (const char* name : {"lblAnexo", "lblJustificado"}) {
        const auto items = canvas->page().byElement(QString::fromUtf8(name));
        ASSERT_FALSE(items.empty()) << name;
        click(canvas, pixelOf(canvas, items.front()->rect.center()));
        ASSERT_EQ(designer.editor().selectedElement(), QString::fromUtf8(name));
    }
    ASSERT_FALSE(designer.editor().modified());
    const Qt::Alignment justified = designer.editor().selected()->alignment;
    ASSERT_EQ(justified & Qt::AlignHorizontal_Mask, Qt::AlignJustify);

    designer.boldBox()->click();
    EXPECT_TRUE(designer.editor().modified());
    EXPECT_TRUE(designer.editor().selected()->font.bold);
    EXPECT_EQ(designer.editor().selected()->font.sizePt, 7.125);
    EXPECT_EQ(designer.editor().selected()->alignment, justified);

    designer.sizeBox()->setValue(10);
    EXPECT_EQ(designer.editor().selected()->font.sizePt, 10);
    EXPECT_EQ(designer.editor().selected()->alignment, justified);
    designer.editor().undo();
    designer.editor().undo();
    EXPECT_TRUE(designer.editor().layout().save() == layout.save());
}

// A drag moves the element by what the pointer travelled; a hand that shakes a pixel
// while clicking moves nothing.
TEST(LayoutDesignerWindow, ADragMovesAndAShakeDoesNot)
{
    Quadro q;
    const report::Template layout = print::builtIn(1);
    LayoutEditor editor(layout, print::requiredElements(1), print::courtTexts(layout));
    LayoutDesigner designer(std::move(editor), [&q](const report::Template& t) { return q.render(t); });
    designer.resize(1400, 700);
    designer.show();
    QCoreApplication::processEvents();
    DesignerCanvas* canvas = designer.canvas();
    const QRectF start = layout.findElement(QStringLiteral("lblAnexo"))->rect;

    struct Case {
        double dxPx;
        bool moves;
    };
    for (const Case c : {Case{1, false}, Case{40, true}}) {
        SCOPED_TRACE(c.dxPx);
        const auto items = canvas->page().byElement(QStringLiteral("lblAnexo"));
        ASSERT_FALSE(items.empty());
        const QPointF from = pixelOf(canvas, items.front()->rect.center());
        drag(canvas, from, from + QPointF(c.dxPx, 0));
        ASSERT_EQ(designer.editor().selectedElement(), QStringLiteral("lblAnexo"));
        EXPECT_EQ(designer.editor().modified(), c.moves);
        const double expected = c.moves ? std::round(c.dxPx / canvas->pxPerMm() * 10) / 10 : 0;
        EXPECT_NEAR(designer.editor().selected()->rect.x(), start.x() + expected, 1e-9);
        EXPECT_EQ(designer.editor().selected()->rect.y(), start.y());
    }
}
