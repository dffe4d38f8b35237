#include "statements/StatementRegistry.h"

#include "platform/error/Error.h"
#include "statements/AplicacaoMinima.h"
#include "statements/DespesasSaude.h"
#include "statements/ReceitasImpostos.h"
#include "statements/ReceitasVinculadas.h"

#include <stdexcept>

namespace velmora::statements {

namespace {

// The table called `name` in a list of (name, owning or plain pointer) pairs.
template <typename Entries>
ds::MemTable& namedTable(const Entries& entries, const QString& name, const char* missing)
{
    for (const auto& [n, t] : entries)
        if (n == name)
            return *t;
    throw std::out_of_range(missing);
}

void buildQuadro1(fb::Transaction& tr, const QuadroParams& params, StatementTables& t)
{
    buildReceitasImpostos(tr, params, t.table(QStringLiteral("QUADRO1")));
}

void buildQuadro2(fb::Transaction& tr, const QuadroParams& params, StatementTables& t)
{
    buildReceitasVinculadas(tr, params, t.table(QStringLiteral("QUADRO2")));
}

void buildQuadro3(fb::Transaction& tr, const QuadroParams& params, StatementTables& t)
{
    buildDespesasSaude(tr, params, t.table(QStringLiteral("QUADRO3")));
}

void buildQuadro5(fb::Transaction& tr, const QuadroParams& params, StatementTables& t)
{
    buildAplicacaoMinima(tr, params, t.table(QStringLiteral("QUADRO5A")), t.table(QStringLiteral("QUADRO5B")),
                         t.table(QStringLiteral("QUADRO5C")));
}

void deriveQuadro5(const NeededTables& needed, StatementTables& t)
{
    buildAplicacaoMinima(needed.table(QStringLiteral("QUADRO1")), needed.table(QStringLiteral("QUADRO3")),
                         t.table(QStringLiteral("QUADRO5A")), t.table(QStringLiteral("QUADRO5B")),
                         t.table(QStringLiteral("QUADRO5C")));
}

std::vector<StatementDef> makeRegistry()
{
    std::vector<StatementDef> r;

    StatementDef q1;
    q1.numero = 1;
    q1.titles = {QStringLiteral("QUADRO 1"), QStringLiteral("Receitas de Impostos"),
                 QStringLiteral("Base de Cálculo para Aplicação em Saúde")};
    q1.tableNames = {QStringLiteral("QUADRO1")};
    q1.revenueRefresh = true;
    q1.sigla = QStringLiteral("QUADRO 1_SAÚDE");
    q1.titulo = QStringLiteral("QUADRO 1 - RECEITAS DE IMPOSTOS");
    q1.annexLabel = QStringLiteral("Anexo I");
    q1.layoutNote = QStringLiteral(
        "Receitas de Impostos - Base de Cálculo para Aplicação na Saúde -  (Layout de acordo com Quadro 1 - AUDESP)");
    q1.printRows = QStringLiteral("QUADRO1");
    q1.build = &buildQuadro1;
    r.push_back(q1);

    StatementDef q2;
    q2.numero = 2;
    q2.titles = {QStringLiteral("QUADRO 2"), QStringLiteral("Relatório das Receitas Vinculadas da Saúde")};
    q2.tableNames = {QStringLiteral("QUADRO2")};
    q2.journalCheck = true;
    q2.sigla = QStringLiteral("QUADRO 2_SAÚDE");
    q2.titulo = QStringLiteral("QUADRO 2 - RECEITAS VINCULADAS");
    q2.annexLabel = QStringLiteral("Anexo II");
    q2.layoutNote = QStringLiteral("Receitas Vinculadas da Saúde  -  (Layout de acordo com Quadro 2 - AUDESP)");
    q2.printRows = QStringLiteral("QUADRO2");
    q2.build = &buildQuadro2;
    r.push_back(q2);

    StatementDef q3;
    q3.numero = 3;
    q3.titles = {QStringLiteral("QUADRO 3"),
                 QStringLiteral("Despesas Orçamentárias com Recursos Próprios e Vinculados do Exercício e de "
                                "Exercícios Anteriores")};
    q3.tableNames = {QStringLiteral("QUADRO3")};
    q3.journalCheck = true;
    q3.sigla = QStringLiteral("QUADRO 3_SAÚDE");
    q3.titulo = QStringLiteral("QUADRO 3 - DESPESAS ORÇAMENTÁRIAS");
    q3.annexLabel = QStringLiteral("Anexo III");
    q3.layoutNote = QStringLiteral("Despesas com Saúde  -  (Layout de acordo com Quadro 3 - AUDESP)");
    q3.printRows = QStringLiteral("QUADRO3");
    q3.build = &buildQuadro3;
    r.push_back(q3);

    StatementDef q5;
    q5.numero = 5;
    q5.titles = {QStringLiteral("QUADRO 5"), QStringLiteral("Aplicação dos Recursos Próprios em Saúde")};
    q5.tableNames = {QStringLiteral("QUADRO5A"), QStringLiteral("QUADRO5B"), QStringLiteral("QUADRO5C")};
    q5.journalCheck = true;
    q5.refusalMessage = true;
    q5.chartPage = true;
    q5.sigla = QStringLiteral("QUADRO 5_SAÚDE");
    q5.titulo = QStringLiteral("QUADRO 5 - RESUMO DA APLICAÇÃO EM SAÚDE - RECURSOS PRÓPRIOS");
    q5.annexLabel = QStringLiteral("Anexo V");
    q5.layoutNote =
        QStringLiteral("Aplicação dos Recursos Próprios em Saúde  -  (Layout de acordo com Quadro 5 - AUDESP)");
    q5.printRows = QStringLiteral("QUADRO5C");
    q5.printSources = {{QStringLiteral("Q5A"), QStringLiteral("QUADRO5A")},
                       {QStringLiteral("Q5B"), QStringLiteral("QUADRO5B")}};
    q5.build = &buildQuadro5;
    q5.needs = {1, 3};
    q5.derive = &deriveQuadro5;
    r.push_back(q5);

    return r;
}

}  // namespace

const std::vector<StatementDef>& statementRegistry()
{
    static const std::vector<StatementDef> registry = makeRegistry();
    return registry;
}

std::vector<ds::FieldDef> resultFields(const QString& tableName)
{
    if (tableName == QLatin1String("QUADRO1"))
        return q1::fieldDefs();
    if (tableName == QLatin1String("QUADRO2"))
        return q2::fieldDefs();
    if (tableName == QLatin1String("QUADRO3"))
        return q3::fieldDefs();
    if (tableName == QLatin1String("QUADRO5A"))
        return q5::fieldDefsA();
    if (tableName == QLatin1String("QUADRO5B"))
        return q5::fieldDefsB();
    if (tableName == QLatin1String("QUADRO5C"))
        return q5::fieldDefsC();
    return {};
}

const StatementDef* findStatement(int numero)
{
    for (const StatementDef& def : statementRegistry())
        if (def.numero == numero)
            return &def;
    return nullptr;
}

const StatementDef& statementDef(int numero)
{
    if (const StatementDef* def = findStatement(numero))
        return *def;
    throw Error(ErrorCategory::InvalidInput, QStringLiteral("Quadro inválido: %1").arg(numero));
}

StatementTables::StatementTables(const StatementDef& def)
{
    for (const QString& name : def.tableNames)
        tables_.emplace_back(name, std::make_unique<ds::MemTable>());
}

ds::MemTable& StatementTables::table(const QString& name) const
{
    return namedTable(tables_, name, "no result table with this name");
}

void NeededTables::add(const StatementTables& tables)
{
    for (const auto& [name, table] : tables.entries())
        add(name, *table);
}

ds::MemTable& NeededTables::table(const QString& name) const
{
    return namedTable(tables_, name, "no needed table with this name");
}

void StatementTables::clear()
{
    for (auto& entry : tables_)
        if (entry.second->isActive())
            entry.second->emptyDataSet();
}

}  // namespace velmora::statements
