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

}  // namespace
