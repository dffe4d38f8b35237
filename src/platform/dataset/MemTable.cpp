/*
 * Keeps typed rows in memory behind a cursor, with filtering, ordering, in-place editing and a log
 * of changes since the last merge. Rows, log and pooled values sit in a Storage that clones share,
 * while position, filter, index, edit buffer and hooks belong to one cursor. Edits gather in the
 * buffer and reach the Storage when post() runs; a change of rows raises a version number, and a
 * cursor whose view carries another number rebuilds it before use. Views hold raw row pointers, so
 * code that adds, drops or replaces rows must raise that version before a cursor reads again.
 */
#include "MemTable.h"

#include "FieldValue.h"
#include "RecordStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace velmora::ds {

namespace {

// A row's header; its record (RecordStore) follows it in the same allocation, so that a
// row costs one small block however many fields it has.
struct RowRec {
    // Low 56 bits of the tag. A state stored as 2 with change number 5 gives the tag
    // 0x0200000000000005; each setter masks out its own part and leaves the other as it was.
    static constexpr quint64 kSeqMask = (quint64(1) << 56) - 1;

    quint64 id = 0;   // insertion order; unique within the storage
    quint64 tag = 0;  // order of the change in the log (low 56 bits) and RowState (high 8)

    RowState state() const { return static_cast<RowState>(tag >> 56); }
    void setState(RowState s) { tag = (tag & kSeqMask) | (static_cast<quint64>(s) << 56); }
    quint64 changeSeq() const { return tag & kSeqMask; }
    void setChangeSeq(quint64 seq) { tag = (tag & ~kSeqMask) | (seq & kSeqMask); }
    // The record starts right after the header, so this is valid only for a RowRec allocated with
    // the extra record bytes, as newRow() and copyRow() do. A RowRec on the stack has no record.
    unsigned char* record() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* record() const { return reinterpret_cast<const unsigned char*>(this + 1); }
};
// copyRow() duplicates header and record with one memcpy, and RowFree runs no destructor; both
// need a trivially copyable header.
static_assert(std::is_trivially_copyable_v<RowRec>);

// Pairs with the raw ::operator new in newRow() and copyRow(). It gives back only the memory:
// references to pooled values must be released beforehand, or dropped together with the whole
// pool.
struct RowFree {
    void operator()(RowRec* row) const noexcept { ::operator delete(row); }
};
using RowPtr = std::unique_ptr<RowRec, RowFree>;
using Record = std::unique_ptr<unsigned char[]>;

struct DeletedRec {
    RowPtr row;  // holds the values the row had at the last merge
    // Order of the deletion in the log. It is kept here, not in the row's tag, which may still
    // carry the number of an earlier change.
    quint64 changeSeq = 0;
};

}  // namespace

// Rows and change log shared by a table and its clones. Records hold pooled values
// (RecordStore): a record's bytes are copied with retain() and dropped after release(),
// except where the whole store is replaced or cleared with them.
struct MemTable::Storage {
    // A field's position here is the index used for records, edit buffers and the value lists of
    // Change.
    std::vector<FieldDef> fields;
    detail::RecordStore records;
    std::vector<RowPtr> rows;  // ascending id
    // Filled in order of deletion, so unlike `rows` it is not sorted by id.
    std::vector<DeletedRec> deleted;
    // The values at the last merge of each Modified row, by row id: kept only for rows
    // really modified.
    std::unordered_map<quint64, Record> originals;
    // Shared like the rows: switching it through one cursor switches it for the clones too.
    bool logChanges = true;
    // Starts at 1 because 0 stands for "no row" in currentId and editId.
    quint64 nextId = 1;
    quint64 nextSeq = 1;
    quint64 version = 1;  // bumped on every change of rows or fields

    // Linear search ignoring case, so "Nome" and "NOME" are the same field; -1 when there is none.
    int fieldIndex(const QString& name) const
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    int requireField(const QString& name) const
    {
        const int i = fieldIndex(name);
        if (i < 0)
            throw DataSetError(QStringLiteral("Campo \"%1\" não encontrado na tabela.").arg(name));
        return i;
    }

    // Position of the row with this id in `rows`, or -1.
    int rowPos(quint64 id) const
    {
        // The binary search depends on `rows` being in ascending id order. With ids 1, 2, 5, a
        // search for 3 stops at 5, the ids differ and the result is -1.
        auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const RowPtr& r, quint64 v) { return r->id < v; });
        return it != rows.end() && (*it)->id == id ? static_cast<int>(it - rows.begin()) : -1;
    }

    // For rows that come back with an old id, as in cancelUpdates(). Newly created rows have the
    // highest id and are simply pushed at the end.
    void insertById(RowPtr row)
    {
        auto it =
            std::lower_bound(rows.begin(), rows.end(), row->id, [](const RowPtr& r, quint64 v) { return r->id < v; });
        rows.insert(it, std::move(row));
    }

    // One invalid QVariant per field, which is how a new edit buffer starts.
    QVariantList nullRecord() const { return QVariantList(static_cast<qsizetype>(fields.size())); }

    // Rows, log and pooled values dropped together: nothing to release one by one.
    void dropRows()
    {
        rows.clear();
        deleted.clear();
        originals.clear();
        records.clearValues();
    }

    void fieldsChanged()
    {
        // Rows must go before the new layout is set: copying and restoring take their size from
        // records.recordBytes(), which would no longer fit records built for the old fields.
        dropRows();
        records.setFields(fields);
    }

    // Header and record come from a single allocation. The record is zeroed because fill() skips
    // invalid values and leaves those bytes as they are.
    RowPtr newRow(quint64 id) const
    {
        const size_t bytes = records.recordBytes();
        auto* row = new (::operator new(sizeof(RowRec) + bytes)) RowRec{};
        row->id = id;
        std::memset(row->record(), 0, bytes);
        return RowPtr(row);
    }

    // A byte copy of a row; the caller accounts for its pooled values.
    RowPtr copyRow(const RowRec& row) const
    {
        const size_t bytes = sizeof(RowRec) + records.recordBytes();
        void* raw = ::operator new(bytes);
        std::memcpy(raw, &row, bytes);
        return RowPtr(static_cast<RowRec*>(raw));
    }

    // Copies bytes only and leaves reference counts alone. The caller must retain() the source
    // first, copy an empty record, or bring the pool along with its counts.
    Record copyRecord(const unsigned char* rec) const
    {
        Record copy(new unsigned char[records.recordBytes()]);
        std::memcpy(copy.get(), rec, records.recordBytes());
        return copy;
    }

    // A record built from values already in the fields' types.
    void fill(unsigned char* rec, const QVariantList& values)
    {
        // Shorter lists leave the remaining fields as they were, and surplus values are ignored.
        // The record should be freshly zeroed, since an invalid value does not clear a field.
        const qsizetype n = std::min(values.size(), static_cast<qsizetype>(fields.size()));
        for (qsizetype i = 0; i < n; ++i) {
            if (values.at(i).isValid())
                records.set(rec, static_cast<int>(i), values.at(i));
        }
    }

    // A Modified row takes back its values of the last merge.
    void restoreOriginal(RowRec& row)
    {
        // The row must be Modified, which goes with an entry in `originals`. Its current values
        // are released first; then the saved bytes move back together with the references they
        // already hold, so no retain() is needed and erasing the entry frees only its buffer.
        auto it = originals.find(row.id);
        records.release(row.record());
        std::memcpy(row.record(), it->second.get(), records.recordBytes());
        originals.erase(it);
    }

    // Only for Modified rows; at() throws std::out_of_range for an id with no saved record.
    QVariantList originalValues(const RowRec& row) const { return records.values(originals.at(row.id).get()); }
};

