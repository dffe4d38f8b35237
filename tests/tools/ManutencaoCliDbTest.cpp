// velmora-manutencao run as the IT person runs it, on embedded databases: backup and
// restore keep every row, restore never replaces a database by surprise nor with an
// incomplete backup nor leaves a half-made file, validation of a healthy file finds
// nothing, scripts are read in the suite's encodings and stop at a signal, and each
// failure has its status and its one line.

#include "RunProgram.h"
#include "TempDatabase.h"
#include "TestFiles.h"
#include "platform/firebird/Firebird.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>

#include <sys/stat.h>

using velmora::testing::freshDir;

using namespace velmora;

namespace {

using CliRun = velmora::testing::ProgramRun;

CliRun runCli(const QStringList& args)
{
    return velmora::testing::runProgram(
        QStringLiteral(VELMORA_MANUTENCAO_BIN), args,
        {{QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty")},
         {QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA")},
         {QStringLiteral("VELMORA_DB_PASSWORD"), QStringLiteral("masterkey")}});
}

fb::ConnectParams params(const QString& path)
{
    fb::ConnectParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    return p;
}

// VALORES rows 1, 2 and 3 hold 10.50, 20.25 and 30.00: three rows summing 60.75.
void fillFixture(fb::Attachment& att)
{
    att.execute(QStringLiteral("CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2), "
                               "NOME VARCHAR(40))"));
    att.execute(QStringLiteral("INSERT INTO VALORES VALUES (1, 10.50, 'Saúde')"));
    att.execute(QStringLiteral("INSERT INTO VALORES VALUES (2, 20.25, 'Educação')"));
    att.execute(QStringLiteral("INSERT INTO VALORES VALUES (3, 30.00, 'Obras')"));
}

QString summary(fb::Attachment& att)
{
    const auto row = att.queryOne(QStringLiteral("SELECT COUNT(*) AS N, SUM(VALOR) AS S, LIST(NOME, '|') AS L FROM "
                                                 "(SELECT NOME, VALOR FROM VALORES ORDER BY ID)"));
    return row->toString(QStringLiteral("N")) + QLatin1Char(' ') + row->toString(QStringLiteral("S")) + QLatin1Char(' ')
           + row->toString(QStringLiteral("L"));
}

class ManutencaoCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = freshDir(QStringLiteral("manutencao-")
                        + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        source_ = dir_ + QStringLiteral("/VORN2025.FDB");
        fb::Attachment att = fb::Attachment::create(params(source_));
        fillFixture(att);
    }

    // Every file of the folder: nothing temporary may be left behind.
    QStringList files() const { return QDir(dir_).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString dir_;
    QString source_;
};

}  // namespace

TEST_F(ManutencaoCli, BackupThenRestoreGivesTheSameRows)
{
    const QString backup = dir_ + QStringLiteral("/copia.fbk");
    // Without --detalhes two lines in Portuguese: what runs and its result, the
    // fixture's one table VALORES and its three rows.
    const CliRun b = runCli({QStringLiteral("--banco"), source_, QStringLiteral("backup"), backup});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_FALSE(b.err.contains(QStringLiteral("gbak"))) << b.err.toStdString();
    EXPECT_EQ(b.err.trimmed().split(QLatin1Char('\n')).size(), 2) << b.err.toStdString();
    EXPECT_TRUE(b.err.contains(QStringLiteral("Backup concluído. Tabelas: 1; registros: 3."))) << b.err.toStdString();

    const QString restored = dir_ + QStringLiteral("/RESTAURADO.FDB");
    const CliRun r = runCli({QStringLiteral("restaurar"), backup, restored});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("gbak"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Restauração concluída. Tabelas: 1; registros: 3.")))
        << r.err.toStdString();

    // The engine's log with --detalhes.
    const CliRun detalhes = runCli({QStringLiteral("--detalhes"), QStringLiteral("--banco"), source_,
                                    QStringLiteral("backup"), dir_ + QStringLiteral("/detalhes.fbk")});
    ASSERT_EQ(detalhes.status, 0) << detalhes.err.toStdString();
    EXPECT_TRUE(detalhes.err.contains(QStringLiteral("gbak:"))
                && detalhes.err.contains(QStringLiteral("writing data for table VALORES")))
        << detalhes.err.toStdString();
    ASSERT_TRUE(QFile::remove(dir_ + QStringLiteral("/detalhes.fbk")));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("RESTAURADO.FDB"), QStringLiteral("VORN2025.FDB"),
                                    QStringLiteral("copia.fbk")}));

    fb::Attachment original = fb::Attachment::attach(params(source_));
    fb::Attachment copy = fb::Attachment::attach(params(restored));
    EXPECT_EQ(summary(copy).toStdString(), "3 60.75 Saúde|Educação|Obras");
    EXPECT_EQ(summary(copy), summary(original));
}

