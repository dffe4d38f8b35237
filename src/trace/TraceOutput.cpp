/*
 * Renders a finished trace as aligned text, JSON or CSV, and supplies the amount and verdict
 * strings that the desktop list shares. The three writers read the same Rastreio and change
 * nothing in it: cell and printed amount, then entries, then sources, formula and computed amount.
 * The entry sum and the match flag are taken as the trace holds them; only the difference shown on
 * a mismatch is worked out here. Text is for people and drops empty columns, while JSON and CSV
 * keep a fixed set of fields for each entry.
 */
#include "trace/TraceOutput.h"

#include "platform/format/Csv.h"
#include "platform/format/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velmora::trace {

namespace {

// The part after the semicolon formats negative amounts, so they carry a leading minus.
const QString kMascara = QStringLiteral("#,0.00;-#,0.00");

// The divisor is written without grouping: 1000 gives "R$ 1000".
QString unidade(const Rastreio& r)
{
    return QStringLiteral("R$ %1").arg(r.divisor);
}

// Capital MM is the month in Qt's patterns; an invalid date gives an empty string.
QString data(const Lancamento& l)
{
    return l.data.toString(QStringLiteral("dd/MM/yyyy"));
}

// Empty without an entity, which lets comoTexto drop the column when no entry has one.
QString entidade(const Lancamento& l)
{
    return l.entidade ? QString::number(*l.entidade) : QString();
}

QString valorCsv(const std::optional<double>& v)
{
    return format::csvAmount(v);
}

// A missing amount becomes JSON null, so it stays distinct from a real 0. Rounding to two places
// keeps binary residue of sums, such as 0.30000000000000004, out of the output.
QJsonValue jsonValor(const std::optional<double>& v)
{
    return v ? QJsonValue(format::roundDecimal(*v, 2)) : QJsonValue();
}

}  // namespace

// A plain double converts to a filled optional, so a zero prints as an amount and only an absent
// value prints as nothing.
QString valorBr(const std::optional<double>& valor)
{
    return valor ? format::formatNumber(*valor, kMascara, format::brazilianLocale()) : QString();
}

QString textoConfere(const Rastreio& r)
{
    if (r.confere)
        return QStringLiteral("sim");
    // The difference is computed minus printed, so a positive one means the printed amount is the
    // smaller. 100.01 against 100.00 gives 0,01; the rounding removes the residue the subtraction
    // leaves. A cell without a printed amount counts as 0 here.
    return QStringLiteral("não, difere em %1")
        .arg(valorBr(format::roundDecimal(r.valorCalculado - r.valorImpresso.value_or(0.0), 2)));
}

