/*
 * Prepares the numbers behind the chart in two steps. The periods are first listed with their
 * names and end dates and no amounts; then Quadro 5 is built once for each of them and its figures
 * are copied into a fresh point. The divisor and the entity are the same for the whole series, so
 * its points can be compared.
 */
#include "chart/MinimumSeries.h"

#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"

namespace velmora::chart {

std::vector<PontoMinimo> periodosAte(int kind, int ate, int year)
{
    std::vector<PontoMinimo> periodos;
    const QStringList itens = statements::referencePeriodItems(kind);
    // An `ate` past the last item stops at the list's end, and zero or less gives an empty list.
    for (int i = 0; i < ate && i < itens.size(); ++i) {
        const auto datas = statements::datesForItem(kind, itens.at(i), year);
        // An item without dates is left out, but the numbering follows the item's position, so the
        // later names do not shift.
        if (datas)
            periodos.push_back(PontoMinimo{QStringLiteral("%1º %2").arg(i + 1).arg(kind == statements::Quadrimestre
                                                                                       ? QStringLiteral("quadrimestre")
                                                                                       : QStringLiteral("trimestre")),
                                           datas->end, std::nullopt, 0, 0});
    }
    return periodos;
}

// Moves the current record of both tables. A table with too few rows leaves its amounts at zero
// and the percentage empty.
PontoMinimo pontoDoQuadro5(const QString& periodo, const QDate& fim, ds::MemTable& quadro5b, ds::MemTable& quadro5c)
{
    PontoMinimo p{periodo, fim, std::nullopt, 0, 0};
    if (quadro5b.recordCount() >= 1) {
        quadro5b.setRecNo(1);
        p.minimo = quadro5b.asDouble(QStringLiteral("VALOR2"));
    }
    if (quadro5c.recordCount() >= 4) {
        quadro5c.setRecNo(4);  // DESPESA LÍQUIDA DA SAÚDE
        p.aplicado = quadro5c.asDouble(QStringLiteral("LIQUIDADO"));
        const QVariant v = quadro5c.value(QStringLiteral("LIQUIDADO_PER"));
        // A null share stays empty instead of turning into 0, which would read as nothing applied.
        if (!v.isNull())
            p.percentual = v.toDouble();
    }
    return p;
}

std::vector<PontoMinimo> serieMinimo(fb::Attachment& att, const std::vector<PontoMinimo>& periodos, int divisor,
                                     const statements::Entidade& entidade)
{
    std::vector<PontoMinimo> serie;
    const statements::StatementDef& def = statements::statementDef(5);
    for (const PontoMinimo& periodo : periodos) {
        statements::QuadroParams params;
        // Each point is cumulative: the second quarter's covers January to June, not April to
        // June.
        params.dataInicio = QDate(periodo.fim.year(), 1, 1);
        params.dataFim = periodo.fim;
        params.divisor = divisor;
        params.entidade = entidade;
        statements::StatementTables tabelas = statements::buildStatement(att, def, params);
        serie.push_back(pontoDoQuadro5(periodo.periodo, periodo.fim, tabelas.table(QStringLiteral("QUADRO5B")),
                                       tabelas.table(QStringLiteral("QUADRO5C"))));
    }
    return serie;
}

}  // namespace velmora::chart
