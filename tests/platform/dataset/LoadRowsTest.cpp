/*
 * Checks how the rows of a query fill a MemTable through loadRows. Both tests load the same two
 * rows: first into a table without fields, which takes them from the columns, then into a table
 * whose fields already exist and stay as they are.
 */
#include "platform/dataset/QueryRows.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

namespace velmora::ds {
namespace {

// Values match the names by position, and both rows share one name list. std::monostate stands for
// NULL.
std::vector<fb::Row> queryResult()
{
    auto names = std::make_shared<const std::vector<QString>>(
        std::vector<QString>{"QUADRO", "RECEITA", "VALOR", "DATA", "SEMPRE_NULO", "PK_GRANDE", "ATIVO", "FOTO"});
    std::vector<fb::Row> rows;
    // The decimal is 123450 with exponent -2, that is 1234.50. The next row gives the same column
    // as a double.
    rows.push_back({names,
                    {std::int32_t(1), QStringLiteral("1.1.2"), fb::Decimal{123450, -2}, QDate(2025, 1, 31),
                     std::monostate{}, std::int64_t(-5), true, fb::Binary{QByteArray("\x01\x02", 2)}}});
    rows.push_back({names,
                    {std::monostate{}, QStringLiteral("Conceição"), 0.5, std::monostate{}, std::monostate{},
                     std::int64_t(7), false, std::monostate{}}});
    return rows;
}

TEST(LoadRows, DefinesFieldsFromTheColumnsWhenTheTableHasNone)
{
    MemTable t;
    loadRows(t, queryResult());
    ASSERT_TRUE(t.isActive());
    // SEMPRE_NULO has no value in either row to take a type from and becomes String; VALOR becomes
    // Double.
    const std::vector<std::pair<QString, FieldType>> expected = {
        {"QUADRO", FieldType::Int32},  {"RECEITA", FieldType::String},     {"VALOR", FieldType::Double},
        {"DATA", FieldType::Date},     {"SEMPRE_NULO", FieldType::String}, {"PK_GRANDE", FieldType::Int64},
        {"ATIVO", FieldType::Boolean}, {"FOTO", FieldType::Blob},
    };
    // Must stop the test on a mismatch, because the loop below indexes fields() up to the expected
    // size.
    ASSERT_EQ(t.fieldCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(t.fields()[i].name, expected[i].first);
        EXPECT_EQ(t.fields()[i].type, expected[i].second) << expected[i].first.toStdString();
    }
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_DOUBLE_EQ(t.asDouble("VALOR"), 1234.50);
    EXPECT_EQ(t.value("DATA").toDate(), QDate(2025, 1, 31));
    EXPECT_EQ(t.value("FOTO").toByteArray(), QByteArray("\x01\x02", 2));
    t.next();
    EXPECT_TRUE(t.isNull("QUADRO"));
    EXPECT_EQ(t.asString("RECEITA"), QStringLiteral("Conceição"));
    // The sum covers both rows, 1234.50 + 0.5, although the cursor now stands on the second.
    EXPECT_DOUBLE_EQ(t.sum("VALOR"), 1235.0);
    EXPECT_EQ(t.changeCount(), 0) << "loaded rows are original data, not changes";
}

TEST(LoadRows, FillsExistingFieldsByColumnName)
{
    MemTable t;
    // The lower-case name still matches the column VALOR, so matching ignores case.
    t.addField({"valor", FieldType::Double});
    t.addField({"RECEITA", FieldType::String, 3});
    t.addField({"EXTRA", FieldType::Int32});
    t.createDataSet();
    loadRows(t, queryResult());
    // Columns without a field of their own, such as QUADRO, are dropped and add none.
    ASSERT_EQ(t.fieldCount(), 3);
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_DOUBLE_EQ(t.asDouble("VALOR"), 1234.50);
    EXPECT_EQ(t.asString("RECEITA"), "1.1") << "cut at the field size";
    EXPECT_TRUE(t.isNull("EXTRA"));
}

}  // namespace
}  // namespace velmora::ds
