// The access layer against a fresh embedded database (WIN1252 database, UTF8 attachment).

#include "TempDatabase.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace velmora;
using velmora::testing::TempDatabase;

namespace {

// The database is made before the first test of the suite and dropped after the last. Tables stay
// in it from one test to the next, so each test needs table names that no other test uses.
class EmbeddedTest : public ::testing::Test {
protected:
    // One database for the suite; each test makes its own tables.
    static void SetUpTestSuite() { db_ = std::make_unique<TempDatabase>(QStringLiteral("fb-embedded")); }
    // Drops the database at the end of the suite and does not leave that to the destruction of
    // static objects when the program exits.
    static void TearDownTestSuite() { db_.reset(); }
    fb::Attachment& att() { return db_->att(); }

    static std::unique_ptr<TempDatabase> db_;
};

std::unique_ptr<TempDatabase> EmbeddedTest::db_;

TEST_F(EmbeddedTest, SelectsConstantsWithAliases)
{
    // Firebird wants a FROM in every SELECT; RDB$DATABASE has exactly one row, which makes it the
    // usual source for constants.
    const auto row = att().queryOne(QStringLiteral("SELECT 1 AS UM, 'abc' AS TEXTO FROM RDB$DATABASE"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->names->size(), 2u);
    // Column names are found whatever their case. Comparing with a whole fb::Value checks the type
    // held as well as the number.
    EXPECT_EQ((*row)[QStringLiteral("um")], fb::Value(std::int32_t{1}));
    EXPECT_EQ(row->toString(QStringLiteral("TEXTO")), QStringLiteral("abc"));
}

// in is the value bound and out the one expected back. They differ where the column decides the
// type: the 64-bit 7 written to C_INT returns as a 32-bit 7, and the integer 7 in C_NUM as 700
// with scale -2, that is 7.00.
struct RoundTrip {
    QString column;
    fb::Value in;
    fb::Value out;
};

// Holds each byte value once, zero included, so code that treats a blob as a C string would cut it
// at the first byte.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

TEST_F(EmbeddedTest, EveryTypeRoundTripsIncludingNull)
{
    fb::executeScript(
        att(),
        QStringLiteral("CREATE TABLE T_TYPES (ID INTEGER NOT NULL PRIMARY KEY, C_INT INTEGER, C_BIGINT BIGINT,"
                       " C_SMALL SMALLINT, C_DOUBLE DOUBLE PRECISION, C_NUM NUMERIC(15,2), C_NUM9 NUMERIC(9,3),"
                       " C_DEC DECIMAL(18,4), C_VARCHAR VARCHAR(20), C_CHAR CHAR(5), C_DATE DATE, C_TS TIMESTAMP,"
                       " C_BOOL BOOLEAN, C_TEXTBLOB BLOB SUB_TYPE 1, C_BLOB BLOB SUB_TYPE 0,"
                       " C_OCTETS VARCHAR(8) CHARACTER SET OCTETS, C_TIME TIME);"));

    const QDateTime stamp(QDate(2025, 12, 31), QTime(23, 59, 58, 123));
    // Several values sit on a limit. 9007199254740993 is 2^53 + 1, which a double cannot hold. The
    // smallest 32-bit integer is written as a subtraction because 2147483648 alone does not fit in
    // an int. Twenty "Ç" fill VARCHAR(20) by characters but take 40 bytes in UTF-8. 16/11/1858 is
    // the day before the one Firebird counts dates from, so its day number is negative.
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
        {"C_DATE", QDate(), std::monostate{}},  // Qt's "no date" is NULL
        {"C_TS", QDateTime(), std::monostate{}},
        {"C_BOOL", true, true},
        {"C_BOOL", false, false},
        {"C_TEXTBLOB", QStringLiteral("texto ÇÃO é ü\nlinha 2"), QStringLiteral("texto ÇÃO é ü\nlinha 2")},
        {"C_BLOB", fb::Binary{allBytes()}, fb::Binary{allBytes()}},
        {"C_OCTETS", fb::Binary{QByteArray("\x00\x01\xff", 3)}, fb::Binary{QByteArray("\x00\x01\xff", 3)}},
        {"C_TIME", QStringLiteral("13:45:10"), QStringLiteral("13:45:10")},
    };
    const QStringList nullable = {"C_INT",      "C_BIGINT",  "C_SMALL",  "C_DOUBLE", "C_NUM", "C_NUM9",
                                  "C_DEC",      "C_VARCHAR", "C_CHAR",   "C_DATE",   "C_TS",  "C_BOOL",
                                  "C_TEXTBLOB", "C_BLOB",    "C_OCTETS", "C_TIME"};
    // Adds a NULL for each of the sixteen columns after the listed values, so every type is read
    // back as null too.
    std::vector<RoundTrip> all = cases;
    for (const QString& column : nullable)
        all.push_back({column, std::monostate{}, std::monostate{}});

    int id = 0;
    for (const RoundTrip& c : all) {
        // Each case gets a row of its own under a new primary key; the other columns of that row
        // stay NULL.
        ++id;
        const QString& column = c.column;
        SCOPED_TRACE(column.toStdString() + " <- " + fb::toString(c.in).toStdString());
        // A column name cannot be a parameter, so it is put into the text, while the value itself
        // is bound.
        att().execute(QStringLiteral("INSERT INTO T_TYPES (ID, %1) VALUES (:ID, :V)").arg(column),
                      fb::Params().set(QStringLiteral("ID"), id).set(QStringLiteral("V"), c.in));
        const auto row = att().queryOne(QStringLiteral("SELECT %1 AS V FROM T_TYPES WHERE ID = ?").arg(column), {id});
        ASSERT_TRUE(row);
        // The index of the held type is printed because two different types can show the same
        // text, such as a 32-bit and a 64-bit 7.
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
        // hasCode() finds a code anywhere in the chain the server returns, while code() gives the
        // first one, which here is just the general SQL error.
        EXPECT_TRUE(e.hasCode(335544580)) << e.message().toStdString();  // isc_dsql_relation_err
        EXPECT_EQ(e.code(), 335544569);                                  // isc_dsql_error comes first
        EXPECT_TRUE(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << e.message().toStdString();
        EXPECT_EQ(e.sqlCode(), -204);
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
    }
    // The failed statement must not leave the attachment in a state that blocks the next one.
    const auto row = att().queryOne(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE"));
    ASSERT_TRUE(row);
    EXPECT_EQ(fb::toInt64(row->at(0)), 1);
}

TEST_F(EmbeddedTest, LargeBlobsRoundTrip)
{
    fb::executeScript(
        att(), QStringLiteral(
                   "CREATE TABLE T_BLOBS (ID INTEGER NOT NULL PRIMARY KEY, B BLOB SUB_TYPE 0, T BLOB SUB_TYPE 1);"));
    // 20 MiB and 7 bytes, far more than the 64 KiB one blob segment can carry, so the value has to
    // travel in many pieces. The odd 7 bytes make the last piece a partial one.
    QByteArray binary(20 * 1024 * 1024 + 7, Qt::Uninitialized);
    std::uint32_t x = 12345;
    for (char& c : binary) {
        // A linear congruential generator: the unsigned product wraps by definition, so the bytes
        // are the same in each run. The top byte is taken because the low bits of such a generator
        // repeat after short periods.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    QString text;
    // The accents, the euro sign and the curly quotes take two or three bytes each in UTF-8, so a
    // piece of the text may end in the middle of a character.
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("linha %1: AÇÃO é ü € “aspas”\n").arg(i);

    att().execute(QStringLiteral("INSERT INTO T_BLOBS (ID, B, T) VALUES (1, :B, :T)"),
                  fb::Params().set(QStringLiteral("B"), fb::Binary{binary}).set(QStringLiteral("T"), text));

    const auto sizes = att().queryOne(
        QStringLiteral("SELECT OCTET_LENGTH(B) AS BYTES, CHAR_LENGTH(T) AS CHARS FROM T_BLOBS WHERE ID = 1"));
    ASSERT_TRUE(sizes);
    EXPECT_EQ(fb::toInt64((*sizes)[QStringLiteral("BYTES")]), binary.size());
    // The server counts characters and QString counts UTF-16 units. The numbers agree because each
    // character used here fits in one unit; an emoji would count as two.
    EXPECT_EQ(fb::toInt64((*sizes)[QStringLiteral("CHARS")]), text.size());

    const auto row = att().queryOne(QStringLiteral("SELECT B, T FROM T_BLOBS WHERE ID = 1"));
    ASSERT_TRUE(row);
    const auto* gotBinary = std::get_if<fb::Binary>(&(*row)[QStringLiteral("B")]);
    ASSERT_NE(gotBinary, nullptr);
    // Compared inside EXPECT_TRUE so that a failure does not print 20 MiB of bytes.
    EXPECT_TRUE(gotBinary->bytes == binary);
    EXPECT_EQ(row->toString(QStringLiteral("T")), text);
}

TEST_F(EmbeddedTest, CharacterTheDatabaseCannotHoldIsAnError)
{
    fb::executeScript(att(), QStringLiteral("CREATE TABLE T_TEXT (ID INTEGER, V VARCHAR(10), B BLOB SUB_TYPE 1);"));
    struct Case {
        QString column;
        QString text;
    };
    // Neither the omega nor the emoji exists in WIN1252. The second text starts with characters
    // that do, and the third goes through the blob path, where the text is not sent as an ordinary
    // parameter value.
    const std::vector<Case> cases = {
        {"V", QStringLiteral("Ω")},
        {"V", QStringLiteral("ok 😀")},
        {"B", QStringLiteral("blob Ω")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.column + QLatin1Char(' ') + c.text).toStdString());
        try {
            att().execute(QStringLiteral("INSERT INTO T_TEXT (ID, %1) VALUES (1, ?)").arg(c.column), {c.text});
            FAIL() << "expected fb::Error";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.hasCode(335544565)) << e.message().toStdString();  // isc_transliteration_failed
            EXPECT_TRUE(e.message().contains(QStringLiteral("não representa"))) << e.message().toStdString();
        }
    }
    // None of the refused inserts may leave a row, not even one with part of the text.
    EXPECT_EQ(fb::toInt64(att().queryOne(QStringLiteral("SELECT COUNT(*) FROM T_TEXT"))->at(0)), 0);
}

TEST_F(EmbeddedTest, NamedParametersRepeatAndAreChecked)
{
    fb::Transaction tr(att());
    fb::Statement st(
        tr,
        QStringLiteral("SELECT CAST(:A AS INTEGER) + 1 AS X, CAST(:a AS INTEGER) * 2 AS Y, CAST(? AS VARCHAR(5)) AS Z,"
                       " CAST(:B AS DATE) AS W FROM RDB$DATABASE"));
    // There are four places to fill but two names: :A and :a are the same parameter, and the bare
    // ? has no name.
    EXPECT_EQ(st.inputCount(), 4);
    EXPECT_EQ(st.parameterNames(), QStringList({"A", "B"}));

    // Binding by name fills every place with that name, here 0 and 1, which gives X = 10 + 1 = 11
    // and Y = 10 * 2 = 20.
    st.bind(QStringLiteral("a"), std::int32_t{10});
    // Positions count from 0 and include the named ones, so 2 is the bare ?.
    st.bind(2, QStringLiteral("z"));
    // A parameter nobody has bound is an error and is not silently sent as NULL.
    try {
        st.execute();
        FAIL() << "expected fb::Error for the unbound :B";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral(":B"))) << e.message().toStdString();
    }
    // The name may be given with its colon, and an explicit null counts as bound. The values bound
    // before the failed execute are still there and need not be set again.
    st.bind(QStringLiteral(":B"), std::monostate{});
    const auto row = st.execute();
    ASSERT_TRUE(row);
    EXPECT_EQ(fb::toInt64((*row)[QStringLiteral("X")]), 11);
    EXPECT_EQ(fb::toInt64((*row)[QStringLiteral("Y")]), 20);
    EXPECT_EQ(row->toString(QStringLiteral("Z")), QStringLiteral("z"));
    EXPECT_TRUE(row->isNull(QStringLiteral("W")));

