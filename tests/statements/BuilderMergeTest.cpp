// The merge by key and the subtotals, on hand-made query rows (no database).
#include "platform/firebird/Firebird.h"
#include "statements/BuilderSupport.h"
#include "statements/ReceitasImpostos.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::statements;

namespace {

// Query rows as the Quadro 1 builder reads them: CODRE, NOMRE, one amount column.
std::vector<fb::Row> rows(const QString& amountColumn, std::initializer_list<std::pair<const char*, fb::Value>> data)
{
    auto names = std::make_shared<const std::vector<QString>>(
        std::vector<QString>{QStringLiteral("CODRE"), QStringLiteral("NOMRE"), amountColumn});
    std::vector<fb::Row> out;
    for (const auto& [code, amount] : data)
        out.push_back(fb::Row{names, {QString::fromLatin1(code), QStringLiteral("Nome"), amount}});
    return out;
}

fb::Value money(std::int64_t cents)
{
    return fb::Decimal{cents, -2};
}

support::MergeRule q1Spec()
{
    support::MergeRule rule;
    rule.keyFields = {QStringLiteral("QUADRO"), QStringLiteral("RECEITA")};
    rule.keyOf = [](const fb::Row& r) { return QVariantList{1, support::columnText(r, QStringLiteral("CODRE"))}; };
    rule.fillNew = [](ds::MemTable& t, const fb::Row& r) {
        t.setValue(QStringLiteral("QUADRO"), 1);
        t.setValue(QStringLiteral("SEQ"), 4);
        t.setValue(QStringLiteral("RECEITA"), support::columnText(r, QStringLiteral("CODRE")));
    };
    rule.amountFields = q1::amountFields();
    return rule;
}

struct Amounts {
    double inicial, atual, acumulado;
};

Amounts amountsOf(ds::MemTable& t, const QString& code)
{
    EXPECT_TRUE(t.locate(QStringList{QStringLiteral("QUADRO"), QStringLiteral("RECEITA")}, QVariantList{1, code}))
        << code.toStdString();
    return {t.asDouble(QStringLiteral("PREV_INICIAL")), t.asDouble(QStringLiteral("PREV_ATUAL")),
            t.asDouble(QStringLiteral("ACUMULADO"))};
}

}  // namespace

TEST(BuilderMerge, StagesMeetOnTheRowKey)
{
    ds::MemTable t;
    support::prepareTable(t, q1::fieldDefs());
    const auto rule = q1Spec();
    using support::StageMode;
    // Forecast for A and B; updated forecast for B and C; collection for C and D;
    // deductions of -100.00 on C, +100.00 on D and 50.00 on E (no collection).
    support::mergeStage(t, rule, rows("PREVISAO", {{"A", money(100000)}, {"B", money(20000)}}), "PREVISAO",
                        "PREV_INICIAL", StageMode::Append, 1);
    support::mergeStage(t, rule, rows("ATUALIZAD0", {{"B", money(25000)}, {"C", money(1000)}}), "ATUALIZAD0",
                        "PREV_ATUAL", StageMode::Set, 1);
    support::mergeStage(t, rule, rows("ACUMULADO", {{"C", money(100000)}, {"D", money(100000)}}), "ACUMULADO",
                        "ACUMULADO", StageMode::Set, 1);
    support::mergeStage(t, rule, rows("ACUMULADO", {{"C", money(-10000)}, {"D", money(10000)}, {"E", money(5000)}}),
                        "ACUMULADO", "ACUMULADO", StageMode::Deduct, 1);

    EXPECT_EQ(t.recordCount(), 5);
    struct Case {
        const char* code;
        Amounts want;
    };
    const Case cases[] = {
        {"A", {1000.00, 0, 0}},    {"B", {200.00, 250.00, 0}},
        {"C", {0, 10.00, 900.00}},  // 1,000.00 collected, deduction summed as -100.00
        {"D", {0, 0, 900.00}},      // 1,000.00 collected, deduction summed as +100.00
        {"E", {0, 0, -50.00}},      // deduction with no collection
    };
    for (const auto& c : cases) {
        const auto got = amountsOf(t, QLatin1String(c.code));
        EXPECT_DOUBLE_EQ(got.inicial, c.want.inicial) << c.code;
        EXPECT_DOUBLE_EQ(got.atual, c.want.atual) << c.code;
        EXPECT_DOUBLE_EQ(got.acumulado, c.want.acumulado) << c.code;
    }
}

// Two rows of one query that the key shows alike (the engine groups a NULL and an empty
// classification apart, the statement prints both blank) make one row with both amounts.
TEST(BuilderMerge, RowsOfOneQueryOnOneKeyAddUp)
{
    using support::StageMode;
    for (const StageMode first : {StageMode::Append, StageMode::Set}) {
        ds::MemTable t;
        support::prepareTable(t, q1::fieldDefs());
        const auto rule = q1Spec();
        // Forecast of F 100.00 and 20.00 (rows 1 and 2 of the first query); updated
        // forecast of F 30.00 and 4.00; collected 7.00 and 8.00.
        support::mergeStage(t, rule, rows("PREVISAO", {{"F", money(10000)}, {"F", money(2000)}}), "PREVISAO",
                            "PREV_INICIAL", first, 1);
        support::mergeStage(t, rule, rows("ATUALIZADO", {{"F", money(3000)}, {"F", money(400)}}), "ATUALIZADO",
                            "PREV_ATUAL", StageMode::Set, 1);
        support::mergeStage(t, rule, rows("ACUMULADO", {{"F", money(700)}, {"F", money(800)}}), "ACUMULADO",
                            "ACUMULADO", StageMode::Set, 1);
        EXPECT_EQ(t.recordCount(), 1);
        const auto got = amountsOf(t, QStringLiteral("F"));
        EXPECT_DOUBLE_EQ(got.inicial, 120.00);
        EXPECT_DOUBLE_EQ(got.atual, 34.00);
        EXPECT_DOUBLE_EQ(got.acumulado, 15.00);
    }
}

