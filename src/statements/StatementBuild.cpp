#include "statements/StatementBuild.h"

#include "platform/firebird/Firebird.h"
#include "statements/AplicacaoMinima.h"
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

void SharedBuilds::keep(const StatementDef& def, const QuadroParams& params, const StatementTables& tables)
{
    if (def.numero != 1 && def.numero != 3)
        return;
    const QString name = def.numero == 1 ? QStringLiteral("QUADRO1") : QStringLiteral("QUADRO3");
    kept_.push_back({def.numero, params.dataFim, params.divisor, params.path, params.entidade, &tables.table(name)});
}

ds::MemTable* SharedBuilds::find(int numero, const QuadroParams& params) const
{
    for (const Kept& k : kept_)
        if (k.numero == numero && k.dataFim == params.dataFim && k.divisor == params.divisor && k.path == params.path
            && k.entidade.compartilhada == params.entidade.compartilhada && k.entidade.db == params.entidade.db)
            return k.table;
    return nullptr;
}

void buildExplained(fb::Attachment& conexao, const std::function<void()>& build)
{
    try {
        build();
    } catch (const fb::Error&) {
        // Amounts of no numeric type fail in the engine or in the reading of the sums:
        // said once, in the journal's own terms, at no cost to a build that succeeds.
        checkAmountColumns(conexao);
        throw;
    }
}

void checkJournal(fb::Attachment& conexao, const StatementDef& def, const QDate& dataFim, const Entidade& entidade)
{
    if (def.journalCheck && !journalAllows(conexao, dataFim, entidade))
        throw StatementRefused(journalRefusalMessage(), def.refusalMessage);
}

QuadroParams buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                            StatementTables& tables, const BuildHooks& hooks, SharedBuilds* shared)
{
    checkJournal(conexao, def, params.dataFim, params.entidade);

    HookScope scope(hooks);
    QuadroParams used = params;
    if (def.revenueRefresh)
        used.codigosGravados = refreshRevenueCodes(conexao);
    tables.clear();
    ds::MemTable* quadro1 = shared && def.numero == 5 ? shared->find(1, used) : nullptr;
    ds::MemTable* quadro3 = shared && def.numero == 5 ? shared->find(3, used) : nullptr;
    if (quadro1 && quadro3) {
        // Quadro 5 from the Quadros 1 and 3 of this request, not built again.
        buildAplicacaoMinima(*quadro1, *quadro3, tables.table(QStringLiteral("QUADRO5A")),
                             tables.table(QStringLiteral("QUADRO5B")), tables.table(QStringLiteral("QUADRO5C")));
        return used;
    }
    fb::Transaction snapshot(conexao, fb::Transaction::Mode::SnapshotReadOnly);
    buildExplained(conexao, [&] { def.build(snapshot, used, tables); });
    snapshot.commit();
    if (shared)
        shared->keep(def, used, tables);
    return used;
}

StatementTables buildStatement(fb::Attachment& conexao, const StatementDef& def, const QuadroParams& params,
                               const BuildHooks& hooks, SharedBuilds* shared)
{
    StatementTables tables(def);
    buildStatement(conexao, def, params, tables, hooks, shared);
    return tables;
}

}  // namespace velmora::statements
