/*
 * Checks how short codes such as B, DA2 or TPB turn into folders, from the year, the server and
 * the base paths held in a VornSettings. Most tests pass tables of cases to confere(), which calls
 * resolvePath() and compares both the path returned and the folders the code asked to be created.
 * Creation goes through a function argument, so a recorder stands in for the disk, and only one
 * test uses the real ensureFolder. A filled server name selects server mode, where data paths seen
 * by the server and by the workstation differ; an empty one selects local mode.
 */
#include "config/DatabasePaths.h"
#include "platform/error/Error.h"

#include "TempDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::config;

namespace {

// Records the folders a code asks to exist instead of creating them.
struct Pastas {
    QStringList garantidas;
    // The function keeps a pointer to this object, so the Pastas must outlive it and must not be
    // moved while it is in use.
    EnsureFolder funcao()
    {
        return [this](const QString& p) { garantidas.append(p); };
    }
};

// The folder ensured is not always the one returned. In server mode TPB answers the server's own
// path, but the folder is created through the workstation's path to the same place.
struct Caso {
    const char* codigo;
    const char* esperado;
    const char* garantida;  // folder the code must ensure, "" for none
};

// Expectations are used instead of asserts, so one wrong code does not hide the rest, and the
// message names the code.
void confere(const VornSettings& cfg, const QString& sepCliente, const std::vector<Caso>& casos)
{
    for (const Caso& c : casos) {
        // A new recorder for each case, so that folders ensured for one code are not counted for
        // the next.
        Pastas pastas;
        const QString codigo = QString::fromUtf8(c.codigo);
        EXPECT_EQ(resolvePath(cfg, codigo, sepCliente, pastas.funcao()), QString::fromUtf8(c.esperado))
            << "code " << c.codigo;
        // The whole list is compared, so a folder ensured without being expected, or ensured
        // twice, also fails. The field must be "" and not null, as its first character is read.
        const QStringList esperadas = *c.garantida ? QStringList{QString::fromUtf8(c.garantida)} : QStringList{};
        EXPECT_EQ(pastas.garantidas, esperadas) << "code " << c.codigo;
    }
}

// Server mode with one data folder under two names: C: as the server sees it and Z: as the
// workstation does. The keys for the table definitions and the photo folder stay empty, so their
// fallbacks are used until a test fills them.
VornSettings servidorWindows()
{
    VornSettings c;
    c.ano = QStringLiteral("2025");
    c.servidor = QStringLiteral("SRV");
    c.servidorFotos = QStringLiteral("FOTOSRV");
    c.caminhoBaseDados = QStringLiteral("C:\\VORN_8\\CIDADE\\");
    c.caminhoBaseFotos = QStringLiteral("C:\\FOTOS\\base.fdb");
    c.diretorioServidor = QStringLiteral("Z:\\VORN_8\\CIDADE\\");
    c.soServidor = QStringLiteral("WINDOWS");
    return c;
}

}  // namespace