// The merge finds a key's row by a hash of its stored form on a table in insertion order,
// and by locate on a sorted one: both see an empty code as the NULL it is stored as, and
// a code longer than the field (stored cut) as matching nothing.
TEST(BuilderMerge, SortedAndUnsortedTablesMergeAlike)
{
    using support::StageMode;
    for (const QString& order : {QString(), QStringLiteral("QUADRO;RECEITA")}) {
        ds::MemTable t;
        support::prepareTable(t, q1::fieldDefs());
        t.setIndexFieldNames(order);
        const auto rule = q1Spec();
        // Forecast: Z 5.00, "" 1.00, the 15-character code 2.00 (RECEITA holds 13);
        // updated forecast: "" 3.00, the long code 4.00, Z 6.00.
        support::mergeStage(t, rule,
                            rows("PREVISAO", {{"Z", money(500)}, {"", money(100)}, {"123456789012345", money(200)}}),
                            "PREVISAO", "PREV_INICIAL", StageMode::Append, 1);
        support::mergeStage(t, rule,
                            rows("ATUALIZAD0", {{"", money(300)}, {"123456789012345", money(400)}, {"Z", money(600)}}),
                            "ATUALIZAD0", "PREV_ATUAL", StageMode::Set, 1);
        SCOPED_TRACE(order.toStdString());
        EXPECT_EQ(t.recordCount(), 4);  // Z, the empty code, the long code twice
        const auto z = amountsOf(t, QStringLiteral("Z"));
        EXPECT_DOUBLE_EQ(z.inicial, 5.00);
        EXPECT_DOUBLE_EQ(z.atual, 6.00);
        const auto empty = amountsOf(t, QString());
        EXPECT_DOUBLE_EQ(empty.inicial, 1.00);
        EXPECT_DOUBLE_EQ(empty.atual, 3.00);
        EXPECT_DOUBLE_EQ(t.sum(QStringLiteral("PREV_ATUAL")), 13.00);   // 3.00 + 4.00 + 6.00
        EXPECT_DOUBLE_EQ(t.sum(QStringLiteral("PREV_INICIAL")), 8.00);  // 5.00 + 1.00 + 2.00
    }
}

TEST(BuilderMerge, DivisorThenRoundingAndNullAsZero)
{
    ds::MemTable t;
    support::prepareTable(t, q1::fieldDefs());
    // 1,234,567.89 in thousands is 1234.56789, stored 1234.57; a NULL sum stores 0.
    support::mergeStage(t, q1Spec(), rows("PREVISAO", {{"A", money(123456789)}, {"B", fb::Value{}}}), "PREVISAO",
                        "PREV_INICIAL", support::StageMode::Append, 1000);
    EXPECT_DOUBLE_EQ(amountsOf(t, "A").inicial, 1234.57);
    EXPECT_DOUBLE_EQ(amountsOf(t, "B").inicial, 0.0);
}

TEST(BuilderMerge, SubtotalsSumRowsByNumberIntoTheFirstTargetRow)
{
    ds::MemTable t;
    support::prepareTable(t, q1::fieldDefs());
    auto add = [&t](int seq, std::optional<double> a) {
        t.append();
        t.setValue("QUADRO", 1);
        t.setValue("SEQ", seq);
        if (a) {
            t.setValue("PREV_INICIAL", *a);
            t.setValue("PREV_ATUAL", *a * 2);
            t.setValue("ACUMULADO", *a * 3);
        }
        t.post();
    };
    add(3, std::nullopt);  // title
    add(4, 0.1);
    add(4, 0.2);
    add(10, std::nullopt);
    add(11, 1.005);
    add(2, std::nullopt);

    support::sumRows(t, "SEQ", 3, "4+", q1::amountFields());
    support::sumRows(t, "SEQ", 10, "11+", q1::amountFields());
    support::sumRows(t, "SEQ", 2, "3+10+", q1::amountFields());
    support::sumRows(t, "SEQ", 99, "3+", q1::amountFields());  // no such row: nothing stored

    ASSERT_TRUE(t.locate(QStringList{"SEQ"}, QVariantList{3}));
    EXPECT_DOUBLE_EQ(t.asDouble("PREV_INICIAL"), 0.3);
    EXPECT_DOUBLE_EQ(t.asDouble("ACUMULADO"), 0.9);
    ASSERT_TRUE(t.locate(QStringList{"SEQ"}, QVariantList{2}));
    // Row 10 stored the rounded 1.005, 2.01, 3.015 (1.005 and 3.015 are held just
    // below the half but stand for the half): 1.01, 2.01, 3.02; row 2 adds the stored
    // values of 3 and 10.
    EXPECT_EQ(t.asDouble("PREV_INICIAL"), 1.31);
    EXPECT_EQ(t.asDouble("PREV_ATUAL"), 2.61);
    EXPECT_EQ(t.asDouble("ACUMULADO"), 3.92);
    EXPECT_EQ(t.recordCount(), 6);
}
