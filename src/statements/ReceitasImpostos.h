#pragma once
// Quadro 1: the tax-revenue base of the health application. Title rows, one detail
// row per revenue code of each revenue group, and subtotals by row number.

#include "platform/dataset/MemTable.h"
#include "statements/BuilderSupport.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace velmora::fb {
class Transaction;
struct Row;
}  // namespace velmora::fb

namespace velmora::statements {

namespace q1 {

struct RevenueGroup {
    int seq;               // detail row number
    QStringList prefixes;  // revenue-code prefixes, in the order they are OR-ed
};

// The five revenue groups: taxes (4), tax debt (11), interest and fines (21),
// federal transfers (32), state transfers (41).
const std::vector<RevenueGroup>& revenueGroups();
const RevenueGroup& revenueGroup(int seq);  // throws std::out_of_range

// The account condition on BALCO of each filter.
QString forecastAccounts();
QString updatedForecastAccounts();
QString collectedAccounts();
QString deductionAccounts();

// The four filters of a revenue group, up to the end date (:DATAPOS, the day after).
RowFilters revenueFilters(const QStringList& prefixes, const Entidade& entidade = {});

// The query texts of GeraLinha, around a filter text: the amount of each journal code
// (the revenue names are looked up once after the grouping, see addRevenueNames).
QString forecastSql(const QString& filter);
QString updatedForecastSql(const QString& filter);
QString collectedSql(const QString& filter);  // also the deductions query

// The one scan of the journal that the one-scan path reads instead of the stage
// queries: per code and stage mask (bit 0 forecast, 1 updated forecast, 2 collected,
// 3 deductions), the sums of debits and credits, up to the end date (:DATAPOS).
QString scanSql(const Entidade& entidade = {});

// Field definitions of the result table, in order.
std::vector<ds::FieldDef> fieldDefs();

// The amount fields, in order.
QStringList amountFields();

// The subtotal rows, in the order the build stores them (a subtotal reads those stored
// before it): the row number and its formula of row numbers ("3+10+20+").
struct Subtotal {
    int seq;
    QString formula;
};
const std::vector<Subtotal>& subtotals();

// The merge key of a stage row: QUADRO and RECEITA (the code as the row stores it).
QVariantList rowKey(int quadro, const fb::Row& row);

// Appends each detail row's revenue name to its TITULO ("11120111 - " + name).
void addRevenueNames(ds::MemTable& CDS, const support::RevenueNames& names);

}  // namespace q1

// Fills `CDS` (handed over without rows) with the statement's rows and leaves it
// open, ordered by QUADRO, SEQ, RECEITA. Every query runs in `tr`.
void buildReceitasImpostos(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS);

// Appends one title row (empty filters), or the detail rows of one revenue group, whose
// TITULO ends in "code - " until the build adds the names.
void appendRevenueRows(int quadro, int seq, const QString& titulo, const RowFilters& filters, ds::MemTable& CDS,
                       fb::Transaction& tr, const QuadroParams& params);

}  // namespace velmora::statements
