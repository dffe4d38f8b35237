// Quadro 5 end to end from journal rows: revenues for the Quadro 1 base and
// expenditures for the Quadro 3 rows. Each journal row says what it makes.
//
// Up to 31.03.2025 the base is 1,000,000.00 forecast and 800,000.00 collected:
//   own taxes        600,000.00 / 500,000.00   (Quadro 1 row 2)
//   federal          250,000.00 / 200,000.00   (row 31)
//   state            150,000.00 / 100,000.00   (row 40)
// Expenditures (function 10):
//   E1 301 3.3.90.39.00 source 01/310  updated 200,000  committed 150,000  liquidated 100,000  paid 80,000
//   E2 301 3.1.90.01.01 source 01/310  updated  50,000  40,000 each         (retirement, counted and deducted)
//   E3 302 3.1.90.01.02 source 01/370  updated  12,000  10,000 each         (370: deducted only)
//   E4 301 3.1.90.03.01 source 01/310  updated   7,000   6,000 each         (pension, counted and deducted)
//   E5 301 3.3.90.39.00 source 05/310  updated  99,999  99,999 committed    (not own resources: nowhere)
//   E6 128 3.3.90.39.00 source 01/310  updated  30,000  22,000 each         (atypical subfunction)
#include "ExpenditureFixture.h"
#include "RunBuilder.h"
#include "statements/AplicacaoMinima.h"
#include "statements/ReceitasImpostos.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace velmora;
using namespace velmora::statements;
using namespace velmora::statements::fixture;

