// velmora-quadros against a real Firebird server on 127.0.0.1 (scripts/fbserver.sh):
// the login comes from the environment, and a wrong password has its own status.

#include "CipheredText.h"
#include "TempDatabase.h"
#include "platform/cipher/TextCipher.h"
#include "platform/firebird/Firebird.h"
#include "suitedb/SuiteDatabase.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QUuid>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Every test works on a database of its own, which SetUp creates and TearDown drops, and runs the
// command-line program against it as a child process. att_ stays connected in the test process
// throughout: it puts the rows in place before the children start and reads back what they left.
class QuadrosCliServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = qEnvironmentVariable("VELMORA_TEST_SERVER");
        password_ = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        // GTEST_SKIP returns from SetUp at once and keeps the test body from running, so no test
        // sees an empty database_ or an unconnected att_. TearDown still runs.
        if (server_.isEmpty() || password_.isEmpty())
            GTEST_SKIP() << "no test server: start one with scripts/fbserver.sh start";
        // The server opens this path, not the test, so the directory must exist and be writable on
        // the server's side. The fallback suits a server that sees the same file system and may
        // write there.
        QString dir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR");
        if (dir.isEmpty())
            dir = velmora::testing::testTmpDir();
        database_ = server_ + QLatin1Char(':') + dir + QStringLiteral("/cli-")
                    + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb");
        fb::ConnectParams p{database_, QStringLiteral("SYSDBA"), password_};
        att_ = fb::Attachment::create(p);
        suitedb::applySchema(att_);
        att_.execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO SERVIDOR', '2025')"));
    }

    void TearDown() override
    {
        // Also reached after a skip or a failed connection, when there is no database to drop.
        if (att_.isConnected())
            att_.dropDatabase();
    }

    // Takes the password as an argument so a test can send a bad one while att_ keeps its good
    // login. Gives back the exit code and the error text; standard output is not looked at.
    std::pair<int, QString> run(const QString& password)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces any VELMORA_HOME inherited from the developer's shell, so the result does not
        // depend on that directory.
        env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
        env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_QUADROS_BIN),
                {QStringLiteral("--banco"), database_, QStringLiteral("--quadro"), QStringLiteral("1"),
                 QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                 QStringLiteral("json")});
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    QString server_, password_, database_;
    fb::Attachment att_;
};

TEST_F(QuadrosCliServer, BuildsThroughTheServerWithTheLoginFromTheEnvironment)
{
    const auto [status, err] = run(password_);
    EXPECT_EQ(status, 0) << err.toStdString();
}

TEST_F(QuadrosCliServer, WrongPasswordIsRefusedWithoutShowingIt)
{
    // Must differ from the real password, and be unusual enough that finding it in the error text
    // could only mean the program echoed it.
    const QString wrong = QStringLiteral("senha-errada-123");
    const auto [status, err] = run(wrong);
    EXPECT_EQ(status, 4) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("O Firebird recusou o usuário ou a senha"))) << err.toStdString();
    EXPECT_FALSE(err.contains(wrong));
    // trimmed() drops the final line break, so zero breaks left means a one-line message. An empty
    // text would pass here, but the startsWith check has already ruled it out.
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0);
}

TEST_F(QuadrosCliServer, EightConcurrentQuadroOneBuildsAllSucceedAlike)
{
    // Stale digits-only codes: the first builds all try to refresh the same RECTAB rows.
    for (int i = 0; i < 40; ++i)
        att_.execute(QStringLiteral("INSERT INTO RECTAB (CODRE, CODRENUMERO, NOMRE) VALUES (?, 'velho', ?)"),
                     fb::Params{QStringLiteral("1112.50.%1.00").arg(i, 2, 10, QLatin1Char('0')),
                                QStringLiteral("RECEITA %1").arg(i)});
    // One collection of 500.00 on 15/01/2025 (own taxes, IPTU): row 4 and the totals.
    att_.execute(QStringLiteral("INSERT INTO CONDIA_TCE (CODRE, BALCO, DATAE, IE, DEBIT, CREDI) "
                                "VALUES ('11125001', '621200000', '2025-01-15', 1, 0, 500)"));

    // QProcess can be neither copied nor moved, hence the pointers. If an ASSERT leaves the test
    // early, destroying them kills the children still running before TearDown drops the database.
    std::vector<std::unique_ptr<QProcess>> runs;
    // start() does not wait for the child to end, so the eight runs overlap. Waiting inside this
    // loop would run them one by one and test no concurrency.
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_HOME"), velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
        env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), password_);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(VELMORA_QUADROS_BIN),
                 {QStringLiteral("--banco"), database_, QStringLiteral("--quadro"), QStringLiteral("1"),
                  QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--formato"),
                  QStringLiteral("csv")});
        runs.push_back(std::move(p));
    }
    QByteArray first;
    for (auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QByteArray out = p->readAllStandardOutput();
        // Equal outputs could still be equally wrong, so each must also show the seeded amount,
        // written with a decimal comma.
        EXPECT_TRUE(out.contains("500,00"));
        // The first non-empty output becomes the reference, and the later ones must match it byte
        // for byte.
        if (first.isEmpty())
            first = out;
        EXPECT_EQ(out, first);
    }
    // COUNT without GROUP BY returns one row even when nothing matches, so the result can be
    // dereferenced.
    const auto left = att_.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM RECTAB WHERE CODRENUMERO = 'velho'"));
    EXPECT_EQ(fb::toInt64((*left)[QStringLiteral("N")]), 0) << "one of the builds brought the numbers up to date";
}

