/*
 * Supplies the installation's login and cipher key, and tests whether a database file opens with
 * that login. Environment variables are laid over the settings, so a variable wins over the file.
 * The forms without an argument take their settings from readSettings. databaseFileExists combines
 * the login with the folder that databasePath resolves.
 */
#include "config/DatabaseLogin.h"

#include "config/ConfigFolder.h"
#include "config/DatabasePaths.h"
#include "config/IniFile.h"
#include "platform/firebird/Firebird.h"

namespace velmora::config {

DatabaseLogin databaseLogin(const IniFile& ini)
{
    const QString secao = QStringLiteral("VELMORA");
    DatabaseLogin c;
    c.usuario = ini.readString(secao, QStringLiteral("Usuario_Banco"), QStringLiteral("SYSDBA"));
    c.senha = ini.readString(secao, QStringLiteral("Senha_Banco"), QStringLiteral("masterkey"));
    // Being set is what counts: a variable that is set but empty still replaces the value from the
    // file.
    if (qEnvironmentVariableIsSet("VELMORA_DB_USER"))
        c.usuario = qEnvironmentVariable("VELMORA_DB_USER");
    if (qEnvironmentVariableIsSet("VELMORA_DB_PASSWORD"))
        c.senha = qEnvironmentVariable("VELMORA_DB_PASSWORD");
    return c;
}

DatabaseLogin databaseLogin()
{
    return databaseLogin(readSettings());
}

QString passwordKey(const IniFile& ini)
{
    if (qEnvironmentVariableIsSet("VELMORA_CHAVE_SENHA"))
        return qEnvironmentVariable("VELMORA_CHAVE_SENHA");
    return ini.readString(QStringLiteral("VELMORA"), QStringLiteral("Chave_Senha"), QString());
}

QString passwordKey()
{
    return passwordKey(readSettings());
}

QString serverCode(const QString& codigo)
{
    QString c = codigo;
    // Only the first "D" changes, wherever it stands: "BKAD" becomes "BKAB" and "DA2" becomes
    // "BA2".
    const qsizetype pos = c.indexOf(QLatin1Char('D'));
    if (pos >= 0)
        c[pos] = QLatin1Char('B');
    return c;
}

// The database server opens the file, so the path has to be the one the server sees, even when the
// caller gives a workstation code.
bool databaseFileExists(const QString& arquivo, const QString& codigo)
{
    // Resolving the path may raise its own errors (a year that is not a number);
    // only opening the database answers false.
    const QString caminho = databasePath(serverCode(codigo)) + arquivo;
    const DatabaseLogin cred = databaseLogin();
    try {
        fb::ConnectParams p;
        p.database = caminho;
        p.user = cred.usuario;
        p.password = cred.senha;
        p.dialect = 3;
        fb::Attachment teste = fb::Attachment::attach(p);
        teste.detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace velmora::config
