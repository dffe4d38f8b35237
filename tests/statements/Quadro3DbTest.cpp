// Quadro 3 built from a small journal in a fresh database. Each journal row says
// which row and amount it makes ("R1 ..."); rows that must appear nowhere say so.
#include "ExpenditureFixture.h"
#include "RunBuilder.h"
#include "statements/DespesasSaude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::fixture;

namespace {

// The dates follow the life of an amount: appropriation on 2 January, commitment and liquidation
// in February, payment in March. 1 April is the day after the period used by params(). Tests with
// an earlier end date rely on no entry being older than 2 January.
const QDate kJan2(2025, 1, 2);
const QDate kFeb10(2025, 2, 10);
const QDate kMar20(2025, 3, 20);
const QDate kMar31(2025, 3, 31);
const QDate kApr1(2025, 4, 1);

const std::vector<Ficha> kFichas = {
    {1, "10", "122", "3.3.90.39.00", "90"},   // R1
    {2, "10", "302", "3.3.90.39.00", "90"},   // R2: the entry's own dimensions win
    {3, "10", "305", "3.3.90.36.00", "90"},   // R3
    {4, "10", "306", "3.3.90.39.00", "90"},   // R6
    {5, "10", "306", "3.3.90.39.00", "50"},   // R7: same line but for the modality
    {6, "10", "301", "3.3.90.47.12", "90"},   // R8
    {7, "10", "301", "3.3.74.39.00", "74"},   // R9
    {8, "10", "361", "3.3.90.39.00", "90"},   // nowhere
    {9, "10", "128", "3.3.90.39.00", "90"},   // R13
    {10, "10", "301", "3.1.90.11.00", "90"},  // R14
    {11, "12", "301", "3.3.90.39.00", "90"},  // function 12: nowhere
    {12, "10", "302", "3.3.90.39.00", "90"},  // R5a, R5b
    {13, "10", "303", "3.3.50.43.00", "50"},  // R11
    {14, "10", "304", "3.3.90.39.00", "90"},  // R16
    {15, "10", "305", "3.3.90.30.01", "90"},  // R17a, R17b
    {16, "10", "306", "3.3.90.30.02", "90"},  // R18a, R18b
};

const std::vector<Empenho> kEmpenhos = {
    // pkemp, ficha, CATEC, CATEC_ANT, CFPRO_ANT, MODALIDADE
    {101, 0, "3.3.90.32.00", nullptr, "10.304.0010.2020", "90"},   // R4: function and subfunction of CFPRO_ANT
    {102, 12, "3.3.90.40.00", nullptr, "10.128.0001.0001", "90"},  // R5b: the line's subfunction beats CFPRO_ANT
    {103, 0, nullptr, "3.3.90.93.00", "10.301.0001.0001", "90"},   // R5c: CATEC_ANT when nothing else
    {104, 13, nullptr, nullptr, nullptr, "73"},                    // R11: modality 73 of the commitment
};

// An entry without function, subfunction or classification of its own, so these must come from its
// line or its commitment. 0 stands for no line or no commitment. Source group and linked code keep
// the defaults of the fixture row, which turn up as 01, 310 and 000 in most of kEsperado.
ExpenseRow linha(const char* what, QDate d, const char* balco, const char* debit, const char* credi, int ficha,
                 std::int64_t pkemp = 0)
{
    ExpenseRow r{what, d, balco, debit, credi};
    r.ficha = ficha;
    r.pkemp = pkemp;
    return r;
}

// The opposite of linha: the entry names its own function, subfunction and classification and has
// no line unless naFicha adds one. Without a line MODALIDADE is expected empty, as in R10 and R12,
// even where the classification contains a modality.
ExpenseRow proprias(const char* what, QDate d, const char* balco, const char* debit, const char* credi,
                    const char* funcao, const char* subfuncao, const char* catec, int ie = 0)
{
    ExpenseRow r{what, d, balco, debit, credi};
    r.cdfuncao = funcao;
    r.cdsubfuncao = subfuncao;
    r.cdcatec = catec;
    r.ie = ie;
    return r;
}

ExpenseRow naFicha(ExpenseRow r, int ficha)
{
    r.ficha = ficha;
    return r;
}

ExpenseRow comIe(ExpenseRow r, int ie)
{
    r.ie = ie;
    return r;
}

std::vector<ExpenseRow> journal()
{
    // Debits raise the 5221 accounts, credits the 6221 ones. R1 nets to EMPENHADO 500 - 300 + 300
    // - 200 + 200 = 500, LIQUIDADO 300 - 200 + 200 = 300 and PAGO 200: an amount that moves on to
    // the next stage stays committed. R14 gives EMPENHADO 100 - 100 + 100 - 40 + 40 + 15 = 115,
    // but LIQUIDADO and PAGO only 15, because in group 1 its sub-accounts 622130301 and 622130401
    // count as committed and nothing more.
    std::vector<ExpenseRow> rows = {
        // R1: subfunction 122 is typical; the three execution accounts of group 1
        linha("R1 INICIAL 1000 and ATUALIZADO 1000", kJan2, "522110100", "1000.00", "0", 1),
        linha("R1 ATUALIZADO +200", kJan2, "522120100", "200.00", "0", 1),
        linha("R1 EMPENHADO 500", kFeb10, "622130100", "0", "500.00", 1),
        linha("R1 liquidation leaves 'to liquidate' (EMPENHADO -300)", kFeb10, "622130100", "300.00", "0", 1),
        linha("R1 LIQUIDADO 300 (EMPENHADO +300)", kFeb10, "622130300", "0", "300.00", 1),
        linha("R1 payment leaves 'liquidated' (EMPENHADO, LIQUIDADO -200)", kMar20, "622130300", "200.00", "0", 1),
        linha("R1 PAGO 200 (EMPENHADO, LIQUIDADO +200)", kMar20, "622130400", "0", "200.00", 1),
        linha("after the end date: nowhere", kApr1, "622130400", "0", "999.00", 1),
        // R2: the entry's own function, subfunction and classification
        naFicha(proprias("R2 INICIAL, ATUALIZADO 400", kJan2, "522110100", "400.00", "0", "10", "303", "3.3.90.30.00"),
                2),
        // R3: the line's dimensions; no linked code on the entry
        linha("R3 INICIAL, ATUALIZADO 300", kJan2, "522110100", "300.00", "0", 3),
        // R4: no line: the commitment's CFPRO_ANT and CATEC
        linha("R4 EMPENHADO 250", kFeb10, "622130100", "0", "250.00", 0, 101),
        // R5
        linha("R5a INICIAL, ATUALIZADO 700", kJan2, "522110100", "700.00", "0", 12),
        linha("R5b EMPENHADO 120", kFeb10, "622130100", "0", "120.00", 12, 102),
        linha("R5c EMPENHADO 80", kFeb10, "622130100", "0", "80.00", 0, 103),
        // R6, R7: two modalities of the same line
        linha("R6 INICIAL, ATUALIZADO 100", kJan2, "522110100", "100.00", "0", 4),
        linha("R7 INICIAL, ATUALIZADO 150", kJan2, "522110100", "150.00", "0", 5),
        linha("R7 EMPENHADO 60", kFeb10, "622130100", "0", "60.00", 5),
        // R8: 3.3.90.47.12 counts in the appropriation only
        linha("R8 INICIAL, ATUALIZADO 900", kJan2, "522110100", "900.00", "0", 6),
        linha("R8 committed: not counted", kFeb10, "622130100", "0", "900.00", 6),
        // R9: modality 74 of the line
        linha("R9 INICIAL, ATUALIZADO 500", kJan2, "522110100", "500.00", "0", 7),
        linha("R9 committed: not counted", kFeb10, "622130100", "0", "500.00", 7),
        // R10: modality 71 inside the entry's own classification
        proprias("R10 INICIAL, ATUALIZADO 40", kJan2, "522110100", "40.00", "0", "10", "301", "3.3.71.70.00"),
        proprias("R10 committed: not counted", kFeb10, "622130100", "0", "40.00", "10", "301", "3.3.71.70.00"),
        // R11: modality 73 of the commitment beats the line's 50
        linha("R11 INICIAL, ATUALIZADO 60", kJan2, "522110100", "60.00", "0", 13),
        linha("R11 committed under commitment 104 (modality 73): not counted", kFeb10, "622130100", "0", "60.00", 13,
              104),
        linha("R11 EMPENHADO 25 (no commitment: the line's modality 50)", kFeb10, "622130100", "0", "25.00", 13),
        // R12: 361 to 368 in neither group; 300 and 369 are atypical
        linha("line of subfunction 361: nowhere", kJan2, "522110100", "777.00", "0", 8),
        proprias("subfunction 368: nowhere", kJan2, "522110100", "778.00", "0", "10", "368", "3.3.90.39.00"),
        proprias("subfunction 365: nowhere", kJan2, "522110100", "779.00", "0", "10", "365", "3.3.90.39.00"),
        proprias("R12a INICIAL, ATUALIZADO 30", kJan2, "522110100", "30.00", "0", "10", "369", "3.3.90.39.00"),
        proprias("R12b INICIAL, ATUALIZADO 31", kJan2, "522110100", "31.00", "0", "10", "300", "3.3.90.39.00"),
        // R14: typical subfunction; sub-accounts of 'liquidated' and 'paid' are not group 1 accounts
        linha("R14 EMPENHADO 100", kFeb10, "622130100", "0", "100.00", 10),
        linha("R14 liquidation leaves 'to liquidate' (EMPENHADO -100)", kFeb10, "622130100", "100.00", "0", 10),
        linha("R14 sub-account liquidated (EMPENHADO +100 only)", kFeb10, "622130301", "0", "100.00", 10),
        linha("R14 payment (EMPENHADO -40)", kMar20, "622130301", "40.00", "0", 10),
        linha("R14 sub-account paid (EMPENHADO +40 only)", kMar20, "622130401", "0", "40.00", 10),
        linha("R14 85324: EMPENHADO, LIQUIDADO, PAGO +15", kMar20, "853240100", "0", "15.00", 10),
        // IE 34 and entries of no health function
        proprias("IE 34: nowhere", kJan2, "522110100", "88.00", "0", "10", "302", "3.3.90.51.00", 34),
        comIe(linha("R1 line with IE 34: nowhere", kJan2, "522110100", "50.00", "0", 1), 34),
        linha("function 12: nowhere", kJan2, "522110100", "99.00", "0", 11),
        linha("no function anywhere: nowhere", kJan2, "522110100", "11.00", "0", 0),
        // R16
        linha("R16 INICIAL, ATUALIZADO 1234567.89", kJan2, "522110100", "1234567.89", "0", 14),
    };

    // R17, R18: a NULL linked code or group is shown as '000', so it falls on the row
    // of the named '000' one: both amounts in one row, under the name of the code shown.
    auto vinculo = [](ExpenseRow r, const char* vingrupo, const char* vincodigo) {
        // Both members are overwritten, so a nullptr takes the place of the default 310 or 000 and
        // does not leave it standing.
        r.vingrupo = vingrupo;
        r.vincodigo = vincodigo;
        return r;
    };
    // R17a and R17b must meet in one row under 313/000 with EMPENHADO 70 + 30 = 100; grouping on
    // the stored value instead of the shown one would give two rows.
    rows.push_back(vinculo(
        linha("R17a EMPENHADO 70 (linked code 313/000, named)", kFeb10, "622130100", "0", "70.00", 15), "313", "000"));
    rows.push_back(vinculo(
        linha("R17b EMPENHADO 30 (linked group 313, no code)", kFeb10, "622130100", "0", "30.00", 15), "313", nullptr));
    // The same for a missing group: R18a and R18b share the shown key 000/001, with INICIAL and
    // ATUALIZADO 45 + 5 = 50.
    rows.push_back(
        vinculo(linha("R18a INICIAL, ATUALIZADO 45 (linked code 000/001, named)", kJan2, "522110100", "45.00", "0", 16),
                "000", "001"));
    rows.push_back(
        vinculo(linha("R18b INICIAL, ATUALIZADO 5 (no linked group, code 001)", kJan2, "522110100", "5.00", "0", 16),
                nullptr, "001"));

    // R13: atypical subfunction; the same sub-accounts count there
    for (ExpenseRow r : {linha("R13 EMPENHADO 100", kFeb10, "622130100", "0", "100.00", 9),
                         linha("R13 liquidation (EMPENHADO -100)", kFeb10, "622130100", "100.00", "0", 9),
                         linha("R13 LIQUIDADO 100 (EMPENHADO +100)", kFeb10, "622130301", "0", "100.00", 9),
                         linha("R13 payment (EMPENHADO, LIQUIDADO -40)", kMar20, "622130301", "40.00", "0", 9),
                         linha("R13 PAGO 40 (EMPENHADO, LIQUIDADO +40)", kMar20, "622130401", "0", "40.00", 9)}) {
        // Source 02 and linked group 312 give R13 names that differ from those of the other rows,
        // which the name test uses. Its amounts are EMPENHADO 100 - 100 + 100 - 40 + 40 = 100,
        // LIQUIDADO 100 - 40 + 40 = 100 and PAGO 40; the same sub-accounts that R14 uses reach all
        // three stages here because 128 is atypical.
        r.fongrupo = "02";
        r.vingrupo = "312";
        rows.push_back(r);
    }
    // R3 has no linked code at all
    for (auto& r : rows)
        if (QString::fromUtf8(r.what).startsWith(QLatin1String("R3 "))) {
            // The entry is picked by its label, so this must run after the rows are in, and
            // rewording "R3 " would silently leave it on 310/000. The space after the number keeps
            // a label such as "R30" from matching. The row is then expected under 000/000.
            r.vingrupo = nullptr;
            r.vincodigo = nullptr;
        }
    // An entry on the revenue account 621200000, which the expenditure statement must pass over by
    // its account. It has no line and no commitment.
    ExpenseRow receita{"a revenue: nowhere", kFeb10, "621200000", "0", "5000.00"};
    rows.push_back(receita);
    return rows;
}

// The six members before the amounts are the key that find() looks for. SEQ, FUNCAO and VINCODIGO
// are missing because the tests derive or check them on their own. Some tests pick rows of
// kEsperado by index, such as 15 for R13 and 18 for R17, so a new row belongs at the end and the
// order must not change.
struct Esperado {
    int quadro;
    const char* subfuncao;
    const char* fongrupo;
    const char* vingrupo;
    const char* catec;
    const char* modalidade;
    double inicial, atualizado, empenhado, liquidado, pago;
};

// Every row of the statement up to 31.03.2025 (function 10 and VINCODIGO 000 in all).
const std::vector<Esperado> kEsperado = {
    {1, "122", "01", "310", "3.3.90.39.00", "90", 1000, 1200, 500, 300, 200},        // R1
    {1, "303", "01", "310", "3.3.90.30.00", "90", 400, 400, 0, 0, 0},                // R2
    {1, "305", "01", "000", "3.3.90.36.00", "90", 300, 300, 0, 0, 0},                // R3
    {1, "304", "01", "310", "3.3.90.32.00", "", 0, 0, 250, 0, 0},                    // R4
    {1, "302", "01", "310", "3.3.90.39.00", "90", 700, 700, 0, 0, 0},                // R5a
    {1, "302", "01", "310", "3.3.90.40.00", "90", 0, 0, 120, 0, 0},                  // R5b
    {1, "301", "01", "310", "3.3.90.93.00", "", 0, 0, 80, 0, 0},                     // R5c
    {1, "306", "01", "310", "3.3.90.39.00", "90", 100, 100, 0, 0, 0},                // R6
    {1, "306", "01", "310", "3.3.90.39.00", "50", 150, 150, 60, 0, 0},               // R7
    {1, "301", "01", "310", "3.3.90.47.12", "90", 900, 900, 0, 0, 0},                // R8
    {1, "301", "01", "310", "3.3.74.39.00", "74", 500, 500, 0, 0, 0},                // R9
    {1, "301", "01", "310", "3.3.71.70.00", "", 40, 40, 0, 0, 0},                    // R10
    {1, "303", "01", "310", "3.3.50.43.00", "50", 60, 60, 25, 0, 0},                 // R11
    {2, "369", "01", "310", "3.3.90.39.00", "", 30, 30, 0, 0, 0},                    // R12a
    {2, "300", "01", "310", "3.3.90.39.00", "", 31, 31, 0, 0, 0},                    // R12b
    {2, "128", "02", "312", "3.3.90.39.00", "90", 0, 0, 100, 100, 40},               // R13
    {1, "301", "01", "310", "3.1.90.11.00", "90", 0, 0, 115, 15, 15},                // R14
    {1, "304", "01", "310", "3.3.90.39.00", "90", 1234567.89, 1234567.89, 0, 0, 0},  // R16
    {1, "305", "01", "313", "3.3.90.30.01", "90", 0, 0, 100, 0, 0},                  // R17a + R17b
    {1, "306", "01", "000", "3.3.90.30.02", "90", 50, 50, 0, 0, 0},                  // R18a + R18b
};

// Printed when a check fails. These are 14 of the 19 fields; the four names and the title are left
// out.
const QStringList kCampos = {"QUADRO", "SEQ",        "FUNCAO",  "SUBFUNCAO",  "FONGRUPO",  "VINGRUPO",  "VINCODIGO",
                             "CATEC",  "MODALIDADE", "INICIAL", "ATUALIZADO", "EMPENHADO", "LIQUIDADO", "PAGO"};

class Quadro3Db : public ::testing::Test {
protected:
    // Filled once for the whole suite, as the tests only read. A test that stored or deleted
    // something would change the rows the others expect.
    static void SetUpTestSuite()
    {
        auto& db = StatementDatabase::instance();
        // Must come before the inserts: the database instance is shared, and older lines,
        // commitments or entries would add to the sums.
        clearExpenditure(db.att());
        insertFichas(db.att(), kFichas);
        insertEmpenhos(db.att(), kEmpenhos);
        insertExpenses(db.att(), journal());
        db.insertSourceGroup("01", "TESOURO");
        db.insertSourceGroup("02", "TRANSFERÊNCIAS E CONVÊNIOS ESTADUAIS - VINCULADOS");
        db.insertLinkedCode("310", "000", "SAÚDE - GERAL");
        db.insertLinkedCode("312", "000", "SAÚDE - PROGRAMAS ESTADUAIS");
        // The codes R17 and R18 are shown under get names of their own, so a joined row with the
        // wrong name is noticed. 000/000 gets none, which leaves R3's VINCODIGONOME empty.
        db.insertLinkedCode("313", "000", "SAÚDE - FUNDO MUNICIPAL");
        db.insertLinkedCode("000", "001", "SEM GRUPO - CÓDIGO 001");
        // Only some subfunctions and a single classification are named. R3, with 305 and
        // 3.3.90.36.00, is the row that shows a missing name gives an empty text and does not drop
        // the row.
        insertSubfuncao(db.att(), "122", "Administração Geral");
        insertSubfuncao(db.att(), "128", "Formação de Recursos Humanos");
        insertSubfuncao(db.att(), "301", "Atenção Básica");
        insertCatec(db.att(), "3.3.90.39.00", "Outros Serviços de Terceiros - Pessoa Jurídica");
    }

