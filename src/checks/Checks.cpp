/*
 * Compares the health statements with each other and with the journal they are drawn from, and
 * returns a list of findings. The driver at the end first asks whether the journal allows the
 * period, then builds Quadros 1, 2, 3 and 5 with one set of parameters. Some checks work on those
 * tables alone; others set them against totals that separate SQL takes from CONDIA_TCE. The checks
 * move the current record and the filter of the tables they receive, so a caller cannot count on
 * either afterwards. An empty list means that no check found anything to report.
 */
#include "checks/Checks.h"

#include "platform/firebird/Firebird.h"
#include "platform/format/NumberFormat.h"
#include "statements/AplicacaoMinima.h"
#include "statements/BuilderSupport.h"
#include "statements/JournalCheck.h"
#include "statements/Quadro5Filters.h"
#include "statements/ReceitasImpostos.h"
#include "statements/ReceitasVinculadas.h"
#include "statements/StatementBuild.h"
#include "statements/StatementRegistry.h"
#include "statements/StatementRequest.h"

#include <cmath>

namespace velmora::checks {

namespace {

QString reais(double valor)
{
    return format::formatNumber(valor, QStringLiteral("#,##0.00"), format::brazilianLocale());
}

Achado achado(Severidade s, const char* codigo, const QString& mensagem, std::optional<double> valor,
              const QString& origem)
{
    return Achado{s, QString::fromLatin1(codigo), mensagem, valor, origem};
}

// Any filter the table had before is replaced and then cleared, not restored. The rounding removes
// the residue that adding doubles leaves behind.
double somaSe(ds::MemTable& t, const QString& campo, std::function<bool(const ds::RecordView&)> filtro)
{
    t.setFilter(std::move(filtro));
    const double soma = t.sum(campo);
    t.clearFilter();
    return statements::support::roundAmount(soma);
}

double somaSeq(ds::MemTable& quadro1, const QString& campo, int seq)
{
    return somaSe(quadro1, campo, [seq](const ds::RecordView& r) {
        const QVariant v = r.value(QStringLiteral("SEQ"));
        // The null test is needed because a null SEQ would convert to 0. Rows sharing the number
        // are added together, and a number that is absent gives 0.
        return !v.isNull() && v.toInt() == seq;
    });
}

// The value of `campo` in the 1-based row `linha` of the table in its order.
double valorLinha(ds::MemTable& t, int linha, const QString& campo)
{
    // A missing row reads as 0, so it shows up as a difference whenever the expected amount is not
    // zero.
    if (t.recordCount() < linha)
        return 0;
    t.setRecNo(linha);
    return t.asDouble(campo);
}

// Adds nothing when the two amounts agree. The value kept is printed minus expected, so the order
// of the arguments matters: 100.00 printed against 100.50 expected gives -0.50.
void confere(std::vector<Achado>& achados, const char* codigo, const QString& oQue, double impresso, double esperado,
             const QString& origem)
{
    if (mesmoValor(impresso, esperado))
        return;
    achados.push_back(achado(Severidade::Erro, codigo,
                             QStringLiteral("%1: impresso %2, esperado %3 (diferença de %4).")
                                 .arg(oQue, reais(impresso), reais(esperado), reais(impresso - esperado)),
                             impresso - esperado, origem));
}

}  // namespace

// Warnings do not count: a list holding nothing but Aviso findings gives false.
bool temErro(const std::vector<Achado>& achados)
{
    for (const Achado& a : achados)
        if (a.severidade == Severidade::Erro)
            return true;
    return false;
}

bool mesmoValor(double a, double b)
{
    // Half a cent is the limit because the amounts are doubles that stand for two decimals: 10.00
    // and 10.004 are the same, 10.00 and 10.01 are not.
    return std::fabs(a - b) < 0.005;
}

QString valorBrasileiro(double valor)
{
    return reais(valor);
}

QString quantia(double valor, int divisor)
{
    return statements::amountInUnit(valor, divisor);
}

std::vector<Achado> confereBaseQuadro5(ds::MemTable& quadro1, ds::MemTable& quadro5a, ds::MemTable& quadro5b)
{
    std::vector<Achado> achados;
    struct Linha {
        int linha;
        int seq;
        const char* nome;
    };
    // `linha` is the row's position in QUADRO5A and `seq` its SEQ in QUADRO1. The first depends on
    // the order of the rows in the table, so a change in that order must be followed here.
    const Linha linhas[] = {
        {1, 2, "Próprias"}, {2, 31, "Transferências da União"}, {3, 40, "Transferências do Estado"}};
    double somaPrev = 0;
    double somaAcum = 0;
    for (const Linha& l : linhas) {
        const QString nome = QString::fromUtf8(l.nome);
        const double prev = valorLinha(quadro5a, l.linha, QStringLiteral("VALOR1"));
        const double acum = valorLinha(quadro5a, l.linha, QStringLiteral("VALOR2"));
        somaPrev += prev;
        somaAcum += acum;
        confere(achados, "Q5_BASE_Q1", QStringLiteral("Quadro 5, base \"%1\", previsão atualizada").arg(nome), prev,
                somaSeq(quadro1, QStringLiteral("PREV_ATUAL"), l.seq),
                QStringLiteral("QUADRO5A:%1:VALOR1 × QUADRO1 linha %2").arg(l.linha).arg(l.seq));
        confere(achados, "Q5_BASE_Q1", QStringLiteral("Quadro 5, base \"%1\", arrecadação").arg(nome), acum,
                somaSeq(quadro1, QStringLiteral("ACUMULADO"), l.seq),
                QStringLiteral("QUADRO5A:%1:VALOR2 × QUADRO1 linha %2").arg(l.linha).arg(l.seq));
    }
    const double totalPrev = somaSeq(quadro1, QStringLiteral("PREV_ATUAL"), 50);
    const double totalAcum = somaSeq(quadro1, QStringLiteral("ACUMULADO"), 50);
    confere(achados, "Q5_BASE_TOTAL", QStringLiteral("Quadro 5, soma da base (previsão atualizada)"),
            statements::support::roundAmount(somaPrev), totalPrev, QStringLiteral("QUADRO5A × QUADRO1 linha 50"));
    confere(achados, "Q5_BASE_TOTAL", QStringLiteral("Quadro 5, soma da base (arrecadação)"),
            statements::support::roundAmount(somaAcum), totalAcum, QStringLiteral("QUADRO5A × QUADRO1 linha 50"));
    confere(achados, "Q5_MINIMO_Q1", QStringLiteral("Quadro 5, mínimo de 15 % da arrecadação"),
            valorLinha(quadro5b, 1, QStringLiteral("VALOR2")), statements::q5::minimoConstitucional(totalAcum),
            QStringLiteral("QUADRO5B:1:VALOR2 × QUADRO1 linha 50"));
    return achados;
}

std::vector<Achado> confereDespesaQuadro5(ds::MemTable& quadro3, ds::MemTable& quadro5c)
{
    using statements::Quadro3Fonte;
    std::vector<Achado> achados;
    // The appropriation and the expenditure stages select their rows with different filters:
    // ATUALIZADO goes through filtroDotacao, and EMPENHADO, LIQUIDADO and PAGO share
    // filtroDespesa.
    const auto despesa = [](const ds::RecordView& r) { return statements::filtroDespesa(Quadro3Fonte::from(r)); };
    const auto dotacao = [](const ds::RecordView& r) { return statements::filtroDotacao(Quadro3Fonte::from(r)); };
    confere(achados, "Q5_DESPESA_Q3", QStringLiteral("Quadro 5, dotação atualizada com recursos próprios"),
            valorLinha(quadro5c, 1, QStringLiteral("DOTACAO")), somaSe(quadro3, QStringLiteral("ATUALIZADO"), dotacao),
            QStringLiteral("QUADRO5C:1:DOTACAO × QUADRO3 (recursos próprios)"));
    for (const char* campo : {"EMPENHADO", "LIQUIDADO", "PAGO"}) {
        // The same name is the column in QUADRO5C, the column in QUADRO3 and part of the finding's
        // origin, so the two tables must go on naming these stages alike.
        const QString c = QString::fromLatin1(campo);
        confere(achados, "Q5_DESPESA_Q3",
                QStringLiteral("Quadro 5, despesa com recursos próprios (%1)").arg(c.toLower()),
                valorLinha(quadro5c, 1, c), somaSe(quadro3, c, despesa),
                QStringLiteral("QUADRO5C:1:%1 × QUADRO3 (recursos próprios)").arg(c));
    }
    return achados;
}

std::vector<Achado> confereTotais(const QString& tabela, ds::MemTable& quadro, const std::vector<TotalColuna>& totais,
                                  double tolerancia)
{
    std::vector<Achado> achados;
    for (const TotalColuna& t : totais) {
        const double impresso = statements::support::roundAmount(quadro.sum(t.campo));
        const double diferenca = impresso - t.diario;
        // The limit is half a cent plus what the caller allows for rounding. With 20 rows in
        // thousands and 0.005 per row the tolerance is 0.10, so differences below 0.105 pass.
        if (std::fabs(diferenca) < 0.005 + tolerancia)
            continue;
        achados.push_back(achado(Severidade::Erro, "TOTAL_DIARIO",
                                 QStringLiteral("%1, total de %2: impresso %3, soma do diário %4 (diferença de %5).")
                                     .arg(tabela, t.campo, reais(impresso), reais(t.diario), reais(diferenca)),
                                 diferenca, QStringLiteral("%1:*:%2 × CONDIA_TCE").arg(tabela, t.campo)));
    }
    return achados;
}

std::vector<Achado> confereMinimo(ds::MemTable& quadro5b, ds::MemTable& quadro5c, int divisor)
{
    std::vector<Achado> achados;
    const double minimo = valorLinha(quadro5b, 1, QStringLiteral("VALOR2"));
    // With nothing collected the minimum is zero and there is nothing to fall short of. The row
    // count is tested before row 4 is selected.
    if (quadro5c.recordCount() < 4 || minimo <= 0)
        return achados;
    quadro5c.setRecNo(4);  // the net row
    const double aplicado = quadro5c.asDouble(QStringLiteral("LIQUIDADO"));
    const QVariant percentual = quadro5c.value(QStringLiteral("LIQUIDADO_PER"));
    // The decision rests on the amounts; the percentage only goes into the message. Reaching the
    // minimum exactly is enough. With 1,400 applied against 1,500 the finding carries the 100 that
    // are lacking.
    if (aplicado >= minimo)
        return achados;
    const double falta = statements::support::roundAmount(minimo - aplicado);
    achados.push_back(achado(Severidade::Erro, "MINIMO_15",
                             QStringLiteral("Aplicação em saúde de %1 % da receita arrecadada, abaixo de 15 %: "
                                            "faltam %2 para o mínimo de %3.")
                                 .arg(reais(percentual.isNull() ? 0.0 : percentual.toDouble()), quantia(falta, divisor),
                                      quantia(minimo, divisor)),
                             falta, QStringLiteral("QUADRO5C:4:LIQUIDADO × QUADRO5B:1:VALOR2")));
    return achados;
}

// Looks at each stage of each row separately, so one row can give up to three warnings. The row
// number in the origin is the 1-based position in the table as it is ordered at the time.
std::vector<Achado> confereSaldosNegativos(ds::MemTable& quadro3)
{
    std::vector<Achado> achados;
    for (int linha = 1; linha <= quadro3.recordCount(); ++linha) {
        quadro3.setRecNo(linha);
        for (const char* campo : {"EMPENHADO", "LIQUIDADO", "PAGO"}) {
            const QString c = QString::fromLatin1(campo);
            const double v = quadro3.asDouble(c);
            if (v < 0)
                achados.push_back(achado(
                    Severidade::Aviso, "SALDO_NEGATIVO",
                    QStringLiteral("Quadro 3: despesa %1 negativa (%2) em %3/%4, fonte %5, aplicação %6.%7.")
                        .arg(c.toLower(), reais(v), quadro3.asString(QStringLiteral("SUBFUNCAO")),
                             quadro3.asString(QStringLiteral("CATEC")), quadro3.asString(QStringLiteral("FONGRUPO")),
                             quadro3.asString(QStringLiteral("VINGRUPO")),
                             quadro3.asString(QStringLiteral("VINCODIGO"))),
                    v, QStringLiteral("QUADRO3:%1:%2").arg(linha).arg(c)));
        }
    }
    return achados;
}

std::vector<Achado> confereCoberturaReceitas(const std::vector<ReceitaDiario>& receitas, int divisor)
{
    std::vector<Achado> achados;
    for (const ReceitaDiario& r : receitas) {
        // This test covers any revenue code, whatever its amount, and does not end the turn: a
        // code can be reported both here and below.
        if (!r.temNome)
            achados.push_back(
                achado(Severidade::Aviso, "RECEITA_SEM_NOME",
                       QStringLiteral("Receita %1 sem nome no cadastro de receitas (RECTAB).").arg(r.codre),
                       statements::support::roundAmount(r.valor / divisor),
                       QStringLiteral("CONDIA_TCE.CODRE %1").arg(r.codre)));
        // The amount is still undivided here, and the zero test depends on that. In thousands 4.00
        // becomes 0.004 and rounds to zero, so testing after the division would drop the code
        // without a word.
        if (!r.codre.startsWith(QLatin1String("111")) || mesmoValor(r.valor, 0))
            continue;
        bool tomada = false;
        // A match with one prefix in one group is enough for the code to count as covered.
        for (const auto& grupo : statements::q1::revenueGroups())
            for (const QString& prefixo : grupo.prefixes)
                tomada = tomada || r.codre.startsWith(prefixo);
        const double naUnidade = statements::support::roundAmount(r.valor / divisor);
        if (!tomada)
            achados.push_back(
                achado(Severidade::Aviso, "RECEITA_FORA_Q1",
                       QStringLiteral("Receita de impostos %1 arrecadada (%2) e fora de todas as linhas do Quadro 1.")
                           .arg(r.codre, quantia(naUnidade, divisor)),
                       naUnidade, QStringLiteral("CONDIA_TCE.CODRE %1, contas 6212").arg(r.codre)));
    }
    return achados;
}

namespace {

// Quadro 3's journal selection written on its own: one scan, each stage a CASE, the
// typical and atypical subfunctions told apart per entry. It keeps its own copy of the
// classification (not q3::kClassification) on purpose: a check shares no rule with what it checks.
const QString kFuncao = QStringLiteral("COALESCE(P.CDFUNCAO, D.FUNCAO, SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2))");
// The entry's own subfunction comes first, then the one from DESDIS, then the old code in DESPES.
// Position 3 of that code is skipped, so "10.302" gives 302.
const QString kSub = QStringLiteral("COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3))");
// The order differs from the two above: after the entry itself DESPES comes before DESDIS, and the
// old category is the last resort.
const QString kCatec = QStringLiteral("COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT)");
const QString kModal = QStringLiteral("COALESCE(SUBSTRING(P.CDCATEC FROM 5 FOR 2), E.MODALIDADE, D.MODALIDADE)");

// The inner query marks each entry with flags, and the outer one adds the amounts up by flag and
// account. All the columns therefore come from one pass and arrive as a single row.
QString despesaDiarioSql(const statements::Entidade& entidade)
{
    // The result has three states: 1 for subfunctions 301 to 306 and 122, 0 for the others outside
    // 361 to 368, and null for what remains. So 302 gives 1, 331 gives 0 and 365 gives null. A
    // missing subfunction also ends as null, because no comparison with null holds.
    const QString tipica = QStringLiteral("CASE WHEN (%1 BETWEEN 301 AND 306) OR (%1 = 122) THEN 1 "
                                          "WHEN (%1 < 361 OR %1 > 368) THEN 0 END")
                               .arg(kSub);
    // If the modality or the category is null the condition cannot be true, so the entry takes the
    // ELSE branch and stays out of the executed stages.
    const QString executa = QStringLiteral("CASE WHEN %1 NOT IN (71, 73, 74) AND %2 NOT LIKE '3.3.90.47.12%' "
                                           "THEN 1 ELSE 0 END")
                                .arg(kModal, kCatec);
    // Debit minus credit, with a null side taken as zero: a null debit and a credit of 50 give
    // -50. Accounts that grow by credit therefore need their sign turned in the sums below.
    const QString dc = QStringLiteral("COALESCE(P.DEBIT,0) - COALESCE(P.CREDI,0)");
    // The joins are LEFT joins so that an entry without a matching source, budget line or
    // commitment is kept. An inner join would drop it, and the totals would fall without a trace.
    // A null F.FONGRUPO after the join means that the entry's group is not in FONGRUPO.
    const QString inner =
        QStringLiteral("SELECT P.BALCO AS BALCO, ") + dc + QStringLiteral(" AS DC, ") + tipica
        + QStringLiteral(" AS TIPICA, ") + executa
        + QStringLiteral(" AS EXECUTA, CASE WHEN P.FONGRUPO IS NULL OR F.FONGRUPO IS NULL THEN 1 ELSE 0 END AS "
                         "SEM_FONTE, CASE WHEN P.VINGRUPO IS NULL THEN 1 ELSE 0 END AS SEM_APLICACAO "
                         "FROM CONDIA_TCE P LEFT JOIN FONGRUPO F ON F.FONGRUPO = P.FONGRUPO "
                         "LEFT JOIN DESDIS D ON D.FICHA = P.FICHA_DES")
        + statements::sameEntity(entidade, QStringLiteral("D"))
        + QStringLiteral(" LEFT JOIN DESPES E ON E.PKEMP = P.PKEMP")
        + statements::sameEntity(entidade, QStringLiteral("E")) + QStringLiteral(" WHERE ") + kFuncao
        + QStringLiteral(" = 10 AND ") + statements::support::endDateCondition() + QStringLiteral(" AND P.IE <> 34")
        + statements::entitySuffix(entidade);
    // AND binds tighter than OR, so the test of the fifth digit applies to the 8532 accounts
    // alone. The outer parentheses are needed because the condition is appended after other ANDs.
    const QString empenho = QStringLiteral("(X.BALCO LIKE '62213%' OR X.BALCO LIKE '8532%' AND SUBSTRING(X.BALCO FROM "
                                           "5 FOR 1) IN ('1','2','3','4'))");
    // Typical subfunctions count just the two accounts written in full, while atypical ones count
    // everything beneath 6221303 and 6221304. With 622130301, for instance, an atypical entry
    // counts and a typical one does not.
    const QString liquida = QStringLiteral("(X.BALCO LIKE '85323%' OR X.BALCO LIKE '85324%' OR (X.TIPICA = 1 AND "
                                           "X.BALCO IN ('622130300','622130400')) OR (X.TIPICA = 0 AND "
                                           "(X.BALCO LIKE '6221303%' OR X.BALCO LIKE '6221304%')))");
    // The same accounts as for the liquidated stage without those of its first step, so what is
    // counted as paid is also counted as liquidated.
    const QString paga = QStringLiteral("(X.BALCO LIKE '85324%' OR (X.TIPICA = 1 AND X.BALCO = '622130400') OR "
                                        "(X.TIPICA = 0 AND X.BALCO LIKE '6221304%'))");
    // Entries outside the condition add 0, and the COALESCE turns the null sum of an empty
    // selection into 0. With "-" as `sinal` a credit of 100, held as -100, comes out as 100.
    const auto soma = [](const QString& cond, const char* sinal) -> QString {
        return QStringLiteral("CAST(COALESCE(SUM(CASE WHEN ") + cond + QStringLiteral(" THEN ") + QLatin1String(sinal)
               + QStringLiteral("X.DC ELSE 0 END),0) AS NUMERIC(18,2))");
    };
    // The two budget columns do not ask for EXECUTA, but the three stages do. The last three
    // columns are for coverage and not for the statement: they can overlap, as an entry lacking
    // both source and application counts in SEM_FONTE and in SEM_APLICACAO.
    return QStringLiteral("SELECT ") + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.BALCO = '522110100'"), "")
           + QStringLiteral(" AS INICIAL, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.BALCO LIKE '5221%' AND X.BALCO NOT LIKE '52213%'"), "")
           + QStringLiteral(" AS ATUALIZADO, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.EXECUTA = 1 AND ") + empenho, "-")
           + QStringLiteral(" AS EMPENHADO, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.EXECUTA = 1 AND ") + liquida, "-")
           + QStringLiteral(" AS LIQUIDADO, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.EXECUTA = 1 AND ") + paga, "-")
           + QStringLiteral(" AS PAGO, ") + soma(QStringLiteral("X.TIPICA IS NULL AND ") + empenho, "-")
           + QStringLiteral(" AS FORA_SUBFUNCAO, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.SEM_FONTE = 1 AND ") + empenho, "-")
           + QStringLiteral(" AS SEM_FONTE, ")
           + soma(QStringLiteral("X.TIPICA IS NOT NULL AND X.SEM_APLICACAO = 1 AND ") + empenho, "-")
           + QStringLiteral(" AS SEM_APLICACAO FROM (") + inner + QStringLiteral(") X");
}