namespace {

// What a filter sees of one row: the stored record, read on demand. It owns nothing and is built
// for a single filter call, so a predicate must not keep a reference to it.
class RowView final : public RecordView {
public:
    RowView(const MemTable::Storage& storage, const unsigned char* record) : storage_(storage), record_(record) {}

    QVariant value(const QString& field) const override
    {
        return storage_.records.value(record_, storage_.requireField(field));
    }

    QVariant value(int fieldIndex) const override
    {
        if (fieldIndex < 0 || fieldIndex >= static_cast<int>(storage_.fields.size()))
            throw DataSetError(QStringLiteral("Índice de campo %1 fora da tabela.").arg(fieldIndex));
        return storage_.records.value(record_, fieldIndex);
    }

private:
    const MemTable::Storage& storage_;
    const unsigned char* record_;
};

// Splits on semicolons, trims each name and drops empty parts: " NOME ; ;DATA" gives NOME and
// DATA.
QStringList splitFieldList(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

}  // namespace

// State of one cursor. The mutable members form a cache that const readers such as recordCount()
// and eof() bring up to date through ensureView().
struct MemTable::Impl {
    std::shared_ptr<Storage> st = std::make_shared<Storage>();
    bool active = false;
    State editState = State::Browse;
    QString name;

    // Kept as names and resolved again whenever the order is needed, so they survive a change of
    // field positions.
    QStringList indexNames;
    std::function<bool(const RecordView&)> filter;

    // The cursor's view: rows passing the filter, in index order (then insertion order).
    mutable std::vector<RowRec*> view;
    // Equals Storage::version while the view is valid. The storage version starts at 1 and grows,
    // so 0 matches none.
    mutable quint64 viewVersion = 0;  // 0 forces a rebuild
    mutable quint64 currentId = 0;    // 0: no current row
    // Index into `view`, -1 when there is no row. It moves together with currentId, through which
    // the cursor finds its row again after a rebuild.
    mutable int pos = -1;
    // Set when a move fails to go further or when last() is called, not merely because the cursor
    // stands on the last row.
    mutable bool eof = true;
    mutable bool bof = true;

    QVariantList buffer;  // edit buffer in Insert/Edit
    // Id rather than pointer, because another cursor on the same storage may delete the row while
    // it is being edited.
    quint64 editId = 0;

    std::function<void(MemTable&)> afterAppend;
    std::function<void(MemTable&)> beforePost;

    // Names that are no longer fields are skipped, so an outdated index orders by whatever fields
    // remain.
    std::vector<int> indexFields() const
    {
        std::vector<int> result;
        for (const QString& n : indexNames) {
            const int i = st->fieldIndex(n);
            if (i >= 0)
                result.push_back(i);
        }
        return result;
    }

    bool passes(const RowRec& row) const
    {
        if (!filter)
            return true;
        return filter(RowView(*st, row.record()));
    }

    // Strict weak order of the view: index fields, then insertion order.
    auto orderLess() const
    {
        // Field positions are resolved once, when the comparator is built, not per comparison. The
        // final id test leaves no two rows equal, so std::sort gives one definite order and
        // std::lower_bound one definite place.
        return [fieldsIdx = indexFields(), this](const RowRec* a, const RowRec* b) {
            for (int f : fieldsIdx) {
                const int c = st->records.compare(a->record(), b->record(), f);
                if (c != 0)
                    return c < 0;
            }
            return a->id < b->id;
        };
    }

    void ensureView() const
    {
        // Cheap when nothing changed, so each reader can call it first. A change made through a
        // clone raises the shared version and lands here as a mismatch, before any old row pointer
        // is followed.
        if (viewVersion == st->version && viewVersion != 0)
            return;
        view.clear();
        view.reserve(st->rows.size());
        for (const RowPtr& r : st->rows) {
            if (passes(*r))
                view.push_back(r.get());
        }
        // Without an index no sort is needed: `rows` is already in ascending id, that is,
        // insertion order.
        if (!indexNames.isEmpty())
            std::sort(view.begin(), view.end(), orderLess());
        viewVersion = st->version;
        restorePosition();
    }