    // A divisor of 1 keeps the amounts as stored, 1000 shows thousands. path and the other options
    // keep their defaults.
    static QuadroParams params(int divisor = 1) { return {QDate(2025, 1, 1), QDate(2025, 3, 31), divisor}; }

    // The row with this key, or -1.
    static int find(const ds::MemTable& t, const Esperado& e)
    {
        // MODALIDADE is compared although the table's index lacks it, because R6 and R7 differ in
        // nothing else. FUNCAO and VINCODIGO are not compared, so a wrong value there is reported
        // by the caller's own checks. The first match wins; a duplicate goes unseen here and has
        // to be caught by counting rows.
        for (int i = 0; i < t.recordCount(); ++i) {
            if (t.valueAt(i, "QUADRO").toInt() == e.quadro && t.valueAt(i, "SUBFUNCAO").toString() == e.subfuncao
                && t.valueAt(i, "FONGRUPO").toString() == e.fongrupo
                && t.valueAt(i, "VINGRUPO").toString() == e.vingrupo && t.valueAt(i, "CATEC").toString() == e.catec
                && t.valueAt(i, "MODALIDADE").toString() == e.modalidade)
                return i;
        }
        // Not a row number: callers must stop on it before passing the result to valueAt. One test
        // expects it, to show that R4 is absent.
        return -1;
    }
};

TEST_F(Quadro3Db, EveryCombinationGetsOneRowAndNothingElseAppears)
{
    ds::MemTable t;
    // The counter runs on across tests, so only the difference before and after the build says
    // what this run executed.
    const auto antes = fb::executedStatementCount();
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), params(), t);
    // One scan of the journal, the appropriation lines, the commitments and the four
    // name tables (the literal path: two groups, five stages, each a query).
    EXPECT_EQ(fb::executedStatementCount() - antes, 7u);

    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("QUADRO;FUNCAO;SUBFUNCAO;FONGRUPO;VINGRUPO;VINCODIGO;CATEC"));
    QString todas;
    for (int i = 0; i < t.recordCount(); ++i)
        todas += describeRow(t, i, kCampos) + u'\n';
    // With the count fixed at 20 and each of the 20 different keys found below, no room is left
    // for an extra row. That is how the entries marked "nowhere" are checked. On failure the
    // message lists the whole table.
    ASSERT_EQ(t.recordCount(), int(kEsperado.size())) << todas.toStdString();

    for (const Esperado& e : kEsperado) {
        SCOPED_TRACE(std::string(e.subfuncao) + " " + e.catec + " " + e.modalidade);
        const int i = find(t, e);
        ASSERT_GE(i, 0);
        SCOPED_TRACE(describeRow(t, i, kCampos).toStdString());
        // SEQ does not repeat QUADRO: rows of group 1 carry 1, those of group 2 carry 3.
        EXPECT_EQ(t.valueAt(i, "SEQ").toInt(), e.quadro == 1 ? 1 : 3);
        EXPECT_EQ(t.valueAt(i, "FUNCAO").toString(), QStringLiteral("10"));
        // R18's linked code is 001; every other row's 000.
        EXPECT_EQ(t.valueAt(i, "VINCODIGO").toString(),
                  QLatin1String(QByteArrayView(e.catec) == "3.3.90.30.02" ? "001" : "000"));
        EXPECT_DOUBLE_EQ(t.valueAt(i, "INICIAL").toDouble(), e.inicial);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "ATUALIZADO").toDouble(), e.atualizado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "EMPENHADO").toDouble(), e.empenhado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "LIQUIDADO").toDouble(), e.liquidado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "PAGO").toDouble(), e.pago);
    }

    // Rows come in the order of the index fields.
    auto chave = [&](int i) {
        // The same seven fields in the same order as the index, with QUADRO as a number and the
        // rest as text.
        return std::make_tuple(t.valueAt(i, "QUADRO").toInt(), t.valueAt(i, "FUNCAO").toString(),
                               t.valueAt(i, "SUBFUNCAO").toString(), t.valueAt(i, "FONGRUPO").toString(),
                               t.valueAt(i, "VINGRUPO").toString(), t.valueAt(i, "VINCODIGO").toString(),
                               t.valueAt(i, "CATEC").toString());
    };
    // Less or equal, not less: R6 and R7 have the same seven fields and differ only in modality,
    // which the index does not contain, so either may come first.
    for (int i = 1; i < t.recordCount(); ++i)
        EXPECT_LE(chave(i - 1), chave(i)) << i;
}

