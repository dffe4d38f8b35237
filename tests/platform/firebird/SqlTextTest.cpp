// Reading SQL text: named parameter markers and script splitting.

#include "platform/firebird/SqlText.h"

#include <gtest/gtest.h>

using namespace velmora::fb::detail;

namespace {

// A row of the translation table. markers lists one name per positional "?" of the result, in
// reading order and in upper case with repeats kept, so value i belongs to markers[i]; a "?" that
// was already in the input has the empty name.
struct MarkerCase {
    QString name;
    QString sql;
    QString expectedSql;
    std::vector<QString> markers;
};

// Translation has to tell bindable markers from colons that belong to something else. In the
// EXECUTE BLOCK row with parameters, ":X" in the parameter list becomes "?", while ":X" and ":V"
// after AS are PSQL variables and must stay as they are, so the result lists just X and one
// unnamed marker. Text in quotes, q-strings and comments is copied unchanged.
TEST(NamedParameters, TranslatesOnlyMarkersOutsideQuotesCommentsAndBodies)
{
    const std::vector<MarkerCase> cases = {
        {"repeated name, any case",
         "SELECT * FROM T WHERE A = :A AND B = :b OR C = :a",
         "SELECT * FROM T WHERE A = ? AND B = ? OR C = ?",
         {"A", "B", "A"}},
        {"quotes and comments",
         "SELECT ':X', \"a:b\" FROM T -- :Y\n WHERE Z = :Z /* :W */",
         "SELECT ':X', \"a:b\" FROM T -- :Y\n WHERE Z = ? /* :W */",
         {"Z"}},
        {"doubled quote inside a string",
         "SELECT 'it''s :X' FROM T WHERE A = ?",
         "SELECT 'it''s :X' FROM T WHERE A = ?",
         {""}},
        {"plain and named mixed", "UPDATE T SET A = ? WHERE B = :B_2", "UPDATE T SET A = ? WHERE B = ?", {"", "B_2"}},
        {"q-string", "SELECT q'{a :X}' FROM T WHERE A = :A", "SELECT q'{a :X}' FROM T WHERE A = ?", {"A"}},
        {"marker inside a cast",
         "SELECT CAST(:D AS DATE) FROM RDB$DATABASE",
         "SELECT CAST(? AS DATE) FROM RDB$DATABASE",
         {"D"}},
        {"execute block: only the parameter list",
         "EXECUTE BLOCK (X INT = :X, Y VARCHAR(5) = ?) RETURNS (R INT) AS DECLARE V INT; "
         "BEGIN V = :X; R = :V; SUSPEND; END",
         "EXECUTE BLOCK (X INT = ?, Y VARCHAR(5) = ?) RETURNS (R INT) AS DECLARE V INT; "
         "BEGIN V = :X; R = :V; SUSPEND; END",
         {"X", ""}},
        {"execute block after a comment, no parameters",
         "/* c */ execute block returns (r int) as begin select 1 from rdb$database into :r; suspend; end",
         "/* c */ execute block returns (r int) as begin select 1 from rdb$database into :r; suspend; end",
         {}},
        {"PSQL body left alone",
         "CREATE PROCEDURE P AS DECLARE X INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :X; END",
         "CREATE PROCEDURE P AS DECLARE X INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :X; END",
         {}},
        {"execute procedure with named inputs", "EXECUTE PROCEDURE P(:A, :B)", "EXECUTE PROCEDURE P(?, ?)", {"A", "B"}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const TranslatedSql t = translateNamedParameters(c.sql);
        EXPECT_EQ(t.sql, c.expectedSql);
        // The vectors compare by position and length: A, B, A for ":A", ":b", ":a" means three
        // placeholders to fill, and folding the repeated A into one entry would leave the third
        // without a value.
        EXPECT_EQ(t.markers, c.markers);
    }
}

struct ScriptCase {
    QString name;
    QString script;
    // Statement texts come without their terminator. The line counts from 1 and is where the
    // statement's own text begins, after skipped blanks and comments: for "\n\nSELECT 1 FROM X" it
    // is 3.
    std::vector<ScriptStatement> expected;
};

TEST(ScriptSplitting, SplitsAtTerminatorsOutsideQuotesAndComments)
{
    const std::vector<ScriptCase> cases = {
        {"two statements",
         "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1);",
         {{"CREATE TABLE A (X INT)", 1}, {"INSERT INTO A VALUES (1)", 2}}},
        {"set term around a procedure",
         "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; END^\nSET TERM ; ^\nCOMMIT;",
         {{"CREATE PROCEDURE P AS BEGIN X = 1; END", 2}, {"COMMIT", 4}}},
        {"terminators in quotes and comments",
         "INSERT INTO A VALUES (';');\n-- a; b\n/* c; d */ SELECT 1 FROM RDB$DATABASE;",
         {{"INSERT INTO A VALUES (';')", 1}, {"SELECT 1 FROM RDB$DATABASE", 3}}},
        {"last statement without terminator", "\n\nSELECT 1 FROM X", {{"SELECT 1 FROM X", 3}}},
        {"only blanks and comments", " ;\n-- nothing\n;/* x */", {}},
        {"lower-case set term with a two-character terminator",
         "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nSELECT 2 FROM Y;",
         {{"EXECUTE BLOCK AS BEGIN END", 2}, {"SELECT 2 FROM Y", 4}}},
        {"doubled quotes, q-strings and quoted identifiers holding terminators",
         "INSERT INTO A VALUES ('it''s; here');\nSELECT q'{a;b}', q'[c;]' FROM T;\nSELECT \"x;y\" FROM T;",
         {{"INSERT INTO A VALUES ('it''s; here')", 1},
          {"SELECT q'{a;b}', q'[c;]' FROM T", 2},
          {"SELECT \"x;y\" FROM T", 3}}},
        {"lines counted across multi-line strings, comments and CRLF",
         "/* one;\r\n two */\r\nINSERT INTO A VALUES ('a\r\nb;');\r\n\r\n-- c;\r\nDELETE FROM A;",
         {{"INSERT INTO A VALUES ('a\r\nb;')", 3}, {"DELETE FROM A", 7}}},
        {"a block whose body holds terminators and strings, then the default back",
         "SET TERM ^;\nEXECUTE BLOCK AS DECLARE S VARCHAR(9) = '^;'; BEGIN S = ';'; END^\n"
         "SET TERM ;^\nINSERT INTO A VALUES (1); INSERT INTO A VALUES (2);",
         {{"EXECUTE BLOCK AS DECLARE S VARCHAR(9) = '^;'; BEGIN S = ';'; END", 2},
          {"INSERT INTO A VALUES (1)", 4},
          {"INSERT INTO A VALUES (2)", 4}}},
        {"an unterminated string swallows the rest",
         "SELECT 1 FROM A;\nSELECT 'x;\nSELECT 2 FROM B;",
         {{"SELECT 1 FROM A", 1}, {"SELECT 'x;\nSELECT 2 FROM B;", 2}}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::vector<ScriptStatement> got = splitScript(c.script);
        // Stops the test on a wrong count, since the loop indexes c.expected by the positions of
        // got.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sql, c.expected[i].sql);
            EXPECT_EQ(got[i].line, c.expected[i].line);
        }
    }
}

// Many statements split in one pass: each keeps its own text and line.
TEST(ScriptSplitting, AScriptOfManyStatementsKeepsEveryStatementAndLine)
{
    constexpr int count = 100000;
    QString script;
    // One statement and one newline per pass put statement i on line i. The ";" inside 'a;b' must
    // not split, or the count would exceed 100000.
    for (int i = 1; i <= count; ++i)
        script += QStringLiteral("INSERT INTO T VALUES (%1, 'a;b');\n").arg(i);
    const std::vector<ScriptStatement> got = splitScript(script);
    ASSERT_EQ(got.size(), static_cast<size_t>(count));
    for (int i : {0, 1, count / 2, count - 1}) {
        EXPECT_EQ(got[i].sql, QStringLiteral("INSERT INTO T VALUES (%1, 'a;b')").arg(i + 1));
        EXPECT_EQ(got[i].line, i + 1);
    }
}

// The answer rests on keywords outside quotes and comments. ROLLBACK ends the transaction but
// ROLLBACK TO goes back to a savepoint inside it, so the words after the keyword matter; a block
// counts when its body works in an autonomous transaction. COMMITTED as a column name must not
// match COMMIT.
TEST(ScriptSplitting, TellsTheStatementsThatEndOrLeaveTheirTransaction)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"COMMIT", true},
        {"commit work", true},
        {"COMMIT RETAIN", true},
        {"/* x */ Rollback", true},
        {"ROLLBACK RETAIN", true},
        {"ROLLBACK TO SAVEPOINT S1", false},
        {"ROLLBACK TO S1", false},
        {"SAVEPOINT S1", false},
        {"RELEASE SAVEPOINT S1", false},
        {"SET TRANSACTION READ COMMITTED", true},
        {"EXECUTE BLOCK AS BEGIN IN AUTONOMOUS TRANSACTION DO INSERT INTO T VALUES (1); END", true},
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'X' WITH AUTONOMOUS TRANSACTION; END", true},
        {"INSERT INTO T VALUES ('COMMIT')", false},
        {"INSERT INTO T VALUES ('in autonomous transaction') -- autonomous transaction", false},
        {"UPDATE T SET COMMITTED = 1", false},
        {"SET TERM ^", false},
        {"", false},
    };
    for (const auto& [sql, controls] : cases)
        EXPECT_EQ(controlsTransaction(QString::fromUtf8(sql)), controls) << sql;
}

TEST(ScriptSplitting, FirstLineSkipsLeadingCommentsAndShortensLongLines)
{
    EXPECT_EQ(firstLine(QStringLiteral("/* x */\n  INSERT INTO A\nVALUES (1)")), QStringLiteral("INSERT INTO A"));
    // The limit includes the three dots: 200 letters with a limit of 10 leave seven letters and
    // "...".
    EXPECT_EQ(firstLine(QString(200, QLatin1Char('A')), 10), QStringLiteral("AAAAAAA..."));
}

}  // namespace
