#include "platform/report/DisplayFormat.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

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

// The masks themselves are the number formatter's (tests/platform/format); here, what
// the report adds around it.
TEST(DisplayFormat, FieldValuesThroughTheMask)
{
    const std::vector<FormatCase> cases = {
        {1234.5, kAmount, "1.234,50"}, {QVariant(), kAmount, ""},  // null prints nothing
        {QVariant(), kPercent, ""},    {15.73, kPercent, "15,73 %"},
        {42, kAmount, "42,00"},  // integer fields use the format too
        {42, QString(), "42"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format, ptBR), c.expected)
            << c.value.toString().toStdString() << " with " << c.format.toStdString();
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
