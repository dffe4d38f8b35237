// The SQL texts of the Quadro 1 and 2 builders, checked word for word.
#include "statements/BuilderSupport.h"
#include "statements/ReceitasImpostos.h"
#include "statements/ReceitasVinculadas.h"

#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora::statements;

namespace {}

// Follows one revenue group from its prefixes to the finished queries: the group's two prefixes go
// into the four filters, and each filter is then placed unchanged between a SELECT head and a
// GROUP BY. The comparison is on exact text, so a moved space or reordered clause fails here even
// where the database would return the same rows.
TEST(Quadro1Sql, FederalTransferQueries)
{
    const RowFilters f = q1::revenueFilters(q1::revenueGroup(32).prefixes);
    // The parentheses around the OR list carry meaning: AND binds tighter than OR, so without them
    // the account condition would apply only to the first prefix and the date condition only to
    // the last.
    const QString revenue = QStringLiteral("(P.CODRE LIKE '17115111%' OR P.CODRE LIKE '17115201%')");
    // The closing space separates the filter from the GROUP BY, which is appended directly after
    // it.
    const QString tail =
        QStringLiteral(" AND ") + revenue + QStringLiteral(" AND (P.DATAE < :DATAPOS) AND (P.IE <= 32) ");
    EXPECT_EQ(f.previsao, QStringLiteral("WHERE (P.BALCO LIKE '5211%' AND P.BALCO NOT LIKE '521120101%')") + tail);
    EXPECT_EQ(f.atualizado, QStringLiteral("WHERE (P.BALCO LIKE '521%' AND P.BALCO NOT LIKE '521120101%' AND "
                                           "P.BALCO NOT LIKE '521210301%')")
                                + tail);
    EXPECT_EQ(f.acumulado, QStringLiteral("WHERE (P.BALCO LIKE '6212%')") + tail);
    EXPECT_EQ(f.deducoes, QStringLiteral("WHERE (P.BALCO LIKE '6213%' AND P.BALCO NOT LIKE '6213101%')") + tail);

    EXPECT_EQ(q1::forecastSql(f.previsao),
              QStringLiteral("SELECT P.CODRE, CAST(SUM(P.DEBIT)-SUM(P.CREDI) AS NUMERIC(14,2)) AS \"PREVISAO\""
                             " FROM CONDIA_TCE P ")
                  + f.previsao + QStringLiteral("GROUP BY P.CODRE "));
    // The alias is part of the contract with the merge, which reads the amount by column name.
    // Here it ends in the digit 0, while the Quadro 2 query below ends it in the letter O.
    EXPECT_EQ(q1::updatedForecastSql(f.atualizado),
              QStringLiteral("SELECT P.CODRE, CAST(SUM(P.DEBIT)-SUM(P.CREDI) AS NUMERIC(14,2)) AS \"ATUALIZAD0\""
                             " FROM CONDIA_TCE P ")
                  + f.atualizado + QStringLiteral("GROUP BY P.CODRE "));
    // Collections are credit minus debit, the reverse of the forecasts. Deductions go through the
    // same query and so also arrive as ACUMULADO; only the filter tells them apart.
    EXPECT_EQ(q1::collectedSql(f.deducoes),
              QStringLiteral("SELECT P.CODRE, CAST(SUM(P.CREDI)-SUM(P.DEBIT) AS NUMERIC(14,2)) AS \"ACUMULADO\""
                             " FROM CONDIA_TCE P ")
                  + f.deducoes + QStringLiteral("GROUP BY P.CODRE "));
}

