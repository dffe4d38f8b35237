#pragma once
// Tracing a printed amount to the journal entries that make it. A cell is named as the
// JSON output names it (table, 1-based row, field: "QUADRO5A:1:VALOR1"). An amount the
// builders sum from the journal lists its entries, chosen by the builders' own stage
// filters and row keys, within the asked entity; a derived amount (a subtotal, a
// Quadro 5 sum, deduction, net row, minimum or percentage) lists the statement amounts
// it comes from, each a cell the user can trace in turn. Either way the trace ends with
// the amount computed as the statement rounds it and whether it equals the printed one.

#include "statements/QuadroParams.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::fb {
class Attachment;
}

namespace velmora::trace {

struct Celula {
    QString tabela;  // "QUADRO1", "QUADRO5C", ...
    int linha = 0;   // 1-based, in the table's order
    QString campo;   // an amount field

    QString texto() const;  // "QUADRO5C:1:EMPENHADO"
    bool operator==(const Celula&) const = default;
};

// Reads "TABELA:LINHA:CAMPO" (table and field without regard to case). Throws Error
// (InvalidInput) with one Portuguese line.
Celula parseCell(const QString& texto);

// Checks, without a database, that the table is one of the statement's and the field
// one of its amounts. Throws Error (InvalidInput).
void checkCell(int quadro, const Celula& celula);

struct Lancamento {
    qint64 chave = 0;               // PK_CONDIA_TCE
    std::optional<qint64> numero;   // NRLAN, on a journal that has it
    bool semNumero = false;         // a journal without NRLAN: the entry is shown by its key
    QDate data;                     // DATAE
    QString conta;                  // BALCO
    QString receita;                // CODRE
    QString funcao;                 // expenditure dimensions as the statement reads them
    QString subfuncao;              //   (entry, appropriation line, commitment)
    QString catec;                  //
    QString fonte;                  // FONGRUPO
    QString vinculo;                // VINGRUPO.VINCODIGO
    std::optional<double> debito;   // DEBIT
    std::optional<double> credito;  // CREDI
    std::optional<int> entidade;    // DB, on a shared database
    QString etapa;                  // the stage it counts in ("Arrecadação", "Empenhado", ...)
    double valor = 0;               // what it adds to the amount, in R$

    // The entry's number as lists show it: NRLAN, or the key on a journal without it.
    QString numeroMostrado() const;
};

// A statement amount a derived amount is computed from.
struct Fonte {
    Celula celula;
    QString descricao;
    std::optional<double> valor;  // as printed
};

struct Rastreio {
    int quadro = 0;
    Celula celula;
    int divisor = 1;
    QString descricao;                    // the row, in words
    std::optional<double> valorImpresso;  // the cell as the statement holds it
    bool porLancamentos = false;          // the amount is a sum of journal entries
    std::vector<Lancamento> lancamentos;  // by date, then key
    double somaLancamentos = 0;           // in R$, unrounded
    std::vector<Fonte> fontes;
    QString formula;            // how the amount follows from its sources
    double valorCalculado = 0;  // in the statement's unit, rounded as the cell is
    bool confere = false;       // equals the printed amount to the cent
};

// Builds the statement (and the statements it needs) in one snapshot, as every build
// does (statements::buildInSnapshot), and traces the cell there. Throws Error (InvalidInput) for a cell the
// statement does not have or that holds no amount, statements::StatementRefused when
// the journal does not reach the end month; database errors propagate.
Rastreio traceCell(fb::Attachment& conexao, int quadro, const statements::QuadroParams& params, const Celula& celula);

}  // namespace velmora::trace
