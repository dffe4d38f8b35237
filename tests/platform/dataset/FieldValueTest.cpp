/*
 * Checks how a QVariant of one type turns into the value a field of another type holds, and how
 * two such values are ordered. Two tests run case tables through toFieldValue, one for inputs it
 * converts and one for inputs it must refuse with a DataSetError. The other two call
 * compareFieldValues and sameFieldValue directly on values written out by hand. Cases share no
 * state, so rows can be added or reordered freely.
 */
#include "platform/dataset/FieldValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora::ds {
namespace {

// One table row, filled by position. The C++ type of expected matters as much as its content,
// because the test compares type ids: an Int32 case needs 2, a Double case 3.0, an Int64 case a
// qlonglong.
struct ConversionCase {
    const char* label;
    FieldDef field;
    QVariant input;
    QVariant expected;  // null QVariant: null expected
};

TEST(FieldValue, ConvertsToTheFieldType)
{
    // Sizes count UTF-16 units: "ab" plus U+1D11E is four units, so size 3 falls back to "ab"
    // while size 4 keeps the pair. 9007199254740993 is 2^53 + 1, which no double can hold, so its
    // rows fail if the conversion passes through double. Decimals come back as text in one plain
    // form: no plus sign, no padding zeros, no exponent, and "0" for a negative zero.
    const std::vector<ConversionCase> cases = {
        {"text cut at the size",
         {"N", FieldType::String, 5},
         QStringLiteral("Açúcar mascavo"),
         QStringLiteral("Açúca")},
        {"text within the size", {"N", FieldType::String, 5}, QStringLiteral("Pão"), QStringLiteral("Pão")},
        // U+1D11E takes two UTF-16 units: the cut never splits it.
        {"cut before a pair that does not fit",
         {"N", FieldType::String, 3},
         QStringLiteral("ab\U0001D11Ec"),
         QStringLiteral("ab")},
        {"cut after a pair that fits",
         {"N", FieldType::String, 4},
         QStringLiteral("ab\U0001D11Ec"),
         QStringLiteral("ab\U0001D11E")},
        {"size 0 does not cut", {"N", FieldType::String, 0}, QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh")},
        {"empty text is null", {"N", FieldType::String, 10}, QStringLiteral(""), QVariant()},
        {"number to text", {"N", FieldType::String, 10}, 12, QStringLiteral("12")},
        {"empty memo is empty text", {"M", FieldType::Memo, 0}, QStringLiteral(""), QStringLiteral("")},
        {"memo is never cut",
         {"M", FieldType::Memo, 0},
         QString(300, QLatin1Char('x')),
         QString(300, QLatin1Char('x'))},
        {"double to int rounds", {"I", FieldType::Int32}, 1.6, 2},
        {"negative half rounds away", {"I", FieldType::Int32}, -2.5, -3},
        {"text to int", {"I", FieldType::Int32}, QStringLiteral(" 42 "), 42},
        {"blank text to int is null", {"I", FieldType::Int32}, QStringLiteral("  "), QVariant()},
        {"int64 keeps big values",
         {"L", FieldType::Int64},
         QStringLiteral("9007199254740993"),
         qlonglong(9007199254740993LL)},
        {"int to double", {"D", FieldType::Double}, 3, 3.0},
        {"text to double uses a dot", {"D", FieldType::Double}, QStringLiteral("1234.56"), 1234.56},
        {"S is true", {"B", FieldType::Boolean}, QStringLiteral("S"), true},
        {"FALSE is false", {"B", FieldType::Boolean}, QStringLiteral("FALSE"), false},
        {"number to bool", {"B", FieldType::Boolean}, 0, false},
        {"ISO text to date", {"DT", FieldType::Date}, QStringLiteral("2025-01-31"), QDate(2025, 1, 31)},
        {"Brazilian text to date", {"DT", FieldType::Date}, QStringLiteral("31/01/2025"), QDate(2025, 1, 31)},
        {"date-time to date", {"DT", FieldType::Date}, QDateTime(QDate(2025, 2, 1), QTime(13, 0)), QDate(2025, 2, 1)},
        {"date to date-time",
         {"TS", FieldType::DateTime},
         QDate(2025, 2, 1),
         QDateTime(QDate(2025, 2, 1), QTime(0, 0))},
        {"text to blob", {"BL", FieldType::Blob}, QStringLiteral("ç"), QByteArray("\xc3\xa7")},
        {"null stays null", {"I", FieldType::Int32}, QVariant(), QVariant()},
        {"decimal keeps 22 digits",
         {"F", FieldType::Decimal, 24, false, 2},
         QStringLiteral("12345678901234567890.12"),
         QStringLiteral("12345678901234567890.12")},
        {"decimal in one form", {"F", FieldType::Decimal}, QStringLiteral(" +0012.3400 "), QStringLiteral("12.34")},
        {"decimal below one", {"F", FieldType::Decimal}, QStringLiteral("-.050"), QStringLiteral("-0.05")},
        {"decimal zero has no sign", {"F", FieldType::Decimal}, QStringLiteral("-0.00"), QStringLiteral("0")},
        {"decimal with exponent", {"F", FieldType::Decimal}, QStringLiteral("1.5E3"), QStringLiteral("1500")},
        {"decimal with negative exponent",
         {"F", FieldType::Decimal},
         QStringLiteral("25e-4"),
         QStringLiteral("0.0025")},
        {"double to decimal is its shortest text", {"F", FieldType::Decimal}, 0.1, QStringLiteral("0.1")},
        {"big integer to decimal",
         {"F", FieldType::Decimal},
         qlonglong(-9007199254740993LL),
         QStringLiteral("-9007199254740993")},
        {"blank text to decimal is null", {"F", FieldType::Decimal}, QStringLiteral(" "), QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QVariant got = toFieldValue(c.field, c.input);
        // A null expectation checks only that the result is null, not its type. The empty memo row
        // takes the other branch, since a QVariant holding an empty string is not null.
        if (c.expected.isNull()) {
            EXPECT_TRUE(got.isNull());
        } else {
            // QVariant equality promotes between numeric types, so 3 and 3.0 compare equal.
            // Without this check an int returned for a Double field would pass.
            EXPECT_EQ(got.typeId(), c.expected.typeId());
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(FieldValue, RejectsValuesThatAreNotOfTheType)
{
    // Text and numbers differ for Int32: the text "1.5" is refused, although the double 1.6 rounds
    // to 2 in the test above. 3.0e10 is past the Int32 maximum of 2147483647, and 31/02 is well
    // formed but no real day.
    const std::vector<std::pair<FieldDef, QVariant>> cases = {
        {{"QTD", FieldType::Int32}, QStringLiteral("abc")},
        {{"QTD", FieldType::Int32}, QStringLiteral("1.5")},
        {{"QTD", FieldType::Int32}, 3.0e10},
        {{"VALOR", FieldType::Double}, QStringLiteral("12,5x")},
        {{"ATIVO", FieldType::Boolean}, QStringLiteral("talvez")},
        {{"DATA", FieldType::Date}, QStringLiteral("31/02/2025")},
        {{"SALDO", FieldType::Decimal}, QStringLiteral("12,5")},
        {{"SALDO", FieldType::Decimal}, QStringLiteral("1.2.3")},
        {{"SALDO", FieldType::Decimal}, QStringLiteral("-")},
        {{"SALDO", FieldType::Decimal}, QStringLiteral("1e99999")},
        {{"SALDO", FieldType::Decimal}, std::numeric_limits<double>::infinity()},
    };
    for (const auto& [field, input] : cases) {
        SCOPED_TRACE(input.toString().toStdString());
        try {
            toFieldValue(field, input);
            // Reached only when the conversion returned instead of throwing. It records the
            // failure and lets the loop go on to the remaining cases.
            ADD_FAILURE() << "no error";
        } catch (const DataSetError& e) {
            // The message must name the field, so that whoever reads the error can tell which
            // column held the bad value.
            EXPECT_TRUE(e.message().contains(field.name)) << e.message().toStdString();
        }
    }
}

TEST(FieldValue, ComparesNullFirstAndTextByCodePoint)
{
    EXPECT_LT(compareFieldValues(FieldType::String, QVariant(), QStringLiteral("")), 0);
    EXPECT_LT(compareFieldValues(FieldType::String, QStringLiteral("B"), QStringLiteral("a")), 0);
    // Digits in text are not read as numbers: the fifth characters decide, '1' before '2', so
    // "1.1.10" precedes "1.1.2".
    EXPECT_LT(compareFieldValues(FieldType::String, QStringLiteral("1.1.10"), QStringLiteral("1.1.2")), 0);
    // Z is U+005A and Á is U+00C1. A locale-aware collation would put Á next to A and break this.
    EXPECT_LT(compareFieldValues(FieldType::String, QStringLiteral("Z"), QStringLiteral("Á")), 0);
    EXPECT_GT(compareFieldValues(FieldType::Int64, qlonglong(10), qlonglong(-5)), 0);
    EXPECT_TRUE(sameFieldValue(FieldType::Double, 1.0, 1.0));
    EXPECT_FALSE(sameFieldValue(FieldType::String, QStringLiteral("A"), QStringLiteral("a")));
    // Two nulls count as the same value, unlike in SQL, where NULL = NULL is not true.
    EXPECT_TRUE(sameFieldValue(FieldType::Int32, QVariant(), QVariant()));
}

TEST(FieldValue, ComparesDecimalsByExactValue)
{
    struct Case {
        const char* smaller;
        const char* larger;
    };
    // Each pair defeats a shortcut. Plain text order would put "10" before "9.99"; dropping the
    // zeros after the point would make 0.05 equal 0.5; and among negatives the larger magnitude is
    // the smaller value, so -2 comes before -1.5.
    const std::vector<Case> cases = {
        {"12345678901234567890.12", "12345678901234567890.13"},  // equal as doubles
        {"9.99", "10"},
        {"0.05", "0.5"},
        {"0.5", "0.51"},
        {"-2", "-1.5"},
        {"-0.01", "0"},
        {"-100", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.smaller) + " < " + c.larger);
        const QVariant a = QString::fromLatin1(c.smaller);
        const QVariant b = QString::fromLatin1(c.larger);
        EXPECT_LT(compareFieldValues(FieldType::Decimal, a, b), 0);
        // The swapped call must change sign, which a comparison that ignored the order of its
        // arguments would not do.
        EXPECT_GT(compareFieldValues(FieldType::Decimal, b, a), 0);
    }
    // "12.50" is not the form toFieldValue produces, so equality has to come from the value and
    // not from matching text.
    EXPECT_TRUE(sameFieldValue(FieldType::Decimal, QStringLiteral("12.50"), QStringLiteral("12.5")));
}

}  // namespace
}  // namespace velmora::ds
