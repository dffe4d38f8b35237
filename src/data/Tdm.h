#pragma once
// The main data module: the connection to the fiscal year's database, the client
// record, the accepted session, the client and logo tables that every report
// header prints and the signature table. One instance lives for the whole run.
//
// Nothing here shows anything: start-up failures come back as the messages the
// desktop program shows before it ends.

#include "data/CadCli.h"
#include "data/ConexaoBanco.h"
#include "data/Sessao.h"
#include "data/TrataErros.h"
#include "platform/error/UserMessage.h"

#include "platform/dataset/MemTable.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::data {

struct ResultadoInicio {
    bool ok = false;
    std::vector<UserMessage> mensagens;  // shown in this order, then the program ends
};

class Tdm : public AcessoSessao {
public:
    // Becomes the application's main data module (dm()) until destroyed.
    Tdm();
    ~Tdm() override;
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Connects, creates the client record unscoped, accepts the session and scopes
    // the client record to the session's database number. A refusal or a missing
    // database answers ok=false with the messages; other errors propagate (a
    // NumeroDB that is not an integer raises the session's conversion error).
    ResultadoInicio DataModuleCreate(const std::optional<ContextoSessao>& contexto);

    ConexaoBanco& Conexao() { return conexao_; }
    ConexaoBanco& ConexaoAnt() { return conexaoAnt_; }
    TCadCli* CADCLI() { return cadcli_.get(); }

    static QString GET_MODULO() { return QStringLiteral("VELMORA"); }
    QString RETORNA_PARAMETRO(const QString& modulo, const QString& parametro);

    // Before-connect steps of the two connections: settings file, test connection,
    // database path and login. A missing database throws FalhaInicio.
    void ConexaoBeforeConnect(ConexaoBanco& conexao);
    void ConexaoAntBeforeConnect(ConexaoBanco& conexao);

    // --- session ---
    const Sessao& sessao() const { return sessao_; }
    QString getVORN_Codigo() const override { return sessao_.getVORN_Codigo(); }
    QString getVORN_Usuario() const override { return sessao_.getVORN_Usuario(); }
    QString getVORN_Empresa() const override { return sessao_.getVORN_Empresa(); }
    QString getVORN_Login() const override { return sessao_.getVORN_Login(); }
    QString getVORN_Pk_Senha() const override { return sessao_.getVORN_Pk_Senha(); }

    // --- report headers ---
    // The entity's CADCLI row and LOGO rows ("select * from ..." scoped to the entity).
    ds::MemTable& cdsCliente() { return cdsCliente_; }
    ds::MemTable& cdsLogo() { return cdsLogo_; }
    void abreCliente();  // (re)loads cdsCliente
    void abreLogo();     // (re)loads cdsLogo
    QString sqlCliente();
    QString sqlLogo();

    // The signature table (fields of the report signatures, empty until filled).
    ds::MemTable& CdsAssinatura() { return cdsAssinatura_; }
    static void defineCamposAssinatura(ds::MemTable& tabela);

    bool vPublicaPortal = false;  // publication without asking first; nothing sets it
    bool vVisualizaPDF = false;

    // What the error translation needs of the main connection.
    ConexaoPrincipal conexaoPrincipal() const;

private:
    void carrega(ds::MemTable& tabela, const QString& sql);
    void preparaConexao(ConexaoBanco& conexao, const QString& caminho);

    ConexaoBanco conexao_;
    ConexaoBanco conexaoAnt_;
    std::unique_ptr<TCadCli> cadcli_;
    Sessao sessao_;
    ds::MemTable cdsCliente_;
    ds::MemTable cdsLogo_;
    ds::MemTable cdsAssinatura_;
};

// The application's main data module; null when there is none.
Tdm* dm();

// The message when the year's database cannot be opened.
UserMessage mensagemBaseNaoEncontrada();

}  // namespace velmora::data
