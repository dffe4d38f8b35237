// The demo database generator against real embedded databases: size, balance,
// reproducibility, the content every statement needs, and refusals.

#include "SuiteDbTestSupport.h"
#include "platform/cipher/TextCipher.h"
#include "suitedb/DemoGenerator.h"
#include "suitedb/SuiteDatabase.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QUuid>

#include <stdexcept>

using velmora::fb::Attachment;
using velmora::suitedb::DemoOptions;
using velmora::testing::count;

namespace {

// A demo database file, removed with the holder.
class DemoFile {
public:
    // The file name carries twelve characters of a new UUID, so tests that hold several demo files
    // at once, or run side by side, do not meet on one path. That matters because
    // createDemoDatabase refuses a path that already exists.
    explicit DemoFile(const DemoOptions& options)
        : path_(velmora::testing::testTmpDir() + QStringLiteral("/demo-")
                + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb"))
    {
        velmora::suitedb::createDemoDatabase(path_, options);
    }
    // Removal goes by path, so attachments from open() have to be closed first. The tests get this
    // by declaring the Attachment after the DemoFile: locals are destroyed in reverse order.
    ~DemoFile() { QFile::remove(path_); }
    // Two holders of one path would both remove the file, the first while the second still needs
    // it, so copying is ruled out.
    DemoFile(const DemoFile&) = delete;
    DemoFile& operator=(const DemoFile&) = delete;

    const QString& path() const { return path_; }
    // Opens a new attachment on each call and hands it to the caller; the holder keeps only the
    // path.
    Attachment open() const
    {
        velmora::fb::ConnectParams p;
        p.database = path_;
        p.user = QStringLiteral("SYSDBA");
        p.password = QStringLiteral("embedded");
        return Attachment::attach(p);
    }

private:
    QString path_;
};

// Sets the row count, the seed and the shared flag and leaves the other options at their defaults.
// The default year matters: the DemoContent tests write 2025 into their date limits. The fixed
// default seed makes a failure repeatable.
DemoOptions demoOptions(qint64 rows, quint32 seed = 20250101, bool shared = false)
{
    DemoOptions o;
    o.journalRows = rows;
    o.seed = seed;
    o.schema.sharedDatabase = shared;
    return o;
}

// Every column of every journal and commitment row, in key order.
QByteArray contentHash(Attachment& att)
{
    // The result is a single digest over four tables, fed in a fixed table order, so two databases
    // can be compared with one equality check.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each query has an ORDER BY because SQL promises no row order without one, and equal
    // databases could then hash differently. RECTAB and DESDIS are hashed by the named columns
    // only, so a difference in another column there goes unnoticed.
    for (const char* sql : {"SELECT * FROM CONDIA_TCE ORDER BY PK_CONDIA_TCE", "SELECT * FROM DESPES ORDER BY PKEMP",
                            "SELECT CODRE, CODRENUMERO, NOMRE, PREVISAO FROM RECTAB ORDER BY CODRE",
                            "SELECT FICHA, VALOR FROM DESDIS ORDER BY FICHA"}) {
        for (const velmora::fb::Row& row : att.query(QString::fromLatin1(sql))) {
            // The separator byte after each value keeps column borders in the digest: without it,
            // "12" followed by "3" would hash the same as "1" followed by "23".
            for (const velmora::fb::Value& v : row.values)
                hash.addData(QByteArray(velmora::fb::toString(v).toUtf8() + '\x1f'));
            // Closes the row, so that values cannot move from one row to the next without changing
            // the digest.
            hash.addData("\n");
        }
    }
    return hash.result();
}

TEST(DemoGenerator, HoldsExactlyTheAskedRowsBalancedWithinTheYear)
{
    // Taken from the generator and not written as a number, so the boundary case follows when the
    // smallest journal changes.
    const qint64 minimum = velmora::suitedb::minimumJournalRows();
    // The smallest size, an odd one (entries have two or three rows) and a larger one.
    for (const qint64 rows : {minimum, minimum + 1, qint64{6001}}) {
        // Names the row count in the failure message, since the same checks run for three sizes.
        SCOPED_TRACE(rows);
        DemoOptions options = demoOptions(rows);
        // Must agree with the date literals in the query below, which count journal rows outside
        // 2024.
        options.year = 2024;
        DemoFile file(options);
        Attachment att = file.open();
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE")), rows);
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE WHERE DATAE < '01.01.2024' "
                                            "OR DATAE > '31.12.2024'")),
                  0);
        // Every entry balances, so the whole journal does.
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM (SELECT NRLAN FROM CONDIA_TCE GROUP BY NRLAN "
                                            "HAVING SUM(DEBIT) <> SUM(CREDI))")),
                  0);
        // Rows point only at commitments and appropriation lines that exist.
        EXPECT_EQ(
            count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE P WHERE P.PKEMP IS NOT NULL AND NOT EXISTS "
                                      "(SELECT 1 FROM DESPES E WHERE E.PKEMP = P.PKEMP)")),
            0);
        // Rows without an appropriation line are skipped first: for a null FICHA_DES the inner
        // comparison is never true, so NOT EXISTS would report each of them as an orphan.
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE P WHERE P.FICHA_DES IS NOT NULL AND NOT "
                                            "EXISTS (SELECT 1 FROM DESDIS D WHERE D.FICHA = P.FICHA_DES)")),
                  0);
        // The load's shortcuts are undone: indexes and key trigger active, writes synchronous.
        EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'CONDIA_TCE' "
                                            "AND RDB$INDEX_INACTIVE = 1")),
                  0);
        // Here count reads a column and not a COUNT(*): the query returns the trigger's own
        // inactive flag, where 0 means active.
        EXPECT_EQ(count(att, QStringLiteral("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                                            "'TBI_CONDIA_TCE'")),
                  0);
        EXPECT_EQ(count(att, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")), 1);
    }
}

// A journal of the current year, as an auditor opens it today: nothing dated later.
TEST(DemoGenerator, TheCurrentYearEndsToday)
{
    // Read once, so that the year option and both queries below work with the same day.
    const QDate today = QDate::currentDate();
    DemoOptions options = demoOptions(velmora::suitedb::minimumJournalRows() + 1);
    // Choosing the running year is what brings in the earlier end date; the rest of the options
    // are the usual ones.
    options.year = today.year();
    DemoFile file(options);
    Attachment att = file.open();
    const velmora::fb::Params todayParam{today};
    // The full row count is still due when little of the year has passed. On 2 January, for
    // instance, all rows have to fit into two days.
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE")), options.journalRows);
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE WHERE DATAE > ?"), todayParam), 0);
    // Commitments have a date column of their own, so a journal that ends today does not prove
    // that they do.
    EXPECT_EQ(count(att, QStringLiteral("SELECT COUNT(*) FROM DESPES WHERE DATAEMP > ?"), todayParam), 0);
}

TEST(DemoGenerator, SameSeedGivesTheSameDatabaseAnotherSeedAnother)
{
    // Two files share seed 7 and the third differs in the seed alone, so a changed digest can only
    // come from the seed.
    DemoFile a(demoOptions(3000, 7));
    DemoFile b(demoOptions(3000, 7));
    DemoFile c(demoOptions(3000, 8));
    Attachment attA = a.open();
    Attachment attB = b.open();
    Attachment attC = c.open();
    const QByteArray hashA = contentHash(attA);
    EXPECT_EQ(hashA, contentHash(attB));
    EXPECT_NE(hashA, contentHash(attC));
    // Another seed changes the content but not the size.
    EXPECT_EQ(count(attC, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE")), 3000);
}

TEST(DemoGenerator, SharedVariantTagsEveryRowWithTheEntityNumber)
{
    // The third argument turns on the shared layout, in which the tables below have a DB column.
    DemoFile file(demoOptions(3000, 11, true));
    Attachment att = file.open();
    EXPECT_EQ(count(att, QStringLiteral("SELECT NROSCRIPT FROM VERSAO")), 15344);
    for (const char* table : {"CONDIA_TCE", "DESPES", "DESDIS", "RECTAB", "CADCLI", "TABEMPRESA", "SENHA",
                              "CONFIG_VORN", "LOGO", "AUTORCAM"}) {
        SCOPED_TRACE(table);
        // IS DISTINCT FROM also counts rows whose DB is null. With a plain <> 1 the comparison
        // would be unknown for them and untagged rows would slip through.
        EXPECT_EQ(
            count(att, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DB IS DISTINCT FROM 1").arg(QLatin1String(table))),
            0);
        // An empty table would pass the check above without proving anything, so each table must
        // also hold rows.
        EXPECT_GT(count(att, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0);
    }
}

// The rows each statement selects, with the conditions its queries use: every
// group of every statement must have something to show, and the rows the
// statements leave out must be there to be left out.
class DemoContent : public ::testing::Test {
protected:
    // The 8000-row database is generated once and shared by the tests of this fixture, because
    // generating it for each test would repeat the same work. Tests must therefore leave it
    // unchanged; the one that inserts rows does so in a transaction it never commits.
    static void SetUpTestSuite() { file_ = new DemoFile(demoOptions(8000)); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }
    // Each test gets its own attachment to the shared file. It is a member of the fixture object,
    // so it is gone before TearDownTestSuite deletes the file.
    void SetUp() override { att_ = file_->open(); }

    // Counts the journal rows that meet a condition. The condition must use the alias P for the
    // journal, as anyPrefix does.
    qint64 rows(const QString& where)
    {
        return count(att_, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE P WHERE ") + where);
    }
    // Evaluates one aggregate expression and returns it as a double. The fallback 0 for a missing
    // row makes the callers fail, since they expect a sum above zero.
    double sum(const QString& expression, const QString& from, const QString& where)
    {
        const auto row = att_.queryOne(QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM ") + from
                                       + QStringLiteral(" WHERE ") + where);
        return row ? velmora::fb::toDouble(row->at(0)) : 0;
    }

    // Static because the suite-wide set-up and tear-down functions are static and run without a
    // fixture object.
    static DemoFile* file_;
    Attachment att_;
};

DemoFile* DemoContent::file_ = nullptr;

// Builds a condition that holds when the revenue code starts with one of the prefixes. For
// 17115111 and 17115201 it gives (P.CODRE LIKE '17115111%' OR P.CODRE LIKE '17115201%'). The list
// must not be empty, or the result is a bare pair of brackets, which is not valid SQL.
QString anyPrefix(const QStringList& prefixes)
{
    QStringList parts;
    // Only %1 is replaced; the percent sign after it stays in the text as the LIKE wildcard.
    for (const QString& p : prefixes)
        parts << QStringLiteral("P.CODRE LIKE '%1%'").arg(p);
    // The brackets keep the ORs together. Without them an AND added by a caller would bind to the
    // last prefix only, and the other prefixes would escape the account and date limits.
    return QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

TEST_F(DemoContent, EveryRevenueCodeOfTheTaxBaseIsForecastAndCollected)
{
    // The order of the groups matters: the deduction checks at the end pick groups 0, 3 and 4 by
    // index.
    const QStringList groups[] = {
        {"11130311", "11130321", "11130341", "11125001", "11125301", "11145111", "11120111"},
        {"11130313", "11130323", "11130343", "11125003", "11125303", "11145113", "11120113"},
        {"11130312", "11130314", "11130315", "11130316", "11130317", "11130318", "11130322", "11130324",
         "11130325", "11130326", "11130327", "11130328", "11130342", "11130344", "11130345", "11130346",
         "11130347", "11130348", "11125002", "11125004", "11125005", "11125006", "11125007", "11125008",
         "11125302", "11125304", "11125305", "11125306", "11125307", "11125308", "11145112", "11145114",
         "11145115", "11145116", "11145117", "11145118", "11120112", "11120114", "11120115", "11120116",
         "11120117", "11120118", "11120122", "11120124", "11120125", "11120126", "11120127", "11120128"},
        {"17115111", "17115201"},
        {"17215001", "17215101", "17215201", "17295301"},
    };
    // Begins with AND so it can be appended to any condition. It keeps IE values up to 32 and
    // entries up to the end of the default year.
    const QString counted = QStringLiteral(" AND P.IE <= 32 AND P.DATAE <= '31.12.2025'");
    for (const QStringList& group : groups) {
        for (const QString& code : group) {
            SCOPED_TRACE(code.toStdString());
            // A list of one code, so the same prefix match serves single codes and whole groups.
            const QString revenue = anyPrefix({code});
            EXPECT_GT(sum(QStringLiteral("SUM(P.CREDI) - SUM(P.DEBIT)"), QStringLiteral("CONDIA_TCE P"),
                          QStringLiteral("P.BALCO LIKE '6212%' AND ") + revenue + counted),
                      0);
        }
        // Collection is checked for each code, but the forecast only for the group as a whole,
        // because 11120127 has no forecast row and would fail on its own. The signs are also
        // reversed: 5211 accounts grow by debits, 6212 accounts by credits.
        EXPECT_GT(sum(QStringLiteral("SUM(P.DEBIT) - SUM(P.CREDI)"), QStringLiteral("CONDIA_TCE P"),
                      QStringLiteral("P.BALCO LIKE '5211%' AND P.BALCO NOT LIKE '521120101%' AND ") + anyPrefix(group)
                          + counted),
                  0);
    }
    // One code collected without a forecast.
    EXPECT_EQ(rows(QStringLiteral("P.CODRE = '11120127' AND P.BALCO LIKE '5211%'")), 0);
    // Deductions that count, and the FUNDEB ones that never do.
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '6213%' AND P.BALCO NOT LIKE '6213101%' AND ") + anyPrefix(groups[0])),
              0);
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '6213101%' AND ") + anyPrefix(groups[3] + groups[4])), 0);
    // The forecast sum above leaves this account prefix out, so rows under it must exist for that
    // exclusion to have an effect.
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '521120101%'")), 0);
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '521210301%'")), 0);
    // Together with the line above, this requires 5212 rows on both sides of the 521210301 split.
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '5212%' AND P.BALCO NOT LIKE '521210301%'")), 0);
}

TEST_F(DemoContent, LinkedRevenuesFillBothGroupsAndTheExcludedCases)
{
    // The prefixes differ in length, from three digits to eight. A short one such as 163 accepts
    // any code that begins with it.
    const QStringList linked = {"163",      "171350",   "171351",   "17175001", "17235001", "17245001", "17315001",
                                "17320101", "17415001", "21125101", "21225101", "24115031", "241151",   "24145001",
                                "24215001", "24225001", "24325001", "24415001", "24615001", "24915001"};
    const QString counted = QStringLiteral(" AND P.IE <= 32 AND P.DATAE <= '31.12.2025'");
    for (const QString& prefix : linked) {
        SCOPED_TRACE(prefix.toStdString());
        // Forecast under the state or federal source, or a collection the group keeps.
        const qint64 forecast = rows(QStringLiteral("P.BALCO LIKE '5211%' AND P.VINGRUPO LIKE '3%' AND P.FONGRUPO IN "
                                                    "('02','05') AND ")
                                     + anyPrefix({prefix}) + counted);
        // Checked for each prefix, so one well-filled code cannot hide another that has no rows.
        EXPECT_GT(forecast, 0);
    }
    // Starts from the application groups beginning with 3 and takes away 310, 311, 351 and 361,
    // then codes under 1321 and sources 06 and 07. Codes under 1321 are left out here because the
    // next check sums them separately.
    const QString keptCollection = QStringLiteral(
        "P.BALCO LIKE '6212%' AND P.VINGRUPO LIKE '3%' AND P.VINGRUPO NOT LIKE '310%' AND P.VINGRUPO NOT LIKE '311%' "
        "AND "
        "P.VINGRUPO NOT LIKE '351%' AND P.VINGRUPO NOT LIKE '361%' AND P.CODRE NOT LIKE '1321%' AND NOT P.FONGRUPO IN "
        "('06','07')");
    EXPECT_GT(
        sum(QStringLiteral("SUM(P.CREDI) - SUM(P.DEBIT)"), QStringLiteral("CONDIA_TCE P"), keptCollection + counted),
        0);
    // Investment earnings (group 2): counted under 02/05, left out under 06.
    EXPECT_GT(sum(QStringLiteral("SUM(P.CREDI) - SUM(P.DEBIT)"), QStringLiteral("CONDIA_TCE P"),
                  QStringLiteral("P.BALCO LIKE '6212%' AND P.VINGRUPO LIKE '3%' AND P.CODRE LIKE '1321%' AND NOT "
                                 "P.FONGRUPO IN ('06','07')")
                      + counted),
              0);
    // The excluded side of the check above: without a row under source 06, the source filter would
    // have nothing to leave out.
    EXPECT_GT(rows(QStringLiteral("P.CODRE LIKE '1321%' AND P.FONGRUPO = '06'")), 0);
    // Collections under the application groups the statement leaves out, and a
    // forecast of source 02 collected under source 01.
    for (const char* group : {"310", "351", "361"})
        EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '6212%' AND P.VINGRUPO = '%1'").arg(QLatin1String(group))), 0)
            << group;
    EXPECT_GT(rows(QStringLiteral("P.CODRE = '17315001' AND P.BALCO LIKE '6212%' AND P.FONGRUPO = '01'")), 0);
    EXPECT_GT(rows(QStringLiteral("P.BALCO LIKE '6212%' AND P.FONGRUPO IN ('06','07') AND P.VINGRUPO LIKE '3%'")), 0);
}

TEST_F(DemoContent, HealthExpenditureHasEveryStageInBothGroups)
{
    // Left joins keep journal rows that have no appropriation line or no commitment. Inner joins
    // would drop the rows whose dimensions come from only one of the two.
    const QString from = QStringLiteral(
        "CONDIA_TCE P LEFT JOIN DESDIS D ON D.FICHA = P.FICHA_DES LEFT JOIN DESPES E ON E.PKEMP = P.PKEMP");
    // The first value that is not null wins: the entry's own, then the appropriation line's, then
    // the one cut from the commitment's CFPRO_ANT. A text that starts with 10.301 gives function
    // 10 from characters 1 and 2, and subfunction 301 from characters 4 to 6.
    const QString function = QStringLiteral("COALESCE(P.CDFUNCAO, D.FUNCAO, SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2))");
    const QString subfunction =
        QStringLiteral("COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3))");
    // The commitment's CATEC comes before the appropriation line's, and its CATEC_ANT is used only
    // when the other three are null.
    const QString catec = QStringLiteral("COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT)");
    // Characters 5 and 6 of the classification are the modality: 3.3.90.47.12 gives 90. If the
    // entry has no classification, the substring is null and the commitment's value is tried next.
    const QString modality = QStringLiteral("coalesce(SUBSTRING(P.CDCATEC FROM 5 FOR 2), E.MODALIDADE, D.MODALIDADE)");
    const QString typical = QStringLiteral("(%1 BETWEEN 301 AND 306 OR %1 = 122)").arg(subfunction);
    // Not the exact opposite of the typical condition: subfunctions 361 to 368 fall in neither
    // group. 301 and 122 are typical, 451 is atypical, and 365 is counted in neither.
    const QString atypical =
        QStringLiteral("(%1 <> 122 AND (%1 < 301 OR %1 > 306) AND (%1 < 361 OR %1 > 368))").arg(subfunction);
    // Applies to the execution stages only. Both placeholders are filled in one arg call, so text
    // inserted for the first is not searched for the second.
    const QString executed =
        QStringLiteral(" AND %1 <> 71 AND %1 <> 73 AND %1 <> 74 AND %2 NOT LIKE '3.3.90.47.12%'").arg(modality, catec);
    // Begins and ends with AND, so it must stand between an account condition and a subfunction
    // condition.
    const QString common = QStringLiteral(" AND P.DATAE <= '31.12.2025' AND %1 = 10 AND P.IE <> 34 AND ").arg(function);
    // One line of the table below. The two groups have separate account conditions because they
    // are not written alike in every stage, and the execution flag selects both the sign of the
    // sum and the extra filter.
    struct Stage {
        const char* name;
        const char* typicalAccounts;
        const char* atypicalAccounts;
        bool execution;
    };
    // The execution stages are nested. Account 622130400 matches empenhado, liquidado and pago,
    // while 622130300 matches only the first two. A LIKE without a wildcard, as in the typical
    // conditions, matches the whole account number, whereas 6221304% also accepts other endings.
    const Stage stages[] = {
        {"inicial", "P.BALCO LIKE '522110100'", "P.BALCO LIKE '522110100'", false},
        {"atualizado", "P.BALCO LIKE '5221%' AND P.BALCO NOT LIKE '52213%'",
         "P.BALCO LIKE '5221%' AND P.BALCO NOT LIKE '52213%'", false},
        {"empenhado",
         "(P.BALCO LIKE '62213%' OR P.BALCO LIKE '85321%' OR P.BALCO LIKE '85322%' OR P.BALCO LIKE '85323%' "
         "OR P.BALCO LIKE '85324%')",
         "(P.BALCO LIKE '62213%' OR P.BALCO LIKE '85321%' OR P.BALCO LIKE '85322%' OR P.BALCO LIKE '85323%' OR P.BALCO "
         "LIKE '85324%')",
         true},
        {"liquidado",
         "(P.BALCO LIKE '622130300' OR P.BALCO LIKE '622130400' OR P.BALCO LIKE '85323%' OR P.BALCO LIKE '85324%')",
         "(P.BALCO LIKE '6221303%' OR P.BALCO LIKE '6221304%' OR P.BALCO LIKE '85323%' OR P.BALCO LIKE '85324%')",
         true},
        {"pago", "(P.BALCO LIKE '622130400' OR P.BALCO LIKE '85324%')",
         "(P.BALCO LIKE '6221304%' OR P.BALCO LIKE '85324%')", true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        // The budget stages sum debits minus credits and the execution stages the reverse, so both
        // come out positive when the data is as expected.
        const char* sign = s.execution ? "SUM(P.CREDI) - SUM(P.DEBIT)" : "SUM(P.DEBIT) - SUM(P.CREDI)";
        // The two budget stages stay unfiltered: modalities 71, 73 and 74 are left out of
        // execution only.
        const QString extra = s.execution ? executed : QString();
        EXPECT_GT(
            sum(QString::fromLatin1(sign), from, QString::fromLatin1(s.typicalAccounts) + common + typical + extra), 0);
        EXPECT_GT(
            sum(QString::fromLatin1(sign), from, QString::fromLatin1(s.atypicalAccounts) + common + atypical + extra),
            0);
    }
    // Each typical subfunction is paid from.
    for (const char* sf : {"301", "302", "303", "304", "305", "306", "122"})
        EXPECT_GT(
            rows(QStringLiteral("P.BALCO = '622130400' AND EXISTS (SELECT 1 FROM DESDIS D WHERE D.FICHA = P.FICHA_DES "
                                "AND D.SUBFUNCAO = '%1' AND D.FUNCAO = '10')")
                     .arg(QLatin1String(sf))),
            0)
            << sf;
}

TEST_F(DemoContent, HoldsTheRowsAndPathsTheStatementsTreatApart)
{
    // Left out everywhere, or by the revenue statements only.
    EXPECT_GT(rows(QStringLiteral("P.IE = 34 AND P.BALCO LIKE '6212%'")), 0);
    // The same IE value must also occur in expenditure payments and in the initial budget, because
    // the health conditions exclude it with IE <> 34 in every stage.
    EXPECT_GT(rows(QStringLiteral("P.IE = 34 AND P.BALCO LIKE '6221304%'")), 0);
    EXPECT_GT(rows(QStringLiteral("P.IE = 34 AND P.BALCO = '522110100'")), 0);
    // These rows are dropped by the revenue limit IE <= 32 but pass the health condition IE <> 34,
    // so they tell the two filters apart.
    EXPECT_GT(rows(QStringLiteral("P.IE > 32 AND P.IE <> 34 AND P.BALCO LIKE '6212%'")), 0);
    // Modalities and classifications executed but left out of execution columns.
    for (const char* catecPrefix : {"3.3.71", "3.3.73", "3.3.74", "3.3.90.47.12"})
        EXPECT_GT(count(att_, QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE P JOIN DESPES E ON E.PKEMP = P.PKEMP "
                                             "WHERE P.BALCO = '622130400' AND E.CATEC LIKE '%1%'")
                                  .arg(QLatin1String(catecPrefix))),
                  0)
            << catecPrefix;
    // Classifications the minimum-application summary deducts or leaves out.
    for (const char* catecPrefix :
         {"3.1.90.01.01", "3.1.90.03", "3.1.90.08", "3.1.91.13.00", "3.1.91.13.10", "3.3.90.59"})
        EXPECT_GT(
            count(att_,
                  QStringLiteral("SELECT COUNT(*) FROM DESPES WHERE CATEC LIKE '%1%'").arg(QLatin1String(catecPrefix))),
            0)
            << catecPrefix;
    // Paid rows must exist under each application group, both those beginning with 1 and those
    // beginning with 3.
    for (const char* group : {"110", "112", "113", "310", "311", "313", "370"})
        EXPECT_GT(rows(QStringLiteral("P.BALCO = '622130400' AND P.VINGRUPO = '%1'").arg(QLatin1String(group))), 0)
            << group;
    for (const char* source : {"01", "02", "03", "04", "05"})
        EXPECT_GT(rows(QStringLiteral("P.BALCO = '622130400' AND P.FONGRUPO = '%1'").arg(QLatin1String(source))), 0)
            << source;
    EXPECT_GT(rows(QStringLiteral("P.BALCO = '622130400' AND P.FONGRUPO = '03' AND P.VINCODIGO = '001'")), 0);
    // Subfunctions 361-368 of function 10, and other functions.
    EXPECT_GT(
        rows(QStringLiteral("P.FICHA_DES IN (SELECT FICHA FROM DESDIS WHERE FUNCAO = '10' AND SUBFUNCAO BETWEEN '361' "
                            "AND '368')")),
        0);
    // Gives the condition on function 10 something to leave out.
    EXPECT_GT(rows(QStringLiteral("P.FICHA_DES IN (SELECT FICHA FROM DESDIS WHERE FUNCAO <> '10')")), 0);
    // Dimension paths: on the entry, only on the appropriation line, only on the commitment.
    EXPECT_GT(rows(QStringLiteral("P.CDFUNCAO IS NOT NULL AND P.FICHA_DES IS NOT NULL")), 0);
    // With no function on the entry and no commitment, only the appropriation line can supply the
    // dimensions, the second step of the COALESCE chains in the health test.
    EXPECT_GT(rows(QStringLiteral("P.CDFUNCAO IS NULL AND P.FICHA_DES IS NOT NULL AND P.PKEMP IS NULL")), 0);
    // The last step of those chains: the entry has no function and no appropriation line, and the
    // commitment has only the CFPRO_ANT and CATEC_ANT values, so a query that skips these
    // fallbacks loses the row.
    EXPECT_GT(rows(QStringLiteral("P.CDFUNCAO IS NULL AND P.FICHA_DES IS NULL AND P.PKEMP IN (SELECT PKEMP FROM DESPES "
                                  "WHERE CFPRO_ANT IS NOT NULL AND CATEC IS NULL AND CATEC_ANT IS NOT NULL)")),
              0);
    EXPECT_GT(
        rows(QStringLiteral("P.CDFUNCAO IS NULL AND P.PKEMP IN (SELECT PKEMP FROM DESPES WHERE MODALIDADE IS NULL)")),
        0);
    // Every expenditure entry carries its application code, and each code its name.
    EXPECT_EQ(rows(QStringLiteral("P.FICHA_DES IS NOT NULL AND P.VINGRUPO IS NULL")), 0);
    // The name is looked up by the pair of VINGRUPO and VINCODIGO; a match on one of them is not
    // enough.
    EXPECT_EQ(rows(QStringLiteral("P.FICHA_DES IS NOT NULL AND NOT EXISTS (SELECT 1 FROM VINCODIGO V WHERE "
                                  "V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO)")),
              0);
    // Revenue names: most codes have one, a few deliberately none.
    const qint64 named = count(att_, QStringLiteral("SELECT COUNT(DISTINCT P.CODRE) FROM CONDIA_TCE P JOIN RECTAB R ON "
                                                    "R.CODRENUMERO = (P.CODRE||'0000')"));
    // Counts distinct codes, as the query above does, so codes with many journal rows weigh no
    // more than others. The join above finds a name by adding four zeros: 11130311 looks for
    // 111303110000.
    const qint64 codes = count(att_, QStringLiteral("SELECT COUNT(DISTINCT CODRE) FROM CONDIA_TCE"));
    // Multiplying before dividing keeps the integer arithmetic close: with 95 codes the limit is
    // 855 / 10 = 85, so at least 86 need a name.
    EXPECT_GT(named, codes * 9 / 10);
    // Strictly fewer, so at least one code has to be without a name.
    EXPECT_LT(named, codes);
}

TEST_F(DemoContent, EntityUsersAndLogo)
{
    const auto client = att_.queryOne(QStringLiteral("SELECT * FROM CADCLI"));
    // An assertion that stops the test, since the lines below read through the optional row.
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->toString(QStringLiteral("CLNT1")).isEmpty());
    EXPECT_FALSE(client->toString(QStringLiteral("ENDERE")).isEmpty());
    // The year is stored as text here and must match the default year of the options.
    EXPECT_EQ(client->toString(QStringLiteral("MEXER")), QStringLiteral("2025"));
    EXPECT_EQ(client->toString(QStringLiteral("TRANSP_WEB")), QStringLiteral("S"));
    EXPECT_EQ(client->toString(QStringLiteral("EST")), QStringLiteral("SP"));
    EXPECT_FALSE(client->toString(QStringLiteral("CID")).isEmpty());
    EXPECT_EQ(client->toString(QStringLiteral("CGC")), QStringLiteral("46.523.118/0001-03"));
    EXPECT_EQ(client->toString(QStringLiteral("CPFPRE")), QStringLiteral("123.456.789-09"));

    // The signers are read from the row of entity 1, and each listed column must be filled.
    const auto signers = att_.queryOne(QStringLiteral("SELECT * FROM TABEMPRESA WHERE EMPRESA = '1'"));
    ASSERT_TRUE(signers);
    for (const char* column : {"NOME_AUTORID", "CARGO_AUTORID", "CPF_AUTORID", "NOME_CONT", "CARGO_CONTADOR",
                               "CPF_CONT", "NOME_TESOU", "NOME_ORDENA", "NOME_FINAN", "CPF_FINAN"})
        EXPECT_FALSE(signers->toString(QString::fromLatin1(column)).isEmpty()) << column;

    const auto logo = att_.queryOne(QStringLiteral("SELECT LOGO FROM LOGO"));
    ASSERT_TRUE(logo);
    // std::get throws if the column does not hold binary data, which fails the test. Bytes that Qt
    // cannot read as a picture give a null image, caught by the next check.
    const QImage picture = QImage::fromData(std::get<velmora::fb::Binary>((*logo)[QStringLiteral("LOGO")]).bytes);
    EXPECT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 100);

    // The user codes and permissions decipher with the demo key; position 20 is
    // the right to publish to the portal.
    const QByteArray key = DemoOptions().cipherKey.toLatin1();
    // Ordered by key because the loop tells the two users apart by position: SAUDE first, CONSULTA
    // second.
    const auto users = att_.query(QStringLiteral("SELECT LOGIN, CODIGO, PERMISSAO FROM SENHA ORDER BY PK_SENHA"));
    ASSERT_EQ(users.size(), 2u);
    for (size_t i = 0; i < users.size(); ++i) {
        const QString login = users[i].toString(QStringLiteral("LOGIN"));
        SCOPED_TRACE(login.toStdString());
        EXPECT_EQ(login, i == 0 ? QStringLiteral("SAUDE") : QStringLiteral("CONSULTA"));
        // The deciphered code must equal the user's own login. toLatin1 turns each stored
        // character back into one byte, the form decipherText takes.
        EXPECT_EQ(velmora::cipher::decipherText(users[i].toString(QStringLiteral("CODIGO")).toLatin1(), key),
                  login.toLatin1());
        const QByteArray permission =
            velmora::cipher::decipherText(users[i].toString(QStringLiteral("PERMISSAO")).toLatin1(), key);
        // Must stop the test if it fails, because the next line reads index 19, which is position
        // 20 counted from one.
        ASSERT_GE(permission.size(), 20);
        EXPECT_EQ(permission.at(19), i == 0 ? 'S' : 'N');
    }
    EXPECT_GT(count(att_, QStringLiteral("SELECT COUNT(*) FROM CONFIG_VORN")), 0);
    EXPECT_EQ(count(att_, QStringLiteral("SELECT COUNT(*) FROM AUTORCAM WHERE TIPOLEI IN ('PPA', 'LDO', 'LOA')")), 3);
}

// The load writes its own keys; a row added afterwards through the suite's
// placeholder trigger must get a key after them, not key 1 again.
TEST_F(DemoContent, RowsAddedAfterTheLoadGetFreshKeys)
{
    velmora::fb::Transaction tr(att_);  // rolled back: the shared file stays as made
    // The three inserts pass different placeholders for the key, -1, 0 and NULL, and each must be
    // replaced. RETURNING brings back the key that was really stored.
    const struct {
        const char* table;
        const char* key;
        const char* insert;
    } cases[] = {
        {"CONDIA_TCE", "PK_CONDIA_TCE",
         "INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, DATAE, BALCO, IE, DEBIT, CREDI) "
         "VALUES (-1, '2025-01-02', '621100000', 1, 1, 0) RETURNING PK_CONDIA_TCE"},
        {"DESPES", "PKEMP", "INSERT INTO DESPES (PKEMP, NEMP, VALOR) VALUES (0, 1, 1) RETURNING PKEMP"},
        {"RECTAB", "PK_RECTAB", "INSERT INTO RECTAB (PK_RECTAB, CODRE) VALUES (NULL, '9') RETURNING PK_RECTAB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Read before the insert and in the same transaction, so the comparison below is with the
        // largest key left by the load.
        const auto largest =
            tr.queryOne(QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(c.key), QLatin1String(c.table)));
        ASSERT_TRUE(largest);
        // With a largest key of 1 or less, a restart of the numbering at 1 would be hard to tell
        // from a correct key.
        ASSERT_GT(velmora::fb::toInt64(largest->at(0)), 1);
        const auto added = tr.execute(QString::fromLatin1(c.insert));
        ASSERT_TRUE(added);
        EXPECT_GT(velmora::fb::toInt64(added->at(0)), velmora::fb::toInt64(largest->at(0)));
    }
}

TEST_F(DemoContent, SummaryReportsWhatTheDatabaseHolds)
{
    const velmora::suitedb::DatabaseSummary s = velmora::suitedb::summarizeDatabase(att_);
    EXPECT_EQ(s.fiscalYear, 2025);
    EXPECT_EQ(s.firstEntry.year(), 2025);
    EXPECT_EQ(s.lastEntry, QDate(2025, 12, 31));
    EXPECT_EQ(s.totalDebit, s.totalCredit);
    // An empty journal would also have equal totals, so the equality above counts only when they
    // are not zero.
    EXPECT_NE(s.totalDebit, QStringLiteral("0.00"));
    // Without this flag the loop would pass silently if the journal were missing from the list.
    bool journalListed = false;
    for (const auto& [table, rows] : s.rowCounts)
        if (table == QLatin1String("CONDIA_TCE")) {
            journalListed = true;
            EXPECT_EQ(rows, 8000);
        }
    EXPECT_TRUE(journalListed);
    // The text uses Brazilian notation: 8000 rows appear as 8.000, and the last entry as
    // day/month/year.
    const QString text = velmora::suitedb::formatSummary(s);
    EXPECT_TRUE(text.contains(QStringLiteral("8.000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("31/12/2025")));
}

TEST(DemoSummary, DatabaseWithoutTheSuiteTablesStillGetsASummary)
{
    // A database to which applySchema has not been applied, so the summary finds none of the
    // tables it counts.
    auto db = velmora::testing::scratchDatabase(QStringLiteral("bare"));
    const velmora::suitedb::DatabaseSummary s = velmora::suitedb::summarizeDatabase(db->att());
    EXPECT_TRUE(s.entity.isEmpty());
    EXPECT_FALSE(s.firstEntry.isValid());
    // Stops here on an empty list, since the loop below would then check nothing.
    ASSERT_FALSE(s.rowCounts.empty());
    for (const auto& [table, rows] : s.rowCounts)
        EXPECT_EQ(rows, -1) << table.toStdString();
    // The count of -1 marks a table that is absent, as opposed to 0 for an empty one, and shows as
    // (ausente) in the text.
    const QString text = velmora::suitedb::formatSummary(s);
    EXPECT_TRUE(text.contains(QStringLiteral("(ausente)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Diário sem lançamentos")));
}

TEST(DemoGeneratorRefusals, BadOptionsAndExistingFilesAreRefusedWithoutHarm)
{
    const QString dir = velmora::testing::testTmpDir();
    // A new name, so that no file is there beforehand: the refusals below must come from the
    // options, and a file found afterwards would be one that the call left behind.
    const QString missing =
        dir + QStringLiteral("/never-") + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".fdb");
    // One row below the smallest size, the nearest value that must be refused. The other two
    // option sets ask for 5000 rows, so only the year or the empty key can be the cause.
    DemoOptions small = demoOptions(velmora::suitedb::minimumJournalRows() - 1);
    DemoOptions badYear = demoOptions(5000);
    badYear.year = 1899;
    DemoOptions noKey = demoOptions(5000);
    noKey.cipherKey.clear();
    for (const DemoOptions& o : {small, badYear, noKey}) {
        EXPECT_THROW(velmora::suitedb::createDemoDatabase(missing, o), std::invalid_argument);
        // Shows that the refusal leaves no half-made file on disk.
        EXPECT_FALSE(QFile::exists(missing));
    }

    // An existing file is left as it was.
    const QString existing = dir + QStringLiteral("/existing-") + QUuid::createUuid().toString(QUuid::Id128).left(8)
                             + QStringLiteral(".fdb");
    {
        // The inner block closes the file, and so writes its content out, before the generator is
        // called on the same path.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // The options are valid here, so the existing file is the only reason to refuse.
    EXPECT_THROW(velmora::suitedb::createDemoDatabase(existing, demoOptions(5000)), std::invalid_argument);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
    f.close();
    // No DemoFile owns this path, so the test removes it itself.
    QFile::remove(existing);

    // A database whose journal already has rows is not filled again.
    auto db = velmora::testing::scratchDatabase(QStringLiteral("filled"));
    // Creates the journal table that the insert below needs; the scratch database starts without
    // it.
    velmora::suitedb::applySchema(db->att());
    db->att().execute(
        QStringLiteral("INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, DATAE, BALCO) VALUES (-1, '02.01.2025', '1')"));
    // generateDemo fills a database that is already open, so here the refusal depends on the
    // journal's rows and not on whether a file exists.
    EXPECT_THROW(velmora::suitedb::generateDemo(db->att(), demoOptions(5000)), std::invalid_argument);
    // Still the one row inserted above: the refused call has added nothing and removed nothing.
    EXPECT_EQ(count(db->att(), QStringLiteral("SELECT COUNT(*) FROM CONDIA_TCE")), 1);
}

}  // namespace
