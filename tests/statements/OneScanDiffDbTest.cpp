// The one-scan path against the literal stage queries, its reference: seeded random
// journals whose codes are drawn from every list the builders use, plus noise (codes
// of no list, trailing blanks, NULL amounts, NULL modality, NULL IE, empty
// classifications, missing appropriation lines and commitments), built for several
// end dates and both units; every result table must be identical, row by row and
// field by field, in order.
#include "JournalFixture.h"
#include "statements/AplicacaoMinima.h"
#include "statements/DespesasSaude.h"
#include "statements/ReceitasImpostos.h"
#include "statements/ReceitasVinculadas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace velmora;
using namespace velmora::statements;
using velmora::statements::fixture::StatementDatabase;

namespace {

// All random choices for one journal come from a single engine, so the seed and the order of the
// calls fix the whole data set. Adding, removing or moving one draw shifts every later one and
// gives each seed a different journal, which can also move the row counts that the tests require.
class Draw {
public:
    explicit Draw(unsigned seed) : rng_(seed) {}
    // Yields 0 to n - 1, so n must be at least 1: with 0 the distribution would get the range 0 to
    // -1, which is undefined.
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // True for draws below the percentage: chance(8) holds for 0 to 7 out of 0 to 99, chance(0)
    // never and chance(100) always.
    bool chance(int percent) { return upTo(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& v)
    {
        // The list must not be empty. Each position is equally likely, so repeating an entry
        // raises its weight. The result refers into the list, which has to outlive its use.
        return v[static_cast<size_t>(upTo(static_cast<int>(v.size())))];
    }

private:
    std::mt19937 rng_;
};

// A null pointer becomes a default fb::Value, which is how a nullptr entry in the lists below ends
// up as NULL in the tables. An empty string is not null and stays a text.
fb::Value text(const char* s)
{
    if (!s)
        return {};
    return QString::fromLatin1(s);
}

// Codes of every list the builders use (accounts, revenue prefixes of Quadros 1 and 2,
// sources, linked groups, subfunctions, classifications), with noise.
const std::vector<const char*> kAccounts = {
    "521110101", "521120101", "521210101", "521210301", "521199999", "521300000",  "621200000", "621200000 ",
    "621300000", "621310100", "621310200", "621100000", "522110100", "522110100 ", "522110200", "522120101",
    "522130100", "622130100", "622130300", "622130400", "622130301", "622130401",  "622130500", "853210000",
    "853220000", "853230000", "853240000", "853100000", "111111111", "62213",
};
const std::vector<const char*> kRevenues = {
    // Quadro 1 prefixes, as they are and followed by detail digits
    "11130311", "1113031101", "11130321", "11125001", "1112500101", "11125301", "11145111", "11120111", "11130313",
    "11125003", "11120113", "1112011301", "11130312", "11130318", "11125008", "11145117", "11120128", "1112012801",
    "17115111", "1711511101", "17115201", "17215001", "17215101", "17295301",
    // Quadro 2 prefixes (6 and 8 digits) and earnings
    "163", "1631", "171350", "17135001", "171351", "17175001", "17235001", "17245001", "17315001", "17320101",
    "17415001", "21125101", "241151", "24115031", "24915001", "1321", "13210011", "1321001101",
    // noise: no list, trailing blank, NULL
    "1999", "11120", "1713", "17135001 ", "11125001 ", nullptr};
// "08" gets no FONGRUPO row in fillTables, so it is a source without a name; "02 " differs from
// "02" by its trailing blank only.
const std::vector<const char*> kSources = {"01", "02", "03", "04", "05", "06", "07", "08", "02 ", nullptr};
const std::vector<const char*> kLinkedGroups = {"300", "301", "310", "311", "312", "313", "320", "351",
                                                "361", "370", "112", "113", "400", "3",   "000", nullptr};
const std::vector<const char*> kLinkedCodes = {"000", "001", "002", "00", "00 ", nullptr};
// The repeats are weights: of six entries three are "10", one is "04" and two are NULL, so half of
// the draws fall on "10".
const std::vector<const char*> kFunctions = {"10", "10", "10", "04", nullptr, nullptr};
const std::vector<const char*> kSubfunctions = {"301", "302", "303", "305", "306", "122", "128",
                                                "300", "307", "361", "368", "369", "30",  nullptr};
const std::vector<const char*> kClassifications = {
    "3.3.90.39.00", "3.3.90.39.00 ", "3.1.90.11.00", "3.1.90.01.01", "3.1.90.03.00", "3.1.90.08.00", "3.3.90.08.00",
    "3.3.90.47.12", "3.3.90.47.10",  "3.3.71.39.00", "3.3.73.39.00", "3.3.74.39.00", "3.3.91.39.44", "3.3.91.39.00",
    "3.1.91.13.10", "3.1.90.86.00",  "3.3.50.43.00", "4.4.90.52.00", "3.3.90.59.00", nullptr,        nullptr};
// Drawn independently of the classification, so a line with 3.3.90.39.00 may carry modality 71.
// The two paths must then agree on which of the two values they follow.
const std::vector<const char*> kModalities = {"90", "71", "73", "74", "91", "50", nullptr};
const std::vector<const char*> kFunctionalCodes = {"10.301.0001.2001", "10.122.0001.2001", "10.368.0001.2001",
                                                   "04.122.0001.2001", "10.302.0002.2002", nullptr};

// Replaces the contents of the shared database with data derived from the seed alone. Name tables,
// appropriation lines and commitments are drawn before the journal, so a change to their number of
// draws changes the journal rows too.
void fillTables(StatementDatabase& db, unsigned seed, int journalRows)
{
    fb::Attachment& att = db.att();
    // The database instance is shared by all tests, so rows left by an earlier seed would mix with
    // the new ones unless every table filled below is emptied first.
    for (const char* table :
         {"CONDIA_TCE", "RECTAB", "FONGRUPO", "VINCODIGO", "DESDIS", "DESPES", "TABCATEC", "TABSUBFUNCAO"})
        att.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    Draw d(seed);
    fb::Transaction tr(att);

    for (const char* code : {"01", "02", "03", "04", "05", "06", "07"})
        tr.execute(QStringLiteral("INSERT INTO FONGRUPO (FONGRUPO, FONGRUPODESC) VALUES (?, ?)"),
                   fb::Params{text(code), QStringLiteral("Fonte ") + QLatin1String(code)});
    // Named "000" codes and groups too: Quadro 3 shows a NULL linked group or code as
    // "000", so such an entry meets the named "000" one on its row.
    for (const auto& [g, c] : std::vector<std::pair<const char*, const char*>>{{"300", "001"},
                                                                               {"301", "002"},
                                                                               {"312", "001"},
                                                                               {"370", "002"},
                                                                               {"310", "000"},
                                                                               {"000", "001"},
                                                                               {"000", "000"}})
        tr.execute(
            QStringLiteral("INSERT INTO VINCODIGO (VINGRUPO, VINCODIGO, VINCODIGONOME) VALUES (?, ?, ?)"),
            fb::Params{text(g), text(c), QStringLiteral("Vinculo %1.%2").arg(QLatin1String(g), QLatin1String(c))});
    // Only some of the drawn subfunctions get a name; 303 or 305, for instance, have none, so both
    // paths must treat a missing name alike.
    for (const char* code : {"301", "302", "122", "128", "368"})
        tr.execute(QStringLiteral("INSERT INTO TABSUBFUNCAO (SUBFUNCAO, FUNCAO, NOME) VALUES (?, '10', ?)"),
                   fb::Params{text(code), QStringLiteral("Subfuncao ") + QLatin1String(code)});
    // The last entry has an empty code, so an empty classification has a name row to meet, unlike
    // a classification such as 3.1.90.03.00, which is drawn but not named here.
    for (const char* code : {"3.3.90.39.00", "3.1.90.11.00", "3.1.90.01.01", "3.3.90.47.12", "3.3.71.39.00", ""})
        tr.execute(QStringLiteral("INSERT INTO TABCATEC (CATEC, NOME) VALUES (?, ?)"),
                   fb::Params{QString::fromLatin1(code), QStringLiteral("Natureza ") + QLatin1String(code)});
    // Revenue names: 10-digit numbers, one number twice, one name missing.
    for (const auto& [codre, numero, nome] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1113.03.11.00.00", "1113031100", "IPTU"},
             {"1112.50.01.00.00", "1112500100", "ITBI"},
             {"1112.50.01.00.01", "1112500100", "ITBI (second row)"},
             {"1711.51.11.01.00", "1711511101", "FPM"},
             {"1713.50.00.00.00", "1713500000", "SUS"},
             {"1713.50.01.00.00", "1713500100", "SUS bloco"},
             {"1321.00.11.00.00", "1321001100", "Rendimentos"},
             {"1721.50.01.00.00", "1721500100", nullptr}})
        tr.execute(QStringLiteral("INSERT INTO RECTAB (CODRE, CODRENUMERO, NOMRE) VALUES (?, ?, ?)"),
                   fb::Params{text(codre), text(numero), text(nome)});