    EXPECT_THROW(st.bind(QStringLiteral("NOPE"), 1), fb::Error);
    // The last valid position is 3.
    EXPECT_THROW(st.bind(4, 1), fb::Error);
    EXPECT_THROW((void)(*row)[QStringLiteral("NOPE")], fb::Error);
    EXPECT_EQ(row->indexOf(QStringLiteral("y")), 1);
}

TEST_F(EmbeddedTest, ProceduresAndExecuteBlock)
{
    // SET TERM moves the end of a statement to ^, so the semicolons inside the procedure bodies do
    // not split them. After the second SET TERM the semicolon ends statements again, as CREATE
    // TABLE needs.
    fb::executeScript(att(), QStringLiteral(R"(
        SET TERM ^ ;
        CREATE PROCEDURE P_SOMA (A INTEGER, B NUMERIC(15,2))
        RETURNS (S NUMERIC(15,2), T VARCHAR(20))
        AS
        BEGIN
          S = :A + :B;  -- the ':' here must reach the server untouched
          T = 'soma ' || :A;
        END^
        CREATE PROCEDURE P_SERIE (N INTEGER) RETURNS (I INTEGER, QUADRADO BIGINT)
        AS
        BEGIN
          I = 1;
          WHILE (I <= N) DO
          BEGIN
            QUADRADO = I * I;
            SUSPEND;
            I = I + 1;
          END
        END^
        SET TERM ; ^
        CREATE TABLE T_LOG (N INTEGER);
    )"));

    fb::Transaction tr(att());
    fb::Statement exec(tr, QStringLiteral("EXECUTE PROCEDURE P_SOMA(:A, :B)"));
    EXPECT_EQ(exec.type(), fb::Statement::Type::ExecProcedure);
    exec.bind(fb::Params().set(QStringLiteral("A"), std::int32_t{2}).set(QStringLiteral("B"), fb::Decimal{150, -2}));
    const auto out = exec.execute();
    ASSERT_TRUE(out);
    // 2 + 1.50 = 3.50, held as 350 with scale -2.
    EXPECT_EQ((*out)[QStringLiteral("S")], fb::Value(fb::Decimal{350, -2}));
    EXPECT_EQ(out->toString(QStringLiteral("T")), QStringLiteral("soma 2"));
    tr.commit();

    const auto rows = att().query(QStringLiteral("SELECT I, QUADRADO FROM P_SERIE(:N) ORDER BY I DESC"),
                                  fb::Params().set(QStringLiteral("N"), std::int32_t{4}));
    ASSERT_EQ(rows.size(), 4u);
    // The order is descending, so the first row has I = 4 and the square 16, and the last has I =
    // 1.
    EXPECT_EQ(rows.front()[QStringLiteral("QUADRADO")], fb::Value(std::int64_t{16}));
    EXPECT_EQ(rows.back()[QStringLiteral("I")], fb::Value(std::int32_t{1}));

    // The :N in the header is a parameter to fill, while the :N in the body is the block's own
    // variable and must stay as written. With N = 3 the loop returns 1, 2 and 3.
    const auto block = att().query(QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) RETURNS (K INTEGER) AS\n"
                                                  "BEGIN\n"
                                                  "  K = 0;\n"
                                                  "  WHILE (K < :N) DO BEGIN K = K + 1; SUSPEND; END\n"
                                                  "END"),
                                   fb::Params().set(QStringLiteral("N"), std::int32_t{3}));
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(fb::toInt64(block[2][QStringLiteral("K")]), 3);

    att().execute(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 0; BEGIN\n"
                                 "  WHILE (I < :N) DO BEGIN INSERT INTO T_LOG (N) VALUES (:I); I = I + 1; END\n"
                                 "END"),
                  {std::int32_t{5}});
    // The block inserts 0, 1, 2, 3 and 4, which add up to 10.
    EXPECT_EQ(fb::toInt64(att().queryOne(QStringLiteral("SELECT SUM(N) FROM T_LOG"))->at(0)), 10);
}

