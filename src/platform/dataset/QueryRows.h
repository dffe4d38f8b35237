#pragma once
// Query results into in-memory tables. Apart from MemTable so that a user of the
// tables alone (the report engine) needs nothing of the Firebird client.

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QString>

#include <vector>

namespace velmora::ds {

// Defines the fields from the row's columns when the table has none, then appends every row.
void loadRows(MemTable& table, const std::vector<fb::Row>& rows);

// Replaces the table's fields and rows with the result of `sql` (read-only, committed
// at once) and leaves it open on the first row. Without rows the columns still
// become (text) fields, so a report reading them prints nothing instead of failing.
void loadQuery(MemTable& table, fb::Attachment& attachment, const QString& sql);

}  // namespace velmora::ds
