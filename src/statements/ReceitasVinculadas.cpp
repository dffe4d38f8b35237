/*
 * Fills the Quadro 2 table from the journal by one of two paths that end in the same merge. The
 * conditions of a row group are the common source of both: they become four filters for four stage
 * queries, or the mask bits of a single grouped scan whose groups are reshaped in memory into the
 * same four row sets. The merge then brings the four stages of a key together in one table row.
 * Revenue names go in once the rows of both groups exist, and setting the final sort order comes
 * last.
 */
#include "statements/ReceitasVinculadas.h"

#include "platform/firebird/Firebird.h"
#include "statements/JournalScan.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <map>

#include <stdexcept>

namespace velmora::statements {

namespace q2 {

QString groupTitle(int seq)
{
    switch (seq) {
    case kLinkedRevenues:
        return QStringLiteral("RECEITAS VINCULADAS");
    case kFinancialEarnings:
        return QStringLiteral("APLICAÇÕES FINANCEIRAS");
    default:
        throw std::out_of_range("no Quadro 2 row group with this number");
    }
}

const QStringList& linkedRevenuePrefixes()
{
    static const QStringList prefixes = {
        "163",      "171350",   "171351",   "17175001", "17235001", "17245001", "17315001",
        "17320101", "17415001", "21125101", "21225101", "24115031", "241151",   "24145001",
        "24215001", "24225001", "24325001", "24415001", "24615001", "24915001",
    };
    return prefixes;
}

namespace {

const QString kForecastAccounts = QStringLiteral("P.BALCO LIKE '5211%'");
// This pattern also covers the 5211 accounts of the initial forecast, so an entry on such an
// account counts in both forecast amounts.
const QString kUpdatedAccounts = QStringLiteral("P.BALCO LIKE '521%'");
const QString kCollectedAccounts = QStringLiteral("P.BALCO LIKE '6212%'");
const QString kDeductionAccounts = QStringLiteral("P.BALCO LIKE '6213%' AND P.BALCO NOT LIKE '6213101%'");
const QString kForecastSources = QStringLiteral("P.FONGRUPO IN ('02','05')");
const QString kNotSources0607 = QStringLiteral("NOT P.FONGRUPO IN ('06','07')");
const QString kLinkedGroup = QStringLiteral("P.VINGRUPO LIKE '3%'");
const QString kEarnings = QStringLiteral("P.CODRE LIKE '1321%'");

// The list is taken by value, so the period and entity conditions added here do not reach the
// caller's copy.
QString withPeriod(QStringList conditions, const Entidade& entidade)
{
    conditions << support::endDateCondition() << support::ieCondition();
    return support::whereClause(withEntity(conditions, entidade));
}

}  // namespace

// The four lists stand in the order forecast, updated forecast, collected, deductions. Filters,
// mask bits, column aliases and the merge all go by that position, so a change of order has to be
// made in all of them.
std::array<QStringList, 4> groupConditions(int seq)
{
    if (seq == kLinkedRevenues) {
        const QString revenue = support::likeAnyPrefix(QStringLiteral("P.CODRE"), linkedRevenuePrefixes());
        // Collections are chosen by linked-resource group, not by revenue code; the
        // investment earnings (1321) belong to the other row group.
        const QString collectedGroups =
            QStringLiteral("P.VINGRUPO LIKE '3%' AND P.VINGRUPO NOT LIKE '310%' AND P.VINGRUPO NOT LIKE '311%' "
                           "AND P.VINGRUPO NOT LIKE '351%' AND P.VINGRUPO NOT LIKE '361%'");
        const QString notEarnings = QStringLiteral("P.CODRE NOT LIKE '1321%'");
        return {
            QStringList{kForecastAccounts, revenue, kLinkedGroup, kForecastSources},
            QStringList{kUpdatedAccounts, revenue, kLinkedGroup, kForecastSources},
            QStringList{kCollectedAccounts, collectedGroups, notEarnings, kNotSources0607},
            QStringList{kDeductionAccounts, collectedGroups, notEarnings, kNotSources0607},
        };
    }
    // The earnings take every linked group starting with 3, without the exclusions of the other
    // row group. A collection with code 1321 in group 310 therefore counts here, while one with
    // another code in group 310 counts in neither row group.
    if (seq == kFinancialEarnings) {
        return {
            QStringList{kForecastAccounts, kForecastSources, kEarnings, kLinkedGroup},
            QStringList{kUpdatedAccounts, kForecastSources, kEarnings, kLinkedGroup},
            QStringList{kNotSources0607, kCollectedAccounts, kLinkedGroup, kEarnings},
            QStringList{kNotSources0607, kDeductionAccounts, kLinkedGroup, kEarnings},
        };
    }
    throw std::out_of_range("no Quadro 2 row group with this number");
}

RowFilters groupFilters(int seq, const Entidade& entidade)
{
    const auto c = groupConditions(seq);
    return {withPeriod(c[0], entidade), withPeriod(c[1], entidade), withPeriod(c[2], entidade),
            withPeriod(c[3], entidade)};
}

// Each stage query's whole condition becomes one mask bit, the first row group giving bits 0 to 3
// and the second 4 to 7; collected earnings are bit 4 * (2 - 1) + 2 = 6. The parentheses around
// each condition keep an OR inside it, such as the list of code prefixes, from mixing with the
// ANDs.
QString scanSql(const Entidade& entidade)
{
    QStringList bits;
    for (const int seq : {kLinkedRevenues, kFinancialEarnings})
        for (const QStringList& conditions : groupConditions(seq))
            bits << QLatin1Char('(') + conditions.join(QStringLiteral(") AND (")) + QLatin1Char(')');
    std::vector<scan::ScanColumn> columns;
    // The column order fixes the positions at which scanLinkedStages reads the texts: 0 source
    // group, 1 linked group, 2 linked code, 3 revenue code.
    for (const char* name : {"FONGRUPO", "VINGRUPO", "VINCODIGO", "CODRE"})
        columns.push_back({QStringLiteral("P.") + QLatin1String(name), QLatin1String(name)});
    // This filter must let through whatever one of the eight bits can select, because an entry
    // dropped here reaches no stage. Each of the bit conditions implies a linked group starting
    // with 3, and 521% includes the 5211 accounts. A new stage on other accounts needs them added
    // here too.
    return scan::groupedScanSql(
        columns, bits,
        support::whereClause(
            withEntity({support::endDateCondition(), support::ieCondition(), kLinkedGroup,
                        QStringLiteral("P.BALCO LIKE '521%' OR P.BALCO LIKE '6212%' OR P.BALCO LIKE '6213%'")},
                       entidade)));
}

namespace {

// The revenue names (NOMRE) are looked up once after the grouping (RevenueNames).
const QString kColumns =
    QStringLiteral("P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE");

// The left joins keep journal entries whose source group or linked code has no description; those
// columns are then null. The descriptions are in the GROUP BY because they are selected beside a
// sum. No blank is put between the filter and GROUP BY, so the filter text has to bring its own
// separation.
QString select(const QString& expression, const QString& alias, const QString& filter)
{
    return QStringLiteral("SELECT ") + kColumns + QStringLiteral(", ") + expression + QStringLiteral(" AS \"") + alias
           + QStringLiteral("\" FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO  = P.FONGRUPO "
                            "LEFT JOIN VINCODIGO V ON V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO ")
           + filter + QStringLiteral("GROUP BY ") + kColumns + QStringLiteral(" ORDER BY ") + kColumns;
}

// Forecasts grow by debits: debits of 1000 and credits of 200 give 800.00. Collections use the
// opposite sign, so a deduction with debits of 50 and no credits, summed as 0, comes out as
// -50.00. A null difference becomes 0.
const QString kDebitMinusCredit = QStringLiteral("CAST(COALESCE(SUM(P.DEBIT)-SUM(P.CREDI),0) AS NUMERIC(14,2))");
const QString kCreditMinusDebit = QStringLiteral("CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2))");

}  // namespace

QString forecastSql(const QString& filter)
{
    return select(kDebitMinusCredit, QStringLiteral("PREVISAO"), filter);
}

QString updatedForecastSql(const QString& filter)
{
    return select(kDebitMinusCredit, QStringLiteral("ATUALIZADO"), filter);
}

QString collectedSql(const QString& filter)
{
    return select(kCreditMinusDebit, QStringLiteral("ACUMULADO"), filter);
}

// The text sizes also set the width of the merge key, since rowKey and the stored texts are both
// fitted to them. Narrowing a key field can make two codes fall into one row.
std::vector<ds::FieldDef> fieldDefs()
{
    using ds::FieldType;
    return {
        {QStringLiteral("QUADRO"), FieldType::Int32, 0, false},
        {QStringLiteral("SEQ"), FieldType::Int32, 0, false},
        {QStringLiteral("TITULO"), FieldType::String, 255, false},
        {QStringLiteral("FONGRUPO"), FieldType::String, 3, false},
        {QStringLiteral("FONGRUPODESC"), FieldType::String, 70, false},
        {QStringLiteral("VINGRUPO"), FieldType::String, 3, false},
        {QStringLiteral("VINCODIGO"), FieldType::String, 3, false},
        {QStringLiteral("VINCODIGONOME"), FieldType::String, 70, false},
        {QStringLiteral("CODRE"), FieldType::String, 13, false},
        {QStringLiteral("NOMRE"), FieldType::String, 60, false},
        {QStringLiteral("PREV_INICIAL"), FieldType::Double, 0, false},
        {QStringLiteral("PREV_ATUAL"), FieldType::Double, 0, false},
        {QStringLiteral("ACUMULADO"), FieldType::Double, 0, false},
    };
}

QStringList amountFields()
{
    return {QStringLiteral("PREV_INICIAL"), QStringLiteral("PREV_ATUAL"), QStringLiteral("ACUMULADO")};
}

// Walks the whole table and edits rows in place, so it has to run after the last merge: a row
// appended later would keep a null name. The width 60 repeats the size of NOMRE in fieldDefs, and
// the two must change together.
void addRevenueNames(ds::MemTable& CDS, const support::RevenueNames& names)
{
    for (CDS.first(); !CDS.eof(); CDS.next()) {
        const QString name = names.nameOf(CDS.asString(QStringLiteral("CODRE")));
        if (name.isEmpty())
            continue;
        CDS.edit();
        CDS.setValue(QStringLiteral("NOMRE"), support::fitText(name, 60));
        CDS.post();
    }
}

// SEQ is not part of the key. The two row groups stay apart because the second requires a code
// starting with 1321 in all its stages and the first accepts no such code: none of its forecast
// prefixes match it, and its other stages exclude it. A condition that breaks this would merge
// rows of both groups.
QStringList keyFields()
{
    return {QStringLiteral("QUADRO"), QStringLiteral("FONGRUPO"), QStringLiteral("VINGRUPO"),
            QStringLiteral("VINCODIGO"), QStringLiteral("CODRE")};
}

}  // namespace q2

namespace {

// Gives 0 for a name that is not defined, the same value the number fields have.
int fieldSize(const std::vector<ds::FieldDef>& defs, const QString& name)
{
    for (const auto& f : defs)
        if (f.name == name)
            return f.size;
    return 0;
}

}  // namespace

// The texts are fitted to the field sizes exactly as fillNew stores them. Otherwise a text longer
// than its field would give a key that differs from the stored row, and the next stage would not
// find that row.
QVariantList q2::rowKey(int quadro, const fb::Row& row)
{
    const auto defs = q2::fieldDefs();
    auto text = [&defs, &row](const QString& column) {
        return support::fitText(support::columnText(row, column), fieldSize(defs, column));
    };
    return QVariantList{quadro, text(QStringLiteral("FONGRUPO")), text(QStringLiteral("VINGRUPO")),
                        text(QStringLiteral("VINCODIGO")), text(QStringLiteral("CODRE"))};
}

namespace {

using LinkedStages = std::array<std::vector<fb::Row>, 4>;

// Merges the four stages in order into one row per key. The rule says how to compute a stage row's
// key and how to fill the descriptive fields of a new row; the amounts are left to mergeStage. The
// lambdas hold references to locals, so the rule must not outlive this call.
void mergeLinkedStages(int quadro, int seq, const QString& titulo, const LinkedStages& stages, ds::MemTable& CDS,
                       int divisor)
{
    const auto defs = q2::fieldDefs();
    auto text = [&defs](const fb::Row& r, const QString& column) {
        return support::fitText(support::columnText(r, column), fieldSize(defs, column));
    };

    support::MergeRule rule;
    rule.keyFields = q2::keyFields();
    rule.keyOf = [quadro](const fb::Row& r) { return q2::rowKey(quadro, r); };
    rule.fillNew = [&](ds::MemTable& t, const fb::Row& r) {
        t.setValue(QStringLiteral("QUADRO"), quadro);
        t.setValue(QStringLiteral("SEQ"), seq);
        t.setValue(QStringLiteral("TITULO"), support::fitText(titulo, 255));
        for (const auto* column : {"FONGRUPO", "FONGRUPODESC", "VINGRUPO", "VINCODIGO", "VINCODIGONOME", "CODRE"})
            t.setValue(QLatin1String(column), text(r, QLatin1String(column)));
    };
    rule.amountFields = q2::amountFields();

    // Collected and deductions share an alias because collectedSql serves both. The stage entry at
    // the same index gives the target field and the mode.
    const char* const columns[] = {"PREVISAO", "ATUALIZADO", "ACUMULADO", "ACUMULADO"};
    for (size_t i = 0; i < stages.size(); ++i) {
        const support::RevenueStage& stage = support::revenueStages()[i];
        support::mergeStage(CDS, rule, stages[i], QLatin1String(columns[i]), stage.field, stage.mode, divisor);
    }
}

// The stage rows of both row groups from one scan of the journal: each stage query
// groups by the source group, linked group and code, and revenue code (the names
// follow from them) and orders by the same columns, NULL first.
std::map<int, LinkedStages> scanLinkedStages(fb::Transaction& tr, const QuadroParams& params)
{
    const std::vector<scan::ScanGroup> groups =
        scan::readScan(tr, q2::scanSql(params.entidade), support::journalParams(params), 4);
    // The last argument is the number of leading key columns: one for a source group, two for a
    // linked code, which is looked up together with its linked group as in the joins of the stage
    // queries.
    const scan::NameTable sources =
        scan::NameTable::fetch(tr, QStringLiteral("SELECT F.FONGRUPO, F.FONGRUPODESC FROM FONGRUPO F"), 1);
    const scan::NameTable codes = scan::NameTable::fetch(
        tr, QStringLiteral("SELECT V.VINGRUPO, V.VINCODIGO, V.VINCODIGONOME FROM VINCODIGO V"), 2);
    const char* const aliases[] = {"PREVISAO", "ATUALIZADO", "ACUMULADO", "ACUMULADO"};

    struct StageGroup {
        std::vector<scan::SqlText> key;  // FONGRUPO, FONGRUPODESC, VINGRUPO, VINCODIGO, VINCODIGONOME, CODRE
        scan::Sum debit, credit;
    };
    std::map<int, LinkedStages> result;
    // The bit runs on across both row groups without a reset, which keeps it in step with the
    // order in which scanSql lists its conditions.
    int bit = 0;
    for (const int seq : {q2::kLinkedRevenues, q2::kFinancialEarnings}) {
        for (int s = 0; s < 4; ++s, ++bit) {
            QHash<QString, size_t> index;
            std::vector<StageGroup> stage;
            // The scan splits the same four texts by mask, so a stage may have to add several scan
            // groups together. With 100 on a 5211 account (bits 0 and 1, mask 3) and 20 on another
            // 521 account (bit 1, mask 2), stage 0 gives 100 and stage 1 gives 120.
            for (const scan::ScanGroup& g : groups) {
                if (!(g.stages & (1 << bit)))
                    continue;
                const QString k = scan::groupKey(g.texts);
                auto it = index.find(k);
                if (it == index.end()) {
                    const auto& t = g.texts;
                    StageGroup sg;
                    sg.key = {t[0], scan::SqlText::from(sources.nameOf({t[0]})),     t[1],
                              t[2], scan::SqlText::from(codes.nameOf({t[1], t[2]})), t[3]};
                    // The index holds a position, not a pointer, because the vector moves its
                    // elements when it grows.
                    it = index.insert(k, stage.size());
                    stage.push_back(std::move(sg));
                }
                stage[*it].debit.add(g.debit);
                stage[*it].credit.add(g.credit);
            }
            // Compares column by column in the order of the stage queries' ORDER BY, so both paths
            // hand their rows to the merge in the same sequence.
            std::stable_sort(stage.begin(), stage.end(), [](const StageGroup& a, const StageGroup& b) {
                for (size_t i = 0; i < a.key.size(); ++i)
                    if (const int c = scan::compareSql(a.key[i], b.key[i]))
                        return c < 0;
                return false;
            });
            // The last column takes the alias of the stage, the name under which mergeLinkedStages
            // reads the amount.
            scan::StageRows rows({QStringLiteral("FONGRUPO"), QStringLiteral("FONGRUPODESC"),
                                  QStringLiteral("VINGRUPO"), QStringLiteral("VINCODIGO"),
                                  QStringLiteral("VINCODIGONOME"), QStringLiteral("CODRE"), QLatin1String(aliases[s])});
            for (const StageGroup& sg : stage) {
                std::vector<fb::Value> values;
                for (const scan::SqlText& t : sg.key)
                    values.push_back(t.value());
                values.push_back(support::revenueStages()[static_cast<size_t>(s)].debitMinusCredit
                                     ? scan::difference(sg.debit, sg.credit)
                                     : scan::difference(sg.credit, sg.debit));
                rows.add(std::move(values));
            }
            // Runs for each stage even when no scan group matched, so both row groups have an
            // entry in the result and the caller's at() finds them.
            result[seq][static_cast<size_t>(s)] = rows.rows();
        }
    }
    return result;
}

}  // namespace

// The table is opened before the number is checked, so a quadro other than 1 or 2 leaves it open
// without new rows. The four queries finish before the first merge; when one fails, no row of this
// group has been added.
void appendLinkedRows(int quadro, int seq, const QString& titulo, const RowFilters& filters, ds::MemTable& CDS,
                      fb::Transaction& tr, const QuadroParams& params)
{
    const fb::Params bound = support::journalParams(params);
    CDS.open();
    if (quadro != 1 && quadro != 2)
        return;
    const LinkedStages stages{
        tr.query(q2::forecastSql(filters.previsao), bound), tr.query(q2::updatedForecastSql(filters.atualizado), bound),
        tr.query(q2::collectedSql(filters.acumulado), bound), tr.query(q2::collectedSql(filters.deducoes), bound)};
    mergeLinkedStages(quadro, seq, titulo, stages, CDS, params.divisor);
}

void buildReceitasVinculadas(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS)
{
    support::checkParams(params);
    support::prepareTable(CDS, q2::fieldDefs());
    // One scan serves both row groups here; the other path runs four queries for each of them.
    // Both pass 1 as QUADRO and tell the groups apart by SEQ.
    if (params.path == JournalPath::OneScan) {
        const auto scanned = scanLinkedStages(tr, params);
        for (const int seq : {q2::kLinkedRevenues, q2::kFinancialEarnings})
            mergeLinkedStages(1, seq, q2::groupTitle(seq), scanned.at(seq), CDS, params.divisor);
    } else {
        for (const int seq : {q2::kLinkedRevenues, q2::kFinancialEarnings})
            appendLinkedRows(1, seq, q2::groupTitle(seq), q2::groupFilters(seq, params.entidade), CDS, tr, params);
    }
    q2::addRevenueNames(CDS, support::RevenueNames::fetch(tr, params.codigosGravados, params.entidade));
    support::finishTable(CDS, QStringLiteral("QUADRO;SEQ;FONGRUPO;VINGRUPO;VINCODIGO;CODRE"));
}

}  // namespace velmora::statements
