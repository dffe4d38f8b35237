// Reading SQL text: named parameter markers and script splitting.

#include "platform/firebird/SqlText.h"

#include <gtest/gtest.h>

using namespace velmora::fb::detail;

namespace {

struct MarkerCase {
    QString name;
    QString sql;
    QString expectedSql;
    std::vector<QString> markers;
};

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
        EXPECT_EQ(t.markers, c.markers);
    }
}

struct ScriptCase {
    QString name;
    QString script;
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
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::vector<ScriptStatement> got = splitScript(c.script);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sql, c.expected[i].sql);
            EXPECT_EQ(got[i].line, c.expected[i].line);
        }
    }
}

TEST(ScriptSplitting, FirstLineSkipsLeadingCommentsAndShortensLongLines)
{
    EXPECT_EQ(firstLine(QStringLiteral("/* x */\n  INSERT INTO A\nVALUES (1)")), QStringLiteral("INSERT INTO A"));
    EXPECT_EQ(firstLine(QString(200, QLatin1Char('A')), 10), QStringLiteral("AAAAAAA..."));
}

}  // namespace