// Quadro 2's journal selection written on its own: each entry is told forecast of a
// linked revenue or an earning, and collection or deduction of one, in a single scan.
// Deductions count with their own sign: the statement subtracts each row's deductions
// whatever their side, so a deduction account with a credit balance shows up here.
QString receitasVinculadasDiarioSql(const statements::Entidade& entidade)
{
    // Each prefix becomes a pattern of its own, so a prefix 1321 would read '1321%'. Joined by OR,
    // they stand inside the parentheses opened below, which keep the group and source conditions
    // in force for each of them.
    QStringList receitas;
    for (const QString& prefixo : statements::q2::linkedRevenuePrefixes())
        receitas << QStringLiteral("P.CODRE LIKE '%1%'").arg(prefixo);
    // The forecast takes only sources 02 and 05 and picks codes by a list of prefixes, while the
    // collection below excludes sources and groups instead. The two flags are thus independent,
    // and an entry can carry both, either or none.
    const QString previsao = QStringLiteral("CASE WHEN P.VINGRUPO LIKE '3%' AND P.FONGRUPO IN ('02','05') AND "
                                            "(P.CODRE LIKE '1321%' OR ")
                             + receitas.join(QStringLiteral(" OR ")) + QStringLiteral(") THEN 1 ELSE 0 END");
    // Codes under 1321 count with any group that starts with 3. For other codes groups 310, 311,
    // 351 and 361 are left out, so with group 310 a 1321 code counts and another code does not.
    const QString arrecadacao =
        QStringLiteral("CASE WHEN P.VINGRUPO LIKE '3%' AND P.FONGRUPO NOT IN ('06','07') AND (P.CODRE LIKE '1321%' OR "
                       "(P.CODRE NOT LIKE '1321%' AND P.VINGRUPO NOT LIKE '310%' AND P.VINGRUPO NOT LIKE '311%' AND "
                       "P.VINGRUPO NOT LIKE '351%' AND P.VINGRUPO NOT LIKE '361%')) THEN 1 ELSE 0 END");
    const QString inner = QStringLiteral("SELECT P.BALCO AS BALCO, COALESCE(P.DEBIT,0) - COALESCE(P.CREDI,0) AS DC, ")
                          + previsao + QStringLiteral(" AS PREVISAO, ") + arrecadacao
                          + QStringLiteral(" AS ARRECADACAO FROM CONDIA_TCE P WHERE ")
                          + statements::support::endDateCondition() + QStringLiteral(" AND P.IE <= 32")
                          + statements::entitySuffix(entidade);
    const auto soma = [](const QString& cond, const char* sinal) -> QString {
        return QStringLiteral("CAST(COALESCE(SUM(CASE WHEN ") + cond + QStringLiteral(" THEN ") + QLatin1String(sinal)
               + QStringLiteral("X.DC ELSE 0 END),0) AS NUMERIC(18,2))");
    };
    // The updated forecast includes the initial one, since 5211 lies within 521. In the collected
    // column both kinds of account go through the same change of sign: 1,000 credited to 6212 and
    // 50 debited to 6213 give 950.
    return QStringLiteral("SELECT ") + soma(QStringLiteral("X.PREVISAO = 1 AND X.BALCO LIKE '5211%'"), "")
           + QStringLiteral(" AS PREV_INICIAL, ") + soma(QStringLiteral("X.PREVISAO = 1 AND X.BALCO LIKE '521%'"), "")
           + QStringLiteral(" AS PREV_ATUAL, ")
           + soma(QStringLiteral("X.ARRECADACAO = 1 AND (X.BALCO LIKE '6212%' OR X.BALCO LIKE '6213%' AND "
                                 "X.BALCO NOT LIKE '6213101%')"),
                  "-")
           + QStringLiteral(" AS ACUMULADO FROM (") + inner + QStringLiteral(") X");
}

