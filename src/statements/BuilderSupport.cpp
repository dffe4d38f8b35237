/*
 * Common groundwork of the statement builders: rounding and monetary unit, SQL fragments, table
 * set-up, merging of query rows and subtotals. mergeStage brings one query's amounts into a result
 * table, using KeyPositions to find the line of each key, and sumRows computes subtotals from
 * lines already there. prepareTable has to come first; finishTable belongs after the merging,
 * because an index makes KeyPositions fall back to searching the table.
 */
#include "statements/BuilderSupport.h"

#include "platform/dataset/FieldValue.h"
#include "platform/error/Error.h"
#include "platform/firebird/Firebird.h"
#include "platform/format/NumberFormat.h"
#include "statements/JournalCheck.h"

#include <QRegularExpression>

#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace velmora::statements {

// The numbers follow the order of revenueStages(), so filter i belongs to stage i. Any other
// number throws rather than letting a stage run with the wrong filter.
const QString& RowFilters::stage(int i) const
{
    switch (i) {
    case 0:
        return previsao;
    case 1:
        return atualizado;
    case 2:
        return acumulado;
    case 3:
        return deducoes;
    default:
        throw std::out_of_range("no revenue stage with this number");
    }
}

}  // namespace velmora::statements

namespace velmora::statements::support {

const std::array<RevenueStage, 4>& revenueStages()
{
    // The order matters for ACUMULADO: Set writes the collected amount and Deduct then subtracts
    // from it. The other way round, Set would overwrite the deduction.
    static const std::array<RevenueStage, 4> stages{{
        {QStringLiteral("PREV_INICIAL"), StageMode::Append, true},
        {QStringLiteral("PREV_ATUAL"), StageMode::Set, true},
        {QStringLiteral("ACUMULADO"), StageMode::Set, false},
        {QStringLiteral("ACUMULADO"), StageMode::Deduct, false},
    }};
    return stages;
}

double roundAmount(double value)
{
    return format::roundDecimal(value, 2);
}

double storedAmount(const QVariant& value, int divisor)
{
    const double v = value.isNull() ? 0.0 : value.toDouble();
    // The division comes before the rounding: 1234567 with divisor 1000 gives 1234.567, stored as
    // 1234.57. A null amount counts as 0.
    return roundAmount(v / divisor);
}

double storedAmount(const fb::Row& row, const QString& column, int divisor)
{
    const auto v = fb::toOptionalDouble(row[column]);
    return roundAmount(v.value_or(0.0) / divisor);
}

// Removes the blanks that pad a fixed-length CHAR column. Only trailing spaces go; leading ones
// and other white space stay.
QString columnText(const fb::Row& row, const QString& column)
{
    QString text = row.toString(column);
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    text.truncate(n);
    return text;
}

QString fitText(const QString& text, int size)
{
    // A size of 0 or less means no limit.
    return size > 0 && text.size() > size ? text.left(size) : text;
}

void checkParams(const QuadroParams& params)
{
    if (!params.dataFim.isValid())
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Data do período inválida para o demonstrativo."));
    // storedAmount divides without testing the divisor, so a 0 has to be stopped here, before
    // amounts are read.
    if (params.divisor != 1 && params.divisor != 1000)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("Unidade monetária inválida para o demonstrativo."));
}

fb::Params journalParams(const QuadroParams& params)
{
    // The day after the end date as the open bound: a TIMESTAMP entry date of the end
    // day after midnight counts too, and the column's index still serves the bound.
    return fb::Params().set(QStringLiteral("DATAPOS"), params.dataFim.addDays(1));
}

// The parentheses around each condition keep an OR inside it, such as likeAnyPrefix produces, from
// mixing with the ANDs. At least one condition is needed, since WHERE is written in any case.
QString whereClause(const QStringList& conditions)
{
    QString text = QStringLiteral("WHERE ");
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(" AND ");
        text += QLatin1Char('(') + conditions.at(i) + QLatin1Char(')');
    }
    return text + QLatin1Char(' ');
}

QString likeAnyPrefix(const QString& column, const QStringList& prefixes)
{
    // For column P.X and prefixes 11 and 12 the result is P.X LIKE '11%' OR P.X LIKE '12%'. It has
    // no parentheses of its own.
    QStringList parts;
    for (const auto& p : prefixes)
        parts << column + QStringLiteral(" LIKE '") + p + QStringLiteral("%'");
    return parts.join(QStringLiteral(" OR "));
}

QString endDateCondition()
{
    // Goes with journalParams, which binds DATAPOS to the day after the end date; the strict
    // comparison is what leaves that day out. The query must use the alias P.
    return QStringLiteral("P.DATAE < :DATAPOS");
}

QString ieCondition()
{
    return QStringLiteral("P.IE <= 32");
}

