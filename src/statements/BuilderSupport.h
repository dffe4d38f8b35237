#pragma once
// Machinery the statement builders share: amounts as they are stored, the merge of
// one query's rows into the result table by a row key, subtotals by row number,
// and the pieces the SQL texts are made of.

#include "platform/dataset/MemTable.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <array>
#include <functional>
#include <vector>

namespace velmora::fb {
class Params;
class Transaction;
struct Row;
}  // namespace velmora::fb

namespace velmora::statements {

// The four journal filters of one row group (all empty for a title row).
struct RowFilters {
    QString previsao;    // initial forecast
    QString atualizado;  // updated forecast
    QString acumulado;   // collected
    QString deducoes;    // deductions from the collected amount
    bool isTitle() const { return previsao.isEmpty(); }
    // The filter of stage `i` (0 forecast .. 3 deductions), in revenueStages() order.
    const QString& stage(int i) const;
};

}  // namespace velmora::statements

namespace velmora::statements::support {

// An amount as builders store it: rounded to the cent with format::roundDecimal (half
// away from zero on the decimal the double stands for).
double roundAmount(double value);

// A summed query value divided by the money divisor and rounded; NULL counts as 0.
double storedAmount(const QVariant& value, int divisor);
double storedAmount(const fb::Row& row, const QString& column, int divisor);

// The text of a query column without trailing blanks (fixed-length columns are
// read trimmed); NULL reads as "".
QString columnText(const fb::Row& row, const QString& column);

// `text` cut to a text field's size (size <= 0: unlimited).
QString fitText(const QString& text, int size);

// Checks the end date and the divisor (1 or 1000). Throws Error (InvalidInput).
void checkParams(const QuadroParams& params);

// The parameters of the journal queries: the day after the end date as :DATAPOS.
fb::Params journalParams(const QuadroParams& params);

// "WHERE (c1) AND (c2) ... " with a trailing blank.
QString whereClause(const QStringList& conditions);

// "col LIKE 'p1%' OR col LIKE 'p2%' ..." in the order given.
QString likeAnyPrefix(const QString& column, const QStringList& prefixes);

// The end-date and IE conditions shared by the journal filters of Quadros 1 and 2.
QString endDateCondition();  // "P.DATAE < :DATAPOS": the whole end day, DATE or TIMESTAMP
QString ieCondition();       // "P.IE <= 32"

// Closes the table; defines the fields and creates it when it has none; opens it.
void prepareTable(ds::MemTable& table, const std::vector<ds::FieldDef>& fields);

// Sets the final ordering and opens the table again.
void finishTable(ds::MemTable& table, const QString& indexFieldNames);

// How one query's rows enter the result table.
enum class StageMode {
    Append,  // every row becomes a new row (the first query of a row group)
    Set,     // a row with the same key gets the amount; otherwise a new row is appended
    Deduct,  // a row with the same key loses |amount|; otherwise a new row holds -|amount|
    Add,     // a row with the same key gains the amount; otherwise a new row is appended
};

struct MergeRule {
    QStringList keyFields;                                       // result fields of the row key
    std::function<QVariantList(const fb::Row&)> keyOf;           // the key of a query row, same order
    std::function<void(ds::MemTable&, const fb::Row&)> fillNew;  // non-amount fields of a new row
    QStringList amountFields;                                    // all start at 0 in a new row
};

// The four stages of a revenue row group (Quadros 1 and 2), in the order they merge:
// the result field each fills, how it enters it and the sign of its sum (forecasts
// debit minus credit, collections and deductions the reverse).
struct RevenueStage {
    QString field;
    StageMode mode;
    bool debitMinusCredit;
};
const std::array<RevenueStage, 4>& revenueStages();

// One stage of a row group: merges every row of `rows` into the table, reading the
// amount from `column` and storing it into `targetField` (divided by `divisor`, rounded).
void mergeStage(ds::MemTable& table, const MergeRule& rule, const std::vector<fb::Row>& rows, const QString& column,
                const QString& targetField, StageMode mode, int divisor);

// --- revenue names ---
// A journal revenue code has 6 or 8 digits (or up to 10); RECTAB.CODRENUMERO, once
// refreshed, holds the 10 digits of the dotted RECTAB.CODRE. A code's name is that of
// the RECTAB row whose number is the code padded on the right with zeros to 10 digits
// (for a 6-digit code exactly the old join on code||'0000'); of several such rows, the
// one with the smallest CODRE. Names are looked up once per build, after the amounts
// are grouped: a name never changes an amount or a row count.

// "11120111" -> "1112011100"; a code of 10 characters or more is kept as it is.
QString paddedRevenueNumber(const QString& code);

// The RECTAB rows as NUMERO, NOMRE, smallest CODRE first. `codigosGravados`: the number
// as stored in CODRENUMERO (true) or computed from CODRE (false, when the refresh could
// not write).
// On a shared database, the entity's rows only.
QString revenueNamesSql(bool codigosGravados, const Entidade& entidade = {});

class RevenueNames {
public:
    // Runs revenueNamesSql once in `tr`.
    static RevenueNames fetch(fb::Transaction& tr, bool codigosGravados, const Entidade& entidade = {});
    // From rows of revenueNamesSql, in its order (the first row of a number wins).
    static RevenueNames fromRows(const std::vector<fb::Row>& rows);
    // The name of a journal code (trailing blanks ignored); "" when there is none.
    QString nameOf(const QString& code) const;

private:
    QHash<QString, QString> byNumber_;
};

// "3+10+20+" -> {3, 10, 20}. Throws std::invalid_argument on anything else.
std::vector<int> parseFormula(const QString& formula);

// Sums each amount field over the rows whose `keyField` is each number of the
// formula and stores the rounded totals in the first row whose `keyField` is
// `target` (nothing is stored when there is no such row).
void sumRows(ds::MemTable& table, const QString& keyField, int target, const QString& formula,
             const QStringList& amountFields);

}  // namespace velmora::statements::support
