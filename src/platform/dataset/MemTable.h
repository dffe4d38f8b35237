#pragma once
// In-memory table with a cursor: field definitions made at run time, append/edit/post,
// locate, ordering by a field list, a filter predicate, clone cursors over the same
// rows and a change log. Values are QVariant; a null QVariant is a NULL field.

#include "platform/error/Error.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora::ds {

// Decimal: an exact fixed-point number (the BCD fields of the Windows suite), held as
// its text so that no digit is lost ("-1234.5"; see FieldValue.h).
enum class FieldType { String, Int32, Int64, Double, Boolean, Date, DateTime, Blob, Memo, Decimal };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters, for String; digits in all (precision), for Decimal
    bool required = false;
    int decimals = 0;     // digits after the point, for Decimal
    bool fmtBcd = false;  // a Decimal that packets name "fixedFMT" rather than "fixed"
};

class DataSetError : public velmora::Error {
public:
    explicit DataSetError(const QString& message, ErrorCategory category = ErrorCategory::Internal)
        : velmora::Error(category, message)
    {}
};

// Read-only view of one record, handed to filter predicates and sort keys.
class RecordView {
public:
    virtual ~RecordView() = default;
    virtual QVariant value(const QString& field) const = 0;
    virtual QVariant value(int fieldIndex) const = 0;
};

enum class RowState { Unchanged, Inserted, Modified, Deleted };

struct Change {
    RowState state;
    QVariantList oldValues;  // empty for Inserted
    QVariantList newValues;  // empty for Deleted
};

class MemTable {
public:
    enum class State { Inactive, Browse, Insert, Edit };

    MemTable();
    ~MemTable();
    MemTable(const MemTable&) = delete;
    MemTable& operator=(const MemTable&) = delete;
    MemTable(MemTable&&) noexcept;
    MemTable& operator=(MemTable&&) noexcept;

    // --- structure ---
    void addField(const FieldDef& def);  // only while there are no rows
    void clearFields();                  // drops rows too
    const std::vector<FieldDef>& fields() const;
    int fieldCount() const;
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    void createDataSet();                                 // activates an empty table with the defined fields
    const FieldDef& fieldDef(const QString& name) const;  // throws DataSetError when absent
    void setRequired(const QString& field, bool required);
    // Name shown in messages about this table (the component name of the forms).
    QString name() const;
    void setName(const QString& name);

    // --- activity ---
    void open();
    void close();  // rows stay; cursor becomes inactive
    bool isActive() const;
    State state() const;
    void emptyDataSet();  // removes every row (and the change log)

    // --- cursor (over the rows that pass the filter, in index order) ---
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recNo() const;  // 1-based; 0 when empty
    void setRecNo(int recNo);

    // --- values of the current record (the edit buffer while inserting/editing) ---
    // setValue converts to the field's type (FieldValue.h): an empty text is null (a memo
    // keeps it as empty text), text longer than a String field's size is cut at the size,
    // as the client dataset does.
    QVariant value(const QString& field) const;
    QVariant value(int fieldIndex) const;
    void setValue(const QString& field, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);
    QString asString(const QString& field) const;  // null -> ""
    double asDouble(const QString& field) const;   // null -> 0
    int asInt(const QString& field) const;         // null -> 0
    bool isNull(const QString& field) const;

    // --- editing ---
    void append();  // new record at the end, state Insert
    void insert() { append(); }
    void edit();
    void post();  // checks required fields; throws DataSetError
    void cancel();
    void remove();  // deletes the current record
    // append(), the values in field order (missing ones stay null), post().
    void appendRecord(const QVariantList& values);
    QVariantList recordValues() const;  // current record (or edit buffer), field order

    // Hooks of this cursor (not copied to clones): after append() has opened the new
    // record, and before post() checks the required fields. A hook may set values.
    void setAfterAppend(std::function<void(MemTable&)> hook);
    void setBeforePost(std::function<void(MemTable&)> hook);

    // --- search and order ---
    bool locate(const QStringList& fields, const QVariantList& values);  // exact; moves the cursor
    bool locate(const QString& fieldsSemicolonList, const QVariantList& values);
    void setIndexFieldNames(const QString& fieldsSemicolonList);  // "QUADRO;SEQ;RECEITA"; "" = insertion order
    QString indexFieldNames() const;

    // --- filter ---
    void setFilter(std::function<bool(const RecordView&)> predicate);
    void clearFilter();
    bool isFiltered() const;
    double sum(const QString& field) const;  // over the rows that pass the filter; null counts 0

    // --- clones: another cursor (own position, filter and order) over the same rows ---
    // The clone starts with this cursor's order, filter and record; hooks are not copied.
    std::unique_ptr<MemTable> cloneCursor() const;

    // --- change log ---
    bool logChanges() const;
    void setLogChanges(bool on);
    std::vector<Change> changes() const;  // net changes since the last merge
    int changeCount() const;
    void mergeChangeLog();      // accept the current rows as unchanged
    void cancelUpdates();       // undo every logged change
    RowState rowState() const;  // of the current record

    // --- loading ---
    // Copies structure and rows from another table, change log included; the clones of
    // this table see the new content.
    void copyFrom(const MemTable& other);
    // Every stored row in insertion order with its state (Unchanged and Inserted rows
    // carry newValues only, Modified rows both), then the deleted rows still in the log.
    // Ignores filter and order.
    std::vector<Change> allRecords() const;
    // Appends rows as they are given: Unchanged, Inserted and Modified rows become rows
    // with that state, Deleted ones go to the change log only. Values are converted to
    // the field types; required fields are not checked (loaded data, not user input).
    void loadRecords(const std::vector<Change>& records);

    // Row-level access without moving the cursor (index order, filter applied).
    QVariant valueAt(int zeroBasedIndex, const QString& field) const;

    struct Storage;
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

QString fieldTypeName(FieldType type);

}  // namespace velmora::ds
