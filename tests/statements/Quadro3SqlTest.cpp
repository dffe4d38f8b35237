/*
 * Pins the SQL text and the in-code classification behind the health expenditure rows without
 * opening a database. The expected WHERE clauses are put together from dimension expressions
 * written out here, so a change in the generated SQL shows up as a text difference, spaces and
 * letter case included. The same account and subfunction rules are then checked a second time as
 * numbers, through stage bits and subfunction groups. The two forms have to agree: a rule changed
 * in the SQL needs the same change in the classification, and the other way round.
 */
#include "statements/DespesasSaude.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace velmora::statements;
using q3::Estagio;
using q3::Grupo;

// The dimension expressions, spelled out here on their own.
const QString FN = QStringLiteral("COALESCE(P.CDFUNCAO,    D.FUNCAO,    SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2))");
// The last fallback cuts by position: in a text such as '10.301', FROM 1 FOR 2 gives the function
// '10' and FROM 4 FOR 3 gives the subfunction '301'.
const QString SUB = QStringLiteral("COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3))");
const QString CAT = QStringLiteral("COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT)");
// Characters 5 and 6 of a classification are the modality: '3.3.90.39.00' gives '90'. The
// lower-case coalesce is part of the expected text, as the comparison is case-sensitive.
const QString MOD = QStringLiteral("coalesce(SUBSTRING(P.CDCATEC FROM 5 FOR 2), E.MODALIDADE, D.MODALIDADE)");

// Both arguments may hold OR at their top level, so each gets its own parentheses. Without them
// AND would bind tighter, and the date and function conditions would apply to one alternative
// only.
QString comum(const QString& conta, const QString& subfuncao)
{
    return "WHERE (" + conta + ") AND (P.DATAE < :DATAPOS) AND (" + FN + " = 10) AND (" + subfuncao + ")";
}

const QString kTipicas = "(" + SUB + " BETWEEN 301 AND 306) OR (" + SUB + " = 122)";
// Not simply the opposite of kTipicas: 361 to 368 belong to neither group. 365 passes the test
// against 301 to 306 but fails the last one, while 360 and 369 pass both.
const QString kAtipicas = "(" + SUB + " <> 122) AND ((" + SUB + " < 301) OR (" + SUB + " > 306)) AND ((" + SUB
                          + " < 361) OR (" + SUB + " > 368))";
// Used for the committed, liquidated and paid stages only; the two appropriation stages are
// expected without it.
const QString kExclusoes =
    "(" + MOD + " <> 71) AND (" + MOD + " <> 73) AND (" + MOD + " <> 74) AND (" + CAT + " NOT LIKE '3.3.90.47.12%')";

struct FiltroCase {
    Grupo grupo;
    Estagio estagio;
    QString esperado;
};

