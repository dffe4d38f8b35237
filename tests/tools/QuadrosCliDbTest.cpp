// velmora-quadros run as a user runs it: on the demo database in every format, and
// on each error path with its message and exit status.

#include "RunProgram.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "platform/firebird/Firebird.h"
#include "suitedb/SuiteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

using velmora::testing::freshDir;
using velmora::testing::pdfText;

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

// The demo database lives in this folder because runCli and the tests that build their own
// environment pass it as VELMORA_DEMO_DIR. Setup and tests must agree on it: a test naming another
// folder would not read the database that SetUpTestSuite has just made.
QString demoDir()
{
    return velmora::testing::testTmpDir() + QStringLiteral("/cli-demo");
}

// Runs the built program once to its end and hands back its status, standard output and standard
// error. An empty home selects the shared folder cli-home-empty, so a run that gives neither
// --banco nor --demo finds no database; a test that wants a settings file passes its own folder.
CliRun runCli(const QStringList& args, const QString& home = {})
{
    // Starting from the caller's environment keeps PATH and the Firebird variables for the child,
    // while the two inserts override any VELMORA_DEMO_DIR or VELMORA_HOME set in the shell that
    // runs the tests. Without the override a developer's own settings could choose the database.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), demoDir());
    // A settings folder with no settings file unless the test gives one.
    env.insert(QStringLiteral("VELMORA_HOME"),
               home.isEmpty() ? velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty") : home);
    return velmora::testing::runProgram(QStringLiteral(VELMORA_QUADROS_BIN), args, env);
}

// Tests of this fixture share one demo database and reach it with --demo. Googletest calls the
// static setup once, before the first test of the suite, so a test must not count on being the
// first to open the database or change it for the tests that follow.
class QuadrosCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Creates the demo database once for the suite, afresh: one left by an earlier
        // build would hold an older generator's journal.
        QDir(demoDir()).removeRecursively();
        // This run is made for its side effect, the creation of the database in demoDir(). Its
        // JSON is dropped and just the status is checked, with the program's own message printed
        // if creation fails.
        const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"),
                                 QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                                 QStringLiteral("json")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
};

// Reads the JSON as an array with one object per statement, each holding its tables under
// "tabelas". Four statements give six tables because Quadro 5 has three of them (A, B and C), so
// the sizes 4 and 6 are both right.
TEST_F(QuadrosCli, JsonHoldsEveryTableOfEveryQuadro)
{
    const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("todos"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                             QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The parse throws if anything but JSON reaches standard output, so a stray message printed
    // there fails the test as well.
    const auto doc = nlohmann::ordered_json::parse(r.out.toStdString());
    ASSERT_EQ(doc.size(), 4u);
    std::vector<std::string> names;
    for (const auto& st : doc)
        for (const auto& t : st.at("tabelas"))
            names.push_back(t.at("nome"));
    EXPECT_EQ(names, (std::vector<std::string>{"QUADRO1", "QUADRO2", "QUADRO3", "QUADRO5A", "QUADRO5B", "QUADRO5C"}));
    EXPECT_EQ(doc.at(0).at("inicio"), "2025-01-01");
    EXPECT_EQ(doc.at(0).at("fim"), "2025-03-31");

    // Quadro 1's total row equals own revenues plus transfers, and Quadro 5 reads it.
    double total = 0, own = 0, transfers = 0;
    // Rows are picked by their SEQ, not by position, because the number of detail rows depends on
    // the data. SEQ 50 is the total, 2 the own revenues and 30 the transfers. SEQ 1 is a heading
    // without an amount, so it is checked for null: converting a null to double throws.
    for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas")) {
        const int seq = row.at("SEQ");
        if (seq == 50)
            total = row.at("ACUMULADO");
        if (seq == 2)
            own = row.at("ACUMULADO");
        if (seq == 30)
            transfers = row.at("ACUMULADO");
        if (seq == 1)
            EXPECT_TRUE(row.at("ACUMULADO").is_null());
    }
    // All three sums start at 0, so without this check a report lacking the three rows would pass
    // the next one as 0 = 0 + 0.
    EXPECT_GT(total, 0);
    // Amounts have two decimals, so half a cent absorbs the binary rounding of the doubles and
    // still catches a difference of one cent.
    EXPECT_NEAR(total, own + transfers, 0.005);
    // Index 3 is Quadro 5, the fourth statement, and table 1 is QUADRO5B; its first row carries
    // the minimum to be spent.
    const auto& minimum = doc.at(3).at("tabelas").at(1).at("linhas").at(0);
    // Multiplying by 15 and dividing by 100 after rounding gives 15 % to the cent: a total of
    // 1234.56 becomes 18518.4, then 18518, then 185.18.
    EXPECT_NEAR(minimum.at("VALOR2").get<double>(), std::round(total * 15.0) / 100.0, 0.005);
}

// What an auditor looks at first in the demo: each expenditure row goes committed >=
// liquidated >= paid, and every code on it has its name.
TEST_F(QuadrosCli, DemoExpenditureRowsAreBelievable)
{
    const CliRun r =
        runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("3"), QStringLiteral("--periodo"),
                QStringLiteral("T4"), QStringLiteral("--formato"), QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto doc = nlohmann::json::parse(r.out.toStdString());
    const auto& rows = doc.at(0).at("tabelas").at(0).at("linhas");
    // The checks below sit in a loop and would pass on an empty table, so a minimum number of rows
    // is required first.
    ASSERT_GT(rows.size(), 20u);
    for (const auto& row : rows) {
        // Puts the whole row into any failure message from this pass of the loop; the amounts
        // alone would not tell which row broke the order.
        SCOPED_TRACE(row.dump());
        // A null amount counts as 0, since reading it as a double would throw. The comparison
        // keeps its force: a row with 10.00 liquidated and a null commitment fails, because 10.00
        // is more than 0 + 0.005.
        const double committed = row.at("EMPENHADO").is_null() ? 0 : row.at("EMPENHADO").get<double>();
        const double liquidated = row.at("LIQUIDADO").is_null() ? 0 : row.at("LIQUIDADO").get<double>();
        const double paid = row.at("PAGO").is_null() ? 0 : row.at("PAGO").get<double>();
        EXPECT_LE(liquidated, committed + 0.005);
        EXPECT_LE(paid, liquidated + 0.005);
        // The type is tested before the text is read. On a null name the && stops there and
        // reports the column, where get<std::string>() would throw and end the test at the first
        // such row.
        for (const char* name : {"FUNCAONOME", "VINCODIGONOME", "NOME"})
            EXPECT_TRUE(row.at(name).is_string() && !row.at(name).get<std::string>().empty()) << name;
    }
}

TEST_F(QuadrosCli, ThousandsUnitDividesTheAmounts)
{
    // Runs the same six months in the given unit and returns the total row, SEQ 50. EXPECT is used
    // inside because a failed ASSERT returns without a value, which does not compile in a lambda
    // that returns a double.
    auto totalOf = [](const QString& unit) {
        const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"),
                                 QStringLiteral("--inicio"), QStringLiteral("01/01/2025"), QStringLiteral("--fim"),
                                 QStringLiteral("30/06/2025"), QStringLiteral("--unidade"), unit,
                                 QStringLiteral("--formato"), QStringLiteral("json")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        const auto doc = nlohmann::json::parse(r.out.toStdString());
        for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas"))
            if (row.at("SEQ") == 50)
                return row.at("ACUMULADO").get<double>();
        // No total can be mistaken for this value: it fails the check that the amount in reais is
        // above 1000.
        return -1.0;
    };
    const double reais = totalOf(QStringLiteral("1"));
    const double thousands = totalOf(QStringLiteral("1000"));
    // The floor gives the next comparison its meaning: with a total of 0.40 the tolerance of 0.5
    // would accept an undivided amount too. With rounding at two decimals each detail row may be
    // off by up to 0.005, so 0.5 leaves room for a hundred rows.
    EXPECT_GT(reais, 1000.0);
    // Each detail row is divided and rounded before the subtotals add them up.
    EXPECT_NEAR(thousands, reais / 1000.0, 0.5);
}

