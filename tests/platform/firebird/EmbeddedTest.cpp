// The access layer against a fresh embedded database (WIN1252 database, UTF8 attachment).

#include "TempDatabase.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;
using velmora::testing::TempDatabase;

namespace {

class EmbeddedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db_ = new TempDatabase(QStringLiteral("fb-embedded")); }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }
    fb::Attachment& att() { return db_->att(); }

    static TempDatabase* db_;
};

TempDatabase* EmbeddedTest::db_ = nullptr;

TEST_F(EmbeddedTest, SelectsConstantsWithAliases)
{
    const auto row = att().queryOne(QStringLiteral("SELECT 1 AS UM, 'abc' AS TEXTO FROM RDB$DATABASE"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->names->size(), 2u);
    EXPECT_EQ((*row)[QStringLiteral("um")], fb::Value(std::int32_t{1}));
    EXPECT_EQ(row->toString(QStringLiteral("TEXTO")), QStringLiteral("abc"));
}

struct RoundTrip {
    const char* column;
    fb::Value in;
    fb::Value out;
};

QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

TEST_F(EmbeddedTest, EveryTypeRoundTripsIncludingNull)
{
    fb::executeScript(att(), QStringLiteral(
        "CREATE TABLE T_TYPES (ID INTEGER NOT NULL PRIMARY KEY, C_INT INTEGER, C_BIGINT BIGINT,"
        " C_SMALL SMALLINT, C_DOUBLE DOUBLE PRECISION, C_NUM NUMERIC(15,2), C_NUM9 NUMERIC(9,3),"
        " C_DEC DECIMAL(18,4), C_VARCHAR VARCHAR(20), C_CHAR CHAR(5), C_DATE DATE, C_TS TIMESTAMP,"
        " C_BOOL BOOLEAN, C_TEXTBLOB BLOB SUB_TYPE 1, C_BLOB BLOB SUB_TYPE 0,"
        " C_OCTETS VARCHAR(8) CHARACTER SET OCTETS, C_TIME TIME);"));

    const QDateTime stamp(QDate(2025, 12, 31), QTime(23, 59, 58, 123));
    const std::vector<RoundTrip> cases = {
        {"C_INT", std::int32_t{42}, std::int32_t{42}},
        {"C_INT", std::int32_t{-2147483647 - 1}, std::int32_t{-2147483647 - 1}},
        {"C_INT", std::int64_t{7}, std::int32_t{7}},
        {"C_BIGINT", std::int64_t{9007199254740993}, std::int64_t{9007199254740993}},
        {"C_SMALL", std::int32_t{-7}, std::int32_t{-7}},
        {"C_DOUBLE", 0.1, 0.1},
        {"C_DOUBLE", -1.5e300, -1.5e300},
        {"C_NUM", fb::Decimal{123450, -2}, fb::Decimal{123450, -2}},
        {"C_NUM", fb::Decimal{-5, -2}, fb::Decimal{-5, -2}},
        {"C_NUM", fb::Decimal::fromString(QStringLiteral("1234567890123.45")), fb::Decimal{123456789012345, -2}},
        {"C_NUM", std::int32_t{7}, fb::Decimal{700, -2}},
        {"C_NUM", 1234.56, fb::Decimal{123456, -2}},
        {"C_NUM", QStringLiteral("12.5"), fb::Decimal{1250, -2}},
        {"C_NUM9", fb::Decimal{-1, -3}, fb::Decimal{-1, -3}},
        {"C_DEC", fb::Decimal{99999, -4}, fb::Decimal{99999, -4}},
        {"C_VARCHAR", QStringLiteral("ÇÃO é ü"), QStringLiteral("ÇÃO é ü")},
        {"C_VARCHAR", QStringLiteral("€ Œ ‰ “x”"), QStringLiteral("€ Œ ‰ “x”")},
        {"C_VARCHAR", QString(), QString()},  // empty text stays text, not NULL
        {"C_VARCHAR", QString(20, QChar(0x00C7)), QString(20, QChar(0x00C7))},
        {"C_CHAR", QStringLiteral("ab"), QStringLiteral("ab")},
        {"C_DATE", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"C_DATE", QDate(1858, 11, 16), QDate(1858, 11, 16)},
        {"C_TS", stamp, stamp},
        {"C_TS", QDate(2025, 1, 2), QDateTime(QDate(2025, 1, 2), QTime(0, 0))},
        {"C_BOOL", true, true},
        {"C_BOOL", false, false},
        {"C_TEXTBLOB", QStringLiteral("texto ÇÃO é ü\nlinha 2"), QStringLiteral("texto ÇÃO é ü\nlinha 2")},
        {"C_BLOB", fb::Binary{allBytes()}, fb::Binary{allBytes()}},
        {"C_OCTETS", fb::Binary{QByteArray("\x00\x01\xff", 3)}, fb::Binary{QByteArray("\x00\x01\xff", 3)}},
        {"C_TIME", QStringLiteral("13:45:10"), QStringLiteral("13:45:10")},
    };
    const QStringList nullable = {"C_INT", "C_BIGINT", "C_SMALL", "C_DOUBLE", "C_NUM", "C_NUM9", "C_DEC",
                                  "C_VARCHAR", "C_CHAR", "C_DATE", "C_TS", "C_BOOL", "C_TEXTBLOB", "C_BLOB",
                                  "C_OCTETS", "C_TIME"};
    std::vector<RoundTrip> all = cases;
    for (const QString& column : nullable) {
        static std::vector<QByteArray> keep;
        keep.push_back(column.toLatin1());
        all.push_back({keep.back().constData(), std::monostate{}, std::monostate{}});
    }

    int id = 0;
    for (const RoundTrip& c : all) {
        ++id;
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(column.toStdString() + " <- " + fb::toString(c.in).toStdString());
        att().execute(QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (:ID, :V)").arg(column),
                      fb::Params().set(QStringLiteral("ID"), id).set(QStringLiteral("V"), c.in));
        const auto row = att().queryOne(QStringLiteral("SELECT %1 AS V FROM T_TYPES WHERE ID = ?").arg(column),
                                        {id});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->at(0), c.out) << "got " << fb::toString(row->at(0)).toStdString() << " (index "
                                     << row->at(0).index() << ")";
    }
}

TEST_F(EmbeddedTest, MissingTableCarriesServerCodeAndLeavesAttachmentUsable)
{
    try {
        att().query(QStringLiteral("SELECT * FROM TABELA_QUE_NAO_EXISTE"));
        FAIL() << "expected fb::Error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544580)) << e.message().toStdString();  // isc_dsql_relation_err
        EXPECT_EQ(e.code(), 335544569);  // isc_dsql_error comes first
        EXPECT_TRUE(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << e.message().toStdString();
        EXPECT_EQ(e.sqlCode(), -204);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
    }
    const auto row = att().queryOne(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
    ASSERT_TRUE(row);
    EXPECT_EQ(fb::toInt64(row->at(0)), 1);
}

}  // namespace
