/*
 * Exercises the INI reader and writer through its public calls: text goes in by fromBytes or load,
 * is queried with readString and keys, changed with writeString, and comes out by toBytes or save.
 * The writing tests compare complete output bytes, so a comment, blank line, indentation or line
 * ending that shifts counts as a failure. Several tests parse the same constant sample into an
 * object of their own, so one test's writes never reach another. The last test covers toInteger,
 * which returns a number or throws a ConversionError with a Portuguese message.
 */
#include "config/IniFile.h"
#include "platform/error/Error.h"

#include "TempDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using velmora::config::IniFile;

namespace {

// The sample packs the awkward cases together: CRLF endings, an indented key, a quoted path ending
// in a backslash, a comment between two sections and two blank lines before the last one. The
// complete text expected in the new-key test repeats these bytes, so a change here must be carried
// over there.
const QByteArray kArquivo = "; settings of the suite\r\n"
                            "[VORN]\r\n"
                            "Ano=2025\r\n"
                            "  Servidor = SRV \r\n"
                            "Caminho_Base_Dados=\"C:\\VORN_8\\CIDADE\\\"\r\n"
                            "\r\n"
                            "; photos live elsewhere\r\n"
                            "[ardiven]\r\n"
                            "QUADRO2=S\r\n"
                            "\r\n"
                            "\r\n"
                            "[analytics]\r\n"
                            "id=G-1\r\n";

}  // namespace

TEST(IniFile, SectionsAndKeysIgnoreLetterCase)
{
    const IniFile ini = IniFile::fromBytes(kArquivo);
    struct Caso {
        const char* secao;
        const char* chave;
        const char* esperado;
    };
    const Caso casos[] = {
        {"VORN", "Ano", "2025"},
        {"vorn", "ANO", "2025"},
        {"Vorn", "servidor", "SRV"},                             // blanks around key and value
        {"VORN", "Caminho_Base_Dados", "C:\\VORN_8\\CIDADE\\"},  // enclosing quotes removed
        {"ARDIVEN", "quadro2", "S"},
        {"VORN", "QUADRO2", "padrão"},  // key of another section
        {"NADA", "Ano", "padrão"},
        {"VORN", "Inexistente", "padrão"},
    };
    // The default is a visible text, not an empty one, so a miss cannot be mistaken for a key
    // whose value is empty.
    for (const Caso& c : casos)
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.secao), QString::fromUtf8(c.chave), QStringLiteral("padrão")),
                  QString::fromUtf8(c.esperado))
            << c.secao << "/" << c.chave;
    // Keys come back in file order and in the file's own spelling, without the indentation of
    // Servidor.
    EXPECT_EQ(ini.keys(QStringLiteral("vorn")),
              (QStringList{QStringLiteral("Ano"), QStringLiteral("Servidor"), QStringLiteral("Caminho_Base_Dados")}));
}

TEST(IniFile, WritingAKeyChangesOnlyItsValue)
{
    IniFile ini = IniFile::fromBytes(kArquivo);
    // The key is asked for as ANO but must stay Ano in the file, because the expected bytes differ
    // in the value alone.
    ini.writeString(QStringLiteral("vorn"), QStringLiteral("ANO"), QStringLiteral("2026"));
    QByteArray esperado = kArquivo;
    esperado.replace("Ano=2025", "Ano=2026");
    EXPECT_EQ(ini.toBytes(), esperado);

    // A value with blanks around the equals sign keeps what stands before it.
    ini.writeString(QStringLiteral("VORN"), QStringLiteral("servidor"), QStringLiteral("OUTRO"));
    // The blanks after the equals sign and at the end of the line belong to the old value and go
    // with it.
    esperado.replace("  Servidor = SRV ", "  Servidor =OUTRO");
    EXPECT_EQ(ini.toBytes(), esperado);
}

TEST(IniFile, NewKeyGoesAtTheEndOfItsSectionAndNewSectionAtTheEnd)
{
    IniFile ini = IniFile::fromBytes(kArquivo);
    ini.writeString(QStringLiteral("ARDIVEN"), QStringLiteral("Novo"), QStringLiteral("1"));
    // DLL has to land right after the last key of VORN, before the blank line and the comment.
    // Appending it just above [ardiven] would cut that comment off from the section it introduces.
    ini.writeString(QStringLiteral("VORN"), QStringLiteral("DLL"), QStringLiteral("x"));
    ini.writeString(QStringLiteral("Velmora"), QStringLiteral("Usuario_Banco"), QStringLiteral("ANA"));
    const QByteArray esperado = "; settings of the suite\r\n"
                                "[VORN]\r\n"
                                "Ano=2025\r\n"
                                "  Servidor = SRV \r\n"
                                "Caminho_Base_Dados=\"C:\\VORN_8\\CIDADE\\\"\r\n"
                                "DLL=x\r\n"
                                "\r\n"
                                "; photos live elsewhere\r\n"
                                "[ardiven]\r\n"
                                "QUADRO2=S\r\n"
                                "Novo=1\r\n"
                                "\r\n"
                                "\r\n"
                                "[analytics]\r\n"
                                "id=G-1\r\n"
                                "\r\n"
                                "[Velmora]\r\n"
                                "Usuario_Banco=ANA\r\n";
    EXPECT_EQ(ini.toBytes(), esperado);
    EXPECT_EQ(ini.readString(QStringLiteral("VELMORA"), QStringLiteral("usuario_banco")), QStringLiteral("ANA"));
}

