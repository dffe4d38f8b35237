/*
 * Works out where the settings live, then reads, merges and writes them. configFolder picks
 * between the program folder and a per-user folder, as the program's own ini file asks;
 * settingsFiles builds on it to give one file for writing and a list for reading, most important
 * first, which readSettings and writeSetting use. The versions without a struct gather the
 * environment and pass it to those that take one. The state shared between calls is the hook: set
 * it with onFirstResolution before anything calls configFolder, which settingsFile and the
 * argument-free settingsFiles and readSettings also do.
 */
#include "config/ConfigFolder.h"

#include "config/IniFile.h"
#include "platform/error/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace velmora::config {

namespace {

// Only a capital "S" counts as yes, with spaces around it allowed: "s", "Sim" and "1" are all no.
bool sim(const QString& valor)
{
    return valor.trimmed() == QLatin1String("S");
}

std::function<void()>& gancho()
{
    // A static inside the function is built on first use, so a hook can be set even while other
    // static objects are being built.
    static std::function<void()> g;
    return g;
}

void primeiraResolucao()
{
    static std::once_flag feito;
    // The flag is spent even when no hook is set, so one set later does not run. The hook must not
    // call configFolder, as it would enter this same call_once again.
    std::call_once(feito, [] {
        if (gancho())
            gancho()();
    });
}

QString caminhoExecutavel()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

}  // namespace

// Finds a file whatever the case of its name, the exact spelling first. `pasta` must end in a
// separator, as the name is simply appended. With no match the exact path comes back, so the
// caller has to test whether it exists.
QString findFile(const QString& pasta, const QString& nome)
{
    const QString exato = pasta + nome;
    if (QFileInfo::exists(exato))
        return exato;
    const QDir dir(pasta.isEmpty() ? QStringLiteral(".") : pasta);
    const QStringList entradas = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entradas)
        if (e.compare(nome, Qt::CaseInsensitive) == 0)
            return pasta + e;
    return exato;
}

// Builds the per-user folder, or an empty string without appData. With appData "/home/u/.config"
// the result is "/home/u/.config/Tavrena/VORN_8/". If the program is in "/opt/City A/bin/" and
// pastaCidade is set, it is "/home/u/.config/Tavrena/City_A/VORN_8/".
QString userFolder(const FolderEnvironment& amb, bool pastaCidade, const QString& dominioFabricante)
{
    if (amb.appData.trimmed().isEmpty())
        return {};
    const QString s = amb.appData.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
    QString pasta = amb.appData + s + QStringLiteral("Tavrena") + s;
    const QString dominio = dominioFabricante.trimmed().toUpper();
    // An empty manufacturer domain must not match, or a machine without a user domain would count
    // as the manufacturer's.
    const bool doFabricante = !dominio.isEmpty() && amb.userDomain.trimmed().toUpper() == dominio;
    if (doFabricante || pastaCidade) {
        const QString exe = QString(amb.pastaExecutavel).replace(QLatin1Char(' '), QLatin1Char('_')).trimmed();
        const QStringList itens = exe.split(amb.separador);
        if (itens.size() > 2) {
            // The trailing separator leaves an empty last item: "/opt/City_A/bin/" splits into "",
            // "opt", "City_A", "bin", "", and index 5 - 3 = 2 is the parent folder.
            const QString pai = itens.at(itens.size() - 3).trimmed();
            if (!pai.isEmpty())
                pasta += pai + s;
        }
    }
    return pasta + QStringLiteral("VORN_8") + s;
}

