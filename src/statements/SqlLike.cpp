/*
 * Matches text in memory by the rules of the statements' SQL. A pattern with a wildcard goes
 * through the LIKE matcher and others through equality; a separate test handles literals ending in
 * a star.
 */
#include "statements/SqlLike.h"

namespace velmora::statements {

bool sqlLike(const QString& value, const QString& pattern)
{
    // Greedy matching with one backtrack point: the last '%' seen. Linear in
    // practice and never worse than value length times pattern length.
    qsizetype v = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starV = 0;
    while (v < value.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starV = v;
        } else if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (starP >= 0) {
            // The last '%' takes one more character and matching restarts behind it. For "abcbd"
            // against "a%bd", the b at index 1 fails at c, and the b at index 3 then succeeds.
            p = starP + 1;
            v = ++starV;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

bool hasWildcard(const QString& pattern)
{
    return pattern.contains(u'%') || pattern.contains(u'_');
}

bool sqlPatternMatch(const QString& value, const QString& pattern)
{
    if (hasWildcard(pattern))
        return sqlLike(value, pattern);
    qsizetype n = value.size();
    // Only the value loses its trailing blanks: "02 " equals the pattern "02".
    while (n > 0 && value[n - 1] == u' ')
        --n;
    return QStringView(value).first(n) == pattern;
}

bool equalsOrPrefix(const QString& value, const QString& literal)
{
    if (literal.endsWith(u'*'))
        return value.startsWith(QStringView(literal).chopped(1));
    return value == literal;
}

}  // namespace velmora::statements