TEST(Quadro1Sql, RevenueGroupsKeepTheirPrefixesInOrder)
{
    struct Case {
        int seq;
        qsizetype count;
        const char* first;
        const char* last;
    };
    // Each row gives the group number, how many prefixes it holds, and its first and last prefix.
    // A group added, dropped or resized needs its row changed here too.
    const Case cases[] = {
        {4, 7, "11130311", "11120111"},  {11, 7, "11130313", "11120113"}, {21, 48, "11130312", "11120128"},
        {32, 2, "17115111", "17115201"}, {41, 4, "17215001", "17295301"},
    };
    ASSERT_EQ(q1::revenueGroups().size(), std::size(cases));
    QStringList all;
    for (const auto& c : cases) {
        const auto& g = q1::revenueGroup(c.seq);
        EXPECT_EQ(g.prefixes.size(), c.count) << c.seq;
        EXPECT_EQ(g.prefixes.front(), QLatin1String(c.first)) << c.seq;
        EXPECT_EQ(g.prefixes.back(), QLatin1String(c.last)) << c.seq;
        all << g.prefixes;
    }
    // The lookup by revenue code relies on the groups never sharing a code.
    for (const auto& p : all) {
        for (const auto& q : all) {
            // Elements are compared by address rather than by value, so a code listed twice is
            // still checked against its twin and fails. Each pair is met in both directions, which
            // catches a short prefix covering a longer one whichever comes first.
            if (&p != &q) {
                EXPECT_FALSE(p.startsWith(q)) << p.toStdString() << " under " << q.toStdString();
            }
        }
    }
    // 5 is not one of the group numbers 4, 11, 21, 32 and 41; an unknown number throws instead of
    // giving an empty prefix list.
    EXPECT_THROW(q1::revenueGroup(5), std::out_of_range);
}

// The forecasts and the collections of this group choose their rows differently: the forecasts by
// a list of revenue prefixes, the collections by what they leave out.
TEST(Quadro2Sql, LinkedRevenueFilters)
{
    const RowFilters f = q2::groupFilters(q2::kLinkedRevenues);
    const QString period = QStringLiteral(" AND (P.DATAE < :DATAPOS) AND (P.IE <= 32) ");
    // The prefixes vary from three to eight digits, and a shorter one takes in more: '163%'
    // matches every code that begins with 163.
    const QString revenue = QStringLiteral(
        "(P.CODRE LIKE '163%' OR P.CODRE LIKE '171350%' OR P.CODRE LIKE '171351%' OR P.CODRE LIKE '17175001%' OR "
        "P.CODRE LIKE '17235001%' OR P.CODRE LIKE '17245001%' OR P.CODRE LIKE '17315001%' OR "
        "P.CODRE LIKE '17320101%' OR P.CODRE LIKE '17415001%' OR P.CODRE LIKE '21125101%' OR "
        "P.CODRE LIKE '21225101%' OR P.CODRE LIKE '24115031%' OR P.CODRE LIKE '241151%' OR "
        "P.CODRE LIKE '24145001%' OR P.CODRE LIKE '24215001%' OR P.CODRE LIKE '24225001%' OR "
        "P.CODRE LIKE '24325001%' OR P.CODRE LIKE '24415001%' OR P.CODRE LIKE '24615001%' OR "
        "P.CODRE LIKE '24915001%')");
    const QString forecastTail = QStringLiteral(" AND ") + revenue
                                 + QStringLiteral(" AND (P.VINGRUPO LIKE '3%') AND (P.FONGRUPO IN ('02','05'))")
                                 + period;
    EXPECT_EQ(f.previsao, QStringLiteral("WHERE (P.BALCO LIKE '5211%')") + forecastTail);
    EXPECT_EQ(f.atualizado, QStringLiteral("WHERE (P.BALCO LIKE '521%')") + forecastTail);
    // No revenue list appears here. Codes under 1321 are excluded because the financial earnings
    // group selects exactly those, so a collected entry cannot count in both groups. A row whose
    // FONGRUPO is NULL is also left out, since NOT IN on NULL is not true in SQL.
    const QString collectedTail =
        QStringLiteral(" AND (P.VINGRUPO LIKE '3%' AND P.VINGRUPO NOT LIKE '310%' AND P.VINGRUPO NOT LIKE '311%' AND "
                       "P.VINGRUPO NOT LIKE '351%' AND P.VINGRUPO NOT LIKE '361%') AND (P.CODRE NOT LIKE '1321%') AND "
                       "(NOT P.FONGRUPO IN ('06','07'))")
        + period;
    EXPECT_EQ(f.acumulado, QStringLiteral("WHERE (P.BALCO LIKE '6212%')") + collectedTail);
    EXPECT_EQ(f.deducoes,
              QStringLiteral("WHERE (P.BALCO LIKE '6213%' AND P.BALCO NOT LIKE '6213101%')") + collectedTail);
}

