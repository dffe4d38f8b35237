/*
 * Checks how the key QUADRO2 in section [ARDIVEN] of an ini file turns into a Quadro2Forecast and
 * back. The first test parses bytes in memory: a missing or empty key and O give PorOrcamento, C
 * and other text PorCronograma. The second works on a real file, passing the loaded value straight
 * back to the save and comparing the bytes, then saves the other choice.
 */
#include "statements/Quadro2Option.h"
#include "TempDatabase.h"
#include "config/IniFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::statements;

TEST(Quadro2Option, ReadingTheKey)
{
    struct Case {
        const char* what;
        QByteArray file;
        Quadro2Forecast want;
    };
    const Case cases[] = {
        {"missing file content", "", Quadro2Forecast::PorOrcamento},
        {"missing key", "[ARDIVEN]\r\nOUTRA=1\r\n", Quadro2Forecast::PorOrcamento},
        {"empty value", "[ARDIVEN]\r\nQUADRO2=\r\n", Quadro2Forecast::PorOrcamento},
        {"O", "[ARDIVEN]\r\nQUADRO2=O\r\n", Quadro2Forecast::PorOrcamento},
        {"C", "[ARDIVEN]\r\nQUADRO2=C\r\n", Quadro2Forecast::PorCronograma},
        {"any other value", "[ARDIVEN]\r\nQUADRO2=X\r\n", Quadro2Forecast::PorCronograma},
        {"names in other letter case", "[ardiven]\r\nquadro2=C\r\n", Quadro2Forecast::PorCronograma},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readQuadro2Option(config::IniFile::fromBytes(c.file)), c.want);
    }
}

TEST(Quadro2Option, SavingWritesOorCAndKeepsTheRestOfTheFile)
{
    const QString path = QDir(velmora::testing::testTmpDir()).filePath(QStringLiteral("quadro2_option_Vorn.ini"));
    const QByteArray before = "; instalação\r\n[VORN]\r\nAno=2025\r\n\r\n[ARDIVEN]\r\nQUADRO2=X\r\nOUTRA=1\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(before);
    }
    // "X" shows the collection schedule; leaving the dialog then stores "C".
    EXPECT_EQ(loadQuadro2Option(path), Quadro2Forecast::PorCronograma);
    saveQuadro2Option(path, loadQuadro2Option(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray after = f.readAll();
    f.close();
    // The expected file is the old bytes with one letter changed, so a lost comment, blank line or
    // CRLF fails the comparison.
    QByteArray expected = before;
    expected.replace("QUADRO2=X", "QUADRO2=C");
    EXPECT_EQ(after, expected);

    saveQuadro2Option(path, Quadro2Forecast::PorOrcamento);
    EXPECT_EQ(loadQuadro2Option(path), Quadro2Forecast::PorOrcamento);
    // Reads the raw text as well, since the enum alone would look the same for an empty or missing
    // key as for O.
    EXPECT_EQ(config::IniFile::load(path).readString(QStringLiteral("ARDIVEN"), QStringLiteral("QUADRO2")),
              QStringLiteral("O"));
    QFile::remove(path);
}