namespace {

// The dates are staggered so that the end of the period picks the situation. Appropriations fall
// on 2 January, the revenue forecast on 3 January, execution mostly on 20 January and collection
// on 10 February. A period ending on 2 January therefore has expenditure but no base, and one
// ending on 31 January has a forecast but no collection.
const QDate kJan2(2025, 1, 2);
const QDate kJan3(2025, 1, 3);
const QDate kJan20(2025, 1, 20);
const QDate kFeb10(2025, 2, 10);

// Forecasts are debits on 521110100 and collections are credits on 621200000. The last column, the
// revenue code, decides which of the three revenue rows an entry reaches.
const std::vector<JournalRow> kReceitas = {
    {"own taxes forecast 600,000", kJan3, "521110100", 0, "600000.00", "0", "111303110"},
    {"own taxes collected 500,000", kFeb10, "621200000", 0, "0", "500000.00", "111303110"},
    {"federal transfers forecast 250,000", kJan3, "521110100", 0, "250000.00", "0", "171151110"},
    {"federal transfers collected 200,000", kFeb10, "621200000", 0, "0", "200000.00", "171151110"},
    {"state transfers forecast 150,000", kJan3, "521110100", 0, "150000.00", "0", "172150010"},
    {"state transfers collected 100,000", kFeb10, "621200000", 0, "0", "100000.00", "172150010"},
};

// The leading number is what the expense rows pass as ficha. E1 and E5 have the same
// classification here; what separates them is the source, 01 or 05, given on the expense rows.
const std::vector<Ficha> kFichas = {
    {1, "10", "301", "3.3.90.39.00", "90"},  // E1
    {2, "10", "301", "3.1.90.01.01", "90"},  // E2
    {3, "10", "302", "3.1.90.01.02", "90"},  // E3
    {4, "10", "301", "3.1.90.03.01", "90"},  // E4
    {5, "10", "301", "3.3.90.39.00", "90"},  // E5
    {6, "10", "128", "3.3.90.39.00", "90"},  // E6
};

// Source 01 with group 310 is the default because most entries are own resources; E3 and E5
// override it.
ExpenseRow linha(const char* what, QDate d, const char* balco, const char* debit, const char* credi, int ficha,
                 const char* fongrupo = "01", const char* vingrupo = "310")
{
    ExpenseRow r{what, d, balco, debit, credi};
    r.ficha = ficha;
    r.fongrupo = fongrupo;
    r.vingrupo = vingrupo;
    return r;
}

// Committed, liquidated and paid the same amount on 20.01.2025.
std::vector<ExpenseRow> executa(const char* what, const char* valor, int ficha, const char* fongrupo = "01",
                                const char* vingrupo = "310")
{
    // Each step credits the next account and debits the one before, so only 622130400 keeps a
    // balance. Committed, liquidated and paid then each come to valor. Without the two debits,
    // committed would count valor three times and liquidated twice.
    return {linha(what, kJan20, "622130100", "0", valor, ficha, fongrupo, vingrupo),
            linha(what, kJan20, "622130100", valor, "0", ficha, fongrupo, vingrupo),
            linha(what, kJan20, "622130300", "0", valor, ficha, fongrupo, vingrupo),
            linha(what, kJan20, "622130300", valor, "0", ficha, fongrupo, vingrupo),
            linha(what, kJan20, "622130400", "0", valor, ficha, fongrupo, vingrupo)};
}

std::vector<ExpenseRow> despesas()
{
    // E1 is written out by hand because its stages differ. Committed sums all its accounts:
    // 150,000 - 100,000 + 100,000 - 80,000 + 80,000 = 150,000. Liquidated is 100,000 - 80,000 +
    // 80,000 = 100,000, and paid is 80,000. Its commitment is dated 2 January so that the shortest
    // period already shows an executed amount.
    std::vector<ExpenseRow> rows = {
        linha("E1 updated 200,000", kJan2, "522110100", "200000.00", "0", 1),
        linha("E1 committed 150,000", kJan2, "622130100", "0", "150000.00", 1),
        linha("E1 liquidation", kJan20, "622130100", "100000.00", "0", 1),
        linha("E1 liquidated 100,000", kJan20, "622130300", "0", "100000.00", 1),
        linha("E1 payment", kJan20, "622130300", "80000.00", "0", 1),
        linha("E1 paid 80,000", kJan20, "622130400", "0", "80000.00", 1),
        linha("E2 updated 50,000", kJan2, "522110100", "50000.00", "0", 2),
        linha("E3 updated 12,000", kJan2, "522110100", "12000.00", "0", 3, "01", "370"),
        linha("E4 updated 7,000", kJan2, "522110100", "7000.00", "0", 4),
        linha("E5 updated 99,999", kJan2, "522110100", "99999.00", "0", 5, "05"),
        linha("E5 committed 99,999", kJan20, "622130100", "0", "99999.00", 5, "05"),
        linha("E6 updated 30,000", kJan2, "522110100", "30000.00", "0", 6),
    };
    // These four go through all stages with a single amount. The vectors in the braced list live
    // until the loop ends, so the reference stays valid while rows are copied.
    for (const auto& bloco : {executa("E2 40,000 committed, liquidated, paid", "40000.00", 2),
                              executa("E3 10,000 committed, liquidated, paid", "10000.00", 3, "01", "370"),
                              executa("E4 6,000 committed, liquidated, paid", "6000.00", 4),
                              executa("E6 22,000 committed, liquidated, paid", "22000.00", 6)})
        rows.insert(rows.end(), bloco.begin(), bloco.end());
    return rows;
}

using Opt = std::optional<double>;

// The optional members are columns that may be null in the result. The plain amounts are expected
// in each of the four rows, as 0 when nothing was executed.
struct LinhaC {
    Opt dotacao, dotacaoPer;
    double empenhado;
    Opt empenhadoPer;
    double liquidado;
    Opt liquidadoPer;
    double pago;
    Opt pagoPer;
};

// One period and unit with the expected contents of the three boxes. The divisor scales amounts
// but not percentages, which is why the first two cases share the same percentages.
struct Caso {
    const char* quando;
    QDate dataFim;
    int divisor;
    double a[3][2];  // VALOR1, VALOR2 of the three revenue rows
    double b[2];
    LinhaC c[4];
};

// Stands for a column that must be null; an expected zero is written as 0.
const Opt N = std::nullopt;

// In the first row E2 and E4 count for execution but not for appropriation: 200,000 + 30,000 =
// 230,000 against 150,000 + 40,000 + 6,000 + 22,000 = 218,000. E3 is missing from both, yet its
// 10,000 is in the retirement deduction of 50,000. The net is 162,000, or 20.25 percent of
// 800,000.
const Caso kCasos[] = {
    {"whole quarter",
     QDate(2025, 3, 31),
     1,
     {{600000, 500000}, {250000, 200000}, {150000, 100000}},
     {150000, 120000},
     {
         // E1 + E6 appropriation; E1 + E2 + E4 + E6 execution; of 1,000,000 and 800,000
         {230000, 23.00, 218000, 27.25, 168000, 21.00, 148000, 18.50},
         // retirement: E2 + E3
         {N, N, 50000, 6.25, 50000, 6.25, 50000, 6.25},
         // pension: E4
         {N, N, 6000, 0.75, 6000, 0.75, 6000, 0.75},
         // net: 218,000 - 50,000 - 6,000 and so on
         {N, N, 162000, 20.25, 112000, 14.00, 92000, 11.50},
     }},
    {"whole quarter in R$ 1000",
     QDate(2025, 3, 31),
     1000,
     {{600, 500}, {250, 200}, {150, 100}},
     {150, 120},
     {
         {230, 23.00, 218, 27.25, 168, 21.00, 148, 18.50},
         {N, N, 50, 6.25, 50, 6.25, 50, 6.25},
         {N, N, 6, 0.75, 6, 0.75, 6, 0.75},
         {N, N, 162, 20.25, 112, 14.00, 92, 11.50},
     }},
    {"January: forecast but nothing collected",
     QDate(2025, 1, 31),
     1,
     {{600000, 0}, {250000, 0}, {150000, 0}},
     {150000, 0},
     {
         {230000, 23.00, 218000, N, 168000, N, 148000, N},
         {N, N, 50000, N, 50000, N, 50000, N},
         {N, N, 6000, N, 6000, N, 6000, N},
         {N, N, 162000, N, 112000, N, 92000, N},
     }},
    {"2 January: no forecast, no collection, E1 committed",
     QDate(2025, 1, 2),
     1,
     {{0, 0}, {0, 0}, {0, 0}},
     {0, 0},
     {
         {230000, N, 150000, N, 0, N, 0, N},
         {N, N, 0, N, 0, N, 0, N},
         {N, N, 0, N, 0, N, 0, N},
         {N, N, 150000, N, 0, N, 0, N},
     }},
};

// Tells null from zero. A null QVariant converts to 0.0, so comparing the numbers alone would
// accept an empty column where 0 is expected.
void expectValor(const ds::MemTable& t, int i, const char* campo, const Opt& esperado)
{
    const QVariant v = t.valueAt(i, QString::fromLatin1(campo));
    if (!esperado) {
        EXPECT_TRUE(v.isNull()) << campo << " = " << v.toDouble();
        return;
    }
    // On failure this leaves only the helper; the calling test goes on with its next column.
    ASSERT_FALSE(v.isNull()) << campo;
    EXPECT_DOUBLE_EQ(v.toDouble(), *esperado) << campo;
}

// The rows are loaded once and shared by the tests of this suite, so a test that changes the
// journal has to restore it before it ends.
class Quadro5Db : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto& db = StatementDatabase::instance();
        // Clearing comes ahead of the inserts, so that expenditure left by another suite does not
        // add to the sums expected here.
        clearExpenditure(db.att());
        db.insertJournal(kReceitas);
        insertFichas(db.att(), kFichas);
        insertExpenses(db.att(), despesas());
    }
};

