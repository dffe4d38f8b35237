#pragma once
// Which expenditure Quadro 3 counts, as one table: the SQL of its stage queries and the
// one-scan reading of the journal are both made from it, so they cannot drift apart.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>

namespace velmora::statements::q3 {

struct Classification {
    // Health's typical subfunctions: a range and one more.
    int typicalFirst;
    int typicalLast;
    int typicalExtra;
    // Neither typical nor atypical: never in the statement.
    int excludedFirst;
    int excludedLast;
    // Never counted as executed (committed, liquidated, paid).
    std::array<int, 3> unexecutedModalities;
    const char* unexecutedElement;  // a CATEC prefix
};
inline constexpr Classification kClassification{301, 306, 122, 361, 368, {71, 73, 74}, "3.3.90.47.12"};

// The SQL condition of the typical (or the atypical) subfunctions, `subfuncao` being the
// subfunction's expression.
QString subfunctionCondition(bool typical, const QString& subfuncao);
// The SQL condition of an executed amount, over the modality's and the CATEC's expressions.
QString executionCondition(const QString& modalidade, const QString& catec);

bool isTypicalSubfunction(double subfuncao);
bool isAtypicalSubfunction(double subfuncao);
bool isExecutedModality(double modalidade);
bool isExecutedElement(QByteArrayView catec);

// LIKE patterns of a CATEC whose modality (its fifth and sixth characters) is never
// executed ("_._.71%"), and of the element that never is ("3.3.90.47.12%").
QStringList unexecutedModalityPatterns();
QString unexecutedElementPattern();

}  // namespace velmora::statements::q3
