#pragma once
// Consistency checks ("críticas") run before a statement is sent: cross-statement
// agreement, journal amounts no statement takes, data faults and the 15 % minimum.
// The checks over built tables are pure; `executaCriticas` builds the statements and
// adds the journal's own sums, read with queries that share nothing with the builders.

#include "platform/dataset/MemTable.h"
#include "statements/EntityFilter.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::fb {
class Attachment;
}

namespace velmora::checks {

enum class Severidade { Erro, Aviso };

struct Achado {
    Severidade severidade = Severidade::Aviso;
    QString codigo;    // short and stable: scripts match on it
    QString mensagem;  // Portuguese, for the user
    std::optional<double> valor;
    QString origem;  // the table and row or the journal selection it comes from
};

bool temErro(const std::vector<Achado>& achados);

// Two stored amounts agree when they differ by less than half a cent.
bool mesmoValor(double a, double b);

// "1.234,56": an amount as the statements print it.
QString valorBrasileiro(double valor);

// An amount of the run's unit (divisor 1 or 1000) for a message
// (statements::amountInUnit).
QString quantia(double valor, int divisor);

// --- pure checks over built tables ---

// Quadro 5's revenue base (set A rows and set B's minimum) against Quadro 1's rows
// 2, 31, 40 and total 50.
std::vector<Achado> confereBaseQuadro5(ds::MemTable& quadro1, ds::MemTable& quadro5a, ds::MemTable& quadro5b);

// Quadro 5's expenditure row against the own-resource rows of Quadro 3.
std::vector<Achado> confereDespesaQuadro5(ds::MemTable& quadro3, ds::MemTable& quadro5c);

// Column totals of a statement against the journal's own sums. `tolerancia`: what the
// rounding of each row may add up to (0 in reais, rows × half a cent in thousands).
struct TotalColuna {
    QString campo;
    double diario = 0;
};
std::vector<Achado> confereTotais(const QString& tabela, ds::MemTable& quadro, const std::vector<TotalColuna>& totais,
                                  double tolerancia);

// The net health expenditure (liquidated) against 15 % of the collected base; an error
// names the amount still missing. `divisor`: the unit Quadro 5 was built in.
std::vector<Achado> confereMinimo(ds::MemTable& quadro5b, ds::MemTable& quadro5c, int divisor = 1);

// Quadro 3 rows whose committed, liquidated or paid amount is negative.
std::vector<Achado> confereSaldosNegativos(ds::MemTable& quadro3);

// Revenue codes taken by no Quadro 1 group although they are tax revenues (class
// 1.1.1), from the collected amount of each journal code.
struct ReceitaDiario {
    QString codre;
    double valor = 0;
    bool temNome = true;
};
std::vector<Achado> confereCoberturaReceitas(const std::vector<ReceitaDiario>& receitas, int divisor = 1);

// --- the whole run ---

struct Pedido {
    QDate inicio;
    QDate fim;
    int divisor = 1;
    int exercicio = 0;  // the fiscal year of the client record; 0 takes the end date's
    statements::Entidade entidade;
};

// Builds Quadros 1, 2, 3 and 5 and runs every check; every amount is in the request's
// unit. A period the journal does not close is one error finding (nothing else can be
// checked). Database errors propagate.
std::vector<Achado> executaCriticas(fb::Attachment& att, const Pedido& pedido);

}  // namespace velmora::checks
