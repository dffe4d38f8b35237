/*
 * Drives an in-memory table through its public calls: fields are declared, the data set is
 * created, and rows then go in through append, setValue and post, or in one step through
 * appendRecord. Many of the cases build a small three-column table with statementTable() and read
 * it back with column(), which walks the current order and filter into a list of strings. The
 * table keeps a cursor, so the position one call leaves decides what the next edit, remove or read
 * works on. Clones share rows and change log but have a cursor, order and filter of their own.
 */
#include "platform/dataset/MemTable.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora::ds {
namespace {

// Rows of a small statement table: QUADRO, RECEITA (revenue code text), VALOR.
struct StatementRow {
    int quadro;
    const char* receita;
    QVariant valor;
};

// The rows go in with change logging on, so they count as inserted until mergeChangeLog() makes
// them the original data. A null receita pointer becomes a null QVariant and so a null field.
MemTable statementTable(const std::vector<StatementRow>& rows)
{
    MemTable t;
    t.addField({"QUADRO", FieldType::Int32});
    t.addField({"RECEITA", FieldType::String, 20});
    t.addField({"VALOR", FieldType::Double});
    t.createDataSet();
    for (const auto& r : rows)
        t.appendRecord({r.quadro, r.receita ? QVariant(QString::fromUtf8(r.receita)) : QVariant(), r.valor});
    return t;
}

// Moves the cursor of the table it reads and leaves it at eof, so a caller that needs a current
// record must position again afterwards. Nulls come out as "<null>" to keep them apart from a
// field that holds text.
QStringList column(MemTable& t, const QString& field)
{
    QStringList out;
    t.first();
    while (!t.eof()) {
        out << (t.isNull(field) ? QStringLiteral("<null>") : t.asString(field));
        t.next();
    }
    return out;
}

TEST(MemTable, AppendPostAndNavigate)
{
    MemTable t = statementTable({{1, "1.1", 10.0}, {1, "1.2", 20.0}, {2, "2.1", 30.0}});
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(column(t, "RECEITA"), (QStringList{"1.1", "1.2", "2.1"}));
    EXPECT_TRUE(t.eof());

    t.last();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.asString("RECEITA"), "2.1");
    t.prior();
    EXPECT_EQ(t.asString("RECEITA"), "1.2");
    // Record numbers start at 1, so this is the first row. prior() has nowhere to go from it: it
    // raises bof and leaves the same record current.
    t.setRecNo(1);
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.asString("receita"), "1.1") << "field names are case-insensitive";

    t.edit();
    t.setValue("VALOR", 15);
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    t.next();  // navigation posts the edit
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    // valueAt() counts rows from 0 where recNo() counts from 1, and it reads the posted row
    // without moving the cursor. The integer 15 was converted to the Double field.
    EXPECT_DOUBLE_EQ(t.valueAt(0, "VALOR").toDouble(), 15.0);

    // cancel() drops a record that was never posted, so the count stays at 3.
    t.append();
    t.setValue("QUADRO", 3);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 3);
}

// Walks one table from closed to browsing to inserting. The checks up to the cancel() depend on
// the table having no rows, so no record may be added before them.
TEST(MemTable, EditingNeedsAnOpenTableInEditState)
{
    MemTable t;
    t.addField({"A", FieldType::Int32});
    EXPECT_THROW(t.append(), DataSetError) << "closed table";
    t.createDataSet();
    EXPECT_THROW(t.setValue("A", 1), DataSetError) << "browse state";
    EXPECT_THROW(t.remove(), DataSetError) << "empty table";
    EXPECT_THROW(t.value("B"), DataSetError) << "unknown field";
    t.edit();
    EXPECT_EQ(t.state(), MemTable::State::Insert) << "editing an empty table starts a new record";
    t.cancel();
    EXPECT_EQ(t.recordCount(), 0);
    t.appendRecord({1});
    EXPECT_THROW(t.addField({"B", FieldType::Int32}), DataSetError) << "fields only while empty";
}

