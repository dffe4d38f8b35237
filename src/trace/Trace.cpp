#include "trace/Trace.h"

#include "platform/dataset/MemTable.h"
#include "platform/error/Error.h"
#include "platform/firebird/Catalogue.h"
#include "platform/firebird/Firebird.h"
#include "statements/AplicacaoMinima.h"
#include "statements/BuilderSupport.h"
#include "statements/DespesasSaude.h"
#include "statements/JournalScan.h"
#include "statements/Quadro5Filters.h"
#include "statements/ReceitasImpostos.h"
#include "statements/ReceitasVinculadas.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace velmora::trace {

using namespace velmora::statements;

namespace {

Error invalidInput(const QString& mensagem)
{
    return Error(ErrorCategory::InvalidInput, mensagem);
}

bool mesmoValor(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

QString texto(const ds::MemTable& t, int linha, const QString& campo)
{
    return t.valueAt(linha, campo).toString().trimmed();
}

// A row of a result table as the selections of Quadro 5 read rows.
class LinhaTabela : public ds::RecordView {
public:
    LinhaTabela(const ds::MemTable& tabela, int linha) : tabela_(tabela), linha_(linha) {}
    QVariant value(const QString& campo) const override { return tabela_.valueAt(linha_, campo); }
    QVariant value(int indice) const override
    {
        return tabela_.valueAt(linha_, tabela_.fields().at(static_cast<size_t>(indice)).name);
    }

private:
    const ds::MemTable& tabela_;
    int linha_;
};

// The row of a result table in words, for the trace's heading and its sources.
QString describeRow(const QString& tabela, const ds::MemTable& t, int linha)
{
    if (tabela == QLatin1String("QUADRO2"))
        return QStringLiteral("%1 - fonte %2, vínculo %3.%4, receita %5 %6")
            .arg(texto(t, linha, QStringLiteral("TITULO")), texto(t, linha, QStringLiteral("FONGRUPO")),
                 texto(t, linha, QStringLiteral("VINGRUPO")), texto(t, linha, QStringLiteral("VINCODIGO")),
                 texto(t, linha, QStringLiteral("CODRE")), texto(t, linha, QStringLiteral("NOMRE")))
            .trimmed();
    if (tabela == QLatin1String("QUADRO3"))
        return QStringLiteral("%1.%2 %3 - fonte %4, vínculo %5.%6, %7 modalidade %8")
            .arg(texto(t, linha, QStringLiteral("FUNCAO")), texto(t, linha, QStringLiteral("SUBFUNCAO")),
                 texto(t, linha, QStringLiteral("FUNCAONOME")), texto(t, linha, QStringLiteral("FONGRUPO")),
                 texto(t, linha, QStringLiteral("VINGRUPO")), texto(t, linha, QStringLiteral("VINCODIGO")),
                 texto(t, linha, QStringLiteral("CATEC")), texto(t, linha, QStringLiteral("MODALIDADE")));
    if (tabela == QLatin1String("QUADRO5B"))
        return texto(t, linha, QStringLiteral("GRUPO"));
    return texto(t, linha, QStringLiteral("TITULO"));
}

// ---- the journal side: stage queries and the rows they serve --------------------------

// One stage query of one row group, run once for all the rows it serves.
struct Consulta {
    QString etapa;
    QString filtro;        // the stage's WHERE clause, as the builder runs it
    bool despesa = false;  // Quadro 3: dimensions through the appropriation line and commitment
    bool debitoMenosCredito = false;
    bool deducao = false;
    std::function<QVariantList(const fb::Row&)> chave;  // the builder's merge key of a row
    // Key positions and the expressions they come from, to narrow a query that serves
    // one row (STARTING WITH: the key is the text trimmed and cut to its field's size).
    std::vector<std::pair<int, QString>> estreita;
};

// One stage of one result row: what the builder rounds once.
struct Parte {
    size_t consulta = 0;
    QVariantList chave;
    std::vector<Lancamento> lancamentos;
    scan::Sum soma;  // signed as the stage sums

    qint64 centavos() const { return soma.cents().value_or(0); }
};

QString textoChave(const QVariantList& chave)
{
    QStringList partes;
    for (const QVariant& v : chave)
        partes << v.toString();
    return partes.join(QChar(0x1f));
}

QString rotuloEtapaReceita(int i)
{
    static const char* const rotulos[] = {"Previsão inicial", "Previsão atualizada", "Arrecadação", "Dedução"};
    return QString::fromUtf8(rotulos[i]);
}

QString rotuloEtapaDespesa(q3::Estagio e)
{
    switch (e) {
    case q3::Estagio::Inicial:
        return QStringLiteral("Dotação inicial");
    case q3::Estagio::Atualizado:
        return QStringLiteral("Dotação atualizada");
    case q3::Estagio::Empenhado:
        return QStringLiteral("Empenhado");
    case q3::Estagio::Liquidado:
        return QStringLiteral("Liquidado");
    case q3::Estagio::Pago:
        return QStringLiteral("Pago");
    }
    return {};
}

class Plano {
public:
    explicit Plano(const QuadroParams& params) : params_(params) {}

    size_t consulta(Consulta c)
    {
        const QString id = c.etapa + QChar(0x1e) + c.filtro;
        const auto it = consultas_.find(id);
        if (it != consultas_.end())
            return *it;
        lista_.push_back(std::move(c));
        consultas_.insert(id, lista_.size() - 1);
        return lista_.size() - 1;
    }

    void parte(size_t consulta, const QVariantList& chave)
    {
        const QString id = QString::number(consulta) + QChar(0x1e) + textoChave(chave);
        if (partes_.contains(id))
            return;
        partes_.insert(id, lista_partes_.size());
        lista_partes_.push_back({consulta, chave, {}, {}});
    }

    bool vazio() const { return lista_partes_.empty(); }

    void run(fb::Transaction& tr)
    {
        // The entry number is no column every journal has.
        temNumero_ = fb::columnType(tr, QStringLiteral("CONDIA_TCE"), QStringLiteral("NRLAN")).has_value();
        for (size_t c = 0; c < lista_.size(); ++c)
            runQuery(tr, c);
    }

    // The stage amount of a part as the builder stores it, in the statement's unit.
    double valorParte(const Parte& p) const
    {
        const Consulta& c = lista_[p.consulta];
        const double reais = double(p.centavos()) / 100.0;
        if (c.deducao)
            return -support::roundAmount(std::fabs(reais) / params_.divisor);
        return support::roundAmount(reais / params_.divisor);
    }

    // Every entry with what it adds to the amount, by date; the amount as the cells round it.
    void finish(Rastreio& r) const
    {
        double total = 0;
        qint64 centavos = 0;
        for (const Parte& p : lista_partes_) {
            total += valorParte(p);
            const Consulta& c = lista_[p.consulta];
            // A deduction lowers the amount by its absolute value, whatever its sign.
            const int sinal = c.deducao && p.centavos() >= 0 ? -1 : 1;
            for (Lancamento l : p.lancamentos) {
                l.valor *= sinal;
                centavos += std::llround(l.valor * 100);
                r.lancamentos.push_back(std::move(l));
            }
        }
        std::stable_sort(r.lancamentos.begin(), r.lancamentos.end(), [](const Lancamento& a, const Lancamento& b) {
            return a.data != b.data ? a.data < b.data : a.chave < b.chave;
        });
        r.somaLancamentos = double(centavos) / 100.0;
        r.valorCalculado = support::roundAmount(total);
    }

private:
    void runQuery(fb::Transaction& tr, size_t indice)
    {
        const Consulta& c = lista_[indice];
        QHash<QString, size_t> servidas;
        std::vector<size_t> minhas;
        for (size_t i = 0; i < lista_partes_.size(); ++i)
            if (lista_partes_[i].consulta == indice) {
                servidas.insert(textoChave(lista_partes_[i].chave), i);
                minhas.push_back(i);
            }
        if (minhas.empty())
            return;

        auto dimensao = [&c](const char* campo) -> QString {
            const QString nome = QLatin1String(campo);
            return (c.despesa ? q3::expressaoDimensao(nome) : QStringLiteral("P.") + nome) + QStringLiteral(" AS ")
                   + nome;
        };
        QString sql = QStringLiteral("SELECT P.PK_CONDIA_TCE AS CHAVE, ")
                      + (temNumero_ ? QStringLiteral("P.NRLAN") : QStringLiteral("CAST(NULL AS INTEGER)"))
                      + QStringLiteral(" AS NUMERO, P.DATAE AS DATAE, P.BALCO AS BALCO, P.CODRE AS CODRE, "
                                       "P.DEBIT AS DEBIT, P.CREDI AS CREDI, ")
                      + dimensao("FONGRUPO") + QStringLiteral(", ") + dimensao("VINGRUPO") + QStringLiteral(", ")
                      + dimensao("VINCODIGO");
        if (c.despesa)
            sql += QStringLiteral(", ") + q3::expressaoDimensao(QStringLiteral("FUNCAO"))
                   + QStringLiteral(" AS FUNCAO, ") + q3::expressaoDimensao(QStringLiteral("SUBFUNCAO"))
                   + QStringLiteral(" AS SUBFUNCAO, ") + q3::expressaoDimensao(QStringLiteral("CATEC"))
                   + QStringLiteral(" AS CATEC, ") + q3::expressaoDimensao(QStringLiteral("MODALIDADE"))
                   + QStringLiteral(" AS MODALIDADE");
        if (params_.entidade.compartilhada)
            sql += QStringLiteral(", P.DB AS DB");
        sql += QStringLiteral(" FROM CONDIA_TCE P");
        if (c.despesa)
            sql += q3::juncoesDimensoes(params_.entidade);
        sql += QLatin1Char(' ') + c.filtro;
        fb::Params bound = support::journalParams(params_);
        if (minhas.size() == 1) {
            const QVariantList& chave = lista_partes_[minhas.front()].chave;
            for (const auto& [posicao, expressao] : c.estreita) {
                const QString nome = QStringLiteral("K%1").arg(posicao);
                sql += QStringLiteral("AND (COALESCE(") + expressao + QStringLiteral(", '') STARTING WITH :") + nome
                       + QStringLiteral(") ");
                bound.set(nome, chave.at(posicao).toString());
            }
        }
        sql += QStringLiteral("ORDER BY P.DATAE, P.PK_CONDIA_TCE");

        for (const fb::Row& row : tr.query(sql, bound)) {
            const auto it = servidas.find(textoChave(c.chave(row)));
            if (it == servidas.end())
                continue;
            Parte& parte = lista_partes_[*it];
            const fb::Value& debito = row[QStringLiteral("DEBIT")];
            const fb::Value& credito = row[QStringLiteral("CREDI")];
            const scan::Sum d = scan::Sum::from(debito);
            const scan::Sum k = scan::Sum::from(credito);
            const scan::Sum assinado = c.debitoMenosCredito ? scan::minus(d, k) : scan::minus(k, d);
            parte.soma.add(assinado);

            Lancamento l;
            l.chave = fb::toInt64(row[QStringLiteral("CHAVE")]);
            if (!row.isNull(QStringLiteral("NUMERO")))
                l.numero = fb::toInt64(row[QStringLiteral("NUMERO")]);
            l.semNumero = !temNumero_;
            l.data = fb::dayOf(row[QStringLiteral("DATAE")]);
            l.conta = support::columnText(row, QStringLiteral("BALCO"));
            l.receita = support::columnText(row, QStringLiteral("CODRE"));
            l.fonte = support::columnText(row, QStringLiteral("FONGRUPO"));
            const QString vinGrupo = support::columnText(row, QStringLiteral("VINGRUPO"));
            const QString vinCodigo = support::columnText(row, QStringLiteral("VINCODIGO"));
            if (!vinGrupo.isEmpty() || !vinCodigo.isEmpty())
                l.vinculo = vinGrupo + QLatin1Char('.') + vinCodigo;
            if (c.despesa) {
                l.funcao = support::columnText(row, QStringLiteral("FUNCAO"));
                l.subfuncao = support::columnText(row, QStringLiteral("SUBFUNCAO"));
                l.catec = support::columnText(row, QStringLiteral("CATEC"));
            }
            if (const auto v = fb::toAmount(debito))
                l.debito = v->toDouble();
            if (const auto v = fb::toAmount(credito))
                l.credito = v->toDouble();
            if (params_.entidade.compartilhada && !row.isNull(QStringLiteral("DB")))
                l.entidade = int(fb::toInt64(row[QStringLiteral("DB")]));
            l.etapa = c.etapa;
            l.valor = double(assinado.cents().value_or(0)) / 100.0;
            parte.lancamentos.push_back(std::move(l));
        }
    }

    const QuadroParams& params_;
    bool temNumero_ = true;
    std::vector<Consulta> lista_;
    QHash<QString, size_t> consultas_;
    std::vector<Parte> lista_partes_;
    QHash<QString, size_t> partes_;
};

QVariantList chaveDaTabela(const ds::MemTable& t, int linha, const QStringList& campos)
{
    QVariantList chave;
    for (const QString& campo : campos)
        chave << t.valueAt(linha, campo);
    return chave;
}

// The detail rows of Quadro 1 a row's amounts add up: itself, or every detail row under
// its subtotal formula.
std::set<int> seqsDetalhe(int seq)
{
    for (const q1::Subtotal& s : q1::subtotals()) {
        if (s.seq != seq)
            continue;
        std::set<int> todos;
        for (const int k : support::parseFormula(s.formula)) {
            const std::set<int> sub = seqsDetalhe(k);
            todos.insert(sub.begin(), sub.end());
        }
        return todos;
    }
    return {seq};
}

const q1::Subtotal* subtotal(int seq)
{
    for (const q1::Subtotal& s : q1::subtotals())
        if (s.seq == seq)
            return &s;
    return nullptr;
}

Fonte fonte(const ds::MemTable& t, const QString& tabela, int linha, const QString& campo)
{
    const QVariant v = t.valueAt(linha, campo);
    return {Celula{tabela, linha + 1, campo}, describeRow(tabela, t, linha),
            v.isNull() ? std::nullopt : std::optional(v.toDouble())};
}

// The stages of a revenue row (Quadros 1 and 2) that fill `campo`: `chave` is the
// builder's merge key, `estreita` the columns of its parts after QUADRO.
void planoReceita(Plano& plano, const RowFilters& filtros, const QString& campo,
                  QVariantList (*chave)(int, const fb::Row&), const QStringList& estreita, const QVariantList& daTabela)
{
    for (int i = 0; i < 4; ++i) {
        const support::RevenueStage& etapa = support::revenueStages()[static_cast<size_t>(i)];
        if (etapa.field != campo)
            continue;
        Consulta c{rotuloEtapaReceita(i),
                   filtros.stage(i),
                   false,
                   etapa.debitMinusCredit,
                   etapa.mode == support::StageMode::Deduct,
                   [chave](const fb::Row& r) { return chave(1, r); },
                   {}};
        for (int k = 0; k < int(estreita.size()); ++k)
            c.estreita.emplace_back(k + 1, estreita.at(k));
        plano.parte(plano.consulta(std::move(c)), daTabela);
    }
}

void planoReceitaDetalhe(Plano& plano, const ds::MemTable& t, int linha, const QString& campo, const Entidade& entidade)
{
    const int seq = t.valueAt(linha, QStringLiteral("SEQ")).toInt();
    planoReceita(plano, q1::revenueFilters(q1::revenueGroup(seq).prefixes, entidade), campo, &q1::rowKey,
                 {QStringLiteral("P.CODRE")},
                 chaveDaTabela(t, linha, {QStringLiteral("QUADRO"), QStringLiteral("RECEITA")}));
}

// Quadro 1: a detail row from the journal; a subtotal from every detail row under it,
// with the rows of its formula as sources.
void planoQuadro1(Plano& plano, const ds::MemTable& t, int linha, const QString& campo, const Entidade& entidade,
                  std::vector<Fonte>* fontes, QString* formula)
{
    if (!texto(t, linha, QStringLiteral("RECEITA")).isEmpty()) {
        planoReceitaDetalhe(plano, t, linha, campo, entidade);
        return;
    }
    const int seq = t.valueAt(linha, QStringLiteral("SEQ")).toInt();
    const std::set<int> detalhes = seqsDetalhe(seq);
    for (int r = 0; r < t.recordCount(); ++r)
        if (detalhes.count(t.valueAt(r, QStringLiteral("SEQ")).toInt())
            && !texto(t, r, QStringLiteral("RECEITA")).isEmpty())
            planoReceitaDetalhe(plano, t, r, campo, entidade);
    const q1::Subtotal* s = subtotal(seq);
    if (!s || !fontes)
        return;
    QStringList termos;
    for (const int k : support::parseFormula(s->formula))
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.valueAt(r, QStringLiteral("SEQ")).toInt() == k) {
                fontes->push_back(fonte(t, QStringLiteral("QUADRO1"), r, campo));
                termos << fontes->back().celula.texto();
            }
    if (formula)
        *formula = termos.join(QStringLiteral(" + "));
}

void planoQuadro2(Plano& plano, const ds::MemTable& t, int linha, const QString& campo, const Entidade& entidade)
{
    const int seq = t.valueAt(linha, QStringLiteral("SEQ")).toInt();
    planoReceita(plano, q2::groupFilters(seq, entidade), campo, &q2::rowKey,
                 {QStringLiteral("P.FONGRUPO"), QStringLiteral("P.VINGRUPO"), QStringLiteral("P.VINCODIGO"),
                  QStringLiteral("P.CODRE")},
                 chaveDaTabela(t, linha, q2::keyFields()));
}

void planoQuadro3(Plano& plano, const ds::MemTable& t, int linha, const QString& campo, const Entidade& entidade)
{
    // Quadro 3's QUADRO column is the row's subfunction group.
    const int grupoLinha = t.valueAt(linha, QStringLiteral("QUADRO")).toInt();
    const auto grupo = grupoLinha == int(q3::Grupo::Tipicas) ? q3::Grupo::Tipicas : q3::Grupo::Atipicas;
    for (const q3::Estagio estagio : q3::kEstagios) {
        if (q3::nomeEstagio(estagio) != campo)
            continue;
        Consulta c;
        c.etapa = rotuloEtapaDespesa(estagio);
        c.filtro = q3::filtroEstagio(grupo, estagio, entidade);
        c.despesa = true;
        c.debitoMenosCredito = q3::debitoMenosCredito(estagio);
        c.chave = [grupoLinha](const fb::Row& r) { return q3::chaveLinha(grupoLinha, r); };
        const QStringList campos = q3::keyFields();
        for (int i = 1; i < campos.size(); ++i)
            c.estreita.emplace_back(i, q3::expressaoDimensao(campos.at(i)));
        plano.parte(plano.consulta(std::move(c)), chaveDaTabela(t, linha, campos));
    }
}

// ---- the rules, one per result table ------------------------------------------------

// What a rule traces: the cell's row in its table, inside the build's snapshot.
struct Alvo {
    Rastreio& r;
    Plano& plano;
    const SnapshotBuild& build;
    const ds::MemTable& tabela;
    int linha;
    const Entidade& entidade;
};

int linhaDoSeq(const ds::MemTable& quadro1, int seq)
{
    for (int r = 0; r < quadro1.recordCount(); ++r)
        if (quadro1.valueAt(r, QStringLiteral("SEQ")).toInt() == seq)
            return r;
    throw Error(ErrorCategory::Internal, QStringLiteral("O QUADRO 1 não tem a linha %1.").arg(seq));
}

double valorDe(const Fonte& f)
{
    return f.valor.value_or(0.0);
}

void traceQuadro1(const Alvo& a)
{
    planoQuadro1(a.plano, a.tabela, a.linha, a.r.celula.campo, a.entidade, &a.r.fontes, &a.r.formula);
    a.r.porLancamentos = true;
}

void traceQuadro2(const Alvo& a)
{
    planoQuadro2(a.plano, a.tabela, a.linha, a.r.celula.campo, a.entidade);
    a.r.porLancamentos = true;
}

void traceQuadro3(const Alvo& a)
{
    planoQuadro3(a.plano, a.tabela, a.linha, a.r.celula.campo, a.entidade);
    a.r.porLancamentos = true;
}

// Set A copies the sums of one Quadro 1 row: its entries are that row's.
void traceReceitaBase(const Alvo& a)
{
    const ds::MemTable& q1t = a.build.needed.table(QStringLiteral("QUADRO1"));
    const int seq = q5::linhasReceitaBase().at(static_cast<size_t>(a.linha)).seq;
    const int l1 = linhaDoSeq(q1t, seq);
    const QString campo1 = q5::campoBase(a.r.celula.campo);
    planoQuadro1(a.plano, q1t, l1, campo1, a.entidade, nullptr, nullptr);
    a.r.fontes.push_back(fonte(q1t, QStringLiteral("QUADRO1"), l1, campo1));
    a.r.formula = a.r.fontes.front().celula.texto();
    a.r.porLancamentos = true;
}

void traceMinimo(const Alvo& a)
{
    const ds::MemTable& q1t = a.build.needed.table(QStringLiteral("QUADRO1"));
    const int l1 = linhaDoSeq(q1t, q5::kSeqBase);
    a.r.fontes.push_back(fonte(q1t, QStringLiteral("QUADRO1"), l1, q5::campoBase(a.r.celula.campo)));
    a.r.formula = QStringLiteral("15 % de ") + a.r.fontes.front().celula.texto();
    a.r.valorCalculado = q5::minimoConstitucional(valorDe(a.r.fontes.front()));
}

void traceApuracao(const Alvo& a)
{
    Rastreio& r = a.r;
    const QString& campo = r.celula.campo;
    const QString& tabela = r.celula.tabela;
    const ds::MemTable& q1t = a.build.needed.table(QStringLiteral("QUADRO1"));
    const ds::MemTable& q3t = a.build.needed.table(QStringLiteral("QUADRO3"));
    const int numero = a.linha + 1;
    if (campo.endsWith(QLatin1String("_PER"))) {
        const QString campoValor = campo.chopped(4);
        r.fontes.push_back(fonte(a.tabela, tabela, a.linha, campoValor));
        const int l1 = linhaDoSeq(q1t, q5::kSeqBase);
        r.fontes.push_back(fonte(q1t, QStringLiteral("QUADRO1"), l1, q5::campoBase(campo)));
        r.formula = QStringLiteral("%1 / %2 × 100").arg(r.fontes[0].celula.texto(), r.fontes[1].celula.texto());
        r.valorCalculado = q5::percentual(valorDe(r.fontes[0]), valorDe(r.fontes[1])).value_or(0.0);
        return;
    }
    for (const q5::SomaApuracao& soma : q5::somasApuracao()) {
        if (soma.linha != numero || soma.campo != campo)
            continue;
        for (int l3 = 0; l3 < q3t.recordCount(); ++l3) {
            if (!soma.filtro(Quadro3Fonte::from(LinhaTabela(q3t, l3))))
                continue;
            planoQuadro3(a.plano, q3t, l3, soma.campoQuadro3, a.entidade);
            r.fontes.push_back(fonte(q3t, QStringLiteral("QUADRO3"), l3, soma.campoQuadro3));
        }
        r.formula = QStringLiteral("soma das %1 linha(s) do QUADRO3 listadas").arg(r.fontes.size());
        r.porLancamentos = true;
        return;
    }
    // The net row: the expenditure less the two deductions, rounded after each step.
    for (int l = 0; l < 3; ++l)
        r.fontes.push_back(fonte(a.tabela, tabela, l, campo));
    r.formula = QStringLiteral("%1 - %2 - %3")
                    .arg(r.fontes[0].celula.texto(), r.fontes[1].celula.texto(), r.fontes[2].celula.texto());
    r.valorCalculado =
        support::roundAmount(support::roundAmount(valorDe(r.fontes[0]) - valorDe(r.fontes[1])) - valorDe(r.fontes[2]));
}

// The trace's rule for each result table the registry names.
struct Regra {
    const char* tabela;
    void (*trace)(const Alvo&);
};
constexpr Regra kRegras[] = {{"QUADRO1", &traceQuadro1},      {"QUADRO2", &traceQuadro2}, {"QUADRO3", &traceQuadro3},
                             {"QUADRO5A", &traceReceitaBase}, {"QUADRO5B", &traceMinimo}, {"QUADRO5C", &traceApuracao}};

const Regra& regra(const QString& tabela)
{
    for (const Regra& r : kRegras)
        if (tabela == QLatin1String(r.tabela))
            return r;
    throw Error(ErrorCategory::Internal, QStringLiteral("A tabela %1 não tem rastreio.").arg(tabela));
}

}  // namespace

