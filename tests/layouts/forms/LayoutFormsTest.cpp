// The layout windows offscreen: the chooser cannot be closed without a choice, the
// manager previews the selected layout over Quadro 1's rows and cancels the preview,
// and the designer selects with the mouse and moves with the keyboard.
// VELMORA_SCREENSHOT_DIR, when set, receives a picture of each window.
//
// Rows: Quadro 1 of PrintFixture.cpp (journal rows R1 to R6).
#include "ModalWatcher.h"
#include "PrintFixture.h"

#include "layouts/forms/LayoutChooserDialog.h"
#include "layouts/forms/LayoutDesigner.h"
#include "layouts/forms/LayoutManager.h"
#include "platform/report/ReportPreview.h"
#include "statements/print/QuadroReport.h"

#include <QKeyEvent>
#include <QLabel>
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

// Quadro 1 built over the fixture; render lays a layout out over its rows.
struct Quadro1 {
    QuadroReport module{statementDef(1), PrintDatabase::instance().params()};
    Quadro1()
    {
        PrintDatabase::instance().reload();
        PrintDatabase::instance().att().execute(QStringLiteral("DELETE FROM RB_RELATORIOS"));
        module.print(kInicioTexto, kFimMarcoTexto, kInicio, kFimMarco, false, {}, 0);
    }
    report::Document render(const report::Template& t)
    {
        module.useLayout(t);
        return module.layout();
    }
};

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
    Quadro1 q;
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
    Quadro1 q;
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
    Quadro1 q;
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
    const QPointF centre = QPointF(10, 10) + items.front()->rect.center() * canvas->pxPerMm();
    QMouseEvent press(QEvent::MouseButtonPress, centre, canvas->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, canvas->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(canvas, &release);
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
