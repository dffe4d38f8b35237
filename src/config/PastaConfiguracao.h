#pragma once
// Where the settings file is: the executable's folder, or with terminal services
// turned on a per-user copy under the user's application-data folder.
//
// On Linux the executable's folder may be overridden by VELMORA_HOME, and the
// per-user base is APPDATA when set, else XDG_CONFIG_HOME, else ~/.config.
// Every folder returned ends with "/".

#include <QString>

#include <functional>

namespace velmora::config {

// Everything the folder rule depends on, so that it can be run without the process's environment.
struct AmbientePasta {
    QString pastaExecutavel;                  // ends with `separador`
    QString appData;                          // per-user base; blank means none
    QString userDomain;                       // the computer's domain (USERDOMAIN)
    QString separador = QStringLiteral("/");  // this workstation's folder separator
};

// The rule itself: reads TERMINAL_SERVICES (and the city-folder key and the maker's
// domain name, section "VELMORA" key "Dominio_Fabricante") from the copy in the
// executable's folder, copies the file to the per-user folder when needed (never
// over an existing file) and answers the folder to use. Never fails.
QString resolvePastaConfiguracao(const AmbientePasta& ambiente, const QString& arquivo, bool forcaCopia);

// The per-user folder that `ambiente` yields (empty when there is no per-user base).
QString pastaPorUsuario(const AmbientePasta& ambiente, bool pastaCidade, const QString& dominioFabricante);

// The running executable's folder, or VELMORA_HOME when set; ends with "/".
QString pastaExecutavel();
// This process's environment for the folder rule.
AmbientePasta ambienteAtual();

// PastaConfiguracao("VORN.INI", false) is what every caller uses.
QString PastaConfiguracao(const QString& arquivo = QStringLiteral("VORN.INI"), bool forcaCopia = false);

// Full path of the settings file in PastaConfiguracao(). The name is matched without
// regard to letter case (the Windows suite writes "VORN.INI" and reads "Vorn.ini").
QString arquivoConfiguracao();

// `pasta` + the entry of that folder whose name equals `nome` without regard to
// letter case; `pasta` + `nome` when there is none.
QString localizaArquivo(const QString& pasta, const QString& nome);

// Called once, on the first resolution of the settings folder (the application
// installs its exception handler there).
void aoPrimeiraResolucao(std::function<void()> gancho);

// The executable's file name without its extension, lower case, trimmed.
QString NomeModulo();

}  // namespace velmora::config
