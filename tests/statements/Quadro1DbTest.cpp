// Quadro 1 built from small journals in a fresh database. Each journal row says
// which amount it makes; the expected rows list every row of the statement.
#include "JournalFixture.h"
#include "RunBuilder.h"
#include "statements/ReceitasImpostos.h"
#include "statements/StatementRequest.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;
using namespace velmora::statements;
using velmora::statements::fixture::JournalRow;
using velmora::statements::fixture::StatementDatabase;

namespace {

// kMar31 is the default end date of the builds and itself counts; kApr1 is the first day that does
// not.
const QDate kJan15(2025, 1, 15);
const QDate kMar31(2025, 3, 31);
const QDate kApr1(2025, 4, 1);

// An amount without a value expects NULL in the table, which is not the same as an expected 0.
// Only title row 1 uses it.
struct Expected {
    int seq;
    const char* receita;
    QString titulo;
    std::optional<double> inicial, atual, acumulado;
};

// Used only to describe a row in failure messages; expectRows reads each field by its own name.
const QStringList kFields = {"QUADRO", "SEQ", "RECEITA", "TITULO", "PREV_INICIAL", "PREV_ATUAL", "ACUMULADO"};

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// A title row with a subtotal (every title but row 1).
Expected total(int seq, const QString& titulo, double a, double b, double c)
{
    return {seq, "", titulo, a, b, c};
}

// A code without a name still keeps the separator: 1114511101 with an empty name gives 11 blanks
// followed by "1114511101 - ".
Expected detail(int seq, const char* code, const QString& name, double a, double b, double c)
{
    return {seq, code, blanks(11) + QLatin1String(code) + QStringLiteral(" - ") + name, a, b, c};
}

// The number in each constant is the SEQ of its row. The leading blanks (none, four or seven) are
// part of the text and are compared, so they must not be trimmed or realigned.
const QString kT1 = QStringLiteral("A) RECEITAS TOTAIS DE IMPOSTOS E TRANSFERÊNCIAS");
const QString kT2 = QStringLiteral("    PROPRIOS");
const QString kT3 = QStringLiteral("       IMPOSTOS");
const QString kT10 = QStringLiteral("       DÍVIDA ATIVA DE IMPOSTOS");
const QString kT20 = QStringLiteral("       JUROS E MULTAS DE IMPOSTOS E DE DÍVIDA ATIVA DE IMPOSTOS");
const QString kT30 = QStringLiteral("    TRANSFERÊNCIAS");
const QString kT31 = QStringLiteral("       FEDERAIS");
const QString kT40 = QStringLiteral("       ESTADUAIS");
const QString kT50 = QStringLiteral("TOTAL DE RECEITAS");

// Compares by position, so `want` must follow the table's index: by SEQ, then by code as text.
// Within row 4, "11125001" therefore comes before "1114511101", because the fourth character
// decides and not the length.
void expectRows(ds::MemTable& t, const std::vector<Expected>& want)
{
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("QUADRO;SEQ;RECEITA"));
    // Fatal on purpose: with a different number of rows the loop would read positions that do not
    // exist or compare shifted rows.
    ASSERT_EQ(t.recordCount(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const int idx = int(i);
        const auto& w = want[i];
        SCOPED_TRACE(fixture::describeRow(t, idx, kFields).toStdString());
        EXPECT_EQ(t.valueAt(idx, "QUADRO").toInt(), 1);
        EXPECT_EQ(t.valueAt(idx, "SEQ").toInt(), w.seq);
        EXPECT_EQ(t.valueAt(idx, "RECEITA").toString(), QLatin1String(w.receita));
        EXPECT_EQ(t.valueAt(idx, "TITULO").toString(), w.titulo);
        const std::pair<const char*, std::optional<double>> amounts[] = {
            {"PREV_INICIAL", w.inicial}, {"PREV_ATUAL", w.atual}, {"ACUMULADO", w.acumulado}};
        for (const auto& [field, value] : amounts) {
            const QVariant v = t.valueAt(idx, field);
            if (!value) {
                EXPECT_TRUE(v.isNull()) << field;
            } else {
                ASSERT_FALSE(v.isNull()) << field;
                // Allows only the tiny error of summing doubles, far less than a cent, so a
                // difference in rounding still fails.
                EXPECT_DOUBLE_EQ(v.toDouble(), *value) << field;
            }
        }
    }
}

// What a build gives when nothing is counted: the titles do not depend on the journal, subtotals
// are 0 rather than NULL, and title 1 has no amounts at all.
std::vector<Expected> titlesOnly()
{
    return {{1, "", kT1, {}, {}, {}}, total(2, kT2, 0, 0, 0),   total(3, kT3, 0, 0, 0),
            total(10, kT10, 0, 0, 0), total(20, kT20, 0, 0, 0), total(30, kT30, 0, 0, 0),
            total(31, kT31, 0, 0, 0), total(40, kT40, 0, 0, 0), total(50, kT50, 0, 0, 0)};
}

class Quadro1Db : public ::testing::Test {
protected:
    // The database instance outlives each test, so rows of the previous test have to go before a
    // new journal is inserted.
    void SetUp() override { db().clear(); }
    static StatementDatabase& db() { return StatementDatabase::instance(); }

