// Scripts on an embedded database: the text reaches the server as written, one
// transaction is all or nothing (a script that commits by itself is refused there),
// the script's own COMMIT is honoured otherwise, a stop signal ends it between
// statements, and a script
// run without log leaves no audit row behind in a database with the log triggers.

#include "TempDatabase.h"

#include "maintenance/Maintenance.h"
#include "suitedb/SuiteDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using namespace velmora;
using namespace velmora::maintenance;

namespace {

ParametrosManutencao parametros(const fb::ConnectParams& p)
{
    ParametrosManutencao r;
    r.local = p.database;
    r.usuario = p.user;
    r.senha = p.password;
    return r;
}

class ScriptDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.att().execute(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(40))"));
    }

    Manutencao manutencao()
    {
        const fb::ConnectParams p = db_.params();
        return Manutencao(parametros(p));
    }

    QStringList ids()
    {
        QStringList r;
        for (const fb::Row& row : db_.att().query(QStringLiteral("SELECT ID FROM T ORDER BY ID")))
            r << row.toString(QStringLiteral("ID"));
        return r;
    }

    velmora::testing::TempDatabase db_{QStringLiteral("script")};
};

}  // namespace

TEST_F(ScriptDb, KeepsBangAndAmpersandAsWritten)
{
    Manutencao m = manutencao();
    ASSERT_TRUE(m.executaScript(QStringLiteral("INSERT INTO T VALUES (1, 'Atenção! A & B && C');"), 1, false, true))
        << m.erroScript().toStdString();
    EXPECT_EQ(db_.att().queryOne(QStringLiteral("SELECT TXT FROM T"))->toString(QStringLiteral("TXT")),
              QStringLiteral("Atenção! A & B && C"));
    EXPECT_TRUE(m.executaScript(QStringLiteral("  \n "), 2, true, true));
}

TEST_F(ScriptDb, ErrorInsideTransactionLeavesDatabaseUnchanged)
{
    Manutencao m = manutencao();
    const QString script = QStringLiteral("INSERT INTO T VALUES (2, 'a');\n"
                                          "INSERT INTO NAO_EXISTE VALUES (1);\n"
                                          "INSERT INTO T VALUES (3, 'b');\n");
    EXPECT_FALSE(m.executaScript(script, 7, true, true));
    EXPECT_TRUE(m.erroScript().contains(QStringLiteral("Erro script 7"))) << m.erroScript().toStdString();
    EXPECT_TRUE(m.erroScript().contains(QStringLiteral("Linha 2"))) << m.erroScript().toStdString();
    EXPECT_EQ(ids(), QStringList());

    // Without the transaction each statement stands alone: the good ones stay, and the
    // failure is still reported.
    EXPECT_FALSE(m.executaScript(script, 8, false, true));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_FALSE(m.erroScript().contains(QStringLiteral("Erro script")));
}

TEST_F(ScriptDb, CommitWorkInTheScriptEndsTheTransaction)
{
    Manutencao m = manutencao();
    EXPECT_FALSE(m.executaScript(QStringLiteral("INSERT INTO T VALUES (4, 'x');\nCOMMIT WORK;\n"
                                                "INSERT INTO T VALUES (5, 'y');\nINSERT INTO NAO_EXISTE VALUES (1);\n"),
                                 9, false, true));
    // Without one transaction the script's COMMIT decides; the work after it is
    // committed at the end, as isql does, and the failed statement is reported.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_TRUE(m.erroScript().contains(QStringLiteral("Linha 4"))) << m.erroScript().toStdString();
}

