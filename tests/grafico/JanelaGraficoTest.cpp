// The chart window's hover text against the series it draws (not pixels); the journal
// and what it makes: SerieFixture.h.
#include "grafico/forms/JanelaGrafico.h"
#include "SerieFixture.h"
#include "statements/StatementRequest.h"

#include <QBarSet>
#include <QLabel>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::grafico;
using namespace velmora::grafico::fixture;

namespace {

std::vector<PontoMinimo> serieDoDiario(int divisor)
{
    diarioDeDoisTrimestres();
    return serieMinimo(StatementDatabase::instance().att(), periodosAte(statements::Trimestre, 2, 2025), divisor);
}

TEST(JanelaGrafico, HoverTellsTheAmountsOfTheBarsPeriod)
{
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
        ASSERT_NE(barras, nullptr);
        // The bars are the series' percentages, in period order.
        ASSERT_EQ(barras->count(), 2);
        EXPECT_DOUBLE_EQ(barras->at(0), 16.25);
        EXPECT_DOUBLE_EQ(barras->at(1), 15.0);

        Q_EMIT barras->hovered(true, 1);
        EXPECT_EQ(janela.dica()->text(), QString::fromUtf8(c.segundo));
        Q_EMIT barras->hovered(true, 0);
        EXPECT_EQ(janela.dica()->text(), QString::fromUtf8(c.primeiro));
        Q_EMIT barras->hovered(false, 0);
        EXPECT_FALSE(janela.dica()->text().contains(QStringLiteral("trimestre")));
    }
}

}  // namespace
