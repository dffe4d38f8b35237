#include "BatchInserter.h"

#include <algorithm>
#include <stdexcept>

namespace velmora::suitedb::detail {

BatchInserter::BatchInserter(fb::Transaction& transaction, QString table, std::vector<BatchColumn> columns,
                             int rowsPerCall, QString fixedColumns, QString fixedValues)
    : transaction_(transaction), table_(std::move(table)), columns_(std::move(columns)),
      rowsPerCall_(std::max(1, rowsPerCall)), fixedColumns_(std::move(fixedColumns)),
      fixedValues_(std::move(fixedValues))
{
    held_.reserve(static_cast<size_t>(rowsPerCall_));
}

BatchInserter::~BatchInserter() = default;

QString BatchInserter::blockSql(int rows) const
{
    QStringList params;
    QString body;
    QStringList names;
    for (const BatchColumn& c : columns_)
        names << c.name;
    QString insertHead =
        QStringLiteral("INSERT INTO ") + table_ + QStringLiteral(" (") + names.join(QStringLiteral(", "));
    if (!fixedColumns_.isEmpty())
        insertHead += QStringLiteral(", ") + fixedColumns_;
    insertHead += QStringLiteral(") VALUES (");
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (size_t c = 0; c < columns_.size(); ++c) {
            const QString name = QStringLiteral("P%1_%2").arg(r).arg(c);
            params << name + QLatin1Char(' ') + columns_[c].type + QStringLiteral(" = ?");
            values << QLatin1Char(':') + name;
        }
        body += insertHead + values.join(QStringLiteral(", "));
        if (!fixedValues_.isEmpty())
            body += QStringLiteral(", ") + fixedValues_;
        body += QStringLiteral(");\n");
    }
    return QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) + QStringLiteral(") AS BEGIN\n") + body
           + QStringLiteral("END");
}

void BatchInserter::send(fb::Statement& statement, int rows)
{
    int index = 0;
    for (int r = 0; r < rows; ++r)
        for (const fb::Value& v : held_[static_cast<size_t>(r)])
            statement.bind(index++, v);
    statement.execute();
    written_ += rows;
}

void BatchInserter::add(std::vector<fb::Value> row)
{
    if (row.size() != columns_.size())
        throw std::logic_error("batch row has the wrong number of values");
    held_.push_back(std::move(row));
    if (static_cast<int>(held_.size()) == rowsPerCall_) {
        if (!full_)
            full_ = std::make_unique<fb::Statement>(transaction_, blockSql(rowsPerCall_));
        send(*full_, rowsPerCall_);
        held_.clear();
    }
}

void BatchInserter::flush()
{
    if (held_.empty())
        return;
    fb::Statement tail(transaction_, blockSql(static_cast<int>(held_.size())));
    send(tail, static_cast<int>(held_.size()));
    held_.clear();
}

}  // namespace velmora::suitedb::detail
