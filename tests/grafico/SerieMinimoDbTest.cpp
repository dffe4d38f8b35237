// The 15 % chart's points against Quadro 5 built for each period of 2025.
//
// Journal (IE 0), revenue collected on 621200000:
//   R1 own taxes 11130311: 500,000.00 on 10.02 and 200,000.00 on 10.06 (Quadro 1 row 2)
//   R2 federal 171151110: 200,000.00 on 10.02                          (row 31)
//   R3 state 172150010:   100,000.00 on 10.02                          (row 40)
// Expenditure of ficha 1 (function 10, subfunction 301, 3.3.90.39.00), source 01/310:
//   E1 liquidated 130,000.00 on 20.01 (622130300) and 20,000.00 more on 10.06
// Up to 31.03: 130,000 of 800,000 = 16.25 % (minimum 120,000.00)
// Up to 30.06: 150,000 of 1,000,000 = 15.00 % (minimum 150,000.00)
#include "ExpenditureFixture.h"
#include "grafico/SerieMinimo.h"
#include "statements/StatementRequest.h"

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

TEST(SerieMinimo, PeriodsUpToTheChosenOne)
{
    const auto quadrimestres = periodosAte(statements::Quadrimestre, 2, 2025);
    ASSERT_EQ(quadrimestres.size(), 2u);
    EXPECT_EQ(quadrimestres[0].periodo, QStringLiteral("1º quadrimestre"));
    EXPECT_EQ(quadrimestres[0].fim, QDate(2025, 4, 30));
    EXPECT_EQ(quadrimestres[1].fim, QDate(2025, 8, 31));
    const auto trimestres = periodosAte(statements::Trimestre, 4, 2024);
    ASSERT_EQ(trimestres.size(), 4u);
    EXPECT_EQ(trimestres[3].fim, QDate(2024, 12, 31));
}

TEST(SerieMinimo, OnePointPerQuarterFromQuadro5)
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

    const auto serie = serieMinimo(db.att(), periodosAte(statements::Trimestre, 2, 2025), 1);
    ASSERT_EQ(serie.size(), 2u);
    EXPECT_EQ(serie[0].fim, QDate(2025, 3, 31));
    EXPECT_DOUBLE_EQ(serie[0].percentual.value_or(-1), 16.25);
    EXPECT_DOUBLE_EQ(serie[0].aplicado, 130000.0);
    EXPECT_DOUBLE_EQ(serie[0].minimo, 120000.0);
    EXPECT_DOUBLE_EQ(serie[1].percentual.value_or(-1), 15.0);
    EXPECT_DOUBLE_EQ(serie[1].aplicado, 150000.0);
    EXPECT_DOUBLE_EQ(serie[1].minimo, 150000.0);
}

}  // namespace