    // After a rebuild: stay on the current row when it is still visible, otherwise
    // on the row that took its place.
    void restorePosition() const
    {
        const int count = static_cast<int>(view.size());
        if (count == 0) {
            pos = -1;
            currentId = 0;
            eof = bof = true;
            return;
        }
        // Looks for the row by id, since its index may have shifted. When it is found, eof and bof
        // stay as they were.
        if (currentId != 0) {
            for (int i = 0; i < count; ++i) {
                if (view[static_cast<size_t>(i)]->id == currentId) {
                    pos = i;
                    return;
                }
            }
        }
        // No position yet, as after resetCursor(): the cursor starts on the first row with bof
        // set.
        if (pos < 0) {
            pos = 0;
            bof = true;
            // If the row is gone, pos now names its successor: with ids 1, 2, 3 and the cursor on
            // 2 (pos 1), losing 2 leaves pos 1 on id 3. Had it been on 3 (pos 2), pos would be
            // past the end and steps back to 1.
            eof = false;
        } else if (pos >= count) {
            pos = count - 1;
        }
        currentId = view[static_cast<size_t>(pos)]->id;
    }

    // Forces a rebuild but keeps currentId, so the cursor stays on its row; resetCursor() also
    // forgets the position.
    void invalidateView() { viewVersion = 0; }

    RowRec* current() const
    {
        ensureView();
        return pos >= 0 ? view[static_cast<size_t>(pos)] : nullptr;
    }

    // `p` must be a valid index into `view`, or -1 for no row. The eof and bof flags are left to
    // the caller.
    void setPos(int p) const
    {
        pos = p;
        currentId = p >= 0 ? view[static_cast<size_t>(p)]->id : 0;
    }

    // Puts a posted row in its place in this cursor's view without a full rebuild
    // (tables are filled one row at a time) and makes it current when visible. A new
    // row is in no view yet, which spares a search through the whole view per append.
    void placeRow(RowRec* row, quint64 versionBefore, bool isNew)
    {
        // Compared with the version from before the post: only a view that was valid then may be
        // patched. Otherwise it lacks other changes as well and is rebuilt, with the posted row
        // named as the current one.
        const bool viewWasCurrent = viewVersion == versionBefore && viewVersion != 0;
        ++st->version;
        if (!viewWasCurrent) {
            currentId = row->id;
            ensureView();
        } else {
            // An edited row may have a new index value, so it is taken out first. The rest is
            // still sorted, as lower_bound needs.
            auto old = isNew ? view.end() : std::find(view.begin(), view.end(), row);
            int oldIndex = -1;
            if (old != view.end()) {
                oldIndex = static_cast<int>(old - view.begin());
                view.erase(old);
            }
            // Marks the patched view as valid for the new version. Clones still carry the old
            // number and rebuild on their next read.
            viewVersion = st->version;
            if (passes(*row)) {
                auto at = std::lower_bound(view.begin(), view.end(), row, orderLess());
                const int index = static_cast<int>(at - view.begin());
                view.insert(at, row);
                setPos(index);
            } else if (view.empty()) {
                setPos(-1);
            } else {
                // The posted row does not pass the filter, so the cursor stays near the old place.
                // Three rows with the one at index 2 edited out leave two, and clamping 2 to 0..1
                // gives 1. For a rejected new row the previous position is kept.
                int p = oldIndex >= 0 ? oldIndex : pos;
                p = std::clamp(p, 0, static_cast<int>(view.size()) - 1);
                setPos(p);
            }
        }
        if (!view.empty())
            eof = bof = false;
    }

    void requireActive() const
    {
        if (!active)
            throw DataSetError(QStringLiteral("Operação não permitida: a tabela %1 está fechada.")
                                   .arg(name.isEmpty() ? QStringLiteral("em memória") : name)
                                   .simplified());
    }

    void requireFieldIndex(int i) const
    {
        if (i < 0 || i >= static_cast<int>(st->fields.size()))
            throw DataSetError(QStringLiteral("Índice de campo %1 fora da tabela.").arg(i));
    }

