#pragma once
// The steps every print and every export of a statement goes through, in one place:
// the journal check, the revenue-code refresh and the build, whose queries all run
// in one read-only snapshot transaction (entries posted meanwhile by another
// workstation cannot make one part of a statement disagree with another).

#include "platform/error/Error.h"
#include "statements/QuadroParams.h"
#include "statements/StatementRegistry.h"

#include <functional>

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

// Throws StatementRefused when the statement checks the journal and the journal does
// not reach the month of `dataFim`.
void checkJournal(fb::Attachment& conexao, const StatementDef& def, const QDate& dataFim);

// Journal check, refresh and build into `tables` (made for `def`, emptied first).
// Returns the inputs the build ran with. Database errors reach the caller unchanged.
QuadroParams buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                            StatementTables& tables, const BuildHooks& hooks = {});

// The same into new tables.
StatementTables buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                               const BuildHooks& hooks = {});

}  // namespace velmora::statements
