#pragma once
// Quadro 2: revenues linked to health and the earnings of their investments, one row
// per source group, linked-resource group and code, and revenue code.

#include "platform/dataset/MemTable.h"
#include "statements/BuilderSupport.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <vector>

namespace velmora::fb {
class Transaction;
struct Row;
}  // namespace velmora::fb

namespace velmora::statements {

namespace q2 {

inline constexpr int kLinkedRevenues = 1;     // "RECEITAS VINCULADAS"
inline constexpr int kFinancialEarnings = 2;  // "APLICAÇÕES FINANCEIRAS"

QString groupTitle(int seq);

// Revenue-code prefixes whose forecasts belong to the linked revenues, in OR order.
const QStringList& linkedRevenuePrefixes();

// The conditions of the four stage queries of a row group (1 or 2), without the period.
std::array<QStringList, 4> groupConditions(int seq);

// The four filters of a row group (1 or 2), up to the end date.
RowFilters groupFilters(int seq, const Entidade& entidade = {});

// The one scan of the journal that the one-scan path reads instead of the stage
// queries: per source group, linked group and code, revenue code and stage mask (bit
// 4 * (group - 1) + stage, each the stage query's whole condition), the sums of debits
// and credits, up to the end date (:DATAPOS).
QString scanSql(const Entidade& entidade = {});

// The query texts of GeraLinha, around a filter text.
QString forecastSql(const QString& filter);
QString updatedForecastSql(const QString& filter);
QString collectedSql(const QString& filter);  // also the deductions query

std::vector<ds::FieldDef> fieldDefs();
QStringList amountFields();
QStringList keyFields();  // QUADRO, FONGRUPO, VINGRUPO, VINCODIGO, CODRE

// The merge key of a stage row, in keyFields() order (texts as the row stores them).
QVariantList rowKey(int quadro, const fb::Row& row);

// Sets each row's NOMRE to the name of its revenue code (left null when there is none).
void addRevenueNames(ds::MemTable& CDS, const support::RevenueNames& names);

}  // namespace q2

// Fills `CDS` (handed over without rows) and leaves it open, ordered by
// QUADRO, SEQ, FONGRUPO, VINGRUPO, VINCODIGO, CODRE. Every query runs in `tr`.
void buildReceitasVinculadas(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS);

// Appends the rows of one row group (NOMRE null until the build adds the names).
void appendLinkedRows(int quadro, int seq, const QString& titulo, const RowFilters& filters, ds::MemTable& CDS,
                      fb::Transaction& tr, const QuadroParams& params);

}  // namespace velmora::statements