    // The next ensureView() rebuilds the view and, with pos at -1 and no id, puts the cursor on
    // the first visible row.
    void resetCursor() const
    {
        viewVersion = 0;
        currentId = 0;
        pos = -1;
        eof = bof = true;
    }
};

MemTable::MemTable() : impl_(std::make_unique<Impl>())
{}
// The destructor and the moves are defined here because they need Impl as a complete type.
MemTable::~MemTable() = default;
MemTable::MemTable(MemTable&&) noexcept = default;
MemTable& MemTable::operator=(MemTable&&) noexcept = default;

// --- structure ---

void MemTable::addField(const FieldDef& def)
{
    // Deleted rows count as well, because their records remain in the old layout until the log is
    // merged or cancelled.
    Storage& st = *impl_->st;
    if (!st.rows.empty() || !st.deleted.empty())
        throw DataSetError(
            QStringLiteral("Não é possível definir o campo %1: a tabela já tem registros.").arg(def.name));
    // Trimming serves only this test; the name is stored as given.
    if (def.name.trimmed().isEmpty())
        throw DataSetError(QStringLiteral("Um campo precisa de nome."));
    if (st.fieldIndex(def.name) >= 0)
        throw DataSetError(QStringLiteral("O campo %1 já existe na tabela.").arg(def.name));
    if (def.type == FieldType::String && def.size < 0)
        throw DataSetError(QStringLiteral("Tamanho inválido para o campo %1.").arg(def.name));
    st.fields.push_back(def);
    st.fieldsChanged();
    ++st.version;
}

void MemTable::clearFields()
{
    // Fields and rows vanish for every clone of this storage, but only this cursor is closed and
    // loses its index.
    Storage& st = *impl_->st;
    st.fields.clear();
    st.fieldsChanged();
    ++st.version;
    impl_->active = false;
    impl_->editState = State::Browse;
    impl_->indexNames.clear();
    impl_->resetCursor();
}

const std::vector<FieldDef>& MemTable::fields() const
{
    return impl_->st->fields;
}
int MemTable::fieldCount() const
{
    return static_cast<int>(impl_->st->fields.size());
}
int MemTable::fieldIndex(const QString& name) const
{
    return impl_->st->fieldIndex(name);
}

// Throws for an unknown name. The reference points into the shared field vector and is good only
// until fields are added, cleared or copied over.
const FieldDef& MemTable::fieldDef(const QString& name) const
{
    return impl_->st->fields[static_cast<size_t>(impl_->st->requireField(name))];
}

void MemTable::setRequired(const QString& field, bool required)
{
    // Affects only the check in post(). Rows already stored are not tested, and the views need no
    // rebuild.
    impl_->st->fields[static_cast<size_t>(impl_->st->requireField(field))].required = required;
}

QString MemTable::name() const
{
    return impl_->name;
}
void MemTable::setName(const QString& name)
{
    impl_->name = name;
}

void MemTable::createDataSet()
{
    Storage& st = *impl_->st;
    if (st.fields.empty())
        throw DataSetError(QStringLiteral("A tabela não tem campos definidos."));
    // Rows and change log are discarded while the field definitions stay. Ids are not restarted,
    // so a later row never repeats an earlier one's id.
    st.dropRows();
    ++st.version;
    impl_->active = true;
    impl_->editState = State::Browse;
    impl_->resetCursor();
}

// --- activity ---

void MemTable::open()
{
    if (impl_->st->fields.empty())
        throw DataSetError(QStringLiteral("A tabela não tem campos definidos."));
    // On a table already open this does nothing, so position and pending edit survive a second
    // call.
    if (!impl_->active) {
        impl_->active = true;
        impl_->editState = State::Browse;
        impl_->resetCursor();
    }
}

// Discards a pending edit instead of posting it. The rows stay in the storage, and open() shows
// them again from the first.
void MemTable::close()
{
    impl_->active = false;
    impl_->editState = State::Browse;
    impl_->buffer.clear();
    impl_->resetCursor();
}

bool MemTable::isActive() const
{
    return impl_->active;
}

MemTable::State MemTable::state() const
{
    return impl_->active ? impl_->editState : State::Inactive;
}

void MemTable::emptyDataSet()
{
    impl_->requireActive();
    // The pending edit refers to rows about to disappear, so it is dropped, not posted.
    cancel();
    Storage& st = *impl_->st;
    // The change log goes with the rows, so emptying the table records no deletions.
    st.dropRows();
    ++st.version;
    impl_->resetCursor();
}

// --- cursor ---

namespace {

// Navigation posts a pending edit first, as the client dataset does.
void checkBrowseMode(MemTable& t)
{
    // post() runs the beforePost hook and checks required fields, so any navigation may throw; the
    // edit is then still pending. A closed table reports Inactive and passes through.
    if (t.state() == MemTable::State::Insert || t.state() == MemTable::State::Edit)
        t.post();
}

}  // namespace

// Counts the rows visible to this cursor, not all rows stored; a record being inserted is not
// counted until posted.
int MemTable::recordCount() const
{
    if (!impl_->active)
        return 0;
    impl_->ensureView();
    return static_cast<int>(impl_->view.size());
}

void MemTable::first()
{
    checkBrowseMode(*this);
    if (!impl_->active)
        return;
    impl_->ensureView();
    impl_->setPos(impl_->view.empty() ? -1 : 0);
    impl_->bof = true;
    impl_->eof = impl_->view.empty();
}

void MemTable::last()
{
    checkBrowseMode(*this);
    if (!impl_->active)
        return;
    impl_->ensureView();
    // An empty view gives -1, which setPos() takes as "no row".
    impl_->setPos(static_cast<int>(impl_->view.size()) - 1);
    impl_->eof = true;
    impl_->bof = impl_->view.empty();
}

void MemTable::next()
{
    checkBrowseMode(*this);
    if (!impl_->active)
        return;
    impl_->ensureView();
    // On the last row the position stays and only eof is set. Over three rows a
    // first()/eof()/next() loop stops at pos 0, 1 and 2, and the third next() ends it, so each row
    // is visited once.
    if (impl_->pos + 1 < static_cast<int>(impl_->view.size())) {
        impl_->setPos(impl_->pos + 1);
        impl_->eof = impl_->bof = false;
    } else {
        impl_->eof = true;
    }
}

void MemTable::prior()
{
    checkBrowseMode(*this);
    if (!impl_->active)
        return;
    impl_->ensureView();
    // Arriving at the first row leaves bof false; only a further prior() from there sets it.
    if (impl_->pos > 0) {
        impl_->setPos(impl_->pos - 1);
        impl_->eof = impl_->bof = false;
    } else {
        impl_->bof = true;
    }
}

bool MemTable::eof() const
{
    if (!impl_->active)
        return true;
    impl_->ensureView();
    return impl_->eof;
}

bool MemTable::bof() const
{
    if (!impl_->active)
        return true;
    impl_->ensureView();
    return impl_->bof;
}

int MemTable::recNo() const
{
    if (!impl_->active)
        return 0;
    impl_->ensureView();
    // One-based, so pos -1 comes out as 0, meaning no current row.
    return impl_->pos + 1;
}

void MemTable::setRecNo(int recNo)
{
    checkBrowseMode(*this);
    impl_->requireActive();
    impl_->ensureView();
    if (impl_->view.empty())
        return;
    // Out-of-range numbers go to the nearest end: with three rows, 9 becomes 3 and pos 2, while 0
    // becomes 1 and pos 0.
    impl_->setPos(std::clamp(recNo, 1, static_cast<int>(impl_->view.size())) - 1);
    impl_->eof = impl_->bof = false;
}

// --- values ---

QVariant MemTable::value(const QString& field) const
{
    return value(impl_->st->requireField(field));
}

QVariant MemTable::value(int fieldIndex) const
{
    impl_->requireFieldIndex(fieldIndex);
    if (!impl_->active)
        return {};
    // During an edit every read comes from the buffer, so hooks and callers see the values being
    // entered. Filters, sum() and valueAt() read the stored records instead.
    if (impl_->editState == State::Insert || impl_->editState == State::Edit)
        return impl_->buffer.at(fieldIndex);
    const RowRec* row = impl_->current();
    return row ? impl_->st->records.value(row->record(), fieldIndex) : QVariant();
}

void MemTable::setValue(const QString& field, const QVariant& value)
{
    setValue(impl_->st->requireField(field), value);
}

void MemTable::setValue(int fieldIndex, const QVariant& value)
{
    impl_->requireFieldIndex(fieldIndex);
    impl_->requireActive();
    const FieldDef& def = impl_->st->fields[static_cast<size_t>(fieldIndex)];
    if (impl_->editState != State::Insert && impl_->editState != State::Edit)
        throw DataSetError(
            QStringLiteral("A tabela não está em edição: não é possível alterar o campo %1.").arg(def.name));
    // Conversion happens here, so post() can store the buffer without converting again. If
    // toFieldValue() throws, the field keeps its previous value.
    impl_->buffer[fieldIndex] = toFieldValue(def, value);
}

QString MemTable::asString(const QString& field) const
{
    const int i = impl_->st->requireField(field);
    const QVariant v = value(i);
    if (v.isNull() || !v.isValid())
        return {};
    switch (impl_->st->fields[static_cast<size_t>(i)].type) {
    case FieldType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
        // "0.30000000000000004".
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is shown as a date alone, so such a value looks the same as a
        // Date field.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double MemTable::asDouble(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid())
        return 0.0;
    // Goes through a made-up Double field to use the same conversion as setValue(). Null gives
    // 0.0, but a value that cannot be read as a number throws.
    return toFieldValue(FieldDef{field, FieldType::Double}, v).toDouble();
}

int MemTable::asInt(const QString& field) const
{
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid())
        return 0;
    return toFieldValue(FieldDef{field, FieldType::Int32}, v).toInt();
}

bool MemTable::isNull(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() || !v.isValid();
}

// --- editing ---

void MemTable::append()
{
    impl_->requireActive();
    // Posts a record still being edited before the buffer is replaced.
    checkBrowseMode(*this);
    impl_->buffer = impl_->st->nullRecord();
    impl_->editId = 0;
    // The state changes before the hook runs, so afterAppend can fill defaults with setValue().
    // Nothing enters the storage until post().
    impl_->editState = State::Insert;
    if (impl_->afterAppend)
        impl_->afterAppend(*this);
}

void MemTable::edit()
{
    impl_->requireActive();
    // A second edit() keeps the values entered so far.
    if (impl_->editState == State::Insert || impl_->editState == State::Edit)
        return;
    const RowRec* row = impl_->current();
    if (!row) {
        // Editing an empty table starts a new record, as the client dataset does.
        append();
        return;
    }
    // The buffer is a copy of the whole record; the stored row and the other cursors see no change
    // before post().
    impl_->buffer = impl_->st->records.values(row->record());
    impl_->editId = row->id;
    impl_->editState = State::Edit;
}

void MemTable::post()
{
    Impl& d = *impl_;
    if (!d.active || (d.editState != State::Insert && d.editState != State::Edit))
        return;
    // Runs before the required check so that the hook can still fill in missing values.
    if (d.beforePost)
        d.beforePost(*this);
    Storage& st = *d.st;
    // All fields are checked before the storage is touched. A throw leaves buffer and state
    // intact, so the caller can supply the value and post again, or cancel.
    for (size_t i = 0; i < st.fields.size(); ++i) {
        const QVariant& v = d.buffer.at(static_cast<qsizetype>(i));
        if (st.fields[i].required && (v.isNull() || !v.isValid()))
            throw DataSetError(QStringLiteral("O campo %1 é obrigatório.").arg(st.fields[i].name));
    }
    // Taken before the change; placeRow() uses it to tell whether this cursor's view was valid up
    // to this post.
    const quint64 versionBefore = st.version;
    if (d.editState == State::Insert) {
        RowPtr row = st.newRow(st.nextId++);
        st.fill(row->record(), d.buffer);
        // With logging off the row keeps the tag from newRow() and takes no change number.
        if (st.logChanges) {
            row->setState(RowState::Inserted);
            row->setChangeSeq(st.nextSeq++);
        }
        RowRec* raw = row.get();
        // The new id is higher than all earlier ones, so pushing at the end keeps `rows` sorted.
        st.rows.push_back(std::move(row));
        d.editState = State::Browse;
        d.buffer.clear();
        d.placeRow(raw, versionBefore, true);
        return;
    }
    // Looked up by id, because a clone may have deleted the row since edit().
    const int at = st.rowPos(d.editId);
    if (at < 0) {
        cancel();
        throw DataSetError(QStringLiteral("O registro em edição foi excluído por outro cursor."));
    }
    RowRec* row = st.rows[static_cast<size_t>(at)].get();
    bool changed = false;
    // Stops at the first difference. A post without real changes leaves row state, log and version
    // alone, so no view is rebuilt.
    for (size_t i = 0; i < st.fields.size() && !changed; ++i) {
        const int f = static_cast<int>(i);
        changed = !sameFieldValue(st.fields[i].type, st.records.value(row->record(), f), d.buffer.at(f));
    }
    d.editState = State::Browse;
    if (!changed) {
        d.buffer.clear();
        return;
    }
    // Only the first change since the merge saves the original; later edits keep that older copy
    // and their log position, and an Inserted row stays Inserted. retain() comes first because row
    // and copy then both hold the same pooled values, and the set() calls below replace only the
    // row's.
    if (st.logChanges && row->state() == RowState::Unchanged) {
        st.records.retain(row->record());
        st.originals[row->id] = st.copyRecord(row->record());
        row->setState(RowState::Modified);
        row->setChangeSeq(st.nextSeq++);
    }
    // Every value is the buffer's, as it was set, even where it compared equal.
    for (size_t i = 0; i < st.fields.size(); ++i)
        st.records.set(row->record(), static_cast<int>(i), d.buffer.at(static_cast<qsizetype>(i)));
    d.buffer.clear();
    d.placeRow(row, versionBefore, false);
}

void MemTable::cancel()
{
    // Stored rows and position are untouched, so the cursor is back on the row it had before
    // edit() or append().
    impl_->editState = State::Browse;
    impl_->buffer.clear();
    impl_->editId = 0;
}

void MemTable::remove()
{
    Impl& d = *impl_;
    d.requireActive();
    // A record not yet posted exists only in the buffer, so dropping that is the whole deletion.
    if (d.editState == State::Insert) {
        cancel();
        return;
    }
    cancel();
    RowRec* row = d.current();
    if (!row)
        throw DataSetError(QStringLiteral("Não há registro para excluir."));
    Storage& st = *d.st;
    // The position in `rows` differs from the one in the view when a filter or index is set, hence
    // the search by id.
    const int at = st.rowPos(row->id);
    // The holder keeps the row alive, and the raw `row` pointer valid, after its slot in `rows` is
    // erased.
    RowPtr holder = std::move(st.rows[static_cast<size_t>(at)]);
    // An Inserted row vanishes without trace, since insertion and deletion cancel out. A Modified
    // row is logged even with logging off, because its saved original still has to be dealt with.
    const bool logged = (st.logChanges && row->state() != RowState::Inserted) || row->state() == RowState::Modified;
    if (logged) {
        // The log must show the values of the last merge, not those edited since, so the original
        // is put back first.
        if (row->state() == RowState::Modified)
            st.restoreOriginal(*row);
        row->setState(RowState::Deleted);
        st.deleted.push_back({std::move(holder), st.nextSeq++});
    } else {
        st.records.release(row->record());
    }
    const bool viewWasCurrent = d.viewVersion == st.version;
    st.rows.erase(st.rows.begin() + at);
    ++st.version;
    if (viewWasCurrent) {
        // current() returned view[pos], so this removes exactly the deleted row's pointer.
        d.view.erase(d.view.begin() + d.pos);
        d.viewVersion = st.version;
        if (d.view.empty()) {
            d.setPos(-1);
            d.eof = d.bof = true;
        } else {
            // The following row moves into the same index. Removing the last of three (pos 2)
            // leaves two rows, and min(2, 1) steps back to 1.
            d.setPos(std::min(d.pos, static_cast<int>(d.view.size()) - 1));
        }
    } else {
        d.currentId = 0;
        d.ensureView();
    }
}

void MemTable::appendRecord(const QVariantList& values)
{
    append();
    try {
        // Surplus values are ignored; fields without a value keep null or what the afterAppend
        // hook put there.
        const int n = std::min(static_cast<int>(values.size()), fieldCount());
        for (int i = 0; i < n; ++i)
            setValue(i, values.at(i));
        post();
    } catch (...) {
        // Throws away the half-filled record, so a bad value does not leave the table in Insert.
        cancel();
        throw;
    }
}

QVariantList MemTable::recordValues() const
{
    QVariantList result;
    for (int i = 0; i < fieldCount(); ++i)
        result << value(i);
    return result;
}

void MemTable::setAfterAppend(std::function<void(MemTable&)> hook)
{
    // Hooks belong to this cursor; cloneCursor() does not pass them on.
    impl_->afterAppend = std::move(hook);
}
void MemTable::setBeforePost(std::function<void(MemTable&)> hook)
{
    impl_->beforePost = std::move(hook);
}

// --- search and order ---

bool MemTable::locate(const QStringList& fields, const QVariantList& values)
{
    if (fields.size() != values.size())
        throw DataSetError(QStringLiteral("Locate com %1 campos e %2 valores.").arg(fields.size()).arg(values.size()));
    checkBrowseMode(*this);
    if (!impl_->active)
        return false;
    Storage& st = *impl_->st;
    // Each search value is turned into a probe once, before the scan, so the loop compares records
    // without converting values again.
    std::vector<detail::RecordStore::Probe> wanted;
    bool possible = true;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int f = st.requireField(fields.at(i));
        // Search text is not cut at the field size: a longer text matches nothing.
        FieldDef def = st.fields[static_cast<size_t>(f)];
        def.size = 0;
        wanted.push_back(st.records.probe(f, toFieldValue(def, values.at(i))));
        // One absent value rules out a match and the scan is skipped, but the loop goes on so that
        // an unknown field name or unreadable value still throws.
        possible = possible && !wanted.back().absent;
    }
    impl_->ensureView();
    // Scans from the first visible row in view order, not from the current one. With no match the
    // cursor stays put; an empty field list matches the first row.
    for (size_t r = 0; possible && r < impl_->view.size(); ++r) {
        const RowRec* row = impl_->view[r];
        bool match = true;
        for (size_t k = 0; k < wanted.size() && match; ++k)
            match = st.records.matches(row->record(), wanted[k]);
        if (match) {
            impl_->setPos(static_cast<int>(r));
            impl_->eof = impl_->bof = false;
            return true;
        }
    }
    return false;
}

