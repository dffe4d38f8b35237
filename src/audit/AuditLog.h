#pragma once
// The audit table LOG_DB. A database without the suite's log triggers gets one row
// per event from the program; a database with them (trigger TLOG_CADCLI) logs its
// changed records itself, and the program describes its session and adds its other
// entries through ADDLOG. Every value reaches the database as an SQL parameter.
// Database errors (a database without LOG_DB) reach the caller, except on logout.

#include "audit/SessionLog.h"

#include "platform/firebird/Firebird.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::data {
class ClientRecord;
}

namespace velmora::audit {

// Which entity of a shared database the rows belong to.
struct EscopoLog {
    bool compartilhado = false;  // LOG_DB and SENHA carry the DB column
    int db = -1;
    QString filtroAnd;  // the client record's filter in its AND form, for SENHA lookups
};
EscopoLog escopoDe(data::ClientRecord& clientRecord);
// The scope of entity `db` of the same database (a shared one); `base` as it is when
// the database is not shared or `db` names none.
EscopoLog escopoDaEntidade(const EscopoLog& base, int db);

enum class TipoAlteracao { Inclusao, Alteracao, Exclusao };

// One field of a changed record: its old value and, when it was given, its new one.
struct CampoAlterado {
    QString nome;
    fb::Value antigo;
    std::optional<fb::Value> novo;  // nullopt: not changed (unassigned)
};

// "Em branco" for NULL or empty text; "0" integers; "0.00###" numbers with "."; dates dd/MM/yyyy.
QString formataValorLog(const std::optional<fb::Value>& valor);

// "Publicou Quadro 1 no portal da transparência: período de 01/01/2025 a 31/03/2025."
QString textoPublicacao(const QString& quadro, const QDate& inicio, const QDate& fim);

// One parameter of an executed statement, for logExecSql.
using ParametroLog = std::pair<QString, QString>;

class AuditLog {
public:
    // `usuarioSessao` is the session's user name, given to a database that logs by itself.
    AuditLog(fb::Attachment& att, EscopoLog escopo, QString usuarioSessao);

    void setConexao(fb::Attachment& att) { att_ = &att; }
    void setEscopo(EscopoLog escopo) { escopo_ = std::move(escopo); }
    // The program's own rows go into this transaction, so that they commit with the
    // change they describe; null: each row commits by itself.
    void setTransacao(fb::Transaction* tr) { transacao_ = tr; }
    // Nothing is written while set; a database with triggers is told to stop logging.
    bool ignoraLog = false;

    // True for a database with the log triggers (looked up once per database path);
    // then also describes the session and names its user.
    bool logPorTriggers();

    void log(const QString& usuario, const QString& cpf, const QString& tabela,
             const std::vector<CampoAlterado>& campos, TipoAlteracao tipo);
    void logLogin(const QString& usuario, const QString& cpf = {});
    void logLoginCompleto(const QString& usuario, const QString& cpf, const QString& computador,
                          const QString& usuarioSo, const QString& ip);
    void logLoginErro(const QString& usuario, const QString& cpf = {});
    void logLogout(const QString& usuario, const QString& cpf = {});
    void logSql(const QString& usuario, const QString& cpf, const QString& texto, AcaoLog acao);
    void logExecSql(const QString& usuario, const QString& cpf, const QString& sql,
                    const std::vector<ParametroLog>& parametros);
    void logMsg(const QString& usuario, const QString& cpf, const QString& texto);
    void logImplanta(const QString& usuario, const QString& cpf, const QString& texto);

    // A change the program writes itself (a publication, a signature setting), called
    // on the connection that writes, before the write: a database with the log triggers
    // is told who works (its triggers record the row); any other gets one entry,
    // EXECUTOU on `tabela`, with `texto`.
    // The entry's CPF is SENHA's for `login` (exact match) when one is given.
    void logGravacao(const QString& usuario, const QString& tabela, const QString& texto, const QString& login = {});

    // The CPF to record for a user: the given one, the one cached for the same name, or SENHA's.
    // Names and logins are matched exactly: a "%" in them is no pattern.
    std::optional<QString> getUsuarioCPF(const QString& usuario, const QString& cpf);
    void setUsuarioCPF(const QString& login, const QString& usuario, const QString& cpf);

    // The key line and the full text of a record change (no database writes).
    QString textoAlteracao(const QString& tabela, const std::vector<CampoAlterado>& campos, TipoAlteracao tipo);

private:
    // Trigger mode: on/off and the ADDLOG entry; false when the program must write the row.
    bool viaTriggers(const QString& texto, AcaoLog acao, bool adiciona);
    void insere(const QString& usuario, const QString& cpf, const QString& acao, const fb::Value& tabela,
                const QString& texto);
    void insereLinha(const QString& usuario, const std::optional<QString>& cpfLog, const QString& acao,
                     const fb::Value& tabela, const QString& texto);
    void entrada(const QString& usuario, const QString& cpf, AcaoLog acaoTrigger, const QString& textoTrigger,
                 const QString& acaoLinha, const QString& textoLinha);
    std::optional<fb::Row> primeiraLinhaSenha(const QString& colunas, const QString& condicoes,
                                              const fb::Params& params);

    fb::Attachment* att_;
    EscopoLog escopo_;
    QString usuarioSessao_;
    QString usuarioCache_;
    QString cpfCache_;
    QString caminhoTrigger_;
    bool porTriggers_ = false;
    std::optional<DescricaoSessao> descricao_;
    fb::Transaction* transacao_ = nullptr;
};

// For the code that publishes a statement or saves the signature settings: call inside
// the transaction that writes, before the write, so that the entry and the change commit
// together (a database with the log triggers is told who works on that connection and
// its triggers record the row). `usuario` is the session's user name, `login` its login
// (which gives the entry's CPF; empty: the name gives it). A database
// without the log objects (no LOG_DB, no SET_CONTEXTO) gets no entry and the write goes
// on, as the entity context does; any other error reaches the caller.
void registraPublicacao(fb::Transaction& tr, const EscopoLog& escopo, const QString& usuario, const QString& login,
                        const QString& quadro, const QDate& inicio, const QDate& fim);
void registraAssinaturas(fb::Transaction& tr, const EscopoLog& escopo, const QString& usuario,
                         const QString& login = {});

}  // namespace velmora::audit
