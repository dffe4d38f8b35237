/*
 * Computes the three Quadro 5 result sets from filled Quadro 1 and Quadro 3 tables. The q5
 * functions hold the row selections, the percentages and the arithmetic; the build functions sum
 * the source rows under a temporary filter and write the results. The revenue bases returned by
 * buildMinimoConstitucional are the divisors of buildApuracao, so the minimum has to be built
 * first. Summing replaces and then clears the filter of the source table, so a filter set by the
 * caller does not survive.
 */
#include "statements/AplicacaoMinima.h"

#include "platform/dataset/MemTable.h"
#include "statements/BuilderSupport.h"
#include "statements/DespesasSaude.h"
#include "statements/Quadro5Filters.h"
#include "statements/ReceitasImpostos.h"

namespace velmora::statements {

namespace q5 {

namespace {

double arredonda(double valor)
{
    return support::roundAmount(valor);
}

// Fills the three execution amounts and their percentages of the collected revenue. The
// percentages are taken from the sums as passed in, not from the rounded amounts shown beside
// them. The appropriation fields stay empty, and so null in the set, unless the caller fills them.
LinhaApuracao linhaExecucao(int ordem, const QString& subgrupo, const QString& titulo, const SomasExecucao& s,
                            double baseAcumulado)
{
    LinhaApuracao l;
    l.ordem = ordem;
    l.subgrupo = subgrupo;
    l.titulo = titulo;
    l.empenhado = arredonda(s.empenhado);
    l.empenhadoPer = percentual(s.empenhado, baseAcumulado);
    l.liquidado = arredonda(s.liquidado);
    l.liquidadoPer = percentual(s.liquidado, baseAcumulado);
    l.pago = arredonda(s.pago);
    l.pagoPer = percentual(s.pago, baseAcumulado);
    return l;
}

}  // namespace

const std::vector<LinhaReceitaBase>& linhasReceitaBase()
{
    // Both transfer rows carry ORDEM 2, so ORDEM alone does not identify a row of set A.
    static const std::vector<LinhaReceitaBase> linhas = {
        {1, 2, QStringLiteral("Próprias")},
        {2, 31, QStringLiteral("Transferências da União")},
        {2, 40, QStringLiteral("Transferências do Estado")},
    };
    return linhas;
}

QString campoBase(const QString& campo)
{
    // Any name other than these two falls to ACUMULADO, including the execution percentages of set
    // C.
    return campo == QLatin1String("VALOR1") || campo == QLatin1String("DOTACAO_PER") ? QStringLiteral("PREV_ATUAL")
                                                                                     : QStringLiteral("ACUMULADO");
}

const std::vector<SomaApuracao>& somasApuracao()
{
    // Built once, on the first call: one appropriation entry plus three selections times three
    // fields, ten in all. Row 1 is the expenditure, 2 retirement and 3 pensions. The net row has
    // no entry because computeApuracao derives it from the other three.
    static const std::vector<SomaApuracao> somas = [] {
        // The one entry whose names differ: DOTACAO of set C adds up ATUALIZADO of Quadro 3. The
        // execution fields have the same name in both sets.
        std::vector<SomaApuracao> s{{1, QStringLiteral("DOTACAO"), QStringLiteral("ATUALIZADO"), &filtroDotacao}};
        const struct {
            int linha;
            bool (*filtro)(const Quadro3Fonte&);
        } execucao[] = {{1, &filtroDespesa}, {2, &filtroAposentadoria}, {3, &filtroPensao}};
        for (const auto& e : execucao)
            for (const char* campo : {"EMPENHADO", "LIQUIDADO", "PAGO"})
                s.push_back({e.linha, QLatin1String(campo), QLatin1String(campo), e.filtro});
        return s;
    }();
    return somas;
}

std::optional<double> percentual(double valor, double base)
{
    // A zero base yields no value instead of an infinite or undefined quotient. A zero amount over
    // a real base is still a value: 0 over 5000 gives 0, and 1000 over 5000 gives 20.
    if (base == 0)
        return std::nullopt;
    return arredonda(valor / base * 100);
}

double minimoConstitucional(double total)
{
    if (total == 0)
        return 0;
    // For a total of 1234.56 this is 18518.4 / 100 = 185.184, rounded to 185.18.
    return arredonda(total * 15 / 100);
}

// With 1000 committed, 100 for retirement, 50 for pensions and a collected base of 5000, the
// committed column reads 1000, 100, 50 and 850, and its percentages 20, 2, 1 and 17. Deductions
// are listed with the sign of their sums; the subtraction shows only in the net row.
std::vector<LinhaApuracao> computeApuracao(double dotacao, const SomasExecucao& despesa,
                                           const SomasExecucao& aposentadoria, const SomasExecucao& pensao,
                                           double basePrevAtual, double baseAcumulado)
{
    std::vector<LinhaApuracao> linhas;

    LinhaApuracao total = linhaExecucao(1, QStringLiteral("DESPESAS"), QStringLiteral("DESP. TOTAL C/ REC. PRÓPRIOS"),
                                        despesa, baseAcumulado);
    // Only this row gets an appropriation, and its percentage is of the updated forecast, while
    // the execution percentages use the collected revenue.
    total.dotacao = arredonda(dotacao);
    total.dotacaoPer = percentual(dotacao, basePrevAtual);
    linhas.push_back(total);

    // The net row starts from the rounded expenditure and loses each deduction's
    // unrounded sum, rounding after every step.
    SomasExecucao liquida{arredonda(despesa.empenhado), arredonda(despesa.liquidado), arredonda(despesa.pago)};
    // Changes the running net through the reference capture, so both deductions have to be applied
    // before the net row is made from `liquida`.
    const auto deduz = [&](const SomasExecucao& d) {
        liquida.empenhado = arredonda(liquida.empenhado - d.empenhado);
        liquida.liquidado = arredonda(liquida.liquidado - d.liquidado);
        liquida.pago = arredonda(liquida.pago - d.pago);
    };

    // The deductions and the net row share ORDEM 2, so their relative order rests on the order in
    // which they are pushed here.
    linhas.push_back(linhaExecucao(2, QStringLiteral("DEDUÇÕES"),
                                   QStringLiteral("(-) Despesas com Aposentadoras - (3190.01)"), aposentadoria,
                                   baseAcumulado));
    deduz(aposentadoria);
    linhas.push_back(linhaExecucao(2, QStringLiteral("DEDUÇÕES"),
                                   QStringLiteral("(-) Despesas com Pensões - (3190.03)"), pensao, baseAcumulado));
    deduz(pensao);
    linhas.push_back(linhaExecucao(2, QStringLiteral("DESPESA LÍQUIDA"), QStringLiteral("DESPESA LÍQUIDA DA SAÚDE"),
                                   liquida, baseAcumulado));
    return linhas;
}

std::vector<ds::FieldDef> fieldDefsA()
{
    using ds::FieldType;
    return {
        {QStringLiteral("ORDEM"), FieldType::Int32, 0, false},
        {QStringLiteral("GRUPO"), FieldType::String, 80, false},
        {QStringLiteral("SUBGRUPO"), FieldType::String, 80, false},
        {QStringLiteral("TITULO"), FieldType::String, 80, false},
        {QStringLiteral("VALOR1"), FieldType::Double, 0, false},
        {QStringLiteral("VALOR2"), FieldType::Double, 0, false},
    };
}

std::vector<ds::FieldDef> fieldDefsB()
{
    using ds::FieldType;
    return {
        {QStringLiteral("ORDEM"), FieldType::Int32, 0, false},
        {QStringLiteral("GRUPO"), FieldType::String, 80, false},
        {QStringLiteral("COLUNA1"), FieldType::String, 80, false},
        {QStringLiteral("COLUNA2"), FieldType::String, 80, false},
        {QStringLiteral("VALOR1"), FieldType::Double, 0, false},
        {QStringLiteral("VALOR2"), FieldType::Double, 0, false},
    };
}

std::vector<ds::FieldDef> fieldDefsC()
{
    using ds::FieldType;
    std::vector<ds::FieldDef> campos{
        {QStringLiteral("QUADRO"), FieldType::Int32, 0, false},
        {QStringLiteral("ORDEM"), FieldType::Int32, 0, false},
        {QStringLiteral("GRUPO"), FieldType::String, 255, false},
        {QStringLiteral("SUBGRUPO"), FieldType::String, 255, false},
        {QStringLiteral("TITULO"), FieldType::String, 255, false},
    };
    // Each amount is followed by its percentage. The names must match those that buildApuracao
    // writes.
    for (const char* nome :
         {"DOTACAO", "DOTACAO_PER", "EMPENHADO", "EMPENHADO_PER", "LIQUIDADO", "LIQUIDADO_PER", "PAGO", "PAGO_PER"})
        campos.push_back({QString::fromLatin1(nome), FieldType::Double, 0, false});
    return campos;
}

}  // namespace q5

namespace {

// An empty optional becomes an invalid QVariant, which keeps "no percentage" distinct from a
// percentage of 0.
QVariant opcional(const std::optional<double>& valor)
{
    return valor ? QVariant(*valor) : QVariant();
}

// Sums over the Quadro 1 rows of one row number.
struct SomaQuadro1 {
    double prevAtual = 0;
    double acumulado = 0;
};

// Both sums are taken under the same filter, which is cleared before returning so that the next
// reader of the table sees all its rows.
SomaQuadro1 sumSeq(ds::MemTable& quadro1, int seq)
{
    quadro1.setFilter([seq](const ds::RecordView& r) {
        // A null SEQ would convert to 0 and pass for row number 0, hence the test before the
        // conversion.
        const QVariant v = r.value(QStringLiteral("SEQ"));
        return !v.isNull() && v.toInt() == seq;
    });
    SomaQuadro1 soma{quadro1.sum(QStringLiteral("PREV_ATUAL")), quadro1.sum(QStringLiteral("ACUMULADO"))};
    quadro1.clearFilter();
    return soma;
}

// The sum of one field of set C over its Quadro 3 rows (q5::somasApuracao).
double sumApuracao(ds::MemTable& quadro3, int linha, const QString& campo)
{
    // Finds the rule for the row and field, filters Quadro 3 by the rule's selection and adds the
    // field it names. The first matching rule decides. A pair without a rule gives 0, as row 2
    // with DOTACAO would.
    for (const q5::SomaApuracao& soma : q5::somasApuracao()) {
        if (soma.linha != linha || soma.campo != campo)
            continue;
        // The filter function works on a Quadro3Fonte, so each record is converted before it is
        // tested. The pointer is captured by value and does not depend on the loop variable.
        quadro3.setFilter([filtro = soma.filtro](const ds::RecordView& r) { return filtro(Quadro3Fonte::from(r)); });
        const double valor = quadro3.sum(soma.campoQuadro3);
        quadro3.clearFilter();
        return valor;
    }
    return 0;
}

// Goes through Quadro 3 once per field, each time setting and clearing the filter. The sums come
// back unrounded; computeApuracao does the rounding.
q5::SomasExecucao sumExecucao(ds::MemTable& quadro3, int linha)
{
    return {sumApuracao(quadro3, linha, QStringLiteral("EMPENHADO")),
            sumApuracao(quadro3, linha, QStringLiteral("LIQUIDADO")),
            sumApuracao(quadro3, linha, QStringLiteral("PAGO"))};
}

}  // namespace

void buildReceitaBase(ds::MemTable& quadro1, ds::MemTable& CDS)
{
    support::prepareTable(CDS, q5::fieldDefsA());

    for (const q5::LinhaReceitaBase& linha : q5::linhasReceitaBase()) {
        // The amounts stay unrounded up to the writes below, so each is rounded once, after
        // summing.
        const SomaQuadro1 soma = sumSeq(quadro1, linha.seq);
        CDS.append();
        CDS.setValue(QStringLiteral("ORDEM"), linha.ordem);
        CDS.setValue(QStringLiteral("GRUPO"), QStringLiteral("RECEITAS DE IMPOSTOS"));
        CDS.setValue(QStringLiteral("SUBGRUPO"), QStringLiteral("RECEITAS"));
        CDS.setValue(QStringLiteral("TITULO"), linha.titulo);
        CDS.setValue(QStringLiteral("VALOR1"), support::roundAmount(soma.prevAtual));
        CDS.setValue(QStringLiteral("VALOR2"), support::roundAmount(soma.acumulado));
        CDS.post();
    }
}

// The returned bases are rounded, but the two minimums below are computed from the unrounded
// totals, so the 15 % is not taken of an already rounded figure.
q5::BasesReceita buildMinimoConstitucional(ds::MemTable& quadro1, ds::MemTable& CDS)
{
    support::prepareTable(CDS, q5::fieldDefsB());

    const SomaQuadro1 total = sumSeq(quadro1, q5::kSeqBase);
    const q5::BasesReceita bases{support::roundAmount(total.prevAtual), support::roundAmount(total.acumulado)};

    CDS.append();
    CDS.setValue(QStringLiteral("ORDEM"), 1);
    CDS.setValue(QStringLiteral("GRUPO"), QStringLiteral("APLICAÇÃO MÍNIMA CONSTITUCIONAL"));
    CDS.setValue(QStringLiteral("COLUNA1"), QStringLiteral("Para o Exercício (Prev. Atualizada)"));
    CDS.setValue(QStringLiteral("COLUNA2"), QStringLiteral("Até o Período (Arrecadação)"));
    CDS.setValue(QStringLiteral("VALOR1"), q5::minimoConstitucional(total.prevAtual));
    CDS.setValue(QStringLiteral("VALOR2"), q5::minimoConstitucional(total.acumulado));
    CDS.post();
    return bases;
}

void buildApuracao(ds::MemTable& quadro3, const q5::BasesReceita& bases, ds::MemTable& CDS)
{
    support::prepareTable(CDS, q5::fieldDefsC());

    // The row numbers 1, 2 and 3 passed here are those of somasApuracao and have to change
    // together with it.
    const double dotacao = sumApuracao(quadro3, 1, QStringLiteral("DOTACAO"));
    const q5::SomasExecucao despesa = sumExecucao(quadro3, 1);
    const q5::SomasExecucao aposentadoria = sumExecucao(quadro3, 2);
    const q5::SomasExecucao pensao = sumExecucao(quadro3, 3);

    for (const q5::LinhaApuracao& l :
         q5::computeApuracao(dotacao, despesa, aposentadoria, pensao, bases.prevAtual, bases.acumulado)) {
        CDS.append();
        CDS.setValue(QStringLiteral("QUADRO"), 5);
        CDS.setValue(QStringLiteral("ORDEM"), l.ordem);
        CDS.setValue(QStringLiteral("GRUPO"), QStringLiteral("APURAÇÃO DA APLICAÇÃO"));
        CDS.setValue(QStringLiteral("SUBGRUPO"), l.subgrupo);
        CDS.setValue(QStringLiteral("TITULO"), l.titulo);
        // Null in all rows but the first, since computeApuracao sets the appropriation only there.
        CDS.setValue(QStringLiteral("DOTACAO"), opcional(l.dotacao));
        CDS.setValue(QStringLiteral("DOTACAO_PER"), opcional(l.dotacaoPer));
        CDS.setValue(QStringLiteral("EMPENHADO"), l.empenhado);
        CDS.setValue(QStringLiteral("EMPENHADO_PER"), opcional(l.empenhadoPer));
        CDS.setValue(QStringLiteral("LIQUIDADO"), l.liquidado);
        CDS.setValue(QStringLiteral("LIQUIDADO_PER"), opcional(l.liquidadoPer));
        CDS.setValue(QStringLiteral("PAGO"), l.pago);
        CDS.setValue(QStringLiteral("PAGO_PER"), opcional(l.pagoPer));
        CDS.post();
    }
}

void buildAplicacaoMinima(ds::MemTable& quadro1, ds::MemTable& quadro3, ds::MemTable& receitaBase, ds::MemTable& minimo,
                          ds::MemTable& apuracao)
{
    // The first two steps filter the same Quadro 1 in turn, which works because each clears its
    // filter when done. The third needs the bases from the second.
    buildReceitaBase(quadro1, receitaBase);
    const q5::BasesReceita bases = buildMinimoConstitucional(quadro1, minimo);
    buildApuracao(quadro3, bases, apuracao);
}

void buildAplicacaoMinima(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& receitaBase,
                          ds::MemTable& minimo, ds::MemTable& apuracao)
{
    // Both sources are built with the same transaction and parameters, so expenditure and revenue
    // share period and monetary unit. Amounts in thousands over a base in units would make the
    // percentages a thousand times too small.
    ds::MemTable quadro1;
    buildReceitasImpostos(tr, params, quadro1);
    ds::MemTable quadro3;
    buildDespesasSaude(tr, params, quadro3);
    buildAplicacaoMinima(quadro1, quadro3, receitaBase, minimo, apuracao);
}

}  // namespace velmora::statements