TEST_F(EmbeddedTest, ScriptCommitsAndReportsTheFailingStatement)
{
    // The first insert uses a table made one statement earlier, which Firebird allows once the
    // CREATE has been committed. The semicolon inside 'a;b' and the comment after the CREATE must
    // not end or break a statement.
    fb::executeScript(
        att(),
        QStringLiteral("/* schema */\n"
                       "CREATE TABLE T_SCRIPT (N INTEGER, S VARCHAR(10)); -- created and used at once\n"
                       "INSERT INTO T_SCRIPT VALUES (1, 'a;b');\n"
                       "COMMIT WORK;\n"
                       "SET AUTODDL ON;\n"
                       "SET TERM !! ;\n"
                       "CREATE TRIGGER T_SCRIPT_BI FOR T_SCRIPT BEFORE INSERT AS BEGIN NEW.S = UPPER(NEW.S); END!!\n"
                       "SET TERM ; !!\n"
                       "INSERT INTO T_SCRIPT VALUES (2, 'x');\n"));
    auto rows = att().query(QStringLiteral("SELECT N, S FROM T_SCRIPT ORDER BY N"));
    ASSERT_EQ(rows.size(), 2u);
    // This row was written before the trigger existed and keeps its lower case; the second one
    // passed through the trigger and became "X".
    EXPECT_EQ(rows[0].toString(QStringLiteral("S")), QStringLiteral("a;b"));
    EXPECT_EQ(rows[1].toString(QStringLiteral("S")), QStringLiteral("X"));

    // The COMMIT in the script keeps row 3. Row 4 belongs to the same uncommitted part as the
    // statement that fails, and is undone with it.
    try {
        fb::executeScript(att(), QStringLiteral("INSERT INTO T_SCRIPT VALUES (3, 'kept');\n"
                                                "COMMIT;\n"
                                                "INSERT INTO T_SCRIPT VALUES (4, 'undone');\n"
                                                "INSERT INTO NAO_EXISTE\n  VALUES (5);\n"));
        FAIL() << "expected fb::Error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544580)) << e.message().toStdString();
        // The line is counted from the start of the script: the failing INSERT begins on the
        // fourth line and runs on into the fifth.
        EXPECT_TRUE(e.message().contains(QStringLiteral("linha 4"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("INSERT INTO NAO_EXISTE"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("NAO_EXISTE\n"))
                    || e.message().contains(QStringLiteral("Table unknown")))
            << e.message().toStdString();
    }
    rows = att().query(QStringLiteral("SELECT N FROM T_SCRIPT ORDER BY N"));
    ASSERT_EQ(rows.size(), 3u);  // 4 was rolled back with the failed part of the script
    EXPECT_EQ(fb::toInt64(rows[2].at(0)), 3);
}

TEST_F(EmbeddedTest, TransactionsCommitRetainAndRollBack)
{
    fb::executeScript(att(), QStringLiteral("CREATE TABLE T_TR (N INTEGER NOT NULL PRIMARY KEY);"));
    // Counts outside the transactions made below, so it sees what they have committed and not
    // their pending work.
    auto count = [this] { return fb::toInt64(att().queryOne(QStringLiteral("SELECT COUNT(*) FROM T_TR"))->at(0)); };
    {
        fb::Transaction tr(att());
        tr.execute(QStringLiteral("INSERT INTO T_TR VALUES (1)"));
        EXPECT_TRUE(tr.isActive());
    }  // never committed: rolled back
    EXPECT_EQ(count(), 0);

    fb::Transaction tr(att());
    tr.execute(QStringLiteral("INSERT INTO T_TR VALUES (1)"));
    // Commits the row but keeps the transaction open for the statements that follow.
    tr.commitRetaining();
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(count(), 1);  // visible to another read-committed transaction

    // A failing statement inside a transaction leaves it and the attachment usable.
    try {
        // Key 1 was committed above, so this insert breaks the primary key.
        tr.execute(QStringLiteral("INSERT INTO T_TR VALUES (1)"));
        FAIL() << "expected a key violation";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544665)) << e.message().toStdString();  // isc_unique_key_violation
    }
    // The failure undid just its own statement; the transaction goes on and commits this row,
    // which makes two.
    tr.execute(QStringLiteral("INSERT INTO T_TR VALUES (2)"));
    tr.commit();
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(count(), 2);
    // After commit() the object is finished: it starts no new transaction by itself, and a further
    // statement or a second commit is an error.
    EXPECT_THROW(tr.execute(QStringLiteral("INSERT INTO T_TR VALUES (3)")), fb::Error);
    EXPECT_THROW(tr.commit(), fb::Error);

    fb::Transaction undo(att());
    undo.execute(QStringLiteral("DELETE FROM T_TR"));
    undo.rollback();
    // The delete was undone, so both rows are still there.
    EXPECT_EQ(count(), 2);

    fb::Transaction reader(att(), fb::Transaction::Mode::ReadCommittedReadOnly);
    EXPECT_EQ(fb::toInt64(reader.queryOne(QStringLiteral("SELECT MAX(N) FROM T_TR"))->at(0)), 2);
    try {
        reader.execute(QStringLiteral("DELETE FROM T_TR"));
        FAIL() << "expected a read-only transaction error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544361)) << e.message().toStdString();  // isc_read_only_trans
    }

    // An INSERT with RETURNING gives back a row like a query does: 7 * 10 = 70.
    const auto returned =
        att().execute(QStringLiteral("INSERT INTO T_TR (N) VALUES (?) RETURNING N * 10 AS DEZ"), {std::int32_t{7}});
    ASSERT_TRUE(returned);
    EXPECT_EQ(fb::toInt64((*returned)[QStringLiteral("DEZ")]), 70);
}

