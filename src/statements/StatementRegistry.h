#pragma once
// The one table of the health statements: everything the command-line tool, the
// report modules and the desktop program need to know about each Quadro. Nothing
// else in the program switches on a statement number.

#include "platform/dataset/MemTable.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace velmora::fb {
class Transaction;
}

namespace velmora::statements {

class StatementTables;
class NeededTables;

struct StatementDef {
    int numero = 0;
    QStringList titles;           // window and panel titles ("QUADRO 1", subtitle lines)
    QStringList tableNames;       // result tables, in build and export order
    bool journalCheck = false;    // refused when the journal does not reach the end month
    bool refusalMessage = false;  // the refusal is told to the user (otherwise silent)
    bool revenueRefresh = false;  // RECTAB.CODRENUMERO brought up to date before the build
    bool chartPage = false;       // may print the 15 % chart's page after its own pages
    QString sigla;                // publication acronym on the portal
    QString titulo;               // publication title, also the printed document's title
    QString annexLabel;           // printed in the header's right column
    QString layoutNote;           // printed in the footer before the version suffix
    QString printRows;            // the table the printed detail band runs over
    // Other tables the printed layout reads, by the layout's own name for them.
    std::vector<std::pair<QString, QString>> printSources;
    // Fills the result tables; every query runs in `tr` (a statement with `needs` builds
    // them there too).
    void (*build)(fb::Transaction& tr, const QuadroParams& params, StatementTables& tables) = nullptr;
    // The statements whose tables this one is made of (Quadro 5: Quadros 1 and 3), and
    // how it is made of them without a query. buildStatement builds them in the same
    // snapshot, or takes the ones a request already built (SharedBuilds).
    std::vector<int> needs;
    void (*derive)(const NeededTables& needed, StatementTables& tables) = nullptr;
};

// Quadros 1, 2, 3 and 5, in menu order.
const std::vector<StatementDef>& statementRegistry();

// The fields of a result table (one of some statement's tableNames); empty for any other name.
std::vector<ds::FieldDef> resultFields(const QString& tableName);

// nullptr for a number that is not a statement.
const StatementDef* findStatement(int numero);
// Throws Error (InvalidInput) for a number that is not a statement.
const StatementDef& statementDef(int numero);

// The result tables of one build, by name, in the registry's order.
class StatementTables {
public:
    explicit StatementTables(const StatementDef& def);
    StatementTables(StatementTables&&) noexcept = default;
    StatementTables& operator=(StatementTables&&) noexcept = default;

    // Throws std::out_of_range for a name the statement does not have.
    ds::MemTable& table(const QString& name) const;
    const std::vector<std::pair<QString, std::unique_ptr<ds::MemTable>>>& entries() const { return tables_; }
    // Empties every table that has rows (fields stay).
    void clear();

private:
    std::vector<std::pair<QString, std::unique_ptr<ds::MemTable>>> tables_;
};

// The tables of the statements another one needs, by table name ("QUADRO1"); not owned.
class NeededTables {
public:
    void add(const QString& name, ds::MemTable& table) { tables_.emplace_back(name, &table); }
    void add(const StatementTables& tables);
    void add(const NeededTables& other) { tables_.insert(tables_.end(), other.tables_.begin(), other.tables_.end()); }
    // Throws std::out_of_range for a name none of them has.
    ds::MemTable& table(const QString& name) const;

private:
    std::vector<std::pair<QString, ds::MemTable*>> tables_;
};

}  // namespace velmora::statements
