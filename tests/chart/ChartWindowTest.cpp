// The chart window's hover text against the series it draws (not pixels); the journal
// and what it makes: SerieFixture.h.
#include "chart/forms/ChartWindow.h"
#include "SeriesFixture.h"
#include "chart/MinimumChart.h"
#include "statements/StatementRequest.h"

#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora;
using namespace velmora::chart;
using namespace velmora::chart::fixture;

namespace {

// Rewrites the fixture journal on every call, so each caller starts from the same two quarters.
// The divisor scales the amounts only: with 1000, 130,000.00 becomes 130.00 while the share stays
// 16.25 %.
std::vector<PontoMinimo> serieDoDiario(int divisor)
{
    diarioDeDoisTrimestres();
    return serieMinimo(StatementDatabase::instance().att(), periodosAte(statements::Trimestre, 2, 2025), divisor);
}

TEST(JanelaGrafico, HoverTellsTheAmountsOfTheBarsPeriod)
{
    // Both cases describe the same journal, so only the captions differ: divisor 1 puts "R$"
    // before the amount, 1000 puts the unit after it. The first quarter's minimum is 15 % of
    // 800,000.00, that is 120,000.00, or 120,00 in thousands.
    const struct {
        int divisor;
        const char* primeiro;
        const char* segundo;
    } casos[] = {
        {1,
         "1º trimestre (até 31/03/2025): 16,25 % da receita arrecadada; aplicado R$ 130.000,00; mínimo de 15 % "
         "R$ 120.000,00",
         "2º trimestre (até 30/06/2025): 15,00 % da receita arrecadada; aplicado R$ 150.000,00; mínimo de 15 % "
         "R$ 150.000,00"},
        {1000,
         "1º trimestre (até 31/03/2025): 16,25 % da receita arrecadada; aplicado 130,00 (R$ 1000); mínimo de 15 % "
         "120,00 (R$ 1000)",
         "2º trimestre (até 30/06/2025): 15,00 % da receita arrecadada; aplicado 150,00 (R$ 1000); mínimo de 15 % "
         "150,00 (R$ 1000)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.divisor);
        JanelaGrafico janela(serieDoDiario(c.divisor), c.divisor, QStringLiteral("TESTE"));
        QBarSet* barras = janela.barras();
        // Stops the test here on a null set, since the lines below dereference it.
        ASSERT_NE(barras, nullptr);
        // The bars are the series' percentages, in period order.
        ASSERT_EQ(barras->count(), 2);
        EXPECT_DOUBLE_EQ(barras->at(0), 16.25);
        EXPECT_DOUBLE_EQ(barras->at(1), 15.0);

        // Emitting the signal by hand replaces the mouse, so the window need not be shown. The
        // second bar goes first, which makes the later hover on bar 0 prove that the text is
        // replaced.
        Q_EMIT barras->hovered(true, 1);
        EXPECT_EQ(janela.dica()->text(), QString::fromUtf8(c.segundo));
        Q_EMIT barras->hovered(true, 0);
        EXPECT_EQ(janela.dica()->text(), QString::fromUtf8(c.primeiro));
        // False means the pointer has left the bar. The test asks only that no period is named any
        // more, not what the label says instead.
        Q_EMIT barras->hovered(false, 0);
        EXPECT_FALSE(janela.dica()->text().contains(QStringLiteral("trimestre")));
    }
}

// The texts on top of the bars, left to right.
std::vector<QGraphicsSimpleTextItem*> rotulosDasBarras(QChart& chart)
{
    std::vector<QGraphicsSimpleTextItem*> rotulos;
    // childItems returns direct children only, so a label has to be parented to the chart itself
    // to be found. An item with no data under key 0 reads as 0, which the tag must therefore
    // differ from.
    for (QGraphicsItem* item : chart.childItems())
        if (item->data(0).toInt() == kRotuloBarra)
            rotulos.push_back(dynamic_cast<QGraphicsSimpleTextItem*>(item));
    // childItems follows stacking order, not position; sorting by x is what makes index 0 the
    // first quarter's label.
    std::sort(rotulos.begin(), rotulos.end(), [](auto* a, auto* b) { return a->pos().x() < b->pos().x(); });
    return rotulos;
}

TEST(GraficoMinimo, PercentagesShowTwoDecimalsInTheBrazilianFormat)
{
    // Covers padding to two decimals (32.8), zero, and the dot between thousands (1234.5).
    const struct {
        double valor;
        const char* texto;
    } casos[] = {{32.8, "32,80 %"}, {15.0, "15,00 %"}, {16.25, "16,25 %"}, {0.0, "0,00 %"}, {1234.5, "1.234,50 %"}};
    for (const auto& c : casos)
        EXPECT_EQ(rotuloPercentual(c.valor), QString::fromUtf8(c.texto)) << c.valor;
}

// A page of the statement lays the chart out in a scene, with no event loop: the labels
// must already sit on their bars (16,25 % the higher one, first).
TEST(GraficoMinimo, EachBarCarriesItsPercentageOnTop)
{
    QGraphicsScene cena;
    QChart* chart = graficoMinimo(serieDoDiario(1), QStringLiteral("TESTE")).release();
    // The scene takes ownership of the chart that release() let go, and deletes it when the test
    // ends.
    cena.addItem(chart);
    // Gives the chart its size; the label positions read next depend on it, and no event is
    // processed in between.
    chart->setGeometry(QRectF(0, 0, 800, 500));
    const auto rotulos = rotulosDasBarras(*chart);
    ASSERT_EQ(rotulos.size(), 2U);
    ASSERT_NE(rotulos[0], nullptr);
    EXPECT_EQ(rotulos[0]->text(), QStringLiteral("16,25 %"));
    EXPECT_EQ(rotulos[1]->text(), QStringLiteral("15,00 %"));
    const QRectF area = chart->plotArea();
    for (auto* rotulo : rotulos) {
        // Brings the label's box from its own coordinates into the chart's, the ones plotArea
        // uses.
        const QRectF caixa = rotulo->mapRectToParent(rotulo->boundingRect());
        EXPECT_TRUE(area.contains(caixa.center())) << caixa.x() << "," << caixa.y();
    }
    // Scene y grows downwards, so the higher label has the smaller y.
    EXPECT_LT(rotulos[0]->pos().y(), rotulos[1]->pos().y()) << "the higher bar's label is higher";
}

// The hover text shows by the bar, inside the chart, not at the screen's edge.
TEST(JanelaGrafico, HoverTextShowsByItsBar)
{
    JanelaGrafico janela(serieDoDiario(1), 1, QStringLiteral("TESTE"));
    janela.move(300, 200);
    janela.show();
    // Lets the pending show and layout events run before any position is read.
    QApplication::processEvents();
    // The view's rectangle in screen coordinates, because pontoDica is compared as a screen point.
    const QRect vista(janela.view()->mapToGlobal(QPoint(0, 0)), janela.view()->size());
    const QPoint primeira = janela.pontoDica(0);
    const QPoint segunda = janela.pontoDica(1);
    EXPECT_TRUE(vista.contains(primeira)) << primeira.x() << "," << primeira.y();
    EXPECT_TRUE(vista.contains(segunda)) << segunda.x() << "," << segunda.y();
    EXPECT_LT(primeira.x(), segunda.x());
}

}  // namespace