bool MemTable::locate(const QString& fieldsSemicolonList, const QVariantList& values)
{
    return locate(splitFieldList(fieldsSemicolonList), values);
}

void MemTable::setIndexFieldNames(const QString& fieldsSemicolonList)
{
    checkBrowseMode(*this);
    const QStringList names = splitFieldList(fieldsSemicolonList);
    // All names are checked before the index changes, so an unknown one leaves the old order in
    // force.
    for (const QString& n : names)
        impl_->st->requireField(n);
    impl_->indexNames = names;
    // Reorders but stays on the same row, unlike setFilter(), which starts again at the first row
    // that passes.
    impl_->invalidateView();
}

QString MemTable::indexFieldNames() const
{
    return impl_->indexNames.join(QLatin1Char(';'));
}

// --- filter ---

void MemTable::setFilter(std::function<bool(const RecordView&)> predicate)
{
    checkBrowseMode(*this);
    impl_->filter = std::move(predicate);
    impl_->resetCursor();
}

void MemTable::clearFilter()
{
    // passes() lets every row through when the function is empty.
    setFilter({});
}

bool MemTable::isFiltered() const
{
    return static_cast<bool>(impl_->filter);
}

double MemTable::sum(const QString& field) const
{
    const int f = impl_->st->requireField(field);
    if (!impl_->active)
        return 0.0;
    // Adds up only the rows passing the filter, from stored values: an edit in progress is not
    // included. Nulls add nothing, and Decimal text is added as double, with its rounding.
    impl_->ensureView();
    double total = 0.0;
    for (const RowRec* row : impl_->view) {
        const QVariant v = impl_->st->records.value(row->record(), f);
        if (v.isValid() && !v.isNull())
            total += v.toDouble();
    }
    return total;
}

