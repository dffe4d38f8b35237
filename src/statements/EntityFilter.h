#pragma once
// Which entity of a shared database a build reads. On a database shared by several
// entities the journal, the revenue names, the appropriation lines and the
// commitments of every entity live in the same tables, told apart by their DB
// column: each statement query keeps to the asked entity's rows, and a lookup joined
// to a journal row keeps to that row's entity (a FICHA or PKEMP number repeats across
// entities). This is the one place that writes those conditions.

#include <QString>
#include <QStringList>

namespace velmora::statements {

struct Entidade {
    bool compartilhada = false;  // the database has the DB column
    int db = -1;                 // the entity; -1 on a shared database: all of them (consolidated)

    bool filtra() const { return compartilhada && db >= 0; }
};

// "P.DB = 3" for the entity of `e`; empty when the build takes every row.
QString entityCondition(const Entidade& e, const QString& alias = QStringLiteral("P"));

// `conditions` with the entity condition appended when there is one.
QStringList withEntity(QStringList conditions, const Entidade& e, const QString& alias = QStringLiteral("P"));

// " AND D.DB = P.DB" for a lookup table joined to a journal row on a shared database;
// empty otherwise.
QString sameEntity(const Entidade& e, const QString& lookupAlias, const QString& journalAlias = QStringLiteral("P"));

// " AND P.DB = 3" (or " WHERE P.DB = 3" with `where`) to end a statement's text.
QString entitySuffix(const Entidade& e, const QString& alias = QStringLiteral("P"), bool where = false);

}  // namespace velmora::statements
