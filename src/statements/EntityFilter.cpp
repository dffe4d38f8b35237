#include "statements/EntityFilter.h"

namespace velmora::statements {

namespace {

QString column(const QString& alias)
{
    return alias.isEmpty() ? QStringLiteral("DB") : alias + QStringLiteral(".DB");
}

}  // namespace

QString entityCondition(const Entidade& e, const QString& alias)
{
    // The number is an int: nothing from outside reaches the text.
    return e.filtra() ? column(alias) + QStringLiteral(" = ") + QString::number(e.db) : QString();
}

QStringList withEntity(QStringList conditions, const Entidade& e, const QString& alias)
{
    if (e.filtra())
        conditions << entityCondition(e, alias);
    return conditions;
}

QString sameEntity(const Entidade& e, const QString& lookupAlias, const QString& journalAlias)
{
    return e.compartilhada
               ? QStringLiteral(" AND ") + column(lookupAlias) + QStringLiteral(" = ") + column(journalAlias)
               : QString();
}

QString entitySuffix(const Entidade& e, const QString& alias, bool where)
{
    return e.filtra() ? (where ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + entityCondition(e, alias)
                      : QString();
}

}  // namespace velmora::statements