// Two groups times five stages. The account conditions differ between the groups for liquidated
// and paid: group 1 names exact accounts such as '622130300', group 2 takes the prefix '6221303%'
// and so its sub-accounts too.
TEST(DespesasSaudeSql, TheTenWhereClauses)
{
    // The trailing space matters, because the stage query puts GROUP BY directly after the filter.
    const QString ie = QStringLiteral(" AND (P.IE <> 34) ");
    const QString exc = " AND (" + kExclusoes + ")";
    // Covers the accounts of the later stages as well, so an amount that moves on from 622130100
    // to 622130300 stays committed.
    const QString emp = "P.BALCO LIKE '62213%' OR P.BALCO LIKE '85321%' OR P.BALCO LIKE '85322%' OR "
                        "P.BALCO LIKE '85323%' OR P.BALCO LIKE '85324%'";
    const FiltroCase cases[] = {
        {Grupo::Tipicas, Estagio::Inicial, comum("P.BALCO = '522110100'", kTipicas) + ie},
        {Grupo::Tipicas, Estagio::Atualizado,
         comum("P.BALCO LIKE '5221%' AND P.BALCO NOT LIKE '52213%'", kTipicas) + ie},
        {Grupo::Tipicas, Estagio::Empenhado, comum(emp, kTipicas) + exc + ie},
        {Grupo::Tipicas, Estagio::Liquidado,
         comum("P.BALCO = '622130300' OR P.BALCO = '622130400' OR P.BALCO LIKE '85323%' OR "
               "P.BALCO LIKE '85324%'",
               kTipicas)
             + exc + ie},
        {Grupo::Tipicas, Estagio::Pago, comum("P.BALCO = '622130400' OR P.BALCO LIKE '85324%'", kTipicas) + exc + ie},
        {Grupo::Atipicas, Estagio::Inicial, comum("P.BALCO = '522110100'", kAtipicas) + ie},
        {Grupo::Atipicas, Estagio::Atualizado,
         comum("P.BALCO LIKE '5221%' AND P.BALCO NOT LIKE '52213%'", kAtipicas) + ie},
        {Grupo::Atipicas, Estagio::Empenhado, comum(emp, kAtipicas) + exc + ie},
        {Grupo::Atipicas, Estagio::Liquidado,
         comum("P.BALCO LIKE '6221303%' OR P.BALCO LIKE '6221304%' OR P.BALCO LIKE '85323%' OR "
               "P.BALCO LIKE '85324%'",
               kAtipicas)
             + exc + ie},
        {Grupo::Atipicas, Estagio::Pago,
         comum("P.BALCO LIKE '6221304%' OR P.BALCO LIKE '85324%'", kAtipicas) + exc + ie},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q3::filtroEstagio(c.grupo, c.estagio), c.esperado)
            << static_cast<int>(c.grupo) << " " << q3::nomeEstagio(c.estagio).toStdString();
}

TEST(DespesasSaudeSql, StageQueryAroundItsFilter)
{
    // Eleven columns, in the order that the ordinals of GROUP BY and ORDER BY count on. Inserting
    // or moving one means renumbering fim.
    const QString colunas =
        "SELECT " + FN + " AS FUNCAO, " + SUB
        + " AS SUBFUNCAO, S.NOME AS FUNCAONOME, P.FONGRUPO AS FONGRUPO, F.FONGRUPODESC AS FONGRUPODESC, "
          "COALESCE(P.VINGRUPO,'000') AS VINGRUPO, COALESCE(P.VINCODIGO,'000') AS VINCODIGO, "
          "V.VINCODIGONOME AS VINCODIGONOME, "
        + CAT + " AS CATEC, T.NOME AS NOME, D.MODALIDADE AS MODALIDADE, ";
    // D and E have to be joined before T and S, since the CAT and SUB expressions in those last
    // two conditions read their columns. The left joins keep journal rows that have no match in a
    // name table.
    const QString juncoes = " FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO = P.FONGRUPO"
                            " LEFT JOIN VINCODIGO V ON V.VINGRUPO = COALESCE(P.VINGRUPO,'000')"
                            " AND V.VINCODIGO = COALESCE(P.VINCODIGO,'000')"
                            " LEFT JOIN DESDIS D ON D.FICHA = P.FICHA_DES LEFT JOIN DESPES E ON E.PKEMP = P.PKEMP"
                            " LEFT JOIN TABCATEC T ON T.CATEC = "
                            + CAT + " LEFT JOIN TABSUBFUNCAO S ON S.SUBFUNCAO = " + SUB + " ";
    const QString fim = QStringLiteral("GROUP BY 1,2,3,4,5,6,7,8,9,10,11 ORDER BY 1,2,4,6,7,9");
    // A dummy condition is enough to show that the filter is placed unchanged between the joins
    // and GROUP BY.
    const QString filtro = QStringLiteral("WHERE (X) ");

    // Appropriation accounts grow by debit and execution accounts by credit, so the sign of the
    // sum turns with the stage.
    const QString debito = "CAST(COALESCE(SUM(P.DEBIT)-SUM(P.CREDI),0) AS NUMERIC(14,2))";
    const QString credito = "CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2))";
    const struct {
        Estagio estagio;
        QString soma;
    } cases[] = {
        {Estagio::Inicial, debito + " AS INICIAL"},      {Estagio::Atualizado, debito + " AS ATUALIZADO"},
        {Estagio::Empenhado, credito + " AS EMPENHADO"}, {Estagio::Liquidado, credito + " AS LIQUIDADO"},
        {Estagio::Pago, credito + " AS PAGO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q3::consultaEstagio(c.estagio, filtro), colunas + c.soma + juncoes + filtro + fim);
}

TEST(DespesasSaudeSql, TheScanReadsRawColumnsOnly)
{
    // Without joins or grouping, the names and the sums have to come from outside this statement.
    const QString sql = q3::scanSql();
    EXPECT_EQ(sql.indexOf(QStringLiteral("JOIN")), -1) << sql.toStdString();
    EXPECT_EQ(sql.indexOf(QStringLiteral("GROUP BY")), -1) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("(P.DATAE < :DATAPOS) AND (P.IE <> 34)"))) << sql.toStdString();
    EXPECT_TRUE(q3::scanSql({true, 3}).contains(QStringLiteral("AND (P.DB = 3)")));
}

