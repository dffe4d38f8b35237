#pragma once
// Synthetic fiscal-year database of one municipality: client and entity records,
// users, signers, revenue and expenditure tables and an accounting journal of any
// size. The same options always give the same database.

#include "suitedb/SuiteDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace velmora::fb {
class Attachment;
struct ConnectParams;
}  // namespace velmora::fb

namespace velmora::suitedb {

struct DemoOptions {
    int year = 2025;
    qint64 journalRows = 20000;
    quint32 seed = 20250101;
    SchemaOptions schema;  // variant used by createDemoDatabase
    // Key of the suite's text cipher with which SENHA's user codes and permission
    // texts are written; the program reading the database must use the same key.
    QString cipherKey = QStringLiteral("DEMO");
    // Login of the demo user who may publish to the portal (a second user, "CONSULTA",
    // may not). A digit is appended when the enciphered code would not survive the
    // database's character set; the summary shows the login used.
    QString userLogin = QStringLiteral("SAUDE");
};

// Fewest journal rows a demo can have: the fixed part that puts rows in every
// group of every statement, plus two.
qint64 minimumJournalRows();

// done/total journal rows written so far.
using DemoProgress = std::function<void(qint64 done, qint64 total)>;

// Fills a database that already holds the schema. Throws fb::Error on a database
// failure and std::invalid_argument on options out of range (year, rows).
void generateDemo(fb::Attachment& attachment, const DemoOptions& options, const DemoProgress& progress = {});

// Creates the database file at `path` (embedded; the file must not exist), applies the
// schema and generates the content. Returns the path of the created file.
QString createDemoDatabase(const QString& path, const DemoOptions& options, const DemoProgress& progress = {});

// Default file name of a fiscal year's database: "VORN<year>.FDB".
QString demoFileName(int year);

// What a database holds, for a quick look from the command line.
struct DatabaseSummary {
    QString entity;                                     // CADCLI.EMPRESA
    int fiscalYear = 0;                                 // CADCLI.MEXER
    std::vector<std::pair<QString, qint64>> rowCounts;  // table -> rows, in a fixed order
    QDate firstEntry;                                   // journal date range
    QDate lastEntry;
    QString totalDebit;  // sums of the journal, exact decimal text ("1234.50")
    QString totalCredit;
    qint64 revenueCodes = 0;      // distinct revenue codes in the journal
    qint64 expenditureLines = 0;  // distinct appropriation lines (FICHA) in the journal
    QStringList users;            // SENHA logins
};

DatabaseSummary summarizeDatabase(fb::Attachment& attachment);

// Portuguese, several lines, ready to print.
QString formatSummary(const DatabaseSummary& summary);

}  // namespace velmora::suitedb
