#include "platform/format/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using velmora::format::brazilianLocale;
using velmora::format::formatNumber;

namespace {

const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);
const QString kAmount = QStringLiteral("#,0.00;-#,0.00");
const QString kPercent = QStringLiteral("0.00 %");

struct Case {
    double value;
    QString mask;
    QLocale locale;
    QString expected;
};

// Every mask the layouts, the data modules ("#," + mask + ";-#," + mask) and the
// exported text use, with the values where they could disagree.
TEST(NumberFormat, MasksRoundingAndSeparators)
{
    const std::vector<Case> cases = {
        // printed statements
        {1234.5, kAmount, ptBR, "1.234,50"},
        {-0.5, kAmount, ptBR, "-0,50"},
        {0.0, kAmount, ptBR, "0,00"},
        {15.73, kPercent, ptBR, "15,73 %"},  // no scaling by 100
        {-4.2, kPercent, ptBR, "-4,20 %"},
        {1234567890.126, kAmount, ptBR, "1.234.567.890,13"},
        {-1234567.891, kAmount, ptBR, "-1.234.567,89"},
        {999.995, kAmount, ptBR, "1.000,00"},  // carry through the grouping
        {1.005, kAmount, ptBR, "1,01"},        // decimal half rounds away from zero
        {0.125, kAmount, ptBR, "0,13"},
        {-0.004, kAmount, ptBR, "0,00"},  // rounds to zero: no minus sign
        {0.5, kAmount, ptBR, "0,50"},
        {42, kAmount, ptBR, "42,00"},
        {100.0, "#,0.00;-#,0.00;\"zero\"", ptBR, "100,00"},
        {0.0, "#,0.00;-#,0.00;\"zero\"", ptBR, "zero"},
        {7.5, "0", ptBR, "8"},
        {0.75, "#.##", ptBR, ",75"},
        {1234.5, kAmount, enUS, "1,234.50"},  // separators follow the locale
        // data modules' masks
        {-1234.5, "#,.00;-#,.00", ptBR, "-1.234,50"},
        {1234567.891, "#,.00;-#,.00", ptBR, "1.234.567,89"},
        {0.5, "#,.00;-#,.00", ptBR, ",50"},
        {0.0, "#,.00;-#,.00", ptBR, ",00"},
        {0, "#,0.00;-#,0.00", ptBR, "0,00"},
        {2.5, "#,0.000;-#,0.000", ptBR, "2,500"},
        {3.1, "#,0.##;-#,0.##", ptBR, "3,1"},
        {-7.6, "#,0;-#,0", ptBR, "-8"},
        {1234.4, "#,;-#,", ptBR, "1.234"},
        {-1234.5, "#,0.00;-#,0.00", QLocale::c(), "-1,234.50"},
        // exported text
        {1234.56, kAmount, brazilianLocale(), "1.234,56"},
        {-0.5, kAmount, brazilianLocale(), "-0,50"},
        {0.0, kAmount, brazilianLocale(), "0,00"},
        {-0.001, kAmount, brazilianLocale(), "0,00"},
        {1234567.891, kAmount, brazilianLocale(), "1.234.567,89"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.mask, c.locale), c.expected)
            << c.value << " with " << c.mask.toStdString() << " in " << c.locale.name().toStdString();
}

TEST(NumberFormat, NothingForValuesThatAreNotNumbers)
{
    EXPECT_EQ(formatNumber(std::nan(""), kAmount, ptBR), "");
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity(), kAmount, ptBR), "");
}

}  // namespace

// The one rounding of amounts: half away from zero on the decimal the amount stands for.
// The half-cent cases of R$ 1000 (an amount in reais divided by 1000), where reading the
// double's binary value would print a cent below what a spreadsheet prints.
TEST(RoundDecimal, HalfCentCasesOfThousands)
{
    struct Half {
        double reais;
        double thousands;
    };
    const std::vector<Half> cases = {
        {2675.00, 2.68},   {31395.00, 31.40}, {-2675.00, -2.68},     {-31395.00, -31.40},     {1005.00, 1.01},
        {-1005.00, -1.01}, {285.00, 0.29},    {9995.00, 10.00},      {-9995.00, -10.00},      {5.00, 0.01},
        {-5.00, -0.01},    {4.99, 0.0},       {1234565.00, 1234.57}, {-1234565.00, -1234.57}, {99999995.00, 100000.00},
        {2674.99, 2.67},   {2675.01, 2.68},
    };
    for (const Half& c : cases) {
        const double r = velmora::format::roundDecimal(c.reais / 1000, 2);
        EXPECT_EQ(r, c.thousands) << c.reais;
        // Printed, the rounded amount reads as the spreadsheet's.
        EXPECT_EQ(formatNumber(r, kAmount, ptBR), formatNumber(c.reais / 1000, kAmount, ptBR)) << c.reais;
    }
    // Every half cent from -1,000.005 to 1,000.005: the cent away from zero.
    for (long long centsTimes10 = -1000005; centsTimes10 <= 1000005; centsTimes10 += 10) {
        const double value = static_cast<double>(centsTimes10) / 1000.0;  // x.xx5
        const long long expected = centsTimes10 >= 0 ? (centsTimes10 + 5) / 10 : (centsTimes10 - 5) / 10;
        EXPECT_EQ(velmora::format::roundDecimal(value, 2), static_cast<double>(expected) / 100.0) << value;
    }
    EXPECT_TRUE(std::isnan(velmora::format::roundDecimal(std::nan(""), 2)));
    EXPECT_EQ(velmora::format::roundDecimal(-0.001, 2), 0.0);
    EXPECT_FALSE(std::signbit(velmora::format::roundDecimal(-0.001, 2)));
}

// The decimal a double stands for is the one roundDecimal rounds: 15 significant digits,
// trailing zeros dropped.
TEST(NumberFormat, DecimalDigitsOfADouble)
{
    struct Case {
        double value;
        std::int64_t digits;
        int exponent;
    };
    const Case cases[] = {
        {1234.56, 123456, -2}, {0.1 + 0.2, 3, -1},  // 0.30000000000000004
        {-2.675, -2675, -3},                        // held as -2.67499999999999982
        {1.005, 1005, -3},                          // held as 1.00499999999999989
        {1e20, 1, 20},         {123456789012.34, 12345678901234, -2},
        {0.0, 0, 0},           {-0.0, 0, 0},
        {7.0, 7, 0},           {1500.0, 15, 2},
    };
    for (const Case& c : cases) {
        const velmora::format::DecimalDigits d = velmora::format::decimalDigits(c.value);
        EXPECT_EQ(d.digits, c.digits) << c.value;
        EXPECT_EQ(d.exponent, c.exponent) << c.value;
    }
}
