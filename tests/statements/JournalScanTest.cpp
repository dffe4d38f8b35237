// The in-memory pieces of the one-scan path that stand for SQL: a text compared with
// a number, SUBSTRING on UTF-8 bytes, texts without trailing blanks.
#include "statements/JournalScan.h"
#include "platform/firebird/ErrorCodes.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora;
using namespace velmora::statements::scan;

TEST(JournalScan, TextsComparedWithNumbersAsTheEngineDoes)
{
    // What the engine answered for '<text>' = 10 and the like.
    const struct {
        const char* text;
        double value;
    } numbers[] = {
        {"10", 10}, {"10 ", 10},    {" 10", 10}, {"010", 10},  {"+10", 10},
        {"-3", -3}, {"10.5", 10.5}, {"1e1", 10}, {"306", 306}, {"3.3", 3.3},
    };
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(sqlNumber(QByteArrayView(n.text)), n.value) << n.text;

    // And the texts it refused with "conversion error from string".
    for (const char* text : {"", " ", "ab", "1 0", "inf", "nan", "1O", "+-1", "10a"}) {
        try {
            sqlNumber(QByteArrayView(text));
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.hasCode(fb::codes::convertError)) << text;
        }
    }
}

TEST(JournalScan, SubstringCountsCharactersNotBytes)
{
    const struct {
        const char* text;
        int start, length;
        const char* expected;
    } cases[] = {
        {"10.301.0001.2001", 1, 2, "10"},
        {"10.301.0001.2001", 4, 3, "301"},
        {"3.3.90.39.00", 5, 2, "90"},
        {"3.3", 5, 2, ""},                      // past the end: empty, not NULL
        {"10.3", 4, 3, "3"},                    // cut at the end
        {"\xC3\xA9\xC3\xA9.301", 4, 3, "301"},  // two two-byte characters first
        {"a\xC3\xA9z", 2, 1, "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlSubstring(QByteArrayView(c.text), c.start, c.length), QByteArrayView(c.expected))
            << c.text << " " << c.start << " " << c.length;
}

TEST(JournalScan, TrailingBlanksAreLeftOutLeadingOnesKept)
{
    EXPECT_EQ(withoutTrailingBlanks(QByteArrayView("02  ")), QByteArrayView("02"));
    EXPECT_EQ(withoutTrailingBlanks(QByteArrayView(" 02")), QByteArrayView(" 02"));
    EXPECT_EQ(withoutTrailingBlanks(QByteArrayView("   ")), QByteArrayView(""));
}

// Journal sums whatever the amount columns' type: exact types exactly (a NUMERIC of four
// places is rounded to the cent only at the end, as CAST(SUM(D)-SUM(C) AS NUMERIC(14,2))
// does), doubles as the decimal they stand for, NULL apart.
TEST(JournalScan, SumsOfEveryNumericTypeRoundOnceToTheCent)
{
    struct Case {
        const char* what;
        std::vector<fb::Value> debits;
        std::vector<fb::Value> credits;
        std::optional<qint64> cents;  // of debits - credits; nullopt: NULL
    };
    const std::vector<Case> cases = {
        {"NUMERIC(15,2)", {fb::Decimal{123456, -2}}, {fb::Decimal{6, -2}}, 123450},
        {"INTEGER and BIGINT", {std::int32_t{12}, std::int64_t{3}}, {std::int32_t{1}}, 1400},
        // 0.0025 + 0.0025 = 0.005: a cent once summed, though each row alone rounds to 0.00.
        {"DECIMAL(18,4) summed before rounding", {fb::Decimal{25, -4}, fb::Decimal{25, -4}}, {fb::Decimal{0, -4}}, 1},
        {"DECIMAL(18,4) half away from zero", {fb::Decimal{0, -4}}, {fb::Decimal{125, -4}}, -1},
        {"DOUBLE PRECISION", {0.1, 0.2}, {0.3}, 0},
        {"DOUBLE PRECISION 1.005", {1.005}, {0.0}, 101},
        {"DOUBLE PRECISION -2.675", {0.0}, {2.675}, -268},
        {"NULL credit", {fb::Decimal{100, -2}}, {std::monostate{}}, std::nullopt},
        {"18 digits", {fb::Decimal{999999999999999999, -2}}, {fb::Decimal{0, -2}}, 999999999999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sum debit, credit;
        for (const fb::Value& v : c.debits)
            debit.add(Sum::from(v));
        for (const fb::Value& v : c.credits)
            credit.add(Sum::from(v));
        const fb::Value d = difference(debit, credit);
        if (!c.cents) {
            EXPECT_TRUE(fb::isNull(d));
            continue;
        }
        EXPECT_EQ(d, fb::Value(fb::Decimal{*c.cents, -2}));
    }
    EXPECT_FALSE(Sum::from(std::monostate{}).units.has_value());
    EXPECT_EQ(minus(Sum::from(std::monostate{}), Sum::from(fb::Decimal{5, -2})).cents(), -5);
    EXPECT_THROW(Sum::from(QStringLiteral("12")), fb::Error) << "a text is no amount";
    EXPECT_THROW(Sum::from(1e25), fb::Error) << "beyond any amount";
}

}  // namespace
