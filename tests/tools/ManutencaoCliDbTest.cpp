// velmora-manutencao run as the IT person runs it, on embedded databases: backup and
// restore keep every row, restore never replaces a database by surprise nor leaves a
// half-made file, validation of a healthy file finds nothing, and each failure has
// its status and its one line.

#include "RunProgram.h"
#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

QString freshDir(const QString& name)
{
    QDir dir(velmora::testing::testTmpDir() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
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
    const CliRun b = runCli({QStringLiteral("--banco"), source_, QStringLiteral("backup"), backup});
    ASSERT_EQ(b.status, 0) << b.err.toStdString();
    EXPECT_TRUE(b.err.contains(QStringLiteral("gbak:"))) << "progress lines";
    EXPECT_TRUE(b.err.contains(QStringLiteral("Backup concluído.")));

    const QString restored = dir_ + QStringLiteral("/RESTAURADO.FDB");
    const CliRun r = runCli({QStringLiteral("restaurar"), backup, restored});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Restauração concluída.")));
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
        {{QStringLiteral("--banco"), source_}, 2, QStringLiteral("Falta o comando")},
    };
    for (const Caso& c : casos) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.line)) << r.err.toStdString();
    }
    fb::Attachment att = fb::Attachment::attach(params(source_));
    EXPECT_EQ(summary(att).toStdString(), "3 60.75 Saúde|Educação|Obras");
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("conteúdo anterior"));
}