// --- clones ---

std::unique_ptr<MemTable> MemTable::cloneCursor() const
{
    // The clone shares the storage, so posted changes show up in both. It starts in Browse,
    // without the pending edit or the hooks.
    auto clone = std::make_unique<MemTable>();
    Impl& c = *clone->impl_;
    c.st = impl_->st;
    c.active = impl_->active;
    c.name = impl_->name;
    c.indexNames = impl_->indexNames;
    c.filter = impl_->filter;
    c.currentId = impl_->currentId;
    c.pos = impl_->pos;
    c.eof = impl_->eof;
    c.bof = impl_->bof;
    // The clone builds its own view on first use and finds the same row again through the copied
    // currentId.
    c.viewVersion = 0;
    return clone;
}

// --- change log ---

bool MemTable::logChanges() const
{
    return impl_->st->logChanges;
}
void MemTable::setLogChanges(bool on)
{
    // Entries already in the log stay; only later posts and deletions are affected.
    impl_->st->logChanges = on;
}

std::vector<Change> MemTable::changes() const
{
    const Storage& st = *impl_->st;
    // The log is not stored as a list: it is put together from the row states and the deleted
    // rows. A row appears once, with its oldest and newest values, however often it was edited.
    std::vector<std::pair<quint64, Change>> log;
    for (const RowPtr& r : st.rows) {
        if (r->state() == RowState::Inserted)
            log.push_back({r->changeSeq(), Change{RowState::Inserted, {}, st.records.values(r->record())}});
        else if (r->state() == RowState::Modified)
            log.push_back(
                {r->changeSeq(), Change{RowState::Modified, st.originalValues(*r), st.records.values(r->record())}});
    }
    for (const DeletedRec& del : st.deleted)
        log.push_back({del.changeSeq, Change{RowState::Deleted, st.records.values(del.row->record()), {}}});
    // Restores the order in which changes were made across both sources. A row modified as change
    // 1, another deleted as 2 and a third inserted as 3 come out in that order, although the
    // deleted one was added last.
    std::stable_sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Change> result;
    result.reserve(log.size());
    for (auto& entry : log)
        result.push_back(std::move(entry.second));
    return result;
}