TEST(IniFile, EmptyFileAndLastLineWithoutLineEnding)
{
    IniFile vazio;
    // There is no existing line to take an ending from, so the result uses a plain LF.
    vazio.writeString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2025"));
    EXPECT_EQ(vazio.toBytes(), QByteArray("[VORN]\nAno=2025\n"));

    // The last line has to be closed first, or the file would read Ano=2025Servidor=S1.
    IniFile ini = IniFile::fromBytes("[VORN]\nAno=2025");
    ini.writeString(QStringLiteral("VORN"), QStringLiteral("Servidor"), QStringLiteral("S1"));
    EXPECT_EQ(ini.toBytes(), QByteArray("[VORN]\nAno=2025\nServidor=S1\n"));
}

TEST(IniFile, Win1252FileStaysWin1252)
{
    // "Configuração" and the euro sign as the Windows suite writes them.
    const QByteArray bytes = "[VORN]\r\nNome=Configura\xE7\xE3o \x80\r\n";
    // The byte E7 followed by E3 is not valid UTF-8, which is what marks this content as
    // Windows-1252.
    IniFile ini = IniFile::fromBytes(bytes);
    EXPECT_TRUE(ini.isWin1252());
    EXPECT_EQ(ini.readString(QStringLiteral("VORN"), QStringLiteral("Nome")), QStringLiteral("Configuração €"));
    ini.writeString(QStringLiteral("VORN"), QStringLiteral("Outro"), QStringLiteral("Saúde"));
    // The literal is split after \xFA because a hex escape swallows every hex digit that follows
    // it, and both letters of "de" are hex digits.
    EXPECT_EQ(ini.toBytes(), QByteArray("[VORN]\r\nNome=Configura\xE7\xE3o \x80\r\nOutro=Sa\xFA"
                                        "de\r\n"));

    const IniFile utf8 = IniFile::fromBytes("[VORN]\nNome=Saúde\n");
    EXPECT_FALSE(utf8.isWin1252());
    EXPECT_EQ(utf8.readString(QStringLiteral("VORN"), QStringLiteral("Nome")), QStringLiteral("Saúde"));
}

TEST(IniFile, RejectsWhatWouldBreakTheFile)
{
    IniFile ini = IniFile::fromBytes(kArquivo);
    // A line break inside a value would start a new line in the file, and A=B with value 1 would
    // be written as A=B=1, which no longer shows where the key ends.
    EXPECT_THROW(ini.writeString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("20\n25")),
                 velmora::Error);
    EXPECT_THROW(ini.writeString(QStringLiteral("VORN"), QStringLiteral("A=B"), QStringLiteral("1")), velmora::Error);
    EXPECT_EQ(ini.toBytes(), kArquivo);
}

TEST(IniFile, SaveAndLoadFromDisk)
{
    QTemporaryDir pasta(velmora::testing::testTmpDir() + QStringLiteral("/inifile-XXXXXX"));
    ASSERT_TRUE(pasta.isValid());
    const QString caminho = pasta.path() + QStringLiteral("/Vorn.ini");
    // The file does not exist yet: load gives an empty configuration instead of failing, so the
    // default is returned.
    EXPECT_EQ(IniFile::load(caminho).readString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2005")),
              QStringLiteral("2005"));

    IniFile ini = IniFile::fromBytes(kArquivo);
    ini.writeString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2030"));
    ini.save(caminho);
    const IniFile lido = IniFile::load(caminho);
    EXPECT_EQ(lido.toBytes(), ini.toBytes());
    EXPECT_EQ(lido.readString(QStringLiteral("VORN"), QStringLiteral("Ano")), QStringLiteral("2030"));
}

TEST(IniFile, IntegerValueOrConversionErrorInPortuguese)
{
    EXPECT_EQ(velmora::config::toInteger(QStringLiteral("2025")), 2025);
    EXPECT_EQ(velmora::config::toInteger(QStringLiteral(" -3 ")), -3);
    try {
        velmora::config::toInteger(QStringLiteral("abc"));
        // FAIL returns from the test at once, so a missing exception cannot pass unnoticed.
        FAIL() << "no error";
    } catch (const velmora::ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' não é um valor inteiro válido"));
    }
    EXPECT_THROW(velmora::config::toInteger(QString()), velmora::ConversionError);
    // Leading digits are not enough: 20x5 must not become 20.
    EXPECT_THROW(velmora::config::toInteger(QStringLiteral("20x5")), velmora::ConversionError);
}