TEST_F(Quadro3Db, ANullLinkedCodeJoinsTheRowOfTheCodeItIsShownAs)
{
    // Both paths: one row per shown key, nothing lost, the shown code's name.
    const struct {
        Esperado chave;
        const char* vincodigo;
        const char* vincodigonome;
    } cases[] = {
        {kEsperado[18], "000", "SAÚDE - FUNDO MUNICIPAL"},  // R17a + R17b: EMPENHADO 100
        {kEsperado[19], "001", "SEM GRUPO - CÓDIGO 001"},   // R18a + R18b: INICIAL, ATUALIZADO 50
    };
    // The two ways of reading the journal must agree on how a NULL code is grouped, so the same
    // cases run against each with a new table.
    for (const JournalPath path : {JournalPath::Literal, JournalPath::OneScan}) {
        SCOPED_TRACE(path == JournalPath::Literal ? "literal" : "one scan");
        QuadroParams p = params();
        p.path = path;
        ds::MemTable t;
        runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), p, t);
        for (const auto& c : cases) {
            // Counts by classification alone, which no other expected row shares with R17 or R18.
            // A second row left under an empty or different linked code would escape find(), but
            // is counted here and makes the total 2.
            int rows = 0;
            for (int i = 0; i < t.recordCount(); ++i)
                rows += t.valueAt(i, "CATEC").toString() == QLatin1String(c.chave.catec);
            EXPECT_EQ(rows, 1) << c.chave.catec;
            const int i = find(t, c.chave);
            ASSERT_GE(i, 0) << c.chave.catec;
            EXPECT_EQ(t.valueAt(i, "VINCODIGO").toString(), QLatin1String(c.vincodigo));
            EXPECT_EQ(t.valueAt(i, "VINCODIGONOME").toString(), QString::fromUtf8(c.vincodigonome));
            EXPECT_DOUBLE_EQ(t.valueAt(i, "INICIAL").toDouble(), c.chave.inicial);
            EXPECT_DOUBLE_EQ(t.valueAt(i, "ATUALIZADO").toDouble(), c.chave.atualizado);
            EXPECT_DOUBLE_EQ(t.valueAt(i, "EMPENHADO").toDouble(), c.chave.empenhado);
        }
    }
}

