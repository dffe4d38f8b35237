/*
 * Takes a statement from the journal check to finished tables; the public entry points share one
 * internal routine. A statement is either read directly from the database or derived from others,
 * which are built first in the same snapshot or taken from tables kept earlier in the request. A
 * result read from the database is kept after its commit, so a failed build leaves nothing behind
 * for later statements.
 */
#include "statements/StatementBuild.h"

#include "platform/firebird/Firebird.h"
#include "statements/JournalCheck.h"

namespace velmora::statements {

namespace {

// The destructor runs the closing hook on normal return, early return and exception alike. If the
// opening hook itself throws, the object was never constructed and the closing hook does not run.
// The hooks are held by reference and must outlive the scope.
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

void SharedBuilds::keep(const StatementDef& def, const QuadroParams& params, const StatementTables& tables)
{
    Kept k{def.numero, params.dataFim, params.divisor, params.path, params.entidade, {}};
    k.tables.add(tables);
    kept_.push_back(std::move(k));
}

// Compares the inputs one by one. A new parameter that changes the amounts has to be added to Kept
// and to this test, or tables of another request would match.
const SharedBuilds::Kept* SharedBuilds::find(int numero, const QuadroParams& params) const
{
    for (const Kept& k : kept_)
        if (k.numero == numero && k.dataFim == params.dataFim && k.divisor == params.divisor && k.path == params.path
            && k.entidade.compartilhada == params.entidade.compartilhada && k.entidade.db == params.entidade.db)
            return &k;
    return nullptr;
}

bool SharedBuilds::provide(const StatementDef& def, const QuadroParams& params, NeededTables& needed) const
{
    // All needed tables are looked up before the first is added, so a miss leaves the caller's
    // collection untouched.
    std::vector<const Kept*> found;
    for (const int numero : def.needs) {
        const Kept* k = find(numero, params);
        if (!k)
            return false;
        found.push_back(k);
    }
    for (const Kept* k : found)
        needed.add(k->tables);
    return true;
}

void buildExplained(fb::Attachment& conexao, const std::function<void()>& build)
{
    try {
        build();
    } catch (const fb::Error&) {
        // Amounts of no numeric type fail in the engine or in the reading of the sums:
        // said once, in the journal's own terms, at no cost to a build that succeeds.
        checkAmountColumns(conexao);
        // Reached when the column check throws nothing; the original database error then goes on
        // to the caller.
        throw;
    }
}

void checkJournal(fb::Attachment& conexao, const StatementDef& def, const QDate& dataFim, const Entidade& entidade)
{
    if (def.journalCheck && !journalAllows(conexao, dataFim, entidade))
        throw StatementRefused(journalRefusalMessage(), def.refusalMessage);
}

namespace {

using SnapshotUse = std::function<void(const SnapshotBuild&)>;

QuadroParams build(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                   StatementTables& tables, const BuildHooks& hooks, SharedBuilds* shared, const SnapshotUse& use)
{
    // Stands before the hook scope, so a refused statement calls neither hook.
    checkJournal(conexao, def, params.dataFim, params.entidade);

    HookScope scope(hooks);
    QuadroParams used = params;
    // The refresh precedes the snapshot, which does not see changes committed after it began.
    if (def.revenueRefresh)
        used.codigosGravados = refreshRevenueCodes(conexao);
    tables.clear();
    NeededTables needed;
    // A caller with a `use` function needs an open snapshot, so kept tables are not an option for
    // it.
    if (!use && def.derive && shared && shared->provide(def, used, needed)) {
        // Made of the statements this request built already, not built again.
        def.derive(needed, tables);
        return used;
    }
    fb::Transaction snapshot(conexao, fb::Transaction::Mode::SnapshotReadOnly);
    std::vector<StatementTables> built;  // the needed statements (their tables stay put when this grows)
    buildExplained(conexao, [&] {
        if (!def.derive) {
            def.build(snapshot, used, tables);
            return;
        }
        for (const int numero : def.needs) {
            const StatementDef& need = statementDef(numero);
            built.emplace_back(need);
            need.build(snapshot, used, built.back());
            needed.add(built.back());
        }
        def.derive(needed, tables);
    });
    // Runs before the commit; if it throws, neither the commit nor the keeping below takes place.
    if (use)
        use({snapshot, used, tables, needed});
    snapshot.commit();
    if (shared)
        shared->keep(def, used, tables);
    return used;
}

}  // namespace

QuadroParams buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                            StatementTables& tables, const BuildHooks& hooks, SharedBuilds* shared)
{
    return build(conexao, def, params, tables, hooks, shared, {});
}

void buildInSnapshot(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                     const SnapshotUse& use)
{
    StatementTables tables(def);
    build(conexao, def, params, tables, {}, nullptr, use);
}

StatementTables buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                               const BuildHooks& hooks, SharedBuilds* shared)
{
    StatementTables tables(def);
    buildStatement(conexao, def, params, tables, hooks, shared);
    return tables;
}

}  // namespace velmora::statements