    // Appropriation lines 1..8 and commitments 1..30; the journal also points at
    // line 99 and commitment 999, which do not exist.
    for (int ficha = 1; ficha <= 8; ++ficha)
        tr.execute(QStringLiteral("INSERT INTO DESDIS (FICHA, FUNCAO, SUBFUNCAO, CATEC, MODALIDADE) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   fb::Params{std::int32_t(ficha), text(d.pick(kFunctions)), text(d.pick(kSubfunctions)),
                              d.chance(10) ? fb::Value(QString()) : text(d.pick(kClassifications)),
                              text(d.pick(kModalities))});
    // The line number is always one of the existing 1 to 8. It is drawn apart from the journal's
    // FICHA_DES, so a journal row and its commitment may point at different appropriation lines.
    for (int pkemp = 1; pkemp <= 30; ++pkemp)
        tr.execute(QStringLiteral("INSERT INTO DESPES (PKEMP, FICHA, CATEC, CATEC_ANT, CFPRO_ANT, MODALIDADE) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   fb::Params{std::int64_t(pkemp), std::int32_t(1 + d.upTo(8)),
                              d.chance(10) ? fb::Value(QString()) : text(d.pick(kClassifications)),
                              text(d.pick(kClassifications)), text(d.pick(kFunctionalCodes)),
                              text(d.pick(kModalities))});

