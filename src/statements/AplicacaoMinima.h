#pragma once
// Quadro 5: the application of own resources in health. Three result sets: the
// revenue base (A), the constitutional minimum of 15 % (B) and the expenditure with
// its percentages of the base (C). A and B read a Quadro 1 build, C a Quadro 3 build
// and the two bases that B returns.

#include "platform/dataset/MemTable.h"
#include "statements/Quadro5Filters.h"
#include "statements/QuadroParams.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::fb {
class Transaction;
}

namespace velmora::statements {

namespace q5 {

// The revenue totals of Quadro 1's last row (updated forecast and collected), rounded:
// what the percentages of set C are taken of.
struct BasesReceita {
    double prevAtual = 0;
    double acumulado = 0;
};

// Committed, liquidated and paid, summed over the Quadro 3 rows of one selection.
struct SomasExecucao {
    double empenhado = 0;
    double liquidado = 0;
    double pago = 0;
};

// One row of set C; a missing value is a null field.
struct LinhaApuracao {
    int ordem = 0;
    QString subgrupo;
    QString titulo;
    std::optional<double> dotacao;
    std::optional<double> dotacaoPer;
    double empenhado = 0;
    std::optional<double> empenhadoPer;
    double liquidado = 0;
    std::optional<double> liquidadoPer;
    double pago = 0;
    std::optional<double> pagoPer;
};

// The rows of set A: each the sums of one Quadro 1 row number.
struct LinhaReceitaBase {
    int ordem;
    int seq;  // the Quadro 1 row
    QString titulo;
};
const std::vector<LinhaReceitaBase>& linhasReceitaBase();

// The Quadro 1 row whose totals are the revenue bases (set B and the percentages).
inline constexpr int kSeqBase = 50;
// The Quadro 1 field a base is taken of: the updated forecast for set B's VALOR1 and
// set C's DOTACAO_PER, the collection for VALOR2 and the other percentages.
QString campoBase(const QString& campo);

// The sums of set C over Quadro 3 rows: the row of C (1-based), its field, the Quadro 3
// field it adds and which rows.
struct SomaApuracao {
    int linha;
    QString campo;
    QString campoQuadro3;
    bool (*filtro)(const Quadro3Fonte&);
};
const std::vector<SomaApuracao>& somasApuracao();

// valor / base * 100 rounded to 2 decimals; nothing when the base is 0.
std::optional<double> percentual(double valor, double base);

// 15 % of a revenue total, rounded; exactly 0 gives 0 without computing.
double minimoConstitucional(double total);

// The four rows of set C from the selected sums: the expenditure (appropriation
// `dotacao` and `despesa`), the retirement and pension deductions and the net row.
std::vector<LinhaApuracao> computeApuracao(double dotacao, const SomasExecucao& despesa,
                                           const SomasExecucao& aposentadoria, const SomasExecucao& pensao,
                                           double basePrevAtual, double baseAcumulado);

// Field definitions of the three result sets, in order.
std::vector<ds::FieldDef> fieldDefsA();
std::vector<ds::FieldDef> fieldDefsB();
std::vector<ds::FieldDef> fieldDefsC();

}  // namespace q5

// The three result sets from a Quadro 1 and a Quadro 3 built for the same period and
// unit. Each fills the set it is given (defining its fields when it has none).

// A, the revenue base: own revenues, federal and state transfers.
void buildReceitaBase(ds::MemTable& quadro1, ds::MemTable& CDS);
// B, the constitutional minimum; returns the revenue bases that C divides by.
q5::BasesReceita buildMinimoConstitucional(ds::MemTable& quadro1, ds::MemTable& CDS);
// C, expenditure with own resources, deductions and net, with percentages of the bases.
void buildApuracao(ds::MemTable& quadro3, const q5::BasesReceita& bases, ds::MemTable& CDS);

// A, B and C from a Quadro 1 and a Quadro 3 built for the same period and unit (as
// `--quadro todos` has them already).
void buildAplicacaoMinima(ds::MemTable& quadro1, ds::MemTable& quadro3, ds::MemTable& receitaBase, ds::MemTable& minimo,
                          ds::MemTable& apuracao);

// The whole statement: one Quadro 1 and one Quadro 3 build in `tr`, then A, B and C.
void buildAplicacaoMinima(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& receitaBase,
                          ds::MemTable& minimo, ds::MemTable& apuracao);

}  // namespace velmora::statements