// Gives one row per revenue code with credits minus debits, so a reversal reduces the amount, and
// a code that was fully reversed still appears, with zero.
QString receitasDiarioSql(const statements::Entidade& entidade)
{
    return QStringLiteral("SELECT P.CODRE AS CODRE, CAST(COALESCE(SUM(P.CREDI),0) - COALESCE(SUM(P.DEBIT),0) AS "
                          "NUMERIC(18,2)) AS VALOR FROM CONDIA_TCE P WHERE P.BALCO LIKE '6212%' AND ")
           + statements::support::endDateCondition() + QStringLiteral(" AND P.IE <= 32 AND P.CODRE IS NOT NULL")
           + statements::entitySuffix(entidade) + QStringLiteral(" GROUP BY P.CODRE ORDER BY P.CODRE");
}

// Has no limit by period or by IE, because it counts the very entries that such conditions would
// leave out. VALOR_SEM_IE adds debits and credits instead of netting them: 100 on each side gives
// 200.
QString dadosDiarioSql(const statements::Entidade& entidade)
{
    return QStringLiteral(
               "SELECT COALESCE(SUM(CASE WHEN P.DEBIT IS NULL OR P.CREDI IS NULL THEN 1 ELSE 0 END),0) AS SEM_VALOR, "
               "COALESCE(SUM(CASE WHEN P.IE IS NULL THEN 1 ELSE 0 END),0) AS SEM_IE, "
               "CAST(COALESCE(SUM(CASE WHEN P.IE IS NULL THEN COALESCE(P.DEBIT,0) + COALESCE(P.CREDI,0) END),0) AS "
               "NUMERIC(18,2)) AS VALOR_SEM_IE, "
               "COALESCE(SUM(CASE WHEN P.DATAE < :INICIO_ANO OR P.DATAE >= :ANO_SEGUINTE THEN 1 ELSE 0 END),0) AS "
               "FORA_ANO "
               "FROM CONDIA_TCE P")
           + statements::entitySuffix(entidade, QStringLiteral("P"), true);
}

