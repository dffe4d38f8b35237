// The checks end to end on a small journal of 2025: a clean one gives no finding, and
// each seeded fault added to it is found.
//
// The clean journal and what it makes: CriticasFixture.h.
#include "ChecksFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::checks;
using namespace velmora::checks::fixture;

namespace {

// Gives the first finding with the code, or null when there is none. The pointer goes into the
// caller's vector, so it holds only while that vector lives unchanged.
const Achado* procura(const std::vector<Achado>& achados, const QString& codigo)
{
    for (const Achado& a : achados)
        if (a.codigo == codigo)
            return &a;
    return nullptr;
}

// Joins code and message of each finding, one per line, so that a failed expectation shows what
// the checks did report.
QString lista(const std::vector<Achado>& achados)
{
    QStringList codigos;
    for (const Achado& a : achados)
        codigos << a.codigo + QStringLiteral(" ") + a.mensagem;
    return codigos.join(QLatin1Char('\n'));
}

class CriticasDb : public ::testing::Test {
protected:
    // Runs before each test, so that whatever a test adds to the shared database is not carried
    // into the next one.
    void SetUp() override { cleanJournal(); }
};

TEST_F(CriticasDb, CleanJournalGivesNoFinding)
{
    const auto achados = executaCriticas(StatementDatabase::instance().att(), pedido());
    EXPECT_TRUE(achados.empty()) << lista(achados).toStdString();
}

TEST_F(CriticasDb, CleanJournalInThousandsGivesNoFinding)
{
    Pedido p = pedido();
    // Checks that scaling the amounts down does not by itself create a difference that gets
    // reported.
    p.divisor = 1000;
    const auto achados = executaCriticas(StatementDatabase::instance().att(), p);
    EXPECT_TRUE(achados.empty()) << lista(achados).toStdString();
}

// One fault to add to the clean journal, as revenue rows, expenditure rows, a raw statement or a
// mix of them, with the finding it has to produce.
struct Falha {
    const char* seeded;
    std::vector<JournalRow> receitas;
    std::vector<ExpenseRow> despesas;
    // Null when the rows alone make the fault.
    const char* sql;  // a statement of its own, when the fault cannot be said as a row
    // End of the period the checks are asked for; it is itself the fault in the PERIODO_ABERTO
    // case, which adds nothing to the journal.
    QDate fim;
    const char* codigo;
    Severidade severidade;
    // Empty means the finding must carry no amount, which is different from an amount of zero.
    std::optional<double> valor;
};

// The sign of the expected amount matters. TOTAL_DIARIO is statement minus journal: 9,500 - 10,500
// = -1,000, and 0 - 80,000 = -80,000. MINIMO_15 is what is missing, as a positive number: 15 % of
// 1,000,000 is 150,000, less 130,000 applied leaves 20,000. The cancelled commitment is passed as
// a debit, which lowers the balance of 622130100 below zero.
const Falha kFalhas[] = {
    {"collected 1,000.00 on tax code 11180111, in no Quadro 1 group (named, so only that is told)",
     {{"unmapped tax 1,000", kFeb10, "621200000", 0, "0", "1000.00", "11180111"}},
     {},
     "INSERT INTO RECTAB (CODRE, CODRENUMERO, NOMRE) VALUES ('1118.01.11.00', '1118011100', 'OUTRO')",
     kFeb28,
     "RECEITA_FORA_Q1",
     Severidade::Aviso,
     1000.0},
    {"an entry of 700.00 without IE",
     {},
     {},
     "INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE) "
     "VALUES ('2025-02-10', '621200000', NULL, 0, 700, '11130311')",
     kFeb28,
     "IE_NULO",
     Severidade::Erro,
     700.0},
    {"collected 2,500.00 on 11130321 (taxes row) with no RECTAB name",
     {{"tax without a name 2,500", kFeb10, "621200000", 0, "0", "2500.00", "11130321"}},
     {},
     nullptr,
     kFeb28,
     "RECEITA_SEM_NOME",
     Severidade::Aviso,
     2500.0},
    {"R1 collects 200,000.00 more: base 1,000,000, minimum 150,000, applied 130,000",
     {{"R1 collected 200,000 more", kFeb10, "621200000", 0, "0", "200000.00", "11130311"}},
     {},
     nullptr,
     kFeb28,
     "MINIMO_15",
     Severidade::Erro,
     20000.0},
    {"the period ends in March; the journal's last entry is of February",
     {},
     {},
     nullptr,
     QDate(2025, 3, 31),
     "PERIODO_ABERTO",
     Severidade::Erro,
     std::nullopt},
    {"5,000.00 committed on ficha 2, subfunction 362, left out of Quadro 3",
     {},
     {despesa("ficha 2 committed 5,000", kJan20, "622130100", "0", "5000.00", 2)},
     nullptr,
     kFeb28,
     "DESPESA_FORA_Q3",
     Severidade::Aviso,
     5000.0},
    {"3,000.00 committed on ficha 1 with source 07, which has no FONGRUPO row",
     {},
     {despesa("source 07 committed 3,000", kJan20, "622130100", "0", "3000.00", 1, "07")},
     nullptr,
     kFeb28,
     "FONTE_SEM_GRUPO",
     Severidade::Aviso,
     3000.0},
    {"an entry dated 31.12.2024 in the 2025 journal",
     {{"last year's entry, no amount", QDate(2024, 12, 31), "111111111", 0, "0", "0"}},
     {},
     nullptr,
     kFeb28,
     "DATA_FORA_EXERCICIO",
     Severidade::Aviso,
     std::nullopt},
    {"Quadro 2: SUS transfer 17135001 (source 02, group 300) collected 10,000.00 with a 500.00 credit on "
     "deduction account 621320000; the statement deducts 500 (9,500), the journal adds it (10,500)",
     {{"linked collected 10,000", kFeb10, "621200000", 0, "0", "10000.00", "17135001", "02", "300", "001"},
      {"deduction booked as a credit 500", kFeb10, "621320000", 0, "0", "500.00", "17135001", "02", "300", "001"}},
     {},
     nullptr,
     kFeb28,
     "TOTAL_DIARIO",
     Severidade::Erro,
     -1000.0},
    {"Quadro 2: a forecast of 80,000.00 on 17135001 (source 02, group 300) with a NULL credit; the statement's "
     "debit-minus-credit of that row is NULL and its forecast 0, the journal's is 80,000",
     {},
     {},
     "INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, VINGRUPO, VINCODIGO) "
     "VALUES ('2025-01-03', '521110100', 0, 80000, NULL, '17135001', '02', '300', '001')",
     kFeb28,
     "TOTAL_DIARIO",
     Severidade::Erro,
     -80000.0},
    {"E1 loses 200,000.00 of commitment: committed 150,000 - 200,000 = -50,000",
     {},
     {despesa("E1 commitment cancelled 200,000", kJan20, "622130100", "200000.00", "0")},
     nullptr,
     kFeb28,
     "SALDO_NEGATIVO",
     Severidade::Aviso,
     -50000.0},
};

TEST_F(CriticasDb, EachSeededFaultIsFound)
{
    auto& db = StatementDatabase::instance();
    for (const Falha& f : kFalhas) {
        SCOPED_TRACE(f.seeded);
        // SetUp ran only once for the whole table, so the journal is rewritten for each row;
        // otherwise the faults would pile up and a finding could come from an earlier row.
        cleanJournal();
        db.insertJournal(f.receitas);
        insertExpenses(db.att(), f.despesas);
        // Runs after the rows and before the checks. In the first case it names the tax code of
        // the row just inserted, so that the missing name is not reported as well.
        if (f.sql)
            db.att().execute(QString::fromLatin1(f.sql));
        const auto achados = executaCriticas(db.att(), pedido(f.fim));
        // Looks for the expected code only, so a fault may bring other findings along.
        const Achado* a = procura(achados, QString::fromLatin1(f.codigo));
        ASSERT_NE(a, nullptr) << lista(achados).toStdString();
        EXPECT_EQ(a->severidade, f.severidade);
        // Looks at the whole list, not just this finding: a fault expected as a warning must not
        // come with an error of any other code.
        EXPECT_EQ(temErro(achados), f.severidade == Severidade::Erro);
        // Presence is compared first and stops the test on a mismatch, so both values exist when
        // they are dereferenced below.
        ASSERT_EQ(a->valor.has_value(), f.valor.has_value());
        if (f.valor)
            EXPECT_DOUBLE_EQ(*a->valor, *f.valor);
    }
}

// In thousands a message names the unit instead of "R$": R1 collects 200,000.00 more,
// so the base is 1,000,000.00 (R1 700,000 + R2 200,000 + R3 100,000), the minimum
// 150.00 thousand, E1's liquidated 130.00 thousand, 20.00 thousand missing.
TEST_F(CriticasDb, AmountsInThousandsAreCaptionedWithTheUnit)
{
    auto& db = StatementDatabase::instance();
    db.insertJournal({{"R1 collected 200,000 more", kFeb10, "621200000", 0, "0", "200000.00", "11130311"}});
    Pedido p = pedido();
    p.divisor = 1000;
    const auto achados = executaCriticas(db.att(), p);
    const Achado* a = procura(achados, QStringLiteral("MINIMO_15"));
    ASSERT_NE(a, nullptr) << lista(achados).toStdString();
    // The amount itself is scaled, not just its text: 150.00 - 130.00 = 20.00 thousand.
    EXPECT_DOUBLE_EQ(*a->valor, 20.0);
    EXPECT_TRUE(a->mensagem.contains(QStringLiteral("faltam 20,00 (R$ 1000) para o mínimo de 150,00 (R$ 1000)")))
        << a->mensagem.toStdString();
    for (const Achado& x : achados) {
        // Fails a message that has "R$ 1" but not the unit, such as one saying "R$ 150,00". The
        // second condition is needed because the unit "(R$ 1000)" contains "R$ 1" too.
        EXPECT_FALSE(x.mensagem.contains(QStringLiteral("R$ 1")) && !x.mensagem.contains(QStringLiteral("(R$ 1000)")))
            << x.mensagem.toStdString();
    }
}

}  // namespace
