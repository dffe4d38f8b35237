// The access layer against a real Firebird server on 127.0.0.1, started by
// scripts/fbserver.sh (VELMORA_TEST_SERVER=127.0.0.1/port and its SYSDBA password).

#include "TempDatabase.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = qEnvironmentVariable("VELMORA_TEST_SERVER");
        password_ = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
        if (server_.isEmpty() || password_.isEmpty())
            GTEST_SKIP() << "VELMORA_TEST_SERVER / VELMORA_TEST_SERVER_PASSWORD not set: "
                            "start a server with scripts/fbserver.sh start";
        QString dir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR");
        if (dir.isEmpty())
            dir = velmora::testing::testTmpDir();
        path_ = dir + QStringLiteral("/server-") + QUuid::createUuid().toString(QUuid::Id128).left(12)
                + QStringLiteral(".fdb");
        att_ = fb::Attachment::create(params(password_));
    }

    void TearDown() override
    {
        if (att_.isConnected())
            att_.dropDatabase();
    }

    fb::ConnectParams params(const QString& password) const
    {
        fb::ConnectParams p;
        p.database = server_ + QLatin1Char(':') + path_;
        p.user = QStringLiteral("SYSDBA");
        p.password = password;
        return p;
    }

    QString server_;
    QString password_;
    QString path_;
    fb::Attachment att_;
};

TEST_F(ServerTest, CreatesAttachesAndQueriesThroughTheServer)
{
    const auto protocol = att_.queryOne(QStringLiteral(
        "SELECT TRIM(MON$REMOTE_PROTOCOL) AS P FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->toString(QStringLiteral("P")), QStringLiteral("TCPv4"));

    fb::executeScript(
        att_,
        QStringLiteral("CREATE TABLE T (ID INTEGER, S VARCHAR(20), V NUMERIC(15,2), D DATE, B BLOB SUB_TYPE 0);"));
    QByteArray blob(300 * 1024, 'x');
    blob[0] = '\0';
    att_.execute(QStringLiteral("INSERT INTO T VALUES (:ID, :S, :V, :D, :B)"),
                 fb::Params()
                     .set(QStringLiteral("ID"), 1)
                     .set(QStringLiteral("S"), QStringLiteral("Ação € ü"))
                     .set(QStringLiteral("V"), fb::Decimal{-123456, -2})
                     .set(QStringLiteral("D"), std::monostate{})
                     .set(QStringLiteral("B"), fb::Binary{blob}));
    att_.detach();

    fb::Attachment again = fb::Attachment::attach(params(password_));
    const auto row = again.queryOne(QStringLiteral("SELECT S, V, D, B FROM T WHERE ID = ?"), {1});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->toString(QStringLiteral("S")), QStringLiteral("Ação € ü"));
    EXPECT_EQ((*row)[QStringLiteral("V")], fb::Value(fb::Decimal{-123456, -2}));
    EXPECT_TRUE(row->isNull(QStringLiteral("D")));
    EXPECT_EQ((*row)[QStringLiteral("B")], fb::Value(fb::Binary{blob}));
    att_ = std::move(again);  // dropped in TearDown
}

TEST_F(ServerTest, WrongPasswordGivesTheServersLoginError)
{
    try {
        fb::Attachment::attach(params(password_ + QStringLiteral("-errada")));
        FAIL() << "expected fb::Error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544472)) << e.message().toStdString();  // isc_login
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("O Firebird recusou o usuário ou a senha")))
            << e.message().toStdString();
        EXPECT_TRUE(e.detail().contains(QStringLiteral("user name and password"))) << e.detail().toStdString();
    }
    EXPECT_TRUE(att_.isConnected());  // the good attachment is unaffected
}

}  // namespace
