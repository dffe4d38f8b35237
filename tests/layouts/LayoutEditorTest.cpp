// The designer's editing model on a small layout: moves, resizes, property changes,
// new and deleted elements, marks, and undo/redo restoring each step exactly.
#include "layouts/LayoutEditor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::layouts;
using report::Element;

namespace {

// A header with a court title and a period text, a detail field and a free note.
report::Template sample()
{
    report::Template t;
    t.pageHeader.height = 20;
    t.pageHeader.add(Element::makeText(QStringLiteral("lblTitulo1"), {0, 0, 100, 0}, QStringLiteral("QUADRO 1")));
    t.pageHeader.add(Element::makeText(QStringLiteral("ppPeriodo"), {120, 0, 60, 0}, QStringLiteral("Período:")));
    t.pageHeader.add(Element::makeText(QStringLiteral("lblNota"), {0, 10, 80, 0}, QStringLiteral("nota")));
    t.detail.height = 4;
    t.detail.add(Element::makeField(QStringLiteral("dbTITULO"), {10, 0, 90, 4}, QStringLiteral("TITULO")));
    t.summary.add(Element::makeRegion(QStringLiteral("reg"), {0, 0, 100, 20},
                                      {Element::makeHLine(QStringLiteral("linReg"), 5, 5, 40)}));
    return t;
}

LayoutEditor editor()
{
    return LayoutEditor(sample(), {QStringLiteral("ppPeriodo")}, {QStringLiteral("lblTitulo1")});
}

}  // namespace

TEST(LayoutEditor, MoveResizeAndPropertiesAreEachOneUndoStep)
{
    LayoutEditor e = editor();
    ASSERT_TRUE(e.selectElement(QStringLiteral("LBLNOTA")));  // names are found without regard to case
    const report::Template original = e.layout();

    EXPECT_TRUE(e.move(5, 2.5));
    EXPECT_EQ(e.selected()->rect, QRectF(5, 12.5, 80, 0));
    EXPECT_TRUE(e.move(-50, -50));  // stops at the band's corner
    EXPECT_EQ(e.selected()->rect.topLeft(), QPointF(0, 0));
    EXPECT_TRUE(e.resize(-100, 3));  // at least 1 mm wide; a one-line text (height 0) grows from its line
    EXPECT_DOUBLE_EQ(e.selected()->rect.width(), 1);
    EXPECT_DOUBLE_EQ(e.selected()->rect.height(), 8 * 1.2 * 25.4 / 72.0 + 3);
    EXPECT_TRUE(e.setText(QStringLiteral("Nota explicativa")));
    EXPECT_TRUE(e.setFont(report::FontSpec::of(QStringLiteral("Arial"), 10, true)));
    EXPECT_TRUE(e.setAlignment(Qt::AlignRight));
    EXPECT_TRUE(e.setVisible(false));
    EXPECT_FALSE(e.setVisible(false));  // no change, no step
    EXPECT_FALSE(e.setBorder(true));    // a text has no border
    EXPECT_TRUE(e.modified());

    const report::Template edited = e.layout();
    int steps = 0;
    while (e.undo())
        ++steps;
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(e.layout().save(), original.save());
    EXPECT_FALSE(e.canUndo());
    while (e.redo())
        ;
    EXPECT_EQ(e.layout().save(), edited.save());
    EXPECT_EQ(e.layout().findElement(QStringLiteral("lblNota"))->text, QStringLiteral("Nota explicativa"));
    EXPECT_TRUE(e.layout().findElement(QStringLiteral("lblNota"))->font.bold);

    // A new change after an undo drops what could have been redone.
    e.undo();
    EXPECT_TRUE(e.canRedo());
    e.move(1, 0);
    EXPECT_FALSE(e.canRedo());
}

TEST(LayoutEditor, BandsAreResizedAndHiddenAndTheFieldTextStaysTheData)
{
    LayoutEditor e = editor();
    ASSERT_TRUE(e.selectBand(QStringLiteral("detail")));
    EXPECT_FALSE(e.move(3, 3));
    EXPECT_TRUE(e.resize(0, 2));
    EXPECT_DOUBLE_EQ(e.layout().detail.height, 6);
    EXPECT_TRUE(e.setVisible(false));
    EXPECT_FALSE(e.layout().detail.visible);

    ASSERT_TRUE(e.selectElement(QStringLiteral("dbTITULO")));
    EXPECT_FALSE(e.setText(QStringLiteral("fixo")));  // a field prints its data, not a text
    EXPECT_TRUE(e.move(0, 1));
}

TEST(LayoutEditor, AddedTextsAndLinesCanBeDeletedMarkedOnesCannot)
{
    LayoutEditor e = editor();
    const QString text = e.addText(QStringLiteral("pageHeader"), {10, 15, 60, 0}, QStringLiteral("Nova nota"));
    const QString line = e.addLine(QStringLiteral("summary"), 0, 22, 100);
    EXPECT_EQ(text, QStringLiteral("txtUsuario1"));
    EXPECT_EQ(line, QStringLiteral("linUsuario1"));
    EXPECT_EQ(e.selectedElement(), line);
    EXPECT_EQ(e.layout().findElement(text)->text, QStringLiteral("Nova nota"));
    EXPECT_TRUE(e.addText(QStringLiteral("nenhuma"), {}, QStringLiteral("x")).isEmpty());

    const struct {
        const char* name;
        Marca marca;
        bool removable;
    } cases[] = {
        {"lblTitulo1", Marca::Obrigatorio, false},  // court text
        {"ppPeriodo", Marca::Obrigatorio, false},   // filled by the program
        {"dbTITULO", Marca::Dado, true},           {"lblNota", Marca::Nenhuma, true},
        {"linReg", Marca::Nenhuma, true},  // inside a region
        {"txtUsuario1", Marca::Nenhuma, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(e.marca(name), c.marca);
        ASSERT_TRUE(e.selectElement(name));
        EXPECT_EQ(e.removeSelected(), c.removable);
        EXPECT_EQ(e.layout().findElement(name) == nullptr, c.removable);
        EXPECT_EQ(e.refusal().isEmpty(), c.removable);
    }
    EXPECT_TRUE(e.undo());  // the last deletion comes back
    EXPECT_NE(e.layout().findElement(QStringLiteral("txtUsuario1")), nullptr);
}