QString comoTexto(const Rastreio& r)
{
    QString t;
    t += QStringLiteral("Rastreio de %1 (QUADRO %2), valores em %3\n")
             .arg(r.celula.texto())
             .arg(r.quadro)
             .arg(unidade(r));
    t += QStringLiteral("Linha: %1\n").arg(r.descricao);
    t += QStringLiteral("Valor impresso: %1\n").arg(valorBr(r.valorImpresso));
    if (r.porLancamentos) {
        t += QStringLiteral("\nLançamentos (%1):\n").arg(r.lancamentos.size());
        // Headings, alignment flags and the cells of each entry are matched by position alone, 14
        // of each. A column added or moved in one must be changed at the same index in the other
        // two.
        const QStringList cabecalho{QStringLiteral("Data"),     QStringLiteral("Lanç."),   QStringLiteral("Conta"),
                                    QStringLiteral("Receita"),  QStringLiteral("Função"),  QStringLiteral("Subf."),
                                    QStringLiteral("Elemento"), QStringLiteral("Fonte"),   QStringLiteral("Vínculo"),
                                    QStringLiteral("Débito"),   QStringLiteral("Crédito"), QStringLiteral("Entidade"),
                                    QStringLiteral("Etapa"),    QStringLiteral("Valor")};
        // Amount columns are aligned on the right.
        const std::vector<bool> direita{false, true,  false, false, false, false, false,
                                        false, false, true,  true,  true,  false, true};
        // The heading is row 0 so that the printing loop below aligns it like any entry.
        std::vector<QStringList> linhas{cabecalho};
        for (const Lancamento& l : r.lancamentos)
            linhas.push_back({data(l), l.numeroMostrado(), l.conta, l.receita, l.funcao, l.subfuncao, l.catec, l.fonte,
                              l.vinculo, valorBr(l.debito), valorBr(l.credito), entidade(l), l.etapa,
                              valorBr(l.valor)});
        // A column no entry fills (the expenditure codes of a revenue) is left out.
        std::vector<qsizetype> largura(cabecalho.size(), 0);
        // Starts at row 1 because headings must not count yet: a column is kept only if some entry
        // has text in it. On a revenue with no function codes "Função" stays at width 0, although
        // its heading has six letters.
        for (size_t l = 1; l < linhas.size(); ++l)
            for (qsizetype c = 0; c < linhas[l].size(); ++c)
                largura[size_t(c)] = std::max(largura[size_t(c)], linhas[l].at(c).size());
        // Only kept columns are widened to fit their heading; widening the others would bring the
        // empty ones back. With no entries all widths stay 0 and the heading prints as a blank
        // line.
        for (qsizetype c = 0; c < cabecalho.size(); ++c)
            if (largura[size_t(c)] > 0)
                largura[size_t(c)] = std::max(largura[size_t(c)], cabecalho.at(c).size());
        for (const QStringList& linha : linhas) {
            QString texto;
            for (qsizetype c = 0; c < linha.size(); ++c) {
                if (largura[size_t(c)] == 0)
                    continue;
                // A kept column adds at least one character, if only padding, so the gap goes
                // between printed columns and not before the first.
                if (!texto.isEmpty())
                    texto += QStringLiteral("  ");
                texto += direita[size_t(c)] ? linha.at(c).rightJustified(largura[size_t(c)])
                                            : linha.at(c).leftJustified(largura[size_t(c)]);
            }
            while (texto.endsWith(QLatin1Char(' ')))
                texto.chop(1);
            t += texto + QLatin1Char('\n');
        }
        // This sum is in reais whatever the statement's unit. With a divisor of 1000, entries
        // adding up to R$ 1.500.000,00 stand above a computed amount of 1.500,00.
        t += QStringLiteral("Soma dos lançamentos: R$ %1\n").arg(valorBr(r.somaLancamentos));
    }
    if (!r.fontes.empty()) {
        t += QStringLiteral("\nVem de (%1):\n").arg(r.fontes.size());
        // The three texts go into one arg() call, which fills the places in a single pass, so a
        // percent sign inside a description is not taken for a placeholder. The cell is written in
        // the form parseCell reads and can be traced next.
        for (const Fonte& f : r.fontes)
            t += QStringLiteral("  %1  %2  %3\n").arg(f.celula.texto(), valorBr(f.valor), f.descricao);
    }
    if (!r.formula.isEmpty())
        t += QStringLiteral("Cálculo: %1\n").arg(r.formula);
    t += QStringLiteral("Valor calculado como o quadro arredonda: %1\n").arg(valorBr(r.valorCalculado));
    t += QStringLiteral("Confere com o valor impresso: %1\n").arg(textoConfere(r));
    return t;
}