TEST_F(Quadro3Db, NamesAndTitlesComeWithTheRow)
{
    ds::MemTable t;
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), params(), t);

    // One row of each group, since the title says TÍPICAS for group 1 and ATÍPICAS for group 2,
    // and one row without names. FUNCAONOME holds the name of the subfunction, 122 or 128, not
    // that of function 10.
    const struct {
        Esperado chave;
        const char* funcaonome;
        const char* fongrupodesc;
        const char* vincodigonome;
        const char* nome;
        const char* titulo;
    } cases[] = {
        {kEsperado[0], "Administração Geral", "TESOURO", "SAÚDE - GERAL",
         "Outros Serviços de Terceiros - Pessoa Jurídica", "FUNÇÃO: 10 - SAÚDE / SUBFUNÇÕES TÍPICAS DA SAÚDE"},
        {kEsperado[15], "Formação de Recursos Humanos", "TRANSFERÊNCIAS E CONVÊNIOS ESTADUAIS - VINCULADOS",
         "SAÚDE - PROGRAMAS ESTADUAIS", "Outros Serviços de Terceiros - Pessoa Jurídica",
         "FUNÇÃO: 10 - SAÚDE / SUBFUNÇÕES ATÍPICAS DA SAÚDE"},
        // no names found: empty texts
        {kEsperado[2], "", "TESOURO", "", "", "FUNÇÃO: 10 - SAÚDE / SUBFUNÇÕES TÍPICAS DA SAÚDE"},
    };
    for (const auto& c : cases) {
        const int i = find(t, c.chave);
        ASSERT_GE(i, 0) << c.chave.subfuncao;
        EXPECT_EQ(t.valueAt(i, "FUNCAONOME").toString(), QString::fromUtf8(c.funcaonome));
        EXPECT_EQ(t.valueAt(i, "FONGRUPODESC").toString(), QString::fromUtf8(c.fongrupodesc));
        EXPECT_EQ(t.valueAt(i, "VINCODIGONOME").toString(), QString::fromUtf8(c.vincodigonome));
        EXPECT_EQ(t.valueAt(i, "NOME").toString(), QString::fromUtf8(c.nome));
        EXPECT_EQ(t.valueAt(i, "TITULO").toString(), QString::fromUtf8(c.titulo));
    }
}