// A null count becomes 0, so the callers can use the result directly as a condition.
int inteiro(const fb::Row& r, const char* coluna)
{
    return static_cast<int>(fb::toOptionalDouble(r[QString::fromLatin1(coluna)]).value_or(0));
}

// Without a divisor the amount stays in the journal's own unit, which the tests against zero rely
// on.
double valor(const fb::Row& r, const char* coluna, int divisor = 1)
{
    return statements::support::storedAmount(r, QString::fromLatin1(coluna), divisor);
}

}  // namespace

std::vector<Achado> executaCriticas(fb::Attachment& att, const Pedido& pedido)
{
    std::vector<Achado> achados;
    // If the journal does not allow the period, that single error is the whole result: no
    // statement is built and no other check runs.
    if (!statements::journalAllows(att, pedido.fim, pedido.entidade)) {
        achados.push_back(achado(Severidade::Erro, "PERIODO_ABERTO", statements::journalRefusalMessage(), std::nullopt,
                                 QStringLiteral("CONDIA_TCE (último lançamento)")));
        return achados;
    }
    statements::QuadroParams params;
    params.dataInicio = pedido.inicio;
    params.dataFim = pedido.fim;
    params.divisor = pedido.divisor;
    params.entidade = pedido.entidade;
    // The four statements share one set of parameters. The comparisons only hold if period, unit
    // and entity are the same on both sides.
    const auto constroi = [&](int numero) {
        return statements::buildStatement(att, statements::statementDef(numero), params);
    };
    // These objects stay alive to the end of the function, because the table references taken from
    // them are used up to the last check.
    statements::StatementTables q1 = constroi(1);
    statements::StatementTables q2 = constroi(2);
    statements::StatementTables q3 = constroi(3);
    statements::StatementTables q5 = constroi(5);
    ds::MemTable& quadro1 = q1.table(QStringLiteral("QUADRO1"));
    ds::MemTable& quadro2 = q2.table(QStringLiteral("QUADRO2"));
    ds::MemTable& quadro3 = q3.table(QStringLiteral("QUADRO3"));
    ds::MemTable& q5a = q5.table(QStringLiteral("QUADRO5A"));
    ds::MemTable& q5b = q5.table(QStringLiteral("QUADRO5B"));
    ds::MemTable& q5c = q5.table(QStringLiteral("QUADRO5C"));

    const auto junta = [&achados](std::vector<Achado> mais) {
        achados.insert(achados.end(), mais.begin(), mais.end());
    };
    junta(confereBaseQuadro5(quadro1, q5a, q5b));
    junta(confereDespesaQuadro5(quadro3, q5c));

    const statements::Entidade& entidade = pedido.entidade;
    // A snapshot shows one unchanging state of the database, so the journal queries below agree
    // with each other even if entries are being written meanwhile.
    fb::Transaction tr(att, fb::Transaction::Mode::SnapshotReadOnly);
    const fb::Params datas = statements::support::journalParams(params);

    const auto despesa = tr.queryOne(despesaDiarioSql(entidade), datas);
    if (despesa) {
        std::vector<TotalColuna> totais;
        // Each name is both an alias in the SQL and a field of QUADRO3, so renaming one means
        // renaming the other.
        for (const char* c : {"INICIAL", "ATUALIZADO", "EMPENHADO", "LIQUIDADO", "PAGO"})
            totais.push_back({QString::fromLatin1(c), valor(*despesa, c, pedido.divisor)});
        // In thousands each row is rounded on its own.
        const double tolerancia = pedido.divisor == 1 ? 0.0 : 0.005 * quadro3.recordCount();
        junta(confereTotais(QStringLiteral("QUADRO3"), quadro3, totais, tolerancia));
        const struct {
            const char* coluna;
            const char* codigo;
            const char* texto;
        } cobertura[] = {
            {"FORA_SUBFUNCAO", "DESPESA_FORA_Q3",
             "Despesa empenhada na função 10 com subfunção ausente ou de 361 a 368, fora do Quadro 3"},
            {"SEM_FONTE", "FONTE_SEM_GRUPO", "Despesa empenhada na função 10 com fonte sem grupo cadastrado"},
            {"SEM_APLICACAO", "APLICACAO_SEM_GRUPO",
             "Despesa empenhada na função 10 sem código de aplicação (lida como 000)"},
        };
        for (const auto& c : cobertura) {
            // Tested before the division by the unit, so that a small amount is still reported
            // when the statement is in thousands, even if it is then shown as zero.
            if (mesmoValor(valor(*despesa, c.coluna), 0))
                continue;
            const double v = valor(*despesa, c.coluna, pedido.divisor);
            achados.push_back(
                achado(Severidade::Aviso, c.codigo,
                       QStringLiteral("%1: %2.").arg(QString::fromUtf8(c.texto), quantia(v, pedido.divisor)), v,
                       QStringLiteral("CONDIA_TCE, função 10, contas de empenho")));
        }
    }

    if (const auto vinculadas = tr.queryOne(receitasVinculadasDiarioSql(entidade), datas)) {
        std::vector<TotalColuna> totais;
        // As with the expenditure, these names must exist both as aliases in the query and as
        // fields of QUADRO2.
        for (const char* c : {"PREV_INICIAL", "PREV_ATUAL", "ACUMULADO"})
            totais.push_back({QString::fromLatin1(c), valor(*vinculadas, c, pedido.divisor)});
        // In thousands a row's collection and its deduction are each rounded.
        const double tolerancia = pedido.divisor == 1 ? 0.0 : 0.01 * quadro2.recordCount();
        junta(confereTotais(QStringLiteral("QUADRO2"), quadro2, totais, tolerancia));
    }

    const statements::support::RevenueNames nomes = statements::support::RevenueNames::fetch(tr, false, entidade);
    std::vector<ReceitaDiario> receitas;
    for (const fb::Row& r : tr.query(receitasDiarioSql(entidade), datas)) {
        const QString codre = statements::support::columnText(r, QStringLiteral("CODRE"));
        // The amount is passed undivided, since confereCoberturaReceitas divides it itself;
        // dividing here too would apply the unit twice.
        receitas.push_back({codre, valor(r, "VALOR"), !nomes.nameOf(codre).isEmpty()});
    }
    junta(confereCoberturaReceitas(receitas, pedido.divisor));

    // An `exercicio` of zero or less means that none was given, and the year of the period's end
    // takes its place.
    const int ano = pedido.exercicio > 0 ? pedido.exercicio : pedido.fim.year();
    // The next year's first day as the open bound: 31.12 after midnight (a TIMESTAMP
    // DATAE) is still in the year.
    const auto dados =
        tr.queryOne(dadosDiarioSql(entidade), fb::Params()
                                                  .set(QStringLiteral("INICIO_ANO"), QDate(ano, 1, 1))
                                                  .set(QStringLiteral("ANO_SEGUINTE"), QDate(ano + 1, 1, 1)));
    if (dados) {
        // A count of zero ends the test, so a finding is added only when there are such entries.
        // The finding has no amount, as it is about entries and not money.
        if (const int n = inteiro(*dados, "SEM_VALOR"))
            achados.push_back(achado(Severidade::Aviso, "VALOR_NULO",
                                     QStringLiteral("%1 lançamento(s) do diário com débito ou crédito nulo.").arg(n),
                                     std::nullopt, QStringLiteral("CONDIA_TCE.DEBIT/CREDI")));
        // This is an error and not a warning because a null IE satisfies neither `<= 32` nor `<>
        // 34`: the journal queries above drop these entries as well, so the comparison of totals
        // cannot reveal them.
        if (const int n = inteiro(*dados, "SEM_IE")) {
            const double v = valor(*dados, "VALOR_SEM_IE", pedido.divisor);
            achados.push_back(achado(Severidade::Erro, "IE_NULO",
                                     QStringLiteral("%1 lançamento(s) do diário sem IE (%2 em débitos e créditos): "
                                                    "nenhum quadro os considera.")
                                         .arg(n)
                                         .arg(quantia(v, pedido.divisor)),
                                     v, QStringLiteral("CONDIA_TCE.IE")));
        }
        if (const int n = inteiro(*dados, "FORA_ANO"))
            achados.push_back(
                achado(Severidade::Aviso, "DATA_FORA_EXERCICIO",
                       QStringLiteral("%1 lançamento(s) do diário com data fora do exercício de %2.").arg(n).arg(ano),
                       std::nullopt, QStringLiteral("CONDIA_TCE.DATAE")));
    }
    // The database is no longer needed from here on: the two remaining checks read only the tables
    // already in memory.
    tr.commit();

    junta(confereSaldosNegativos(quadro3));
    junta(confereMinimo(q5b, q5c, pedido.divisor));
    return achados;
}

}  // namespace velmora::checks
