/*
 * Checks the arithmetic of the minimum application on plain numbers: the 15 percent minimum, the
 * percentage of a base, and the four rows that lead from total expenditure to the net amount. The
 * row tests feed sums and two bases into q5::computeApuracao and follow them through subtraction,
 * rounding and division. Two rules run through the cases: a zero base gives an empty percentage
 * instead of 0, and the point at which a value is rounded decides the last cent.
 */
#include "statements/AplicacaoMinima.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace velmora::statements;
using q5::LinhaApuracao;
using q5::SomasExecucao;

TEST(AplicacaoMinimaCalc, FifteenPercentOfTheTotalOrZeroWithoutComputing)
{
    // The result is rounded to cents and a negative total keeps its sign: -200.00 gives -30.00,
    // not 0.
    const struct {
        double total;
        double minimo;
    } cases[] = {
        {1000000.00, 150000.00},
        {0.0, 0.0},
        {-0.0, 0.0},
        {1234.57, 185.19},  // 185.1855 rounds up
        {0.03, 0.0},        // 0.0045 rounds down
        {-200.00, -30.00},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(q5::minimoConstitucional(c.total), c.minimo) << c.total;
}

TEST(AplicacaoMinimaCalc, PercentageOnlyOfABaseThatIsNotZero)
{
    // A zero base has no percentage even when the amount is zero too, whereas a zero amount over a
    // real base is a true 0.
    EXPECT_EQ(q5::percentual(100.0, 0.0), std::nullopt);
    EXPECT_EQ(q5::percentual(0.0, 0.0), std::nullopt);
    EXPECT_DOUBLE_EQ(*q5::percentual(157300.0, 1000000.0), 15.73);
    EXPECT_DOUBLE_EQ(*q5::percentual(1.0, 3.0), 33.33);
    EXPECT_DOUBLE_EQ(*q5::percentual(2.0, 3.0), 66.67);
    EXPECT_DOUBLE_EQ(*q5::percentual(0.0, 5.0), 0.0);
}

TEST(AplicacaoMinimaCalc, FourRowsWithTitlesAndNulls)
{
    // Arguments in order: appropriation, then expenditure, retirement and pensions as committed,
    // liquidated and paid, then the forecast base and the collected base.
    const auto linhas =
        q5::computeApuracao(500.0, {300.0, 200.0, 100.0}, {30.0, 20.0, 10.0}, {3.0, 2.0, 1.0}, 1000.0, 2000.0);
    // Has to stop the test on failure, as the loop below indexes four rows.
    ASSERT_EQ(linhas.size(), 4u);
    const struct {
        int ordem;
        const char* subgrupo;
        const char* titulo;
    } esperado[] = {
        {1, "DESPESAS", "DESP. TOTAL C/ REC. PRÓPRIOS"},
        {2, "DEDUÇÕES", "(-) Despesas com Aposentadoras - (3190.01)"},
        {2, "DEDUÇÕES", "(-) Despesas com Pensões - (3190.03)"},
        {2, "DESPESA LÍQUIDA", "DESPESA LÍQUIDA DA SAÚDE"},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(linhas[i].ordem, esperado[i].ordem);
        EXPECT_EQ(linhas[i].subgrupo, QString::fromUtf8(esperado[i].subgrupo));
        EXPECT_EQ(linhas[i].titulo, QString::fromUtf8(esperado[i].titulo));
        // Only the first row carries an appropriation; the deductions and the net row leave both
        // of its columns empty.
        EXPECT_EQ(linhas[i].dotacao.has_value(), i == 0);
        EXPECT_EQ(linhas[i].dotacaoPer.has_value(), i == 0);
    }
    // appropriation against the forecast base, the rest against the collected base
    EXPECT_DOUBLE_EQ(*linhas[0].dotacao, 500.0);
    // 500 / 1000 * 100 = 50, while the committed 300 is measured against 2000 and gives 15.
    EXPECT_DOUBLE_EQ(*linhas[0].dotacaoPer, 50.0);
    EXPECT_DOUBLE_EQ(*linhas[0].empenhadoPer, 15.0);
    EXPECT_DOUBLE_EQ(*linhas[1].liquidadoPer, 1.0);
    EXPECT_DOUBLE_EQ(*linhas[2].pagoPer, 0.05);
    // net = expenditure - retirement - pensions
    EXPECT_DOUBLE_EQ(linhas[3].empenhado, 267.0);
    // 200 - 20 - 2 = 178, and likewise 100 - 10 - 1 = 89 for paid.
    EXPECT_DOUBLE_EQ(linhas[3].liquidado, 178.0);
    EXPECT_DOUBLE_EQ(linhas[3].pago, 89.0);
    EXPECT_DOUBLE_EQ(*linhas[3].empenhadoPer, 13.35);
}

TEST(AplicacaoMinimaCalc, NoCollectedBaseLeavesEveryPercentageEmpty)
{
    // The appropriation percentage depends on the forecast base alone, so it survives a collected
    // base of 0 and disappears only when the forecast is 0 as well.
    const struct {
        double basePrevAtual;
        bool dotacaoPer;
    } cases[] = {{1000.0, true}, {0.0, false}};
    for (const auto& c : cases) {
        const auto linhas = q5::computeApuracao(500.0, {300.0, 200.0, 100.0}, {30.0, 20.0, 10.0}, {3.0, 2.0, 1.0},
                                                c.basePrevAtual, 0.0);
        EXPECT_EQ(linhas[0].dotacaoPer.has_value(), c.dotacaoPer);
        for (const LinhaApuracao& l : linhas) {
            EXPECT_FALSE(l.empenhadoPer.has_value()) << l.titulo.toStdString();
            EXPECT_FALSE(l.liquidadoPer.has_value());
            EXPECT_FALSE(l.pagoPer.has_value());
        }
        // the amounts are there all the same
        EXPECT_DOUBLE_EQ(linhas[3].pago, 89.0);
    }
}

TEST(AplicacaoMinimaCalc, NetPercentagesFromRoundedValuesOthersFromTheSums)
{
    // Sums with a third decimal make the difference visible: 123.4567 of a base of 10.
    // Expenditure row: 123.4567 / 10 * 100 = 1234.567 -> 1234.57 (from the sum).
    // Net row: stored 123.46 / 10 * 100 = 1234.60 (from the rounded net value).
    const auto linhas = q5::computeApuracao(123.4567, {123.4567, 123.4567, 123.4567}, {}, {}, 10.0, 10.0);
    EXPECT_DOUBLE_EQ(*linhas[0].dotacaoPer, 1234.57);
    EXPECT_DOUBLE_EQ(*linhas[0].empenhadoPer, 1234.57);
    EXPECT_DOUBLE_EQ(*linhas[0].pagoPer, 1234.57);
    EXPECT_DOUBLE_EQ(linhas[0].empenhado, 123.46);
    // With no deductions the net amount equals the first row, which leaves the order of rounding
    // as the only source of the difference in the percentages.
    EXPECT_DOUBLE_EQ(linhas[3].empenhado, 123.46);
    EXPECT_DOUBLE_EQ(*linhas[3].empenhadoPer, 1234.60);
    EXPECT_DOUBLE_EQ(*linhas[3].liquidadoPer, 1234.60);
    EXPECT_DOUBLE_EQ(*linhas[3].pagoPer, 1234.60);
    // Deduction rows likewise from their sums: 0.1234 / 10 * 100 = 1.234 -> 1.23,
    // and the net row loses the unrounded 0.1234: round(123.46 - 0.1234) = 123.34.
    const auto com = q5::computeApuracao(0.0, {123.4567, 0, 0}, {0.1234, 0, 0}, {}, 10.0, 10.0);
    EXPECT_DOUBLE_EQ(com[1].empenhado, 0.12);
    EXPECT_DOUBLE_EQ(*com[1].empenhadoPer, 1.23);
    // Starting from the unrounded 123.4567 would give 123.3333 and so 123.33.
    EXPECT_DOUBLE_EQ(com[3].empenhado, 123.34);
    // The net value is rounded before the division: the unrounded 123.3366 would give 1233.37.
    EXPECT_DOUBLE_EQ(*com[3].empenhadoPer, 1233.40);
}

}  // namespace
