// velmora-manutencao against a real Firebird server on 127.0.0.1 (scripts/fbserver.sh):
// the service jobs go through the server's service manager, and the suite's user is
// added with the administrator's login.

#include "RunProgram.h"
#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

// Each test works on its own database, created through the server in SetUp and dropped in
// TearDown. run() starts the tool with its logins in the environment, while params() opens direct
// attachments to check what the tool did.
class ManutencaoCliServer : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does. Its
    // existence check keeps it from attaching to a database that was never created.
    void SetUp() override
    {
        server_ = qEnvironmentVariable("VELMORA_TEST_SERVER");
        password_ = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        if (server_.isEmpty() || password_.isEmpty())
            GTEST_SKIP() << "no test server: start one with scripts/fbserver.sh start";
        // The directory must be visible under the same path to the server and to this process: the
        // server opens the databases there, and the tests check, cut and list the files directly.
        dir_ = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR");
        if (dir_.isEmpty())
            dir_ = velmora::testing::testTmpDir();
        // Id128 gives 32 hex digits without braces or hyphens, and 12 are kept, so a stem looks
        // like "/manut-0123456789ab". The leading slash joins it to dir_; code that needs the bare
        // file name drops it with mid(1).
        stem_ = QStringLiteral("/manut-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        path_ = dir_ + stem_ + QStringLiteral(".fdb");
        fb::Attachment att = fb::Attachment::create(params(path_));
        // VALORES rows 1 and 2: 10.50 and 20.25, summing 30.75.
        att.execute(QStringLiteral("CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2))"));
        att.execute(QStringLiteral("INSERT INTO VALORES VALUES (1, 10.50)"));
        att.execute(QStringLiteral("INSERT INTO VALORES VALUES (2, 20.25)"));
    }

    void TearDown() override
    {
        // The second suffix exists only when a test restored a copy. Dropping through an
        // attachment lets the server delete its own file.
        for (const QString& suffix : {QStringLiteral(".fdb"), QStringLiteral("-r.fdb")}) {
            if (QFileInfo::exists(dir_ + stem_ + suffix)) {
                fb::Attachment att = fb::Attachment::attach(params(dir_ + stem_ + suffix));
                att.dropDatabase();
            }
        }
        // The backup is an ordinary file, not a database. The result of remove() is ignored
        // because not every test makes one.
        QFile::remove(dir_ + stem_ + QStringLiteral(".fbk"));
    }

    // A user other than SYSDBA gets the fixed password that run() also passes to the tool. The two
    // must stay equal, or a user added by the tool could not attach here.
    fb::ConnectParams params(const QString& path, const QString& user = QStringLiteral("SYSDBA")) const
    {
        fb::ConnectParams p;
        p.database = server_ + QLatin1Char(':') + path;
        p.user = user;
        p.password = user == QLatin1String("SYSDBA") ? password_ : QStringLiteral("senha-auditor");
        return p;
    }

    // An empty adminPassword means the right one, so a test of a refused administrator must pass a
    // wrong, non-empty password.
    CliRun run(const QStringList& args, const QString& user = QStringLiteral("SYSDBA"),
               const QString& adminPassword = {})
    {
        return velmora::testing::runProgram(
            QStringLiteral(VELMORA_MANUTENCAO_BIN), args,
            {{QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty")},
             {QStringLiteral("VELMORA_DB_USER"), user},
             {QStringLiteral("VELMORA_DB_PASSWORD"),
              user == QLatin1String("SYSDBA") ? password_ : QStringLiteral("senha-auditor")},
             {QStringLiteral("VELMORA_DB_ADMIN_USER"), QStringLiteral("SYSDBA")},
             {QStringLiteral("VELMORA_DB_ADMIN_PASSWORD"), adminPassword.isEmpty() ? password_ : adminPassword}});
    }

    QString server_;
    QString password_;
    QString dir_;
    QString stem_;
    QString path_;
};

}  // namespace

