// The Quadro 2 option dialog reads the settings file when it opens and writes the
// choice back with "Sair", leaving the rest of the file as it was; a file that cannot
// be written never keeps the dialog open.
#include "desktop/Quadro2OptionDialog.h"

#include "TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::desktop;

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
        Quadro2OptionDialog dialog({{path}, path});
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

// A read-only installation: the user is told, the dialog closes by each way out, and
// the choice holds for the rest of the run.
TEST(Quadro2OptionDialog, ClosesWhenTheChoiceCannotBeSaved)
{
    QTemporaryDir dir(velmora::testing::testTmpDir() + QStringLiteral("/q2ro-XXXXXX"));
    const QString sistema = writeIni(dir, "[ARDIVEN]\nQUADRO2=O\n");
    // The writable file lies under a plain file: neither it nor its folder can be made.
    const QString impossivel = sistema + QStringLiteral("/velmora/VORN.INI");
    const velmora::config::SettingsFiles arquivos{{impossivel, sistema}, impossivel};

    enum class Saida { Sair, Esc, Fechar };
    for (const Saida saida : {Saida::Sair, Saida::Esc, Saida::Fechar}) {
        SCOPED_TRACE(int(saida));
        Quadro2OptionDialog dialog(arquivos);
        QStringList avisos;
        dialog.avisa = [&avisos](const QString& texto) { avisos << texto; };
        dialog.show();
        dialog.porCronograma()->setChecked(true);
        if (saida == Saida::Sair)
            dialog.sair();
        else if (saida == Saida::Esc) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &esc);
        } else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos[0].contains(QStringLiteral("Não foi possível gravar"))) << avisos[0].toStdString();
        EXPECT_EQ(read(sistema), QByteArray("[ARDIVEN]\nQUADRO2=O\n")) << "the system's file is never written";

        Quadro2OptionDialog depois(arquivos);
        EXPECT_TRUE(depois.porCronograma()->isChecked()) << "the unsaved choice holds until the program ends";
    }

    // Once a save goes through, the file speaks again.
    const QString usuario = dir.filePath(QStringLiteral("usuario/velmora/VORN.INI"));
    {
        Quadro2OptionDialog dialog({{usuario, sistema}, usuario});
        dialog.porOrcamento()->setChecked(true);
        dialog.sair();
    }
    EXPECT_TRUE(read(usuario).contains("QUADRO2=O"));
    Quadro2OptionDialog dialog({{impossivel, sistema}, impossivel});
    EXPECT_TRUE(dialog.porOrcamento()->isChecked());
}

}  // namespace
