#pragma once
// The main job without a screen: choose the database, build the asked statements for
// a period and unit, and hand back their result tables for writing.

#include "data/ConexaoBanco.h"
#include "export/StatementExport.h"
#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QDate>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora::quadros {

// Exit statuses of velmora-quadros (also listed in --help and the README).
enum ExitStatus : int {
    Sucesso = 0,
    ErroInesperado = 1,
    ArgumentosInvalidos = 2,
    BaseNaoEncontrada = 3,
    AcessoNegado = 4,
    ErroBancoDados = 5,
    QuadroRecusado = 6,
    FalhaGravacao = 7,
    SessaoRecusada = 8,
};

// A failure with the one Portuguese line to print and the status to end with.
class JobError : public std::runtime_error {
public:
    JobError(ExitStatus status, const QString& message)
        : std::runtime_error(message.toStdString()), status_(status), message_(message) {}
    ExitStatus status() const { return status_; }
    const QString& message() const { return message_; }

private:
    ExitStatus status_;
    QString message_;
};

struct BuiltStatement {
    int quadro = 0;
    std::vector<std::pair<QString, std::unique_ptr<ds::MemTable>>> tables;
    exporting::StatementOutput output() const;
    QStringList titles;
    QDate inicio;
    QDate fim;
    int divisor = 1;
};

struct ClientInfo {
    QString nome;      // CLNT1
    int exercicio = 0; // MEXER
    int db = -1;       // entity number when the database is shared, else -1
};

// The statement numbers of "--quadro": "1", "2", "3", "5" or "todos".
std::vector<int> parseQuadros(const QString& text);

// Window/panel title of a statement.
QStringList statementTitles(int quadro);

// "T1".."T4" (quarters) and "Q1".."Q3" (four-month periods) of `year`.
struct Periodo { QDate inicio; QDate fim; QString mesRef; int periodoSelc = 0; };
Periodo parsePeriodo(const QString& code, int year);

// "dd/mm/aaaa"; throws JobError(ArgumentosInvalidos).
QDate parseDataBR(const QString& text, const char* option);

// Client name and fiscal year from the client record of entity `db` (-1: the
// database is not shared). Missing client columns are added by the record's check.
ClientInfo readClient(data::ConexaoBanco& conexao, int db);

// Journal check, revenue-code refresh (Quadro 1) and the build; throws JobError
// (QuadroRecusado) when the journal does not reach the end month.
BuiltStatement buildStatement(fb::Attachment& att, int quadro, const QDate& inicio, const QDate& fim,
                              int divisor, const ClientInfo& client);

// Turns whatever a database step threw into the one line and status to end with.
JobError translateError(std::exception_ptr error);

}  // namespace velmora::quadros