TEST_F(Quadro5Db, BaseMinimumAndApplicationFromTheJournal)
{
    auto& att = StatementDatabase::instance().att();
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.quando);
        const QuadroParams params{QDate(2025, 1, 1), caso.dataFim, caso.divisor};
        ds::MemTable a, b, c;
        // Read immediately before the build and compared immediately after it. The separate Quadro
        // 1 build further down must stay below that check, or its statements would be counted too.
        // The expected 8 is 2 for Quadro 1 plus 6 for Quadro 3.
        const auto antes = fb::executedStatementCount();
        runBuilder(&buildAplicacaoMinima, att, params, a, b, c);
        // Quadro 1 once (one scan of the journal and the names), Quadro 3 once (one scan,
        // the appropriation lines and four name tables; the commitments are not read, as
        // every entry here carries its function, subfunction and classification).
        EXPECT_EQ(fb::executedStatementCount() - antes, 8u);

        const char* titulosA[] = {"Próprias", "Transferências da União", "Transferências do Estado"};
        ASSERT_EQ(a.recordCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // Own taxes have order 1 and the two transfer rows share order 2; the same pattern
            // returns in box C, where the last three rows share 2.
            EXPECT_EQ(a.valueAt(i, "ORDEM").toInt(), i == 0 ? 1 : 2);
            EXPECT_EQ(a.valueAt(i, "GRUPO").toString(), QStringLiteral("RECEITAS DE IMPOSTOS"));
            EXPECT_EQ(a.valueAt(i, "SUBGRUPO").toString(), QStringLiteral("RECEITAS"));
            EXPECT_EQ(a.valueAt(i, "TITULO").toString(), QString::fromUtf8(titulosA[i]));
            EXPECT_DOUBLE_EQ(a.valueAt(i, "VALOR1").toDouble(), caso.a[i][0]) << i;
            EXPECT_DOUBLE_EQ(a.valueAt(i, "VALOR2").toDouble(), caso.a[i][1]) << i;
        }

        ASSERT_EQ(b.recordCount(), 1);
        EXPECT_EQ(b.valueAt(0, "ORDEM").toInt(), 1);
        EXPECT_EQ(b.valueAt(0, "GRUPO").toString(), QStringLiteral("APLICAÇÃO MÍNIMA CONSTITUCIONAL"));
        EXPECT_EQ(b.valueAt(0, "COLUNA1").toString(), QStringLiteral("Para o Exercício (Prev. Atualizada)"));
        EXPECT_EQ(b.valueAt(0, "COLUNA2").toString(), QStringLiteral("Até o Período (Arrecadação)"));
        // 15 percent of the sum of the three revenue rows above: 600,000 + 250,000 + 150,000 gives
        // 150,000 for the forecast column.
        EXPECT_DOUBLE_EQ(b.valueAt(0, "VALOR1").toDouble(), caso.b[0]);
        EXPECT_DOUBLE_EQ(b.valueAt(0, "VALOR2").toDouble(), caso.b[1]);
        // The bases B hands to C: the unit's totals of Quadro 1 row 50.
        ds::MemTable quadro1, minimo;
        runBuilder(&buildReceitasImpostos, att, params, quadro1);
        // Takes a finished Quadro 1 table, fills the table of the minimum and returns the two
        // totals it was based on.
        const q5::BasesReceita bases = buildMinimoConstitucional(quadro1, minimo);
        // With divisor 1000 the expected base is 600 + 250 + 150 = 1000, so the bases are in the
        // unit of the request. Expenditure is in that unit too, and the percentages do not change.
        EXPECT_DOUBLE_EQ(bases.prevAtual, caso.a[0][0] + caso.a[1][0] + caso.a[2][0]);
        EXPECT_DOUBLE_EQ(bases.acumulado, caso.a[0][1] + caso.a[1][1] + caso.a[2][1]);

        const char* titulosC[] = {"DESP. TOTAL C/ REC. PRÓPRIOS", "(-) Despesas com Aposentadoras - (3190.01)",
                                  "(-) Despesas com Pensões - (3190.03)", "DESPESA LÍQUIDA DA SAÚDE"};
        const char* subgruposC[] = {"DESPESAS", "DEDUÇÕES", "DEDUÇÕES", "DESPESA LÍQUIDA"};
        ASSERT_EQ(c.recordCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(titulosC[i]);
            const LinhaC& e = caso.c[i];
            EXPECT_EQ(c.valueAt(i, "QUADRO").toInt(), 5);
            EXPECT_EQ(c.valueAt(i, "ORDEM").toInt(), i == 0 ? 1 : 2);
            EXPECT_EQ(c.valueAt(i, "GRUPO").toString(), QStringLiteral("APURAÇÃO DA APLICAÇÃO"));
            EXPECT_EQ(c.valueAt(i, "SUBGRUPO").toString(), QString::fromUtf8(subgruposC[i]));
            EXPECT_EQ(c.valueAt(i, "TITULO").toString(), QString::fromUtf8(titulosC[i]));
            expectValor(c, i, "DOTACAO", e.dotacao);
            expectValor(c, i, "DOTACAO_PER", e.dotacaoPer);
            expectValor(c, i, "EMPENHADO", e.empenhado);
            expectValor(c, i, "EMPENHADO_PER", e.empenhadoPer);
            expectValor(c, i, "LIQUIDADO", e.liquidado);
            expectValor(c, i, "LIQUIDADO_PER", e.liquidadoPer);
            expectValor(c, i, "PAGO", e.pago);
            expectValor(c, i, "PAGO_PER", e.pagoPer);
        }
    }
}