TEST(DespesasSaudeSql, StageBitsOfAnAccountAreTheStageQueriesAccounts)
{
    // Bits: 1 << (5 * (group - 1) + stage), stages INICIAL..PAGO.
    auto bits = [](std::initializer_list<int> grupo1, std::initializer_list<int> grupo2) {
        int b = 0;
        for (int e : grupo1)
            b |= 1 << e;
        for (int e : grupo2)
            b |= 1 << (5 + e);
        return b;
    };
    // Worked example: 622130301 matches '62213%' in both groups, but is liquidated only by the
    // prefix of group 2. That sets bits 2, 7 and 8, or 4 + 128 + 256 = 388.
    const struct {
        const char* balco;
        int expected;
    } cases[] = {
        {"522110100", bits({0, 1}, {0, 1})},
        {"522110100   ", bits({0, 1}, {0, 1})},  // a CHAR account's padding: = ignores trailing blanks
        {"522120101", bits({1}, {1})},
        {"522130100", 0},  // 52213: out of the updated appropriation
        {"622130100", bits({2}, {2})},
        {"622130300", bits({2, 3}, {2, 3})},
        {"622130301", bits({2}, {2, 3})},  // sub-accounts count as liquidated in group 2 only
        {"622130400", bits({2, 3, 4}, {2, 3, 4})},
        {"622130400 ", bits({2, 3, 4}, {2, 3, 4})},
        {"622130401", bits({2}, {2, 3, 4})},
        {"853210000", bits({2}, {2})},
        {"853230000", bits({2, 3}, {2, 3})},
        {"853240000", bits({2, 3, 4}, {2, 3, 4})},
        {"853250000", 0},
        {"621200000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(q3::stageBits(QString::fromLatin1(c.balco)), c.expected) << c.balco;
}

TEST(DespesasSaudeSql, SubfunctionGroups)
{
    // 0 means neither group. The argument is a double, so 303.5 lies within 301 to 306 and counts
    // as group 1.
    const struct {
        double subfuncao;
        int grupo;
    } cases[] = {{301, 1}, {306, 1}, {122, 1}, {300, 2}, {307, 2}, {128, 2},  {360, 2},
                 {361, 0}, {365, 0}, {368, 0}, {369, 2}, {30, 2},  {303.5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(q3::subfunctionGroup(c.subfuncao), c.grupo) << c.subfuncao;
}

TEST(DespesasSaudeSql, ResultFieldsInOrderWithTheirSizes)
{
    const auto campos = q3::fieldDefs();
    QStringList nomes;
    QList<int> tamanhos;
    for (const auto& c : campos) {
        nomes << c.name;
        tamanhos << c.size;
    }
    EXPECT_EQ(nomes.join(u','),
              "QUADRO,SEQ,FUNCAO,SUBFUNCAO,FUNCAONOME,TITULO,FONGRUPO,FONGRUPODESC,VINGRUPO,VINCODIGO,"
              "VINCODIGONOME,CATEC,MODALIDADE,NOME,INICIAL,ATUALIZADO,EMPENHADO,LIQUIDADO,PAGO");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(tamanhos, (QList<int>{0, 0, 3, 3, 70, 255, 3, 70, 3, 3, 70, 13, 3, 60, 0, 0, 0, 0, 0}));
}

}  // namespace
