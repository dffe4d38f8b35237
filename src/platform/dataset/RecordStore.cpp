/*
 * Lays table records out as packed bytes and reads, writes, compares and searches their fields.
 * Numbers, booleans and dates sit in the record itself; texts, byte arrays and date-times sit in
 * reference-counted pools, and the record holds a 4-byte index to them. A bit per field at the end
 * of the record tells a value from null. setFields must fix the layout before any record is used.
 * The record bytes are the caller's, so a byte copy needs retain and a discarded record needs
 * release, or the pool counts go wrong.
 */
#include "RecordStore.h"

#include "FieldValue.h"

#include <QHash>

#include <cstring>

namespace velmora::ds::detail {

namespace {

// Slots are packed without padding, so an Int32 after a Boolean starts at offset 1; memcpy reads
// it where a cast pointer would need alignment.
template <typename T>
T load(const unsigned char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T>
void store(unsigned char* at, T v)
{
    std::memcpy(at, &v, sizeof v);
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    // Needs only operator<, so one template serves numbers, byte arrays and date-times.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A pooled text or byte array outlives the value it came from: spare capacity would be
// kept for as long as any row holds it.
void trim(QString& s)
{
    if (s.capacity() > s.size())
        s.squeeze();
}
void trim(QByteArray& b)
{
    if (b.capacity() > b.size())
        b.squeeze();
}
// A date-time has no capacity to give back; this overload lets ValuePool::add call trim for each
// pooled type.
void trim(QDateTime&)
{}

// Same content without comparing it: a value read from a record and set back unchanged.
template <typename T>
bool sameData(const T& a, const T& b)
{
    // False does not prove that the contents differ: equal text in another buffer also gives
    // false, and the caller then goes through the pool.
    return a.constData() == b.constData() && a.size() == b.size();
}

}  // namespace

// --- ValuePool ---

template <typename T>
quint32 ValuePool<T>::add(const T& value)
{
    // In a shared pool, adding "A" twice gives the same index with a count of 2. Otherwise each
    // add takes an entry of its own.
    if (shared_) {
        if (const auto it = index_.constFind(value); it != index_.cend()) {
            ++entries_[*it].refs;
            return *it;
        }
    }
    quint32 index = 0;
    if (!free_.empty()) {
        // Freed indexes are handed out again, so an index kept after its release may later stand
        // for a different value.
        index = free_.back();
        free_.pop_back();
        entries_[index] = Entry{value, 1};
    } else {
        index = static_cast<quint32>(entries_.size());
        entries_.push_back(Entry{value, 1});
    }
    // Trimmed before it becomes a key, so that the entry and the key share one buffer; trimming
    // afterwards would leave the key holding the untrimmed one.
    trim(entries_[index].value);
    if (shared_)
        index_.insert(entries_[index].value, index);
    return index;
}

template <typename T>
void ValuePool<T>::release(quint32 index)
{
    Entry& e = entries_[index];
    if (--e.refs != 0)
        return;
    // The key has to go while e.value still holds it; after the reset below the lookup would be
    // for an empty value.
    if (shared_)
        index_.remove(e.value);
    e.value = T();
    // The entry stays in place as a free one, because removing it would shift the indexes that
    // other records hold.
    free_.push_back(index);
}

template <typename T>
std::optional<quint32> ValuePool<T>::find(const T& value) const
{
    // Only shared pools fill index_, so in any other pool the search finds nothing.
    if (const auto it = index_.constFind(value); it != index_.cend())
        return *it;
    return std::nullopt;
}

template <typename T>
void ValuePool<T>::clear()
{
    // Voids every index handed out so far, whatever its count.
    entries_.clear();
    entries_.shrink_to_fit();
    free_.clear();
    free_.shrink_to_fit();
    index_.clear();
    index_.squeeze();
}

// The template bodies are in this file only, so the three pool types are instantiated here for
// other files to link against.
template class ValuePool<QString>;
template class ValuePool<QByteArray>;
template class ValuePool<QDateTime>;

// --- RecordStore ---

RecordStore::RecordStore() = default;

// Gives each field an offset in definition order. Int32, Boolean, Double get offsets 0, 4 and 5;
// the presence bits start at 13 and take (3 + 7) / 8 = 1 byte, so a record has 14 bytes. Records
// written under the previous layout cannot be read afterwards, and their pooled values are dropped
// too.
void RecordStore::setFields(const std::vector<FieldDef>& fields)
{
    slots_.clear();
    size_t offset = 0;
    for (const FieldDef& def : fields) {
        // These defaults serve String, Memo and Decimal; 4 bytes is the width of a pool index,
        // which Bytes and Moment keep as well.
        Kind kind = Kind::Text;
        size_t width = 4;
        switch (def.type) {
        case FieldType::Int32:
            kind = Kind::Int32;
            break;
        case FieldType::Int64:
            kind = Kind::Int64;
            width = 8;
            break;
        case FieldType::Double:
            kind = Kind::Double;
            width = 8;
            break;
        case FieldType::Boolean:
            kind = Kind::Bool;
            width = 1;
            break;
        case FieldType::Date:
            kind = Kind::Date;
            width = 8;
            break;
        case FieldType::DateTime:
            kind = Kind::Moment;
            break;
        case FieldType::Blob:
            kind = Kind::Bytes;
            break;
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Decimal:
            break;
        }
        slots_.push_back(Slot{def.type, kind, static_cast<quint32>(offset)});
        offset += width;
    }
    presentOffset_ = offset;
    bytes_ = offset + (fields.size() + 7) / 8;
    clearValues();
}

// The layout stays, but records that hold pool indexes must be thrown away with the values and not
// released later.
void RecordStore::clearValues()
{
    texts_.clear();
    bytesPool_.clear();
    moments_.clear();
}

void RecordStore::setPresent(unsigned char* rec, int field, bool on) const
{
    const unsigned f = static_cast<unsigned>(field);
    // Field 10 is bit 2 of the second presence byte: 10 / 8 = 1, 10 % 8 = 2, mask 4.
    unsigned char& bits = rec[presentOffset_ + f / 8];
    const auto mask = static_cast<unsigned char>(1u << (f % 8));
    bits = on ? static_cast<unsigned char>(bits | mask) : static_cast<unsigned char>(bits & ~mask);
}

QVariant RecordStore::value(const unsigned char* rec, int field) const
{
    // The slot of a null field keeps whatever bytes it had, so the presence bit must be tested
    // before the slot is read.
    if (!hasValue(rec, field))
        return {};
    const Slot& s = slots_[static_cast<size_t>(field)];
    const unsigned char* at = rec + s.offset;
    switch (s.kind) {
    case Kind::Int32:
        return load<qint32>(at);
    case Kind::Int64:
        return load<qlonglong>(at);
    case Kind::Double:
        return load<double>(at);
    case Kind::Bool:
        return *at != 0;
    case Kind::Date:
        return QDate::fromJulianDay(load<qint64>(at));
    case Kind::Text:
        return texts_.at(load<quint32>(at));
    case Kind::Bytes:
        return bytesPool_.at(load<quint32>(at));
    case Kind::Moment:
        return moments_.at(load<quint32>(at));
    }
    return {};
}

QVariantList RecordStore::values(const unsigned char* rec) const
{
    QVariantList result;
    result.reserve(static_cast<qsizetype>(slots_.size()));
    for (size_t i = 0; i < slots_.size(); ++i)
        result << value(rec, static_cast<int>(i));
    return result;
}

// Gives back the pool reference only; the presence bit and the index stay in the record, so the
// caller must clear or overwrite them.
void RecordStore::releaseSlot(const unsigned char* rec, const Slot& s)
{
    const quint32 index = load<quint32>(rec + s.offset);
    switch (s.kind) {
    case Kind::Text:
        texts_.release(index);
        break;
    case Kind::Bytes:
        bytesPool_.release(index);
        break;
    case Kind::Moment:
        moments_.release(index);
        break;
    default:
        break;
    }
}

// The presence bits of rec must be valid on entry, zeroed for a new record: a stray bit would make
// this release an entry the record never held.
void RecordStore::set(unsigned char* rec, int field, const QVariant& value)
{
    const Slot& s = slots_[static_cast<size_t>(field)];
    unsigned char* at = rec + s.offset;
    const bool had = hasValue(rec, field);
    // Only an invalid QVariant means null; one that holds an empty text is stored as a value.
    if (!value.isValid()) {
        if (had)
            releaseSlot(rec, s);
        setPresent(rec, field, false);
        return;
    }
    // A new pooled value is added before the old one is released, so that setting the
    // value a slot already holds never frees it on the way.
    quint32 index = 0;
    switch (s.kind) {
    case Kind::Int32:
        store<qint32>(at, value.toInt());
        break;
    case Kind::Int64:
        store<qint64>(at, value.toLongLong());
        break;
    case Kind::Double:
        store<double>(at, value.toDouble());
        break;
    case Kind::Bool:
        *at = value.toBool() ? 1 : 0;
        break;
    case Kind::Date:
        store<qint64>(at, value.toDate().toJulianDay());
        break;
    case Kind::Text: {
        const QString text = value.toString();
        if (had && sameData(texts_.at(load<quint32>(at)), text))
            return;
        index = texts_.add(text);
        break;
    }
    case Kind::Bytes: {
        const QByteArray bytes = value.toByteArray();
        if (had && sameData(bytesPool_.at(load<quint32>(at)), bytes))
            return;
        index = bytesPool_.add(bytes);
        break;
    }
    case Kind::Moment:
        index = moments_.add(value.toDateTime());
        break;
    }
    // The old index is read from the slot, so it is released before the new one is stored. Setting
    // an equal text from another buffer takes a count of 1 to 2 in add and back to 1 here.
    if (s.kind == Kind::Text || s.kind == Kind::Bytes || s.kind == Kind::Moment) {
        if (had)
            releaseSlot(rec, s);
        store<quint32>(at, index);
    }
    setPresent(rec, field, true);
}

// To be called once for each byte copy of a record, so that either copy can be released without
// taking the values from the other.
void RecordStore::retain(const unsigned char* rec)
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (!hasValue(rec, static_cast<int>(i)))
            continue;
        const Slot& s = slots_[i];
        const quint32 index = load<quint32>(rec + s.offset);
        if (s.kind == Kind::Text)
            texts_.retain(index);
        else if (s.kind == Kind::Bytes)
            bytesPool_.retain(index);
        else if (s.kind == Kind::Moment)
            moments_.retain(index);
    }
}

// Leaves the record's bytes as they are; a second release of the same bytes would drop references
// that belong to other records.
void RecordStore::release(const unsigned char* rec)
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (hasValue(rec, static_cast<int>(i)))
            releaseSlot(rec, slots_[i]);
    }
}

