/*
 * Looks up a table column's type in Firebird's system tables and describes it. columnType fills a
 * ColumnType with the raw catalogue codes, and the type's own methods interpret those codes
 * without another query.
 */
#include "platform/firebird/Catalogue.h"

namespace velmora::fb {

namespace {

// RDB$FIELD_TYPE codes.
constexpr int kSmallint = 7;
constexpr int kInteger = 8;
constexpr int kFloat = 10;
constexpr int kDFloat = 11;
constexpr int kBigint = 16;
constexpr int kDouble = 27;

}  // namespace

// Goes by the storage code alone, so scaled NUMERIC and DECIMAL columns count as numbers too.
bool ColumnType::isNumber() const
{
    switch (type) {
    case kSmallint:
    case kInteger:
    case kBigint:
    case kFloat:
    case kDFloat:
    case kDouble:
        return true;
    default:
        return false;
    }
}

QString ColumnType::name() const
{
    const bool exact = type == kSmallint || type == kInteger || type == kBigint;
    // Must come before the switch, which would call these columns by their storage type. Type 8
    // with scale -2 and subtype 0 gives NUMERIC; subtype 2 gives DECIMAL.
    if (exact && (subType == 1 || subType == 2 || scale != 0))
        return subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC");
    switch (type) {
    case kSmallint:
        return QStringLiteral("SMALLINT");
    case kInteger:
        return QStringLiteral("INTEGER");
    case kBigint:
        return QStringLiteral("BIGINT");
    case kFloat:
        return QStringLiteral("FLOAT");
    case kDFloat:
    case kDouble:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return QStringLiteral("CHAR");
    case 37:
        return QStringLiteral("VARCHAR");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 23:
        return QStringLiteral("BOOLEAN");
    case 261:
        return QStringLiteral("BLOB");
    // An unlisted code is shown by its number, so the name is never empty.
    default:
        return QStringLiteral("tipo %1").arg(type);
    }
}

// The names are compared as given, so they must have the case stored in the catalogue, normally
// uppercase. The join is needed because the type belongs to the column's domain, not to the
// column's row.
std::optional<ColumnType> columnType(Transaction& tr, const QString& table, const QString& column)
{
    const std::optional<Row> row = tr.queryOne(
        QStringLiteral("SELECT F.RDB$FIELD_TYPE AS TIPO, F.RDB$FIELD_SUB_TYPE AS SUBTIPO, F.RDB$FIELD_SCALE AS ESCALA, "
                       "F.RDB$CHARACTER_SET_ID AS CONJUNTO FROM RDB$RELATION_FIELDS R "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                       "WHERE R.RDB$RELATION_NAME = :TABELA AND R.RDB$FIELD_NAME = :COLUNA"),
        Params().set(QStringLiteral("TABELA"), table).set(QStringLiteral("COLUNA"), column));
    // No row means that the table or the column does not exist.
    if (!row)
        return std::nullopt;
    ColumnType t;
    t.type = static_cast<int>(toInt64((*row)[QStringLiteral("TIPO")]));
    t.subType = static_cast<int>(toInt64((*row)[QStringLiteral("SUBTIPO")]));
    t.scale = static_cast<int>(toInt64((*row)[QStringLiteral("ESCALA")]));
    // A null character set becomes -1, because 0 is itself a valid id (NONE).
    t.charset =
        row->isNull(QStringLiteral("CONJUNTO")) ? -1 : static_cast<int>(toInt64((*row)[QStringLiteral("CONJUNTO")]));
    return t;
}

}  // namespace velmora::fb