QString Celula::texto() const
{
    return tabela + QLatin1Char(':') + QString::number(linha) + QLatin1Char(':') + campo;
}

Celula parseCell(const QString& texto)
{
    const QStringList partes = texto.trimmed().split(QLatin1Char(':'));
    if (partes.size() != 3 || partes.at(0).trimmed().isEmpty() || partes.at(2).trimmed().isEmpty())
        throw invalidInput(
            QStringLiteral("Célula inválida: \"%1\". Use TABELA:LINHA:CAMPO, como na saída JSON (QUADRO5A:1:VALOR1).")
                .arg(texto));
    bool ok = false;
    const int linha = partes.at(1).trimmed().toInt(&ok);
    if (!ok || linha < 1)
        throw invalidInput(
            QStringLiteral("Linha inválida em \"%1\": as linhas de uma tabela contam a partir de 1.").arg(texto));
    return {partes.at(0).trimmed().toUpper(), linha, partes.at(2).trimmed().toUpper()};
}

void checkCell(int quadro, const Celula& celula)
{
    const StatementDef& def = statementDef(quadro);
    if (!def.tableNames.contains(celula.tabela))
        throw invalidInput(QStringLiteral("O QUADRO %1 não tem a tabela %2; as tabelas dele são: %3.")
                               .arg(quadro)
                               .arg(celula.tabela, def.tableNames.join(QStringLiteral(", "))));
    QStringList valores;
    for (const ds::FieldDef& f : resultFields(celula.tabela))
        if (f.type == ds::FieldType::Double)
            valores << f.name;
    if (!valores.contains(celula.campo))
        throw invalidInput(QStringLiteral("O campo %1 da tabela %2 não é um valor; os valores dela são: %3.")
                               .arg(celula.campo, celula.tabela, valores.join(QStringLiteral(", "))));
}

