// The statements on journals whose amounts are of another numeric type than the demo's
// NUMERIC(15,2) (DOUBLE PRECISION, DECIMAL(18,4), INTEGER) and whose names sit in
// columns of character set NONE holding Windows-1252 bytes: every table of Quadros 1,
// 2, 3 and 5, on both journal paths, equals the NUMERIC(15,2)/WIN1252 reference row by
// row, field by field, to the cent.
#include "JournalFixture.h"
#include "TempDatabase.h"
#include "platform/firebird/Firebird.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "suitedb/DemoGenerator.h"
#include "suitedb/SuiteDatabase.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::statements;

namespace {

// The demo's journal (same seed, so the same rows in every database): amounts and names
// come from its generator.
void fill(fb::Attachment& att, const QString& amountType)
{
    QString script = suitedb::schemaScript();
    if (!amountType.isEmpty())
        script.replace(QRegularExpression(QStringLiteral("\\b(DEBIT|CREDI)(\\s+)NUMERIC\\(15,2\\)")),
                       QStringLiteral("\\1 ") + amountType);
    // The name columns the statements print, in character set NONE: the generator's
    // accented names reach them as Windows-1252 bytes, as the suite's connections wrote.
    if (!amountType.isEmpty())
        script.replace(
            QRegularExpression(QStringLiteral("\\b(NOME|NOMRE|FONGRUPODESC|VINCODIGONOME)(\\s+)VARCHAR\\((\\d+)\\)")),
            QStringLiteral("\\1 VARCHAR(\\3) CHARACTER SET NONE"));
    fb::executeScript(att, script);
    suitedb::DemoOptions options;
    options.journalRows = suitedb::minimumJournalRows() + 400;
    suitedb::generateDemo(att, options);
}

std::unique_ptr<velmora::testing::TempDatabase> database(const QString& stem, const QString& amountType)
{
    auto db = std::make_unique<velmora::testing::TempDatabase>(stem);
    fill(db->att(), amountType);
    return db;
}

QStringList fieldNames(const ds::MemTable& t)
{
    QStringList names;
    for (const auto& f : t.fields())
        names << f.name;
    return names;
}

// Every table of every statement for the first half year, in thousands and in reais.
void expectSameStatements(fb::Attachment& reference, fb::Attachment& variant)
{
    for (const StatementDef& def : statementRegistry()) {
        for (const JournalPath path : {JournalPath::OneScan, JournalPath::Literal}) {
            for (const int divisor : {1, 1000}) {
                QuadroParams params{QDate(2025, 1, 1), QDate(2025, 6, 30), divisor};
                params.path = path;
                const StatementTables expected = buildStatement(reference, def, params);
                const StatementTables actual = buildStatement(variant, def, params);
                for (const auto& [name, table] : expected.entries()) {
                    SCOPED_TRACE(QStringLiteral("Quadro %1, %2, %3, R$ %4")
                                     .arg(def.numero)
                                     .arg(name, path == JournalPath::OneScan ? QStringLiteral("one scan")
                                                                             : QStringLiteral("literal"))
                                     .arg(divisor)
                                     .toStdString());
                    const ds::MemTable& got = actual.table(name);
                    ASSERT_EQ(got.recordCount(), table->recordCount());
                    ASSERT_GT(table->recordCount(), 0);
                    const QStringList fields = fieldNames(*table);
                    for (int i = 0; i < table->recordCount(); ++i)
                        EXPECT_EQ(fixture::describeRow(got, i, fields), fixture::describeRow(*table, i, fields))
                            << "row " << i + 1;
                }
            }
        }
    }
}

class AmountTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { reference_ = database(QStringLiteral("tipos-referencia"), QString()); }
    static void TearDownTestSuite() { reference_.reset(); }
    static std::unique_ptr<velmora::testing::TempDatabase> reference_;
};

std::unique_ptr<velmora::testing::TempDatabase> AmountTypes::reference_;

TEST_F(AmountTypes, DoublePrecisionAmountsMakeTheSameStatements)
{
    const auto variant = database(QStringLiteral("tipos-double"), QStringLiteral("DOUBLE PRECISION"));
    expectSameStatements(reference_->att(), variant->att());
}

TEST_F(AmountTypes, FourDecimalPlacesMakeTheSameStatements)
{
    const auto variant = database(QStringLiteral("tipos-decimal"), QStringLiteral("DECIMAL(18,4)"));
    expectSameStatements(reference_->att(), variant->att());
}

// Last: the reference's amounts are then made whole, as the INTEGER columns hold them.
TEST_F(AmountTypes, IntegerAmountsMakeTheSameStatements)
{
    const auto variant = database(QStringLiteral("tipos-integer"), QStringLiteral("INTEGER"));
    reference_->att().execute(
        QStringLiteral("UPDATE CONDIA_TCE SET DEBIT = CAST(DEBIT AS INTEGER), CREDI = CAST(CREDI AS INTEGER)"));
    expectSameStatements(reference_->att(), variant->att());
}

// The accented names read back from the NONE columns as the suite wrote them ("ADMINISTRAÇÃO GERAL").
TEST_F(AmountTypes, NamesInNoneColumnsReadAsTheSuiteWroteThem)
{
    const auto variant = database(QStringLiteral("tipos-nomes"), QStringLiteral("DOUBLE PRECISION"));
    const QString sql = QStringLiteral("SELECT NOME FROM TABSUBFUNCAO ORDER BY SUBFUNCAO");
    const std::vector<fb::Row> expected = reference_->att().query(sql);
    const std::vector<fb::Row> actual = variant->att().query(sql);
    ASSERT_EQ(actual.size(), expected.size());
    bool accented = false;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].toString(QStringLiteral("NOME")), expected[i].toString(QStringLiteral("NOME")));
        accented = accented || expected[i].toString(QStringLiteral("NOME")).contains(QChar(0xC7));  // Ç
    }
    EXPECT_TRUE(accented) << "the fixture has an accented name";
    // Stored as one byte per character, as a WIN1252 connection writes them.
    const auto bytes = variant->att().queryOne(
        QStringLiteral("SELECT CAST(NOME AS VARCHAR(70) CHARACTER SET OCTETS) AS B FROM TABSUBFUNCAO WHERE NOME = ?"),
        {QStringLiteral("ATENÇÃO BÁSICA")});
    ASSERT_TRUE(bytes.has_value()) << "a parameter compared with a NONE column finds the name";
    EXPECT_EQ(std::get<fb::Binary>((*bytes)[QStringLiteral("B")]).bytes, QByteArray("ATEN\xC7\xC3O B\xC1SICA"));
}

}  // namespace
