// Quadro 2 built from a small journal. Each journal row says which amount it makes.
#include "JournalFixture.h"
#include "RunBuilder.h"
#include "statements/ReceitasVinculadas.h"
#include "statements/StatementRequest.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using velmora::statements::fixture::JournalRow;
using velmora::statements::fixture::StatementDatabase;

namespace {

// 15 January lies inside the period 1 January to 31 March 2025 that the three tests ask for; 1
// April is the first day past it, so an entry on that date shows whether the end date cuts off.
const QDate kJan15(2025, 1, 15);
const QDate kApr1(2025, 4, 1);

// The 13 columns of the table, the number the empty-journal test also expects. The list only feeds
// the text printed when a check fails; what is compared is spelled out in expectRows.
const QStringList kFields = {"QUADRO",       "SEQ",        "TITULO",        "FONGRUPO", "FONGRUPODESC",
                             "VINGRUPO",     "VINCODIGO",  "VINCODIGONOME", "CODRE",    "NOMRE",
                             "PREV_INICIAL", "PREV_ATUAL", "ACUMULADO"};

// QUADRO and TITULO have no member because expectRows checks the first against 1 and gets the
// second from seq. The lists below fill the members by position, so their order matters.
struct Expected {
    int seq;
    const char* fongrupo;
    const char* fongrupodesc;
    const char* vingrupo;
    const char* vincodigo;
    const char* vincodigonome;
    const char* codre;
    const char* nomre;
    double inicial, atual, acumulado;
};

// Rows are compared by position, so want must be in index order: SEQ first, then source group,
// linked code and revenue code. That makes the sort order part of the check.
void expectRows(ds::MemTable& t, const std::vector<Expected>& want)
{
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("QUADRO;SEQ;FONGRUPO;VINGRUPO;VINCODIGO;CODRE"));
    // A wrong count ends the helper here, before the loop could ask for a row the table does not
    // have. An ASSERT in a helper returns to the test without stopping it.
    ASSERT_EQ(t.recordCount(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const int idx = int(i);
        const auto& w = want[i];
        SCOPED_TRACE(fixture::describeRow(t, idx, kFields).toStdString());
        EXPECT_EQ(t.valueAt(idx, "QUADRO").toInt(), 1);
        EXPECT_EQ(t.valueAt(idx, "SEQ").toInt(), w.seq);
        // The expected title comes from groupTitle itself, so this proves that a row carries the
        // title of its own SEQ, not what the wording is.
        EXPECT_EQ(t.valueAt(idx, "TITULO").toString(), q2::groupTitle(w.seq));
        const std::pair<const char*, const char*> texts[] = {
            {"FONGRUPO", w.fongrupo},   {"FONGRUPODESC", w.fongrupodesc},   {"VINGRUPO", w.vingrupo},
            {"VINCODIGO", w.vincodigo}, {"VINCODIGONOME", w.vincodigonome}, {"CODRE", w.codre},
            {"NOMRE", w.nomre}};
        // An expected "" matches a null text too, since Qt holds a null QString equal to an empty
        // one; a code without a name passes either way.
        for (const auto& [field, value] : texts)
            EXPECT_EQ(t.valueAt(idx, field).toString(), QString::fromUtf8(value)) << field;
        EXPECT_DOUBLE_EQ(t.valueAt(idx, "PREV_INICIAL").toDouble(), w.inicial);
        EXPECT_DOUBLE_EQ(t.valueAt(idx, "PREV_ATUAL").toDouble(), w.atual);
        EXPECT_DOUBLE_EQ(t.valueAt(idx, "ACUMULADO").toDouble(), w.acumulado);
    }
}

class Quadro2Db : public ::testing::Test {
protected:
    // The tests share one database instance, so names and entries left by an earlier test would
    // otherwise change the rows and sums of the next.
    void SetUp() override { db().clear(); }
    static StatementDatabase& db() { return StatementDatabase::instance(); }
};

}  // namespace