TEST_F(EmbeddedTest, PreparedStatementRunsManyTimesAndCountsExecutions)
{
    fb::executeScript(att(), QStringLiteral("CREATE TABLE T_MANY (N INTEGER, S VARCHAR(200), V NUMERIC(15,2));"));
    // The counter belongs to the whole program and not to one statement, so it is reset after the
    // table is created; otherwise the statements run before would be counted at the end.
    fb::resetExecutedStatementCount();
    fb::Transaction tr(att());
    fb::Statement ins(tr, QStringLiteral("INSERT INTO T_MANY (N, S, V) VALUES (:N, :S, :V)"));
    // The same parameter takes a text of 1 character, one of 150, a null and then a short text
    // again. A length or null mark left over from the run before would show up when the rows are
    // read back.
    const std::vector<fb::Value> texts = {QStringLiteral("a"), QString(150, QLatin1Char('b')), std::monostate{},
                                          QStringLiteral("ÇÇ")};
    // The type bound to V changes from run to run, so each value has to be converted to the
    // column's scale: 2.5 is stored as 250 with scale -2.
    const std::vector<fb::Value> amounts = {fb::Decimal{1, -2}, 2.5, std::int64_t{3}, std::monostate{}};
    for (int i = 0; i < 4; ++i) {
        ins.bind(QStringLiteral("N"), i);
        ins.bind(QStringLiteral("S"), texts[static_cast<size_t>(i)]);
        ins.bind(QStringLiteral("V"), amounts[static_cast<size_t>(i)]);
        ins.execute();
        EXPECT_EQ(ins.affectedRows(), 1);
    }
    fb::Statement upd(tr, QStringLiteral("UPDATE T_MANY SET N = N + 10"));
    upd.execute();
    // Adding 10 to each N keeps their order, so rows[i] below still matches texts[i] and
    // amounts[i].
    EXPECT_EQ(upd.affectedRows(), 4);

    fb::Statement sel(tr, QStringLiteral("SELECT N, S, V AS VALOR FROM T_MANY ORDER BY N"));
    // A column is listed under its alias, VALOR, and not under its own name V.
    EXPECT_EQ(sel.columnNames(), QStringList({"N", "S", "VALOR"}));
    sel.open();
    std::vector<fb::Row> rows;
    while (sel.next())
        rows.push_back(sel.row());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][QStringLiteral("S")], texts[1]);
    EXPECT_TRUE(rows[2].isNull(QStringLiteral("S")));
    EXPECT_EQ(rows[3][QStringLiteral("S")], texts[3]);
    EXPECT_EQ(rows[1][QStringLiteral("VALOR")], fb::Value(fb::Decimal{250, -2}));
    EXPECT_EQ(rows[2].toDouble(QStringLiteral("VALOR")), 3.0);
    // Preparing a statement and fetching its rows do not count, only running it.
    EXPECT_EQ(fb::executedStatementCount(), 6u);  // 4 inserts, 1 update, 1 select
    tr.commit();
}