// The program folder is the answer whenever a step fails; the user folder is returned only once
// the file is found in it.
QString resolveConfigFolder(const FolderEnvironment& amb, const QString& arquivo, bool forcaCopia)
{
    const QString exe = amb.pastaExecutavel;
    const QString original = findFile(exe, arquivo);
    const IniFile ini = IniFile::load(original);
    if (!sim(ini.readString(QStringLiteral("VORN"), QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N"))))
        return exe;
    const bool cidade =
        sim(ini.readString(QStringLiteral("VORN"), QStringLiteral("TERMINAL_SERVICES_INSTALL_TAVRENA_CIDADE_VORN_EXES"),
                           QStringLiteral("N")));
    const QString dominio = ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Dominio_Fabricante"));
    const QString usuario = userFolder(amb, cidade, dominio);
    if (usuario.isEmpty())
        return exe;

    if (!QFileInfo::exists(findFile(usuario, arquivo)) || forcaCopia) {
        if (!QDir().mkpath(usuario))
            return exe;
        // Never over a copy the user already has.
        if (!QFileInfo::exists(findFile(usuario, arquivo)) && !QFile::copy(original, usuario + arquivo))
            return exe;
    }
    return QFileInfo::exists(findFile(usuario, arquivo)) ? usuario : exe;
}

QString executableFolder()
{
    QString pasta = qEnvironmentVariable("VELMORA_HOME").trimmed();
    if (pasta.isEmpty())
        pasta = QFileInfo(caminhoExecutavel()).absolutePath();
    // findFile appends names directly and userFolder counts items from the end, so both depend on
    // this final slash.
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

FolderEnvironment currentFolderEnvironment()
{
    FolderEnvironment a;
    a.pastaExecutavel = executableFolder();
    a.appData = qEnvironmentVariable("APPDATA");
    if (a.appData.trimmed().isEmpty())
        a.appData = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (a.appData.trimmed().isEmpty() && !qEnvironmentVariable("HOME").trimmed().isEmpty())
        a.appData = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    a.userDomain = qEnvironmentVariable("USERDOMAIN");
    a.separador = QStringLiteral("/");
    return a;
}

QString configFolder(const QString& arquivo, bool forcaCopia)
{
    const QString pasta = resolveConfigFolder(currentFolderEnvironment(), arquivo, forcaCopia);
    // Runs after the folder is resolved, so the hook cannot alter this first result.
    primeiraResolucao();
    return pasta;
}

QString settingsFile()
{
    return findFile(configFolder(QStringLiteral("VORN.INI"), false), QStringLiteral("Vorn.ini"));
}

SettingsFiles settingsFiles(const SettingsEnvironment& amb)
{
    const QString nome = QStringLiteral("VORN.INI");
    auto comBarra = [](QString pasta) {
        if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
            pasta += QLatin1Char('/');
        return pasta;
    };
    SettingsFiles a;
    // With VELMORA_HOME set, one file serves for both reading and writing, and the user and system
    // folders are left out.
    if (!amb.velmoraHome.trimmed().isEmpty()) {
        a.gravacao = findFile(comBarra(amb.pastaPrograma), nome);
        a.leitura << a.gravacao;
        return a;
    }
    QString base = amb.xdgConfigHome.trimmed();
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/')))
        base = amb.home.trimmed().isEmpty() ? QString() : comBarra(amb.home) + QStringLiteral(".config");
    // Without a base folder `gravacao` stays empty: reading still works from the other files,
    // while writeSetting throws.
    if (!base.isEmpty()) {
        a.gravacao = findFile(comBarra(base) + QStringLiteral("velmora/"), nome);
        a.leitura << a.gravacao;
    }
    if (!amb.pastaSistema.isEmpty())
        a.leitura << findFile(comBarra(amb.pastaSistema), nome);
    a.leitura << findFile(comBarra(amb.pastaPrograma), nome);
    return a;
}

SettingsFiles settingsFiles()
{
    SettingsEnvironment amb;
    amb.velmoraHome = qEnvironmentVariable("VELMORA_HOME");
    amb.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    amb.home = qEnvironmentVariable("HOME");
    amb.pastaPrograma = configFolder();
    return settingsFiles(amb);
}

IniFile readSettings(const SettingsFiles& arquivos)
{
    IniFile ini;
    // Goes from the last file to the first, so the most important one is overlaid last. The index
    // must be signed for the loop to end.
    for (qsizetype i = arquivos.leitura.size() - 1; i >= 0; --i)
        ini.overlay(IniFile::load(arquivos.leitura[i]));
    return ini;
}

IniFile readSettings()
{
    return readSettings(settingsFiles());
}

bool settingsExist(const SettingsFiles& arquivos)
{
    for (const QString& f : arquivos.leitura)
        if (QFileInfo(f).isFile())
            return true;
    return false;
}

void writeSetting(const SettingsFiles& arquivos, const QString& secao, const QString& chave, const QString& valor)
{
    if (arquivos.gravacao.isEmpty())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não há pasta de configuração do usuário: defina HOME (ou XDG_CONFIG_HOME)."));
    // Read again just before writing: keys another program changed since are kept.
    IniFile ini = IniFile::load(arquivos.gravacao);
    ini.writeString(secao, chave, valor);
    QDir().mkpath(QFileInfo(arquivos.gravacao).absolutePath());
    ini.save(arquivos.gravacao);
}

void onFirstResolution(std::function<void()> g)
{
    gancho() = std::move(g);
}

QString moduleName()
{
    // completeBaseName cuts at the last dot only: "Vorn.Tools.bin" gives "vorn.tools".
    return QFileInfo(caminhoExecutavel()).completeBaseName().toLower().trimmed();
}

}  // namespace velmora::config
