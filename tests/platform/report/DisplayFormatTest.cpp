#include "platform/report/DisplayFormat.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

using velmora::report::formatNumber;
using velmora::report::formatValue;

namespace {

const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QString kAmount = QStringLiteral("#,0.00;-#,0.00");
const QString kPercent = QStringLiteral("0.00 %");

struct FormatCase {
    QVariant value;
    QString format;
    QString expected;
};

TEST(DisplayFormat, AmountsAndPercentagesWithBrazilianSeparators)
{
    const std::vector<FormatCase> cases = {
        {1234.5, kAmount, "1.234,50"},
        {-0.5, kAmount, "-0,50"},
        {0.0, kAmount, "0,00"},
        {QVariant(), kAmount, ""},                       // null prints nothing
        {15.73, kPercent, "15,73 %"},                    // no scaling by 100
        {QVariant(), kPercent, ""},
        {-4.2, kPercent, "-4,20 %"},
        {1234567890.126, kAmount, "1.234.567.890,13"},
        {-1234567.891, kAmount, "-1.234.567,89"},
        {999.995, kAmount, "1.000,00"},                  // carry through the grouping
        {1.005, kAmount, "1,01"},                        // decimal half rounds away from zero
        {0.125, kAmount, "0,13"},
        {-0.004, kAmount, "0,00"},                       // rounds to zero: no minus sign
        {0.5, kAmount, "0,50"},
        {42, kAmount, "42,00"},                          // integer fields use the format too
        {100.0, "#,0.00;-#,0.00;\"zero\"", "100,00"},
        {0.0, "#,0.00;-#,0.00;\"zero\"", "zero"},
        {7.5, "0", "8"},
        {0.75, "#.##", ",75"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format, ptBR), c.expected)
            << c.value.toString().toStdString() << " with " << c.format.toStdString();
}

TEST(DisplayFormat, SeparatorsFollowTheGivenLocale)
{
    EXPECT_EQ(formatNumber(1234.5, kAmount, QLocale(QLocale::English, QLocale::UnitedStates)), "1,234.50");
    EXPECT_EQ(formatNumber(1234.5, kAmount, ptBR), "1.234,50");
}

TEST(DisplayFormat, CLocaleMeansBrazilianPortuguese)
{
    // The tests run with LC_ALL=C.UTF-8: the regional settings fall back to pt-BR.
    if (QLocale::system().language() != QLocale::C)
        GTEST_SKIP() << "system locale is not C/POSIX";
    EXPECT_EQ(formatValue(1234.5, kAmount), "1.234,50");
}

TEST(DisplayFormat, NonNumbersPrintAsText)
{
    EXPECT_EQ(formatValue(QStringLiteral("RECEITAS"), kAmount, ptBR), "RECEITAS");
    EXPECT_EQ(formatValue(QDate(2025, 3, 31), {}, ptBR), "31/03/2025");
    EXPECT_EQ(formatValue(std::nan(""), kAmount, ptBR), "");
}

}  // namespace
