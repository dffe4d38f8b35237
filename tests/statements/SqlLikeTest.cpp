#include "statements/SqlLike.h"

#include <gtest/gtest.h>

using velmora::statements::equalsOrPrefix;
using velmora::statements::sqlLike;
using velmora::statements::sqlPatternMatch;

namespace {

struct LikeCase {
    const char* value;
    const char* pattern;
    bool matches;
};

TEST(SqlLike, PercentAndUnderscoreAsTheFiltersUseThem)
{
    const LikeCase cases[] = {
        // '%' at the end: a prefix, also the empty rest.
        {"3.1.90.01.01", "3.1.90.01%", true},
        {"3.1.90.01", "3.1.90.01%", true},
        {"3.1.90.011", "3.1.90.01%", true},
        {"3.1.90.0", "3.1.90.01%", false},
        {"3.1.91.01.01", "3.1.90.01%", false},
        // '_' is exactly one character of any kind.
        {"3.3.71.39.00", "_._.71%", true},
        {"4.4.71.51.00", "_._.71%", true},
        {"3.3.71", "_._.71%", true},
        {"33.71.39.00", "_._.71%", false},   // no character may be skipped
        {"3.3.90.71.00", "_._.71%", false},  // the 71 must sit at the modality place
        {"3.3.7", "_._.71%", false},
        // the dots are literal, not "any character"
        {"3x3.71.39", "_._.71%", false},
        // no wildcard: the whole value
        {"522110100", "522110100", true},
        {"5221101001", "522110100", false},
        {"52211010", "522110100", false},
        // '%' in the middle and several '%' need backtracking
        {"311", "3%", true},
        {"3", "3%", true},
        {"", "3%", false},
        {"", "%", true},
        {"abcbcd", "a%bcd", true},
        {"abcbce", "a%bcd", false},
        {"a.b.c", "%.%.%", true},
        {"abc", "a%%c", true},
        // case matters
        {"ABC", "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlLike(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.matches)
            << c.value << " LIKE " << c.pattern;
}

TEST(SqlLike, APatternWithoutWildcardIsEqualityThatIgnoresTrailingBlanks)
{
    const LikeCase cases[] = {
        // a CHAR column's value comes padded with blanks
        {"522110100", "522110100", true},
        {"522110100   ", "522110100", true},
        {"5221101001", "522110100", false},
        {" 522110100", "522110100", false},  // leading blanks count
        {"52211010", "522110100", false},
        // with a wildcard: LIKE as it is ('%' takes the padding)
        {"62213010   ", "62213%", true},
        {"6221", "62213%", false},
        {"3.3.71.39  ", "_._.71%", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlPatternMatch(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.matches)
            << c.value << " ~ " << c.pattern;
}

TEST(SqlLike, EqualityWithATrailingStarIsAPrefix)
{
    const LikeCase cases[] = {
        {"3.1.90.01.01", "3.1.90.01*", true},
        {"3.1.90.01", "3.1.90.01*", true},
        {"3.1.90.0", "3.1.90.01*", false},
        {"3.1.90.86.99", "3.1.90.86*", true},
        // without a star: exact equality, no prefix and no wildcard
        {"3.1.90.91.09", "3.1.90.91.09", true},
        {"3.1.90.91.091", "3.1.90.91.09", false},
        {"3.1.90.91.0", "3.1.90.91.09", false},
        {"3.1.90.91.09", "3.1.90.91.0_", false},
        {"3.1.90.91.09", "3.1.90.91.0%", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equalsOrPrefix(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.matches)
            << c.value << " = " << c.pattern;
}

}  // namespace