TEST(MemTable, PostChecksRequiredFieldsAndStaysInInsert)
{
    MemTable t;
    // The last value marks the field as required. CARGO leaves it out and may stay null.
    t.addField({"NOME", FieldType::String, 40, true});
    t.addField({"CARGO", FieldType::String, 40});
    t.createDataSet();
    t.append();
    t.setValue("CARGO", "Prefeito");
    // A plain try block is used because the text of the message is compared as well as the type of
    // the exception.
    try {
        t.post();
        FAIL() << "post accepted a null required field";
    } catch (const DataSetError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("O campo NOME é obrigatório."));
    }
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(t.asString("CARGO"), "Prefeito") << "the record being inserted is kept";
    t.setValue("NOME", "");  // empty text counts as missing
    EXPECT_THROW(t.post(), DataSetError);
    t.setValue("NOME", "Maria");
    t.post();
    // Two posts were refused and one went through, and the table holds exactly one row: a refused
    // post adds nothing.
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(MemTable, LocateBySeveralFieldsIsExactAndTypeAware)
{
    MemTable t = statementTable({
        {1, "1.1", 10.0},
        {1, "1.2", 20.0},
        {2, "1.1", 30.0},
        {2, "a", QVariant()},
        {3, nullptr, 1.0},
    });
    struct Case {
        QString fields;
        QVariantList values;
        bool found;
        double valor;  // VALOR of the record found
    };
    const std::vector<Case> cases = {
        {"QUADRO;RECEITA", {2, "1.1"}, true, 30.0},
        {"QUADRO;RECEITA", {1, "1.1"}, true, 10.0},
        {"QUADRO;RECEITA", {1.0, "1.2"}, true, 20.0},    // 1 == 1.0
        {"QUADRO;RECEITA", {"2", "a"}, true, 0.0},       // text converted to the field type
        {"QUADRO;RECEITA", {2, "A"}, false, 0.0},        // "A" != "a"
        {"QUADRO;RECEITA", {3, QVariant()}, true, 1.0},  // null matches null
        {"RECEITA", {"1.1 "}, false, 0.0},               // no trimming
        {"RECEITA;VALOR", {"1.1", 30}, true, 30.0},      // 30 == 30.0
        {"QUADRO;VALOR", {2, QVariant()}, true, 0.0},
        {"QUADRO;RECEITA", {4, "1.1"}, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.toStdString() + " " + QVariant(c.values).toStringList().join(',').toStdString());
        // Each case starts from row 2. The match for {1, "1.1"} is row 1, so the search has to
        // cover rows before the cursor, and {1.0, "1.2"} is row 2 itself, so the current row
        // counts too. The fixed start also lets the failed cases check that the cursor did not
        // move.
        t.setRecNo(2);
        EXPECT_EQ(t.locate(c.fields, c.values), c.found);
        // The row {2, "a"} has a null VALOR, which asDouble() reads as 0, hence the 0.0 expected
        // for the two cases that find it.
        if (c.found)
            EXPECT_DOUBLE_EQ(t.asDouble("VALOR"), c.valor);
        else
            EXPECT_EQ(t.recNo(), 2) << "a failed locate leaves the cursor where it was";
    }
    // An unknown field and a list with too few values are errors, not a search without a result.
    EXPECT_THROW(t.locate("QUADRO;NADA", {1, 2}), DataSetError);
    EXPECT_THROW(t.locate("QUADRO;RECEITA", {1}), DataSetError);
}

// Storing cuts "ABCDEF" to the three characters of the field, but the search value is compared
// whole. Cutting it as well would make a search for "ABCDEF" wrongly find the row "ABC".
TEST(MemTable, LocateDoesNotCutTheSearchTextAtTheFieldSize)
{
    MemTable t;
    t.addField({"COD", FieldType::String, 3});
    t.createDataSet();
    t.appendRecord({"ABCDEF"});
    EXPECT_EQ(t.asString("COD"), "ABC");
    EXPECT_FALSE(t.locate("COD", {"ABCDEF"}));
    EXPECT_TRUE(t.locate("COD", {"ABC"}));
}

