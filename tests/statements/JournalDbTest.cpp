// The journal check and the revenue-code refresh on a real database.
#include "JournalFixture.h"
#include "statements/BuilderSupport.h"
#include "statements/JournalCheck.h"
#include "statements/ReceitasImpostos.h"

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

TEST(RevenueCodeRefreshDb, RowsHeldByAnotherWriterLeaveTheNumbersToTheBuild)
{
    db().clear();
    // RECTAB row "1112.50.00.00" (name IPTU) with a stale number; its digits are 1112500000,
    // which the journal code 111250 joins as 111250||'0000'.
    db().insertRevenue(QStringLiteral("1112.50.00.00"), QStringLiteral("stale"), QStringLiteral("IPTU"));
    db().insertJournal({{"IPTU forecast 800.00", QDate(2025, 1, 15), "521110101", 1, "800.00", "0", "111250"}});

    // Another workstation's open transaction holds the RECTAB row.
    fb::Attachment other = fb::Attachment::attach(db().att().params());
    fb::Transaction holder(other);
    holder.execute(QStringLiteral("UPDATE RECTAB SET NOMRE = NOMRE"));

    EXPECT_FALSE(refreshRevenueCodes(db().att())) << "no waiting, nothing written";
    const auto stored = db().att().queryOne(QStringLiteral("SELECT CODRENUMERO FROM RECTAB"));
    EXPECT_EQ(stored->toString(QStringLiteral("CODRENUMERO")), QStringLiteral("stale"));

    // The build looks the names up on the number computed from CODRE instead: the name prints.
    fb::Transaction read(db().att(), fb::Transaction::Mode::SnapshotReadOnly);
    EXPECT_EQ(support::RevenueNames::fetch(read, false).nameOf(QStringLiteral("111250")), QStringLiteral("IPTU"));
    EXPECT_EQ(support::RevenueNames::fetch(read, true).nameOf(QStringLiteral("111250")), QString());
    read.commit();

    // Once the other writer is gone the refresh writes, and a second one has nothing to change.
    holder.rollback();
    EXPECT_TRUE(refreshRevenueCodes(db().att()));
    EXPECT_EQ(
        db().att().queryOne(QStringLiteral("SELECT CODRENUMERO FROM RECTAB"))->toString(QStringLiteral("CODRENUMERO")),
        QStringLiteral("1112500000"));
    // A concurrent refresh that finds nothing to change locks no row either.
    fb::Transaction again(other);
    again.execute(revenueCodeRefreshSql());
    EXPECT_TRUE(refreshRevenueCodes(db().att()));
    again.rollback();
}
