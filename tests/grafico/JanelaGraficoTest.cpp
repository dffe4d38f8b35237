// The chart window's hover text against the series it draws (not pixels).
//
// Journal (IE 0), revenue collected on 621200000:
//   R1 own taxes 11130311: 500,000.00 on 10.02 and 200,000.00 on 10.06 (Quadro 1 row 2)
//   R2 federal 171151110: 200,000.00 on 10.02                          (row 31)
//   R3 state 172150010:   100,000.00 on 10.02                          (row 40)
// Expenditure of ficha 1 (function 10, subfunction 301, 3.3.90.39.00), source 01/310:
//   E1 liquidated 130,000.00 on 20.01 (622130300) and 20,000.00 more on 10.06
// Up to 31.03: 130,000 of 800,000 = 16.25 % (minimum 120,000.00)
// Up to 30.06: 150,000 of 1,000,000 = 15.00 % (minimum 150,000.00)
#include "grafico/forms/JanelaGrafico.h"
#include "ExpenditureFixture.h"
#include "statements/StatementRequest.h"

#include <QBarSet>
#include <QLabel>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::grafico;
using namespace velmora::statements::fixture;

namespace {

ExpenseRow liquida(const char* what, QDate d, const char* valor)
{
    ExpenseRow r{what, d, "622130300", "0", valor};
    r.ficha = 1;
    return r;
}

std::vector<PontoMinimo> serieDoDiario(int divisor)
{
    auto& db = StatementDatabase::instance();
    clearExpenditure(db.att());
    db.insertJournal({
        {"R1 collected 500,000", QDate(2025, 2, 10), "621200000", 0, "0", "500000.00", "11130311"},
        {"R1 collected 200,000 more", QDate(2025, 6, 10), "621200000", 0, "0", "200000.00", "11130311"},
        {"R2 collected 200,000", QDate(2025, 2, 10), "621200000", 0, "0", "200000.00", "171151110"},
        {"R3 collected 100,000", QDate(2025, 2, 10), "621200000", 0, "0", "100000.00", "172150010"},
    });
    db.insertSourceGroup(QStringLiteral("01"), QStringLiteral("TESOURO"));
    insertFichas(db.att(), {{1, "10", "301", "3.3.90.39.00", "90"}});
    insertExpenses(db.att(), {liquida("E1 liquidated 130,000", QDate(2025, 1, 20), "130000.00"),
                              liquida("E1 liquidated 20,000 more", QDate(2025, 6, 10), "20000.00")});
    return serieMinimo(db.att(), periodosAte(statements::Trimestre, 2, 2025), divisor);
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
