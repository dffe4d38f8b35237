// Pure parts of the suite database library: the script variants and the journal
// planner (no database).

#include "suitedb/DemoData.h"
#include "suitedb/DemoJournal.h"
#include "suitedb/SuiteDatabase.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

using velmora::suitedb::SchemaOptions;
using namespace velmora::suitedb::detail;

namespace {

TEST(SchemaScript, VariantsKeepOnlyTheirOwnLines)
{
    SchemaOptions single;
    SchemaOptions shared;
    shared.sharedDatabase = true;
    SchemaOptions logged;
    logged.logTrigger = true;
    logged.nroScript = 16000;

    const QString singleText = velmora::suitedb::schemaScript(single);
    const QString sharedText = velmora::suitedb::schemaScript(shared);
    const QString loggedText = velmora::suitedb::schemaScript(logged);
    static const QRegularExpression tag(QStringLiteral("--@(shared|single)\\s*$"), QRegularExpression::MultilineOption);
    for (const QString& text : {singleText, sharedText, loggedText})
        EXPECT_FALSE(text.contains(tag)) << "variant tags left in the script";

    static const QRegularExpression dbColumn(QStringLiteral("^\\s*DB\\s+INTEGER"), QRegularExpression::MultilineOption);
    EXPECT_FALSE(singleText.contains(dbColumn));
    EXPECT_TRUE(sharedText.contains(dbColumn));
    EXPECT_TRUE(singleText.contains(QStringLiteral("PRIMARY KEY (CODIGO)")));
    EXPECT_TRUE(sharedText.contains(QStringLiteral("PRIMARY KEY (PK_TAB_TRANSP_WEB)")));

    EXPECT_TRUE(singleText.contains(QStringLiteral("VALUES (15343)")));
    EXPECT_TRUE(sharedText.contains(QStringLiteral("VALUES (15344)")));
    EXPECT_TRUE(loggedText.contains(QStringLiteral("VALUES (16000)")));
    EXPECT_FALSE(singleText.contains(QStringLiteral("TLOG_CADCLI")));
    EXPECT_TRUE(loggedText.contains(QStringLiteral("CREATE TRIGGER TLOG_CADCLI")));
}

struct PlannedJournal {
    qint64 rows = 0;
    qint64 entries = 0;
    qint64 unbalanced = 0;
    qint64 outsideYear = 0;
    qint64 unknownCommitments = 0;
    QByteArray hash;
};

PlannedJournal plan(int year, qint64 rows, quint32 seed)
{
    PlannedJournal out;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::set<qint64> commitments;
    JournalPlanner planner(year, rows, seed);
    planner.run(
        [&](const std::vector<Entry>& entries) {
            for (const Entry& e : entries) {
                ++out.entries;
                qint64 balance = 0;
                if (e.date.year() != year)
                    ++out.outsideYear;
                for (const Posting& p : e.postings) {
                    ++out.rows;
                    balance += p.debit - p.credit;
                    if (p.pkemp != 0 && !commitments.count(p.pkemp))
                        ++out.unknownCommitments;
                    hash.addData(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8\n")
                                     .arg(e.date.toString(Qt::ISODate), p.balco)
                                     .arg(p.debit)
                                     .arg(p.credit)
                                     .arg(p.codre, p.cdcatec)
                                     .arg(p.ficha)
                                     .arg(p.pkemp)
                                     .toUtf8());
                }
                if (balance != 0 || e.postings.size() < 2)
                    ++out.unbalanced;
            }
        },
        [&](const Commitment& c) { commitments.insert(c.pkemp); });
    out.hash = hash.result();
    return out;
}

TEST(JournalPlanner, GivesExactlyTheAskedRowsInBalancedEntries)
{
    const qint64 minimum = JournalPlanner::fixedRows() + 2;
    for (const qint64 rows : {minimum, minimum + 1, minimum + 2, minimum + 3, qint64{4321}, qint64{25000}}) {
        SCOPED_TRACE(rows);
        const PlannedJournal j = plan(2025, rows, 99);
        EXPECT_EQ(j.rows, rows);
        EXPECT_EQ(j.unbalanced, 0);
        EXPECT_EQ(j.outsideYear, 0);
        EXPECT_EQ(j.unknownCommitments, 0);
    }
    EXPECT_THROW(plan(2025, minimum - 1, 99), std::invalid_argument);
}

TEST(JournalPlanner, SeedDecidesTheJournal)
{
    EXPECT_EQ(plan(2025, 5000, 1).hash, plan(2025, 5000, 1).hash);
    EXPECT_NE(plan(2025, 5000, 1).hash, plan(2025, 5000, 2).hash);
    EXPECT_NE(plan(2025, 5000, 1).hash, plan(2026, 5000, 1).hash);
}

TEST(JournalPlanner, YearlyFiguresDoNotGrowWithTheJournal)
{
    // A bigger journal spreads the same year over more, smaller entries.
    auto totals = [](qint64 rows) {
        qint64 collected = 0;
        qint64 committed = 0;
        JournalPlanner planner(2025, rows, 5);
        planner.run(
            [&](const std::vector<Entry>& entries) {
                for (const Entry& e : entries)
                    for (const Posting& p : e.postings) {
                        if (e.ie > 32)
                            continue;
                        if (p.balco == QLatin1String("621200000"))
                            collected += p.credit - p.debit;
                        if (p.balco == QLatin1String("622130100"))
                            committed += p.credit;
                    }
            },
            [](const Commitment&) {});
        return std::pair<double, double>(static_cast<double>(collected), static_cast<double>(committed));
    };
    const auto small = totals(3000);
    const auto large = totals(60000);
    EXPECT_NEAR(large.first / small.first, 1.0, 0.25);
    EXPECT_NEAR(large.second / small.second, 1.0, 0.25);
}

TEST(DemoData, RevenueCodesMatchTheirFormattedForm)
{
    EXPECT_EQ(formattedRevenueCode(QStringLiteral("11125001")), QStringLiteral("1112.50.01.00.00"));
    for (const RevenueItem& r : revenueSpecs()) {
        EXPECT_EQ(r.code.size(), 8) << r.code.toStdString();
        EXPECT_LE(r.name.size(), 60) << r.code.toStdString();
        EXPECT_FALSE(r.destinations.empty());
        // The digits of the formatted code are the journal code followed by "0000".
        EXPECT_EQ(formattedRevenueCode(r.code).remove(QLatin1Char('.')), r.code + QStringLiteral("0000"));
    }
    for (const AppropriationSpec& a : appropriationSpecs()) {
        EXPECT_EQ(a.catec.size(), 12) << a.ficha;
        EXPECT_EQ(modalityOf(a.catec).size(), 2);
        for (const QString& sub : a.subElements)
            EXPECT_TRUE(sub.startsWith(a.catec.left(9))) << sub.toStdString();
    }
}

}  // namespace