TEST_F(QuadrosCli, AnOutputTheSystemRefusesIsToldInPortuguese)
{
    // In a session of its own the program has no terminal: /dev/tty cannot be opened
    // (ENXIO), an error without a wording of its own. The system's English text only
    // with --detalhes.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same two variables as in runCli, set by hand because the program started here is setsid,
    // which hands its environment on to the command line tool.
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), demoDir());
    env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
    // With -w setsid waits for the program and returns its exit status. Without it, when setsid
    // has to fork, it would end at once with status 0 and the status checked below would not be
    // the program's.
    const QStringList args{QStringLiteral("-w"),       QStringLiteral(VELMORA_QUADROS_BIN),
                           QStringLiteral("--demo"),   QStringLiteral("--quadro"),
                           QStringLiteral("1"),        QStringLiteral("--periodo"),
                           QStringLiteral("T1"),       QStringLiteral("--formato"),
                           QStringLiteral("texto"),    QStringLiteral("--saida"),
                           QStringLiteral("/dev/tty"), QStringLiteral("--detalhes")};
    const CliRun r = velmora::testing::runProgram(QStringLiteral("setsid"), args, env);
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    // Trimming removes the final line break, which would otherwise count as a third, empty line.
    const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
    EXPECT_EQ(lines[0].toStdString(),
              "Não foi possível gravar /dev/tty: o sistema recusou a gravação (--detalhes mostra o motivo)");
    // Just the prefix is compared, because the rest is the system's own wording and varies with
    // the system.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Detalhes: "))) << r.err.toStdString();
}

TEST_F(QuadrosCli, TextCsvAndXlsxFiles)
{
    const QString dir = freshDir(QStringLiteral("cli-files"));
    // Q1 is a period of four months, ending on 30/04, while T1 ends on 31/03. The same arguments
    // serve the three formats, so the files differ by format alone.
    const QStringList common{QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("todos"),
                             QStringLiteral("--periodo"), QStringLiteral("Q1")};

    CliRun r = runCli(common + QStringList{QStringLiteral("--formato"), QStringLiteral("texto")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("TOTAL DE RECEITAS")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Período: 01/01/2025 a 30/04/2025")));
    // Looks for an amount in Brazilian notation with at least one thousands group: 1.234,56
    // matches, while 234,56 and 1,234.56 do not.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("\\d{1,3}(\\.\\d{3})+,\\d{2}"))));

    r = runCli(common
               + QStringList{QStringLiteral("--formato"), QStringLiteral("csv"), QStringLiteral("--saida"),
                             dir + QStringLiteral("/q.csv")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile csv(dir + QStringLiteral("/q.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = csv.readAll();
    // The mark at the start lets spreadsheet programs recognise UTF-8. The count that follows
    // matters because four statements go into one file: a mark written again for each would land
    // in the middle of the data as part of a field.
    EXPECT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(csvBytes.count("\xEF\xBB\xBF"), 1) << "one byte-order mark for the four statements";
    // The CSV is meant to be read by programs: field names as headings, semicolons between fields
    // because amounts use a decimal comma, and CRLF line ends. The spreadsheet has readable
    // headings instead, as XlsxIsLaidOutForPeople checks.
    EXPECT_TRUE(csvBytes.contains("QUADRO;SEQ;RECEITA;TITULO;PREV_INICIAL;PREV_ATUAL;ACUMULADO\r\n"));

    // Here --saida names an existing folder, so the program chooses the file name from statements,
    // period and year and reports the full path on standard error.
    r = runCli(common
               + QStringList{QStringLiteral("--formato"), QStringLiteral("xlsx"), QStringLiteral("--saida"), dir});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Gravado: ") + dir + QStringLiteral("/quadros-Q1-2025.xlsx")))
        << r.err.toStdString();
    // An .xlsx file is a zip archive whose xl/workbook.xml lists the sheet names; unzip -p prints
    // that member to standard output without creating a file.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), dir + QStringLiteral("/quadros-Q1-2025.xlsx"),
                                          QStringLiteral("xl/workbook.xml")});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString workbook = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const char* sheet : {"QUADRO1", "QUADRO2", "QUADRO3", "QUADRO5A", "QUADRO5B", "QUADRO5C"})
        EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(sheet)))) << sheet;
}

// A database whose journal ends in March: Quadros 2, 3 and 5 refuse later end dates.
class QuadrosCliSmallDatabase : public ::testing::Test {
protected:
    // Builds a fresh database for each test: the tables, then one entity, then one journal entry.
    // The entity's CLNT1 comes back as the first title line of a report, which other tests use to
    // tell which database was opened.
    void SetUp() override
    {
        db_ = std::make_unique<velmora::testing::TempDatabase>(QStringLiteral("cli-small"));
        suitedb::applySchema(db_->att());
        db_->att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO PEQUENO', '2025')"));
        // The only journal entry: a collection of 500.00 on 31/03/2025 (own taxes).
        db_->att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                          "('11130311', '621200000', '2025-03-31', 1, 0, 500)"));
        // Closed here: a test copies the file.
        db_->att().detach();
    }
    // Detached once SetUp ends; the tests use just its path() and leave it to the program to open
    // the file. The object has to live as long as the test for that path to stay usable.
    std::unique_ptr<velmora::testing::TempDatabase> db_;
};

// Asks for T2, which ends after the last journal entry of 31/03/2025, and gives each run an output
// file of its own so that a file left by one cannot be taken for another's.
TEST_F(QuadrosCliSmallDatabase, JournalRefusalIsToldWithItsOwnStatusAndWritesNothing)
{
    const QString dir = freshDir(QStringLiteral("cli-refused"));
    for (const char* quadro : {"2", "3", "5", "todos"}) {
        const QString out = dir + QStringLiteral("/saida-%1.json").arg(QLatin1String(quadro));
        const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--quadro"),
                                 QLatin1String(quadro), QStringLiteral("--periodo"), QStringLiteral("T2"),
                                 QStringLiteral("--formato"), QStringLiteral("json"), QStringLiteral("--saida"), out});
        EXPECT_EQ(r.status, 6) << quadro << r.err.toStdString();
        // The first statement that checks the journal is named, with the last entry's date.
        const QString named =
            QLatin1String(quadro) == QLatin1String("todos") ? QStringLiteral("2") : QString::fromLatin1(quadro);
        EXPECT_TRUE(r.err.startsWith(
            QStringLiteral("Quadro %1 recusado: o último lançamento do Diário AUDESP é de 31/03/2025").arg(named)))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.trimmed().contains(QLatin1Char('\n'))) << "one line";
        EXPECT_FALSE(QFileInfo::exists(out)) << quadro;
    }
}

TEST_F(QuadrosCliSmallDatabase, QuadroOneTracesTheCollection)
{
    const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--quadro"), QStringLiteral("1"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                             QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The start value is no possible result, so a report without the SEQ 50 row fails instead of
    // passing as zero. 500 is exact in binary, which is why the comparison needs no tolerance.
    double total = -1;
    const auto doc = nlohmann::json::parse(r.out.toStdString());
    for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas"))
        if (row.at("SEQ") == 50)
            total = row.at("ACUMULADO");
    EXPECT_DOUBLE_EQ(total, 500.0);  // the one entry of 31/03/2025
}