void prepareTable(ds::MemTable& table, const std::vector<ds::FieldDef>& fields)
{
    table.close();
    // A table that already has fields keeps them and `fields` is ignored, so a reused table must
    // have been defined for the same statement.
    if (table.fieldCount() == 0) {
        for (const auto& f : fields)
            table.addField(f);
        table.createDataSet();
    }
    table.open();
}

void finishTable(ds::MemTable& table, const QString& indexFieldNames)
{
    table.close();
    table.setIndexFieldNames(indexFieldNames);
    table.open();
}

namespace {

// Where each key's row is, so that merging a stage of N rows reads the table once instead
// of searching it N times. Keys are compared in their stored form, as locate compares them
// (a text is not cut at the field size, so a longer one matches nothing). Only over a table
// in insertion order, where appending keeps the record numbers; otherwise locate is used.
class KeyPositions {
public:
    KeyPositions(ds::MemTable& table, const QStringList& keyFields) : table_(table)
    {
        // Under an index or a filter, a row's number could change as rows are added, so the stored
        // positions could not be relied on.
        active_ = table.indexFieldNames().isEmpty() && !table.isFiltered();
        for (const QString& f : keyFields) {
            ds::FieldDef def = table.fieldDef(f);
            active_ = active_ && (def.type == ds::FieldType::String || def.type == ds::FieldType::Int32);
            def.size = 0;
            fields_.push_back(def);
            names_ << f;
        }
        // The names are collected before this exit because the fallback search in locate still
        // needs them.
        if (!active_)
            return;
        const int count = table.recordCount();
        for (int r = 0; r < count; ++r) {
            QString text;
            for (const QString& f : names_)
                addPart(text, table.valueAt(r, f));
            // valueAt counts rows from 0 and setRecNo from 1, so row 0 is kept as record 1.
            keep(text, r + 1);
        }
    }

    // Moves to the row of `key`; false when there is none.
    bool locate(const QVariantList& key)
    {
        if (!active_)
            return table_.locate(names_, key);
        const auto it = positions_.constFind(textOf(key));
        if (it == positions_.cend())
            return false;
        table_.setRecNo(*it);
        return true;
    }

    // The row just appended and posted holds `key`.
    void appended(const QVariantList& key)
    {
        // Takes the record count as the new row's number, which holds only after the post and
        // while rows are added at the end.
        if (active_)
            keep(textOf(key), table_.recordCount());
    }

private:
    // locate finds the first row of a key.
    void keep(const QString& text, int recNo)
    {
        if (!positions_.contains(text))
            positions_.insert(text, recNo);
    }

    // Different lead characters keep a null apart from an empty text, and the closing 0x1f keeps
    // parts from running together: "ab", "c" and "a", "bc" give different keys.
    static void addPart(QString& text, const QVariant& stored)
    {
        if (stored.isNull())
            text += QLatin1Char('\x01');
        else
            text += QLatin1Char('\x02') + stored.toString();
        text += QChar(0x1f);
    }

    QString textOf(const QVariantList& key) const
    {
        QString text;
        // Converts each part to the field's stored form, so a number given as text matches the
        // stored integer. `key` needs one part per key field, in the same order.
        for (size_t i = 0; i < fields_.size(); ++i)
            addPart(text, ds::toFieldValue(fields_[i], key.at(static_cast<qsizetype>(i))));
        return text;
    }

    ds::MemTable& table_;
    std::vector<ds::FieldDef> fields_;
    QStringList names_;
    bool active_ = false;
    QHash<QString, int> positions_;
};

}  // namespace

// Under Set, a line holding 70 that meets two rows of its key with 100 and 50 becomes 100, then
// 150. Under Add it would end at 220, and under Deduct at -80. Append starts a new line for the
// first row of a key and adds later rows of that key to an existing one.
void mergeStage(ds::MemTable& table, const MergeRule& rule, const std::vector<fb::Row>& rows, const QString& column,
                const QString& targetField, StageMode mode, int divisor)
{
    KeyPositions positions(table, rule.keyFields);
    // Rows of one query that the key shows alike (a NULL and an empty group are both
    // printed blank) make one row: their amounts add up instead of the last one winning.
    QSet<QString> seen;
    for (const auto& row : rows) {
        double amount = storedAmount(row, column, divisor);
        // The absolute value makes a deduction reduce the line whether it is recorded as 30 or as
        // -30.
        if (mode == StageMode::Deduct)
            amount = roundAmount(std::fabs(fb::toOptionalDouble(row[column]).value_or(0.0) / divisor));

        const QVariantList key = rule.keyOf(row);
        QString keyText;
        for (const QVariant& part : key)
            keyText += part.toString() + QChar(0x1f);
        const bool again = seen.contains(keyText);
        seen.insert(keyText);
        // A successful locate also moves the table to the line that edit() then changes, so
        // nothing may move the cursor in between.
        const bool found = (mode != StageMode::Append || again) && positions.locate(key);
        if (found) {
            table.edit();
            // Tested before `again`, so a repeated key in a deduction query subtracts each time
            // instead of adding.
            if (mode == StageMode::Deduct)
                table.setValue(targetField, roundAmount(table.asDouble(targetField) - amount));
            else if (mode == StageMode::Add || again)
                table.setValue(targetField, roundAmount(table.asDouble(targetField) + amount));
            else
                table.setValue(targetField, amount);
            table.post();
            continue;
        }
        table.append();
        rule.fillNew(table, row);
        // Amounts start at 0 rather than null. The target is written after this loop, which would
        // otherwise reset it.
        for (const auto& f : rule.amountFields)
            table.setValue(f, 0.0);
        // A deduction without a line to reduce opens one with a negative amount: 30 is stored as
        // -30.
        table.setValue(targetField, mode == StageMode::Deduct ? roundAmount(-amount) : amount);
        table.post();
        positions.appended(key);
    }
}

