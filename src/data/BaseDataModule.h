#pragma once
// The base data module: the connection its auxiliary work uses, the messages an
// operation collects for the screen, key generation and saving several tables in
// one transaction.

#include "data/Session.h"

#include "platform/dataset/MemTable.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::fb {
class Attachment;
}

namespace velmora::data {

enum class tCondicao { tIndefinida, tConsultando, tIncluindo, tAlterando, tExcluindo };

// One table to save: its rows and change log in `dados`, written to the database
// table `tabela`. When `pacote` is given, that data packet (rows with their row
// states) replaces the contents of `dados` first.
struct TabelaSalvar {
    QString tabela;
    ds::MemTable* dados = nullptr;
    std::optional<QByteArray> pacote;
};

struct ResultadoSalvar {
    bool ok = false;
    QString erro;       // the database's text when not ok (for TrataErroBanco)
    QByteArray pacote;  // data packet of the first table after saving
    int erros = 0;
};

class BaseDataModule {
public:
    BaseDataModule() = default;
    BaseDataModule(const BaseDataModule&) = delete;
    BaseDataModule& operator=(const BaseDataModule&) = delete;

    // The connection of every operation of the module (not owned).
    void setConexao(fb::Attachment* conexao) { conexao_ = conexao; }
    fb::Attachment* Conexao() const { return conexao_; }

    // The session accessors of the main data module (not owned).
    void setSessao(const SessionAccess* sessao) { sessao_ = sessao; }
    QString Vorn_Empresa() const { return sessao_ ? sessao_->sessionEmpresa() : QString(); }
    QString Vorn_Usuario() const { return sessao_ ? sessao_->userName() : QString(); }
    QString Vorn_Pk_Senha() const { return sessao_ ? sessao_->pkSenha() : QString(); }
    QString Vorn_Codigo() const { return sessao_ ? sessao_->userCode() : QString(); }
    QString Vorn_Login() const { return sessao_ ? sessao_->sessionLogin() : QString(); }

    // Collected by an operation for the screen; cleared only by LimparMsgs.
    QString MsgSucesso;
    QString MsgErro;
    QString MsgPergunta;
    QString ComponenteFocus;
    QString TabFocus;
    QString TabFocus2;
    QString ComponenteClick;

    tCondicao Condicao = tCondicao::tIndefinida;
    bool Incluindo() const { return Condicao == tCondicao::tIncluindo; }
    bool Alterando() const { return Condicao == tCondicao::tAlterando; }
    int Erros = 0;

    void LimparMsgs();
    // Adds an error text to MsgErro once (blank lines between texts).
    void Tratar_Erro_Base(const QString& texto);

    // The value (empty or null: 0) formatted with "#," + mask + ";-#," + mask, with
    // the locale's separators; e.g. ".00" gives -1.234,50 for -1234.5 in Portuguese.
    static QString FormataComMascara(const QString& mascara, const QVariant& valor, const QLocale& locale = QLocale());

    // The next key of a table from the database procedure GEN_PK; -1 on any error.
    std::int64_t Gerar_PGE(const QString& tabela);

    // Applies the change logs of all tables in one transaction on the connection:
    // committed when every row was stored, rolled back otherwise. The tables are
    // closed afterwards; their change logs are merged only when committed, so a
    // failed save loses nothing.
    ResultadoSalvar _Salvar(const std::vector<TabelaSalvar>& tabelas);
    ResultadoSalvar _Salvar(const TabelaSalvar& tabela) { return _Salvar(std::vector<TabelaSalvar>{tabela}); }

private:
    fb::Attachment* conexao_ = nullptr;
    const SessionAccess* sessao_ = nullptr;
};

}  // namespace velmora::data