// The entry number is no column every journal has: without NRLAN the trace shows each
// entry by its key.
TEST(QuadrosCliJournal, ATraceOnAJournalWithoutEntryNumbersShowsTheKeys)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-sem-nrlan"));
    suitedb::applySchema(db.att());
    // The column is dropped after the schema is applied, so everything else in the table is as in
    // the other tests and the outcome depends on NRLAN alone.
    db.att().execute(QStringLiteral("ALTER TABLE CONDIA_TCE DROP NRLAN"));
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO PEQUENO', '2025')"));
    // The only journal entry, key 77: a collection of 500.00 on 31/03/2025 (own taxes).
    db.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (PK_CONDIA_TCE, CODRE, BALCO, DATAE, IE, DEBIT, CREDI) "
                                    "VALUES (77, '11130311', '621200000', '2025-03-31', 1, 0, 500)"));
    db.att().detach();
    // A traced cell is written TABLE:ROW:FIELD. The row is a position counted from 1, not the SEQ:
    // this table has ten rows, so row 10 is the last one although SEQ runs up to 50.
    const QStringList base{QStringLiteral("--banco"),    db.path(),
                           QStringLiteral("--quadro"),   QStringLiteral("1"),
                           QStringLiteral("--periodo"),  QStringLiteral("T1"),
                           QStringLiteral("--rastrear"), QStringLiteral("QUADRO1:10:ACUMULADO")};
    const CliRun text = runCli(base);
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    // The columns are padded to a width, so one or more spaces may stand between the date, the key
    // and the account. The key 77 takes the place where the entry number would be.
    EXPECT_TRUE(text.out.contains(QRegularExpression(QStringLiteral("31/03/2025 +77 +621200000"))))
        << text.out.toStdString();
    const CliRun json = runCli(base + QStringList{QStringLiteral("--formato"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const auto entry = nlohmann::json::parse(json.out.toStdString()).at("lancamentos").at(0);
    // JSON keeps the two apart: the key under "chave", and "numero" present but null. A reader of
    // the output can therefore tell a missing number from a key, and at() throws if either member
    // is left out.
    EXPECT_EQ(entry.at("chave"), 77);
    EXPECT_TRUE(entry.at("numero").is_null());
}

TEST_F(QuadrosCliSmallDatabase, WithoutBancoTheSettingsFileChoosesTheDatabase)
{
    // VORN.INI in the program's folder (VELMORA_HOME): year 2025, databases under data/.
    const QString home = freshDir(QStringLiteral("cli-home-settings"));
    const QString data = home + QStringLiteral("/data/");
    // The path is put together from the two settings: Caminho_Base_Dados, then ARQ and the year,
    // then VORN, the year and .FDB. With Ano=2025 that is data/ARQ2025/VORN2025.FDB, so the copy
    // has to carry exactly that name.
    QDir().mkpath(data + QStringLiteral("ARQ2025"));
    ASSERT_TRUE(QFile::copy(db_->path(), data + QStringLiteral("ARQ2025/VORN2025.FDB")));
    QFile ini(home + QStringLiteral("/VORN.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[VORN]\r\nAno=2025\r\nCaminho_Base_Dados=%1\r\n").arg(data).toUtf8());
    // Closing writes QFile's buffer to disk; the child process started next would otherwise find
    // an empty or partial file.
    ini.close();

    const CliRun r = runCli({QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--periodo"),
                             QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("json")},
                            home);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto doc = nlohmann::json::parse(r.out.toStdString());
    // The title is the name SetUp inserted, which shows that the copied database was the one
    // opened.
    EXPECT_EQ(doc.at(0).at("titulos").at(0), "MUNICÍPIO PEQUENO");
}

TEST_F(QuadrosCliSmallDatabase, FilesAreNamedByStatementPeriodAndUnit)
{
    // The trailing slash lets the file names be appended directly, both for the existence checks
    // and for the messages the program is expected to print.
    const QString dir = freshDir(QStringLiteral("cli-nomes")) + QLatin1Char('/');
    const QString db = db_->path();
    // One command line and the files it must leave, in the order in which the program has to
    // report them.
    struct Case {
        QStringList args;
        QStringList files;
    };
    const std::vector<Case> cases{
        {{"--quadro", "todos", "--periodo", "t1", "--formato", "PDF"},
         {"quadro1-T1-2025.pdf", "quadro2-T1-2025.pdf", "quadro3-T1-2025.pdf", "quadro5-T1-2025.pdf"}},
        {{"--quadro", "5,1", "--periodo", "T1", "--unidade", "1000", "--formato", "json"},
         {"quadros1-5-T1-2025-mil.json"}},
        {{"--quadro", "3", "--inicio", "01/01/2025", "--fim", "31/03/2025", "--formato", "csv"},
         {"quadro3-20250101-20250331.csv"}},
        {{"--quadro", "todos", "--periodo", "T1", "--formato", "xlsx"}, {"quadros-T1-2025.xlsx"}},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(QStringList{QStringLiteral("--banco"), db, QStringLiteral("--saida"), dir} + c.args);
        ASSERT_EQ(r.status, 0) << c.args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
        QStringList told;
        for (const QString& file : c.files) {
            EXPECT_TRUE(QFileInfo::exists(dir + file)) << file.toStdString();
            told << QStringLiteral("Gravado: ") + dir + file;
        }
        // The whole of standard error is compared, so a missing, extra or misplaced message fails.
        // These messages stay off standard output, which is where a report goes when no --saida is
        // given.
        EXPECT_EQ(r.err.trimmed().split(QLatin1Char('\n')), told) << r.err.toStdString();
    }
    // Four PDF files plus one each from the JSON, CSV and spreadsheet cases make seven.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 7) << "nothing else in the folder";

    // This run writes into the same folder, so it has to come after the count above. With
    // --silencioso a success leaves standard error empty.
    const CliRun quiet = runCli({QStringLiteral("--banco"), db, QStringLiteral("--saida"), dir,
                                 QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                                 QStringLiteral("json"), QStringLiteral("--silencioso")});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();
}

TEST_F(QuadrosCliSmallDatabase, OnePdfFileHoldsEveryStatementInOrder)
{
    // The --saida given here is a file, not a folder, and that is what joins the statements in one
    // PDF; given a folder, the same request makes four files, as in
    // FilesAreNamedByStatementPeriodAndUnit.
    const QString file = freshDir(QStringLiteral("cli-um-pdf")) + QStringLiteral("/todos.pdf");
    const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--quadro"),
                             QStringLiteral("todos"), QStringLiteral("--periodo"), QStringLiteral("T1"),
                             QStringLiteral("--formato"), QStringLiteral("pdf"), QStringLiteral("--saida"), file});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QStringLiteral("todos.pdf")});
    // Each statement's footer names its layout.
    const QString text = pdfText(file);
    // indexOf gives -1 for a missing footer, and -1 is not greater than this start value. One
    // comparison thus catches both a statement that is absent and one that is out of order.
    qsizetype last = -1;
    for (int quadro : {1, 2, 3, 5}) {
        const qsizetype at = text.indexOf(QStringLiteral("de acordo com Quadro %1 ").arg(quadro));
        EXPECT_GT(at, last) << "Quadro " << quadro;
        last = at;
    }
}

// Reads the page count from pdfinfo's output, or returns -1 if there is none to read, for instance
// when the tool is not installed. Comparing two failed counts does not pass by chance, since the
// caller expects the second to be one more than the first.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The 15 % chart's page follows Quadro 5, alone and inside the PDF of every statement.
TEST_F(QuadrosCliSmallDatabase, ChartPageFollowsQuadroFive)
{
    const QString dir = freshDir(QStringLiteral("cli-grafico"));
    const QString titulo = QStringLiteral("MUNICÍPIO PEQUENO - Aplicação em saúde, exercício de 2025");
    for (const char* quadro : {"5", "todos"}) {
        SCOPED_TRACE(quadro);
        const QString plain = dir + QStringLiteral("/sem-%1.pdf").arg(QLatin1String(quadro));
        const QString withChart = dir + QStringLiteral("/com-%1.pdf").arg(QLatin1String(quadro));
        // Both runs get the same arguments up to --saida, so --grafico is the one difference that
        // can account for the extra page.
        const QStringList args{
            QStringLiteral("--banco"),   db_->path(),          QStringLiteral("--quadro"),  QLatin1String(quadro),
            QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("pdf")};
        const CliRun a = runCli(args + QStringList{QStringLiteral("--saida"), plain});
        ASSERT_EQ(a.status, 0) << a.err.toStdString();
        const CliRun b = runCli(args + QStringList{QStringLiteral("--saida"), withChart, QStringLiteral("--grafico")});
        ASSERT_EQ(b.status, 0) << b.err.toStdString();
        // Exactly one page more shows that the chart was added to the statement and did not
        // replace or push apart its pages.
        EXPECT_EQ(pdfPages(withChart), pdfPages(plain) + 1);
        // lastIndexOf gives -1 if the chart title is missing, which fails the order check below.
        // The plain PDF is searched as well, because the title would prove nothing about the chart
        // if the statement printed it too.
        const QString text = pdfText(withChart);
        EXPECT_FALSE(pdfText(plain).contains(titulo));
        // The chart's page is the last, after Quadro 5's footer.
        EXPECT_GT(text.lastIndexOf(titulo), text.lastIndexOf(QStringLiteral("de acordo com Quadro 5 ")))
            << text.toStdString();
    }
}

