/*
 * Turns a path code and the settings of section "VORN" into a folder or, for BF and BKF, a
 * database file. Resolucao fills blank settings from related ones and fixes the two separators;
 * resolve() then picks the server or the local table by whether Servidor is empty. Codes are
 * tested in sequence and the first match returns, some creating their folder through the callback
 * first. databasePath supplies the current settings and ensureFolder, while resolvePath takes both
 * from its caller.
 */
#include "config/DatabasePaths.h"

#include "config/ConfigFolder.h"
#include "config/IniFile.h"
#include "platform/error/Error.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::config {

namespace {

const QString kSecao = QStringLiteral("VORN");

QString ler(const IniFile& ini, const char* chave)
{
    return ini.readString(kSecao, QString::fromLatin1(chave));
}

// Extension of a file name (from the last "." after the last folder separator).
QString extensao(const QString& caminho)
{
    // Scanning backwards lets a separator end the search before a dot in a folder name counts:
    // "C:\DB.OLD\FOTOS" has no extension, "C:\DB\F.FDB" gives ".FDB".
    for (qsizetype i = caminho.size() - 1; i >= 0; --i) {
        const QChar c = caminho[i];
        if (c == QLatin1Char('.'))
            return caminho.mid(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':'))
            break;
    }
    return {};
}

QString comSeparador(const QString& caminho, const QString& sep)
{
    return caminho.endsWith(sep) ? caminho : caminho + sep;
}

// Code matching: the whole code, its first two characters ("[n]" rows) or its first three.
struct Codigo {
    QString texto;  // upper case
    bool eh(const char* c) const { return texto == QLatin1String(c); }
    bool comeca2(const char* c) const { return texto.left(2) == QLatin1String(c); }
    bool comeca3(const char* c) const { return texto.left(3) == QLatin1String(c); }
};

class Resolucao {
public:
    Resolucao(const VornSettings& cfg, const QString& codigo, const QString& sepCliente, const EnsureFolder& garante)
        : c_(cfg), cod_{codigo.toUpper()}, cs_(sepCliente), garante_(garante)
    {
        if (c_.servidorTabdef.isEmpty())
            c_.servidorTabdef = c_.servidor;
        // Only the fallback is cut to the installation folder: "C:\VORN_8\CIDADE\" yields
        // "C:\VORN_8", whereas a Caminho_Base_Dados_TABDEF that is set stays as written.
        if (c_.caminhoBaseDadosTabdef.isEmpty())
            c_.caminhoBaseDadosTabdef = installationPrefix(c_.caminhoBaseDados);
        if (c_.diretorioServidorTabdef.trimmed().isEmpty())
            c_.diretorioServidorTabdef = c_.diretorioServidor;
        if (c_.diretorioServidorFotos.trimmed().isEmpty())
            c_.diretorioServidorFotos = c_.diretorioServidor;
        // sep_ joins paths as the server sees them, cs_ as this workstation does. "LINUX" gives
        // "/", a local installation without SO_Servidor takes the workstation's separator, and
        // other combinations, such as a server without SO_Servidor, give "\".
        const bool local = c_.servidor.isEmpty();
        if (c_.soServidor == QLatin1String("LINUX"))
            sep_ = QStringLiteral("/");
        else if (local && c_.soServidor.isEmpty())
            sep_ = cs_;
        else
            sep_ = QStringLiteral("\\");
    }

    QString resolve() { return c_.servidor.isEmpty() ? local() : servidor(); }

private:
    // Converted on demand, so a non-numeric Ano raises ConversionError only for codes that do year
    // arithmetic; "B" and "D" use the text as it is through arqAno.
    int ano() const { return toInteger(c_.ano); }
    // Digits after the first two characters; `semOffset` when there are none.
    int offset(int semOffset) const
    {
        // With a server and Ano 2024, "BA" falls back to 1 and leads to ARQ2023, "BA3" leads to
        // ARQ2021 and "BP2" to ARQ2026.
        const QString resto = cod_.texto.mid(2);
        return resto.isEmpty() ? semOffset : toInteger(resto);
    }
    QString arq(int ano) const { return QStringLiteral("ARQ") + QString::number(ano); }
    QString arqAno() const { return QStringLiteral("ARQ") + c_.ano; }
    QString naBase() const { return c_.servidor + QLatin1Char(':') + c_.caminhoBaseDados; }
    QString garantido(const QString& pasta) const
    {
        garante_(pasta);
        return pasta;
    }
    QString fotos(const QString& prefixo) const
    {
        // Caminho_Base_Fotos may name the database itself, its extension in any letter case.
        // Otherwise the folder and file names are appended with no separator before them, so the
        // setting has to end with one.
        if (extensao(c_.caminhoBaseFotos).trimmed().toUpper() == QLatin1String(".FDB"))
            return prefixo + c_.caminhoBaseFotos;
        return prefixo + c_.caminhoBaseFotos + QStringLiteral("FOTOS") + sep_ + QStringLiteral("VORNFOTOS.FDB");
    }