int MemTable::changeCount() const
{
    const Storage& st = *impl_->st;
    int n = static_cast<int>(st.deleted.size());
    for (const RowPtr& r : st.rows)
        n += r->state() != RowState::Unchanged ? 1 : 0;
    return n;
}

void MemTable::mergeChangeLog()
{
    Storage& st = *impl_->st;
    // Current values become the new baseline. Change numbers are cleared, but nextSeq runs on.
    for (const RowPtr& r : st.rows) {
        r->setState(RowState::Unchanged);
        r->setChangeSeq(0);
    }
    // Saved originals and deleted rows hold pooled values of their own, which must be released
    // before the buffers are freed.
    for (const auto& [id, original] : st.originals)
        st.records.release(original.get());
    st.originals.clear();
    for (const DeletedRec& del : st.deleted)
        st.records.release(del.row->record());
    st.deleted.clear();
    ++st.version;
}

void MemTable::cancelUpdates()
{
    cancel();
    Storage& st = *impl_->st;
    std::vector<RowPtr> kept;
    // Room for the deleted rows too, so putting them back below needs no new allocation.
    kept.reserve(st.rows.size() + st.deleted.size());
    for (RowPtr& r : st.rows) {
        // Inserted rows were unknown at the last merge. They are released and left behind in the
        // old vector, which is freed when `kept` replaces it.
        if (r->state() == RowState::Inserted) {
            st.records.release(r->record());
            continue;
        }
        if (r->state() == RowState::Modified)
            st.restoreOriginal(*r);
        r->setState(RowState::Unchanged);
        r->setChangeSeq(0);
        kept.push_back(std::move(r));
    }
    st.rows = std::move(kept);
    // Deleted records already hold the values of the last merge. Returning by id restores the old
    // place: rows 1 and 3 with a deleted 2 become 1, 2, 3 again.
    for (DeletedRec& del : st.deleted) {
        del.row->setState(RowState::Unchanged);
        del.row->setChangeSeq(0);
        st.insertById(std::move(del.row));
    }
    st.deleted.clear();
    ++st.version;
}

RowState MemTable::rowState() const
{
    // A record being inserted reports Inserted even with logging off; during an edit the state is
    // that of the stored row.
    if (impl_->editState == State::Insert && impl_->active)
        return RowState::Inserted;
    const RowRec* row = impl_->active ? impl_->current() : nullptr;
    return row ? row->state() : RowState::Unchanged;
}

// --- loading ---

