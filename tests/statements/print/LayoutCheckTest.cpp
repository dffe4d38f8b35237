// The check a layout passes before it is stored: the built-in layouts pass, an edited
// one passes, and each hostile layout is refused by its rule with one line that says
// why (no amounts: the trial run prints sample rows).
#include "statements/print/LayoutCheck.h"
#include "statements/print/Layouts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::statements;
using report::Element;
using report::Template;

namespace {

QString refusal(int quadro, const Template& t)
{
    try {
        print::validateLayout(quadro, t);
    } catch (const report::ReportError& e) {
        EXPECT_EQ(e.category(), ErrorCategory::InvalidInput);
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n')));
        return e.message();
    }
    return {};
}

void removeElement(std::vector<Element>& elements, const QString& name)
{
    std::erase_if(elements, [&](const Element& e) { return e.name.compare(name, Qt::CaseInsensitive) == 0; });
    for (Element& e : elements)
        removeElement(e.children, name);
}

void removeEverywhere(Template& t, const QString& name)
{
    for (report::Band* band : t.bands())
        removeElement(band->elements, name);
}

// Every field and sum of the statement's rows, in the bands and in sub-reports.
void removeDataFields(std::vector<Element>& elements)
{
    std::erase_if(elements, [](const Element& e) {
        return (e.kind == report::ElementKind::Field || e.kind == report::ElementKind::Sum)
               && e.dataSource != print::kCliente;
    });
    for (Element& e : elements) {
        removeDataFields(e.children);
        for (Template& sub : e.subReport)
            for (report::Band* band : sub.bands())
                removeDataFields(band->elements);
    }
}

}  // namespace

TEST(LayoutCheck, BuiltInAndEditedLayoutsPass)
{
    for (int quadro : {1, 2, 3, 5}) {
        SCOPED_TRACE(quadro);
        EXPECT_EQ(refusal(quadro, print::builtIn(quadro)), QString());
    }
    // Moved, enlarged and with a note of its own: still the statement.
    Template edited = print::builtIn(1);
    edited.findElement(QStringLiteral("dbACUMULADO"))->rect.translate(-20.0, 0);
    edited.findElement(QStringLiteral("lblTitulo1"))->font.sizePt = 14;
    edited.pageHeader.add(Element::makeText(QStringLiteral("lblNota"), {20, 30, 150, 0}, QStringLiteral("Nota")));
    removeEverywhere(edited, QStringLiteral("dbPREV_INICIAL_nao_existe"));
    EXPECT_EQ(refusal(1, edited), QString());
    // A data column deleted (the designer allows it) is no fault while others print.
    Template lessColumns = print::builtIn(3);
    removeEverywhere(lessColumns, QStringLiteral("dbCATEC"));
    EXPECT_EQ(refusal(3, lessColumns), QString());
}

// One hostile layout per rule, each on the statement named.
TEST(LayoutCheck, HostileLayoutsAreRefusedOneRuleEach)
{
    struct Case {
        const char* what;
        int quadro;
        std::function<void(Template&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"a field of an unknown table", 1,
         [](Template& t) {
             t.pageHeader.add(Element::makeField(QStringLiteral("dbX"), {20, 30, 50, 0}, QStringLiteral("X"))
                                  .from(QStringLiteral("TABELA_X")));
         },
         "não imprime (A tabela \"TABELA_X\""},
        {"a header taller than the page", 1, [](Template& t) { t.pageHeader.height = 400; },
         "a faixa \"pageHeader\" tem 400.0 mm"},
        {"header and footer leave no room for the rows", 3,
         [](Template& t) {
             t.pageHeader.height = 100;
             t.pageFooter.height = 100;
         },
         "não imprime (O cabeçalho e o rodapé"},
        {"margins beyond the paper", 1, [](Template& t) { t.page.marginLeftMm = 300; }, "as margens passam do papel"},
        {"a negative margin", 2, [](Template& t) { t.page.marginTopMm = -10; }, "as margens passam do papel"},
        {"a paper of 10 km", 5, [](Template& t) { t.page.paperWidthMm = 1e7; }, "o papel de"},
        {"a font of a million points", 1,
         [](Template& t) { t.findElement(QStringLiteral("lblExercicio"))->font.sizePt = 1e6; },
         "o elemento \"lblExercicio\" tem fonte de 1e+06 pt"},
        {"an element wider than the paper", 3,
         [](Template& t) { t.findElement(QStringLiteral("lblTotal"))->rect.setWidth(5000); },
         "o elemento \"lblTotal\" sai do papel"},
        {"everything moved off the page", 2,
         [](Template& t) {
             for (report::Band* band : t.bands())
                 for (Element& e : band->elements)
                     e.rect.translate(0, 5000);
         },
         "sai do papel"},
        {"the period hidden", 1, [](Template& t) { t.findElement(QStringLiteral("ppPeriodo"))->visible = false; },
         "os elementos ppPeriodo ficam escondidos ou fora da página"},
        {"the annex label's text emptied", 5,
         [](Template& t) { t.findElement(QStringLiteral("lblAnexo"))->text.clear(); },
         "os elementos lblAnexo ficam escondidos"},
        {"the signature blocks hidden", 1,
         [](Template& t) { t.findElement(QStringLiteral("RegionAssinatura"))->visible = false; },
         "ESQ_LINHA, ESQ_NOME"},
        {"the summary band hidden", 3, [](Template& t) { t.summary.visible = false; }, "ESQ_LINHA, ESQ_NOME"},
        {"the page header hidden", 2, [](Template& t) { t.pageHeader.visible = false; }, "ppPeriodo, ppUnidade"},
        // Each size fits the paper, but the summary starts below the header: the
        // signature blocks at its foot run past the sheet's end.
        {"signature blocks pushed below the sheet", 1,
         [](Template& t) {
             t.summary.height = 190;
             t.findElement(QStringLiteral("RegionAssinatura"))->rect.moveTop(165);
         },
         "saem da página"},
        {"lblAnexo deleted", 1, [](Template& t) { removeEverywhere(t, QStringLiteral("lblAnexo")); },
         "faltam os elementos lblAnexo"},
        {"lblTitulo1 deleted", 3, [](Template& t) { removeEverywhere(t, QStringLiteral("lblTitulo1")); },
         "faltam os elementos lblTitulo1"},
        {"every data field deleted", 5,
         [](Template& t) {
             for (report::Band* band : t.bands())
                 removeDataFields(band->elements);
         },
         "nenhum campo dos dados do quadro sai na página"},
        {"an element the print fills deleted", 2,
         [](Template& t) { removeEverywhere(t, QStringLiteral("ppLblTitulo")); }, "faltam os elementos ppLblTitulo"},
        {"another statement's layout", 1, [](Template& t) { t = print::builtIn(2); }, "não é do QUADRO 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Template t = print::builtIn(c.quadro);
        c.change(t);
        const QString message = refusal(c.quadro, t);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
}
