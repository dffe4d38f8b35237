/*
 * Exercises how the program finds its settings: the folder that holds VORN.INI, the per-user copy
 * made under terminal services, and the layered files whose keys override one another. The fixture
 * builds an installation tree in a temporary folder and describes it in a FolderEnvironment, so
 * resolveConfigFolder() works on real files without touching the user's own. Tests of userFolder()
 * and settingsFiles() only compare path strings, which lets Windows paths be checked on another
 * system. One test sets VELMORA_HOME for the whole process and must unset it before the next one
 * runs.
 */
#include "config/ConfigFolder.h"
#include "config/DatabasePaths.h"
#include "config/IniFile.h"

#include "TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::config;

namespace {

// Replaces whatever the file held, since WriteOnly truncates, and writes the bytes unchanged, so
// CRLF stays CRLF. The path must contain a "/", because the part before the last one is created as
// the folder. A failed ASSERT leaves only this helper, not the calling test.
void escreve(const QString& caminho, const QByteArray& conteudo)
{
    QDir().mkpath(caminho.left(caminho.lastIndexOf(QLatin1Char('/'))));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A missing file and an empty one both give an empty array, so comparing with non-empty content
// also proves that the file exists.
QByteArray le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a new fixture object, hence its own temporary tree, which is deleted when the
// object goes. No per-user copy survives into the next test.
class ConfigFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // The folder ends in "/" because the tests append the file name directly. Its parent, "Sao
        // Paulo", has a space so that the change to "Sao_Paulo" can be seen.
        amb_.pastaExecutavel = tmp_.path() + QStringLiteral("/Tavrena/Sao Paulo/EXES/");
        amb_.appData = tmp_.path() + QStringLiteral("/appdata");
        amb_.separador = QStringLiteral("/");
        QDir().mkpath(amb_.pastaExecutavel);
    }
    // The folder expected for the user; meio is the optional city level and brings its own
    // trailing "/".
    QString porUsuario(const QString& meio = {}) const
    {
        return amb_.appData + QStringLiteral("/Tavrena/") + meio + QStringLiteral("VORN_8/");
    }

    QTemporaryDir tmp_{velmora::testing::testTmpDir() + QStringLiteral("/pasta-XXXXXX")};
    FolderEnvironment amb_;
};

}  // namespace

// Three ways for the switch to be off: the key is absent, it says N, or there is no file. Each one
// answers the executable folder itself.
TEST_F(ConfigFolderTest, WithoutTerminalServicesTheExecutableFolder)
{
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"), "[VORN]\nAno=2025\n");
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), amb_.pastaExecutavel);
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"), "[VORN]\nTERMINAL_SERVICES=N\n");
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), amb_.pastaExecutavel);
    // No settings file at all.
    QFile::remove(amb_.pastaExecutavel + QStringLiteral("VORN.INI"));
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), amb_.pastaExecutavel);
}

TEST_F(ConfigFolderTest, TerminalServicesCopiesOnceAndNeverOverwrites)
{
    // The spaces around S are deliberate: the value must still count as S.
    const QByteArray original = "[VORN]\nTERMINAL_SERVICES= S \nAno=2025\n";
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"), original);

    // First run: the per-user folder is made and receives a copy.
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), porUsuario());
    EXPECT_EQ(le(porUsuario() + QStringLiteral("VORN.INI")), original);

    // The user's copy changes; neither a later run nor a forced copy overwrites it.
    const QByteArray doUsuario = "[VORN]\nAno=2030\n";
    // The user's copy no longer has TERMINAL_SERVICES, yet the calls below still answer the
    // per-user folder. The switch is therefore read from the file beside the executable and not
    // from the copy.
    escreve(porUsuario() + QStringLiteral("VORN.INI"), doUsuario);
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), porUsuario());
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), true), porUsuario());
    EXPECT_EQ(le(porUsuario() + QStringLiteral("VORN.INI")), doUsuario);
}

// The city level appears only when something turns it on, either the install key or a matching
// domain. TERMINAL_SERVICES=S alone gives the folder without it, as the last expectation shows.
TEST_F(ConfigFolderTest, CityFolderFromTheParentOfTheExecutableFolder)
{
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"),
            "[VORN]\nTERMINAL_SERVICES=S\nTERMINAL_SERVICES_INSTALL_TAVRENA_CIDADE_VORN_EXES=S\n");
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), porUsuario(QStringLiteral("Sao_Paulo/")));

    // The maker's own domain turns it on too; an empty setting never matches.
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"),
            "[VORN]\nTERMINAL_SERVICES=S\n[Velmora]\nDominio_Fabricante=tavrena\n");
    // Spaces and letter case are ignored in the comparison, so " Tavrena " matches "tavrena".
    amb_.userDomain = QStringLiteral(" Tavrena ");
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), porUsuario(QStringLiteral("Sao_Paulo/")));
    amb_.userDomain = QStringLiteral("OUTRO");
    EXPECT_EQ(resolveConfigFolder(amb_, QStringLiteral("VORN.INI"), false), porUsuario());
}