// Pins names, order and sizes as name:size text, so a moved or resized column fails as one
// readable difference.
TEST_F(Quadro5Db, ResultFieldsInOrder)
{
    auto& att = StatementDatabase::instance().att();
    const QuadroParams params{QDate(2025, 1, 1), QDate(2025, 3, 31), 1};
    ds::MemTable a, b, c;
    runBuilder(&buildAplicacaoMinima, att, params, a, b, c);
    auto nomes = [](const ds::MemTable& t) {
        QStringList n;
        for (const auto& f : t.fields())
            n << f.name + u':' + QString::number(f.size);
        return n.join(u',');
    };
    EXPECT_EQ(nomes(a), "ORDEM:0,GRUPO:80,SUBGRUPO:80,TITULO:80,VALOR1:0,VALOR2:0");
    EXPECT_EQ(nomes(b), "ORDEM:0,GRUPO:80,COLUNA1:80,COLUNA2:80,VALOR1:0,VALOR2:0");
    EXPECT_EQ(nomes(c), "QUADRO:0,ORDEM:0,GRUPO:255,SUBGRUPO:255,TITULO:255,DOTACAO:0,DOTACAO_PER:0,"
                        "EMPENHADO:0,EMPENHADO_PER:0,LIQUIDADO:0,LIQUIDADO_PER:0,PAGO:0,PAGO_PER:0");
}