// Returns one member of a zip archive as text. A missing file or member gives an empty string, on
// which a check that text is absent would pass, so callers also need a check that some text is
// present.
QString unzipText(const QString& file, const QString& member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    unzip.waitForFinished(60000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The spreadsheet read back as its XML: what a person opening it sees.
TEST_F(QuadrosCliSmallDatabase, XlsxIsLaidOutForPeople)
{
    const QString dir = freshDir(QStringLiteral("cli-xlsx")) + QLatin1Char('/');
    // The request for 1 and 5 gives four sheets: Quadro 1 is the first, and the three tables of
    // Quadro 5 are the second to the fourth.
    const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--quadro"), QStringLiteral("1,5"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                             QStringLiteral("xlsx"), QStringLiteral("--saida"), dir});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString file = dir + QStringLiteral("quadros1-5-T1-2025.xlsx");

    const QString styles = unzipText(file, QStringLiteral("xl/styles.xml"));
    // The writer of the file chooses the numFmtId, so the test follows the chain instead of
    // assuming a number: format code to id, id to its place in cellXfs, place to the s attribute
    // of a cell. If money had id 165 and stood fourth, its cells would carry s="3".
    const QRegularExpression moneyFormat(QStringLiteral("numFmtId=\"(\\d+)\" formatCode=\"#,##0.00;-#,##0.00\""));
    const QRegularExpression percentFormat(QStringLiteral("numFmtId=\"(\\d+)\" formatCode=\"0.00%\""));
    ASSERT_TRUE(moneyFormat.match(styles).hasMatch()) << styles.toStdString();
    ASSERT_TRUE(percentFormat.match(styles).hasMatch()) << styles.toStdString();
    // Cell styles in order; a cell's s="N" is the Nth.
    QStringList cellFormats;
    // The cut keeps just the cellXfs block. styles.xml also has xf elements under cellStyleXfs,
    // and counting those would shift the positions that the cells refer to.
    const QString xfs = styles.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
    for (const auto& m : QRegularExpression(QStringLiteral("<xf numFmtId=\"(\\d+)\"")).globalMatch(xfs))
        cellFormats << m.captured(1);
    // If no cell style uses the format, indexOf gives -1; no cell has s="-1", so the searches for
    // styled cells below fail rather than match by accident.
    const int money = int(cellFormats.indexOf(moneyFormat.match(styles).captured(1)));
    const int percent = int(cellFormats.indexOf(percentFormat.match(styles).captured(1)));

    // Text cells hold an index into this shared table, so headings are found here and not in the
    // sheet's own XML.
    const QString words = unzipText(file, QStringLiteral("xl/sharedStrings.xml"));
    for (const char* heading : {"Previsão inicial", "Arrecadado até o período", "Pago (% da base)"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_FALSE(words.contains(QStringLiteral("PREV_INICIAL"))) << "no field names as headings";

    // Sheet 1 is Quadro 1: four title lines, the period, a blank row, the header on row 7.
    const QString q1 = unzipText(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Four titles, the period, the blank row and the header make seven rows that stay in view, and
    // scrolling starts at A8. A change in the number of title lines moves ySplit and topLeftCell
    // together.
    EXPECT_TRUE(q1.contains(QStringLiteral("<pane ySplit=\"7\" topLeftCell=\"A8\" activePane=\"bottomLeft\" "
                                           "state=\"frozen\"/>")))
        << q1.toStdString();
    EXPECT_TRUE(q1.contains(QStringLiteral("paperSize=\"9\""))) << "A4";
    EXPECT_TRUE(q1.contains(QStringLiteral("orientation=\"landscape\"")));
    // The total row's collection, 500.00 from the one entry of 31/03/2025, column G, as money.
    EXPECT_TRUE(q1.contains(QRegularExpression(QStringLiteral("<c r=\"G\\d+\" s=\"%1\"><v>500</v></c>").arg(money))))
        << q1.toStdString();
    // Column G ("Arrecadado até o período") is wider than the default.
    const QRegularExpression colG(QStringLiteral("<col min=\"7\" max=\"7\" width=\"([0-9.]+)\""));
    ASSERT_TRUE(colG.match(q1).hasMatch());
    EXPECT_GT(colG.match(q1).captured(1).toDouble(), 12.0);

    // Sheet 4 is Quadro 5's third table: "Empenhado (% da base)", column I, is a percentage.
    const QString q5c = unzipText(file, QStringLiteral("xl/worksheets/sheet4.xml"));
    // The style alone is matched, without a value, since the format is the point here and not the
    // percentage.
    EXPECT_TRUE(q5c.contains(QRegularExpression(QStringLiteral("<c r=\"I\\d+\" s=\"%1\"").arg(percent))))
        << q5c.toStdString();
}

// With the server package installed Firebird's lock folder is firebird:firebird 0770:
// an account outside that group, on a database it may only read, still gets Quadro 1.
TEST_F(QuadrosCliSmallDatabase, AnOrdinaryAccountBuildsQuadroOneFromAReadOnlyDatabase)
{
    // Switching to another account takes root, and gfix is needed to make the database read-only.
    // Where one of these is lacking the test is skipped and does not count as a failure.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gfix")).isEmpty())
        GTEST_SKIP() << "needs root, runuser and gfix to run as another account";
    struct stat shared {};
    // The folder is created where Firebird has not yet made it, then read again so that the mode
    // tested next is the real one. The umask can remove bits from 0770 but add none, so other
    // accounts get no access either way.
    if (::stat("/tmp/firebird", &shared) != 0) {
        ASSERT_EQ(::mkdir("/tmp/firebird", 0770), 0);
        ::stat("/tmp/firebird", &shared);
    }
    // The mask keeps the bits for other accounts: 0770 gives 0 and the test goes on, while 0777
    // gives 7 and it is skipped, because an open folder would not show the case of an account shut
    // out of it.
    if ((shared.st_mode & 0007) != 0)
        GTEST_SKIP() << "/tmp/firebird is open to every account here";

    // A folder and file the account may read and not write; the database itself read-only.
    const QString dir = QStringLiteral("/tmp/velmora-cli-conta-%1").arg(::getpid());
    // The process number in the name keeps two test programs apart; removing the folder first
    // clears what an interrupted run with the same number may have left. It stands directly under
    // /tmp because the other account must be able to enter each folder above the file.
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/VORN2025.FDB");
    ASSERT_TRUE(QFile::copy(db_->path(), file));
    QProcess gfix;
    // This sets read-only mode in the database itself, in addition to the file permissions set
    // below.
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), file});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    ::chmod(QFile::encodeName(file).constData(), 0444);
    ::chmod(QFile::encodeName(dir).constData(), 0755);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Either variable could send Firebird to a lock folder other than /tmp/firebird, and the run
    // would then succeed without meeting the closed folder this test is about.
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("FIREBIRD"));
    // HOME and VELMORA_HOME would otherwise be inherited from root's environment; this folder is
    // one the other account can read and that holds no settings file.
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("VELMORA_HOME"), dir);
    p.setProcessEnvironment(env);
    // The -- ends runuser's own options, so --banco and the rest reach the program.
    p.start(QStringLiteral("runuser"),
            {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral(VELMORA_QUADROS_BIN),
             QStringLiteral("--banco"), file, QStringLiteral("--quadro"), QStringLiteral("1"),
             QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("json")});
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QByteArray out = p.readAllStandardOutput();
    // The folder goes before the assertions, since a failed ASSERT leaves the test at once and
    // would leave the folder behind. Both outputs have been read into variables by then.
    QDir(dir).removeRecursively();
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.isEmpty()) << "nothing said about the refresh it could not write: " << err.toStdString();
    double total = -1;
    const auto doc = nlohmann::json::parse(out.toStdString());
    for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas"))
        if (row.at("SEQ") == 50)
            total = row.at("ACUMULADO");
    EXPECT_DOUBLE_EQ(total, 500.0);  // the one entry of 31/03/2025
}

