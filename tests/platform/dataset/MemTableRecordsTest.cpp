// How rows are kept: values read back exactly as they were set (type, content, NULL),
// texts that several rows share stay apart when one row changes, and the change log,
// clones and copies see the values they should.

#include "platform/dataset/MemTable.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <limits>
#include <random>

namespace velmora::ds {
namespace {

// One field of each type, the value set into it and the value it must read back.
struct TypeCase {
    const char* name;
    FieldDef def;
    QVariant set;
    QVariant expected;
};

std::vector<TypeCase> typeCases()
{
    const QDateTime utc(QDate(2025, 12, 31), QTime(23, 59, 58, 7), Qt::UTC);
    const QDateTime offset(QDate(2025, 6, 1), QTime(8, 0), Qt::OffsetFromUTC, -3 * 3600);
    return {
        {"text", {"TEXTO", FieldType::String, 20}, QStringLiteral("AÇÃO 𝄞 SAÚDE"), QStringLiteral("AÇÃO 𝄞 SAÚDE")},
        {"text cut at its size", {"CURTO", FieldType::String, 3}, QStringLiteral("30105"), QStringLiteral("301")},
        {"int32 minimum",
         {"INTEIRO", FieldType::Int32},
         std::numeric_limits<int>::min(),
         std::numeric_limits<int>::min()},
        {"int64 maximum",
         {"GRANDE", FieldType::Int64},
         std::numeric_limits<qlonglong>::max(),
         std::numeric_limits<qlonglong>::max()},
        {"double", {"VALOR", FieldType::Double}, 2675.005, 2675.005},
        {"false is a value", {"FLAG", FieldType::Boolean}, false, false},
        {"date", {"DATA", FieldType::Date}, QDate(1899, 12, 30), QDate(1899, 12, 30)},
        {"timestamp in UTC", {"MOMENTO", FieldType::DateTime}, utc, utc},
        {"timestamp with an offset", {"LOCAL", FieldType::DateTime}, offset, offset},
        {"bytes with a NUL",
         {"BYTES", FieldType::Blob},
         QByteArray("\x89PNG\0\x01", 6),
         QByteArray("\x89PNG\0\x01", 6)},
        {"memo", {"NOTA", FieldType::Memo}, QStringLiteral("linha 1\nlinha 2"), QStringLiteral("linha 1\nlinha 2")},
        {"empty memo is text", {"VAZIO", FieldType::Memo}, QStringLiteral(""), QString()},
        {"decimal",
         {"DECIMAL", FieldType::Decimal, 18, false, 4},
         QStringLiteral("+01234.5000"),
         QStringLiteral("1234.5")},
    };
}

void expectSame(const QVariant& actual, const QVariant& expected, const char* what)
{
    ASSERT_TRUE(actual.isValid()) << what;
    EXPECT_EQ(actual.typeId(), expected.typeId()) << what;
    EXPECT_EQ(actual, expected) << what;
    if (expected.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(actual.toDateTime().timeSpec(), expected.toDateTime().timeSpec()) << what;
        EXPECT_EQ(actual.toDateTime().offsetFromUtc(), expected.toDateTime().offsetFromUtc()) << what;
    }
}

TEST(MemTableRecords, EveryTypeReadsBackAsSetAndNullStaysNull)
{
    const std::vector<TypeCase> cases = typeCases();
    MemTable t;
    for (const TypeCase& c : cases)
        t.addField(c.def);
    t.createDataSet();
    QVariantList row;
    for (const TypeCase& c : cases)
        row << c.set;
    t.appendRecord(row);
    t.appendRecord({});  // every field NULL

    auto check = [&](MemTable& table, const char* where) {
        SCOPED_TRACE(where);
        table.first();
        for (size_t i = 0; i < cases.size(); ++i) {
            const QString field = cases[i].def.name;
            expectSame(table.value(field), cases[i].expected, cases[i].name);
            expectSame(table.valueAt(0, field), cases[i].expected, cases[i].name);
            EXPECT_FALSE(table.isNull(field)) << cases[i].name;
            EXPECT_FALSE(table.valueAt(1, field).isValid()) << cases[i].name;
        }
        table.next();
        for (const TypeCase& c : cases)
            EXPECT_TRUE(table.isNull(c.def.name)) << c.name;
    };
    check(t, "as appended");

    // An edit that changes one field writes the others back from the edit buffer.
    t.first();
    t.edit();
    t.setValue("VALOR", -0.0);
    t.post();
    EXPECT_TRUE(std::signbit(t.value("VALOR").toDouble()));
    t.edit();
    t.setValue("VALOR", 2675.005);
    t.post();
    check(t, "after edits");

    MemTable copy;
    copy.copyFrom(t);
    check(copy, "copied");
    auto clone = t.cloneCursor();
    check(*clone, "through a clone");

    const std::vector<Change> all = t.allRecords();
    ASSERT_EQ(all.size(), 2u);
    for (size_t i = 0; i < cases.size(); ++i)
        expectSame(all[0].newValues.at(static_cast<qsizetype>(i)), cases[i].expected, cases[i].name);
}

// Statement-like rows: a group title repeated on every row, a name per row.
MemTable titledRows(const QStringList& titles)
{
    MemTable t;
    t.addField({"TITULO", FieldType::String, 60});
    t.addField({"NOME", FieldType::String, 20});
    t.addField({"VALOR", FieldType::Double});
    t.createDataSet();
    for (qsizetype i = 0; i < titles.size(); ++i)
        t.appendRecord({titles.at(i), QStringLiteral("ITEM %1").arg(i + 1), double(i + 1)});
    return t;
}

QStringList titles(MemTable& t)
{
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.valueAt(i, "TITULO").toString();
    return out;
}

TEST(MemTableRecords, ASharedTextChangedInOneRowLeavesTheOthers)
{
    const QString saude = QStringLiteral("SUBFUNÇÕES TÍPICAS DA SAÚDE");
    MemTable t = titledRows({saude, saude, saude});
    t.mergeChangeLog();

    ASSERT_TRUE(t.locate("NOME", {"ITEM 1"}));
    t.edit();
    t.setValue("TITULO", "ATÍPICAS");
    t.post();
    EXPECT_EQ(titles(t), (QStringList{"ATÍPICAS", saude, saude}));

    // Every row leaves the shared text: it is gone from the table, and a new text
    // (which may take its place) is read back by its own row only.
    for (const char* nome : {"ITEM 2", "ITEM 3"}) {
        ASSERT_TRUE(t.locate("NOME", {nome}));
        t.edit();
        t.setValue("TITULO", "OUTRAS");
        t.post();
    }
    t.appendRecord({"NOVA", "ITEM 4", 4.0});
    EXPECT_EQ(titles(t), (QStringList{"ATÍPICAS", "OUTRAS", "OUTRAS", "NOVA"}));
    EXPECT_FALSE(t.locate("TITULO", {saude})) << "the log's originals are no row";
    EXPECT_TRUE(t.locate("TITULO", {"NOVA"}));
    EXPECT_EQ(t.value("NOME").toString(), "ITEM 4");

    // The log kept the text as it was, for each modified row.
    const std::vector<Change> log = t.changes();
    ASSERT_EQ(log.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[static_cast<size_t>(i)].state, RowState::Modified);
        EXPECT_EQ(log[static_cast<size_t>(i)].oldValues.at(0).toString(), saude);
    }
    t.cancelUpdates();
    EXPECT_EQ(titles(t), (QStringList{saude, saude, saude}));
    EXPECT_TRUE(t.locate("TITULO", {saude}));
    EXPECT_FALSE(t.locate("TITULO", {"NOVA"}));
}

TEST(MemTableRecords, ValuesChangedAndRevertedThroughTheLog)
{
    // Rows: TITULO "A"/"B", NOME "ITEM 1"/"ITEM 2", VALOR 1/2.
    MemTable t = titledRows({"A", "B"});
    t.mergeChangeLog();
    ASSERT_TRUE(t.locate("NOME", {"ITEM 1"}));
    t.edit();
    t.setValue("TITULO", "B");  // now the text of the other row
    t.setValue("VALOR", 10.0);
    t.post();
    ASSERT_TRUE(t.locate("NOME", {"ITEM 2"}));
    t.edit();
    t.setValue("TITULO", QVariant());
    t.post();
    t.remove();  // modified then deleted: the log holds its merged values

    const std::vector<Change> log = t.changes();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].oldValues, (QVariantList{"A", "ITEM 1", 1.0}));
    EXPECT_EQ(log[0].newValues, (QVariantList{"B", "ITEM 1", 10.0}));
    EXPECT_EQ(log[1].state, RowState::Deleted);
    EXPECT_EQ(log[1].oldValues, (QVariantList{"B", "ITEM 2", 2.0}));

    // Changed back to the merged values: still a modification, old and new alike.
    ASSERT_TRUE(t.locate("NOME", {"ITEM 1"}));
    t.edit();
    t.setValue("TITULO", "A");
    t.setValue("VALOR", 1.0);
    t.post();
    EXPECT_EQ(t.rowState(), RowState::Modified);
    EXPECT_EQ(t.changes()[0].newValues, t.changes()[0].oldValues);

    t.cancelUpdates();
    EXPECT_EQ(titles(t), (QStringList{"A", "B"}));
    EXPECT_DOUBLE_EQ(t.valueAt(1, "VALOR").toDouble(), 2.0);
    t.mergeChangeLog();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(titles(t), (QStringList{"A", "B"}));
}