TEST(MemTable, IndexOrdersByCodePointWithNullFirstAndStableTies)
{
    // Appended out of order; ties (QUADRO 1, RECEITA "1.1") keep the order of appending.
    MemTable t = statementTable({
        {2, "1.1", 1.0},
        {1, "1.1.2", 2.0},
        {1, "1.1", 3.0},
        {1, "1.1.10", 4.0},
        {1, "a", 5.0},
        {1, "B", 6.0},
        {1, nullptr, 7.0},
        {1, "1.1", 8.0},
        {1, "Á", 9.0},
    });
    t.setIndexFieldNames("QUADRO;RECEITA");
    EXPECT_EQ(t.indexFieldNames(), "QUADRO;RECEITA");
    // Within QUADRO 1 the null comes first (7), then both "1.1" as appended (3, 8). "1.1.10" (4)
    // precedes "1.1.2" (2) because '1' is below '2' in text, and "B" (U+0042) precedes "a"
    // (U+0061), which precedes "Á" (U+00C1). QUADRO 2 closes the list.
    EXPECT_EQ(column(t, "VALOR"), (QStringList{"7", "3", "8", "4", "2", "6", "5", "9", "1"}));

    // An appended row takes its place in the order once posted, and stays current.
    t.appendRecord({1, "1.1.3", 10.0});
    EXPECT_EQ(t.asString("RECEITA"), "1.1.3");
    // Before it stand the null, the two "1.1", "1.1.10" and "1.1.2", so "1.1.3" is the sixth row.
    EXPECT_EQ(t.recNo(), 6);
    // An edited key moves the row.
    ASSERT_TRUE(t.locate("RECEITA", {"a"}));
    t.edit();
    t.setValue("RECEITA", "0");
    t.post();
    // "0" sorts below "1.1", so the row lands right after the null, and the cursor goes with it.
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(column(t, "VALOR"), (QStringList{"7", "5", "3", "8", "4", "2", "10", "6", "9", "1"}));

    t.setIndexFieldNames("");
    // VALOR was numbered in order of appending, so 1 to 10 shows that the index ordered the view
    // and left the stored order alone.
    EXPECT_EQ(column(t, "VALOR"), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_THROW(t.setIndexFieldNames("QUADRO;NADA"), DataSetError);
}

TEST(MemTable, FilterLimitsCountSumAndNavigation)
{
    // Quadro 1 holds 10 + 20 + null (counts 0) = 30; quadro 2 holds 40 and -5.
    MemTable t = statementTable({
        {1, "1.1", 10.0},
        {2, "2.1", 40.0},
        {1, "1.2", 20.0},
        {1, "1.3", QVariant()},
        {2, "2.2", -5.0},
    });
    // 10 + 40 + 20 + 0 for the null - 5 = 65.
    EXPECT_DOUBLE_EQ(t.sum("VALOR"), 65.0);

    struct Case {
        const char* label;
        std::function<bool(const RecordView&)> predicate;
        int count;
        double sum;
    };
    // A predicate may read a field by name or by position; position 0 is QUADRO. In "positive" the
    // null VALOR reads as 0 and fails the test, which leaves 10 + 40 + 20 = 70.
    const std::vector<Case> cases = {
        {"quadro 1", [](const RecordView& r) { return r.value("QUADRO").toInt() == 1; }, 3, 30.0},
        {"quadro 2", [](const RecordView& r) { return r.value(0).toInt() == 2; }, 2, 35.0},
        {"positive", [](const RecordView& r) { return r.value("VALOR").toDouble() > 0; }, 3, 70.0},
        {"nothing", [](const RecordView&) { return false; }, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Setting a filter replaces the one before. If they added up, "quadro 2" would find
        // nothing after "quadro 1".
        t.setFilter(c.predicate);
        EXPECT_TRUE(t.isFiltered());
        EXPECT_EQ(t.recordCount(), c.count);
        EXPECT_EQ(column(t, "RECEITA").size(), c.count);
        EXPECT_DOUBLE_EQ(t.sum("VALOR"), c.sum);
    }
    t.setFilter(cases[0].predicate);
    EXPECT_FALSE(t.locate("RECEITA", {"2.1"})) << "locate sees only the rows that pass";
    // A row that stops passing leaves the view after post.
    t.first();
    t.edit();
    // The row is still shown while it is edited; post() applies the predicate to the new value,
    // and the three rows of quadro 1 become two.
    t.setValue("QUADRO", 3);
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
    t.clearFilter();
    EXPECT_FALSE(t.isFiltered());
    EXPECT_EQ(t.recordCount(), 5);
}

TEST(MemTable, ClonesShareRowsButKeepTheirOwnCursor)
{
    MemTable t = statementTable({{1, "1.1", 10.0}, {1, "1.2", 20.0}, {2, "2.1", 30.0}});
    auto clone = t.cloneCursor();
    clone->setIndexFieldNames("VALOR");
    clone->setFilter([](const RecordView& r) { return r.value("QUADRO").toInt() == 1; });
    clone->last();
    // In the clone's view, quadro 1 ordered by VALOR, the rows are "1.1" (10) and "1.2" (20).
    EXPECT_EQ(clone->asString("RECEITA"), "1.2");

    t.first();
    t.appendRecord({1, "1.0", 5.0});  // seen by the clone, in its own order
    // The new row has QUADRO 1 and so passes the clone's filter. Its VALOR of 5 puts it first,
    // which shifts the clone's current record from second to third place without changing which
    // record it is.
    EXPECT_EQ(clone->recordCount(), 3);
    EXPECT_EQ(clone->asString("RECEITA"), "1.2") << "the clone stays on its record";
    clone->first();
    EXPECT_EQ(clone->asString("RECEITA"), "1.0");

    ASSERT_TRUE(clone->locate("RECEITA", {"1.1"}));
    clone->remove();  // seen by the table
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_FALSE(t.locate("RECEITA", {"1.1"}));
    EXPECT_EQ(clone->asString("RECEITA"), "1.2") << "after a delete the cursor moves to the next row";

    clone->edit();
    clone->setValue("VALOR", 99);
    clone->post();
    ASSERT_TRUE(t.locate("RECEITA", {"1.2"}));
    EXPECT_DOUBLE_EQ(t.asDouble("VALOR"), 99.0);
    EXPECT_EQ(t.changeCount(), clone->changeCount()) << "one change log for both";
}

// Temporary negative key for a new record: the new record's key is checked against
// the other records through a clone indexed on the key; while taken, another
// negative candidate is drawn.
void giveTemporaryKey(MemTable& table, const QString& keyField, const std::function<int()>& draw)
{
    // The table must be in an editing state, since setValue() throws while browsing. Searching
    // through the clone leaves the table's own cursor on the record being filled in.
    auto clone = table.cloneCursor();
    clone->setIndexFieldNames(keyField);
    // A key of zero or more is kept as it is. A negative one is kept if no other record has it.
    while (table.isNull(keyField) || table.value(keyField).toLongLong() < 0) {
        qlonglong candidate = table.value(keyField).toLongLong();
        if (table.isNull(keyField)) {
            candidate = draw();
            if (candidate > 0)
                candidate = -candidate;
        }
        if (clone->locate(keyField, {candidate})) {
            // Clearing the key makes the next pass draw a new candidate. Without this the same
            // taken key would be tried again without end.
            table.setValue(keyField, QVariant());
            continue;
        }
        table.setValue(keyField, candidate);
        break;
    }
}

TEST(MemTable, TemporaryKeyThroughACloneAvoidsKeysAlreadyTaken)
{
    MemTable t;
    t.addField({"PK_ASSINATURA", FieldType::Int64});
    t.addField({"NOME", FieldType::String, 40});
    t.createDataSet();
    t.appendRecord({-5, "primeiro"});
    t.appendRecord({-3, "segundo"});
    t.appendRecord({12, "gravado"});

    // The new record was pre-set to -5, which another record holds; the draws give
    // 3 (taken as -3), then 7 (free as -7).
    std::vector<int> draws = {3, 7};
    size_t next = 0;
    t.append();
    t.setValue("NOME", "novo");
    t.setValue("PK_ASSINATURA", -5);
    // at() throws when a third number is asked for, so a loop that does not stop ends in a failure
    // and not in a hang.
    giveTemporaryKey(t, "PK_ASSINATURA", [&] { return draws.at(next++); });
    EXPECT_EQ(t.value("PK_ASSINATURA").toLongLong(), -7);
    EXPECT_EQ(next, 2u);
    t.post();

    // Walking a clone ordered on the key finds the lowest key; one less is also free.
    auto clone = t.cloneCursor();
    clone->setIndexFieldNames("PK_ASSINATURA");
    clone->first();
    EXPECT_EQ(clone->value("PK_ASSINATURA").toLongLong(), -7);
    EXPECT_FALSE(clone->locate("PK_ASSINATURA", {-8}));
    EXPECT_EQ(clone->recordCount(), 4);
}

TEST(MemTable, ChangeLogKeepsNetChanges)
{
    MemTable t = statementTable({{1, "1.1", 10.0}, {1, "1.2", 20.0}, {1, "1.3", 30.0}});
    t.mergeChangeLog();  // the loaded rows are the original data
    EXPECT_EQ(t.changeCount(), 0);

    // Inserted then modified: one insert with the final values.
    t.appendRecord({2, "2.1", 1.0});
    t.edit();
    t.setValue("VALOR", 2.0);
    t.post();
    // Inserted then deleted: gone.
    t.appendRecord({2, "2.2", 3.0});
    // Works on the row just added, because appendRecord() leaves the new record current.
    t.remove();
    // Modified twice: one modification holding the first original values.
    ASSERT_TRUE(t.locate("RECEITA", {"1.1"}));
    t.edit();
    t.setValue("VALOR", 11.0);
    t.post();
    t.edit();
    t.setValue("VALOR", 12.0);
    t.post();
    // Modified then deleted: one deletion with the original values.
    ASSERT_TRUE(t.locate("RECEITA", {"1.2"}));
    t.edit();
    t.setValue("VALOR", 21.0);
    t.post();
    t.remove();
    // Edited without a change: nothing logged.
    ASSERT_TRUE(t.locate("RECEITA", {"1.3"}));
    t.edit();
    // The integer 30 becomes 30.0 in the Double field, equal to the stored value, so the post
    // leaves no entry.
    t.setValue("VALOR", 30);
    t.post();
    EXPECT_EQ(t.rowState(), RowState::Unchanged);

    const std::vector<Change> log = t.changes();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(t.changeCount(), 3);
    // The entries are compared by position, so their order is fixed here too: the insert of "2.1"
    // stands before the change to "1.1", although "1.1" comes first in the table.
    EXPECT_EQ(log[0].state, RowState::Inserted);
    EXPECT_TRUE(log[0].oldValues.isEmpty());
    EXPECT_EQ(log[0].newValues, (QVariantList{2, "2.1", 2.0}));
    EXPECT_EQ(log[1].state, RowState::Modified);
    EXPECT_EQ(log[1].oldValues, (QVariantList{1, "1.1", 10.0}));
    EXPECT_EQ(log[1].newValues, (QVariantList{1, "1.1", 12.0}));
    EXPECT_EQ(log[2].state, RowState::Deleted);
    EXPECT_EQ(log[2].oldValues, (QVariantList{1, "1.2", 20.0}));
    EXPECT_TRUE(log[2].newValues.isEmpty());

    ASSERT_TRUE(t.locate("RECEITA", {"1.1"}));
    EXPECT_EQ(t.rowState(), RowState::Modified);
    t.mergeChangeLog();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(t.rowState(), RowState::Unchanged);
    // Merging keeps the current values and forgets the old ones: 12 stays for "1.1", "1.2" remains
    // deleted and "2.1" has become an ordinary row.
    EXPECT_EQ(column(t, "VALOR"), (QStringList{"12", "30", "2"}));
}

TEST(MemTable, CancelUpdatesRestoresTheMergedRows)
{
    MemTable t = statementTable({{1, "1.1", 10.0}, {1, "1.2", 20.0}, {1, "1.3", 30.0}});
    t.mergeChangeLog();
    t.setIndexFieldNames("VALOR");
    t.appendRecord({1, "1.4", 5.0});
    ASSERT_TRUE(t.locate("RECEITA", {"1.2"}));
    t.remove();
    ASSERT_TRUE(t.locate("RECEITA", {"1.3"}));
    t.edit();
    t.setValue("VALOR", 1.0);
    t.post();
    // Undoes one change of each kind: the insert of "1.4", the delete of "1.2" and the new VALOR
    // of "1.3". With the index replaced afterwards, the deleted row must be back between its old
    // neighbours.
    t.cancelUpdates();
    EXPECT_EQ(t.changeCount(), 0);
    t.setIndexFieldNames("");
    EXPECT_EQ(column(t, "RECEITA"), (QStringList{"1.1", "1.2", "1.3"}));
    EXPECT_EQ(column(t, "VALOR"), (QStringList{"10", "20", "30"}));
}

TEST(MemTable, LogChangesOffRecordsNothing)
{
    MemTable t = statementTable({});
    t.setLogChanges(false);
    t.appendRecord({1, "1.1", 10.0});
    t.edit();
    t.setValue("VALOR", 11.0);
    t.post();
    EXPECT_EQ(t.changeCount(), 0);
    // Even the appended row counts as unchanged, since nothing was logged for it.
    EXPECT_EQ(t.rowState(), RowState::Unchanged);
}

TEST(MemTable, HooksRunOnAppendAndBeforePost)
{
    MemTable t;
    t.addField({"DB", FieldType::Int32, 0, true});
    t.addField({"NOME", FieldType::String, 10});
    t.createDataSet();
    // Fills the required field before the caller sees the new record, so the post below passes
    // although DB is never set there.
    t.setAfterAppend([](MemTable& table) { table.setValue("DB", 3); });
    int posts = 0;
    t.setBeforePost([&posts](MemTable&) { ++posts; });
    t.append();
    t.setValue("NOME", "x");
    t.post();
    EXPECT_EQ(t.value("DB").toInt(), 3);
    EXPECT_EQ(posts, 1);
    auto clone = t.cloneCursor();
    // The clone does not run the hook that fills DB, so the value is passed here.
    clone->appendRecord({7, "y"});
    EXPECT_EQ(posts, 1) << "hooks belong to the cursor, not to its clones";
}

TEST(MemTable, CopyFromAndEmpty)
{
    MemTable source = statementTable({{1, "1.1", 10.0}, {2, "2.1", 20.0}});
    MemTable target;
    // Taken while the target has no fields yet. The copy has to fill the storage both cursors
    // share; giving the target a new one would leave this clone empty.
    auto targetClone = target.cloneCursor();
    target.copyFrom(source);
    EXPECT_TRUE(target.isActive());
    EXPECT_EQ(target.fieldCount(), 3);
    EXPECT_EQ(column(target, "RECEITA"), (QStringList{"1.1", "2.1"}));
    EXPECT_EQ(targetClone->fieldCount(), 3) << "clones see the copied content";
    EXPECT_EQ(target.changeCount(), source.changeCount());

    target.first();
    target.edit();
    target.setValue("VALOR", 1.0);
    target.post();
    EXPECT_DOUBLE_EQ(source.valueAt(0, "VALOR").toDouble(), 10.0) << "the copy does not share rows";

    target.emptyDataSet();
    EXPECT_EQ(target.recordCount(), 0);
    EXPECT_TRUE(target.eof());
    EXPECT_EQ(target.changeCount(), 0);
}

TEST(MemTable, AsTextAndNumbersOfTheCurrentRecord)
{
    MemTable t;
    t.addField({"N", FieldType::Double});
    t.addField({"B", FieldType::Boolean});
    t.addField({"D", FieldType::Date});
    t.addField({"TS", FieldType::DateTime});
    t.addField({"S", FieldType::String, 10});
    t.createDataSet();
    t.appendRecord({1234.5, true, QDate(2025, 1, 31), QDateTime(QDate(2025, 1, 31), QTime(14, 5, 1)), "12.7"});
    EXPECT_EQ(t.asString("N"), "1234.5");
    EXPECT_EQ(t.asString("B"), "True");
    EXPECT_EQ(t.asString("D"), "31/01/2025");
    EXPECT_EQ(t.asString("TS"), "31/01/2025 14:05:01");
    // 1234.5 rounds up to 1235 and is not cut to 1234.
    EXPECT_EQ(t.asInt("N"), 1235);
    EXPECT_DOUBLE_EQ(t.asDouble("S"), 12.7);
    // A record without values has null in each field. As a number a null reads as 0, so isNull()
    // is what tells it from a stored zero.
    t.appendRecord({});
    EXPECT_EQ(t.asString("N"), "");
    EXPECT_EQ(t.asDouble("N"), 0.0);
    EXPECT_TRUE(t.isNull("D"));
}

TEST(MemTable, FillingAnOrderedTableRowByRowKeepsTheOrder)
{
    MemTable t = statementTable({});
    t.setIndexFieldNames("RECEITA");
    // A fixed seed makes a failure repeatable.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> dist(0, 999);
    for (int i = 0; i < 2000; ++i)
        t.appendRecord({i, QString::number(dist(gen)), double(i)});
    EXPECT_EQ(t.recordCount(), 2000);
    QString previous;
    t.first();
    while (!t.eof()) {
        // The numbers are kept as text, so "10" comes before "9". 2000 rows drawn from 1000
        // possible values must hold duplicates, which is why equal neighbours are allowed.
        EXPECT_LE(previous, t.asString("RECEITA"));
        previous = t.asString("RECEITA");
        t.next();
    }
}

}  // namespace
}  // namespace velmora::ds