TEST_F(EmbeddedTest, RawFetchReadsTheRowInPlace)
{
    att().execute(QStringLiteral("CREATE TABLE T_RAW (N INTEGER, B BIGINT, V NUMERIC(15,2), S VARCHAR(10), "
                                 "C CHAR(4), O VARCHAR(10) CHARACTER SET OCTETS)"));
    att().execute(QStringLiteral("INSERT INTO T_RAW VALUES (7, 9000000000, -12.34, 'Saúde', 'ab', 'xy ')"));
    att().execute(QStringLiteral("INSERT INTO T_RAW VALUES (NULL, NULL, NULL, NULL, NULL, NULL)"));
    fb::Transaction tr(att());
    // NULLS LAST fixes which of the two rows comes first; the checks below rely on it.
    fb::Statement sel(tr, QStringLiteral("SELECT N, B, V, S, C, O FROM T_RAW ORDER BY N NULLS LAST"));
    sel.open();
    ASSERT_TRUE(sel.fetchRaw());
    EXPECT_EQ(sel.integerAt(0), 7);
    EXPECT_EQ(sel.integerAt(1), 9000000000LL);
    // The raw number comes without its scale: -12.34 is stored as -1234, and scaleAt() gives the
    // -2 that belongs to it.
    EXPECT_EQ(sel.integerAt(2), -1234);
    EXPECT_EQ(sel.scaleAt(2), -2);
    // The literal is split after \xBA because the d and e that follow are hex digits too and would
    // be read as part of the escape.
    EXPECT_EQ(sel.textAt(3), QByteArrayView("Sa\xC3\xBA"
                                            "de"));  // the attachment's UTF-8
    // CHAR keeps its padding, to its length in bytes (4 characters of up to 4 UTF-8 bytes)
    EXPECT_EQ(sel.textAt(4), QByteArray(QByteArray("ab") + QByteArray(14, ' ')));
    // The trailing blank is part of the stored value, so it must not be trimmed.
    EXPECT_EQ(sel.textAt(5), QByteArrayView("xy "));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(sel.isNullAt(i)) << i;
    ASSERT_TRUE(sel.fetchRaw());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(sel.isNullAt(i)) << i;
    // Both rows have been read; the end of the result is a false return and not an error.
    EXPECT_FALSE(sel.fetchRaw());
    EXPECT_THROW(sel.textAt(0), fb::Error) << "a number is no text";
    tr.commit();
}

