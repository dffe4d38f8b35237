// The Quadro 2 option dialog reads the settings file when it opens and writes the
// choice back with "Sair", leaving the rest of the file as it was.
#include "statements/forms/Quadro2OptionDialog.h"

#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::statements;

namespace {

QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("VORN.INI"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(Quadro2OptionDialog, ShowsTheStoredOptionAndSairWritesTheChoice)
{
    const struct {
        QByteArray stored;
        bool cronograma;     // selected when the dialog opens
        bool choose;         // then pick the other item
        QByteArray written;  // value after "Sair"
    } casos[] = {
        {"[ARDIVEN]\r\nQUADRO2=O\r\n", false, false, "QUADRO2=O"},
        {"[ARDIVEN]\r\nQUADRO2=X\r\n", true, false, "QUADRO2=C"},  // any other value: schedule; stored back as C
        {"[VORN]\r\nAno=2025\r\n", false, true, "QUADRO2=C"},      // missing: budget; the user picks the schedule
        {"[ARDIVEN]\r\nQUADRO2=\r\n", false, false, "QUADRO2=O"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.stored.toStdString());
        QTemporaryDir dir(velmora::testing::testTmpDir() + QStringLiteral("/q2-XXXXXX"));
        const QString path = writeIni(dir, c.stored);
        Quadro2OptionDialog dialog(path);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parâmetros"));
        EXPECT_EQ(dialog.porCronograma()->isChecked(), c.cronograma);
        if (c.choose)
            (c.cronograma ? dialog.porOrcamento() : dialog.porCronograma())->setChecked(true);
        dialog.sair();
        const QByteArray after = read(path);
        EXPECT_TRUE(after.contains(c.written)) << after.toStdString();
        if (c.stored.contains("Ano=2025"))
            EXPECT_TRUE(after.contains("Ano=2025")) << "the rest of the file stays";
    }
}

}  // namespace
