/*
 * Loads one fixed set of revenue and expenditure rows into the shared StatementDatabase, small
 * enough to follow by hand. A test calls cleanJournal() first, adds its own faulty row on top, and
 * runs the checks over the period that pedido() gives. The order matters because the database is a
 * single instance that outlives each case, and the seeded row has to come after the clean ones.
 */
#pragma once
// The checks' small journal of 2025, which gives no finding; tests add a seeded fault.
//
// Clean journal, up to 28.02.2025 (all IE 0):
//   revenue, forecast on 03.01 and collected on 10.02:
//     R1 own taxes 11130311       600,000.00 / 500,000.00   (Quadro 1 row 2)
//     R2 federal   171151110      250,000.00 / 200,000.00   (row 31)
//     R3 state     172150010      150,000.00 / 100,000.00   (row 40)
//     collected base 800,000.00, so the minimum is 120,000.00
//   expenditure, ficha 1 (function 10, subfunction 301, 3.3.90.39.00), source 01/310:
//     E1 updated 200,000.00 (02.01); committed 150,000.00, liquidated 130,000.00,
//        paid 100,000.00 (20.01): 130,000 / 800,000 = 16.25 % applied
#include "ExpenditureFixture.h"
#include "checks/Checks.h"

namespace velmora::checks::fixture {

using namespace velmora::statements::fixture;

const QDate kJan2(2025, 1, 2);
const QDate kJan3(2025, 1, 3);
const QDate kJan20(2025, 1, 20);
const QDate kFeb10(2025, 2, 10);
const QDate kFeb28(2025, 2, 28);

const std::vector<JournalRow> kReceitas = {
    {"R1 forecast 600,000", kJan3, "521110100", 0, "600000.00", "0", "11130311"},
    {"R1 collected 500,000", kFeb10, "621200000", 0, "0", "500000.00", "11130311"},
    {"R2 forecast 250,000", kJan3, "521110100", 0, "250000.00", "0", "171151110"},
    {"R2 collected 200,000", kFeb10, "621200000", 0, "0", "200000.00", "171151110"},
    {"R3 forecast 150,000", kJan3, "521110100", 0, "150000.00", "0", "172150010"},
    {"R3 collected 100,000", kFeb10, "621200000", 0, "0", "100000.00", "172150010"},
};

// The defaults put a row on ficha 1 and group "01", so a case names them only when it needs
// another budget line or source.
inline ExpenseRow despesa(const char* what, QDate d, const char* balco, const char* debit, const char* credi,
                          int ficha = 1, const char* fongrupo = "01")
{
    ExpenseRow r{what, d, balco, debit, credi};
    r.ficha = ficha;
    r.fongrupo = fongrupo;
    return r;
}

// Each stage is debited as the next is credited. Account 622130300 receives 130,000 and gives up
// 100,000 to the payment, leaving 30,000 liquidated but unpaid.
const std::vector<ExpenseRow> kDespesas = {
    despesa("E1 updated 200,000", kJan2, "522110100", "200000.00", "0"),
    despesa("E1 committed 150,000", kJan20, "622130100", "0", "150000.00"),
    despesa("E1 liquidation", kJan20, "622130100", "130000.00", "0"),
    despesa("E1 liquidated 130,000", kJan20, "622130300", "0", "130000.00"),
    despesa("E1 payment", kJan20, "622130300", "100000.00", "0"),
    despesa("E1 paid 100,000", kJan20, "622130400", "0", "100000.00"),
};

inline void cleanJournal()
{
    auto& db = StatementDatabase::instance();
    clearExpenditure(db.att());
    db.insertJournal(kReceitas);
    // Each journal code is the start of one of these codes, as 11130311 is of 1113031100. A
    // collected code without such a name draws a warning.
    db.insertRevenue(QStringLiteral("1113.03.11.00"), QStringLiteral("1113031100"), QStringLiteral("IPTU"));
    db.insertRevenue(QStringLiteral("1711.51.11.00"), QStringLiteral("1711511100"), QStringLiteral("FPM"));
    db.insertRevenue(QStringLiteral("1721.50.01.00"), QStringLiteral("1721500100"), QStringLiteral("ICMS"));
    db.insertSourceGroup(QStringLiteral("01"), QStringLiteral("TESOURO"));
    insertFichas(db.att(), {{1, "10", "301", "3.3.90.39.00", "90"}, {2, "10", "362", "3.3.90.39.00", "90"}});
    insertExpenses(db.att(), kDespesas);
}

// The default end date lies after the last posting, 10 February, so the whole journal falls inside
// the period.
inline Pedido pedido(QDate fim = kFeb28)
{
    return Pedido{QDate(2025, 1, 1), fim, 1, 2025};
}

}  // namespace velmora::checks::fixture
