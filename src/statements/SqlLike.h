#pragma once
// Pattern matching as the in-memory filters of the statements understand it.

#include <QString>

namespace velmora::statements {

// SQL LIKE: '%' matches any run of characters (also none), '_' exactly one;
// every other character matches itself, case-sensitive. No escape character.
bool sqlLike(const QString& value, const QString& pattern);

// Equality with a string literal; a literal ending in '*' matches every value that
// begins with the text before the '*'.
bool equalsOrPrefix(const QString& value, const QString& literal);

}  // namespace velmora::statements