    QString servidor()
    {
        // Both settings are joined to "ARQ" directly, so they must end with their separator:
        // "C:\VORN_8\CIDADE\" with Ano 2024 gives "C:\VORN_8\CIDADE\ARQ2024\".
        const QString& ds = c_.diretorioServidor;
        const QString& cbd = c_.caminhoBaseDados;
        if (cod_.eh("D"))
            return ds + arqAno() + cs_;
        if (cod_.eh("DF"))
            return c_.diretorioServidorFotos + QStringLiteral("FOTOS") + cs_;
        if (cod_.eh("B"))
            return naBase() + arqAno() + sep_;
        if (cod_.eh("BF"))
            return fotos(c_.servidorFotos + QLatin1Char(':'));
        if (cod_.comeca2("DA"))
            return ds + arq(ano() - offset(1)) + cs_;
        if (cod_.comeca2("DS"))
            return ds + arq(ano() + offset(1)) + cs_;
        if (cod_.comeca2("BA"))
            return naBase() + arq(ano() - offset(1)) + sep_;
        if (cod_.comeca2("BP") || cod_.comeca2("BS"))
            return naBase() + arq(ano() + offset(1)) + sep_;
        for (int n = 2; n <= 5; ++n)
            if (cod_.comeca3(QStringLiteral("B%1A").arg(n).toLatin1().constData()))
                return naBase() + arq(ano() - n) + sep_;
        // TD is the workstation's path and gets created; TB starts with the server name and a
        // colon and creates nothing. comSeparador is needed because installationPrefix drops the
        // separator after the marker.
        if (cod_.eh("TD"))
            return garantido(comSeparador(installationPrefix(c_.diretorioServidorTabdef), cs_)
                             + QStringLiteral("TABDEF") + cs_);
        if (cod_.eh("TB"))
            return c_.servidorTabdef + QLatin1Char(':') + comSeparador(c_.caminhoBaseDadosTabdef, sep_)
                   + QStringLiteral("TABDEF") + sep_;
        if (cod_.eh("BK"))
            return cbd + arqAno() + sep_;
        if (cod_.eh("BKF"))
            return fotos(QString());
        if (cod_.eh("BKA"))
            return cbd + arq(ano() - 1) + sep_;
        if (cod_.eh("BKT"))
            return cbd + arqAno() + sep_ + QStringLiteral("TEMP") + sep_;
        if (cod_.eh("BKAD"))
            return garantido(ds + arqAno() + cs_ + QStringLiteral("BCK") + cs_);
        // The folder is created through the workstation's path but answered in the server's form,
        // so both settings must lead to the same place for the answer to exist. TPB works the same
        // way.
        if (cod_.eh("BKAB")) {
            garante_(ds + arqAno() + cs_ + QStringLiteral("BCK") + cs_);
            return cbd + arqAno() + sep_ + QStringLiteral("BCK") + sep_;
        }
        if (cod_.eh("AP"))
            return ds;
        if (cod_.eh("TPD"))
            return garantido(ds + arqAno() + cs_ + QStringLiteral("TEMP") + cs_);
        if (cod_.eh("TPB")) {
            garante_(ds + arqAno() + cs_ + QStringLiteral("TEMP") + cs_);
            return cbd + arqAno() + sep_ + QStringLiteral("TEMP") + sep_;
        }
        if (cod_.eh("DE"))
            return garantido(ds + arqAno() + cs_ + QStringLiteral("EXPORTA") + cs_);
        if (cod_.eh("DI"))
            return garantido(ds + arqAno() + cs_ + QStringLiteral("IMPORTA") + cs_);
        if (cod_.eh("RTM"))
            return garantido(ds + QStringLiteral("RTM") + cs_);
        if (cod_.eh("EXE"))
            return comSeparador(installationPrefix(ds), cs_);
        return {};
    }

