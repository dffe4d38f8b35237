#pragma once
// The chart tests' journal of 2025, two quarters of it.
//
// Journal (IE 0), revenue collected on 621200000:
//   R1 own taxes 11130311: 500,000.00 on 10.02 and 200,000.00 on 10.06 (Quadro 1 row 2)
//   R2 federal 171151110: 200,000.00 on 10.02                          (row 31)
//   R3 state 172150010:   100,000.00 on 10.02                          (row 40)
// Expenditure of ficha 1 (function 10, subfunction 301, 3.3.90.39.00), source 01/310:
//   E1 liquidated 130,000.00 on 20.01 (622130300) and 20,000.00 more on 10.06
// Up to 31.03: 130,000 of 800,000 = 16.25 % (minimum 120,000.00)
// Up to 30.06: 150,000 of 1,000,000 = 15.00 % (minimum 150,000.00)
#include "ExpenditureFixture.h"

namespace velmora::chart::fixture {

using namespace velmora::statements::fixture;

inline ExpenseRow liquida(const char* what, QDate d, const char* valor)
{
    ExpenseRow r{what, d, "622130300", "0", valor};
    r.ficha = 1;
    return r;
}

// Empties the fixture database and writes the journal above.
inline void diarioDeDoisTrimestres()
{
    auto& db = StatementDatabase::instance();
    clearExpenditure(db.att());
    db.insertJournal({
        {"R1 collected 500,000", QDate(2025, 2, 10), "621200000", 0, "0", "500000.00", "11130311"},
        {"R1 collected 200,000 more", QDate(2025, 6, 10), "621200000", 0, "0", "200000.00", "11130311"},
        {"R2 collected 200,000", QDate(2025, 2, 10), "621200000", 0, "0", "200000.00", "171151110"},
        {"R3 collected 100,000", QDate(2025, 2, 10), "621200000", 0, "0", "100000.00", "172150010"},
    });
    db.insertSourceGroup(QStringLiteral("01"), QStringLiteral("TESOURO"));
    insertFichas(db.att(), {{1, "10", "301", "3.3.90.39.00", "90"}});
    insertExpenses(db.att(), {liquida("E1 liquidated 130,000", QDate(2025, 1, 20), "130000.00"),
                              liquida("E1 liquidated 20,000 more", QDate(2025, 6, 10), "20000.00")});
}

}  // namespace velmora::chart::fixture