// Every row of every table as text, for comparing two builds.
QString tablesText(const StatementTables& tables)
{
    // Writes the name of a table before its rows, so an empty table still leaves a trace and rows
    // cannot pass from one table to another unnoticed.
    QString text;
    for (const auto& [name, table] : tables.entries()) {
        QStringList fields;
        for (const auto& f : table->fields())
            fields << f.name;
        text += name + QLatin1Char('\n');
        for (int i = 0; i < table->recordCount(); ++i)
            text += describeRow(*table, i, fields) + QLatin1Char('\n');
    }
    return text;
}

TEST_F(Quadro5Db, BoxesAAndCSeeTheDatabaseAsItWasWhenTheBuildBegan)
{
    auto& att = StatementDatabase::instance().att();
    const QuadroParams params{QDate(2025, 1, 1), QDate(2025, 3, 31), 1};
    // Goes through the registered definition, whose build function can be called with a
    // transaction chosen by the test.
    const StatementDef& def = statementDef(5);
    StatementTables before(def);
    runBuilder(def.build, att, params, before);

    // Another workstation posts a collection of 1,000.00 (own taxes, row 2) while the
    // build's snapshot is open: the build must not count it in box A nor in the bases of C.
    fb::Transaction snapshot(att, fb::Transaction::Mode::SnapshotReadOnly);
    {
        // The posting needs an attachment of its own, as it has to be independent of the open
        // snapshot. The block closes that attachment before the build begins.
        fb::Attachment other = fb::Attachment::attach(att.params());
        // Account 621200000 with code 111303110 is what the own taxes collection of 500,000 uses,
        // so a build that saw this row would change both box A and the collected base.
        other.execute(QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE) "
                                     "VALUES ('2025-02-11', '621200000', 0, 0, 1000.00, '111303110')"));
    }
    StatementTables during(def);
    // Called directly on the open snapshot: a fresh transaction started at this point would see
    // the new row.
    def.build(snapshot, params, during);
    snapshot.commit();
    EXPECT_EQ(tablesText(during), tablesText(before));

    // A build that starts afterwards sees it: 500,000.00 + 1,000.00 collected own taxes.
    StatementTables after(def);
    runBuilder(def.build, att, params, after);
    EXPECT_DOUBLE_EQ(after.table(QStringLiteral("QUADRO5A")).valueAt(0, "VALOR2").toDouble(), 501000.00);
    // No other row has this date, so the delete removes just the extra posting. The later tests
    // depend on the original journal.
    att.execute(QStringLiteral("DELETE FROM CONDIA_TCE WHERE DATAE = '2025-02-11'"));
}