TEST_F(Quadro3Db, ThousandsAreRoundedPerStoredAmount)
{
    ds::MemTable t;
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), params(1000), t);
    // 1234567.89 / 1000 = 1234.56789, shown as 1234.57 with two decimals. R1 checks that sums
    // survive the scaling: ATUALIZADO 1.00 + 0.20 = 1.20, and EMPENHADO 0.50 - 0.30 + 0.30 - 0.20
    // + 0.20 = 0.50.
    const struct {
        Esperado chave;
        double inicial, atualizado, empenhado, liquidado, pago;
    } cases[] = {
        {kEsperado[17], 1234.57, 1234.57, 0, 0, 0},    // R16: 1234567.89 / 1000
        {kEsperado[0], 1.00, 1.20, 0.50, 0.30, 0.20},  // R1
    };
    for (const auto& c : cases) {
        const int i = find(t, c.chave);
        ASSERT_GE(i, 0);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "INICIAL").toDouble(), c.inicial);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "ATUALIZADO").toDouble(), c.atualizado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "EMPENHADO").toDouble(), c.empenhado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "LIQUIDADO").toDouble(), c.liquidado);
        EXPECT_DOUBLE_EQ(t.valueAt(i, "PAGO").toDouble(), c.pago);
    }
}

TEST_F(Quadro3Db, AnEarlierEndDateLeavesLaterEntriesOut)
{
    // Up to 02.01.2025 only the appropriation entries count.
    ds::MemTable t;
    // The start date is null and the January entries still count. The end date is the very day of
    // the appropriation entries, so this also shows that the last day is included.
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), {QDate(), QDate(2025, 1, 2), 1}, t);
    const int i = find(t, kEsperado[0]);
    ASSERT_GE(i, 0);
    // Both appropriation entries of R1 fall on 2 January, 1000 + 200, while its first commitment
    // follows on 10 February. A row therefore appears with later stages at 0.
    EXPECT_DOUBLE_EQ(t.valueAt(i, "ATUALIZADO").toDouble(), 1200);
    EXPECT_DOUBLE_EQ(t.valueAt(i, "EMPENHADO").toDouble(), 0);
    EXPECT_EQ(find(t, kEsperado[3]), -1);  // R4 has commitments only, made in February
}

