#include "statements/ReceitasImpostos.h"

#include "platform/firebird/Firebird.h"
#include "statements/BuilderSupport.h"
#include "statements/JournalCheck.h"
#include "statements/JournalScan.h"

#include <array>
#include <map>
#include <optional>

#include <stdexcept>

namespace velmora::statements {

namespace q1 {

const std::vector<RevenueGroup>& revenueGroups()
{
    static const std::vector<RevenueGroup> groups = {
        {4, {"11130311", "11130321", "11130341", "11125001", "11125301", "11145111", "11120111"}},
        {11, {"11130313", "11130323", "11130343", "11125003", "11125303", "11145113", "11120113"}},
        {21, {"11130312", "11130314", "11130315", "11130316", "11130317", "11130318", "11130322", "11130324",
              "11130325", "11130326", "11130327", "11130328", "11130342", "11130344", "11130345", "11130346",
              "11130347", "11130348", "11125002", "11125004", "11125005", "11125006", "11125007", "11125008",
              "11125302", "11125304", "11125305", "11125306", "11125307", "11125308", "11145112", "11145114",
              "11145115", "11145116", "11145117", "11145118", "11120112", "11120114", "11120115", "11120116",
              "11120117", "11120118", "11120122", "11120124", "11120125", "11120126", "11120127", "11120128"}},
        {32, {"17115111", "17115201"}},
        {41, {"17215001", "17215101", "17215201", "17295301"}},
    };
    return groups;
}

const RevenueGroup& revenueGroup(int seq)
{
    for (const auto& g : revenueGroups())
        if (g.seq == seq)
            return g;
    throw std::out_of_range("no Quadro 1 revenue group with this row number");
}

QString forecastAccounts()
{
    return QStringLiteral("P.BALCO LIKE '5211%' AND P.BALCO NOT LIKE '521120101%'");
}

QString updatedForecastAccounts()
{
    return QStringLiteral("P.BALCO LIKE '521%' AND P.BALCO NOT LIKE '521120101%' AND P.BALCO NOT LIKE '521210301%'");
}

QString collectedAccounts()
{
    return QStringLiteral("P.BALCO LIKE '6212%'");
}

QString deductionAccounts()
{
    return QStringLiteral("P.BALCO LIKE '6213%' AND P.BALCO NOT LIKE '6213101%'");
}

RowFilters revenueFilters(const QStringList& prefixes, const Entidade& entidade)
{
    const QString revenue = support::likeAnyPrefix(QStringLiteral("P.CODRE"), prefixes);
    const QString date = support::endDateCondition();
    const QString ie = support::ieCondition();
    auto filter = [&](const QString& accounts) {
        return support::whereClause(withEntity({accounts, revenue, date, ie}, entidade));
    };
    return {filter(forecastAccounts()), filter(updatedForecastAccounts()), filter(collectedAccounts()),
            filter(deductionAccounts())};
}

namespace {
// The journal amounts of each code; the names come after the grouping (RevenueNames).
QString select(const QString& expression, const QString& alias, const QString& filter)
{
    return QStringLiteral("SELECT P.CODRE, ") + expression + QStringLiteral(" AS \"") + alias
           + QStringLiteral("\" FROM CONDIA_TCE P ") + filter + QStringLiteral("GROUP BY P.CODRE ");
}

const QString kDebitMinusCredit = QStringLiteral("CAST(SUM(P.DEBIT)-SUM(P.CREDI) AS NUMERIC(14,2))");
const QString kCreditMinusDebit = QStringLiteral("CAST(SUM(P.CREDI)-SUM(P.DEBIT) AS NUMERIC(14,2))");
}  // namespace

QString forecastSql(const QString& filter)
{
    return select(kDebitMinusCredit, QStringLiteral("PREVISAO"), filter);
}

QString updatedForecastSql(const QString& filter)
{
    // The alias ends in the digit zero.
    return select(kDebitMinusCredit, QStringLiteral("ATUALIZAD0"), filter);
}

QString collectedSql(const QString& filter)
{
    return select(kCreditMinusDebit, QStringLiteral("ACUMULADO"), filter);
}

std::vector<ds::FieldDef> fieldDefs()
{
    using ds::FieldType;
    return {
        {QStringLiteral("QUADRO"), FieldType::Int32, 0, false},
        {QStringLiteral("SEQ"), FieldType::Int32, 0, false},
        {QStringLiteral("RECEITA"), FieldType::String, 13, false},
        {QStringLiteral("TITULO"), FieldType::String, 255, false},
        {QStringLiteral("PREV_INICIAL"), FieldType::Double, 0, false},
        {QStringLiteral("PREV_ATUAL"), FieldType::Double, 0, false},
        {QStringLiteral("ACUMULADO"), FieldType::Double, 0, false},
    };
}

QStringList amountFields()
{
    return {QStringLiteral("PREV_INICIAL"), QStringLiteral("PREV_ATUAL"), QStringLiteral("ACUMULADO")};
}

QString scanSql(const Entidade& entidade)
{
    // The WHERE only narrows the scan (the mask and the groups' prefixes decide): pure
    // prefixes as STARTING WITH, and the codes by their first three characters, which
    // lets the engine read few index ranges; the code as an expression makes it sort
    // the groups instead of walking the code index.
    QStringList coarse;
    for (const RevenueGroup& g : revenueGroups())
        for (const QString& p : g.prefixes)
            if (!coarse.contains(p.left(3)))
                coarse << p.left(3);
    QStringList codes;
    for (const QString& c : coarse)
        codes << QStringLiteral("P.CODRE STARTING WITH '") + c + QLatin1Char('\'');
    return scan::groupedScanSql(
        {{QStringLiteral("P.CODRE || ''"), QStringLiteral("CODRE")}},
        {forecastAccounts(), updatedForecastAccounts(), collectedAccounts(), deductionAccounts()},
        support::whereClause(
            withEntity({support::endDateCondition(), support::ieCondition(),
                        QStringLiteral("P.BALCO STARTING WITH '521' OR P.BALCO STARTING WITH '6212' OR "
                                       "P.BALCO STARTING WITH '6213'"),
                        codes.join(QStringLiteral(" OR "))},
                       entidade)));
}

const std::vector<Subtotal>& subtotals()
{
    static const std::vector<Subtotal> list = {
        {3, QStringLiteral("4+")},       {10, QStringLiteral("11+")},   {20, QStringLiteral("21+")},
        {2, QStringLiteral("3+10+20+")}, {31, QStringLiteral("32+")},   {40, QStringLiteral("41+")},
        {30, QStringLiteral("31+40+")},  {50, QStringLiteral("2+30+")},
    };
    return list;
}

QVariantList rowKey(int quadro, const fb::Row& row)
{
    return QVariantList{quadro, support::fitText(support::columnText(row, QStringLiteral("CODRE")), 13)};
}

void addRevenueNames(ds::MemTable& CDS, const support::RevenueNames& names)
{
    for (CDS.first(); !CDS.eof(); CDS.next()) {
        const QString code = CDS.asString(QStringLiteral("RECEITA"));
        if (code.isEmpty())
            continue;
        const QString name = names.nameOf(code);
        if (name.isEmpty())
            continue;
        CDS.edit();
        CDS.setValue(QStringLiteral("TITULO"), support::fitText(CDS.asString(QStringLiteral("TITULO")) + name, 255));
        CDS.post();
    }
}

}  // namespace q1

namespace {
const QString kEleven = QString(11, QLatin1Char(' '));
}

namespace {

// The rows of the four stage queries of a revenue group; nullopt: the stage is skipped.
using RevenueStages = std::array<std::optional<std::vector<fb::Row>>, 4>;

void mergeRevenueStages(int quadro, int seq, const QString& titulo, const RevenueStages& stages, ds::MemTable& CDS,
                        int divisor)
{
    support::MergeRule rule;
    rule.keyFields = {QStringLiteral("QUADRO"), QStringLiteral("RECEITA")};
    rule.keyOf = [quadro](const fb::Row& r) { return q1::rowKey(quadro, r); };
    rule.fillNew = [&](ds::MemTable& t, const fb::Row& r) {
        const QString code = support::columnText(r, QStringLiteral("CODRE"));
        t.setValue(QStringLiteral("QUADRO"), quadro);
        t.setValue(QStringLiteral("SEQ"), seq);
        t.setValue(QStringLiteral("RECEITA"), support::fitText(code, 13));
        // The name is added once the build has grouped every row (q1::addRevenueNames).
        t.setValue(QStringLiteral("TITULO"), support::fitText(titulo + code + QStringLiteral(" - "), 255));
    };
    rule.amountFields = q1::amountFields();

    // The query aliases of the four stages (the updated forecast's ends in the digit zero).
    const char* const columns[] = {"PREVISAO", "ATUALIZAD0", "ACUMULADO", "ACUMULADO"};
    for (size_t i = 0; i < stages.size(); ++i) {
        const support::RevenueStage& stage = support::revenueStages()[i];
        if (stages[i])
            support::mergeStage(CDS, rule, *stages[i], QLatin1String(columns[i]), stage.field, stage.mode, divisor);
    }
}

// The stage rows of every revenue group from one scan of the journal.
std::map<int, RevenueStages> scanRevenueStages(fb::Transaction& tr, const QuadroParams& params)
{
    const std::vector<scan::ScanGroup> groups =
        scan::readScan(tr, q1::scanSql(params.entidade), support::journalParams(params), 1);
    const char* const aliases[] = {"PREVISAO", "ATUALIZAD0", "ACUMULADO", "ACUMULADO"};
    std::map<int, RevenueStages> result;
    for (const q1::RevenueGroup& g : q1::revenueGroups()) {
        auto inGroup = [&g](const scan::SqlText& code) {
            for (const QString& p : g.prefixes)
                if (!code.null && code.raw.startsWith(p))
                    return true;
            return false;
        };
        RevenueStages& stages = result[g.seq];
        for (int s = 0; s < 4; ++s) {
            // GROUP BY P.CODRE of the stage query: the scan groups of each code.
            std::map<QString, std::pair<scan::SqlText, std::pair<scan::Sum, scan::Sum>>> byCode;
            for (const scan::ScanGroup& sg : groups) {
                if (!(sg.stages & (1 << s)) || !inGroup(sg.texts[0]))
                    continue;
                auto& entry = byCode[sg.texts[0].trimmed()];
                if (entry.first.null)
                    entry.first = sg.texts[0];
                entry.second.first.add(sg.debit);
                entry.second.second.add(sg.credit);
            }
            scan::StageRows rows({QStringLiteral("CODRE"), QLatin1String(aliases[s])});
            for (const auto& [code, entry] : byCode) {
                const auto& [debit, credit] = entry.second;
                rows.add({entry.first.value(), support::revenueStages()[static_cast<size_t>(s)].debitMinusCredit
                                                   ? scan::difference(debit, credit)
                                                   : scan::difference(credit, debit)});
            }
            stages[static_cast<size_t>(s)] = rows.rows();
        }
    }
    return result;
}

}  // namespace

void appendRevenueRows(int quadro, int seq, const QString& titulo, const RowFilters& filters, ds::MemTable& CDS,
                       fb::Transaction& tr, const QuadroParams& params)
{
    const fb::Params bound = support::journalParams(params);
    CDS.open();
    if (quadro != 1 && quadro != 2)
        return;

    if (filters.isTitle()) {
        CDS.append();
        CDS.setValue(QStringLiteral("QUADRO"), quadro);
        CDS.setValue(QStringLiteral("SEQ"), seq);
        CDS.setValue(QStringLiteral("RECEITA"), QString());
        CDS.setValue(QStringLiteral("TITULO"), support::fitText(titulo, 255));
        CDS.post();
        return;
    }

    RevenueStages stages;
    stages[0] = tr.query(q1::forecastSql(filters.previsao), bound);
    if (!filters.atualizado.isEmpty())
        stages[1] = tr.query(q1::updatedForecastSql(filters.atualizado), bound);
    if (!filters.acumulado.isEmpty())
        stages[2] = tr.query(q1::collectedSql(filters.acumulado), bound);
    if (!filters.deducoes.isEmpty())
        stages[3] = tr.query(q1::collectedSql(filters.deducoes), bound);
    mergeRevenueStages(quadro, seq, titulo, stages, CDS, params.divisor);
}

void buildReceitasImpostos(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS)
{
    support::checkParams(params);
    support::prepareTable(CDS, q1::fieldDefs());

    // The one-scan path reads the journal once for every group; the literal path runs
    // the four stage queries of each group.
    const bool oneScan = params.path == JournalPath::OneScan;
    std::map<int, RevenueStages> scanned;
    if (oneScan)
        scanned = scanRevenueStages(tr, params);

    auto title = [&](int seq, const QString& text) { appendRevenueRows(1, seq, text, {}, CDS, tr, params); };
    auto details = [&](int seq) {
        if (oneScan)
            mergeRevenueStages(1, seq, kEleven, scanned.at(seq), CDS, params.divisor);
        else
            appendRevenueRows(1, seq, kEleven, q1::revenueFilters(q1::revenueGroup(seq).prefixes, params.entidade), CDS,
                              tr, params);
    };
    auto subtotal = [&](int seq) {
        for (const q1::Subtotal& s : q1::subtotals())
            if (s.seq == seq)
                support::sumRows(CDS, QStringLiteral("SEQ"), seq, s.formula, q1::amountFields());
    };

    // The order matters: a subtotal reads the subtotals stored before it.
    title(1, QStringLiteral("A) RECEITAS TOTAIS DE IMPOSTOS E TRANSFERÊNCIAS"));
    title(2, QStringLiteral("    PROPRIOS"));
    title(3, QStringLiteral("       IMPOSTOS"));
    details(4);
    subtotal(3);
    title(10, QStringLiteral("       DÍVIDA ATIVA DE IMPOSTOS"));
    details(11);
    subtotal(10);
    title(20, QStringLiteral("       JUROS E MULTAS DE IMPOSTOS E DE DÍVIDA ATIVA DE IMPOSTOS"));
    details(21);
    subtotal(20);
    subtotal(2);
    title(30, QStringLiteral("    TRANSFERÊNCIAS"));
    title(31, QStringLiteral("       FEDERAIS"));
    details(32);
    subtotal(31);
    title(40, QStringLiteral("       ESTADUAIS"));
    details(41);
    subtotal(40);
    subtotal(30);
    title(50, QStringLiteral("TOTAL DE RECEITAS"));
    subtotal(50);

    q1::addRevenueNames(CDS, support::RevenueNames::fetch(tr, params.codigosGravados, params.entidade));
    support::finishTable(CDS, QStringLiteral("QUADRO;SEQ;RECEITA"));
}

}  // namespace velmora::statements