// A file the account may not even read is a matter of permission (status 4), not a
// damaged database.
TEST_F(QuadrosCliSmallDatabase, AFileTheAccountCannotReadIsAPermissionFailure)
{
    // Permission bits do not hold root back from reading, so the refusal can be seen only by
    // running the program as a different account.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        GTEST_SKIP() << "needs root and runuser to run as another account (root reads every file)";
    const QString dir = QStringLiteral("/tmp/velmora-cli-sem-leitura-%1").arg(::getpid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/VORN2025.FDB");
    // The copy is owned by root and then set to 0600, while its folder stays at 0755. The other
    // account can therefore see that the file exists but not open it, which separates this case
    // from a database that is not found.
    ASSERT_TRUE(QFile::copy(db_->path(), file));
    ::chmod(QFile::encodeName(file).constData(), 0600);
    ::chmod(QFile::encodeName(dir).constData(), 0755);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unlike the previous test, this one gives Firebird a lock folder open to everyone. The
    // database file is then the one thing the account cannot use, and the refusal cannot come from
    // the locks.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), dir + QStringLiteral("/travas"));
    env.remove(QStringLiteral("FIREBIRD"));
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("VELMORA_HOME"), dir);
    p.setProcessEnvironment(env);
    // The mode is set afterwards by chmod because mkpath creates the folder subject to the umask,
    // which usually takes write access from other accounts.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/travas")));
    ::chmod(QFile::encodeName(dir + QStringLiteral("/travas")).constData(), 0777);
    p.start(QStringLiteral("runuser"),
            {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral(VELMORA_QUADROS_BIN),
             QStringLiteral("--banco"), file, QStringLiteral("--quadro"), QStringLiteral("1"),
             QStringLiteral("--periodo"), QStringLiteral("T1")});
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QDir(dir).removeRecursively();
    EXPECT_EQ(p.exitCode(), 4) << err.toStdString();
    // The message names the account that ran the program, not the one that started the test, which
    // is why "nobody" is expected.
    EXPECT_TRUE(err.startsWith(QStringLiteral("A conta nobody não tem permissão para ler o arquivo ") + file))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("danificado"))) << err.toStdString();
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << "one line";
}

TEST(QuadrosCliSession, SharedDatabaseIsScopedToTheSessionsEntity)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-shared"));
    suitedb::SchemaOptions shared;
    // In this variant of the schema the DB column tells the entities apart, so one file holds the
    // rows of several.
    shared.sharedDatabase = true;
    suitedb::applySchema(db.att(), shared);
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (1, 'ENTIDADE UM', '2025')"));
    // The session picks entity 3, inserted second: a program that ignored NumeroDB and took the
    // first row would print ENTIDADE UM and fail.
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (3, 'ENTIDADE TRÊS', '2025')"));
    db.att().detach();

    const QString dir = freshDir(QStringLiteral("cli-session"));
    QFile session(dir + QStringLiteral("/sessao.txt"));
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.write("LoginUsuario=jsilva\nSituacaoAcesso=A\nPermissaoModulo=T\nNumeroDB=3\n");
    // The file must be closed before the run, or the lines could still be in QFile's buffer when
    // the program reads it.
    session.close();

    const CliRun r = runCli({QStringLiteral("--banco"), db.path(), QStringLiteral("--sessao"), session.fileName(),
                             QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--periodo"),
                             QStringLiteral("T1"), QStringLiteral("--formato"), QStringLiteral("json")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const auto doc = nlohmann::json::parse(r.out.toStdString());
    EXPECT_EQ(doc.at(0).at("titulos").at(0), "ENTIDADE TRÊS");
}

// 500.00 collected and nothing spent in health: 15 % of 500.00 is still missing.
TEST_F(QuadrosCliSmallDatabase, ChecksBelowTheMinimumEndWithTheirOwnStatus)
{
    const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--periodo"), QStringLiteral("T1"),
                             QStringLiteral("--criticas"), QStringLiteral("--formato"), QStringLiteral("json")});
    // Status 10 reports a finding, not a breakdown: the complete report is still on standard
    // output and is read below.
    EXPECT_EQ(r.status, 10) << r.err.toStdString();
    // The checks on the finding run just when it is met in the list, so the flag is needed to fail
    // a report that lacks it.
    bool found = false;
    const auto doc = nlohmann::json::parse(r.out.toStdString());
    for (const auto& a : doc.at("criticas"))
        if (a.at("codigo") == "MINIMO_15") {
            found = true;
            EXPECT_EQ(a.at("severidade"), "erro");
            // 500.00 × 15 / 100 = 75.00, and with nothing spent the whole of it is missing.
            EXPECT_DOUBLE_EQ(a.at("valor").get<double>(), 75.0);
        }
    EXPECT_TRUE(found) << r.out.toStdString();
}