TEST_F(ManutencaoCliServer, VersionsValidationBackupAndRestoreThroughTheServer)
{
    const QString banco = server_ + QLatin1Char(':') + path_;
    CliRun r = run({QStringLiteral("--banco"), banco, QStringLiteral("versao")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(FB30)"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Firebird 3.0"))) << r.out.toStdString();

    r = run({QStringLiteral("--banco"), banco, QStringLiteral("validar")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = run({QStringLiteral("--banco"), banco, QStringLiteral("processos")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();

    // The restore below reads this same file, so a failed backup ends the test here.
    const QString backup = dir_ + stem_ + QStringLiteral(".fbk");
    r = run({QStringLiteral("--detalhes"), QStringLiteral("--banco"), banco, QStringLiteral("backup"), backup});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The server names the owner in its log (--detalhes): masked unless asked for.
    EXPECT_FALSE(r.err.contains(QStringLiteral("SYSDBA"))) << r.err.toStdString();
    // The mask must be present too: the name's absence alone would also hold for an empty log.
    EXPECT_TRUE(r.err.contains(QStringLiteral("*****"))) << r.err.toStdString();
    const QString restored = dir_ + stem_ + QStringLiteral("-r.fdb");
    // Here the target is the second positional argument, with the server prefix, and --banco is
    // not used. --mostrar-usuario shows that the name does reach the log when it is not masked.
    r = run({QStringLiteral("--detalhes"), QStringLiteral("--mostrar-usuario"), QStringLiteral("restaurar"), backup,
             server_ + QLatin1Char(':') + restored});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("SYSDBA"))) << r.err.toStdString();

    // Reads the restored copy, not the source. An aggregate without GROUP BY yields one row even
    // for an empty table, so lost data would show in the values rather than as a missing row.
    fb::Attachment att = fb::Attachment::attach(params(restored));
    const auto row = att.queryOne(QStringLiteral("SELECT COUNT(*) AS N, SUM(VALOR) AS S FROM VALORES"));
    EXPECT_EQ(row->toString(QStringLiteral("N")), QStringLiteral("2"));
    EXPECT_EQ(row->toString(QStringLiteral("S")), QStringLiteral("30.75"));
}

TEST_F(ManutencaoCliServer, AddsTheSuiteUserWithTheAdministratorsLogin)
{
    const QString banco = server_ + QLatin1Char(':') + path_;
    // A stem ending in "a1b2c3" gives AUDITOR_A1B2C3. Firebird keeps users outside the test
    // database by default, so the name has to differ from one run to the next.
    const QString user = QStringLiteral("AUDITOR_") + stem_.right(6).toUpper();
    // Shows that the login does not work beforehand; otherwise the successful attach further down
    // would prove nothing.
    EXPECT_THROW(fb::Attachment::attach(params(path_, user)), fb::Error);

    // The suite's user and its password are the same as in the next call. Only the administrator's
    // password differs, so status 4 comes from that login.
    CliRun r = run({QStringLiteral("--banco"), banco, QStringLiteral("usuario")}, user, QStringLiteral("errada"));
    EXPECT_EQ(r.status, 4) << r.err.toStdString();

    r = run({QStringLiteral("--banco"), banco, QStringLiteral("usuario")}, user);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_NO_THROW(fb::Attachment::attach(params(path_, user)));
    // Already there: nothing to add, still fine.
    r = run({QStringLiteral("--banco"), banco, QStringLiteral("usuario")}, user);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// Through the server too, a backup cut in half never replaces the live database and
// leaves no file behind.
TEST_F(ManutencaoCliServer, ATruncatedBackupNeverReplacesTheLiveDatabase)
{
    const QString banco = server_ + QLatin1Char(':') + path_;
    {
        // DIARIO rows 1..2000 (VALOR = ID * 1.50), so that the cut falls inside its data.
        fb::Attachment att = fb::Attachment::attach(params(path_));
        // The enclosing block ends the attachment's life before the tool is started, so the test
        // itself does not hold the database open during the backup and the attempted replacement.
        att.execute(QStringLiteral("CREATE TABLE DIARIO (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2), "
                                   "TXT VARCHAR(100))"));
        // RPAD fills TXT to 90 characters, about 180,000 over the 2000 rows, so that row data
        // outweighs the table definitions in the backup.
        att.execute(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
                           "INSERT INTO DIARIO VALUES (:I, :I * 1.50, RPAD('x', 90, 'abc')); I = I + 1; END END"));
    }
    const QString backup = dir_ + stem_ + QStringLiteral(".fbk");
    CliRun r = run({QStringLiteral("--banco"), banco, QStringLiteral("backup"), backup});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile whole(backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadWrite));
    // The full length is read before the cut: a file of 200001 bytes would keep its first 100000.
    const QByteArray bytes = whole.readAll();
    ASSERT_TRUE(whole.resize(bytes.size() / 2));
    whole.close();
    // Taken after the cut, so the list already holds the live database and the shortened backup.
    // The second pattern, with QDir::Hidden, also catches names that start with a dot, and sorting
    // by name makes the two lists comparable.
    const QStringList before =
        QDir(dir_).entryList({stem_.mid(1) + QLatin1Char('*'), QLatin1Char('.') + stem_.mid(1) + QLatin1Char('*')},
                             QDir::Files | QDir::Hidden, QDir::Name);

    // The target is the live database itself, and --substituir asks for its replacement, so only
    // the check of the backup stands between the cut file and the data.
    r = run({QStringLiteral("restaurar"), backup, banco, QStringLiteral("--substituir")});
    EXPECT_EQ(r.status, 7) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("incompleto"))) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(params(path_));
    // Rows 1..2000 sum 1.50 * 2000 * 2001 / 2 = 3001500.00; VALORES keeps its two rows.
    const auto row = att.queryOne(QStringLiteral("SELECT COUNT(*) AS N, SUM(VALOR) AS S FROM DIARIO"));
    EXPECT_EQ(row->toString(QStringLiteral("N")), QStringLiteral("2000"));
    EXPECT_EQ(row->toString(QStringLiteral("S")), QStringLiteral("3001500.00"));
    EXPECT_EQ(att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM VALORES"))->toString(QStringLiteral("N")),
              QStringLiteral("2"));
    // Equal lists rule out both a leftover working file and a file that has gone missing.
    EXPECT_EQ(
        QDir(dir_).entryList({stem_.mid(1) + QLatin1Char('*'), QLatin1Char('.') + stem_.mid(1) + QLatin1Char('*')},
                             QDir::Files | QDir::Hidden, QDir::Name),
        before);
}