// An older suite, connected as WIN1252, wrote Windows-1252 bytes into columns of character
// set NONE, which the server passes on unconverted: they read as that text on both fetch
// paths, and a parameter compared with such a column is sent as the same bytes.
TEST_F(EmbeddedTest, TextOfNoneColumnsIsWindows1252)
{
    att().execute(QStringLiteral("CREATE TABLE T_NONE (N INTEGER, V VARCHAR(30) CHARACTER SET NONE, "
                                 "C CHAR(6) CHARACTER SET NONE)"));
    // "ADMINISTRAÇÃO GERAL" and "SAÚDE" as a WIN1252 connection writes them; 0x80 is the euro sign.
    const QByteArray admin("ADMINISTRA\xC7\xC3O GERAL");
    // The values are bound as bytes and cast to OCTETS, so they reach the columns exactly as
    // given. A text parameter would go through the very conversion that is being checked.
    att().execute(QStringLiteral("INSERT INTO T_NONE VALUES (1, CAST(? AS VARCHAR(30) CHARACTER SET OCTETS), "
                                 "CAST(? AS CHAR(6) CHARACTER SET OCTETS))"),
                  {fb::Binary{admin}, fb::Binary{QByteArray("SA\xDA"
                                                            "DE\x80")}});
    const std::optional<fb::Row> row =
        att().queryOne(QStringLiteral("SELECT V, C FROM T_NONE WHERE V = ?"), {QStringLiteral("ADMINISTRAÇÃO GERAL")});
    ASSERT_TRUE(row.has_value()) << "the parameter goes as the column's Windows-1252 bytes";
    EXPECT_EQ(row->toString(QStringLiteral("V")), QStringLiteral("ADMINISTRAÇÃO GERAL"));
    // Six characters of one byte each fill CHAR(6) exactly, so no padding comes into the
    // comparison. The same text takes nine bytes in the UTF-8 that textAt() returns below.
    EXPECT_EQ(row->toString(QStringLiteral("C")), QStringLiteral("SAÚDE€"));

    fb::Transaction tr(att());
    fb::Statement sel(tr, QStringLiteral("SELECT V, C FROM T_NONE"));
    sel.open();
    ASSERT_TRUE(sel.fetchRaw());
    EXPECT_EQ(sel.textAt(0), QStringLiteral("ADMINISTRAÇÃO GERAL").toUtf8());
    EXPECT_EQ(sel.textAt(1), QStringLiteral("SAÚDE€").toUtf8());
    tr.commit();

    // Written through this layer, it is the same bytes again.
    att().execute(QStringLiteral("INSERT INTO T_NONE (N, V) VALUES (2, ?)"), {QStringLiteral("ATENÇÃO BÁSICA")});
    // Reading the column as OCTETS shows the stored bytes themselves. Reading it as text would
    // pass even if writing and reading were wrong in the same way.
    const auto bytes = att().queryOne(
        QStringLiteral("SELECT CAST(V AS VARCHAR(30) CHARACTER SET OCTETS) AS B FROM T_NONE WHERE N = 2"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::get<fb::Binary>((*bytes)[QStringLiteral("B")]).bytes, QByteArray("ATEN\xC7\xC3O B\xC1SICA"));
}

// Each numeric column type an amount may have, through both fetch paths.
TEST_F(EmbeddedTest, AmountsOfEveryNumericColumnType)
{
    att().execute(QStringLiteral("CREATE TABLE T_AMOUNTS (S SMALLINT, I INTEGER, B BIGINT, N NUMERIC(15,2), "
                                 "D DECIMAL(18,4), X NUMERIC(18,2), F FLOAT, P DOUBLE PRECISION)"));
    att().execute(QStringLiteral("INSERT INTO T_AMOUNTS VALUES (-12, 123456, 9000000000, 1234.56, -1234.5678, "
                                 "1234567890123456.78, 1234.56, 1234.56)"));
    att().execute(QStringLiteral("INSERT INTO T_AMOUNTS VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    // Each amount is an integer with a power of ten: 1234.56 is 123456 with scale -2. The value
    // for X has 18 digits, more than a double can keep, so it must not pass through one on the
    // way.
    const std::vector<std::optional<fb::Decimal>> expected = {
        fb::Decimal{-12, 0},     fb::Decimal{123456, 0},     fb::Decimal{9000000000, 0},
        fb::Decimal{123456, -2}, fb::Decimal{-12345678, -4}, fb::Decimal{123456789012345678, -2},
        fb::Decimal{123456, -2},  // FLOAT: the decimal it was written as, not 1234.56005859375
        fb::Decimal{123456, -2},
    };
    fb::Transaction tr(att());
    // The order puts the filled row first and the row of nulls second, as the two loops below
    // expect.
    fb::Statement sel(tr, QStringLiteral("SELECT S, I, B, N, D, X, F, P FROM T_AMOUNTS ORDER BY S NULLS LAST"));
    sel.open();
    ASSERT_TRUE(sel.fetchRaw());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fb::toAmount(sel.valueAt(i)), expected[static_cast<size_t>(i)]) << i;
    ASSERT_TRUE(sel.fetchRaw());
    // A NULL gives no amount at all, which is different from an amount of zero.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(fb::toAmount(sel.valueAt(i)).has_value()) << i;
    tr.commit();
}

TEST(EmbeddedAttach, MissingDatabaseGivesAnError)
{
    fb::ConnectParams p;
    // The folder does not exist either, so the engine can neither open nor make the file.
    p.database = velmora::testing::testTmpDir() + QStringLiteral("/nao-existe/NADA.FDB");
    p.user = QStringLiteral("SYSDBA");
    try {
        fb::Attachment::attach(p);
        FAIL() << "expected fb::Error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335544344)) << e.message().toStdString();  // isc_io_error
        EXPECT_TRUE(e.message().contains(QStringLiteral("NADA.FDB"))) << e.message().toStdString();
    }
    fb::Attachment none;
    EXPECT_FALSE(none.isConnected());
    // An Attachment built without attach() is not connected, and starting a transaction on it must
    // throw at once.
    EXPECT_THROW(fb::Transaction{none}, fb::Error);
}

// Firebird's text for a long file name is longer than the first buffer it is
// formatted into; it must come back whole, ending with Firebird's own lines.
TEST(EmbeddedAttach, LongFileNameComesBackWholeInTheMessage)
{
    for (int length : {5000, 12000}) {
        fb::ConnectParams p;
        p.database = velmora::testing::testTmpDir() + QStringLiteral("/nao-existe/") + QString(length, QLatin1Char('x'))
                     + QStringLiteral(".fdb");
        p.user = QStringLiteral("SYSDBA");
        try {
            fb::Attachment::attach(p);
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test before
            // the second length is tried.
            ADD_FAILURE() << "expected fb::Error for a name of " << length << " characters";
        } catch (const fb::Error& e) {
            // The engine's own words, kept behind the one line for the user.
            const QString& message = e.detail();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("O banco de dados "))) << e.message().toStdString();
            EXPECT_TRUE(e.hasCode(335544344)) << length;  // isc_io_error
            // The closing quote is part of the search, so a name that was cut short is not
            // accepted.
            const qsizetype at = message.indexOf(p.database + QLatin1Char('"'));
            ASSERT_GE(at, 0) << length << ": the whole name is in the message";
            // Skips the name and its closing quote, which leaves the lines the engine adds after
            // it.
            const QString rest = message.mid(at + p.database.size() + 1);
            EXPECT_TRUE(rest.startsWith(QStringLiteral("\n-Error while trying to open file\n-"))) << rest.toStdString();
            // Exactly two line breaks: nothing was cut off and nothing was added after the last
            // line.
            EXPECT_EQ(rest.count(QLatin1Char('\n')), 2) << rest.toStdString();
            // Bytes read past the end of the text would most likely show up as control characters,
            // so each character must be printable or a line break.
            for (QChar c : message)
                ASSERT_TRUE(c == QLatin1Char('\n') || c.isPrint())
                    << length << ": U+" << std::hex << static_cast<int>(c.unicode());
        }
    }
}