int RecordStore::compare(const unsigned char* a, const unsigned char* b, int field) const
{
    const bool hasA = hasValue(a, field);
    const bool hasB = hasValue(b, field);
    // Null sorts before any value, and two nulls are equal.
    if (!hasA || !hasB)
        return hasA == hasB ? 0 : (hasA ? 1 : -1);
    const Slot& s = slots_[static_cast<size_t>(field)];
    const unsigned char* atA = a + s.offset;
    const unsigned char* atB = b + s.offset;
    switch (s.kind) {
    case Kind::Int32:
        return threeWay(load<qint32>(atA), load<qint32>(atB));
    case Kind::Int64:
    case Kind::Date:
        return threeWay(load<qint64>(atA), load<qint64>(atB));
    case Kind::Double:
        return threeWay(load<double>(atA), load<double>(atB));
    case Kind::Bool:
        return threeWay(*atA, *atB);
    case Kind::Text: {
        const quint32 ia = load<quint32>(atA);
        const quint32 ib = load<quint32>(atB);
        if (ia == ib)
            return 0;
        // Amounts need their own comparison, since as plain text "10" would sort before "9".
        if (s.type == FieldType::Decimal)
            return compareFieldValues(FieldType::Decimal, texts_.at(ia), texts_.at(ib));
        // Order follows the character codes, so "Z" comes before "a".
        const int c = QString::compare(texts_.at(ia), texts_.at(ib), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::Bytes: {
        const quint32 ia = load<quint32>(atA);
        const quint32 ib = load<quint32>(atB);
        return ia == ib ? 0 : threeWay(bytesPool_.at(ia), bytesPool_.at(ib));
    }
    case Kind::Moment:
        return threeWay(moments_.at(load<quint32>(atA)), moments_.at(load<quint32>(atB)));
    }
    return 0;
}

// Converts a search value once, so that matches can test many records without touching a QVariant.
// A probe holds for the pools as they are now: after values are added or released, its index or
// its absent flag may be out of date, and it must be made again.
RecordStore::Probe RecordStore::probe(int field, const QVariant& value) const
{
    Probe p;
    p.field = field;
    if (!value.isValid()) {
        p.null = true;
        return p;
    }
    // Pooled texts and byte arrays are held once each, so equal values share an index
    // (canonical decimals too: equal amounts have one text).
    std::optional<quint32> index;
    switch (slots_[static_cast<size_t>(field)].kind) {
    case Kind::Int32:
    case Kind::Int64:
        // Kept in 64 bits for Int32 fields too, so 5000000000 matches no record instead of being
        // cut down to some other number.
        p.integer = value.toLongLong();
        break;
    case Kind::Double:
        p.number = value.toDouble();
        break;
    case Kind::Bool:
        p.integer = value.toBool() ? 1 : 0;
        break;
    case Kind::Date:
        p.integer = value.toDate().toJulianDay();
        break;
    case Kind::Text:
        index = texts_.find(value.toString());
        // A text that is not in the pool is in no record. The flag is needed because the fallback
        // index 0 is also the index of a real entry.
        p.absent = !index;
        p.index = index.value_or(0);
        break;
    case Kind::Bytes:
        index = bytesPool_.find(value.toByteArray());
        p.absent = !index;
        p.index = index.value_or(0);
        break;
    case Kind::Moment:
        p.moment = value.toDateTime();
        break;
    }
    return p;
}

bool RecordStore::matches(const unsigned char* rec, const Probe& p) const
{
    const bool has = hasValue(rec, p.field);
    // A null probe matches only null fields, and a null field matches only a null probe.
    if (p.null || !has)
        return p.null && !has;
    const Slot& s = slots_[static_cast<size_t>(p.field)];
    const unsigned char* at = rec + s.offset;
    switch (s.kind) {
    case Kind::Int32:
        return load<qint32>(at) == p.integer;
    case Kind::Int64:
    case Kind::Date:
        return load<qint64>(at) == p.integer;
    case Kind::Double:
        return threeWay(load<double>(at), p.number) == 0;
    case Kind::Bool:
        return *at == p.integer;
    case Kind::Text:
    case Kind::Bytes:
        // Comparing two indexes replaces comparing the contents, which relies on equal values
        // sharing one entry.
        return !p.absent && load<quint32>(at) == p.index;
    case Kind::Moment:
        // Date-times are compared by value, so this does not depend on equal ones sharing an
        // entry.
        return threeWay(moments_.at(load<quint32>(at)), p.moment) == 0;
    }
    return false;
}

}  // namespace velmora::ds::detail