TEST_F(ConfigFolderTest, NoPerUserBaseOrFailureFallsBackToTheExecutableFolder)
{
    escreve(amb_.pastaExecutavel + QStringLiteral("VORN.INI"), "[VORN]\nTERMINAL_SERVICES=S\n");
    FolderEnvironment semBase = amb_;
    // A base of blanks counts as none; otherwise the folder would be built under a name made of
    // spaces.
    semBase.appData = QStringLiteral("  ");
    EXPECT_EQ(resolveConfigFolder(semBase, QStringLiteral("VORN.INI"), false), amb_.pastaExecutavel);

    // A plain file where the per-user folder should be made.
    escreve(tmp_.path() + QStringLiteral("/bloqueado"), "x");
    FolderEnvironment bloqueado = amb_;
    bloqueado.appData = tmp_.path() + QStringLiteral("/bloqueado");
    // The failure to create the folder must not reach the caller as an error: the program goes on
    // with the settings beside the executable.
    EXPECT_EQ(resolveConfigFolder(bloqueado, QStringLiteral("VORN.INI"), false), amb_.pastaExecutavel);
}

TEST(PastaPorUsuario, WindowsPathsAsTheSuiteBuildsThem)
{
    FolderEnvironment amb;
    amb.pastaExecutavel = QStringLiteral("C:\\Tavrena\\Sao Paulo\\EXES\\");
    amb.appData = QStringLiteral("C:\\Users\\ana\\AppData\\Roaming");
    amb.separador = QStringLiteral("\\");
    // The company level comes from the executable's path or a fixed name, and the answer keeps a
    // trailing separator so that a file name can be appended.
    EXPECT_EQ(userFolder(amb, false, {}), QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Tavrena\\VORN_8\\"));
    EXPECT_EQ(userFolder(amb, true, {}),
              QStringLiteral("C:\\Users\\ana\\AppData\\Roaming\\Tavrena\\Sao_Paulo\\VORN_8\\"));
    // An APPDATA written with "/" uses "/".
    amb.appData = QStringLiteral("C:/Users/ana");
    EXPECT_EQ(userFolder(amb, false, {}), QStringLiteral("C:/Users/ana/Tavrena/VORN_8/"));
    // Too short a folder for a parent: no city folder.
    amb.pastaExecutavel = QStringLiteral("C:\\");
    // The city level is asked for here too, but it is left out instead of giving an empty level or
    // an error.
    EXPECT_EQ(userFolder(amb, true, {}), QStringLiteral("C:/Users/ana/Tavrena/VORN_8/"));
}

TEST(databasePath, ReadsTheSettingsFileOfVelmoraHome)
{
    QTemporaryDir tmp(velmora::testing::testTmpDir() + QStringLiteral("/home-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    // Written as the Windows suite names it; looked up without regard to case.
    escreve(tmp.path() + QStringLiteral("/VORN.INI"),
            "[vorn]\r\nano=2025\r\ncaminho_base_dados=" + tmp.path().toUtf8() + "/dados/\r\n");
    qputenv("VELMORA_HOME", tmp.path().toUtf8());
    EXPECT_EQ(executableFolder(), tmp.path() + QStringLiteral("/"));
    EXPECT_EQ(settingsFile(), tmp.path() + QStringLiteral("/VORN.INI"));
    // The file names no server, so the path carries no host prefix. Code B takes the year as it
    // stands, 2025, and BA the year before, 2024.
    EXPECT_EQ(databasePath(QStringLiteral("B")) + QStringLiteral("VORN2025.FDB"),
              tmp.path() + QStringLiteral("/dados/ARQ2025/VORN2025.FDB"));
    EXPECT_EQ(databasePath(QStringLiteral("BA")), tmp.path() + QStringLiteral("/dados/ARQ2024/"));
    // The variable belongs to the process, so leaving it set would send later tests to a deleted
    // folder. The assert on the temporary folder stands before qputenv, and the expectations after
    // it do not leave the test.
    qunsetenv("VELMORA_HOME");
}

TEST(moduleName, ExecutableNameInLowerCase)
{
    // This is the name of the test's own executable, so renaming the build target breaks the
    // expectation.
    EXPECT_EQ(moduleName(), QStringLiteral("config_folder_test"));
}

// The paths need not exist, as only the lists are compared. Without a home folder the two shared
// files can still be read, but the file to write is empty.
TEST(SettingsFiles, TheLayersAndTheOneFileWritten)
{
    const QString prog = QStringLiteral("/opt/velmora/bin/");
    const QString etc = QStringLiteral("/etc/velmora/VORN.INI");
    const struct {
        const char* caso;
        QString velmoraHome, xdg, home;
        QStringList leitura;  // strongest first
        QString gravacao;
    } casos[] = {
        {"XDG_CONFIG_HOME set",
         {},
         QStringLiteral("/x/cfg"),
         QStringLiteral("/home/ana"),
         {QStringLiteral("/x/cfg/velmora/VORN.INI"), etc, prog + QStringLiteral("VORN.INI")},
         QStringLiteral("/x/cfg/velmora/VORN.INI")},
        {"default ~/.config",
         {},
         {},
         QStringLiteral("/home/ana/"),
         {QStringLiteral("/home/ana/.config/velmora/VORN.INI"), etc, prog + QStringLiteral("VORN.INI")},
         QStringLiteral("/home/ana/.config/velmora/VORN.INI")},
        {"a relative XDG_CONFIG_HOME is ignored",
         {},
         QStringLiteral("cfg"),
         QStringLiteral("/home/ana"),
         {QStringLiteral("/home/ana/.config/velmora/VORN.INI"), etc, prog + QStringLiteral("VORN.INI")},
         QStringLiteral("/home/ana/.config/velmora/VORN.INI")},
        {"no home: nothing written", {}, {}, {}, {etc, prog + QStringLiteral("VORN.INI")}, {}},
        {"VELMORA_HOME is the only file",
         QStringLiteral("/srv/vh"),
         QStringLiteral("/x/cfg"),
         QStringLiteral("/home/ana"),
         {prog + QStringLiteral("VORN.INI")},
         prog + QStringLiteral("VORN.INI")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        SettingsEnvironment amb;
        amb.velmoraHome = c.velmoraHome;
        amb.xdgConfigHome = c.xdg;
        amb.home = c.home;
        // VELMORA_HOME acts only as a switch in this function: /srv/vh appears in no expected
        // path, and the single file comes from pastaPrograma.
        amb.pastaPrograma = prog;  // with VELMORA_HOME set, configFolder answers that folder
        const SettingsFiles a = settingsFiles(amb);
        EXPECT_EQ(a.leitura, c.leitura);
        EXPECT_EQ(a.gravacao, c.gravacao);
    }
}

// The three files overlap on purpose. Ano is in two of them, and Servidor and the database path
// are in one each, so every lookup shows which file answered.
TEST(SettingsFiles, EachKeyFromTheStrongestFileAndOnlyTheUsersFileWritten)
{
    QTemporaryDir tmp(velmora::testing::testTmpDir() + QStringLiteral("/camadas-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    const QString usuario = tmp.path() + QStringLiteral("/cfg/velmora/VORN.INI");
    const QString sistema = tmp.path() + QStringLiteral("/etc/VORN.INI");
    const QString programa = tmp.path() + QStringLiteral("/bin/Vorn.ini");
    const QByteArray doSistema = "[VORN]\r\nAno=2025\r\nServidor=srv\r\n";
    escreve(sistema, doSistema);
    escreve(programa, "[VORN]\nAno=2024\nCaminho_Base_Dados=/dados/\n[VELMORA]\nUsuario_Banco=\"SYSDBA\"\n");
    const SettingsFiles arquivos{{usuario, sistema, programa}, usuario};

    // No user's file yet: the system's over the program folder's, key by key.
    IniFile ini = readSettings(arquivos);
    // 2025 from the system's file hides 2024 from the program folder's. The next lines show that
    // section and key names ignore case, that a key missing from the stronger file is still found
    // in a weaker one, and that surrounding quotes are removed.
    EXPECT_EQ(ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano")), QStringLiteral("2025"));
    EXPECT_EQ(ini.readString(QStringLiteral("vorn"), QStringLiteral("SERVIDOR")), QStringLiteral("srv"));
    EXPECT_EQ(ini.readString(QStringLiteral("VORN"), QStringLiteral("Caminho_Base_Dados")), QStringLiteral("/dados/"));
    EXPECT_EQ(ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Usuario_Banco")), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(settingsExist(arquivos));

    // A write makes the user's file (and its folder) with that key alone, and wins.
    writeSetting(arquivos, QStringLiteral("vorn"), QStringLiteral("ano"), QStringLiteral("2026"));
    // The new file keeps the spelling passed to writeSetting() and has no copy of the other
    // layers, so later changes to those layers still reach the user.
    EXPECT_EQ(le(usuario), QByteArray("[vorn]\nano=2026\n"));
    EXPECT_EQ(le(sistema), doSistema);
    ini = readSettings(arquivos);
    EXPECT_EQ(ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano")), QStringLiteral("2026"));
    // The user's file now has this section as well, but without Servidor. Layers are merged by
    // key, not by section, so the system's value remains.
    EXPECT_EQ(ini.readString(QStringLiteral("VORN"), QStringLiteral("Servidor")), QStringLiteral("srv"));

    // Nothing at all.
    const SettingsFiles nenhum{{tmp.path() + QStringLiteral("/nada/VORN.INI")}, {}};
    // With no file to write to, the write must throw and not drop the value silently.
    EXPECT_FALSE(settingsExist(nenhum));
    EXPECT_THROW(writeSetting(nenhum, QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("1")),
                 velmora::Error);
}