// Entity 1 collected 500.00 and entity 3 300.00 on 31/03/2025 (own taxes).
TEST(QuadrosCliSession, EveryEntityOfASharedDatabaseHasItsOwnFile)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-entidades"));
    suitedb::SchemaOptions shared;
    shared.sharedDatabase = true;
    suitedb::applySchema(db.att(), shared);
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (1, 'ENTIDADE UM', '2025')"));
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (3, 'ENTIDADE TRÊS', '2025')"));
    db.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                    "(1, '11130311', '621200000', '2025-03-31', 1, 0, 500)"));
    db.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (DB, CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                    "(3, '11130311', '621200000', '2025-03-31', 1, 0, 300)"));
    db.att().detach();
    const QString dir = freshDir(QStringLiteral("cli-entidades"));
    const QStringList common{QStringLiteral("--banco"),   db.path(),
                             QStringLiteral("--quadro"),  QStringLiteral("1"),
                             QStringLiteral("--periodo"), QStringLiteral("T1"),
                             QStringLiteral("--formato"), QStringLiteral("json")};

    // Without --entidade the program does not guess on a shared database: it ends with the usage
    // status and lists the entities to choose from.
    CliRun r = runCli(common);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Base de dados compartilhada pelas entidades 1, 3")))
        << r.err.toStdString();

    // "todas" writes one file per entity and a consolidated one, telling them apart by a suffix
    // after the period and year.
    r = runCli(common
               + QStringList{QStringLiteral("--entidade"), QStringLiteral("todas"), QStringLiteral("--saida"), dir});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The consolidated total is the sum of the two entities, 500.00 + 300.00 = 800.00. The
    // different amounts show a mix-up of entities that equal ones would hide.
    const struct {
        const char* file;
        const char* titulo;
        double total;
    } esperados[] = {{"quadro1-T1-2025-entidade1.json", "ENTIDADE UM", 500.0},
                     {"quadro1-T1-2025-entidade3.json", "ENTIDADE TRÊS", 300.0},
                     {"quadro1-T1-2025-consolidado.json", "CONSOLIDADO - ENTIDADES 1, 3", 800.0}};
    for (const auto& e : esperados) {
        SCOPED_TRACE(e.file);
        QFile f(dir + QLatin1Char('/') + QLatin1String(e.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto doc = nlohmann::json::parse(f.readAll().toStdString());
        EXPECT_EQ(doc.at(0).at("titulos").at(0), e.titulo);
        double total = -1;
        for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas"))
            if (row.at("SEQ") == 50)
                total = row.at("ACUMULADO");
        EXPECT_DOUBLE_EQ(total, e.total);
    }

    // With one entity chosen and no --saida the report goes to standard output. 300.00, not
    // 800.00, shows that the other entity's entry was left out.
    r = runCli(common + QStringList{QStringLiteral("--entidade"), QStringLiteral("3")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    double total = -1;
    const auto uma = nlohmann::json::parse(r.out.toStdString());
    for (const auto& row : uma.at(0).at("tabelas").at(0).at("linhas"))
        if (row.at("SEQ") == 50)
            total = row.at("ACUMULADO");
    EXPECT_DOUBLE_EQ(total, 300.0);
    // Entity 2 lies between the two that exist, so a check of the range 1 to 3 alone would accept
    // it.
    r = runCli(common + QStringList{QStringLiteral("--entidade"), QStringLiteral("2")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("A entidade 2 não está nesta base de dados (entidades: 1, 3)")))
        << r.err.toStdString();
}

TEST_F(QuadrosCliSmallDatabase, EachBadCommandLineHasItsLineAndStatus)
{
    // Attached once and left without a schema: a real Firebird database that opens normally but
    // has none of the tables, so it must end with status 5 and not with the status 3 of a file
    // that cannot be opened.
    velmora::testing::TempDatabase empty(QStringLiteral("cli-no-tables"));
    empty.att().detach();
    const QString dir = freshDir(QStringLiteral("cli-falhas"));
    // Nearly every case below writes to this one path, and it must still be absent after each. A
    // file left by one case would therefore also fail those that follow.
    const QString out = dir + QStringLiteral("/x.json");
    QFile notDatabase(dir + QStringLiteral("/texto.fdb"));
    ASSERT_TRUE(notDatabase.open(QIODevice::WriteOnly));
    notDatabase.write("não sou um banco de dados\n");
    notDatabase.close();
    const QString readOnly = dir + QStringLiteral("/somente-leitura");
    QDir().mkpath(readOnly);
    // The owner keeps the right to list and enter the folder but not to create files in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString small = db_->path();
    // A copy whose header says on-disk structure 11 (Firebird 2.5): after the 16 bytes of
    // the page header come the page size and the ODS version (0x8000 | major, little endian).
    const QString olderOds = dir + QStringLiteral("/VORN2010.FDB");
    {
        // The copy is changed, not the fixture's database, which later cases still need to open.
        // The braces end f's life here, which closes it and writes the change out before the
        // program reads the file.
        ASSERT_TRUE(QFile::copy(small, olderOds));
        QFile f(olderOds);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Offset 18 is the 16 bytes of page header plus 2 bytes of page size. The bytes 0C 80 read
        // as 0x800C, version 12; replacing the first with 0B gives 0x800B, version 11. The read
        // moves the position on by two, hence the second seek.
        ASSERT_TRUE(f.seek(18));
        ASSERT_EQ(f.read(2), QByteArray("\x0C\x80", 2)) << "ODS 12 where the header layout puts it";
        f.seek(18);
        f.write(QByteArray("\x0B\x80", 2));
    }
    // Amounts kept as text: no statement can sum them.
    velmora::testing::TempDatabase textAmounts(QStringLiteral("cli-text-amounts"));
    // The type is changed in the script before the tables are made, so the file is like the others
    // except for this column. If the schema came to declare DEBIT in another way, nothing would be
    // replaced and the case would fail because the run succeeds.
    QString textSchema = suitedb::schemaScript();
    textSchema.replace(QRegularExpression(QStringLiteral("\\bDEBIT\\s+NUMERIC\\(15,2\\)")),
                       QStringLiteral("DEBIT VARCHAR(20)"));
    fb::executeScript(textAmounts.att(), textSchema);
    textAmounts.att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO PEQUENO', '2025')"));
    textAmounts.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                             "('11130311', '621200000', '2025-03-31', 1, '0', 500)"));
    textAmounts.att().detach();
    // lineStart is compared with the beginning of standard error, so a case can leave out the
    // parts of a message that vary.
    struct Case {
        const char* what;
        QStringList args;
        int status;
        QString lineStart;
    };
    // Status 2 is for a request that cannot be met as written, 3 for a database that cannot be
    // opened, 5 for tables or columns that do not fit, 7 for output and 8 for the session. Cases
    // with status 2 and no --banco also show that arguments are checked before a database is
    // sought: otherwise they would end with 3.
    const std::vector<Case> cases{
        {"unknown quadro", {"--quadro", "4", "--periodo", "T1"}, 2, "Quadro inválido"},
        {"unknown period", {"--periodo", "T5"}, 2, "Período inválido"},
        {"bad date", {"--inicio", "31/02/2025", "--fim", "31/03/2025"}, 2, "Data inválida em --inicio"},
        {"period and dates",
         {"--periodo", "T1", "--inicio", "01/01/2025", "--fim", "31/03/2025"},
         2,
         "Informe --periodo"},
        {"unit in words", {"--periodo", "T1", "--unidade", "mil"}, 2, "Unidade inválida: \"mil\""},
        {"bad unit", {"--periodo", "T1", "--unidade", "10"}, 2, "Unidade inválida"},
        {"bad format", {"--periodo", "T1", "--formato", "doc"}, 2, "Formato inválido"},
        {"chart without a period",
         {"--inicio", "01/01/2025", "--fim", "31/03/2025", "--formato", "png"},
         2,
         "O gráfico dos 15 % precisa de --periodo"},
        {"chart page without Quadro 5",
         {"--quadro", "1", "--periodo", "T1", "--formato", "pdf", "--grafico"},
         2,
         "--grafico acrescenta uma página ao Quadro 5"},
        {"chart page in a spreadsheet",
         {"--quadro", "5", "--periodo", "T1", "--formato", "xlsx", "--grafico"},
         2,
         "--grafico acrescenta uma página ao Quadro 5"},
        {"chart page without a period",
         {"--quadro", "5", "--inicio", "01/01/2025", "--fim", "31/03/2025", "--formato", "pdf", "--grafico"},
         2,
         "O gráfico dos 15 % precisa de --periodo"},
        {"an entity on a database of one entity",
         {"--banco", small, "--periodo", "T1", "--entidade", "2"},
         2,
         "Esta base de dados não é compartilhada"},
        {"checks as a spreadsheet",
         {"--banco", small, "--periodo", "T1", "--criticas", "--formato", "xlsx"},
         2,
         "As críticas saem em texto, csv ou json"},
        {"a traced cell without its row",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--rastrear", "QUADRO1-ACUMULADO"},
         2,
         "Célula inválida: \"QUADRO1-ACUMULADO\""},
        {"a traced cell of another statement",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--rastrear", "QUADRO3:1:EMPENHADO"},
         2,
         "O QUADRO 1 não tem a tabela QUADRO3"},
        {"a traced cell that is not an amount",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--rastrear", "QUADRO1:4:TITULO"},
         2,
         "O campo TITULO da tabela QUADRO1 não é um valor"},
        // Nine title rows and the one detail row of the small journal.
        {"a traced row out of range",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--rastrear", "QUADRO1:11:ACUMULADO"},
         2,
         "A tabela QUADRO1 tem 10 linha(s) neste período: não há a linha 11."},
        {"a traced cell of several statements",
         {"--banco", small, "--quadro", "todos", "--periodo", "T1", "--rastrear", "QUADRO1:2:ACUMULADO"},
         2,
         "Informe um só quadro em --quadro para rastrear"},
        {"a trace as a spreadsheet",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--rastrear", "QUADRO1:2:ACUMULADO", "--formato",
          "xlsx"},
         2,
         "O rastreio sai em texto, csv ou json"},
        {"unknown option", {"--cor", "azul"}, 2, "Argumento não reconhecido: --cor azul"},
        {"extra argument", {"--periodo", "T1", "sobra"}, 2, "Argumento não reconhecido: sobra"},
        {"option without value", {"--saida", out, "--periodo"}, 2, "Falta o valor da opção --periodo"},
        {"start after end",
         {"--banco", small, "--inicio", "01/04/2025", "--fim", "31/03/2025"},
         2,
         "A data inicial 01/04/2025 é posterior à data final 31/03/2025"},
        // The small database is of 2025: 2026's dates would print 2025's figures.
        {"dates of another year",
         {"--banco", small, "--inicio", "01/01/2026", "--fim", "31/03/2026"},
         2,
         "A data 01/01/2026 está fora do exercício 2025"},
        {"missing database",
         {"--banco", "/nao/existe/VORN2025.FDB", "--periodo", "T1"},
         3,
         "Base de dados não encontrada: /nao/existe/VORN2025.FDB"},
        {"a folder as database", {"--banco", dir, "--periodo", "T1"}, 3, dir + " é uma pasta, não um banco de dados"},
        {"a file that is not a database", {"--banco", notDatabase.fileName(), "--periodo", "T1"}, 3, "O arquivo "},
        {"no database and no settings file", {"--periodo", "T1"}, 3, "Nenhuma base de dados indicada"},
        {"server down",
         {"--banco", "127.0.0.1/1:/dados/VORN2025.FDB", "--periodo", "T1"},
         3,
         "O servidor Firebird de 127.0.0.1/1:/dados/VORN2025.FDB não respondeu"},
        {"a file of an older Firebird",
         {"--banco", olderOds, "--periodo", "T1"},
         3,
         "O arquivo " + olderOds + " é de uma versão mais antiga do Firebird (estrutura ODS 11)"},
        {"missing tables", {"--banco", empty.path(), "--periodo", "T1"}, 5, "A Tabela"},
        {"amounts kept as text",
         {"--banco", textAmounts.path(), "--quadro", "1", "--periodo", "T1"},
         5,
         "A coluna DEBIT da tabela CONDIA_TCE é do tipo VARCHAR"},
        {"session file missing", {"--sessao", "/nao/existe/sessao.txt", "--demo", "--periodo", "T1"}, 8, ""},
        {"xlsx into a folder that cannot be written",
         {"--banco", small, "--quadro", "1", "--periodo", "T1", "--formato", "xlsx", "--saida",
          readOnly + QStringLiteral("/q.xlsx")},
         7,
         "Não foi possível gravar"},
    };
    const bool root = ::geteuid() == 0;  // root writes into any folder
    for (const Case& c : cases) {
        // The case is recognised by the start of its description, so renaming it would bring it
        // back for root, for whom the folder is no obstacle.
        if (root && QString::fromUtf8(c.what).startsWith(QStringLiteral("xlsx")))
            continue;
        QStringList args = c.args;
        // The output path is appended at the end. That is why the case "option without value"
        // brings its own --saida first: an appended --saida would follow --periodo and could be
        // taken for its value.
        if (!args.contains(QStringLiteral("--saida")))
            args << QStringLiteral("--saida") << out;
        const CliRun r = runCli(args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.lineStart)) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << c.what << ": one line, no stack trace";
        // "error" in any case gives away untranslated text from Firebird or the system; the
        // Portuguese "erro" does not contain it.
        EXPECT_FALSE(r.err.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << c.what << ": English";
        EXPECT_FALSE(QFileInfo::exists(out)) << c.what;
    }
    EXPECT_TRUE(QDir(readOnly).isEmpty()) << "no partial file left";
}