TEST_F(Quadro2Db, HealthJournal)
{
    db().insertSourceGroup("01", "Tesouro");
    db().insertSourceGroup("02", "Transferências e Convênios Estaduais-Vinculados");
    db().insertLinkedCode("300", "001", "Saúde - Geral");
    // Found for the journal's 17135001, which padded to 10 digits is 1713500100. The codes
    // 1717500101 and 1321010101 get no name here, so their NOMRE is expected empty.
    db().insertRevenue("1713.50.01.00.00", "1713500100", "Transferências do SUS");
    db().insertJournal({
        // SUS 17135001, linked 300/001: forecast in source 02, collected in source 01 -> two rows
        {"SUS forecast 800.00 in source 02", kJan15, "521110101", 1, "800.00", "0", "17135001", "02", "300", "001"},
        {"SUS forecast in source 01: no forecast source", kJan15, "521110101", 1, "999.00", "0", "17135001", "01",
         "300", "001"},
        {"SUS forecast in source 05 on linked group 400: not a linked-3 group", kJan15, "521110101", 1, "333.00", "0",
         "17135001", "05", "400", "001"},
        {"SUS collected 500.00 in source 01", kJan15, "621200000", 1, "0", "500.00", "17135001", "01", "300", "001"},
        {"SUS deduction 50.00 in source 01", kJan15, "621300000", 1, "0", "50.00", "17135001", "01", "300", "001"},
        {"SUS collected in source 06: never", kJan15, "621200000", 1, "0", "700.00", "17135001", "06", "300", "001"},
        {"SUS collected in source 07: never", kJan15, "621200000", 1, "0", "710.00", "17135001", "07", "300", "001"},
        {"SUS collected on linked 310: left out", kJan15, "621200000", 1, "0", "10.00", "17135001", "01", "310", "001"},
        {"SUS collected on linked 311: left out", kJan15, "621200000", 1, "0", "11.00", "17135001", "01", "311", "001"},
        {"SUS collected on linked 351: left out", kJan15, "621200000", 1, "0", "51.00", "17135001", "01", "351", "001"},
        {"SUS collected on linked 361: left out", kJan15, "621200000", 1, "0", "61.00", "17135001", "01", "361", "001"},
        {"SUS collected on linked 301: a row of its own", kJan15, "621200000", 1, "0", "25.00", "17135001", "01", "301",
         "001"},
        {"SUS collected after the end date", kApr1, "621200000", 1, "0", "4000.00", "17135001", "01", "300", "001"},
        {"SUS collected with IE 33", kJan15, "621200000", 33, "0", "4100.00", "17135001", "01", "300", "001"},
        // 1717500101: a deduction with no collection
        {"deduction 50.00 with no collection", kJan15, "621300000", 1, "0", "50.00", "1717500101", "01", "300", "001"},
        // 1321010101: earnings of investments, group 2 only
        {"earnings forecast 200.00 in source 02", kJan15, "521110101", 1, "200.00", "0", "1321010101", "02", "300",
         "001"},
        {"earnings collected 50.00 in source 02", kJan15, "621200000", 1, "0", "50.00", "1321010101", "02", "300",
         "001"},
        {"earnings collected in source 06: never", kJan15, "621200000", 1, "0", "90.00", "1321010101", "06", "300",
         "001"},
    });

    ds::MemTable t;
    runBuilder(&buildReceitasVinculadas, db().att(),
               makeQuadroParams(QDate(2025, 1, 1), QDate(2025, 3, 31), MoneyUnit::Real), t);
    // The first amount is 500.00 collected less 50.00 deducted; with the April entry it would read
    // 4450.00. A deduction alone still makes a row, at -50.00, and a forecast fills both PREV
    // columns. Codes sort as text, so 17135001 comes before 1717500101.
    expectRows(
        t, {
               {1, "01", "Tesouro", "300", "001", "Saúde - Geral", "17135001", "Transferências do SUS", 0, 0, 450.00},
               {1, "01", "Tesouro", "300", "001", "Saúde - Geral", "1717500101", "", 0, 0, -50.00},
               {1, "01", "Tesouro", "301", "001", "", "17135001", "Transferências do SUS", 0, 0, 25.00},
               {1, "02", "Transferências e Convênios Estaduais-Vinculados", "300", "001", "Saúde - Geral", "17135001",
                "Transferências do SUS", 800.00, 800.00, 0},
               {2, "02", "Transferências e Convênios Estaduais-Vinculados", "300", "001", "Saúde - Geral", "1321010101",
                "", 200.00, 200.00, 50.00},
           });
}

