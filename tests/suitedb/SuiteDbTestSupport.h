#pragma once
// Helpers shared by the suite database tests.

#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::testing {

// A fresh embedded database without synchronous writes: the schema's DDL commits
// would otherwise wait on the disk dozens of times per test.
inline std::unique_ptr<TempDatabase> scratchDatabase(const QString& stem)
{
    auto db = std::make_unique<TempDatabase>(stem);
    db->att().detach();
    fb::ConnectParams p = db->params();
    p.forcedWrites = false;
    db->att() = fb::Attachment::attach(p);
    return db;
}

inline qint64 count(fb::Attachment& att, const QString& sql, const fb::Params& params = {})
{
    const std::optional<fb::Row> row = att.queryOne(sql, params);
    return row ? fb::toInt64(row->at(0)) : -1;
}

inline bool hasColumn(fb::Attachment& att, const QString& table, const QString& column)
{
    return count(att,
                 QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                "AND RDB$FIELD_NAME = ?"),
                 {table, column})
           == 1;
}

}  // namespace velmora::testing
