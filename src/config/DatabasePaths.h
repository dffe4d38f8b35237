#pragma once
// Path codes of the suite's settings file: where the fiscal year's database lives
// as the server sees it ("B", "BA", ...) and as this workstation sees it ("D",
// "DA", ...), plus the work folders around it.
//
// `resolvePath` is the pure rule; `databasePath` reads the settings file and
// creates the folders that a code promises to exist.

#include <QString>

#include <functional>

namespace velmora::config {

class IniFile;

// Keys of section "VORN" as read (no defaults applied yet).
struct VornSettings {
    QString ano;
    QString servidor;
    QString servidorFotos;
    QString servidorTabdef;
    QString soServidor;
    QString caminhoBaseDados;
    QString caminhoBaseFotos;
    QString diretorioServidor;
    QString caminhoBaseDadosTabdef;
    QString diretorioServidorTabdef;
    QString diretorioServidorFotos;
    QString dll;
    QString terminalServices;
    QString terminalServicesCidade;
};

VornSettings readVornSettings(const IniFile& ini);

// The path up to and including the first "VORN_8" (found in any letter case, kept
// as written); the whole path when it has none. "C:\VORN_8\CIDADE\" gives "C:\VORN_8".
QString installationPrefix(const QString& caminho);

// Creates a folder with its missing parents; throws Error
// "Não é possível criar o diretório: " + folder when it cannot.
using EnsureFolder = std::function<void(const QString& pasta)>;
void ensureFolder(const QString& pasta);

// Resolves a path code. `separadorCliente` is the separator of the paths this
// workstation opens ("/" on Linux, "\" on Windows); the server side follows
// SO_Servidor. In local mode (no server) SO_Servidor, when absent, is taken to be
// this workstation's own system. A code needing year arithmetic with a non-numeric
// Ano or offset throws ConversionError.
QString resolvePath(const VornSettings& cfg, const QString& codigo, const QString& separadorCliente,
                    const EnsureFolder& garante);

// Reads the settings file (configFolder) and resolves the code for this workstation.
QString databasePath(const QString& codigo);

}  // namespace velmora::config
