#include "statements/Quadro3Classification.h"

#include <algorithm>

namespace velmora::statements::q3 {

namespace {

constexpr const Classification& k = kClassification;

QString bracket(const QString& expressao, const char* operador, int valor)
{
    return u'(' + expressao + u' ' + QLatin1String(operador) + u' ' + QString::number(valor) + u')';
}

}  // namespace

QString subfunctionCondition(bool typical, const QString& s)
{
    if (typical)
        return u'(' + s + QStringLiteral(" BETWEEN %1 AND %2) OR ").arg(k.typicalFirst).arg(k.typicalLast)
               + bracket(s, "=", k.typicalExtra);
    return bracket(s, "<>", k.typicalExtra) + QStringLiteral(" AND (") + bracket(s, "<", k.typicalFirst)
           + QStringLiteral(" OR ") + bracket(s, ">", k.typicalLast) + QStringLiteral(") AND (")
           + bracket(s, "<", k.excludedFirst) + QStringLiteral(" OR ") + bracket(s, ">", k.excludedLast) + u')';
}

QString executionCondition(const QString& modalidade, const QString& catec)
{
    QString texto;
    for (const int m : k.unexecutedModalities)
        texto += bracket(modalidade, "<>", m) + QStringLiteral(" AND ");
    return texto + u'(' + catec + QStringLiteral(" NOT LIKE '") + unexecutedElementPattern() + QStringLiteral("')");
}

bool isTypicalSubfunction(double s)
{
    return (s >= k.typicalFirst && s <= k.typicalLast) || s == k.typicalExtra;
}

bool isAtypicalSubfunction(double s)
{
    return !isTypicalSubfunction(s) && (s < k.excludedFirst || s > k.excludedLast);
}

bool isExecutedModality(double modalidade)
{
    return std::none_of(k.unexecutedModalities.begin(), k.unexecutedModalities.end(),
                        [modalidade](int m) { return modalidade == m; });
}

bool isExecutedElement(QByteArrayView catec)
{
    return !catec.startsWith(QByteArrayView(k.unexecutedElement));
}

QStringList unexecutedModalityPatterns()
{
    QStringList padroes;
    for (const int m : k.unexecutedModalities)
        padroes << QStringLiteral("_._.%1%").arg(m);
    return padroes;
}

QString unexecutedElementPattern()
{
    return QLatin1String(k.unexecutedElement) + u'%';
}

}  // namespace velmora::statements::q3