// One transaction is all or nothing: a script that commits, rolls back or steps
// outside it is refused before its first statement runs.
TEST_F(ScriptDb, ATransactionalScriptThatControlsItsTransactionIsRefusedBeforeRunning)
{
    Manutencao m = manutencao();
    for (const char* controle : {"COMMIT", "COMMIT RETAIN", "ROLLBACK WORK", "SET TRANSACTION",
                                 "EXECUTE BLOCK AS BEGIN IN AUTONOMOUS TRANSACTION DO DELETE FROM T; END"}) {
        const QString script =
            QStringLiteral("INSERT INTO T VALUES (4, 'x');\n%1;\nINSERT INTO NAO_EXISTE VALUES (1);\n")
                .arg(QString::fromUtf8(controle));
        try {
            m.executaScript(script, 3, true, true);
            ADD_FAILURE() << "not refused: " << controle;
        } catch (const Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::InvalidInput);
            EXPECT_TRUE(e.message().contains(QStringLiteral("linha 2"))) << e.message().toStdString();
        }
        EXPECT_EQ(ids(), QStringList()) << controle;
    }
    // A savepoint stays inside the transaction.
    EXPECT_TRUE(m.executaScript(QStringLiteral("INSERT INTO T VALUES (6, 'a');\nSAVEPOINT S1;\n"
                                               "INSERT INTO T VALUES (7, 'b');\nROLLBACK TO SAVEPOINT S1;\n"),
                                4, true, true))
        << m.erroScript().toStdString();
    EXPECT_EQ(ids(), QStringList{QStringLiteral("6")});
}

// A stop asked for (SIGINT) before a statement: nothing after it runs, and what the
// transaction held is undone.
TEST_F(ScriptDb, AStopSignalEndsTheScriptBetweenStatements)
{
    Manutencao m = manutencao();
    std::atomic<int> sinal{SIGINT};
    m.setSinalParada(&sinal);
    EXPECT_FALSE(m.executaScript(QStringLiteral("INSERT INTO T VALUES (8, 'x');\nINSERT INTO T VALUES (9, 'y');\n"), 5,
                                 true, true));
    EXPECT_EQ(m.interrompidoPor(), SIGINT);
    EXPECT_TRUE(m.erroScript().contains(QStringLiteral("interrompido antes da linha 1")))
        << m.erroScript().toStdString();
    EXPECT_EQ(ids(), QStringList());

    sinal = 0;
    EXPECT_TRUE(m.executaScript(QStringLiteral("INSERT INTO T VALUES (8, 'x');"), 6, true, true));
    EXPECT_EQ(m.interrompidoPor(), 0);
    EXPECT_EQ(ids(), QStringList{QStringLiteral("8")});
}

TEST_F(ScriptDb, VersionOfTheFile)
{
    Manutencao m = manutencao();
    const VersaoBanco v = m.versaoBanco();
    EXPECT_EQ(v.ods, QStringLiteral("12.0"));
    EXPECT_EQ(v.sigla, QStringLiteral("FB30"));
    EXPECT_EQ(m.versaoServidor().sigla, QStringLiteral("FB30"));
    // The embedded engine has no other computers' connections to list.
    EXPECT_EQ(m.processosConectados({QStringLiteral("velmora")}), QString());
}

TEST(ScriptLogDb, WithoutLogTheTriggersRecordNothing)
{
    velmora::testing::TempDatabase db(QStringLiteral("script-log"));
    suitedb::SchemaOptions options;
    options.logTrigger = true;
    suitedb::applySchema(db.att(), options);
    db.att().execute(QStringLiteral("INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO', '2025')"));
    const auto linhas = [&] {
        return fb::toInt64(db.att().queryOne(QStringLiteral("SELECT COUNT(*) FROM LOG_DB"))->at(0));
    };
    const std::int64_t antes = linhas();  // the insert above, logged by TLOG_CADCLI

    const fb::ConnectParams p = db.params();
    Manutencao m(parametros(p));
    ASSERT_TRUE(m.executaScript(QStringLiteral("UPDATE CADCLI SET CLNT1 = 'SEM LOG';"), 1, true, false));
    EXPECT_EQ(linhas(), antes);
    m.fecha();

    Manutencao comLog(parametros(p));
    ASSERT_TRUE(comLog.executaScript(QStringLiteral("UPDATE CADCLI SET CLNT1 = 'COM LOG';"), 2, true, true));
    EXPECT_EQ(linhas(), antes + 1);
}