// Same four filters for codes under 1321, then the three queries built on them. The clause order
// differs between forecasts and collections, and the expected texts keep each order as built.
TEST(Quadro2Sql, FinancialEarningsFiltersAndQueries)
{
    const RowFilters f = q2::groupFilters(q2::kFinancialEarnings);
    const QString period = QStringLiteral(" AND (P.DATAE < :DATAPOS) AND (P.IE <= 32) ");
    EXPECT_EQ(f.previsao, QStringLiteral("WHERE (P.BALCO LIKE '5211%') AND (P.FONGRUPO IN ('02','05')) AND "
                                         "(P.CODRE LIKE '1321%') AND (P.VINGRUPO LIKE '3%')")
                              + period);
    EXPECT_EQ(f.atualizado, QStringLiteral("WHERE (P.BALCO LIKE '521%') AND (P.FONGRUPO IN ('02','05')) AND "
                                           "(P.CODRE LIKE '1321%') AND (P.VINGRUPO LIKE '3%')")
                                + period);
    EXPECT_EQ(f.acumulado, QStringLiteral("WHERE (NOT P.FONGRUPO IN ('06','07')) AND (P.BALCO LIKE '6212%') AND "
                                          "(P.VINGRUPO LIKE '3%') AND (P.CODRE LIKE '1321%')")
                               + period);
    EXPECT_EQ(f.deducoes, QStringLiteral("WHERE (NOT P.FONGRUPO IN ('06','07')) AND (P.BALCO LIKE '6213%' AND "
                                         "P.BALCO NOT LIKE '6213101%') AND (P.VINGRUPO LIKE '3%') AND "
                                         "(P.CODRE LIKE '1321%')")
                              + period);

    const QString head =
        QStringLiteral("SELECT P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE, ");
    // The LEFT JOINs keep journal rows that have no matching description; an inner join would drop
    // their amounts from the sums.
    const QString from =
        QStringLiteral(" FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO  = P.FONGRUPO LEFT JOIN VINCODIGO V ON "
                       "V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO ");
    // The grouping repeats every plain column of the SELECT, as SQL requires, and the same list
    // sorts the result.
    const QString tail =
        QStringLiteral("GROUP BY P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE "
                       "ORDER BY P.FONGRUPO, F.FONGRUPODESC, P.VINGRUPO, P.VINCODIGO, V.VINCODIGONOME, P.CODRE");
    // SUM over nothing but NULLs is NULL, and so is a difference with one NULL side; COALESCE
    // turns that into 0. The Quadro 1 queries have none, and there the merge stores a NULL amount
    // as 0.
    EXPECT_EQ(q2::forecastSql(f.previsao),
              head + QStringLiteral("CAST(COALESCE(SUM(P.DEBIT)-SUM(P.CREDI),0) AS NUMERIC(14,2)) AS \"PREVISAO\"")
                  + from + f.previsao + tail);
    EXPECT_EQ(q2::updatedForecastSql(f.atualizado),
              head + QStringLiteral("CAST(COALESCE(SUM(P.DEBIT)-SUM(P.CREDI),0) AS NUMERIC(14,2)) AS \"ATUALIZADO\"")
                  + from + f.atualizado + tail);
    EXPECT_EQ(q2::collectedSql(f.acumulado),
              head + QStringLiteral("CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2)) AS \"ACUMULADO\"")
                  + from + f.acumulado + tail);
    EXPECT_THROW(q2::groupFilters(3), std::out_of_range);
}