QString paddedRevenueNumber(const QString& code)
{
    QString number = code;
    while (number.size() > 0 && number.back() == QLatin1Char(' '))
        number.chop(1);
    // "1112" becomes "1112000000"; a code of ten or more characters is not cut. Blanks are removed
    // first because they would count towards the ten.
    if (number.size() < 10)
        number += QString(10 - number.size(), QLatin1Char('0'));
    return number;
}

QString revenueNamesSql(bool codigosGravados, const Entidade& entidade)
{
    const QString number = codigosGravados ? QStringLiteral("R.CODRENUMERO") : revenueCodeNumber(QStringLiteral("R"));
    // The ORDER BY decides which name fromRows keeps when several rows have the same number.
    return QStringLiteral("SELECT ") + number + QStringLiteral(" AS NUMERO, R.NOMRE FROM RECTAB R WHERE ") + number
           + QStringLiteral(" IS NOT NULL") + entitySuffix(entidade, QStringLiteral("R"))
           + QStringLiteral(" ORDER BY R.CODRE, R.PK_RECTAB");
}

RevenueNames RevenueNames::fetch(fb::Transaction& tr, bool codigosGravados, const Entidade& entidade)
{
    return fromRows(tr.query(revenueNamesSql(codigosGravados, entidade)));
}

RevenueNames RevenueNames::fromRows(const std::vector<fb::Row>& rows)
{
    RevenueNames names;
    for (const fb::Row& r : rows) {
        // SQL compares texts without their trailing blanks.
        const QString number = columnText(r, QStringLiteral("NUMERO"));
        // The first row of a number wins; later duplicates are ignored.
        if (!names.byNumber_.contains(number))
            names.byNumber_.insert(number, columnText(r, QStringLiteral("NOMRE")));
    }
    return names;
}

QString RevenueNames::nameOf(const QString& code) const
{
    // Only the code looked up is padded; the stored numbers stay as the query gave them. An
    // unknown code gives an empty name.
    return byNumber_.value(paddedRevenueNumber(code));
}

// "1+2+15+" gives 1, 2 and 15. An empty text, a missing final "+" or a part that is no integer
// throws. Repeated numbers are kept, so sumRows counts such a row twice.
std::vector<int> parseFormula(const QString& formula)
{
    std::vector<int> numbers;
    const QStringList parts = formula.split(QLatin1Char('+'));
    // Every number is followed by "+", so the last part is empty.
    if (parts.size() < 2 || !parts.back().isEmpty())
        throw std::invalid_argument("invalid subtotal formula");
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        bool ok = false;
        const int k = parts.at(i).toInt(&ok);
        if (!ok)
            throw std::invalid_argument("invalid subtotal formula");
        numbers.push_back(k);
    }
    return numbers;
}

void sumRows(ds::MemTable& table, const QString& keyField, int target, const QString& formula,
             const QStringList& amountFields)
{
    std::vector<double> totals(static_cast<size_t>(amountFields.size()), 0.0);
    for (const int k : parseFormula(formula)) {
        // The filter refers to `keyField` by reference and must not outlive this call; clearFilter
        // below removes it.
        table.setFilter([&keyField, k](const ds::RecordView& r) {
            const QVariant v = r.value(keyField);
            return !v.isNull() && v.toInt() == k;
        });
        for (qsizetype i = 0; i < amountFields.size(); ++i)
            totals[static_cast<size_t>(i)] += table.sum(amountFields.at(i));
    }
    // Cleared before the search, since the target line is normally not among the rows of the last
    // filter. Without a target line the totals are dropped silently.
    table.clearFilter();
    if (!table.locate(QStringList{keyField}, QVariantList{target}))
        return;
    table.edit();
    // Rounds once, after all terms are added.
    for (qsizetype i = 0; i < amountFields.size(); ++i)
        table.setValue(amountFields.at(i), roundAmount(totals[static_cast<size_t>(i)]));
    table.post();
}

}  // namespace velmora::statements::support