// Eight runs publish Quadro 1 of the first quarter at once, twice: the first round
// creates the portal row, the second republishes onto it. The statement is built from
// one collection of 500.00 on 31/03/2025 (own taxes); SAUDE may publish.
TEST_F(QuadrosCliServer, ConcurrentPublicationsKeepOneRowPerDocumentAndAllSucceed)
{
    // One key serves both sides: it ciphers the SENHA row here and reaches each child through
    // VELMORA_CHAVE_SENHA. The two must stay the same.
    const QByteArray chave = "K3Y9";
    const auto cifrado = [&](const QByteArray& texto) { return velmora::testing::cipheredText(texto, chave); };
    // Permissions go by position: thirty letters, all N except index 19, the twentieth.
    QByteArray permissao(30, 'N');
    permissao[19] = 'S';
    att_.execute(QStringLiteral("UPDATE CADCLI SET TRANSP_WEB = 'S'"));
    att_.execute(QStringLiteral("INSERT INTO SENHA (PK_SENHA, CODIGO, LOGIN, NOME, PERMISSAO) "
                                "VALUES (-1, ?, 'SAUDE', 'SAUDE', ?)"),
                 {cifrado("SAUDE"), cifrado(permissao)});
    att_.execute(QStringLiteral("INSERT INTO CONDIA_TCE (CODRE, BALCO, DATAE, IE, DEBIT, CREDI) "
                                "VALUES ('11125001', '621200000', '2025-03-31', 1, 0, 500)"));
    const QString sessao = velmora::testing::testTmpDir() + QStringLiteral("/cli-servidor-saude.sessao");
    QFile arquivo(sessao);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("LoginUsuario=SAUDE\nNomeUsuario=SAUDE\nCodigoUsuario=1\nSituacaoAcesso=A\nPermissaoModulo=T\n"
                  "LoginSenha=SAUDE\n");
    // Closing flushes the buffered text, so the children started below find the session file
    // complete.
    arquivo.close();

    for (int rodada = 1; rodada <= 2; ++rodada) {
        SCOPED_TRACE(rodada);
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 8; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELMORA_HOME"),
                       velmora::testing::testTmpDir() + QStringLiteral("/cli-home-empty"));
            env.insert(QStringLiteral("VELMORA_DB_USER"), QStringLiteral("SYSDBA"));
            env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), password_);
            env.insert(QStringLiteral("VELMORA_CHAVE_SENHA"), QString::fromLatin1(chave));
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(VELMORA_QUADROS_BIN),
                     {QStringLiteral("--banco"), database_, QStringLiteral("--quadro"), QStringLiteral("1"),
                      QStringLiteral("--periodo"), QStringLiteral("T1"), QStringLiteral("--publicar"),
                      QStringLiteral("--sessao"), sessao});
            runs.push_back(std::move(p));
        }
        for (auto& p : runs) {
            ASSERT_TRUE(p->waitForFinished(300000));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        // The six grouped columns identify a document. Two runs that both inserted would show as
        // one group with N = 2, while a differing key would show as a second group.
        const auto rows = att_.query(QStringLiteral("SELECT EXERCICIO, ENTIDADE, GRUPO, SUBGRUPO, CODIGOREL, PERIODO, "
                                                    "COUNT(*) AS N FROM TAB_TRANSP_WEB GROUP BY 1, 2, 3, 4, 5, 6"));
        // Has to be an ASSERT, because front() on an empty result is undefined.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(fb::toInt64(rows.front()[QStringLiteral("N")]), 1) << "one row per document";
        const auto log =
            att_.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM LOG_DB WHERE TABELA = 'TAB_TRANSP_WEB'"));
        // The log is not cleared between rounds: 8 entries after the first, 16 after the second. A
        // run that exited with 0 but logged no publication would leave the count short.
        EXPECT_EQ(fb::toInt64((*log)[QStringLiteral("N")]), 8 * rodada) << "one audit entry per publication";
    }
}

}  // namespace