TEST(BuilderSql, TheEndDateIsABoundParameterNeverText)
{
    // No value of the request enters the SQL text: the day after the end date is bound
    // as :DATAPOS, so a TIMESTAMP entry of the end day after midnight still counts.
    const RowFilters f1 = q1::revenueFilters({QStringLiteral("1")});
    const RowFilters f2 = q2::groupFilters(1);
    for (const QString& filter : {f1.previsao, f1.atualizado, f1.acumulado, f1.deducoes, f2.previsao, f2.atualizado,
                                  f2.acumulado, f2.deducoes}) {
        EXPECT_TRUE(filter.contains(QStringLiteral("(P.DATAE < :DATAPOS)"))) << filter.toStdString();
        EXPECT_FALSE(filter.contains(QStringLiteral("2025"))) << filter.toStdString();
    }
    // The end date 31 March is bound as 1 April and compared with a strict less-than: an entry at
    // 23:59 on 31 March counts, one at 00:00 on 1 April does not.
    const velmora::fb::Params bound = support::journalParams({QDate(2025, 1, 1), QDate(2025, 3, 31), 1});
    // One parameter only: the start date is not bound, so the sums run from the earliest entry.
    ASSERT_EQ(bound.named().size(), 1u);
    EXPECT_EQ(std::get<QDate>(bound.named().at(QStringLiteral("DATAPOS"))), QDate(2025, 4, 1));
}

TEST(BuilderSql, InvalidInputsAreRefusedBeforeAnyQuery)
{
    struct Case {
        const char* what;
        QuadroParams params;
        bool accepted;
    };
    // A missing start date passes because nothing is bound from it, whereas DATAPOS cannot be
    // worked out without an end date.
    const Case cases[] = {
        {"quarter in R$ 1", {QDate(2025, 1, 1), QDate(2025, 3, 31), 1}, true},
        {"quarter in R$ 1000", {QDate(2025, 1, 1), QDate(2025, 3, 31), 1000}, true},
        {"no start date: only the end counts", {QDate(), QDate(2025, 3, 31), 1}, true},
        {"no end date", {QDate(2025, 1, 1), QDate(), 1}, false},
        {"divisor 0", {QDate(2025, 1, 1), QDate(2025, 3, 31), 0}, false},
        {"divisor 100", {QDate(2025, 1, 1), QDate(2025, 3, 31), 100}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.accepted)
            EXPECT_NO_THROW(support::checkParams(c.params));
        else
            EXPECT_THROW(support::checkParams(c.params), velmora::Error);
    }
}

TEST(BuilderSupport, SubtotalFormula)
{
    EXPECT_EQ(support::parseFormula(QStringLiteral("3+10+20+")), (std::vector<int>{3, 10, 20}));
    EXPECT_EQ(support::parseFormula(QStringLiteral("4+")), (std::vector<int>{4}));
    // Every number needs its own plus sign, the last included: "3" and "3+10" lack the closing
    // one, "3++" and "+" have a sign with no number before it, and "a+" has no digits.
    for (const char* bad : {"", "3", "3+10", "3++", "a+", "+"})
        EXPECT_THROW(support::parseFormula(QLatin1String(bad)), std::invalid_argument) << bad;
}

// Numbers are filled with zeros on the right up to ten digits, so 111250 gains four and a
// ten-digit number stays as it is. A trailing blank is dropped before the padding.
TEST(RevenueNamesSql, PaddedNumberAndSmallestCode)
{
    EXPECT_EQ(support::paddedRevenueNumber(QStringLiteral("111250")), QStringLiteral("1112500000"));
    EXPECT_EQ(support::paddedRevenueNumber(QStringLiteral("11120111")), QStringLiteral("1112011100"));
    EXPECT_EQ(support::paddedRevenueNumber(QStringLiteral("1112011101")), QStringLiteral("1112011101"));
    EXPECT_EQ(support::paddedRevenueNumber(QStringLiteral("11120111 ")), QStringLiteral("1112011100"));
    // Ordering by CODRE and then by PK_RECTAB settles ties, so rows sharing a number come back in
    // the same order on each run.
    EXPECT_EQ(support::revenueNamesSql(true), QStringLiteral("SELECT R.CODRENUMERO AS NUMERO, R.NOMRE FROM RECTAB R "
                                                             "WHERE R.CODRENUMERO IS NOT NULL ORDER BY R.CODRE, "
                                                             "R.PK_RECTAB"));
    // With false the number is built from pieces of CODRE instead of read from CODRENUMERO; only
    // the start of that text is checked.
    EXPECT_TRUE(
        support::revenueNamesSql(false).startsWith(QStringLiteral("SELECT CAST(SUBSTRING(R.CODRE FROM 1 FOR 4)")));
}
