// The 15 % chart's points against Quadro 5 built for each period of 2025; the journal
// and what it makes: SerieFixture.h.
#include "SeriesFixture.h"
#include "chart/MinimumSeries.h"
#include "statements/StatementRequest.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::chart;
using namespace velmora::chart::fixture;

namespace {

TEST(SerieMinimo, PeriodsUpToTheChosenOne)
{
    // The second argument says how many periods to list, counted from January: 2 gives the
    // four-month periods ending on 30.04 and 31.08.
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
    diarioDeDoisTrimestres();
    auto& db = StatementDatabase::instance();
    const auto serie = serieMinimo(db.att(), periodosAte(statements::Trimestre, 2, 2025), 1);
    ASSERT_EQ(serie.size(), 2u);
    EXPECT_EQ(serie[0].fim, QDate(2025, 3, 31));
    // An absent percentage becomes -1, so it fails the comparison instead of being read while
    // empty.
    EXPECT_DOUBLE_EQ(serie[0].percentual.value_or(-1), 16.25);
    EXPECT_DOUBLE_EQ(serie[0].aplicado, 130000.0);
    EXPECT_DOUBLE_EQ(serie[0].minimo, 120000.0);
    // Each point accumulates from January, not from the start of its quarter: 130,000 + 20,000 =
    // 150,000 applied, over 800,000 + 200,000 = 1,000,000 collected, gives 15 %.
    EXPECT_DOUBLE_EQ(serie[1].percentual.value_or(-1), 15.0);
    EXPECT_DOUBLE_EQ(serie[1].aplicado, 150000.0);
    EXPECT_DOUBLE_EQ(serie[1].minimo, 150000.0);
}

}  // namespace