// A file name is bytes, and the bytes the user gave reach Firebird. Firebird 3 opens
// names that are UTF-8 text (in any program, whatever its locale); it refuses any
// other name, and the message shows the name and what to do.
TEST(EmbeddedAttach, FileNamesReachFirebirdAsGiven)
{
    TempDatabase db(QStringLiteral("fb-nomes"));
    db.att().execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    db.att().execute(QStringLiteral("INSERT INTO T VALUES (7)"));
    // Detached first, so that the file is not held under its first name when it is opened under
    // another.
    db.att().detach();

    struct Case {
        const char* what;
        QByteArray name;
        bool opens;
    };
    const std::vector<Case> cases{
        {"UTF-8 with accents", "fb-nomes-São-é.fdb", true},
        {"Latin-1 byte", "fb-nomes-Jos\xe9.fdb", false},
    };
    for (const Case& c : cases) {
        // Joined as bytes, because \xe9 alone is not UTF-8 and might not survive a trip through
        // QString.
        const QByteArray path = QFile::encodeName(velmora::testing::testTmpDir()) + '/' + c.name;
        ::unlink(path.constData());
        // A hard link gives the same database a second name without copying it. An entry left by
        // an earlier run would make link() fail, so the name is removed first.
        ASSERT_EQ(::link(QFile::encodeName(db.path()).constData(), path.constData()), 0) << c.what;
        fb::ConnectParams p = db.params();
        // The text form is cleared, so that the bytes alone name the file.
        p.database.clear();
        p.databaseBytes = path;
        // Both outcomes are checked: reaching the line after attach() is right just for names that
        // open, and the handler just for those that do not. The attachment ends with the try
        // block, before the link is removed.
        try {
            fb::Attachment att = fb::Attachment::attach(p);
            EXPECT_TRUE(c.opens) << c.what;
            EXPECT_EQ(fb::toInt64((*att.queryOne(QStringLiteral("SELECT N FROM T")))[QStringLiteral("N")]), 7)
                << c.what;
        } catch (const fb::Error& e) {
            EXPECT_FALSE(c.opens) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("fb-nomes-Jos\\xE9.fdb"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não está em UTF-8"))) << e.message().toStdString();
            // The user gets the explanation as a single line.
            EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
        }
        ::unlink(path.constData());
    }
    db.att() = fb::Attachment::attach(db.params());  // back, so the holder drops the database
}

TEST(EmbeddedAttach, ReattachesToACreatedDatabase)
{
    TempDatabase db(QStringLiteral("fb-reattach"));
    db.att().execute(QStringLiteral("CREATE TABLE T (S VARCHAR(10))"));
    db.att().execute(QStringLiteral("INSERT INTO T VALUES ('Ação')"));
    db.att().detach();
    EXPECT_FALSE(db.att().isConnected());

    fb::Attachment again = fb::Attachment::attach(db.params());
    // The system column is a padded CHAR, hence the TRIM.
    const auto charset = again.queryOne(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) AS CS FROM RDB$DATABASE"));
    EXPECT_EQ(charset->toString(QStringLiteral("CS")), QStringLiteral("WIN1252"));
    const auto dialect =
        again.queryOne(QStringLiteral("SELECT MON$SQL_DIALECT AS D, MON$PAGE_SIZE AS P FROM MON$DATABASE"));
    // Dialect and page size are stored in the file when it is created, so reading them through a
    // new attachment shows what the database was really made with.
    EXPECT_EQ(fb::toInt64((*dialect)[QStringLiteral("D")]), 3);
    EXPECT_EQ(fb::toInt64((*dialect)[QStringLiteral("P")]), 8192);
    EXPECT_EQ(again.queryOne(QStringLiteral("SELECT S FROM T"))->toString(QStringLiteral("S")), QStringLiteral("Ação"));
    db.att() = std::move(again);  // handed back so the holder drops the database
}

// Another program on the same database file (fb_hold_database): it attaches, prints
// "linhas N" and prints again for each askAgain(); finish() lets it detach.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path,
                          const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        // The environment has to be set before start(), as a running process keeps the one it was
        // given.
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(VELMORA_FB_HOLD_BIN), {path});
    }
    // finish() may already have been called by the test; a process that has ended is not waited
    // for again.
    ~OtherProgram() { finish(); }

    // The next line it prints; what is left when it ended without one.
    QString nextLine()
    {
        // Waits until a whole line is there, since output may arrive in parts. The wait fails when
        // the process ends or stays silent for two minutes, and the loop then stops.
        while (!process_.canReadLine() && process_.waitForReadyRead(120000)) {}
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    void askAgain() { process_.write("ler\n"); }
    // Closing its input tells the program to end. If it has not done so within two minutes it is
    // killed, so a hang cannot block the run. A killed or crashed program gives -1, which no test
    // accepts.
    int finish()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(120000)) {
                process_.kill();
                process_.waitForFinished();
            }
        }
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