QByteArray comoJson(const Rastreio& r)
{
    // QJsonObject orders its keys itself, so the order of the inserts does not shape the output.
    // Every key is written for every trace; what does not apply appears as null, an empty array or
    // an empty string.
    QJsonObject raiz;
    raiz.insert(QStringLiteral("quadro"), r.quadro);
    raiz.insert(QStringLiteral("celula"), r.celula.texto());
    raiz.insert(QStringLiteral("unidade"), r.divisor);
    raiz.insert(QStringLiteral("descricao"), r.descricao);
    raiz.insert(QStringLiteral("valor_impresso"), jsonValor(r.valorImpresso));
    QJsonArray lancamentos;
    for (const Lancamento& l : r.lancamentos) {
        QJsonObject o;
        // ISO form (yyyy-MM-dd) here, unlike the day-first date of the text and the CSV.
        o.insert(QStringLiteral("data"), l.data.toString(Qt::ISODate));
        // Written as a JSON number through a double, which holds whole numbers exactly up to 2^53.
        o.insert(QStringLiteral("chave"), double(l.chave));
        // The raw number, null on a journal without one. The key has its own field, so
        // numeroMostrado() and its fallback are not needed here.
        o.insert(QStringLiteral("numero"), l.numero ? QJsonValue(double(*l.numero)) : QJsonValue());
        o.insert(QStringLiteral("conta"), l.conta);
        o.insert(QStringLiteral("receita"), l.receita);
        o.insert(QStringLiteral("funcao"), l.funcao);
        o.insert(QStringLiteral("subfuncao"), l.subfuncao);
        o.insert(QStringLiteral("catec"), l.catec);
        o.insert(QStringLiteral("fonte"), l.fonte);
        o.insert(QStringLiteral("vinculo"), l.vinculo);
        o.insert(QStringLiteral("debito"), jsonValor(l.debito));
        o.insert(QStringLiteral("credito"), jsonValor(l.credito));
        o.insert(QStringLiteral("entidade"), l.entidade ? QJsonValue(*l.entidade) : QJsonValue());
        o.insert(QStringLiteral("etapa"), l.etapa);
        o.insert(QStringLiteral("valor"), format::roundDecimal(l.valor, 2));
        lancamentos.append(o);
    }
    raiz.insert(QStringLiteral("lancamentos"), lancamentos);
    // Null for a derived amount, so that a reader can tell it from entries that add up to zero.
    raiz.insert(QStringLiteral("soma_lancamentos"),
                r.porLancamentos ? QJsonValue(format::roundDecimal(r.somaLancamentos, 2)) : QJsonValue());
    QJsonArray fontes;
    for (const Fonte& f : r.fontes) {
        QJsonObject o;
        o.insert(QStringLiteral("celula"), f.celula.texto());
        o.insert(QStringLiteral("descricao"), f.descricao);
        o.insert(QStringLiteral("valor"), jsonValor(f.valor));
        fontes.append(o);
    }
    raiz.insert(QStringLiteral("fontes"), fontes);
    raiz.insert(QStringLiteral("calculo"), r.formula);
    raiz.insert(QStringLiteral("valor_calculado"), format::roundDecimal(r.valorCalculado, 2));
    raiz.insert(QStringLiteral("confere"), r.confere);
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

QByteArray comoCsv(const Rastreio& r)
{
    // rawLine is handed fields in their final form: the column headings go in as one string with
    // their semicolons, and free text passes through csvField first.
    format::CsvWriter csv;
    csv.line({QStringLiteral("Rastreio de %1 (QUADRO %2), valores em %3")
                  .arg(r.celula.texto())
                  .arg(r.quadro)
                  .arg(unidade(r))});
    csv.line({r.descricao});
    csv.rawLine({QStringLiteral("valor_impresso"), valorCsv(r.valorImpresso)});
    if (r.porLancamentos) {
        csv.blankLine().rawLine({QStringLiteral("data;lancamento;conta;receita;funcao;subfuncao;catec;fonte;vinculo;"
                                                "debito;credito;entidade;etapa;valor")});
        // All 14 columns are written even when no entry fills them, so a column keeps its position
        // from one trace to the next. The order must follow the heading above.
        for (const Lancamento& l : r.lancamentos)
            csv.rawLine({data(l), l.numeroMostrado(), format::csvField(l.conta), format::csvField(l.receita),
                         format::csvField(l.funcao), format::csvField(l.subfuncao), format::csvField(l.catec),
                         format::csvField(l.fonte), format::csvField(l.vinculo), valorCsv(l.debito),
                         valorCsv(l.credito), entidade(l), format::csvField(l.etapa), valorCsv(l.valor)});
        csv.rawLine({QStringLiteral("soma_lancamentos"), valorCsv(r.somaLancamentos)});
    }
    if (!r.fontes.empty()) {
        csv.blankLine().rawLine({QStringLiteral("fonte;valor;descricao")});
        for (const Fonte& f : r.fontes)
            csv.rawLine({f.celula.texto(), valorCsv(f.valor), format::csvField(f.descricao)});
    }
    if (!r.formula.isEmpty())
        csv.rawLine({QStringLiteral("calculo"), format::csvField(r.formula)});
    csv.rawLine({QStringLiteral("valor_calculado"), valorCsv(r.valorCalculado)});
    // Just the bare verdict, without the difference textoConfere adds, so the field has two
    // possible values.
    csv.rawLine({QStringLiteral("confere"), r.confere ? QStringLiteral("sim") : QStringLiteral("não")});
    return csv.bytes();
}

}  // namespace velmora::trace
