/*
 * Ties the year's database connection to the client record and the session built on it.
 * Constructing a YearDatabase installs the before-connect hooks and registers the object as the
 * current one. start() then opens the connection, whose hook picks the file from the settings, and
 * goes on to the client record and the session. The header queries take their entity filter from
 * the current instance's client record, so their text depends on how far start() got.
 */
#include "data/YearDatabase.h"

#include "config/ConfigFolder.h"
#include "config/DatabaseLogin.h"
#include "config/DatabasePaths.h"
#include "config/IniFile.h"
#include "platform/dataset/QueryRows.h"
#include "platform/error/Error.h"

namespace velmora::data {

namespace {

// Returns a reference to the static pointer, so the constructor and destructor can assign through
// it.
YearDatabase*& current()
{
    static YearDatabase* atual = nullptr;
    return atual;
}

}  // namespace

YearDatabase* currentYearDatabase()
{
    return current();
}

// Gives an empty string while there is no current instance or client record, which leaves the
// caller's SQL unfiltered.
QString filterByDb(const QString& alias, const QString& filtro)
{
    YearDatabase* m = currentYearDatabase();
    if (!m || !m->clientRecord())
        return {};
    return m->clientRecord()->filterByDb(alias, filtro);
}

UserMessage databaseNotFoundMessage()
{
    return {QStringLiteral("Erro na Base de Dados"),
            QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."),
            UserMessage::Icon::Error};
}

YearDatabase::YearDatabase()
{
    // Both hooks capture this, so they are valid only while the object stays at its address; the
    // class is not copyable.
    connection_.beforeConnect = [this](ReopenableConnection& c) { configureConnection(c); };
    previousYearConnection_.beforeConnect = [this](ReopenableConnection& c) { configurePreviousYearConnection(c); };
    current() = this;
}

YearDatabase::~YearDatabase()
{
    // A later instance may have taken over the registration; only the one still registered clears
    // it.
    if (current() == this)
        current() = nullptr;
    clientRecord_.reset();
}

void YearDatabase::prepareConnection(ReopenableConnection& conexao, const QString& caminho)
{
    const config::DatabaseLogin cred = config::databaseLogin();
    fb::ConnectParams& p = conexao.params();
    p.database = caminho;
    p.user = cred.usuario;
    p.password = cred.senha;
    p.charset = QStringLiteral("UTF8");
    p.dialect = 3;
}

void YearDatabase::configureConnection(ReopenableConnection& conexao)
{
    conexao.close();
    const config::IniFile ini = config::readSettings();
    const QString ano = ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2005"));
    // DLL is read for the settings' sake only: the client library is always libfbclient.
    const QString arquivo = QStringLiteral("VORN") + ano + QStringLiteral(".FDB");
    // Checked before prepareConnection, so a missing file leaves the connection's parameters as
    // they were. start() turns the StartFailure into messages.
    if (!config::databaseFileExists(arquivo, QStringLiteral("D")))
        throw StartFailure({databaseNotFoundMessage()});
    prepareConnection(conexao, config::databasePath(QStringLiteral("B")) + arquivo);
}

void YearDatabase::configurePreviousYearConnection(ReopenableConnection& conexao)
{
    conexao.close();
    const config::IniFile ini = config::readSettings();
    const QString ano = ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2009"));
    // With Ano set to 2024 this gives VORN2023.FDB.
    const QString arquivo =
        QStringLiteral("VORN") + QString::number(config::toInteger(ano) - 1) + QStringLiteral(".FDB");
    if (!config::databaseFileExists(arquivo, QStringLiteral("DA")))
        throw StartFailure({databaseNotFoundMessage()});
    prepareConnection(conexao, config::databasePath(QStringLiteral("BA")) + arquivo);
}

StartResult YearDatabase::start(const std::optional<SessionContext>& contexto)
{
    StartResult r;
    try {
        connection_.open();
    } catch (const StartFailure& f) {
        r.mensagens = f.mensagens();
        return r;
    }
    // Starts unscoped with -1 because the session's database number is not known yet.
    clientRecord_ = std::make_unique<ClientRecord>(connection_, -1);

    SessionAdmission aceite = admitSession(contexto);
    if (!aceite.aceito) {
        // On a refusal the connection and the client record stay in place, while session_ is left
        // unchanged.
        r.mensagens = std::move(aceite.mensagens);
        return r;
    }
    session_ = Session(*contexto);
    // Without a number in the session the client record stays unscoped.
    if (const std::optional<int> numero = sessionDbNumber(*contexto))
        clientRecord_->refreshConnection(*numero);
    r.ok = true;
    return r;
}

QString YearDatabase::parameter(const QString& modulo, const QString& parametro)
{
    return clientRecord_ ? clientRecord_->parameter(modulo, parametro) : QString();
}

// On a database shared by several entities only the current entity's rows belong
// in a report header.
QString YearDatabase::clientSql()
{
    // Before start() has created the client record the filter is empty, and the query selects
    // every CADCLI row.
    return QStringLiteral("select * from CADCLI") + filterByDb(QString(), QStringLiteral("WHERE"));
}

QString YearDatabase::logoSql()
{
    return QStringLiteral("select * from LOGO") + filterByDb(QString(), QStringLiteral("WHERE"));
}

void YearDatabase::load(ds::MemTable& tabela, const QString& sql)
{
    ds::loadQuery(tabela, connection_.att(), sql);
}

void YearDatabase::loadClient()
{
    load(clientTable_, clientSql());
}

void YearDatabase::loadLogo()
{
    load(logoTable_, logoSql());
}

ConexaoPrincipal YearDatabase::conexaoPrincipal() const
{
    // Carries the real user and password, because parametrosMascarados needs them to find what to
    // mask.
    ConexaoPrincipal c;
    c.parametros = connection_.parametros();
    c.usuario = connection_.params().user;
    c.senha = connection_.params().password;
    return c;
}

}  // namespace velmora::data