void MemTable::copyFrom(const MemTable& other)
{
    // A clone shares this storage, and clearing the target would destroy the source as well.
    if (other.impl_->st == impl_->st)
        return;
    cancel();
    const Storage& src = *other.impl_->st;
    Storage& dst = *impl_->st;
    // The pools come along with their counts, so byte copies of every record hold
    // exactly what the originals hold.
    dst.dropRows();
    dst.fields = src.fields;
    // Must precede copyRow() and copyRecord(), which take the record size from `records`.
    dst.records = src.records;
    dst.rows.reserve(src.rows.size());
    for (const RowPtr& r : src.rows)
        dst.rows.push_back(dst.copyRow(*r));
    for (const DeletedRec& del : src.deleted)
        dst.deleted.push_back({dst.copyRow(*del.row), del.changeSeq});
    for (const auto& [id, original] : src.originals)
        dst.originals.emplace(id, dst.copyRecord(original.get()));
    // The counters are copied too, so rows and changes added later continue after the copied ones
    // without repeating a number.
    dst.logChanges = src.logChanges;
    dst.nextId = src.nextId;
    dst.nextSeq = src.nextSeq;
    ++dst.version;
    QStringList index;
    // Index names missing from the new structure are dropped. This cursor's filter and hooks stay.
    for (const QString& n : impl_->indexNames) {
        if (dst.fieldIndex(n) >= 0)
            index << n;
    }
    impl_->indexNames = index;
    impl_->active = !dst.fields.empty();
    impl_->resetCursor();
}

std::vector<Change> MemTable::allRecords() const
{
    const Storage& st = *impl_->st;
    std::vector<Change> result;
    // Unlike changes(), this includes Unchanged rows and lists all live rows first, then the
    // deleted. The result has the form loadRecords() takes.
    result.reserve(st.rows.size() + st.deleted.size());
    for (const RowPtr& r : st.rows) {
        if (r->state() == RowState::Modified)
            result.push_back(Change{RowState::Modified, st.originalValues(*r), st.records.values(r->record())});
        else
            result.push_back(Change{r->state(), {}, st.records.values(r->record())});
    }
    for (const DeletedRec& del : st.deleted)
        result.push_back(Change{RowState::Deleted, st.records.values(del.row->record()), {}});
    return result;
}

void MemTable::loadRecords(const std::vector<Change>& records)
{
    cancel();
    Storage& st = *impl_->st;
    if (st.fields.empty())
        throw DataSetError(QStringLiteral("A tabela não tem campos definidos."));
    // Fits a list to the table's fields: missing values become null, surplus ones are ignored, the
    // rest are converted to the field type.
    auto convert = [&st](const QVariantList& values) {
        QVariantList out = st.nullRecord();
        const qsizetype n = std::min(values.size(), out.size());
        for (qsizetype i = 0; i < n; ++i)
            out[i] = toFieldValue(st.fields[static_cast<size_t>(i)], values.at(i));
        return out;
    };
    // Rows are built aside so that a bad value leaves the table untouched; what they
    // already hold in the pools goes back if one fails.
    std::vector<RowPtr> added;
    std::vector<DeletedRec> deleted;
    std::vector<std::pair<quint64, Record>> originals;
    // Working copies of the counters, written back only on success, so a failed load uses up no
    // ids or change numbers.
    quint64 nextId = st.nextId;
    quint64 nextSeq = st.nextSeq;
    try {
        for (const Change& rec : records) {
            RowPtr row = st.newRow(nextId++);
            // A deleted record carries its values in oldValues, as changes() and allRecords()
            // produce it.
            const bool isDeleted = rec.state == RowState::Deleted;
            const QVariantList values = convert(isDeleted ? rec.oldValues : rec.newValues);
            Record original;
            if (rec.state == RowState::Modified) {
                const QVariantList old = convert(rec.oldValues);
                // The row's record is still all zeros here, so the copy is an empty record holding
                // no pooled values. It must be taken before the row is filled.
                original = st.copyRecord(row->record());
                st.fill(original.get(), old);
                originals.emplace_back(row->id, std::move(original));
            }
            st.fill(row->record(), values);
            row->setState(rec.state);
            if (isDeleted) {
                deleted.push_back({std::move(row), nextSeq++});
                continue;
            }
            if (rec.state != RowState::Unchanged)
                row->setChangeSeq(nextSeq++);
            added.push_back(std::move(row));
        }
    } catch (...) {
        // Destroying these lists would free only the memory, so their pooled values are released
        // by hand first.
        for (const RowPtr& r : added)
            st.records.release(r->record());
        for (const DeletedRec& del : deleted)
            st.records.release(del.row->record());
        for (const auto& [id, original] : originals)
            st.records.release(original.get());
        throw;
    }
    // The rows are added to those already present. Their ids start at the old nextId, so `rows`
    // stays sorted.
    for (RowPtr& r : added)
        st.rows.push_back(std::move(r));
    for (DeletedRec& del : deleted)
        st.deleted.push_back(std::move(del));
    for (auto& [id, original] : originals)
        st.originals.emplace(id, std::move(original));
    st.nextId = nextId;
    st.nextSeq = nextSeq;
    ++st.version;
    impl_->active = true;
    impl_->editState = State::Browse;
    impl_->resetCursor();
}

QVariant MemTable::valueAt(int zeroBasedIndex, const QString& field) const
{
    const int f = impl_->st->requireField(field);
    // recordCount() also brings the view up to date before it is indexed below. For a closed table
    // it returns 0, so any index throws. The cursor does not move.
    const int count = recordCount();
    if (zeroBasedIndex < 0 || zeroBasedIndex >= count)
        throw DataSetError(
            QStringLiteral("Registro %1 fora da tabela (%2 registros).").arg(zeroBasedIndex + 1).arg(count));
    return impl_->st->records.value(impl_->view[static_cast<size_t>(zeroBasedIndex)]->record(), f);
}

QString fieldTypeName(FieldType type)
{
    // Without a default branch the compiler can warn when a new FieldType is not handled; a value
    // outside the enumeration gives a null string.
    switch (type) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Int32:
        return QStringLiteral("Int32");
    case FieldType::Int64:
        return QStringLiteral("Int64");
    case FieldType::Double:
        return QStringLiteral("Double");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Decimal:
        return QStringLiteral("Decimal");
    }
    return {};
}

}  // namespace velmora::ds
