#pragma once
// The steps every print and every export of a statement goes through, in one place:
// the journal check, the revenue-code refresh and the build, whose queries all run
// in one read-only snapshot transaction (entries posted meanwhile by another
// workstation cannot make one part of a statement disagree with another).

#include "platform/error/Error.h"
#include "statements/QuadroParams.h"
#include "statements/StatementRegistry.h"

#include <functional>
#include <vector>

namespace velmora::fb {
class Attachment;
}

namespace velmora::statements {

// The journal does not reach the end month. `told()`: the statement shows the message
// to the user; the others are refused silently.
class StatementRefused : public Error {
public:
    StatementRefused(const QString& message, bool told) : Error(ErrorCategory::Refused, message), told_(told) {}
    bool told() const { return told_; }

private:
    bool told_;
};

// Called around the refresh and the build (the wait form); `finished` also runs
// when the build fails.
struct BuildHooks {
    std::function<void()> started;
    std::function<void()> finished;
};

// The tables of the statements one request built (same period and unit), kept so that a
// statement made of them (Quadro 5 of Quadros 1 and 3) takes them instead of building
// them again (`--quadro todos`).
class SharedBuilds {
public:
    // Keeps the tables of a build (they must outlive this object's use).
    void keep(const StatementDef& def, const QuadroParams& params, const StatementTables& tables);
    // Adds to `needed` the kept tables of every statement `def` needs, built for these
    // dates and unit; false, adding nothing, when one of them was not kept.
    bool provide(const StatementDef& def, const QuadroParams& params, NeededTables& needed) const;

private:
    struct Kept {
        int numero;
        QDate dataFim;
        int divisor;
        JournalPath path;
        Entidade entidade;
        NeededTables tables;
    };
    const Kept* find(int numero, const QuadroParams& params) const;
    std::vector<Kept> kept_;
};

// Throws StatementRefused when the statement checks the journal and the journal does
// not reach the month of `dataFim`.
void checkJournal(fb::Attachment& conexao, const StatementDef& def, const QDate& dataFim,
                  const Entidade& entidade = {});

// Runs a build; when it fails on the database, a journal whose amounts are of no
// numeric type is told as such (checkAmountColumns) instead of the engine's failure.
void buildExplained(fb::Attachment& conexao, const std::function<void()>& build);

// Journal check, refresh and build into `tables` (made for `def`, emptied first).
// Returns the inputs the build ran with. Database errors reach the caller unchanged.
// `shared`: the build is kept there, and a statement with `needs` is made of the kept
// ones when all of them are.
QuadroParams buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                            StatementTables& tables, const BuildHooks& hooks = {}, SharedBuilds* shared = nullptr);

// The same into new tables.
StatementTables buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                               const BuildHooks& hooks = {}, SharedBuilds* shared = nullptr);

// A build in progress, for a caller that goes on reading in its snapshot.
struct SnapshotBuild {
    fb::Transaction& snapshot;
    const QuadroParams& used;    // the inputs the build ran with
    StatementTables& tables;     // the statement's tables
    const NeededTables& needed;  // the tables of the statements it needs, built in the same snapshot
};

// Journal check, refresh and build as buildStatement does them (never from kept
// tables), then `use` in the same snapshot before it ends: what `use` reads agrees with
// every amount of the tables.
void buildInSnapshot(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                     const std::function<void(const SnapshotBuild&)>& use);

}  // namespace velmora::statements
