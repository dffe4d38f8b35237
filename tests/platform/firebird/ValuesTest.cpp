// Value conversions, exact decimals, errors and the WIN1252 text codec.

#include "platform/firebird/Charset.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;

namespace {

TEST(Decimal, TextRoundTrips)
{
    // value is written as digits and a power of ten, so {123450, -2} is 1234.50 and prints both
    // decimals. printed is kept apart from text because signs, blanks and bare points are
    // normalised: "+7" gives "7", ".5" gives "0.5".
    struct Case {
        QString text;
        fb::Decimal value;
        QString printed;
    };
    const std::vector<Case> cases = {
        {"1234.50", {123450, -2}, "1234.50"},
        {"-12.345", {-12345, -3}, "-12.345"},
        {"-0.05", {-5, -2}, "-0.05"},
        {"0", {0, 0}, "0"},
        {"+7", {7, 0}, "7"},
        {".5", {5, -1}, "0.5"},
        {" 12. ", {12, 0}, "12"},
        {"9223372036854775807", {INT64_MAX, 0}, "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fb::Decimal::fromString(c.text), c.value);
        EXPECT_EQ(c.value.toString(), c.printed);
    }
    // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot be printed by first
    // negating them as a signed value.
    EXPECT_EQ((fb::Decimal{INT64_MIN, -2}.toString()), QStringLiteral("-92233720368547758.08"));
    // A positive exponent adds zeros: 12 with exponent 2 is 1200.
    EXPECT_EQ((fb::Decimal{12, 2}.toString()), QStringLiteral("1200"));
}

TEST(Decimal, RejectsWhatIsNotADecimalNumber)
{
    // The last entry is INT64_MAX plus one: a number too large for the digits must be refused, not
    // wrapped. "1,5" and "1e5" are refused too, so neither a decimal comma nor an exponent is
    // read.
    for (const char* bad : {"", "-", "1,5", "1.2.3", "abc", "1e5", "9223372036854775808"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(fb::Decimal::fromString(QString::fromLatin1(bad)), std::invalid_argument);
    }
}

TEST(Values, NumericConversions)
{
    // Integer results round halves away from zero (2.5 to 3, -2.5 to -3), and a Decimal rounds the
    // same way: {-25, -1} is -2.5 and gives -3. Null and the empty string count as 0, and blanks
    // around a numeric text are ignored.
    struct Case {
        fb::Value v;
        double asDouble;
        std::int64_t asInt;
    };
    const std::vector<Case> cases = {
        {std::monostate{}, 0.0, 0},
        {true, 1.0, 1},
        {std::int32_t{-3}, -3.0, -3},
        {std::int64_t{1} << 40, 1099511627776.0, std::int64_t{1} << 40},
        {2.5, 2.5, 3},
        {-2.5, -2.5, -3},
        {fb::Decimal{-25, -1}, -2.5, -3},
        {fb::Decimal{24, -1}, 2.4, 2},
        {fb::Decimal{123456, -2}, 1234.56, 1235},
        {QStringLiteral(" 12.75 "), 12.75, 13},
        {QStringLiteral("42"), 42.0, 42},
        {QString(), 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fb::toString(c.v).toStdString());
        EXPECT_DOUBLE_EQ(fb::toDouble(c.v), c.asDouble);
        EXPECT_EQ(fb::toInt64(c.v), c.asInt);
    }
    EXPECT_FALSE(fb::toOptionalDouble(std::monostate{}).has_value());
    EXPECT_EQ(fb::toOptionalDouble(fb::Decimal{5, -1}), std::optional<double>(0.5));
    EXPECT_THROW(fb::toDouble(QStringLiteral("abc")), fb::Error);
    EXPECT_THROW(fb::toDouble(QDate(2025, 1, 1)), fb::Error);
}

// Amounts of every numeric type the journal may use: exact ones exactly, floating
// ones as the decimal of their 15 significant digits; NULL is no amount.
TEST(Values, AmountOfEveryNumericType)
{
    struct Case {
        fb::Value v;
        std::optional<fb::Decimal> amount;
    };
    // The sum 0.1 + 0.2 is held as slightly more than 0.3; at 15 significant digits it becomes {3,
    // -1}. Exact types keep their digits, which a detour through double would lose for the
    // 18-digit value.
    const std::vector<Case> cases = {
        {std::monostate{}, std::nullopt},
        {std::int32_t{-3}, fb::Decimal{-3, 0}},                                      // SMALLINT, INTEGER
        {std::int64_t{9000000000}, fb::Decimal{9000000000, 0}},                      // BIGINT
        {fb::Decimal{123456, -2}, fb::Decimal{123456, -2}},                          // NUMERIC(15,2)
        {fb::Decimal{-12345678, -4}, fb::Decimal{-12345678, -4}},                    // DECIMAL(18,4)
        {fb::Decimal{123456789012345678, -2}, fb::Decimal{123456789012345678, -2}},  // NUMERIC(18,2), 18 digits
        {1234.56, fb::Decimal{123456, -2}},                                          // DOUBLE PRECISION
        {0.1 + 0.2, fb::Decimal{3, -1}},
        {-2.675, fb::Decimal{-2675, -3}},
        {0.0, fb::Decimal{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fb::toString(c.v).toStdString());
        EXPECT_EQ(fb::toAmount(c.v), c.amount);
    }
    for (const fb::Value& notAnAmount :
         {fb::Value(QStringLiteral("12.50")), fb::Value(QDate(2025, 1, 1)), fb::Value(true),
          fb::Value(fb::Binary{QByteArray("x")}), fb::Value(std::numeric_limits<double>::infinity())}) {
        SCOPED_TRACE(fb::toString(notAnAmount).toStdString());
        // The exception is caught by hand because its category is checked as well; ADD_FAILURE
        // records a missing throw and lets the loop go on.
        try {
            fb::toAmount(notAnAmount);
            ADD_FAILURE() << "expected fb::Error";
        } catch (const fb::Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::Database) << "bad data in the database, not a bad argument";
        }
    }
}

TEST(Values, TextForms)
{
    EXPECT_EQ(fb::toString(std::monostate{}), QString());
    EXPECT_EQ(fb::toString(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(fb::toString(fb::Decimal{-1, -2}), QStringLiteral("-0.01"));
    EXPECT_EQ(fb::toString(QDate(2025, 3, 9)), QStringLiteral("2025-03-09"));
    EXPECT_EQ(fb::toString(QDateTime(QDate(2025, 3, 9), QTime(8, 5, 1))), QStringLiteral("2025-03-09T08:05:01"));
    EXPECT_EQ(fb::toString(fb::Binary{QByteArray("\x01\xab", 2)}), QStringLiteral("01AB"));
}

TEST(ErrorType, KeepsCodesInOrder)
{
    const fb::Error e(QStringLiteral("msg"), {335544569, 335544580}, -204, QStringLiteral("42S02"));
    // code() gives the first of the listed codes, or 0 when the list is empty; hasCode() searches
    // beyond the first.
    EXPECT_EQ(e.code(), 335544569);
    EXPECT_TRUE(e.hasCode(335544580));
    EXPECT_FALSE(e.hasCode(335544472));
    EXPECT_STREQ(e.what(), "msg");
    EXPECT_EQ(fb::Error(QStringLiteral("x"), {}).code(), 0);
}

TEST(Win1252, EncodesAndDecodesTheWholeTable)
{
    using namespace velmora::fb::detail;
    const QString text = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡ÇÃOéü ÿ");
    const QByteArray bytes = encodeText(text, kCharsetWin1252);
    // One byte per character: the text has no character that needs two UTF-16 units, so its length
    // equals the number of bytes.
    EXPECT_EQ(bytes.size(), text.size());
    // Where char is signed, the byte 0x80 would read as -128 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x80);
    EXPECT_EQ(decodeText(bytes.constData(), bytes.size(), kCharsetWin1252), text);
    // A character the target charset lacks raises an error instead of being replaced.
    EXPECT_THROW(encodeText(QStringLiteral("Ω"), kCharsetWin1252), fb::Error);
    EXPECT_THROW(encodeText(QStringLiteral("é"), kCharsetAscii), fb::Error);
    EXPECT_EQ(encodeText(QStringLiteral("Ω"), kCharsetUtf8), QByteArray("\xce\xa9"));
}

}  // namespace