TEST_F(ManutencaoCli, RestoreNeverReplacesByChanceNorLeavesAHalfMadeFile)
{
    const QString backup = dir_ + QStringLiteral("/copia.fbk");
    ASSERT_EQ(runCli({QStringLiteral("--banco"), source_, QStringLiteral("backup"), backup}).status, 0);
    {
        fb::Attachment att = fb::Attachment::attach(params(source_));
        att.execute(QStringLiteral("DELETE FROM VALORES WHERE ID = 3"));
    }

    // An existing database is not replaced unless asked.
    CliRun r = runCli({QStringLiteral("restaurar"), backup, source_});
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.err.contains(QStringLiteral("já existe"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("repita com --substituir"))) << r.err.toStdString();

    // Asked, it is still refused while someone is connected.
    {
        fb::Attachment emUso = fb::Attachment::attach(params(source_));
        r = runCli({QStringLiteral("restaurar"), backup, source_, QStringLiteral("--substituir")});
        EXPECT_EQ(r.status, 7);
        EXPECT_TRUE(r.err.contains(QStringLiteral("em uso"))) << r.err.toStdString();
        EXPECT_EQ(summary(emUso).toStdString(), "2 30.75 Saúde|Educação");
    }

    // A backup that cannot be read leaves nothing under the named nor a temporary name.
    r = runCli(
        {QStringLiteral("restaurar"), dir_ + QStringLiteral("/nao-existe.fbk"), dir_ + QStringLiteral("/NOVO.FDB")});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.trimmed().split(QLatin1Char('\n')).size(), 2) << r.err.toStdString();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("VORN2025.FDB"), QStringLiteral("copia.fbk")}));

    // Nobody connected: replaced, and the deleted row is back.
    r = runCli({QStringLiteral("restaurar"), backup, source_, QStringLiteral("--substituir")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(params(source_));
    EXPECT_EQ(summary(att).toStdString(), "3 60.75 Saúde|Educação|Obras");
    EXPECT_EQ(files(), (QStringList{QStringLiteral("VORN2025.FDB"), QStringLiteral("copia.fbk")}));
}

TEST_F(ManutencaoCli, HealthyDatabaseValidatesCleanAndSweeps)
{
    CliRun r = runCli({QStringLiteral("--banco"), source_, QStringLiteral("validar")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nenhum problema encontrado.")));
    r = runCli({QStringLiteral("--banco"), source_, QStringLiteral("varrer")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = runCli({QStringLiteral("--banco"), source_, QStringLiteral("versao")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Banco: FireBird 3.0 (ODS 12.0, Pag. 8192)"))) << r.out.toStdString();
}

TEST_F(ManutencaoCli, FailuresHaveTheirStatusAndOneLine)
{
    const QString script = dir_ + QStringLiteral("/erro.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO VALORES VALUES (4, 1.00, 'Nova');\nINSERT INTO NAO_EXISTE VALUES (1);\n");
    f.close();
    const QString existing = dir_ + QStringLiteral("/ja.fbk");
    QFile e(existing);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.write("conteúdo anterior");
    e.close();

    struct Caso {
        QStringList args;
        int status;
        QString line;
    };
    const std::vector<Caso> casos = {
        {{QStringLiteral("--banco"), source_, QStringLiteral("script"), script, QStringLiteral("--transacao"),
          QStringLiteral("--numero"), QStringLiteral("12")},
         5,
         QStringLiteral("Erro script 12")},
        {{QStringLiteral("--banco"), source_, QStringLiteral("backup"), existing}, 7, QStringLiteral("já existe")},
        {{QStringLiteral("--banco"), dir_ + QStringLiteral("/SUMIU.FDB"), QStringLiteral("versao")},
         3,
         QStringLiteral("Base de dados não encontrada")},
        {{QStringLiteral("versao")}, 2, QStringLiteral("--banco")},
        // The engine's backup errors in Portuguese; its words only with --detalhes.
        {{QStringLiteral("restaurar"), dir_ + QStringLiteral("/nao-existe.fbk"), dir_ + QStringLiteral("/N1.FDB")},
         7,
         QStringLiteral("O Firebird não conseguiu abrir o arquivo de backup")},
        {{QStringLiteral("restaurar"), existing, dir_ + QStringLiteral("/N2.FDB")},
         7,
         QStringLiteral("o arquivo pode não ser um backup válido")},
        {{QStringLiteral("--banco"), source_, QStringLiteral("backup"), dir_ + QStringLiteral("/nao/existe.fbk")},
         7,
         QStringLiteral("O Firebird não conseguiu abrir o arquivo de backup")},
        {{QStringLiteral("--banco"), source_}, 2, QStringLiteral("Falta o comando")},
        {{QStringLiteral("--banco"), source_, QStringLiteral("bakup"), existing},
         2,
         QStringLiteral("Comando desconhecido: bakup; você quis dizer backup?")},
        {{QStringLiteral("--banco"), source_, QStringLiteral("limpar")},
         2,
         QStringLiteral("Comando desconhecido: limpar (")},
    };
    for (const Caso& c : casos) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.line)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Exiting before completion"))) << r.err.toStdString();
    }
    fb::Attachment att = fb::Attachment::attach(params(source_));
    EXPECT_EQ(summary(att).toStdString(), "3 60.75 Saúde|Educação|Obras");
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("conteúdo anterior"));
}

namespace {

// DIARIO rows 1..2000: VALOR = ID * 1.50 and a 90-character text, enough rows for a
// backup whose cut falls inside the table's data.
void fillJournal(fb::Attachment& att)
{
    att.execute(QStringLiteral("CREATE TABLE DIARIO (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,2), "
                               "TXT VARCHAR(100))"));
    att.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 2000) DO BEGIN "
                               "INSERT INTO DIARIO VALUES (:I, :I * 1.50, RPAD('lançamento ', 90, 'abc')); "
                               "I = I + 1; END END"));
}

// Row count and a digest of every row of both tables, in key order.
QString fingerprint(const QString& path)
{
    fb::Attachment att = fb::Attachment::attach(params(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    int rows = 0;
    for (const char* sql :
         {"SELECT ID, VALOR, TXT FROM DIARIO ORDER BY ID", "SELECT ID, VALOR, NOME FROM VALORES ORDER BY ID"})
        for (const fb::Row& row : att.query(QString::fromLatin1(sql))) {
            ++rows;
            for (int c = 0; c < 3; ++c)
                hash.addData(QByteArray(fb::toString(row.at(c)).toUtf8() + '|'));
        }
    return QString::number(rows) + QLatin1Char(' ') + QString::fromLatin1(hash.result().toHex());
}

mode_t fileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The id of a process that has ended.
qint64 endedPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999999;
}

}  // namespace

TEST_F(ManutencaoCli, ATruncatedBackupNeverReplacesTheLiveDatabase)
{
    {
        fb::Attachment att = fb::Attachment::attach(params(source_));
        fillJournal(att);
    }
    const QString backup = dir_ + QStringLiteral("/copia.fbk");
    ASSERT_EQ(runCli({QStringLiteral("--banco"), source_, QStringLiteral("backup"), backup}).status, 0);
    QFile whole(backup);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString before = fingerprint(source_);
    ASSERT_TRUE(before.startsWith(QStringLiteral("2003 "))) << before.toStdString();

    for (const int percent : {50, 10}) {
        SCOPED_TRACE(percent);
        const QString cut = dir_ + QStringLiteral("/corte.fbk");
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() * percent / 100));
        out.close();

        CliRun r = runCli({QStringLiteral("restaurar"), cut, source_, QStringLiteral("--substituir")});
        EXPECT_EQ(r.status, 7) << r.err.toStdString();
        const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.last().contains(QStringLiteral("incompleto"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Restauração concluída"))) << r.err.toStdString();
        EXPECT_EQ(fingerprint(source_), before);
        EXPECT_EQ(files(), (QStringList{QStringLiteral("VORN2025.FDB"), QStringLiteral("copia.fbk"),
                                        QStringLiteral("corte.fbk")}));

        // Into a new name: nothing is left under it either; the engine's words on request.
        r = runCli(
            {QStringLiteral("--detalhes"), QStringLiteral("restaurar"), cut, dir_ + QStringLiteral("/NOVO.FDB")});
        EXPECT_EQ(r.status, 7) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Detalhes: gbak:"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << "the engine's prompt: " << r.out.toStdString();
        EXPECT_EQ(files(), (QStringList{QStringLiteral("VORN2025.FDB"), QStringLiteral("copia.fbk"),
                                        QStringLiteral("corte.fbk")}));
        QFile::remove(cut);
    }
    // The whole backup still replaces it.
    const CliRun r = runCli({QStringLiteral("restaurar"), backup, source_, QStringLiteral("--substituir")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fingerprint(source_), before);
}

// The backup holds the whole database: only its owner reads it. Partial files of runs
// killed before they could clean up are removed by the next run; those of a live run stay.
TEST_F(ManutencaoCli, BackupsAreTheOwnersOnlyAndKilledRunsLeaveNothingForLong)
{
    const QString pidMorto = QString::number(endedPid());
    const QString pidVivo = QString::number(QCoreApplication::applicationPid());
    const QStringList leftovers = {QStringLiteral(".copia.fbk.backup.") + pidMorto,
                                   QStringLiteral(".RESTAURADO.FDB.restaurando.") + pidMorto};
    const QString alive = QStringLiteral(".RESTAURADO.FDB.restaurando.") + pidVivo;
    for (const QString& name : leftovers + QStringList{alive}) {
        QFile f(dir_ + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("parcial");
    }

    const QString backup = dir_ + QStringLiteral("/copia.fbk");
    CliRun r = runCli({QStringLiteral("--banco"), source_, QStringLiteral("backup"), backup});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fileMode(backup), mode_t(0600));
    r = runCli({QStringLiteral("restaurar"), backup, dir_ + QStringLiteral("/RESTAURADO.FDB")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(files(), (QStringList{alive, QStringLiteral("RESTAURADO.FDB"), QStringLiteral("VORN2025.FDB"),
                                    QStringLiteral("copia.fbk")}));
}

TEST_F(ManutencaoCli, AScriptInWindows1252IsStoredAsWritten)
{
    const QString script = dir_ + QStringLiteral("/win1252.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("UPDATE VALORES SET NOME = 'S\xC3O PAULO - A\xC7\xC3O' WHERE ID = 1;\r\n");
    f.close();
    const CliRun r = runCli({QStringLiteral("--banco"), source_, QStringLiteral("script"), script});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(params(source_));
    EXPECT_EQ(att.queryOne(QStringLiteral("SELECT NOME FROM VALORES WHERE ID = 1"))->toString(QStringLiteral("NOME")),
              QStringLiteral("SÃO PAULO - AÇÃO"));
}

// "Nothing was written" must be true: a script that commits inside --transacao is
// refused before it runs.
TEST_F(ManutencaoCli, ACommitInsideATransactionalScriptIsRefused)
{
    const QString script = dir_ + QStringLiteral("/commit.sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("INSERT INTO VALORES VALUES (4, 1.00, 'Nova');\nCOMMIT;\nINSERT INTO NAO_EXISTE VALUES (1);\n");
    f.close();
    const CliRun r =
        runCli({QStringLiteral("--banco"), source_, QStringLiteral("script"), script, QStringLiteral("--transacao")});
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("linha 2 (COMMIT)"))) << r.err.toStdString();
    fb::Attachment att = fb::Attachment::attach(params(source_));
    EXPECT_EQ(summary(att).toStdString(), "3 60.75 Saúde|Educação|Obras");
}

// SIGINT or SIGTERM stops a long script after its current statement: the engine does
// not swallow the signal, the status says which one, and the statements committed
// before it stay while nothing after it runs.
TEST_F(ManutencaoCli, ASignalStopsALongScript)
{
    const QString script = dir_ + QStringLiteral("/longo.sql");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 100; i < 200100; ++i)
            f.write(QStringLiteral("INSERT INTO VALORES VALUES (%1, 1.00, 'x');\n").arg(i).toUtf8());
    }
    for (const auto& [sinal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(sinal);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
        env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), QStringLiteral("masterkey"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_MANUTENCAO_BIN), {QStringLiteral("--banco"), source_, QStringLiteral("script"),
                                                         script, QStringLiteral("--numero"), QStringLiteral("3")});
        ASSERT_TRUE(p.waitForStarted());
        // Sent once the engine has attached (it sets a handler of its own then), which
        // is after the script began: the program must still take the signal itself.
        const QString status_ = QStringLiteral("/proc/%1/status").arg(p.processId());
        for (;;) {
            QFile st(status_);
            ASSERT_TRUE(st.open(QIODevice::ReadOnly)) << "the program ended early";
            const QByteArray text = st.readAll();
            const qsizetype at = text.indexOf("SigCgt:");
            const quint64 caught = text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().toULongLong(nullptr, 16);
            if (caught & (quint64(1) << (sinal - 1)))
                break;
            QThread::msleep(20);
        }
        QThread::msleep(300);  // into the statements, most runs
        ::kill(static_cast<pid_t>(p.processId()), sinal);
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), status) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("Script 3 interrompido"))) << err.toStdString();
        fb::Attachment att = fb::Attachment::attach(params(source_));
        const auto row =
            att.queryOne(QStringLiteral("SELECT COUNT(*) AS N, MAX(ID) AS M FROM VALORES WHERE ID >= 100"));
        // Each statement committed alone: the rows are exactly the ones before the stop.
        const qint64 n = fb::toInt64(row->at(0));
        EXPECT_LT(n, 200000);
        EXPECT_EQ(fb::toInt64(row->at(1)), n == 0 ? 0 : 99 + n);
        att.execute(QStringLiteral("DELETE FROM VALORES WHERE ID >= 100"));
    }
}

TEST_F(ManutencaoCli, AVersionThatCannotBeWrittenIsAnOutputFailure)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
    env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), QStringLiteral("masterkey"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(VELMORA_MANUTENCAO_BIN), {QStringLiteral("--banco"), source_, QStringLiteral("versao")});
    ASSERT_TRUE(p.waitForFinished(600000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 7) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Não foi possível gravar na saída padrão"))) << err.toStdString();
}