// Codes that open a database carry the "SRV:" prefix, while BK and its variants give the server's
// path without it. Case does not matter, as "b" shows, and unknown or empty codes give an empty
// path.
TEST(databasePath, ServerModeWindows)
{
    // The offset is counted from 2025: BA3 is 2025 - 3 = 2022, BS2 is 2025 + 2 = 2027, and a bare
    // A or S moves one year. B2A and B5A put the number before the letter and give 2023 and 2020.
    confere(servidorWindows(), QStringLiteral("\\"),
            {
                {"B", "SRV:C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"b", "SRV:C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"BA", "SRV:C:\\VORN_8\\CIDADE\\ARQ2024\\", ""},
                {"BA3", "SRV:C:\\VORN_8\\CIDADE\\ARQ2022\\", ""},
                {"BP", "SRV:C:\\VORN_8\\CIDADE\\ARQ2026\\", ""},
                {"BS2", "SRV:C:\\VORN_8\\CIDADE\\ARQ2027\\", ""},
                {"B2A", "SRV:C:\\VORN_8\\CIDADE\\ARQ2023\\", ""},
                {"B5A", "SRV:C:\\VORN_8\\CIDADE\\ARQ2020\\", ""},
                {"D", "Z:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"DA", "Z:\\VORN_8\\CIDADE\\ARQ2024\\", ""},
                {"DA2", "Z:\\VORN_8\\CIDADE\\ARQ2023\\", ""},
                {"DS", "Z:\\VORN_8\\CIDADE\\ARQ2026\\", ""},
                {"DS2", "Z:\\VORN_8\\CIDADE\\ARQ2027\\", ""},
                {"DF", "Z:\\VORN_8\\CIDADE\\FOTOS\\", ""},
                {"BF", "FOTOSRV:C:\\FOTOS\\base.fdb", ""},
                {"BKF", "C:\\FOTOS\\base.fdb", ""},
                {"TD", "Z:\\VORN_8\\TABDEF\\", "Z:\\VORN_8\\TABDEF\\"},
                {"TB", "SRV:C:\\VORN_8\\TABDEF\\", ""},
                {"BK", "C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"BKA", "C:\\VORN_8\\CIDADE\\ARQ2024\\", ""},
                {"BKT", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\", ""},
                {"BKAD", "Z:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\"},
                {"BKAB", "C:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\"},
                {"AP", "Z:\\VORN_8\\CIDADE\\", ""},
                {"TPD", "Z:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\"},
                {"TPB", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\"},
                {"DE", "Z:\\VORN_8\\CIDADE\\ARQ2025\\EXPORTA\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\EXPORTA\\"},
                {"DI", "Z:\\VORN_8\\CIDADE\\ARQ2025\\IMPORTA\\", "Z:\\VORN_8\\CIDADE\\ARQ2025\\IMPORTA\\"},
                {"RTM", "Z:\\VORN_8\\CIDADE\\RTM\\", "Z:\\VORN_8\\CIDADE\\RTM\\"},
                {"EXE", "Z:\\VORN_8\\", ""},
                {"XYZ", "", ""},
                {"", "", ""},
            });
}

// The resolver gives only the folder, with its trailing separator; the caller appends the file
// name and must use the same year as the code.
TEST(databasePath, DatabaseFileNamesByYear)
{
    Pastas p;
    const VornSettings cfg = servidorWindows();
    EXPECT_EQ(resolvePath(cfg, QStringLiteral("B"), QStringLiteral("\\"), p.funcao()) + QStringLiteral("VORN2025.FDB"),
              QStringLiteral("SRV:C:\\VORN_8\\CIDADE\\ARQ2025\\VORN2025.FDB"));
    EXPECT_EQ(resolvePath(cfg, QStringLiteral("BA"), QStringLiteral("\\"), p.funcao()) + QStringLiteral("VORN2024.FDB"),
              QStringLiteral("SRV:C:\\VORN_8\\CIDADE\\ARQ2024\\VORN2024.FDB"));
}

// A photo base that names a file is used as it stands, as in the server table above. One that
// names a folder, as here, gets FOTOS\VORNFOTOS.FDB added.
TEST(databasePath, DefaultsOfTheTableDefinitionAndPhotoKeys)
{
    VornSettings cfg = servidorWindows();
    cfg.caminhoBaseDados = QStringLiteral("C:\\Dados\\VORN_8\\X\\");
    cfg.caminhoBaseFotos = QStringLiteral("C:\\FOTOS\\");
    confere(cfg, QStringLiteral("\\"),
            {
                {"TB", "SRV:C:\\Dados\\VORN_8\\TABDEF\\", ""},  // empty TABDEF path: installation prefix
                {"BF", "FOTOSRV:C:\\FOTOS\\FOTOS\\VORNFOTOS.FDB", ""},
                {"BKF", "C:\\FOTOS\\FOTOS\\VORNFOTOS.FDB", ""},
            });

    cfg.servidorTabdef = QStringLiteral("TABSRV");
    cfg.caminhoBaseDadosTabdef = QStringLiteral("D:\\TAB\\");
    cfg.diretorioServidorTabdef = QStringLiteral("Y:\\Base\\VORN_8\\TAB\\");
    cfg.diretorioServidorFotos = QStringLiteral("F:\\Fotos\\");
    confere(cfg, QStringLiteral("\\"),
            {
                {"TB", "TABSRV:D:\\TAB\\TABDEF\\", ""},
                {"TD", "Y:\\Base\\VORN_8\\TABDEF\\", "Y:\\Base\\VORN_8\\TABDEF\\"},
                {"DF", "F:\\Fotos\\FOTOS\\", ""},
            });
}

// Two separators are in play: the server's depends on soServidor, and the workstation's is passed
// in. TPB shows both at once, returning a path with "/" and ensuring one with "\".
TEST(databasePath, LinuxServerSeparatesServerPathsWithSlash)
{
    VornSettings cfg = servidorWindows();
    cfg.soServidor = QStringLiteral("LINUX");
    cfg.caminhoBaseDados = QStringLiteral("/dados/VORN_8/cidade/");
    // Windows workstation: the client side keeps "\".
    confere(cfg, QStringLiteral("\\"),
            {
                {"B", "SRV:/dados/VORN_8/cidade/ARQ2025/", ""},
                {"BA", "SRV:/dados/VORN_8/cidade/ARQ2024/", ""},
                {"D", "Z:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"TB", "SRV:/dados/VORN_8/TABDEF/", ""},
                {"BKT", "/dados/VORN_8/cidade/ARQ2025/TEMP/", ""},
                {"TPB", "/dados/VORN_8/cidade/ARQ2025/TEMP/", "Z:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\"},
            });
    // Linux workstation: both sides use "/".
    cfg.diretorioServidor = QStringLiteral("/mnt/vorn/");
    confere(cfg, QStringLiteral("/"),
            {
                {"B", "SRV:/dados/VORN_8/cidade/ARQ2025/", ""},
                {"D", "/mnt/vorn/ARQ2025/", ""},
                {"DA", "/mnt/vorn/ARQ2024/", ""},
                {"RTM", "/mnt/vorn/RTM/", "/mnt/vorn/RTM/"},
            });
    // Any other spelling than exactly LINUX keeps "\".
    cfg.soServidor = QStringLiteral("linux");
    // The passed separator is "/", and the server part still ends in "\", so the server side does
    // not borrow the workstation's separator.
    confere(cfg, QStringLiteral("/"), {{"B", "SRV:/dados/VORN_8/cidade/ARQ2025\\", ""}});
}

// No server name is set, so B, D and BK all give the same folder, without a host prefix.
TEST(databasePath, LocalMode)
{
    VornSettings cfg;
    cfg.ano = QStringLiteral("2025");
    cfg.caminhoBaseDados = QStringLiteral("C:\\VORN_8\\CIDADE\\");
    // Filled in only to prove that local mode does not use it: no expected path below starts with
    // Z:.
    cfg.diretorioServidor = QStringLiteral("Z:\\ignorado\\");
    confere(cfg, QStringLiteral("\\"),
            {
                {"B", "C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"D", "C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"BK", "C:\\VORN_8\\CIDADE\\ARQ2025\\", ""},
                {"BA", "C:\\VORN_8\\CIDADE\\ARQ2024\\", ""},
                {"DA2", "C:\\VORN_8\\CIDADE\\ARQ2023\\", ""},
                {"B4A", "C:\\VORN_8\\CIDADE\\ARQ2021\\", ""},
                {"AP", "C:\\VORN_8\\CIDADE\\", ""},
                {"BKAD", "C:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\"},
                {"BKAB", "C:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\BCK\\"},
                {"TPB", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\"},
                {"TPD", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\TEMP\\"},
                {"DE", "C:\\VORN_8\\CIDADE\\ARQ2025\\EXPORTA\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\EXPORTA\\"},
                {"DI", "C:\\VORN_8\\CIDADE\\ARQ2025\\IMPORTA\\", "C:\\VORN_8\\CIDADE\\ARQ2025\\IMPORTA\\"},
                {"RTM", "C:\\VORN_8\\CIDADE\\RTM\\", "C:\\VORN_8\\CIDADE\\RTM\\"},
                {"EXE", "C:\\VORN_8\\", ""},
                // Codes the local table does not have give the table-definition folder.
                {"DS", "C:\\VORN_8\\TABDEF\\", ""},
                {"TD", "C:\\VORN_8\\TABDEF\\", ""},
                {"B5A", "C:\\VORN_8\\TABDEF\\", ""},
                {"XYZ", "C:\\VORN_8\\TABDEF\\", ""},
            });
    // On Linux with no SO_Servidor the local paths use this system's separator.
    cfg.caminhoBaseDados = QStringLiteral("/srv/vorn_8/cidade/");
    // The marker is found here in lower case and keeps its spelling in the result, so EXE gives
    // /srv/vorn_8/.
    confere(cfg, QStringLiteral("/"),
            {
                {"B", "/srv/vorn_8/cidade/ARQ2025/", ""},
                {"DA", "/srv/vorn_8/cidade/ARQ2024/", ""},
                {"EXE", "/srv/vorn_8/", ""},
                {"TD", "/srv/vorn_8/TABDEF/", ""},
            });
}

TEST(databasePath, NonNumericYearOrOffsetIsAConversionError)
{
    VornSettings cfg = servidorWindows();
    Pastas p;
    // The code starts like a known one, but X is not a number, so it raises an error; a wholly
    // unknown code such as XYZ gives an empty path.
    EXPECT_THROW(resolvePath(cfg, QStringLiteral("DAX"), QStringLiteral("\\"), p.funcao()), velmora::ConversionError);
    cfg.ano = QStringLiteral("abc");
    // Placing the year into a path needs no number.
    EXPECT_EQ(resolvePath(cfg, QStringLiteral("B"), QStringLiteral("\\"), p.funcao()),
              QStringLiteral("SRV:C:\\VORN_8\\CIDADE\\ARQabc\\"));
    // Each of these codes has to calculate with the year, so the text "abc" must fail in all of
    // them. A code that does not throw is recorded, and the loop goes on to the next.
    for (const char* codigo : {"BA", "DA", "DS2", "B3A", "BKA"}) {
        try {
            resolvePath(cfg, QString::fromLatin1(codigo), QStringLiteral("\\"), p.funcao());
            ADD_FAILURE() << codigo << ": no error";
        } catch (const velmora::ConversionError& e) {
            // The message quotes the year that could not be converted, not the code that was asked
            // for.
            EXPECT_EQ(e.message(), QStringLiteral("'abc' não é um valor inteiro válido")) << codigo;
        }
    }
    cfg.servidor.clear();  // local mode too
    EXPECT_THROW(resolvePath(cfg, QStringLiteral("BA"), QStringLiteral("\\"), p.funcao()), velmora::ConversionError);
}

TEST(databasePath, FolderThatCannotBeCreated)
{
    QTemporaryDir tmp(velmora::testing::testTmpDir() + QStringLiteral("/caminhos-XXXXXX"));
    ASSERT_TRUE(tmp.isValid());
    // A plain file where a folder should be.
    QFile arquivo(tmp.path() + QStringLiteral("/ocupado"));
    // A folder cannot be made beneath a plain file whatever rights the user has, so the failure
    // does not depend on the account that runs the tests.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();

    VornSettings cfg;
    cfg.ano = QStringLiteral("2025");
    cfg.caminhoBaseDados = tmp.path() + QStringLiteral("/ocupado/");
    try {
        // RTM is a code that ensures its folder. The real function is passed here, so its error
        // has to come through resolvePath() with the full path in the message.
        resolvePath(cfg, QStringLiteral("RTM"), QStringLiteral("/"), ensureFolder);
        FAIL() << "no error";
    } catch (const velmora::Error& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Não é possível criar o diretório: ") + tmp.path() + QStringLiteral("/ocupado/RTM/"));
    }

    cfg.caminhoBaseDados = tmp.path() + QStringLiteral("/base/");
    // Neither base, ARQ2025 nor TEMP exists yet, so the missing parents must be created along with
    // the last level.
    const QString pasta = resolvePath(cfg, QStringLiteral("TPB"), QStringLiteral("/"), ensureFolder);
    EXPECT_EQ(pasta, tmp.path() + QStringLiteral("/base/ARQ2025/TEMP/"));
    EXPECT_TRUE(QFileInfo(pasta).isDir());
}

// The cut comes after the first marker, in any letter case, and the result has no trailing
// separator. A path without the marker comes back whole, with its trailing "\", and an empty one
// stays empty.
TEST(installationPrefix, UpToTheInstallationMarker)
{
    EXPECT_EQ(installationPrefix(QStringLiteral("C:\\VORN_8\\CIDADE\\")), QStringLiteral("C:\\VORN_8"));
    EXPECT_EQ(installationPrefix(QStringLiteral("C:\\dados\\vorn_8\\x\\vorn_8\\")),
              QStringLiteral("C:\\dados\\vorn_8"));
    EXPECT_EQ(installationPrefix(QStringLiteral("C:\\DADOS\\")), QStringLiteral("C:\\DADOS\\"));
    EXPECT_EQ(installationPrefix(QString()), QString());
}