TEST_F(Quadro2Db, ThousandsAndAnEmptyJournal)
{
    ds::MemTable t;
    const auto params = makeQuadroParams(QDate(2025, 1, 1), QDate(2025, 3, 31), MoneyUnit::Mil);
    runBuilder(&buildReceitasVinculadas, db().att(), params, t);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.fieldCount(), 13);

    db().insertJournal({
        // 1,234,567.89 collected: 1234.57 thousands
        {"SUS collected 1,234,567.89", kJan15, "621200000", 1, "0", "1234567.89", "17135001", "01", "300", "001"},
    });
    t.emptyDataSet();
    runBuilder(&buildReceitasVinculadas, db().att(), params, t);
    // SetUp cleared the names and this test adds none, so the three name columns are empty while
    // the codes and the amount stay.
    expectRows(t, {{1, "01", "", "300", "001", "", "17135001", "", 0, 0, 1234.57}});
}

// The names of 6- and 8-digit codes: the code padded with zeros to 10 digits; of two
// RECTAB rows with one number the smallest CODRE; a code without a name keeps NOMRE
// null; no amount is multiplied and no row added by a name.
TEST_F(Quadro2Db, RevenueNamesOfSixAndEightDigitCodes)
{
    db().insertRevenue("1713.50.00.00.00", "1713500000", "SUS (6 digits)");
    // The larger CODRE goes in first, so taking whichever row was stored first would give the
    // wrong name. Both rows have the number 1713500100; joining both would turn 20.00 into 40.00
    // or make a second row.
    db().insertRevenue("1713.50.01.00.01", "1713500100", "SUS bloco, larger code");
    db().insertRevenue("1713.50.01.00.00", "1713500100", "SUS bloco");
    db().insertJournal({
        {"6-digit code collected 10.00", kJan15, "621200000", 1, "0", "10.00", "171350", "01", "300", "001"},
        {"8-digit code collected 20.00", kJan15, "621200000", 1, "0", "20.00", "17135001", "01", "300", "001"},
        {"8-digit code forecast 30.00", kJan15, "521110101", 1, "30.00", "0", "17135001", "02", "300", "001"},
        {"code without a name collected 40.00", kJan15, "621200000", 1, "0", "40.00", "17175001", "01", "300", "001"},
    });
    // Both settings of codigosGravados must give the same rows from the same journal. Each pass
    // fills a new table, so the second cannot lean on the first.
    for (const bool gravados : {true, false}) {
        SCOPED_TRACE(gravados ? "stored numbers" : "computed numbers");
        QuadroParams params = makeQuadroParams(QDate(2025, 1, 1), QDate(2025, 3, 31), MoneyUnit::Real);
        params.codigosGravados = gravados;
        ds::MemTable t;
        runBuilder(&buildReceitasVinculadas, db().att(), params, t);
        expectRows(t, {
                          {1, "01", "", "300", "001", "", "171350", "SUS (6 digits)", 0, 0, 10.00},
                          {1, "01", "", "300", "001", "", "17135001", "SUS bloco", 0, 0, 20.00},
                          {1, "01", "", "300", "001", "", "17175001", "", 0, 0, 40.00},
                          {1, "02", "", "300", "001", "", "17135001", "SUS bloco", 30.00, 30.00, 0},
                      });
    }
}