Rastreio traceCell(fb::Attachment& conexao, int quadro, const QuadroParams& params, const Celula& celula)
{
    checkCell(quadro, celula);
    support::checkParams(params);
    const Regra& rule = regra(celula.tabela);

    // The amounts and their entries come from one snapshot, with the statement's own refusal.
    Rastreio r;
    buildInSnapshot(conexao, statementDef(quadro), params, [&](const SnapshotBuild& build) {
        const ds::MemTable& tabela = build.tables.table(celula.tabela);
        const int linha = celula.linha - 1;
        if (linha >= tabela.recordCount())
            throw invalidInput(QStringLiteral("A tabela %1 tem %2 linha(s) neste período: não há a linha %3.")
                                   .arg(celula.tabela)
                                   .arg(tabela.recordCount())
                                   .arg(celula.linha));
        const QVariant impresso = tabela.valueAt(linha, celula.campo);
        if (impresso.isNull())
            throw invalidInput(QStringLiteral("A célula %1 não tem valor (é um título ou um percentual sem base).")
                                   .arg(celula.texto()));

        r.quadro = quadro;
        r.celula = celula;
        r.divisor = params.divisor;
        r.descricao = describeRow(celula.tabela, tabela, linha);
        r.valorImpresso = impresso.toDouble();

        Plano plano(build.used);
        rule.trace({r, plano, build, tabela, linha, params.entidade});
        if (r.porLancamentos) {
            plano.run(build.snapshot);
            plano.finish(r);
        }
    });
    r.confere = mesmoValor(r.valorCalculado, *r.valorImpresso);
    return r;
}

QString Lancamento::numeroMostrado() const
{
    if (semNumero)
        return QString::number(chave);
    return numero ? QString::number(*numero) : QString();
}

}  // namespace velmora::trace