TEST(MemTableRecords, CopiesAndClonesOfSharedTexts)
{
    MemTable source = titledRows({"SAÚDE", "SAÚDE"});
    auto clone = source.cloneCursor();
    MemTable copy;
    copy.copyFrom(source);

    source.first();
    source.edit();
    source.setValue("TITULO", "EDUCAÇÃO");
    source.post();
    clone->first();
    EXPECT_EQ(clone->value("TITULO").toString(), "EDUCAÇÃO") << "a clone reads the same rows";
    EXPECT_EQ(titles(copy), (QStringList{"SAÚDE", "SAÚDE"})) << "a copy has rows of its own";

    source.emptyDataSet();
    EXPECT_EQ(titles(copy), (QStringList{"SAÚDE", "SAÚDE"}));
    copy.last();
    copy.edit();
    copy.setValue("TITULO", "OUTRA");
    copy.post();
    EXPECT_EQ(titles(copy), (QStringList{"SAÚDE", "OUTRA"}));
    source.appendRecord({"NOVA", "X", 1.0});
    EXPECT_EQ(titles(source), (QStringList{"NOVA"}));
}

// Many texts set, replaced and dropped in a seeded random order, checked against a plain
// list: every row reads its own text and locate finds exactly the texts some row holds.
TEST(MemTableRecords, ManyTextsSetReplacedAndDroppedMatchAPlainList)
{
    MemTable t;
    t.addField({"ID", FieldType::Int32});
    t.addField({"NOME", FieldType::String, 20});
    t.createDataSet();
    t.setLogChanges(false);
    std::vector<std::pair<int, QString>> model;
    std::mt19937 rng(20251231);
    auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto word = [&] { return QStringLiteral("NOME %1").arg(draw(400)); };
    int nextId = 1;
    for (int step = 0; step < 6000; ++step) {
        const int op = model.empty() ? 0 : draw(3);
        if (op == 0 || model.size() < 50) {
            const QString w = word();
            t.appendRecord({nextId, w});
            model.emplace_back(nextId++, w);
        } else {
            const size_t at = static_cast<size_t>(draw(static_cast<int>(model.size())));
            ASSERT_TRUE(t.locate("ID", {model[at].first}));
            if (op == 1) {
                const QString w = word();
                t.edit();
                t.setValue("NOME", w);
                t.post();
                model[at].second = w;
            } else {
                t.remove();
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        if (step % 500 != 499)
            continue;
        ASSERT_EQ(t.recordCount(), static_cast<int>(model.size()));
        QSet<QString> held;
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(t.valueAt(static_cast<int>(i), "NOME").toString(), model[i].second) << "step " << step;
            held.insert(model[i].second);
        }
        for (int w = 0; w < 400; ++w) {
            const QString text = QStringLiteral("NOME %1").arg(w);
            ASSERT_EQ(t.locate("NOME", {text}), held.contains(text)) << text.toStdString() << " at step " << step;
        }
    }
}

}  // namespace
}  // namespace velmora::ds