TEST_F(QuadrosCliSmallDatabase, TracesACellToItsEntriesInEveryFormat)
{
    // Row 4 is the detail row of 11130311: the one entry, 500.00 collected on 31/03/2025;
    // row 2 (own revenues) adds it up, as 0.50 in thousands.
    for (const char* unidade : {"1", "1000"}) {
        // The second address is in lower case, which shows that table and field names are accepted
        // in either case. It also traces a subtotal, where the first traces a detail row.
        for (const char* celula : {"QUADRO1:4:ACUMULADO", "quadro1:2:acumulado"}) {
            const CliRun r = runCli({QStringLiteral("--banco"), db_->path(), QStringLiteral("--quadro"),
                                     QStringLiteral("1"), QStringLiteral("--periodo"), QStringLiteral("T1"),
                                     QStringLiteral("--unidade"), QLatin1String(unidade), QStringLiteral("--formato"),
                                     QStringLiteral("json"), QStringLiteral("--rastrear"), QLatin1String(celula)});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const auto doc = nlohmann::json::parse(r.out.toStdString());
            // 500.00 divided by the unit of 1000 is 0.5. The printed and the calculated value
            // follow the unit, while the sum of the entries stays in reais, so "confere" has to
            // allow for the unit when it compares them.
            const double impresso = QLatin1String(unidade) == QLatin1String("1") ? 500.0 : 0.5;
            EXPECT_DOUBLE_EQ(doc.at("valor_impresso").get<double>(), impresso) << celula;
            EXPECT_DOUBLE_EQ(doc.at("valor_calculado").get<double>(), impresso) << celula;
            EXPECT_DOUBLE_EQ(doc.at("soma_lancamentos").get<double>(), 500.0) << celula;
            EXPECT_TRUE(doc.at("confere").get<bool>()) << celula;
            ASSERT_EQ(doc.at("lancamentos").size(), 1u) << celula;
            const auto& l = doc.at("lancamentos").at(0);
            EXPECT_EQ(l.at("data"), "2025-03-31");
            EXPECT_EQ(l.at("conta"), "621200000");
            EXPECT_EQ(l.at("receita"), "11130311");
            EXPECT_DOUBLE_EQ(l.at("credito").get<double>(), 500.0);
            EXPECT_EQ(l.at("etapa"), "Arrecadação");
        }
    }
    // No --formato is given, so the first run uses the default, which is text; the CSV run adds
    // its format to the same arguments.
    const QStringList args{QStringLiteral("--banco"),    db_->path(),
                           QStringLiteral("--quadro"),   QStringLiteral("1"),
                           QStringLiteral("--periodo"),  QStringLiteral("T1"),
                           QStringLiteral("--rastrear"), QStringLiteral("QUADRO1:2:ACUMULADO")};
    const CliRun texto = runCli(args);
    ASSERT_EQ(texto.status, 0) << texto.err.toStdString();
    EXPECT_TRUE(texto.out.contains(QStringLiteral("31/03/2025"))) << texto.out.toStdString();
    EXPECT_TRUE(texto.out.contains(QStringLiteral("Soma dos lançamentos: R$ 500,00")));
    // The address printed for the source row has the form --rastrear accepts, so a reader can
    // follow a subtotal down row by row.
    EXPECT_TRUE(texto.out.contains(QStringLiteral("QUADRO1:3:ACUMULADO"))) << "the subtotal's source row";
    EXPECT_TRUE(texto.out.contains(QStringLiteral("Confere com o valor impresso: sim")));
    const CliRun csv = runCli(args + QStringList{QStringLiteral("--formato"), QStringLiteral("csv")});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    // Empty fields keep their semicolons, so the columns stay in place when an entry lacks a
    // value. The decimal comma in 500,00 does not clash with the separator.
    EXPECT_TRUE(csv.out.contains(QStringLiteral("31/03/2025;;621200000;11130311;;;;;;0,00;500,00;;Arrecadação;500,00")))
        << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(QStringLiteral("confere;sim")));
}

TEST_F(QuadrosCliSmallDatabase, DetailsAddTheEnginesOwnWords)
{
    const QString dir = freshDir(QStringLiteral("cli-detalhes"));
    QFile notDatabase(dir + QStringLiteral("/texto.fdb"));
    ASSERT_TRUE(notDatabase.open(QIODevice::WriteOnly));
    notDatabase.write("não sou um banco de dados\n");
    notDatabase.close();
    const QStringList args{QStringLiteral("--banco"), notDatabase.fileName(), QStringLiteral("--periodo"),
                           QStringLiteral("T1")};
    const CliRun plain = runCli(args);
    // The option is given in capitals on purpose: option names, like periods and formats, are
    // accepted in either case.
    const CliRun detailed = runCli(args + QStringList{QStringLiteral("--DETALHES")});
    EXPECT_EQ(detailed.status, plain.status);
    const QStringList lines = detailed.err.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << detailed.err.toStdString();
    // --detalhes adds a line and changes neither the status nor the first line, so both runs are
    // compared with each other and not with a fixed text.
    EXPECT_EQ(lines.at(0), plain.err.trimmed());
    // This is Firebird's own English wording, which EachBadCommandLineHasItsLineAndStatus forbids
    // in a run without the option.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Detalhes: I/O error"))) << detailed.err.toStdString();
}

