#pragma once
// Pattern matching as the in-memory filters of the statements understand it.

#include <QString>

namespace velmora::statements {

// SQL LIKE: '%' matches any run of characters (also none), '_' exactly one;
// every other character matches itself, case-sensitive. No escape character.
bool sqlLike(const QString& value, const QString& pattern);

// Whether `pattern` has a LIKE wildcard ('%' or '_').
bool hasWildcard(const QString& pattern);

// What the statements' SQL asks of a pattern: LIKE when it has a wildcard, else `=`,
// which ignores trailing blanks (a CHAR column's value comes padded with them).
bool sqlPatternMatch(const QString& value, const QString& pattern);

// Equality with a string literal; a literal ending in '*' matches every value that
// begins with the text before the '*'.
bool equalsOrPrefix(const QString& value, const QString& literal);

}  // namespace velmora::statements
