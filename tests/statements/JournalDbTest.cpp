// The journal check and the revenue-code refresh on a real database.
#include "JournalFixture.h"
#include "statements/JournalCheck.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;
using velmora::statements::fixture::StatementDatabase;

namespace {
StatementDatabase& db()
{
    return StatementDatabase::instance();
}
}  // namespace

TEST(JournalCheckDb, LastEntryMonthAgainstTheEndMonth)
{
    db().clear();
    EXPECT_FALSE(journalAllows(db().att(), QDate(2025, 1, 31))) << "an empty journal refuses";

    // The last entry is in June of an earlier year: only the month counts.
    db().insertJournal({{"last entry, June 2024", QDate(2024, 6, 10), "621200000", 1, "0", "1.00"},
                        {"earlier entry", QDate(2024, 2, 1), "621200000", 1, "0", "1.00"}});
    EXPECT_TRUE(journalAllows(db().att(), QDate(2025, 6, 30)));
    EXPECT_FALSE(journalAllows(db().att(), QDate(2025, 7, 31)));
}

TEST(RevenueCodeRefreshDb, DigitsOfTheDottedCode)
{
    db().clear();
    struct Case {
        const char* codre;
        const char* codrenumero;
    };
    const Case cases[] = {
        {"1112.50.01.01.00", "1112500101"},
        {"1721.50.01.01.99.77", "1721500101"},  // characters after the thirteenth are dropped
        {"1321.01", "132101"},
    };
    for (const auto& c : cases)
        db().insertRevenue(QLatin1String(c.codre), QStringLiteral("stale"), QStringLiteral("x"));
    refreshRevenueCodes(db().att());

    // Read on a new connection: the refresh was committed.
    fb::Attachment other = fb::Attachment::attach(db().att().params());
    for (const auto& c : cases) {
        const auto row = other.queryOne(QStringLiteral("SELECT CODRENUMERO FROM RECTAB WHERE CODRE = ?"),
                                        fb::Params{QString::fromLatin1(c.codre)});
        ASSERT_TRUE(row.has_value()) << c.codre;
        EXPECT_EQ(row->toString(QStringLiteral("CODRENUMERO")), QLatin1String(c.codrenumero)) << c.codre;
    }
}
