#include "statements/StatementBuild.h"

#include "platform/firebird/Firebird.h"
#include "statements/JournalCheck.h"

namespace velmora::statements {

namespace {

class HookScope {
public:
    explicit HookScope(const BuildHooks& hooks) : hooks_(hooks)
    {
        if (hooks_.started)
            hooks_.started();
    }
    ~HookScope()
    {
        if (hooks_.finished)
            hooks_.finished();
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    const BuildHooks& hooks_;
};

}  // namespace

void checkJournal(fb::Attachment& conexao, const StatementDef& def, const QDate& dataFim)
{
    if (def.journalCheck && !journalAllows(conexao, dataFim))
        throw StatementRefused(journalRefusalMessage(), def.refusalMessage);
}

QuadroParams buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                            StatementTables& tables, const BuildHooks& hooks)
{
    checkJournal(conexao, def, params.dataFim);

    HookScope scope(hooks);
    QuadroParams used = params;
    if (def.revenueRefresh)
        used.codigosGravados = refreshRevenueCodes(conexao);
    tables.clear();
    fb::Transaction snapshot(conexao, fb::Transaction::Mode::SnapshotReadOnly);
    def.build(snapshot, used, tables);
    snapshot.commit();
    return used;
}

StatementTables buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                               const BuildHooks& hooks)
{
    StatementTables tables(def);
    buildStatement(conexao, def, params, tables, hooks);
    return tables;
}

}  // namespace velmora::statements
