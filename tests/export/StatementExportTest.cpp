#include "export/StatementExport.h"

#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace velmora;
using velmora::ds::FieldType;

namespace {

// Two rows as a builder leaves them: a title row with null amounts and a detail row.
std::unique_ptr<ds::MemTable> sampleTable()
{
    auto t = std::make_unique<ds::MemTable>();
    t->addField({QStringLiteral("SEQ"), FieldType::Int32});
    t->addField({QStringLiteral("TITULO"), FieldType::String, 255});
    t->addField({QStringLiteral("ACUMULADO"), FieldType::Double});
    t->createDataSet();
    t->append();
    t->setValue(QStringLiteral("SEQ"), 3);
    t->setValue(QStringLiteral("TITULO"), QStringLiteral("       IMPOSTOS; \"taxas\""));
    t->post();
    t->append();
    t->setValue(QStringLiteral("SEQ"), 4);
    t->setValue(QStringLiteral("TITULO"), QStringLiteral("           1113031101 - IPTU"));
    t->setValue(QStringLiteral("ACUMULADO"), -1234567.5);
    t->post();
    return t;
}

exporting::StatementOutput sampleOutput(const ds::MemTable& table)
{
    exporting::StatementOutput s;
    s.quadro = 1;
    s.titles = {QStringLiteral("MUNICÍPIO DE TESTE"), QStringLiteral("QUADRO 1")};
    s.inicio = QDate(2025, 1, 1);
    s.fim = QDate(2025, 3, 31);
    s.tables.push_back({QStringLiteral("QUADRO1"), &table});
    return s;
}

}  // namespace

// The amounts of the text table go through the number formatter (its cases are in
// tests/platform/format); here, that the text uses the Brazilian amount mask.
TEST(StatementExport, TextAmountsInBrazilianNotation)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1234.56, "1.234,56"}, {-0.5, "-0,50"}, {0.0, "0,00"}, {-0.001, "0,00"}, {1234567.891, "1.234.567,89"}};
    for (const Case& c : cases) {
        ds::MemTable table;
        table.addField({QStringLiteral("ACUMULADO"), FieldType::Double});
        table.createDataSet();
        table.append();
        table.setValue(QStringLiteral("ACUMULADO"), c.value);
        table.post();
        const QStringList lines = exporting::toText(sampleOutput(table)).split(QLatin1Char('\n'));
        const QString expected = QString::fromUtf8(c.text);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.trimmed() == expected; }))
            << c.value;
    }
}

TEST(StatementExport, TextAlignsAmountsAndLeavesNullEmpty)
{
    auto table = sampleTable();
    const QString text = exporting::toText(sampleOutput(*table));
    EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/01/2025 a 31/03/2025 - Valores em R$ 1")));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto title = std::find_if(lines.begin(), lines.end(),
                                    [](const QString& l) { return l.contains(QStringLiteral("IMPOSTOS")); });
    ASSERT_NE(title, lines.end());
    EXPECT_FALSE(title->contains(QStringLiteral("0,00"))) << "a null amount prints nothing";
    EXPECT_TRUE(text.contains(QStringLiteral("-1.234.567,50")));
}

TEST(StatementExport, CsvForBrazilianSpreadsheets)
{
    auto table = sampleTable();
    const QByteArray csv = exporting::toCsv(sampleOutput(*table));
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    EXPECT_TRUE(text.contains(QStringLiteral("SEQ;TITULO;ACUMULADO\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("3;\"       IMPOSTOS; \"\"taxas\"\"\";\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("4;           1113031101 - IPTU;-1234567,50\r\n")));
}

TEST(StatementExport, JsonKeepsFieldOrderNumbersAndNulls)
{
    auto table = sampleTable();
    const auto doc = nlohmann::ordered_json::parse(exporting::toJson({sampleOutput(*table)}).toStdString());
    const auto& t = doc.at(0).at("tabelas").at(0);
    EXPECT_EQ(t.at("nome"), "QUADRO1");
    const auto& rows = t.at("linhas");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.at(0).at("ACUMULADO").is_null());
    EXPECT_DOUBLE_EQ(rows.at(1).at("ACUMULADO").get<double>(), -1234567.5);
    EXPECT_EQ(rows.at(1).at("SEQ").get<int>(), 4);
    std::vector<std::string> keys;
    for (auto it = rows.at(1).begin(); it != rows.at(1).end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"SEQ", "TITULO", "ACUMULADO"}));
}

TEST(StatementExport, XlsxHasOneSheetPerTableWithMoneyFormat)
{
    auto table = sampleTable();
    const QString path = velmora::testing::testTmpDir() + QStringLiteral("/export-test.xlsx");
    QFile::remove(path);
    exporting::writeXlsx({sampleOutput(*table)}, path);

    QProcess unzip;
    unzip.start(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/styles.xml")});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"QUADRO1\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("formatCode=\"#,##0.00;-#,##0.00\"")));
}

TEST(StatementExport, XlsxUnwritablePathIsAClearError)
{
    auto table = sampleTable();
    EXPECT_THROW(exporting::writeXlsx({sampleOutput(*table)}, QStringLiteral("/nonexistent-dir/x.xlsx")),
                 std::runtime_error);
}