    // One prepared insert serves all journal rows. The parameters are positional, so both bind
    // calls below must list their 14 values in exactly this column order.
    fb::Statement insert(tr, QStringLiteral("INSERT INTO CONDIA_TCE (DATAE, BALCO, IE, DEBIT, CREDI, CODRE, FONGRUPO, "
                                            "VINGRUPO, VINCODIGO, CDFUNCAO, CDSUBFUNCAO, CDCATEC, FICHA_DES, PKEMP) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Three of the eight entries are 1, which makes it the commonest IE. The 0 is only a marker
    // and is turned into NULL before the row is bound.
    const std::vector<int> ies = {1, 1, 1, 20, 32, 33, 34, 0};
    // The tests run in turn: 8% NULL, then 30% of the rest zero, then 20% of what remains a
    // half-cent case. A draw of 267 there gives (267 * 10 + 5) * 100 = 267500 hundredths, that is
    // 2,675.00, or 2.675 in thousands, where rounding to two places is a tie.
    auto amount = [&d]() -> fb::Value {
        if (d.chance(8))
            return {};
        if (d.chance(30))
            return fb::Decimal{0, -2};
        // Half-cent cases of R$ 1000 now and then: 2,675.00, 31,395.00, ...
        if (d.chance(20))
            return fb::Decimal{(static_cast<std::int64_t>(d.upTo(40000)) * 10 + 5) * 100, -2};
        // Ordinary amounts are 0 to 4,999,999 hundredths, so 0.00 to 49,999.99.
        return fb::Decimal{static_cast<std::int64_t>(d.upTo(5000000)), -2};
    };
    // A third of the rows share a few dimensions, so that stage groups meet on the
    // row key and differ only in what the key leaves out (the modality of the
    // appropriation line, a NULL against a '000' linked group), and orders tie.
    const std::vector<const char*> denseAccounts = {"522110100", "522120101", "622130100",
                                                    "622130300", "622130400", "853240000"};
    for (int i = 0; i < journalRows; ++i) {
        // Days stop at 28 so that every month gives a valid date. All dates fall in 2025: the
        // December build covers the whole journal, while the earlier end dates leave part of it
        // out.
        const QDate date(2025, 1 + d.upTo(12), 1 + d.upTo(28));
        const int ie = d.pick(ies);
        const fb::Value ieValue = ie == 0 ? fb::Value() : fb::Value(std::int32_t(ie));
        // Dense rows take most of their values from one or two choices, so many of them share
        // source 01, group 310, code 000 and function 10. Widening these choices would make the
        // groups meet less often and weaken the comparison of ties.
        if (d.chance(35)) {
            insert.bind(fb::Params{date, text(d.pick(denseAccounts)), ieValue, amount(), amount(),
                                   text(d.pick(kRevenues)), text(d.chance(80) ? "01" : "02"),
                                   text(d.chance(70) ? "310" : nullptr), text(d.chance(70) ? "000" : nullptr),
                                   text(d.chance(80) ? "10" : nullptr), text(d.chance(70) ? "301" : "122"),
                                   text(d.chance(50) ? "3.3.90.39.00" : nullptr),
                                   d.chance(90) ? fb::Value(std::int32_t(1 + d.upTo(8))) : fb::Value(),
                                   d.chance(50) ? fb::Value(std::int64_t(1 + d.upTo(30))) : fb::Value()});
            insert.execute();
            continue;
        }
        // When false, function, subfunction and classification are all NULL in the journal row,
        // and only FICHA_DES and PKEMP can still lead to them. When true, each may still be NULL
        // through its own list.
        const bool dimensions = d.chance(60);
        insert.bind(fb::Params{
            date, text(d.pick(kAccounts)), ieValue, amount(), amount(), text(d.pick(kRevenues)), text(d.pick(kSources)),
            text(d.pick(kLinkedGroups)), text(d.pick(kLinkedCodes)),
            dimensions ? text(d.pick(kFunctions)) : fb::Value(), dimensions ? text(d.pick(kSubfunctions)) : fb::Value(),
            dimensions ? text(d.pick(kClassifications)) : fb::Value(),
            d.chance(85) ? fb::Value(std::int32_t(d.chance(95) ? 1 + d.upTo(8) : 99)) : fb::Value(),
            d.chance(70) ? fb::Value(std::int64_t(d.chance(95) ? 1 + d.upTo(30) : 999)) : fb::Value()});
        insert.execute();
    }
    // The builds read through a transaction of their own, which sees committed rows only, so the
    // commit must come before any comparison.
    tr.commit();
}

// Both paths into fresh tables; every table of the statement compared.
void expectSameTables(const std::vector<std::pair<QString, ds::MemTable*>>& literal,
                      const std::vector<std::pair<QString, ds::MemTable*>>& oneScan)
{
    // An ASSERT leaves only this function, not its caller, which is why compareBuilds checks for a
    // fatal failure afterwards.
    ASSERT_EQ(literal.size(), oneScan.size());
    for (size_t t = 0; t < literal.size(); ++t) {
        SCOPED_TRACE(literal[t].first.toStdString());
        ds::MemTable& a = *literal[t].second;
        ds::MemTable& b = *oneScan[t].second;
        ASSERT_EQ(a.fieldCount(), b.fieldCount());
        EXPECT_EQ(a.indexFieldNames(), b.indexFieldNames());
        ASSERT_EQ(a.recordCount(), b.recordCount());
        QStringList fields;
        // The names come from the literal table and address both tables, so values are matched by
        // field name and not by column position.
        for (const auto& f : a.fields())
            fields << f.name;
        for (int r = 0; r < a.recordCount(); ++r) {
            for (const QString& f : fields) {
                const QVariant va = a.valueAt(r, f);
                const QVariant vb = b.valueAt(r, f);
                // NULL is compared before the text because a null QVariant converts to an empty
                // string, and a NULL against an empty text would otherwise pass as equal.
                ASSERT_EQ(va.isNull(), vb.isNull())
                    << "row " << r << " field " << f.toStdString()
                    << "\nliteral:  " << fixture::describeRow(a, r, fields).toStdString()
                    << "\none scan: " << fixture::describeRow(b, r, fields).toStdString();
                // Values are compared as text without tolerance, so an amount that differs in its
                // last printed digit fails as well.
                if (!va.isNull())
                    ASSERT_EQ(va.toString(), vb.toString())
                        << "row " << r << " field " << f.toStdString()
                        << "\nliteral:  " << fixture::describeRow(a, r, fields).toStdString()
                        << "\none scan: " << fixture::describeRow(b, r, fields).toStdString();
            }
        }
    }
}

// The period runs from 1 January of the end date's year. Two calls with the same date and divisor
// differ in the path alone, so any difference between the tables comes from the path.
QuadroParams paramsFor(const QDate& fim, int divisor, JournalPath path)
{
    QuadroParams p;
    p.dataInicio = QDate(fim.year(), 1, 1);
    p.dataFim = fim;
    p.divisor = divisor;
    p.path = path;
    return p;
}

// Returns the rows compared, and the statements each path issued, over all builds.
struct Compared {
    // Counts the rows of the literal tables only; the other path has the same number once
    // expectSameTables has passed.
    int rows = 0;
    std::uint64_t literalQueries = 0;
    std::uint64_t scanQueries = 0;
};

// Runs the builder on both paths for four end dates and two divisors, eight builds per path.
// `tables` must cover every index the builder callback uses, since the vectors are sized here and
// passed by reference.
template <class Build>
Compared compareBuilds(fb::Attachment& att, int tables, Build build)
{
    Compared done;
    const QDate ends[] = {QDate(2025, 1, 31), QDate(2025, 3, 31), QDate(2025, 6, 30), QDate(2025, 12, 31)};
    for (const QDate& fim : ends) {
        for (const int divisor : {1, 1000}) {
            SCOPED_TRACE(QStringLiteral("fim %1, R$ %2").arg(fim.toString(Qt::ISODate)).arg(divisor).toStdString());
            std::vector<ds::MemTable> a(static_cast<size_t>(tables)), b(static_cast<size_t>(tables));
            {
                // Both builds run in one read-only snapshot, so they see the same rows. The
                // counter is read right before and after each build, and read again between the
                // two, so that neither path is charged with the other's statements.
                fb::Transaction tr(att, fb::Transaction::Mode::SnapshotReadOnly);
                auto before = fb::executedStatementCount();
                build(tr, paramsFor(fim, divisor, JournalPath::Literal), a);
                done.literalQueries += fb::executedStatementCount() - before;
                before = fb::executedStatementCount();
                build(tr, paramsFor(fim, divisor, JournalPath::OneScan), b);
                done.scanQueries += fb::executedStatementCount() - before;
                tr.commit();
            }
            std::vector<std::pair<QString, ds::MemTable*>> la, lb;
            for (int i = 0; i < tables; ++i) {
                la.emplace_back(QStringLiteral("table %1").arg(i), &a[static_cast<size_t>(i)]);
                lb.emplace_back(QStringLiteral("table %1").arg(i), &b[static_cast<size_t>(i)]);
            }
            expectSameTables(la, lb);
            // Stops at the first difference instead of repeating it for each later build. The
            // statement count is then short of eight builds, so expectCompared may report a second
            // failure that only follows from the first.
            if (::testing::Test::HasFatalFailure())
                return done;
            for (const auto& t : a)
                done.rows += t.recordCount();
        }
    }
    return done;
}

// `statements`: what one build on the one-scan path issues: one journal scan, then
// the name tables it joins in memory.
void expectCompared(const Compared& c, int minRows, std::uint64_t statements)
{
    // Two empty tables would compare as equal, so a minimum of rows guards against a test that
    // passes without comparing anything.
    EXPECT_GE(c.rows, minRows) << "the journals make rows to compare";
    // The 8 is four end dates times two units: with 2 statements per build the total must be 16.
    // Changing either list in compareBuilds means changing this factor and the ones in the tests
    // below.
    EXPECT_EQ(c.scanQueries, 8 * statements) << "the one-scan path reads the journal once";
    std::printf("  %d rows compared; %llu literal statements, %llu one-scan statements\n", c.rows,
                static_cast<unsigned long long>(c.literalQueries), static_cast<unsigned long long>(c.scanQueries));
}

class OneScanDiff : public ::testing::TestWithParam<unsigned> {
protected:
    // Runs before each test, so the four tests of one seed refill the tables and work on the same
    // 700 journal rows.
    void SetUp() override { fillTables(StatementDatabase::instance(), GetParam(), 700); }
    static fb::Attachment& att() { return StatementDatabase::instance().att(); }
};

}  // namespace

// Quadro 1 has nine title rows even for an empty journal, 72 over eight builds, so the minimum of
// 120 can only be met with detail rows.
TEST_P(OneScanDiff, Quadro1)
{
    const Compared c =
        compareBuilds(att(), 1, [](fb::Transaction& tr, const QuadroParams& p, std::vector<ds::MemTable>& t) {
            buildReceitasImpostos(tr, p, t[0]);
        });
    expectCompared(c, 8 * 15, 2);  // the scan, the revenue names
}

TEST_P(OneScanDiff, Quadro2)
{
    const Compared c =
        compareBuilds(att(), 1, [](fb::Transaction& tr, const QuadroParams& p, std::vector<ds::MemTable>& t) {
            buildReceitasVinculadas(tr, p, t[0]);
        });
    expectCompared(c, 8 * 3, 4);  // the scan, sources, linked codes, revenue names
}

TEST_P(OneScanDiff, Quadro3)
{
    const Compared c =
        compareBuilds(att(), 1, [](fb::Transaction& tr, const QuadroParams& p, std::vector<ds::MemTable>& t) {
            buildDespesasSaude(tr, p, t[0]);
        });
    // the scan, appropriation lines, commitments, subfunctions, sources, linked codes, classifications
    expectCompared(c, 8 * 10, 7);
}

// The builder fills three tables, all compared and all counted toward the minimum of 64 rows. The
// 9 statements are the 2 of Quadro 1 plus the 7 of Quadro 3.
TEST_P(OneScanDiff, Quadro5)
{
    const Compared c =
        compareBuilds(att(), 3, [](fb::Transaction& tr, const QuadroParams& p, std::vector<ds::MemTable>& t) {
            buildAplicacaoMinima(tr, p, t[0], t[1], t[2]);
        });
    expectCompared(c, 8 * 8, 9);  // Quadros 1 and 3
}

// Each seed runs all four tests. The number at the end of a test name is the position in this
// list, counted from 0, so "/0" is seed 1.
INSTANTIATE_TEST_SUITE_P(SeededJournals, OneScanDiff, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));