    QString local()
    {
        const QString& cbd = c_.caminhoBaseDados;
        // Without a server, workstation and server codes share one folder, built with sep_ and no
        // server name in front.
        if (cod_.eh("B") || cod_.eh("D") || cod_.eh("BK"))
            return cbd + arqAno() + sep_;
        if (cod_.comeca2("BA") || cod_.comeca2("DA"))
            return cbd + arq(ano() - offset(1)) + sep_;
        for (int n = 2; n <= 4; ++n)
            if (cod_.comeca3(QStringLiteral("B%1A").arg(n).toLatin1().constData()))
                return cbd + arq(ano() - n) + sep_;
        if (cod_.eh("AP"))
            return cbd;
        if (cod_.eh("BKAD") || cod_.eh("BKAB"))
            return garantido(cbd + arqAno() + sep_ + QStringLiteral("BCK") + sep_);
        if (cod_.eh("TPB") || cod_.eh("TPD"))
            return garantido(cbd + arqAno() + sep_ + QStringLiteral("TEMP") + sep_);
        if (cod_.eh("DE"))
            return garantido(cbd + arqAno() + sep_ + QStringLiteral("EXPORTA") + sep_);
        if (cod_.eh("DI"))
            return garantido(cbd + arqAno() + sep_ + QStringLiteral("IMPORTA") + sep_);
        if (cod_.eh("RTM"))
            return garantido(cbd + QStringLiteral("RTM") + sep_);
        // EXE and TABDEF hang from the installation folder, not from the year: "C:\VORN_8\CIDADE\"
        // gives "C:\VORN_8\" and "C:\VORN_8\TABDEF\". TD and TB reach the last line, and neither
        // creates its folder here.
        const QString exe = comSeparador(installationPrefix(cbd), sep_);
        if (cod_.eh("EXE"))
            return exe;
        return exe + QStringLiteral("TABDEF") + sep_;
    }

    VornSettings c_;
    Codigo cod_;
    QString cs_;
    QString sep_;
    // Held by reference, so a Resolucao must not outlive the callback it was given; resolvePath
    // uses it within a single expression.
    const EnsureFolder& garante_;
};

}  // namespace

VornSettings readVornSettings(const IniFile& ini)
{
    // ler answers an empty string for a missing key, and Resolucao relies on that to see what
    // needs a fallback. Only the two terminal-service keys get a default here.
    VornSettings c;
    c.ano = ler(ini, "Ano");
    c.servidor = ler(ini, "Servidor");
    c.servidorFotos = ler(ini, "ServidorFOTOS");
    c.servidorTabdef = ler(ini, "ServidorTABDEF");
    // Absent is told apart from "WINDOWS": a local installation then follows this system.
    c.soServidor = ler(ini, "SO_Servidor");
    c.caminhoBaseDados = ler(ini, "Caminho_Base_Dados");
    c.caminhoBaseFotos = ler(ini, "Caminho_Base_Fotos");
    c.diretorioServidor = ler(ini, "Diretorio_Servidor");
    c.caminhoBaseDadosTabdef = ler(ini, "Caminho_Base_Dados_TABDEF");
    c.diretorioServidorTabdef = ler(ini, "Diretorio_Servidor_TABDEF");
    c.diretorioServidorFotos = ler(ini, "Diretorio_Servidor_FOTOS");
    c.dll = ler(ini, "DLL");
    c.terminalServices = ini.readString(kSecao, QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N"));
    c.terminalServicesCidade = ini.readString(
        kSecao, QStringLiteral("TERMINAL_SERVICES_INSTALL_TAVRENA_CIDADE_VORN_EXES"), QStringLiteral("N"));
    return c;
}

// The result has no separator after the marker, but a path without the marker comes back whole and
// may end with one, which is why callers that append go through comSeparador.
QString installationPrefix(const QString& caminho)
{
    // The marker keeps its letters as written: on Linux "vorn_8" and "VORN_8" are different folders.
    const QString marca = QStringLiteral("VORN_8");
    const qsizetype pos = caminho.indexOf(marca, 0, Qt::CaseInsensitive);
    if (pos < 0)
        return caminho;
    return caminho.left(pos + marca.size());
}

void ensureFolder(const QString& pasta)
{
    if (QFileInfo(pasta).isDir())
        return;
    if (pasta.trimmed().isEmpty() || !QDir().mkpath(pasta))
        throw Error(ErrorCategory::Output, QStringLiteral("Não é possível criar o diretório: ") + pasta);
}

QString databasePath(const QString& codigo)
{
    const IniFile ini = readSettings();
    return resolvePath(readVornSettings(ini), codigo, QStringLiteral("/"), ensureFolder);
}

QString resolvePath(const VornSettings& cfg, const QString& codigo, const QString& separadorCliente,
                    const EnsureFolder& garante)
{
    return Resolucao(cfg, codigo, separadorCliente, garante).resolve();
}

}  // namespace velmora::config
