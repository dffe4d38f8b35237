#pragma once
// The installation's database login and the test connection that checks a
// database file before the main connection opens it.
//
// The login lives in the settings file, section "VELMORA", keys "Usuario_Banco"
// and "Senha_Banco" (defaults SYSDBA / masterkey, the suite's usual installation);
// the environment variables VELMORA_DB_USER and VELMORA_DB_PASSWORD take precedence.
// The password is never logged nor shown.

#include <QString>

namespace velmora::config {

class IniFile;

struct DatabaseLogin {
    QString usuario;
    QString senha;
};

// From an already read settings file plus the environment overrides.
DatabaseLogin databaseLogin(const IniFile& ini);
// From the settings file in configFolder().
DatabaseLogin databaseLogin();

// The four-character key of the suite's text cipher (user codes and permissions in
// SENHA): key "Chave_Senha" of section "VELMORA", the environment variable
// VELMORA_CHAVE_SENHA taking precedence. Empty when not configured; never shown.
QString passwordKey(const IniFile& ini);
QString passwordKey();

// True when `arquivo` in the folder of `codigo` (its first "D" read as "B") opens
// with the installation's login; any failure to open it answers false. Errors of
// the path resolution itself (ConversionError, a folder that cannot be made)
// reach the caller.
bool databaseFileExists(const QString& arquivo, const QString& codigo);

// The code databaseFileExists resolves: the first "D" replaced by "B".
QString serverCode(const QString& codigo);

}  // namespace velmora::config
