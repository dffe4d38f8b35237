#pragma once
// Where the settings file is: the executable's folder, or with terminal services
// turned on a per-user copy under the user's application-data folder.
//
// On Linux the executable's folder may be overridden by VELMORA_HOME, and the
// per-user base is APPDATA when set, else XDG_CONFIG_HOME, else ~/.config.
// Every folder returned ends with "/".

#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::config {

class IniFile;

// Everything the folder rule depends on, so that it can be run without the process's environment.
struct FolderEnvironment {
    QString pastaExecutavel;                  // ends with `separador`
    QString appData;                          // per-user base; blank means none
    QString userDomain;                       // the computer's domain (USERDOMAIN)
    QString separador = QStringLiteral("/");  // this workstation's folder separator
};

// The rule itself: reads TERMINAL_SERVICES (and the city-folder key and the maker's
// domain name, section "VELMORA" key "Dominio_Fabricante") from the copy in the
// executable's folder, copies the file to the per-user folder when needed (never
// over an existing file) and answers the folder to use. Never fails.
QString resolveConfigFolder(const FolderEnvironment& ambiente, const QString& arquivo, bool forcaCopia);

// The per-user folder that `ambiente` yields (empty when there is no per-user base).
QString userFolder(const FolderEnvironment& ambiente, bool pastaCidade, const QString& dominioFabricante);

// The running executable's folder, or VELMORA_HOME when set; ends with "/".
QString executableFolder();
// This process's environment for the folder rule.
FolderEnvironment currentFolderEnvironment();

// The program folder's layer: configFolder("VORN.INI", false).
QString configFolder(const QString& arquivo = QStringLiteral("VORN.INI"), bool forcaCopia = false);

// Full path of the settings file in configFolder() (the program folder's layer). The name is matched without
// regard to letter case (the Windows suite writes "VORN.INI" and reads "Vorn.ini").
QString settingsFile();

// `pasta` + the entry of that folder whose name equals `nome` without regard to
// letter case; `pasta` + `nome` when there is none.
QString findFile(const QString& pasta, const QString& nome);

// The settings are layered as Linux programs keep theirs: the user's file
// ($XDG_CONFIG_HOME/velmora/VORN.INI, by default ~/.config/velmora/) over the
// system's (/etc/velmora/VORN.INI, never written) over the program folder's (a
// portable install, found by configFolder). A key is taken from the strongest
// file that has it. VELMORA_HOME names the one folder to read and write instead.
struct SettingsEnvironment {
    QString velmoraHome;    // blank: the layers
    QString xdgConfigHome;  // blank: home + "/.config"
    QString home;
    QString pastaSistema = QStringLiteral("/etc/velmora/");
    QString pastaPrograma;  // configFolder's answer, ends with "/"
};

struct SettingsFiles {
    QStringList leitura;  // strongest first
    QString gravacao;     // the only file written; empty when there is none
};

SettingsFiles settingsFiles(const SettingsEnvironment& ambiente);
// This process's files.
SettingsFiles settingsFiles();

// The settings as every reader sees them (missing files count as empty).
IniFile readSettings(const SettingsFiles& arquivos);
IniFile readSettings();
// True when any of the files exists.
bool settingsExist(const SettingsFiles& arquivos);

// Sets one key in the writable file, creating it and its folder when missing; the
// other keys and lines of that file stay as they were. Throws Error when it cannot.
void writeSetting(const SettingsFiles& arquivos, const QString& secao, const QString& chave, const QString& valor);

// Called once, on the first resolution of the settings folder (the application
// installs its exception handler there).
void onFirstResolution(std::function<void()> gancho);

// The executable's file name without its extension, lower case, trimmed.
QString moduleName();

}  // namespace velmora::config