    // Always starts on 1 January 2025; the tests vary only the end date and the unit.
    void build(ds::MemTable& t, const QDate& fim = kMar31, MoneyUnit unit = MoneyUnit::Real)
    {
        runBuilder(&buildReceitasImpostos, db().att(), makeQuadroParams(QDate(2025, 1, 1), fim, unit), t);
    }
};

}  // namespace

TEST_F(Quadro1Db, NothingCountedGivesTheNineTitleRows)
{
    struct Case {
        const char* what;
        std::vector<JournalRow> journal;
    };
    // Each case fails for one kind of reason: the date, the IE, or the code or account. In the
    // rows the amount before the last is the debit and the last one the credit; forecasts are
    // entered as debits and collections as credits.
    const std::vector<Case> cases = {
        {"empty journal", {}},
        {"only entries after the end date",
         {{"IPTU collected on 01/04, after the end date", kApr1, "621200000", 1, "0", "500.00", "1112500101"},
          {"IPTU forecast on 01/04", kApr1, "521110101", 1, "800.00", "0", "1112500101"}}},
        {"only entries with IE 33",
         {{"IPTU collected, IE 33", kJan15, "621200000", 33, "0", "500.00", "1112500101"},
          {"IPTU forecast, IE 33", kJan15, "521110101", 33, "800.00", "0", "1112500101"}}},
        {"only codes and accounts outside every group",
         {{"collection of a code in no group", kJan15, "621200000", 1, "0", "500.00", "1999999999"},
          {"6213101 is no deduction and 6212 has nothing", kJan15, "621310100", 1, "0", "70.00", "1112500101"},
          {"521120101 is no forecast", kJan15, "521120101", 1, "300.00", "0", "1112500101"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test and not once per case, so without this the journal of one case
        // would still be there in the next.
        db().clear();
        db().insertJournal(c.journal);
        ds::MemTable t;
        build(t);
        expectRows(t, titlesOnly());
    }
}

TEST_F(Quadro1Db, TownJournal)
{
    // A name is found by the journal code padded with zeros to the 10 digits of CODRENUMERO.
    db().insertRevenue(QStringLiteral("1112.50.01.00.00"), QStringLiteral("1112500100"), QStringLiteral("IPTU"));
    // The journal below uses the 8-digit 17215001, which becomes 1721500100 with two zeros added
    // and so finds this name.
    db().insertRevenue(QStringLiteral("1721.50.01.00.00"), QStringLiteral("1721500100"),
                       QStringLiteral("Cota-Parte ICMS"));
    // The IPTU figures show the rules together. Collected: 600 + 400 - 50 reversed - 100 deducted
    // = 850, where the end date and IE 32 count but 1 April and IE 33 do not. Updated forecast:
    // 1,500 + 200 = 1,700, while the initial one stays at 1,500.
    db().insertJournal({
        // IPTU 11125001 (taxes, row 4): initial 1,500.00; updated 1,700.00; collected 850.00
        {"IPTU initial forecast 1,500.00", kJan15, "521110101", 1, "1500.00", "0", "11125001"},
        {"IPTU forecast change +200.00 (updated only)", kJan15, "521210101", 1, "200.00", "0", "11125001"},
        {"IPTU 521210301: never a forecast", kJan15, "521210301", 1, "999.00", "0", "11125001"},
        {"IPTU 521120101: never a forecast", kJan15, "521120101", 1, "888.00", "0", "11125001"},
        {"IPTU collected 600.00", kJan15, "621200000", 1, "0", "600.00", "11125001"},
        {"IPTU collected 400.00 on the end date", kMar31, "621200000", 32, "0", "400.00", "11125001"},
        {"IPTU collected after the end date: left out", kApr1, "621200000", 1, "0", "5000.00", "11125001"},
        {"IPTU collected with IE 33: left out", kJan15, "621200000", 33, "0", "7000.00", "11125001"},
        {"IPTU collection reversed by 50.00", kJan15, "621200000", 1, "50.00", "0", "11125001"},
        {"IPTU deduction 100.00", kJan15, "621300000", 1, "0", "100.00", "11125001"},
        {"IPTU 6213101: no deduction", kJan15, "621310100", 1, "0", "80.00", "11125001"},
        // ISS 1114511101 (taxes, row 4): collected 300.00, no forecast, no RECTAB name
        {"ISS collected 300.00", kJan15, "621200000", 1, "0", "300.00", "1114511101"},
        // Interest on IPTU 1112500201 (row 21): forecast 100.00 in both columns
        {"IPTU interest initial forecast 100.00", kJan15, "521110101", 1, "100.00", "0", "1112500201"},
        // FPM 1711511101 (federal, row 32): 1,000.00 collected, deduction summed as -100.00
        {"FPM collected 1,000.00", kJan15, "621200000", 1, "0", "1000.00", "1711511101"},
        {"FPM deduction recorded as a debit: -100.00", kJan15, "621300000", 1, "100.00", "0", "1711511101"},
        // ICMS 17215001 (state, row 41): 1,000.00 collected, deduction summed as +100.00
        {"ICMS collected 1,000.00", kJan15, "621200000", 1, "0", "1000.00", "17215001"},
        {"ICMS deduction +100.00", kJan15, "621300000", 1, "0", "100.00", "17215001"},
        // outside every group
        {"a code in no group", kJan15, "621200000", 1, "0", "12345.00", "1999999999"},
    });
    ds::MemTable t;
    build(t);
    // FPM and ICMS both end at 1,000 - 100 = 900 although their deductions are recorded with
    // opposite signs: a deduction lowers the collection by its size, whatever its sign. The grand
    // total is 1,150 + 1,800 = 2,950.
    expectRows(t, {
                      {1, "", kT1, {}, {}, {}},
                      total(2, kT2, 1600.00, 1800.00, 1150.00),  // 3 + 10 + 20
                      total(3, kT3, 1500.00, 1700.00, 1150.00),  // IPTU + ISS
                      detail(4, "11125001", "IPTU", 1500.00, 1700.00, 850.00),
                      detail(4, "1114511101", "", 0, 0, 300.00),
                      total(10, kT10, 0, 0, 0),
                      total(20, kT20, 100.00, 100.00, 0),
                      detail(21, "1112500201", "", 100.00, 100.00, 0),
                      total(30, kT30, 0, 0, 1800.00),  // 31 + 40
                      total(31, kT31, 0, 0, 900.00),
                      detail(32, "1711511101", "", 0, 0, 900.00),
                      total(40, kT40, 0, 0, 900.00),
                      detail(41, "17215001", "Cota-Parte ICMS", 0, 0, 900.00),
                      total(50, kT50, 1600.00, 1800.00, 2950.00),  // 2 + 30
                  });
}

TEST_F(Quadro1Db, ThousandsAreRoundedBeforeSubtotalsAddThem)
{
    db().insertJournal({
        // 1,234,567.891 is held as 1,234,567.89 by the journal column: 1234.56789 thousands, stored 1234.57
        {"IPTU collected 1,234,567.891", kJan15, "621200000", 1, "0", "1234567.891", "1112500101"},
        // two tax-debt codes of 1,004.50 each: 1.0045 thousands, stored 1.00 each, so row 10 is 2.00 (not 2.01)
        {"IPTU debt collected 1,004.50", kJan15, "621200000", 1, "0", "1004.50", "1112500301"},
        {"ITBI debt collected 1,004.50", kJan15, "621200000", 1, "0", "1004.50", "1112530301"},
    });
    ds::MemTable t;
    build(t, kMar31, MoneyUnit::Mil);
    // Subtotals add the stored, rounded values: 1234.57 + 1.00 + 1.00 = 1236.57. Adding first and
    // rounding last would give 1234.56789 + 2.009 = 1236.57689, so 1236.58, and row 10 would be
    // 2.01.
    expectRows(t, {
                      {1, "", kT1, {}, {}, {}},
                      total(2, kT2, 0, 0, 1236.57),
                      total(3, kT3, 0, 0, 1234.57),
                      detail(4, "1112500101", "", 0, 0, 1234.57),
                      total(10, kT10, 0, 0, 2.00),
                      detail(11, "1112500301", "", 0, 0, 1.00),
                      detail(11, "1112530301", "", 0, 0, 1.00),
                      total(20, kT20, 0, 0, 0),
                      total(30, kT30, 0, 0, 0),
                      total(31, kT31, 0, 0, 0),
                      total(40, kT40, 0, 0, 0),
                      total(50, kT50, 0, 0, 1236.57),
                  });
}

TEST_F(Quadro1Db, EveryRevenuePrefixReachesItsGroup)
{
    // One collection per prefix (the prefix followed by "01"); each group collects a
    // different amount per code so that every subtotal shows which rows it added.
    struct GroupAmount {
        // `each` is the text put into the journal and `eachValue` the number expected back, so the
        // two must be changed together. `seq` is the row number shared by the details of the
        // group.
        int seq;
        const char* each;
        double eachValue;
    };
    // The group sums are 7, 70, 4,800, 2,000 and 40,000, all different, so a group added to the
    // wrong subtotal, or left out of one, shows in the figures.
    const GroupAmount amounts[] = {{4, "1.00", 1.00},
                                   {11, "10.00", 10.00},
                                   {21, "100.00", 100.00},
                                   {32, "1000.00", 1000.00},
                                   {41, "10000.00", 10000.00}};
    std::vector<QByteArray> codes;  // keeps the texts the rows point to
    std::vector<JournalRow> journal;
    codes.reserve(100);
    // All codes are built before any journal row is made, because the rows keep bare pointers into
    // these byte arrays. `codes` must stay alive and unchanged until insertJournal has run.
    for (const auto& a : amounts)
        for (const QString& prefix : q1::revenueGroup(a.seq).prefixes)
            codes.push_back((prefix + QStringLiteral("01")).toLatin1());
    size_t k = 0;
    // Walks groups and prefixes in the same order as the loop above, so the running k pairs each
    // code with the amount of its own group.
    for (const auto& a : amounts)
        for (qsizetype i = 0; i < q1::revenueGroup(a.seq).prefixes.size(); ++i)
            journal.push_back(
                {"one collection per prefix", kJan15, "621200000", 1, "0", a.each, codes[k++].constData()});
    db().insertJournal(journal);

    ds::MemTable t;
    build(t);
    // 7 + 7 + 48 + 2 + 4 detail rows and the nine title rows.
    ASSERT_EQ(t.recordCount(), 68 + 9);
    // Starts over at the first code for the check, which relies on the same order once more.
    k = 0;
    for (const auto& a : amounts) {
        for (qsizetype i = 0; i < q1::revenueGroup(a.seq).prefixes.size(); ++i) {
            const QString code = QString::fromLatin1(codes[k++]);
            SCOPED_TRACE(code.toStdString());
            // Looks for the code without its SEQ, so that the SEQ of the row found shows which
            // group the code reached. The reads that follow work on the record where locate stops.
            ASSERT_TRUE(t.locate(QStringList{"QUADRO", "RECEITA"}, QVariantList{1, code}));
            EXPECT_EQ(t.asInt("SEQ"), a.seq);
            EXPECT_DOUBLE_EQ(t.asDouble("ACUMULADO"), a.eachValue);
        }
    }
    struct Subtotal {
        int seq;
        double acumulado;
    };
    // Row 2 is 7 + 70 + 4,800 = 4,877, row 30 is 2,000 + 40,000 = 42,000, and row 50 adds these
    // two to 46,877.
    const Subtotal subtotals[] = {
        {3, 7.00},     {10, 70.00},    {20, 4800.00},  {2, 4877.00},
        {31, 2000.00}, {40, 40000.00}, {30, 42000.00}, {50, 46877.00},
    };
    for (const auto& s : subtotals) {
        SCOPED_TRACE(s.seq);
        // SEQ alone is enough here because detail rows use 4, 11, 21, 32 and 41, none of which is
        // a title number. The empty RECEITA checked next confirms that a title row was found.
        ASSERT_TRUE(t.locate(QStringList{"SEQ"}, QVariantList{s.seq}));
        EXPECT_EQ(t.asString("RECEITA"), QString());
        EXPECT_DOUBLE_EQ(t.asDouble("ACUMULADO"), s.acumulado);
        EXPECT_DOUBLE_EQ(t.asDouble("PREV_INICIAL"), 0.0);
    }
}

TEST_F(Quadro1Db, RebuildingOnAnEmptiedTableKeepsItsFields)
{
    db().insertJournal({{"ISS collected 300.00", kJan15, "621200000", 1, "0", "300.00", "1114511101"}});
    ds::MemTable t;
    build(t);
    // The nine titles and one ISS detail row, which shows that the first build did count the entry
    // that the second must drop.
    ASSERT_EQ(t.recordCount(), 10);
    // Removes the rows but keeps the table and its fields, so the second build meets a table that
    // already has a structure. It must neither add fields again nor leave the ISS row behind.
    t.emptyDataSet();
    build(t, QDate(2025, 1, 14));  // before the collection
    expectRows(t, titlesOnly());
    // Seven fields, as many as kFields lists; a builder that defined them a second time would show
    // here.
    EXPECT_EQ(t.fieldCount(), 7);
}

// The names: the journal code padded with zeros to 10 digits is looked up in
// RECTAB.CODRENUMERO; of two RECTAB rows with one number, the smallest CODRE names the
// code, and neither multiplies an amount or adds a row.
TEST_F(Quadro1Db, RevenueNamesByTheTenDigitNumber)
{
    db().insertRevenue(QStringLiteral("1112.01.11.00.00"), QStringLiteral("1112011100"), QStringLiteral("IR Fonte"));
    // Two RECTAB rows with one number (inserted larger code first): "1112.50.01.00.00" is
    // the smaller code.
    db().insertRevenue(QStringLiteral("1112.50.01.00.01"), QStringLiteral("1112500100"), QStringLiteral("IPTU B"));
    // Inserted after the larger code, so a lookup that simply took the first row inserted would
    // answer "IPTU B" and fail.
    db().insertRevenue(QStringLiteral("1112.50.01.00.00"), QStringLiteral("1112500100"), QStringLiteral("IPTU"));
    // A 10-digit journal code finds its own number.
    db().insertRevenue(QStringLiteral("1711.51.11.01.00"), QStringLiteral("1711511101"), QStringLiteral("FPM"));
    // The number the old join looked for (code and "0000") names nothing.
    db().insertRevenue(QStringLiteral("9999.99.99.99.99"), QStringLiteral("172150010000"), QStringLiteral("stale"));
    db().insertJournal({
        {"IR collected 100.00 (8 digits)", kJan15, "621200000", 1, "0", "100.00", "11120111"},
        {"IPTU forecast 1,000.00 (8 digits, two RECTAB rows)", kJan15, "521110101", 1, "1000.00", "0", "11125001"},
        {"IPTU collected 300.00", kJan15, "621200000", 1, "0", "300.00", "11125001"},
        {"FPM collected 50.00 (10 digits)", kJan15, "621200000", 1, "0", "50.00", "1711511101"},
        {"ICMS collected 70.00: no RECTAB name", kJan15, "621200000", 1, "0", "70.00", "17215001"},
    });
    // Shared by both builds below, so the two ways of finding names must give the same rows. The
    // IPTU amounts stay at 1,000 and 300 despite its two RECTAB rows; a join that repeated them
    // would show 2,000 and 600.
    const std::vector<Expected> want = {
        {1, "", kT1, {}, {}, {}},
        total(2, kT2, 1000.00, 1000.00, 400.00),
        total(3, kT3, 1000.00, 1000.00, 400.00),
        detail(4, "11120111", "IR Fonte", 0, 0, 100.00),
        detail(4, "11125001", "IPTU", 1000.00, 1000.00, 300.00),
        total(10, kT10, 0, 0, 0),
        total(20, kT20, 0, 0, 0),
        total(30, kT30, 0, 0, 120.00),
        total(31, kT31, 0, 0, 50.00),
        detail(32, "1711511101", "FPM", 0, 0, 50.00),
        total(40, kT40, 0, 0, 70.00),
        detail(41, "17215001", "", 0, 0, 70.00),
        total(50, kT50, 1000.00, 1000.00, 520.00),
    };
    ds::MemTable t;
    build(t);
    expectRows(t, want);

    // The numbers could not be written: the same names from the numbers computed from
    // CODRE (the stored numbers are left stale here to show they are not read).
    db().att().execute(QStringLiteral("UPDATE RECTAB SET CODRENUMERO = 'stale'"));
    QuadroParams computed = makeQuadroParams(QDate(2025, 1, 1), kMar31, MoneyUnit::Real);
    // Switches the builder from the stored number to the one derived from CODRE. In these rows
    // that number is the first ten digits without the dots: "1112.50.01.00.00" gives 1112500100,
    // and so does "1112.50.01.00.01", so the choice of the smaller code is tested here again.
    computed.codigosGravados = false;
    // A fresh table, so nothing from the first build can stand in for a name that this one fails
    // to find.
    ds::MemTable c;
    runBuilder(&buildReceitasImpostos, db().att(), computed, c);
    expectRows(c, want);
}
