#pragma once
// Turns the errors of the database, of the in-memory tables and of the program into
// Portuguese messages with advice. Everything here is a pure function that returns
// what to show (and whether the main connection must be reopened); the desktop
// program shows the messages and reconnects, tests read them.
//
// Line breaks inside the texts are single carriage returns ("\r").
//
// Which error is which kind (classificaErro):
// - velmora::fb::Error whose first ISC number (codes().front(), the server's main
//   error) has a message in TrataErroIB's table: a numbered server error.
// - any other velmora::fb::Error: a data-access layer error (the chain, variant A),
//   read from message(). Sending it to TrataErroIB would show nothing at all.
// - velmora::ds::DataSetError (in-memory table: required field, closed table, ...):
//   another database error (the chain, variant B).
// - ConversionError (text to number or date): a conversion error.
// - anything else: the generic branch (TABLE UNKNOWN / COLUMN UNKNOWN / UNABLE TO
//   COMPLETE on the upper-case text). C++ cannot catch an access violation; the
//   kind is kept so a crash reporter can still ask for its text.

#include "platform/error/Error.h"
#include "platform/error/UserMessage.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora::fb {
struct ConnectParams;
}

namespace velmora::data {

enum class TipoErro {
    ServidorNumerado,  // numbered server error: TrataErroIB only
    AcessoDados,       // data-access layer error: the chain, variant A
    OutroBanco,        // any other database error: the chain, variant B
    Conversao,
    ViolacaoAcesso,
    Outro,
    Redigido,  // already worded for the user where it was raised (a database that does not open): shown as it is
};

// Variant A does not show the connection parameters on a network failure and knows
// the client-library message; variant B shows the (masked) parameters.
enum class Variante { A, B };

struct ErroClassificado {
    TipoErro tipo = TipoErro::Outro;
    QString texto;             // the error's message text
    std::intptr_t numero = 0;  // ISC number for ServidorNumerado
};

ErroClassificado classificaErro(const std::exception& error);
ErroClassificado classificaErro(std::exception_ptr error);  // also errors that are no std::exception

// The main connection, when it exists: its parameter list ("Name=Value" lines) and
// the credentials that must never appear in a message.
struct ConexaoPrincipal {
    QStringList parametros;
    QString usuario;
    QString senha;
};

struct ContextoErro {
    std::optional<ConexaoPrincipal> conexao;  // empty: no main connection to show or reopen
    QString contatoSuporte;                   // ends the corruption message (a setting)
    bool sobDepurador = false;                // access violations are shown only then
};

struct Traducao {
    std::vector<UserMessage> mensagens;  // in the order they are shown; may be empty
    bool reabrirConexao = false;         // close and open the main connection again
};

// The application-wide handler: the message(s) for an error that escaped an action.
Traducao AppException(const ErroClassificado& erro, const ContextoErro& contexto);

// The message of a numbered server error; none for a number outside the table.
std::optional<UserMessage> TrataErroIB(std::intptr_t numero, const QString& texto, const QString& contatoSuporte);
bool temMensagemIB(std::intptr_t numero);

// The database-error chain: the first rule that matches the text decides.
Traducao cadeiaErroBanco(const QString& texto, Variante variante, const ContextoErro& contexto);

// "<value> is not a valid value for field <field>. The allowed range is <a> to <b>".
UserMessage mensagemFaixa(const QString& texto);

// Lost connection: the failure message, the masked parameters when asked for, and a
// reconnect when there is a main connection.
Traducao falhaConexao(const QString& texto, bool mostraParametros, const ContextoErro& contexto);

// The parameter list as text, one "Name=Value" per line, with every occurrence of
// the user name and of the password replaced by eleven asterisks.
QString parametrosMascarados(const ConexaoPrincipal& conexao);

// A line feed and the text from position `inicio` (counted from 1, as the position
// of a word found in the text) up to and including the next double quote, or to the end.
QString TrechoAteAspas(int inicio, const QString& texto);

// What TrataErroBanco reads from the database on a separate connection. Any method
// may throw: the step that needed it then shows nothing.
class LeitorBancoErro {
public:
    virtual ~LeitorBancoErro() = default;
    // VALOR (trimmed) of the accounting module's parameters RECEITA_DETALHE and CTA_PAG_DESCO.
    virtual std::pair<QString, QString> parametrosDetalhe() = 0;
    struct Bloqueio {
        QString bloqBanco;
        QString bloqNome;
        QString bloqMsg;
    };
    // BLOQBANCO, BLOQNOME, BLOQMSG of CADCLI.
    virtual Bloqueio bloqueio() = 0;
};

// Opens its own connection for each read and closes it afterwards.
class LeitorConexaoSeparada : public LeitorBancoErro {
public:
    // `params`: the test connection's parameters on the year's database; `moduloContabil`:
    // the accounting module's code (a setting); `db`: the client record's database number
    // (negative: the database is not shared, no filter).
    LeitorConexaoSeparada(const fb::ConnectParams& params, QString moduloContabil, int db);
    ~LeitorConexaoSeparada() override;

    std::pair<QString, QString> parametrosDetalhe() override;
    Bloqueio bloqueio() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The messages for an error that came back while changes were applied. Several steps
// may each add a message.
std::vector<UserMessage> TrataErroBanco(const QString& texto, LeitorBancoErro& leitor);

}  // namespace velmora::data
