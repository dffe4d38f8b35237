#pragma once
// What the database's catalogue says about a table's columns (RDB$RELATION_FIELDS,
// RDB$FIELDS): whether an optional column is there, and the type of a column whose
// type the suite left open.

#include "platform/firebird/Firebird.h"

#include <QString>

#include <optional>

namespace velmora::fb {

struct ColumnType {
    int type = 0;  // RDB$FIELD_TYPE: 7 SMALLINT, 8 INTEGER, 16 BIGINT, 10 FLOAT, 27 DOUBLE, 37 VARCHAR, ...
    int subType = 0;
    int scale = 0;
    int charset = -1;  // RDB$CHARACTER_SET_ID; -1 when the type has none

    // SMALLINT, INTEGER, BIGINT, NUMERIC/DECIMAL, FLOAT, DOUBLE PRECISION.
    bool isNumber() const;
    // "DOUBLE PRECISION", "NUMERIC", "VARCHAR", "DATE", ... for messages.
    QString name() const;
};

// The column's type, or nullopt when the table has no such column (names as the
// catalogue keeps them: upper case, unquoted).
std::optional<ColumnType> columnType(Transaction& tr, const QString& table, const QString& column);

}  // namespace velmora::fb
