#include "app/desktop/DatabaseChoice.h"

#include "config/ConexaoBase.h"
#include "platform/error/Error.h"
#include "suitedb/DemoGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::desktop {

QString demoDatabasePath()
{
    QString dir = qEnvironmentVariable("VELMORA_DEMO_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora/demo");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + suitedb::demoFileName(2025);
}

QString ensureDemoDatabase(const std::function<void(qint64, qint64)>& progress)
{
    const QString path = demoDatabasePath();
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".criando");
    QFile::remove(partial);
    suitedb::DemoOptions options;
    suitedb::createDemoDatabase(partial, options, progress);
    if (!QFile::rename(partial, path))
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível gravar a base de demonstração em %1").arg(path));
    return path;
}

fb::ConnectParams paramsFor(const QString& database)
{
    fb::ConnectParams params;
    const config::CredenciaisBanco credenciais = config::credenciaisBanco();
    params.user = credenciais.usuario;
    params.password = credenciais.senha;
    params.database = database;
    return params;
}

data::ContextoSessao demoSession()
{
    data::ContextoSessao c;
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
