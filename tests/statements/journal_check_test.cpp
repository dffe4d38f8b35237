#include "statements/JournalCheck.h"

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
    EXPECT_FALSE(statementChecksJournal(1));
    EXPECT_TRUE(statementChecksJournal(2));
    EXPECT_TRUE(statementChecksJournal(3));
    EXPECT_TRUE(statementChecksJournal(5));
}

TEST(RevenueCodeRefresh, StatementText)
{
    EXPECT_EQ(revenueCodeRefreshSql(),
              QStringLiteral("UPDATE RECTAB SET RECTAB.CODRENUMERO = CAST(SUBSTRING(RECTAB.CODRE FROM 1 FOR 4)||  "
                             "SUBSTRING(RECTAB.CODRE FROM 6 FOR 2)||  SUBSTRING(RECTAB.CODRE FROM 9 FOR 2)||  "
                             "SUBSTRING(RECTAB.CODRE FROM 12 FOR 2) AS VARCHAR(13))"));
}
