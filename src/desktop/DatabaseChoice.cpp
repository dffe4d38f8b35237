/*
 * Supplies the connection parameters for a given database path and a ready-made session for the
 * demo. Both functions build a new value on every call and keep no state.
 */
#include "desktop/DatabaseChoice.h"

#include "config/DatabaseLogin.h"
#include "platform/error/Error.h"

namespace velmora::desktop {

fb::ConnectParams paramsFor(const QString& database)
{
    fb::ConnectParams params;
    const config::DatabaseLogin credenciais = config::databaseLogin();
    params.user = credenciais.usuario;
    params.password = credenciais.senha;
    params.database = database;
    return params;
}

data::SessionContext demoSession()
{
    data::SessionContext c;
    c.LoginUsuario = QStringLiteral("SAUDE");
    c.NomeUsuario = QStringLiteral("Usuário de demonstração");
    c.CodigoUsuario = QStringLiteral("1");
    c.SituacaoAcesso = QStringLiteral("A");
    c.PermissaoModulo = QStringLiteral("T");
    c.NomeExibicao = QStringLiteral("Demonstração");
    // The demo's user who may publish to the portal.
    c.LoginSenha = suitedb::DemoOptions().userLogin;
    return c;
}

}  // namespace velmora::desktop
