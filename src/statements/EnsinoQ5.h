#pragma once
// Quadro 5: the application of own resources in health. Three result sets: the
// revenue base (A), the constitutional minimum of 15 % (B) and the expenditure with
// its percentages of the base (C). A and B read a private Quadro 1 build, C a
// private Quadro 3 build; C needs the two bases that B leaves behind.

#include "platform/dataset/MemTable.h"
#include "statements/QuadroParams.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::fb { class Attachment; }

namespace velmora::statements {

namespace q5 {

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

// valor / base * 100 rounded to 2 decimals; nothing when the base is 0.
std::optional<double> percentual(double valor, double base);

// 15 % of a revenue total, rounded; exactly 0 gives 0 without computing.
double minimoConstitucional(double total);

// The four rows of set C from the selected sums: the expenditure (appropriation
// `dotacao` and `despesa`), the retirement and pension deductions and the net row.
std::vector<LinhaApuracao> calculaApuracao(double dotacao, const SomasExecucao& despesa,
                                           const SomasExecucao& aposentadoria,
                                           const SomasExecucao& pensao, double basePrevAtual,
                                           double baseAcumulado);

// Field definitions of the three result sets, in order.
std::vector<ds::FieldDef> fieldDefsA();
std::vector<ds::FieldDef> fieldDefsB();
std::vector<ds::FieldDef> fieldDefsC();

}  // namespace q5

// Run A, B, C in this order with the same inputs: C reads the bases B leaves.
// Each fills the set it is given (defining its fields when it has none); the
// `params` are handed on unchanged to the Quadro 1 or Quadro 3 build.
class TEnsinoQ5 {
public:
    // The revenue bases that GeraQuadroB leaves for GeraQuadroC (0 until the first B).
    static inline double BasePrevAtual = 0;
    static inline double BaseAcumulado = 0;

    // Revenue base: own revenues, federal and state transfers.
    static void GeraQuadroA(fb::Attachment& Conexao, ds::MemTable& CDS, const QuadroParams& params);
    // Constitutional minimum; sets BasePrevAtual and BaseAcumulado.
    static void GeraQuadroB(fb::Attachment& Conexao, ds::MemTable& CDS, const QuadroParams& params);
    // Expenditure with own resources, deductions and net, with percentages of the bases.
    static void GeraQuadroC(fb::Attachment& Conexao, ds::MemTable& CDS, const QuadroParams& params);
};

}  // namespace velmora::statements
