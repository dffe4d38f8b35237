#pragma once
// The rows of an in-memory table in compact form. A record is a run of bytes with one
// slot per field (numbers, flags and dates in place; texts, byte arrays and timestamps as
// the index of a pooled value) and one bit per field telling whether it holds a value.
// A table keeps each distinct text once however many rows repeat it: statements repeat
// the same titles, functions, sources and names on thousands of rows.

#include "MemTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace velmora::ds::detail {

// Values of one kind, each named by an index and counted by the slots that hold it; an
// entry no slot holds any more is freed and its index reused. A shared pool keeps one
// entry per distinct value; an unshared one an entry per stored value.
template <typename T>
class ValuePool {
public:
    explicit ValuePool(bool shared) : shared_(shared) {}

    quint32 add(const T& value);  // index of the value, with one more holder
    void retain(quint32 index) { ++entries_[index].refs; }
    void release(quint32 index);
    const T& at(quint32 index) const { return entries_[index].value; }
    std::optional<quint32> find(const T& value) const;  // shared pools only
    void clear();

private:
    struct Entry {
        T value;
        quint32 refs = 0;  // 0: free
    };

    bool shared_;
    std::vector<Entry> entries_;
    std::vector<quint32> free_;
    QHash<T, quint32> index_;  // shared pools: each value's entry (the key shares its data)
};

class RecordStore {
public:
    RecordStore();

    // A new layout for these fields; every pooled value is dropped.
    void setFields(const std::vector<FieldDef>& fields);
    // Drops every pooled value; the caller drops the records.
    void clearValues();
    size_t recordBytes() const { return bytes_; }

    bool hasValue(const unsigned char* rec, int field) const
    {
        const unsigned f = static_cast<unsigned>(field);
        return (rec[presentOffset_ + f / 8] >> (f % 8)) & 1u;
    }
    // The value as it was stored: same type and content, invalid when null.
    QVariant value(const unsigned char* rec, int field) const;
    QVariantList values(const unsigned char* rec) const;
    // `value` is already in the field's type (toFieldValue); an invalid one is null.
    void set(unsigned char* rec, int field, const QVariant& value);
    // After the bytes of a record were copied: the copy holds its pooled values too.
    void retain(const unsigned char* rec);
    // Before a record is dropped or overwritten.
    void release(const unsigned char* rec);

    // compareFieldValues of the two stored values.
    int compare(const unsigned char* a, const unsigned char* b, int field) const;

    // A value searched for: matches() is sameFieldValue against the stored value.
    struct Probe {
        int field = 0;
        bool null = false;
        bool absent = false;  // a pooled kind that no record holds
        qint64 integer = 0;
        double number = 0;
        quint32 index = 0;
        QDateTime moment;
    };
    Probe probe(int field, const QVariant& value) const;
    bool matches(const unsigned char* rec, const Probe& probe) const;

private:
    enum class Kind : quint8 { Int32, Int64, Double, Bool, Date, Text, Bytes, Moment };
    struct Slot {
        FieldType type;
        Kind kind;
        quint32 offset;
    };

    void setPresent(unsigned char* rec, int field, bool on) const;
    void releaseSlot(const unsigned char* rec, const Slot& slot);

    std::vector<Slot> slots_;
    size_t presentOffset_ = 0;
    size_t bytes_ = 0;
    ValuePool<QString> texts_{true};  // String, Memo and Decimal fields
    ValuePool<QByteArray> bytesPool_{true};
    // Equal timestamps may differ in their time zone, so each is kept as it came.
    ValuePool<QDateTime> moments_{false};
};

}  // namespace velmora::ds::detail