private:
    QProcess process_;
};

// Two users of one installation (the desktop program and a scheduled job) read and
// write one local database at the same time.
TEST(EmbeddedSharing, OtherProgramsUseTheFileWhileThisOneHasItOpen)
{
    TempDatabase db(QStringLiteral("fb-shared"));
    db.att().execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    db.att().execute(QStringLiteral("INSERT INTO T VALUES (1)"));

    OtherProgram first(db.path());
    OtherProgram second(db.path());
    // Reading the first line also waits until the program has attached, so both have the file open
    // before the next row is written.
    EXPECT_EQ(first.nextLine(), QStringLiteral("linhas 1"));
    EXPECT_EQ(second.nextLine(), QStringLiteral("linhas 1"));

    // Committed before the others are asked again. Their second answer of 2 shows that they see
    // changes made by another process, not just the state they found when they attached.
    db.att().execute(QStringLiteral("INSERT INTO T VALUES (2)"));
    first.askAgain();
    second.askAgain();
    EXPECT_EQ(first.nextLine(), QStringLiteral("linhas 2"));
    EXPECT_EQ(second.nextLine(), QStringLiteral("linhas 2"));
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
}

// Programs on one file must share the engine's lock folder, or neither sees the
// other's page locks; one with another folder (its own FIREBIRD_LOCK, a private /tmp)
// is refused before it touches the file.
TEST(EmbeddedSharing, AProgramWithAnotherLockFolderIsRefused)
{
    TempDatabase db(QStringLiteral("fb-travas"));
    db.att().execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));

    QTemporaryDir otherLocks;
    ASSERT_TRUE(otherLocks.isValid());
    // Starts from the current environment and changes a single variable, so the lock folder is the
    // one difference between the two programs started here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), otherLocks.path());
    OtherProgram other(db.path(), env);
    const QString line = other.nextLine();
    EXPECT_TRUE(line.startsWith(QStringLiteral("erro "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("outra pasta de travas"))) << line.toStdString();
    // The program reports the refusal through its exit code as well as in the line it prints.
    EXPECT_EQ(other.finish(), 1);

    // The same program with the inherited lock folder attaches without trouble, so the refusal
    // above came from the folder and not from the file. The table has no rows, hence 0.
    OtherProgram sameLocks(db.path());
    EXPECT_EQ(sameLocks.nextLine(), QStringLiteral("linhas 0"));
    EXPECT_EQ(sameLocks.finish(), 0);
}

// A program whose engine takes the file for itself (the installation's default mode,
// as with a root that has no firebird.conf) keeps the others out, and they say so.
TEST(EmbeddedSharing, AFileTakenByAnExclusiveProgramIsSaidToBeInUse)
{
    TempDatabase db(QStringLiteral("fb-exclusive"));
    db.att().execute(QStringLiteral("CREATE TABLE T (N INTEGER)"));
    // This program has to let go of the file first, or the exclusive one could not take it.
    db.att().detach();

    QTemporaryDir defaultRoot;
    ASSERT_TRUE(defaultRoot.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the engine to an empty folder as its root. It finds no firebird.conf there and runs
    // in its default mode.
    env.insert(QStringLiteral("FIREBIRD"), defaultRoot.path());
    OtherProgram exclusive(db.path(), env);
    // Reading the line makes sure the other program holds the file before the attach below is
    // tried; otherwise the two would race.
    ASSERT_EQ(exclusive.nextLine(), QStringLiteral("linhas 0"));

    try {
        fb::Attachment::attach(db.params());
        ADD_FAILURE() << "expected fb::Error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.hasCode(335545107)) << e.message().toStdString();  // isc_already_opened
        EXPECT_TRUE(e.message().contains(QStringLiteral("está em uso por outro programa")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(db.path())) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
    }
    // The other program must end before the attach that follows, as the file stays taken until
    // then.
    EXPECT_EQ(exclusive.finish(), 0);
    db.att() = fb::Attachment::attach(db.params());  // back, so the holder drops the database
}

}  // namespace
