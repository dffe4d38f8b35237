#pragma once
// Inserts many rows through one prepared EXECUTE BLOCK that carries a batch of rows
// per call, so a large load costs a few thousand round trips instead of a million.

#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora::suitedb::detail {

struct BatchColumn {
    QString name;
    QString type;  // SQL type of the block parameter, e.g. "VARCHAR(20)"
};

class BatchInserter {
public:
    // `fixedColumns`/`fixedValues`: columns given the same SQL literal in every row
    // (the DB column of a shared database), or empty.
    BatchInserter(fb::Transaction& transaction, QString table, std::vector<BatchColumn> columns, int rowsPerCall,
                  QString fixedColumns = {}, QString fixedValues = {});
    ~BatchInserter();
    BatchInserter(const BatchInserter&) = delete;
    BatchInserter& operator=(const BatchInserter&) = delete;

    // One row, its values in column order. Sent when the batch is full.
    void add(std::vector<fb::Value> row);
    // Sends the rows still held.
    void flush();
    qint64 written() const { return written_; }

private:
    QString blockSql(int rows) const;
    void send(fb::Statement& statement, int rows);

    fb::Transaction& transaction_;
    QString table_;
    std::vector<BatchColumn> columns_;
    int rowsPerCall_;
    QString fixedColumns_;
    QString fixedValues_;
    std::unique_ptr<fb::Statement> full_;
    std::vector<std::vector<fb::Value>> held_;
    qint64 written_ = 0;
};

}  // namespace velmora::suitedb::detail
