#include "statements/JournalCheck.h"
#include "statements/StatementRegistry.h"

#include <gtest/gtest.h>

using namespace velmora::statements;

TEST(JournalCheck, OnlyMonthNumbersAreCompared)
{
    struct Case {
        const char* what;
        std::optional<QDate> last;
        QDate fim;
        bool reaches;
    };
    const Case cases[] = {
        {"empty journal", std::nullopt, QDate(2025, 3, 31), false},
        {"last entry in March, end in June", QDate(2025, 3, 10), QDate(2025, 6, 30), false},
        {"last entry in June, end in June", QDate(2025, 6, 1), QDate(2025, 6, 30), true},
        {"last entry in July, end in June", QDate(2025, 7, 1), QDate(2025, 6, 30), true},
        {"an earlier year in a later month still reaches", QDate(2019, 9, 1), QDate(2025, 6, 30), true},
        {"a later year in an earlier month does not", QDate(2030, 5, 31), QDate(2025, 6, 30), false},
        {"same month, earlier day", QDate(2025, 6, 1), QDate(2025, 6, 30), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(journalReaches(c.last, c.fim), c.reaches);
    }
}

TEST(JournalCheck, QueryAndRefusalMessage)
{
    EXPECT_EQ(journalCheckSql(), QStringLiteral("SELECT MAX(DATAE) AS \"DATA\" FROM CONDIA_TCE"));
    EXPECT_EQ(journalRefusalMessage(),
              QStringLiteral("A data final informada para calculo do relatório é maior que a ultima data "
                             "encontrada nos lançamentos do Diário AUDESP, esse quadro só poderá ser gerado no "
                             "período informado após efetuar os lançamentos de rotina para o mesmo período!"));
}

TEST(RevenueCodeRefresh, StatementTextWritesOnlyRowsThatChange)
{
    const QString number =
        QStringLiteral("CAST(SUBSTRING(RECTAB.CODRE FROM 1 FOR 4)||  SUBSTRING(RECTAB.CODRE FROM 6 FOR 2)||  "
                       "SUBSTRING(RECTAB.CODRE FROM 9 FOR 2)||  SUBSTRING(RECTAB.CODRE FROM 12 FOR 2) AS VARCHAR(13))");
    EXPECT_EQ(revenueCodeNumber(QStringLiteral("RECTAB")), number);
    EXPECT_EQ(revenueCodeRefreshSql(), QStringLiteral("UPDATE RECTAB SET RECTAB.CODRENUMERO = ") + number
                                           + QStringLiteral(" WHERE RECTAB.CODRENUMERO IS DISTINCT FROM ") + number);
}

TEST(StatementRegistry, FactsOfEachStatement)
{
    struct Case {
        int numero;
        bool journalCheck;
        bool refusalMessage;
        bool revenueRefresh;
        QStringList tables;
        const char* printRows;
    };
    const Case cases[] = {
        {1, false, false, true, {QStringLiteral("QUADRO1")}, "QUADRO1"},
        {2, true, false, false, {QStringLiteral("QUADRO2")}, "QUADRO2"},
        {3, true, false, false, {QStringLiteral("QUADRO3")}, "QUADRO3"},
        {5,
         true,
         true,
         false,
         {QStringLiteral("QUADRO5A"), QStringLiteral("QUADRO5B"), QStringLiteral("QUADRO5C")},
         "QUADRO5C"},
    };
    ASSERT_EQ(statementRegistry().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const StatementDef& def = statementRegistry()[i];
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(def.numero, c.numero);
        EXPECT_EQ(&statementDef(c.numero), &def);
        EXPECT_EQ(def.journalCheck, c.journalCheck);
        EXPECT_EQ(def.refusalMessage, c.refusalMessage);
        EXPECT_EQ(def.revenueRefresh, c.revenueRefresh);
        EXPECT_EQ(def.tableNames, c.tables);
        EXPECT_EQ(def.printRows, QLatin1String(c.printRows));
        EXPECT_NE(def.build, nullptr);
        EXPECT_EQ(def.titles.first(), QStringLiteral("QUADRO %1").arg(c.numero));
    }
    EXPECT_EQ(findStatement(4), nullptr);
    EXPECT_THROW(statementDef(4), velmora::Error);
}
