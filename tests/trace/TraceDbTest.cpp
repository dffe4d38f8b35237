// Tracing cells end to end on a small journal of 2025, up to 31.03.2025, in R$ 1 and
// R$ 1000: the entries of a traced cell sum to the printed amount as the cell rounds
// it, and a derived amount lists the cells it comes from.
//
// Revenue (Quadro 1, IE 0, no forecast but R6):
//   R1 IPTU 11125001 collected 1,004.50 (10.02)          -> Quadro 1 row 4
//   R2 ISS  11145111 collected 1,004.50 (10.02)          -> row 5
//   R3 ISS  11145111 collected 2,000.00 (20.02)          -> row 5
//   R4 ISS  11145111 deduction, debit 100.00 (25.02)     -> row 5: 2,904.50
//   R5 FPM  17115111 collected 3,000.00 (10.03)          -> row 10 (and 9, 8)
//   R6 IPTU 11125001 forecast 5,000.00 (03.01)           -> row 4 PREV_INICIAL
//   Row 3 (taxes) and row 2 (own) = R1..R4: 3,909.00; in thousands 1.00 + 2.90 = 3.90
//   (each code rounded first; the entries alone would make 3.909 -> 3.91).
//   Row 12 (total 50) = 6,909.00; in thousands 6.90.
// Linked revenue (Quadro 2, source 02, linked group 300.000, code 17135001):
//   R7 collected 800.00 (15.03), R8 deduction, debit 50.25 (16.03)
//   -> row 1 ACUMULADO 749.75; in thousands 0.80 - 0.05 = 0.75.
//   Code 17135101, same source and link: R9 collected 400.00 (15.03), R10 a deduction
//   entered as a credit of 40.00 (17.03), which still lowers it -> row 2: 360.00.
// Expenditure (Quadro 3, source 01, application 310.000, IE 0):
//   ficha 1: 10.301, 3.3.90.39.00, modality 90     -> Quadro 3 row 2
//     E1 committed 150,000.00 (20.01), liquidation -130,000.00 on 622130100 and
//     +130,000.00 on 622130300, payment -100,000.00 on 622130300 and +100,000.00 on
//     622130400 (31.03): EMPENHADO 150,000.00 (5 entries)
//   ficha 2: 10.122, 3.1.90.01.00 (retirement), modality 90 -> Quadro 3 row 1
//     E2 committed 20,000.40 (21.01): EMPENHADO 20,000.40; in thousands 20.00
// Quadro 5: A row 1 VALOR2 = Quadro 1 row 2; B VALOR2 = 15 % of 6,909.00 = 1,036.35;
//   C row 1 EMPENHADO = E1 + E2 = 170,000.40 (thousands 170.00); C row 2 (retirement)
//   = E2; C row 4 (net) = 150,000.00; C row 1 EMPENHADO_PER = 170,000.40 / 6,909.00.
#include "ExpenditureFixture.h"
#include "platform/error/Error.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;
using namespace velmora::trace;
using namespace velmora::statements::fixture;