TEST(QuadrosCliSession, AnEntityThatIsNotInTheDatabaseIsSaidSo)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-shared-missing"));
    suitedb::SchemaOptions shared;
    shared.sharedDatabase = true;
    suitedb::applySchema(db.att(), shared);
    // Entity 1 alone exists, while the session below asks for 2.
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (DB, CLNT1, MEXER) VALUES (1, 'ENTIDADE UM', '2025')"));
    db.att().detach();

    const QString dir = freshDir(QStringLiteral("cli-session-missing"));
    QFile session(dir + QStringLiteral("/sessao.txt"));
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.write("LoginUsuario=jsilva\nSituacaoAcesso=A\nPermissaoModulo=T\nNumeroDB=2\n");
    session.close();

    const CliRun r =
        runCli({QStringLiteral("--banco"), db.path(), QStringLiteral("--sessao"), session.fileName(),
                QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--periodo"), QStringLiteral("T1")});
    // The same missing entity ends with status 2 when it comes from --entidade, as in
    // EveryEntityOfASharedDatabaseHasItsOwnFile. Here the session file is at fault, so the status
    // is that of the session.
    EXPECT_EQ(r.status, 8) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("A entidade 2 informada na sessão (NumeroDB) não está nesta base de dados.")))
        << r.err.toStdString();
}

// Output named by the user that is not a regular file is written through, never replaced.
TEST_F(QuadrosCli, OutputToAFifoIsWrittenThroughAndTheFifoStays)
{
    const QString dir = freshDir(QStringLiteral("cli-fifo"));
    struct Case {
        const char* formato;
        const char* quadro;
        // The first bytes that identify the format: %PDF for a PDF, PK for the zip archive that an
        // .xlsx is, and the UTF-8 mark for the CSV.
        QByteArray start;
    };
    const Case cases[] = {
        {"pdf", "3", "%PDF"},
        {"xlsx", "todos", "PK"},
        {"csv", "1", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formato);
        const QString fifo = dir + QStringLiteral("/saida-%1").arg(QLatin1String(c.formato));
        // mkfifo fails if the name exists, so each format has its own name in a folder made anew
        // for the test.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The reader never blocks, so a run that replaces the FIFO fails instead of hanging.
        QByteArray received;
        std::atomic<bool> done{false};
        // The reading end is opened before the program starts, and with O_NONBLOCK that succeeds
        // without a writer. In the other order the program would wait in its own open for a reader
        // that comes only after it ends.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        // The pipe holds a limited amount, so somebody has to empty it while runCli waits;
        // otherwise a large PDF would block the program for good. No ASSERT may stand between here
        // and the join, because leaving the scope with a joinable thread ends the whole test
        // program.
        std::thread reader([&] {
            char buffer[65536];
            for (;;) {
                // The flag is read before the pipe, and the order matters. If it was already set,
                // everything had been written, so an empty read means the end. Read afterwards, it
                // could be set just after an empty read that missed the last bytes, and those
                // would be lost.
                const bool last = done.load();
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    received.append(buffer, n);
                    continue;
                }
                if (last)
                    break;
                // Reached both when no writer has the pipe open (0) and when it is open but empty
                // (-1), so the thread waits through the program's start-up too.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const CliRun r = runCli({QStringLiteral("--demo"), QStringLiteral("--quadro"), QLatin1String(c.quadro),
                                 QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                                 QLatin1String(c.formato), QStringLiteral("--saida"), fifo});
        done = true;
        // The join must come before received is used, since the thread appends to it without a
        // lock.
        reader.join();
        ::close(fd);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(received.startsWith(c.start)) << received.left(8).toHex().toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced by a file";
    }
}

TEST_F(QuadrosCli, AFailedWriteToStandardOutputIsAnOutputFailure)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DEMO_DIR"), demoDir());
    env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
    p.setProcessEnvironment(env);
    // Writes to /dev/full fail as on a full disk. QProcess is used directly because the output has
    // to go to this device and not be captured, as runCli would do.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(VELMORA_QUADROS_BIN),
            {QStringLiteral("--demo"), QStringLiteral("--quadro"), QStringLiteral("1"), QStringLiteral("--periodo"),
             QStringLiteral("T1")});
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The same status as for an output file that cannot be written, with a message that names
    // standard output instead of a path.
    EXPECT_EQ(p.exitCode(), 7) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Não foi possível gravar na saída padrão"))) << err.toStdString();
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0);
}

// A file name is bytes: one with a Latin-1 byte is found, and the user is told why
// Firebird does not open it (instead of "not found").
TEST(QuadrosCliErrors, ADatabaseNameThatIsNotUtf8IsFoundAndExplained)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-nome"));
    db.att().detach();
    const QString dir = velmora::testing::testTmpDir();
    // The byte E9 is é in Latin-1, but followed by a dot it is not valid UTF-8. The name is built
    // as bytes because a QString could not carry it to the file system unchanged.
    const QByteArray latin1 = QFile::encodeName(dir) + "/cli-Jos\xe9.fdb";
    ::unlink(latin1.constData());
    // A hard link gives the database a second name without copying it. It needs both names on one
    // file system, and it fails if the name exists, which is why a leftover is unlinked first.
    ASSERT_EQ(::link(QFile::encodeName(db.path()).constData(), latin1.constData()), 0);

    // QProcess passes its arguments as text; the shell hands the program the bytes.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), dir + QStringLiteral("/cli-home-empty"));
    p.setProcessEnvironment(env);
    // The arguments after the script become $0, the program, and $1, the folder. printf turns the
    // octal \351 into the byte E9 (3 × 64 + 5 × 8 + 1 = 233). With exec the program takes the
    // shell's place, so the exit code read below is its own.
    p.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("exec \"$0\" --banco \"$(printf '%s/cli-Jos\\351.fdb' \"$1\")\" --periodo T1 --formato json"),
         QStringLiteral(VELMORA_QUADROS_BIN), dir});
    p.waitForFinished(600000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    ::unlink(latin1.constData());
    EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
    // The byte is shown as the escape \xE9, so the message itself stays valid text and the user
    // can still recognise the file.
    EXPECT_TRUE(err.contains(QStringLiteral("cli-Jos\\xE9.fdb"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("não está em UTF-8"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("não encontrada"))) << err.toStdString();
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();
}

TEST(QuadrosCliErrors, HelpListsTheExitStatuses)
{
    // Help is given without a period or a database, and goes to standard output with status 0
    // because it was asked for.
    const CliRun r = runCli({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("6  quadro recusado")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--periodo")));
}

// The desktop program and scheduled jobs of one installation use one local database at
// the same time: four runs at once while this program keeps the file open too.
TEST(QuadrosCliShared, RunsAtOnceOnADatabaseOpenElsewhere)
{
    velmora::testing::TempDatabase db(QStringLiteral("cli-shared-file"));
    // Unlike the other tests, this one does not detach afterwards: its own attachment stays open
    // while the four programs work on the same file.
    suitedb::applySchema(db.att());
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO PEQUENO', '2025')"));
    db.att().execute(QStringLiteral("INSERT INTO CONDIA_TCE (CODRE, BALCO, DATAE, IE, DEBIT, CREDI) VALUES "
                                    "('11130311', '621200000', '2025-03-31', 1, 0, 500)"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
    std::vector<std::unique_ptr<QProcess>> runs;
    // start() returns without waiting, and the waiting is left to a second loop. Waiting here
    // would run the programs one after another and test nothing about sharing.
    for (int i = 0; i < 4; ++i) {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(env);
        run->start(QStringLiteral(VELMORA_QUADROS_BIN),
                   {QStringLiteral("--banco"), db.path(), QStringLiteral("--quadro"), QStringLiteral("1"),
                    QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                    QStringLiteral("json")});
        runs.push_back(std::move(run));
    }
    for (const auto& run : runs) {
        run->waitForFinished(600000);
        const QString err = QString::fromUtf8(run->readAllStandardError());
        // The way the process ended is checked first, since an exit code has no meaning after a
        // crash.
        ASSERT_EQ(run->exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
        // A failed run has no JSON to parse; the exception would end the test before the remaining
        // runs are reported.
        if (run->exitCode() != 0)
            continue;
        double total = -1;
        const auto doc = nlohmann::json::parse(run->readAllStandardOutput().toStdString());
        for (const auto& row : doc.at(0).at("tabelas").at(0).at("linhas"))
            if (row.at("SEQ") == 50)
                total = row.at("ACUMULADO");
        EXPECT_DOUBLE_EQ(total, 500.0);  // the one entry of 31/03/2025
    }
    // This program's own attachment must survive four others opening and leaving the file.
    EXPECT_TRUE(db.att().isConnected());
}

}  // namespace