TEST_F(Quadro3Db, AJournalWithoutHealthEntriesGivesAnEmptySetThatKeepsItsFields)
{
    ds::MemTable t;
    // One day before the earliest entry in the journal, so nothing is left to group.
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), {QDate(), QDate(2025, 1, 1), 1}, t);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.recordCount(), 0);
    // The 14 fields of kCampos plus FUNCAONOME, FONGRUPODESC, VINCODIGONOME, NOME and TITULO.
    EXPECT_EQ(t.fieldCount(), 19);

    // The same table again, emptied by the caller, as a report module does.
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), params(), t);
    t.emptyDataSet();
    runBuilder(&buildDespesasSaude, StatementDatabase::instance().att(), params(), t);
    // 20 rows and not 40: the table can be filled again after emptyDataSet, and nothing of the run
    // before is left in it.
    EXPECT_EQ(t.recordCount(), int(kEsperado.size()));
}

TEST_F(Quadro3Db, ADatabaseErrorReachesTheCaller)
{
    auto& att = StatementDatabase::instance().att();
    ds::MemTable t;
    // The group is appended directly here, without runBuilder, so the test has to open the
    // transaction itself. Read-only is enough because the call only queries the database; its rows
    // go to the table in memory.
    fb::Transaction tr(att, fb::Transaction::Mode::SnapshotReadOnly);
    // The filter names a column that does not exist, so Firebird rejects the statement. One bad
    // filter among the five is enough. The fb::Error has to come out of the call: swallowed, it
    // would leave a table without rows that looks like a period without expenses.
    EXPECT_THROW(appendExpenditureGroup(
                     1, 1, QStringLiteral("X"),
                     {QStringLiteral("WHERE (P.NAO_EXISTE = 1) "), QString(), QString(), QString(), QString()}, t, tr,
                     params()),
                 fb::Error);
}

}  // namespace
