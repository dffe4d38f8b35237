/*
 * Owns the two yearly database connections, the client record, the session and the report tables,
 * and makes them reachable through one static pointer. The constructor wires the before-connect
 * steps and builds the signature table without connecting. DataModuleCreate then opens the main
 * connection, whose before-connect step picks the file from the settings and sets path and login,
 * and afterwards creates the client record and accepts the session. The report header queries take
 * their entity filter from that client record, so they are meant to run after a successful start.
 */
#include "data/Tdm.h"

#include "app/Erros.h"
#include "config/Caminhos.h"
#include "config/ConexaoBase.h"
#include "config/IniFile.h"
#include "config/PastaConfiguracao.h"
#include "platform/dataset/QueryRows.h"

namespace velmora::data {

namespace {

Tdm*& instancia()
{
    // The pointer does not own the module. It is handed out by reference so that the constructor
    // and destructor can change it.
    static Tdm* atual = nullptr;
    return atual;
}

}  // namespace

Tdm* dm()
{
    return instancia();
}

QString FiltraDB(const QString& alias, const QString& filtro)
{
    Tdm* m = dm();
    // Until DataModuleCreate has made the client record the filter is empty, and a query built
    // with it covers the rows of all entities.
    if (!m || !m->CADCLI())
        return {};
    return m->CADCLI()->FiltraDB(alias, filtro);
}

UserMessage mensagemBaseNaoEncontrada()
{
    return {QStringLiteral("Erro na Base de Dados"),
            QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."),
            UserMessage::Icon::Error};
}

Tdm::Tdm()
{
    conexao_.beforeConnect = [this](ConexaoBanco& c) { ConexaoBeforeConnect(c); };
    conexaoAnt_.beforeConnect = [this](ConexaoBanco& c) { ConexaoAntBeforeConnect(c); };
    defineCamposAssinatura(cdsAssinatura_);
    cdsAssinatura_.createDataSet();
    instancia() = this;
}

Tdm::~Tdm()
{
    // The module constructed last is the registered one, so an older instance that is destroyed
    // later must not clear the pointer of its successor.
    if (instancia() == this)
        instancia() = nullptr;
    // The client record was built on conexao_, so it is released while that connection still
    // exists.
    cadcli_.reset();
}

void Tdm::preparaConexao(ConexaoBanco& conexao, const QString& caminho)
{
    const config::CredenciaisBanco cred = config::credenciaisBanco();
    fb::ConnectParams& p = conexao.params();
    p.database = caminho;
    p.user = cred.usuario;
    p.password = cred.senha;
    p.charset = QStringLiteral("UTF8");
    p.dialect = 3;
}

void Tdm::ConexaoBeforeConnect(ConexaoBanco& conexao)
{
    // The connection is closed before its parameters are replaced, so the new path and login count
    // for the next opening.
    conexao.close();
    const config::IniFile ini = config::lerConfiguracao();
    const QString ano = ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2005"));
    // DLL is read for the settings' sake only: the client library is always libfbclient.
    const QString arquivo = QStringLiteral("VORN") + ano + QStringLiteral(".FDB");
    // The file is tested before any parameter is set. With Ano=2024 the name is VORN2024.FDB, and
    // without the setting it is VORN2005.FDB. DataModuleCreate turns the exception into the
    // messages of its answer.
    if (!config::TestaConexaoBase(arquivo, QStringLiteral("D")))
        throw FalhaInicio({mensagemBaseNaoEncontrada()});
    preparaConexao(conexao, config::RetornaCaminho(QStringLiteral("B")) + arquivo);
}

void Tdm::ConexaoAntBeforeConnect(ConexaoBanco& conexao)
{
    conexao.close();
    const config::IniFile ini = config::lerConfiguracao();
    const QString ano = ini.readString(QStringLiteral("VORN"), QStringLiteral("Ano"), QStringLiteral("2009"));
    // The previous year's file is wanted here: Ano=2024 gives VORN2023.FDB, and the default of
    // 2009 gives VORN2008.FDB.
    const QString arquivo =
        QStringLiteral("VORN") + QString::number(app::paraInteiro(ano) - 1) + QStringLiteral(".FDB");
    if (!config::TestaConexaoBase(arquivo, QStringLiteral("DA")))
        throw FalhaInicio({mensagemBaseNaoEncontrada()});
    preparaConexao(conexao, config::RetornaCaminho(QStringLiteral("BA")) + arquivo);
}

ResultadoInicio Tdm::DataModuleCreate(const std::optional<ContextoSessao>& contexto)
{
    ResultadoInicio r;
    try {
        conexao_.open();
    } catch (const FalhaInicio& f) {
        // On this return no client record has been made, so on a first start CADCLI() is still
        // null.
        r.mensagens = f.mensagens();
        return r;
    }
    cadcli_ = std::make_unique<TCadCli>(conexao_, -1);

    AceiteSessao aceite = aceitaSessao(contexto);
    if (!aceite.aceito) {
        r.mensagens = std::move(aceite.mensagens);
        return r;
    }
    // Dereferencing contexto relies on aceitaSessao refusing an empty one; that rule must hold if
    // the acceptance changes.
    sessao_ = Sessao(*contexto);
    // A session without a number leaves the client record as created, with -1.
    if (const std::optional<int> numero = numeroDBSessao(*contexto))
        cadcli_->refreshConnection(*numero);
    r.ok = true;
    return r;
}

QString Tdm::RETORNA_PARAMETRO(const QString& modulo, const QString& parametro)
{
    return cadcli_ ? cadcli_->RETORNA_PARAMETRO(modulo, parametro) : QString();
}

// On a database shared by several entities only the current entity's rows belong
// in a report header.
QString Tdm::sqlCliente()
{
    return QStringLiteral("select * from CADCLI") + FiltraDB(QString(), QStringLiteral("WHERE"));
}

QString Tdm::sqlLogo()
{
    return QStringLiteral("select * from LOGO") + FiltraDB(QString(), QStringLiteral("WHERE"));
}

void Tdm::carrega(ds::MemTable& tabela, const QString& sql)
{
    ds::loadQuery(tabela, conexao_.att(), sql);
}

void Tdm::abreCliente()
{
    carrega(cdsCliente_, sqlCliente());
}

void Tdm::abreLogo()
{
    carrega(cdsLogo_, sqlLogo());
}

void Tdm::defineCamposAssinatura(ds::MemTable& t)
{
    using ds::FieldType;
    const struct {
        const char* nome;
        FieldType tipo;
        int tamanho;
    } campos[] = {
        {"COD_EMPRESA", FieldType::String, 6},     {"FAZ_ESQUERDA", FieldType::Boolean, 0},
        {"NOME_ESQUERDA", FieldType::String, 200}, {"CARGO_ESQUERDA", FieldType::String, 200},
        {"CPF_ESQUERDA", FieldType::String, 20},   {"FAZ_CENTRO", FieldType::Boolean, 0},
        {"NOME_CENTRO", FieldType::String, 200},   {"CARGO_CENTRO", FieldType::String, 200},
        {"CPF_CENTRO", FieldType::String, 20},     {"NOME_DIREITA", FieldType::String, 200},
        {"CARGO_DIREITA", FieldType::String, 200}, {"CPF_DIREITA", FieldType::String, 20},
        {"TIPO_ESQUERDA", FieldType::Int32, 0},    {"TIPO_CENTRO", FieldType::Int32, 0},
        {"TIPO_DIREITA", FieldType::Int32, 0},     {"FAZ_DIREITA", FieldType::Boolean, 0},
        {"CODLO", FieldType::String, 6},
    };
    // Clearing first lets the definition be applied again to a table that already has fields.
    t.clearFields();
    for (const auto& c : campos)
        t.addField({QString::fromLatin1(c.nome), c.tipo, c.tamanho, false});
}

ConexaoPrincipal Tdm::conexaoPrincipal() const
{
    // User and password go along with the parameter lines so that parametrosMascarados can find
    // them there and blank them out.
    ConexaoPrincipal c;
    c.parametros = conexao_.parametros();
    c.usuario = conexao_.params().user;
    c.senha = conexao_.params().password;
    return c;
}

}  // namespace velmora::data