namespace {

const QDate kJan3(2025, 1, 3);
const QDate kJan20(2025, 1, 20);
const QDate kJan21(2025, 1, 21);
const QDate kFeb10(2025, 2, 10);
const QDate kFeb20(2025, 2, 20);
const QDate kFeb25(2025, 2, 25);
const QDate kMar10(2025, 3, 10);
const QDate kMar15(2025, 3, 15);
const QDate kMar16(2025, 3, 16);
const QDate kMar17(2025, 3, 17);
const QDate kMar31(2025, 3, 31);

const std::vector<JournalRow> kReceitas = {
    {"R1 IPTU collected 1,004.50", kFeb10, "621200000", 0, "0", "1004.50", "11125001"},
    {"R2 ISS collected 1,004.50", kFeb10, "621200000", 0, "0", "1004.50", "11145111"},
    {"R3 ISS collected 2,000.00", kFeb20, "621200000", 0, "0", "2000.00", "11145111"},
    {"R4 ISS deduction 100.00", kFeb25, "621390000", 0, "100.00", "0", "11145111"},
    {"R5 FPM collected 3,000.00", kMar10, "621200000", 0, "0", "3000.00", "17115111"},
    {"R6 IPTU forecast 5,000.00", kJan3, "521110100", 0, "5000.00", "0", "11125001"},
    {"R7 linked collected 800.00", kMar15, "621200000", 0, "0", "800.00", "17135001", "02", "300", "000"},
    {"R8 linked deduction 50.25", kMar16, "621390000", 0, "50.25", "0", "17135001", "02", "300", "000"},
    {"R9 linked collected 400.00", kMar15, "621200000", 0, "0", "400.00", "17135101", "02", "300", "000"},
    {"R10 linked deduction as a credit of 40.00", kMar17, "621390000", 0, "0", "40.00", "17135101", "02", "300", "000"},
};

ExpenseRow despesa(const char* what, QDate d, const char* balco, const char* debit, const char* credi, int ficha)
{
    ExpenseRow r{what, d, balco, debit, credi};
    r.ficha = ficha;
    return r;
}

const std::vector<ExpenseRow> kDespesas = {
    despesa("E1 committed 150,000", kJan20, "622130100", "0", "150000.00", 1),
    despesa("E1 liquidation", kJan20, "622130100", "130000.00", "0", 1),
    despesa("E1 liquidated 130,000", kJan20, "622130300", "0", "130000.00", 1),
    despesa("E1 payment", kMar31, "622130300", "100000.00", "0", 1),
    despesa("E1 paid 100,000", kMar31, "622130400", "0", "100000.00", 1),
    despesa("E2 committed 20,000.40", kJan21, "622130100", "0", "20000.40", 2),
};

class RastreioDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto& db = StatementDatabase::instance();
        db.clear();
        clearExpenditure(db.att());
        db.insertJournal(kReceitas);
        insertFichas(db.att(), {{1, "10", "301", "3.3.90.39.00", "90"}, {2, "10", "122", "3.1.90.01.00", "90"}});
        insertExpenses(db.att(), kDespesas);
    }

    static Rastreio trace(int quadro, const char* celula, int divisor)
    {
        statements::QuadroParams params;
        params.dataInicio = QDate(2025, 1, 1);
        params.dataFim = kMar31;
        params.divisor = divisor;
        return traceCell(StatementDatabase::instance().att(), quadro, params, parseCell(QLatin1String(celula)));
    }
};

QStringList cellsOf(const std::vector<Fonte>& fontes)
{
    QStringList cells;
    for (const Fonte& f : fontes)
        cells << f.celula.texto();
    return cells;
}

TEST_F(RastreioDb, EntriesSumToThePrintedAmountInBothUnits)
{
    struct Case {
        const char* what;
        int quadro;
        const char* celula;
        int divisor;
        double impresso;  // the cell, in the unit
        int lancamentos;  // entries listed
        double soma;      // their sum, in R$
    };
    const Case cases[] = {
        {"Q1 detail with a deduction (R2, R3, R4)", 1, "QUADRO1:5:ACUMULADO", 1, 2904.50, 3, 2904.50},
        {"Q1 detail in thousands (R2, R3, R4)", 1, "QUADRO1:5:ACUMULADO", 1000, 2.90, 3, 2904.50},
        {"Q1 forecast (R6)", 1, "QUADRO1:4:PREV_INICIAL", 1, 5000.00, 1, 5000.00},
        {"Q1 subtotal of own taxes (R1..R4)", 1, "QUADRO1:3:ACUMULADO", 1, 3909.00, 4, 3909.00},
        {"Q1 subtotal in thousands, each code rounded first (R1..R4)", 1, "QUADRO1:3:ACUMULADO", 1000, 3.90, 4,
         3909.00},
        {"Q1 total (R1..R5)", 1, "QUADRO1:12:ACUMULADO", 1000, 6.90, 5, 6909.00},
        {"Q2 linked collection less its deduction (R7, R8)", 2, "QUADRO2:1:ACUMULADO", 1, 749.75, 2, 749.75},
        {"Q2 in thousands (R7, R8)", 2, "QUADRO2:1:ACUMULADO", 1000, 0.75, 2, 749.75},
        {"Q2 deduction entered as a credit (R9, R10)", 2, "QUADRO2:2:ACUMULADO", 1, 360.00, 2, 360.00},
        {"Q3 committed of ficha 1 (E1's five entries)", 3, "QUADRO3:2:EMPENHADO", 1, 150000.00, 5, 150000.00},
        {"Q3 in thousands (E2)", 3, "QUADRO3:1:EMPENHADO", 1000, 20.00, 1, 20000.40},
        {"Q5 A own revenues, Quadro 1 row 2 (R1..R4)", 5, "QUADRO5A:1:VALOR2", 1, 3909.00, 4, 3909.00},
        {"Q5 C expenditure, E1 and E2", 5, "QUADRO5C:1:EMPENHADO", 1, 170000.40, 6, 170000.40},
        {"Q5 C expenditure in thousands, E1 and E2", 5, "QUADRO5C:1:EMPENHADO", 1000, 170.00, 6, 170000.40},
        {"Q5 C retirement deduction (E2)", 5, "QUADRO5C:2:EMPENHADO", 1000, 20.00, 1, 20000.40},
    };
    for (const Case& c : cases) {
        const Rastreio r = trace(c.quadro, c.celula, c.divisor);
        ASSERT_TRUE(r.valorImpresso) << c.what;
        EXPECT_NEAR(*r.valorImpresso, c.impresso, 0.001) << c.what;
        EXPECT_TRUE(r.porLancamentos) << c.what;
        EXPECT_EQ(int(r.lancamentos.size()), c.lancamentos) << c.what;
        EXPECT_NEAR(r.somaLancamentos, c.soma, 0.001) << c.what;
        double soma = 0;
        for (const Lancamento& l : r.lancamentos)
            soma += l.valor;
        EXPECT_NEAR(soma, c.soma, 0.001) << c.what << ": the entries' own values";
        EXPECT_NEAR(r.valorCalculado, c.impresso, 0.001) << c.what;
        EXPECT_TRUE(r.confere) << c.what;
    }
}

