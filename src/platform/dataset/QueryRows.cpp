/*
 * Moves Firebird query results into a MemTable, taking the field types from the values themselves.
 * loadQuery reads all rows and column names and commits before it touches the table, so a query
 * that throws leaves the old content in place. It then clears the fields, which makes loadRows
 * define them again from the new rows. Called on a table that already has fields, loadRows keeps
 * them and fills them by column name.
 */
#include "platform/dataset/QueryRows.h"

#include <type_traits>

namespace velmora::ds {

namespace {

// Must agree with typeOf: a Decimal becomes a double here because typeOf makes its field a Double.
// NULL becomes an invalid QVariant, the table's null.
QVariant toVariant(const fb::Value& value)
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return static_cast<int>(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return static_cast<qlonglong>(v);
            else if constexpr (std::is_same_v<T, fb::Decimal>)
                return v.toDouble();
            else if constexpr (std::is_same_v<T, fb::Binary>)
                return v.bytes;
            else
                return QVariant::fromValue(v);
        },
        value);
}

FieldType typeOf(const fb::Value& value)
{
    return std::visit(
        [](const auto& v) -> FieldType {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return FieldType::Boolean;
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return FieldType::Int32;
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return FieldType::Int64;
            else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, fb::Decimal>)
                return FieldType::Double;
            else if constexpr (std::is_same_v<T, QDate>)
                return FieldType::Date;
            else if constexpr (std::is_same_v<T, QDateTime>)
                return FieldType::DateTime;
            else if constexpr (std::is_same_v<T, fb::Binary>)
                return FieldType::Blob;
            else
                return FieldType::String;  // text, and columns that are NULL in every row
        },
        value);
}

}  // namespace

void loadRows(MemTable& table, const std::vector<fb::Row>& rows)
{
    if (table.fieldCount() == 0) {
        // Names come from the first row alone; with no row or no names there is nothing to define,
        // and the table stays as it is.
        if (rows.empty() || !rows.front().names)
            return;
        const std::vector<QString>& names = *rows.front().names;
        for (size_t c = 0; c < names.size(); ++c) {
            FieldDef def;
            def.name = names[c];
            // The type is the first non-null value's; text has no size limit here.
            for (const fb::Row& row : rows) {
                // With the values NULL, NULL, 7 (32-bit) the third row makes the field Int32; a
                // column that is NULL throughout keeps FieldDef's String default.
                if (c < row.values.size() && !fb::isNull(row.values[c])) {
                    def.type = typeOf(row.values[c]);
                    break;
                }
            }
            // The lookup ignores case, so of two columns ID and id only the first becomes a field.
            if (!table.hasField(def.name))
                table.addField(def);
        }
    }
    std::vector<Change> records;
    records.reserve(rows.size());
    const std::vector<FieldDef>& defs = table.fields();
    for (const fb::Row& row : rows) {
        QVariantList values;
        values.reserve(static_cast<qsizetype>(defs.size()));
        for (const FieldDef& def : defs) {
            // Matching by name lets columns stand in another order than the fields; a field
            // without a column gets null, a column without a field is dropped.
            const int c = row.names ? row.indexOf(def.name) : -1;
            values << (c >= 0 ? toVariant(row.at(c)) : QVariant());
        }
        // Unchanged keeps loaded rows from counting as inserts in the change log.
        records.push_back(Change{RowState::Unchanged, {}, values});
    }
    table.loadRecords(records);
}

void loadQuery(MemTable& table, fb::Attachment& attachment, const QString& sql)
{
    fb::Transaction tr(attachment, fb::Transaction::Mode::ReadCommittedReadOnly);
    fb::Statement st(tr, sql);
    const std::vector<fb::Row> rows = st.fetchAll();
    const QStringList columns = st.columnNames();
    tr.commit();

    table.close();
    table.clearFields();
    if (rows.empty()) {
        for (const QString& c : columns)
            table.addField({c, FieldType::String, 0, false});
        table.createDataSet();
        return;
    }
    loadRows(table, rows);
    if (!table.isActive())
        table.open();
    table.first();
}

}  // namespace velmora::ds
