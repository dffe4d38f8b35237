#pragma once
// Small journal fixtures for the builder tests: a fresh embedded database with the
// suite schema, and named journal rows, each saying what it makes.

#include "TempDatabase.h"
#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QDate>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::statements::fixture {

struct JournalRow {
    const char* what;  // what this row makes in the statement
    QDate datae;
    const char* balco;
    int ie;
    const char* debit;  // decimal text, "0" when none
    const char* credi;
    const char* codre = "";
    const char* fongrupo = "";
    const char* vingrupo = "";
    const char* vincodigo = "";
};

// One database per test program, emptied of journal and name rows before each test.
class StatementDatabase {
public:
    static StatementDatabase& instance();

    fb::Attachment& att() { return db_->att(); }
    fb::ConnectParams params() const { return db_->params(); }

    // Removes every journal, revenue, source-group and linked-code row.
    void clear();
    void insertJournal(const std::vector<JournalRow>& rows);
    // A RECTAB row; `codrenumero` empty leaves the digits-only code NULL.
    void insertRevenue(const QString& codre, const QString& codrenumero, const QString& nomre);
    void insertSourceGroup(const QString& fongrupo, const QString& desc);
    void insertLinkedCode(const QString& vingrupo, const QString& vincodigo, const QString& nome);

private:
    StatementDatabase();
    std::unique_ptr<velmora::testing::TempDatabase> db_;
};

// A row of a result table as text, for comparisons that print well when they fail.
QString describeRow(const ds::MemTable& table, int index, const QStringList& fields);

}  // namespace velmora::statements::fixture
