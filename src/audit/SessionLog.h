#pragma once
// Describes a connection's session to a database that logs its own changes: who
// works, from which computer and with which program, through SET_CONTEXTO; switches
// the triggers' logging on and off for the connection; leaves tables out; and adds
// other audit entries through ADDLOG. Every value goes as an SQL parameter.
// Database errors (a database without these procedures) reach the caller.

#include "platform/firebird/Firebird.h"

#include <QString>

namespace velmora::data {
class ReopenableConnection;
}

namespace velmora::audit {

// The action words ADDLOG accepts, in the database's order.
enum class AcaoLog {
    Incluiu,
    Alterou,
    Excluiu,
    Executou,
    Entrou,
    Saiu,
    Sql,
    Erro,
    Msg,
    Backup,
    Implanta,
    Reimpl,
    Acesso,
    Termo,
    Autoriza,
    Layout,
    Incorpde,
    Desincde,
    Desincle,
    Tabdef,
};
QString palavraAcao(AcaoLog acao);  // "INCLUIU" ...

// The eight descriptive values, in the order they are sent.
struct DescricaoSessao {
    QString web;           // SESSION_WEB: "S" or "N"
    QString processoCam;   // SESSION_PROCESSO_CAM
    QString processoNome;  // SESSION_PROCESSO_NOME
    QString processoVrs;   // SESSION_PROCESSO_VRS
    QString computador;    // SESSION_COMPUTADOR: "name (ip)", or whichever is known
    QString tipoCnx;       // SESSION_TIPOCNX: settings file, VORN/Tipo, default "TERMINAL"
    QString userSo;        // SESSION_USER_SO
    QString conectadoFb;   // SESSION_CONECTADO_FB: the server's version text
};

// This process and computer.
struct Maquina {
    QString caminho;  // full path of the running executable
    QString nome;     // its file name
    QString versao;   // "major.minor.release.build"
    QString computador;
    QString ip;
    QString usuarioSo;  // "Unknown" when it cannot be read
};
Maquina maquinaAtual();
QString textoComputador(const QString& computador, const QString& ip);
// "S" when the program runs as a library or from a network path.
QString sessaoWeb(const QString& caminho, const QString& nome);

// What iniciaLog sends for `att`; the server version is asked of its service manager.
DescricaoSessao descreveSessao(fb::Attachment& att);

class SessionLog {
public:
    // Bound to an open attachment; throws "Obrigado informar a conexão!!!" otherwise.
    explicit SessionLog(fb::Attachment& att);
    // A closed connection is opened and described (iniciaLog); an open one is bound as it is.
    explicit SessionLog(data::ReopenableConnection& conexao);

    SessionLog& iniciaLog();
    SessionLog& iniciaLog(const DescricaoSessao& descricao);
    SessionLog& logLigado();
    SessionLog& logDesligado();
    SessionLog& logNomeUsuario(const QString& nome);
    SessionLog& logCpfUsuario(const QString& cpf);
    // Adds one table to this object's list and sends the whole list ("A;B").
    SessionLog& addTabelaIgnoraLog(const QString& tabela);
    // An entry through ADDLOG; a blank text adds nothing. `db` -1 for none.
    SessionLog& addTextoLog(const QString& texto, int db);
    SessionLog& addTextoLog(const QString& texto, AcaoLog acao, int db);
    SessionLog& addTextoLog(const QString& texto, AcaoLog acao, const QString& tabela, int db);

    const QString& tabelasIgnoradas() const { return tabelas_; }

private:
    void setContexto(const QString& nome, const QString& valor);
    void addLog(const QString& texto, const QString& acao, const fb::Value& tabela, int db);

    fb::Attachment* att_;
    QString tabelas_;
};

}  // namespace velmora::audit
