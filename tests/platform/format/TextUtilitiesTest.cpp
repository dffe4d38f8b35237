/*
 * Checks month lengths and small text helpers (digit and blank tests, zero filling, cutting,
 * repeating) against fixed inputs and results. The tests call plain functions directly and share
 * no state, so their order does not matter.
 */
#include "platform/format/TextUtilities.h"

#include "platform/error/Error.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::format;

TEST(LastDayOfMonth, LeapYearsAndLongMonths)
{
    struct Case {
        int month, year, day;
    };
    // Century years are leap years when divisible by 400: 1900 gives 28 days, 2000 gives 29.
    for (const Case& c : std::vector<Case>{
             {2, 2024, 29}, {2, 2025, 28}, {2, 1900, 28}, {2, 2000, 29}, {12, 2025, 31}, {4, 2025, 30}, {1, 2025, 31}})
        EXPECT_EQ(lastDayOfMonth(c.month, c.year), c.day) << c.month << "/" << c.year;
}

TEST(LastDayOfMonth, MonthOutOfRangeIsAConversionError)
{
    EXPECT_THROW(lastDayOfMonth(13, 2025), velmora::ConversionError);
    EXPECT_THROW(lastDayOfMonth(0, 2025), velmora::ConversionError);
}

TEST(TextUtilities, TableOfCases)
{
    EXPECT_TRUE(isDigit(QStringLiteral("0")));
    EXPECT_TRUE(isDigit(QStringLiteral("9")));
    EXPECT_FALSE(isDigit(QStringLiteral("a")));
    EXPECT_FALSE(isDigit(QStringLiteral(".")));
    EXPECT_FALSE(isDigit(QString()));

    struct Text {
        QString got, expected;
    };
    // The two fillers cut overlong input at opposite ends: digitsZeroFilled drops non-digits and
    // keeps the right end ("1234567" to 4 is "4567"), zeroFilled keeps the left end ("123456" to 4
    // is "1234").
    const std::vector<Text> cases = {
        {digitsZeroFilled(QStringLiteral("12.3-4"), 6), QStringLiteral("001234")},
        {digitsZeroFilled(QStringLiteral("1234567"), 4), QStringLiteral("4567")},
        {digitsZeroFilled(QStringLiteral("abc"), 3), QStringLiteral("000")},
        {zeroFilled(QStringLiteral("12"), 5), QStringLiteral("00012")},
        {zeroFilled(QStringLiteral("123456"), 4), QStringLiteral("1234")},
        {zeroFilled(QString(), 2), QStringLiteral("00")},
        {rightPart(QStringLiteral("abcdef"), 2), QStringLiteral("ef")},
        {rightPart(QStringLiteral("ab"), 5), QStringLiteral("ab")},
        {rightPart(QStringLiteral("ab"), 0), QString()},
        {repeated(3, QLatin1Char('-')), QStringLiteral("---")},
        {repeated(0, QLatin1Char('-')), QString()},
        {repeated(-2, QLatin1Char('-')), QString()},
    };
    // Rows carry no name, so a failure reports their index.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;

    EXPECT_TRUE(isBlank(QString()));
    EXPECT_TRUE(isBlank(QStringLiteral("   ")));
    EXPECT_FALSE(isBlank(QStringLiteral("  x ")));
}
