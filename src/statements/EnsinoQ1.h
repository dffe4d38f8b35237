#pragma once
// Quadro 1: the tax-revenue base of the health application. Title rows, one detail
// row per revenue code of each revenue group, and subtotals by row number.

#include "platform/dataset/MemTable.h"
#include "statements/BuilderSupport.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::fb { class Attachment; }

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

// The four filters of a revenue group, up to the end date.
RowFilters revenueFilters(const QStringList& prefixes, const QString& dataFimSQL);

// The query texts of GeraLinha, around a filter text.
QString forecastSql(const QString& filter);
QString updatedForecastSql(const QString& filter);
QString collectedSql(const QString& filter);  // also the deductions query

// Field definitions of the result table, in order.
std::vector<ds::FieldDef> fieldDefs();

// The amount fields, in order.
QStringList amountFields();

}  // namespace q1

class TEnsinoQ1 {
public:
    // Fills `CDS` (which the caller hands over without rows) with the statement's rows
    // for the given inputs and leaves it open, ordered by QUADRO, SEQ, RECEITA.
    // Set by the caller before every build; DataFimSQL and Divisor are read.
    static inline QuadroParams Params;

    static void GeraQuadro(fb::Attachment& Conexao, ds::MemTable& CDS);
    // Sets Params, then builds.
    static void GeraQuadro(fb::Attachment& Conexao, ds::MemTable& CDS, const QuadroParams& params);

    // Appends one title row, or the detail rows of one revenue group.
    static void GeraLinha(int quadro, int seq, const QString& titulo, const RowFilters& filters,
                          ds::MemTable& CDS, fb::Attachment& Conexao, int divisor);

    // Stores in the row numbered `seq` the sums of the rows the formula names ("3+10+").
    static void SomaLinhas(const QString& campo, int seq, const QString& formula, ds::MemTable& CDS);
};

}  // namespace velmora::statements