TEST_F(Quadro5Db, TwoStatementsBuildAtOnceInOneProcess)
{
    auto& att = StatementDatabase::instance().att();
    // The journal's last entry is in February: the check lets February's end through.
    const QuadroParams params{QDate(2025, 1, 1), QDate(2025, 2, 28), 1000};
    // The reference texts are built one after the other on the shared attachment, before any
    // thread starts.
    QString expected[2];
    // Quadro 5 builds Quadro 3 as part of its work, so the two threads run the same builder at the
    // same time, which is where shared state would show.
    const int numeros[2] = {5, 3};
    for (int i = 0; i < 2; ++i)
        expected[i] = tablesText(buildStatement(att, statementDef(numeros[i]), params));

    // One slot for each thread. A thread writes only at its own index and the slots are read after
    // the joins, so no lock is needed.
    QString got[2];
    std::exception_ptr failures[2];
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference and outlives them thanks to the joins below.
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // An exception that left the thread function would end the process through
            // std::terminate, so it is stored and reported after the join.
            try {
                // Each thread opens its own connection and does not share att for its queries.
                fb::Attachment own = fb::Attachment::attach(att.params());
                // Repeating the build lengthens the time the two threads overlap; got keeps the
                // text of the last round.
                for (int round = 0; round < 3; ++round)
                    got[i] = tablesText(buildStatement(own, statementDef(numeros[i]), params));
            } catch (...) {
                failures[i] = std::current_exception();
            }
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(failures[i]) << numeros[i];
        EXPECT_EQ(got[i], expected[i]) << numeros[i];
    }
}

}  // namespace

// `--quadro todos`: Quadro 5 takes the Quadros 1 and 3 of the request, built once,
// and its three tables are those of a Quadro 5 built alone.
TEST_F(Quadro5Db, TakesTheQuadros1And3OfTheRequest)
{
    auto& att = StatementDatabase::instance().att();
    for (const int divisor : {1, 1000}) {
        SCOPED_TRACE(divisor);
        // Ending in January also brings the empty percentages into the comparison, as nothing has
        // been collected by then.
        const QuadroParams params{QDate(2025, 1, 1), QDate(2025, 1, 31), divisor};  // the journal reaches January
        const StatementTables alone = buildStatement(att, statementDef(5), params);

        // Quadros 1 and 3 must be built with this object before Quadro 5, which then takes their
        // results from it.
        SharedBuilds shared;
        const StatementTables q1 = buildStatement(att, statementDef(1), params, {}, &shared);
        const StatementTables q3 = buildStatement(att, statementDef(3), params, {}, &shared);
        // Taken after the first two builds, so that only the statements of Quadro 5 itself are
        // counted.
        const auto antes = fb::executedStatementCount();
        const StatementTables q5 = buildStatement(att, statementDef(5), params, {}, &shared);
        EXPECT_EQ(fb::executedStatementCount() - antes, 1u) << "the journal check only";

        for (const char* name : {"QUADRO5A", "QUADRO5B", "QUADRO5C"}) {
            const ds::MemTable& a = alone.table(QLatin1String(name));
            const ds::MemTable& b = q5.table(QLatin1String(name));
            // Equal row counts have to hold before b is read with the row numbers of a.
            ASSERT_EQ(a.recordCount(), b.recordCount()) << name;
            for (int r = 0; r < a.recordCount(); ++r)
                for (const auto& f : a.fields())
                    EXPECT_EQ(a.valueAt(r, f.name), b.valueAt(r, f.name))
                        << name << " row " << r << " " << f.name.toStdString();
        }
    }
}