TEST_F(RastreioDb, ADeductionEntryLowersTheAmount)
{
    // R4 is a debit of 100.00 on a deduction account: it takes 100.00 off row 5.
    const Rastreio r = trace(1, "QUADRO1:5:ACUMULADO", 1);
    int deducoes = 0;
    for (const Lancamento& l : r.lancamentos)
        if (l.conta == QLatin1String("621390000")) {
            ++deducoes;
            EXPECT_NEAR(l.valor, -100.00, 0.001);
            EXPECT_EQ(l.data, kFeb25);
            EXPECT_EQ(l.receita, QStringLiteral("11145111"));
        }
    EXPECT_EQ(deducoes, 1);
}

TEST_F(RastreioDb, DerivedAmountsListTheCellsTheyComeFrom)
{
    struct Case {
        const char* what;
        const char* celula;
        QStringList fontes;
        double impresso;
    };
    const Case cases[] = {
        {"A copies Quadro 1 row 2", "QUADRO5A:1:VALOR2", {"QUADRO1:2:ACUMULADO"}, 3909.00},
        {"B is 15 % of the collected total (row 12 = SEQ 50)", "QUADRO5B:1:VALOR2", {"QUADRO1:12:ACUMULADO"}, 1036.35},
        {"the net row is the expenditure less both deductions",
         "QUADRO5C:4:EMPENHADO",
         {"QUADRO5C:1:EMPENHADO", "QUADRO5C:2:EMPENHADO", "QUADRO5C:3:EMPENHADO"},
         150000.00},
        {"a percentage of the collected base",
         "QUADRO5C:1:EMPENHADO_PER",
         {"QUADRO5C:1:EMPENHADO", "QUADRO1:12:ACUMULADO"},
         std::round(170000.40 / 6909.00 * 100 * 100) / 100},
        {"the expenditure row adds the own-resource Quadro 3 rows",
         "QUADRO5C:1:EMPENHADO",
         {"QUADRO3:1:EMPENHADO", "QUADRO3:2:EMPENHADO"},
         170000.40},
    };
    for (const Case& c : cases) {
        const Rastreio r = trace(5, c.celula, 1);
        EXPECT_EQ(cellsOf(r.fontes), c.fontes) << c.what;
        EXPECT_NEAR(*r.valorImpresso, c.impresso, 0.001) << c.what;
        EXPECT_TRUE(r.confere) << c.what;
        EXPECT_FALSE(r.formula.isEmpty()) << c.what;
    }
    // Each source is traceable in turn: the net row's first source lists E1 and E2.
    const Rastreio net = trace(5, "QUADRO5C:4:EMPENHADO", 1);
    EXPECT_FALSE(net.porLancamentos);
    const Rastreio first = trace(5, net.fontes.front().celula.texto().toLatin1().constData(), 1);
    EXPECT_EQ(first.lancamentos.size(), 6u);
    EXPECT_TRUE(first.confere);
}

TEST_F(RastreioDb, CellsTheBuildDoesNotHaveAreRefused)
{
    const struct {
        const char* what;
        int quadro;
        const char* celula;
    } cases[] = {
        {"row out of range", 1, "QUADRO1:13:ACUMULADO"},
        {"a title row holds no amount", 1, "QUADRO1:1:ACUMULADO"},
        {"a Quadro 2 row that is not there", 2, "QUADRO2:3:ACUMULADO"},
        {"the retirement row has no appropriation", 5, "QUADRO5C:2:DOTACAO"},
    };
    for (const auto& c : cases) {
        try {
            trace(c.quadro, c.celula, 1);
            ADD_FAILURE() << c.what << ": traced";
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::InvalidInput) << c.what;
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.celula).section(QLatin1Char(':'), 0, 0)))
                << c.what << ": " << e.message().toStdString();
        }
    }
}

}  // namespace
