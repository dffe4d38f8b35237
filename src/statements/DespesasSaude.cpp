#include "statements/DespesasSaude.h"

#include "platform/firebird/Firebird.h"
#include "statements/BuilderSupport.h"
#include "statements/JournalScan.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace velmora::statements {

namespace q3 {

namespace {

// Dimensions of an entry: the entry itself first, then its appropriation line,
// then its commitment (CFPRO_ANT is last year's functional code).
const QString kFuncao = QStringLiteral("COALESCE(P.CDFUNCAO,    D.FUNCAO,    SUBSTRING(E.CFPRO_ANT FROM 1 FOR 2))");
const QString kSubfuncao = QStringLiteral("COALESCE(P.CDSUBFUNCAO, D.SUBFUNCAO, SUBSTRING(E.CFPRO_ANT FROM 4 FOR 3))");
const QString kCatec = QStringLiteral("COALESCE(P.CDCATEC, E.CATEC, D.CATEC, E.CATEC_ANT)");
const QString kModalidadeExclusao =
    QStringLiteral("coalesce(SUBSTRING(P.CDCATEC FROM 5 FOR 2), E.MODALIDADE, D.MODALIDADE)");

const QString kDebitoMenosCredito = QStringLiteral("CAST(COALESCE(SUM(P.DEBIT)-SUM(P.CREDI),0) AS NUMERIC(14,2))");
const QString kCreditoMenosDebito = QStringLiteral("CAST(COALESCE(SUM(P.CREDI)-SUM(P.DEBIT),0) AS NUMERIC(14,2))");

// "P.BALCO LIKE 'a' OR P.BALCO LIKE 'b' ..." with the patterns as given.
QString contaLike(std::initializer_list<const char*> padroes)
{
    QStringList partes;
    for (const char* padrao : padroes)
        partes << QStringLiteral("P.BALCO LIKE '") + QLatin1String(padrao) + u'\'';
    return partes.join(QStringLiteral(" OR "));
}

QString condicaoConta(Grupo grupo, Estagio estagio)
{
    const bool tipicas = grupo == Grupo::Tipicas;
    switch (estagio) {
    case Estagio::Inicial:
        return contaLike({"522110100"});
    case Estagio::Atualizado:
        return QStringLiteral("P.BALCO LIKE '5221%' AND P.BALCO NOT LIKE '52213%'");
    case Estagio::Empenhado:
        return contaLike({"62213%", "85321%", "85322%", "85323%", "85324%"});
    case Estagio::Liquidado:
        return tipicas ? contaLike({"622130300", "622130400", "85323%", "85324%"})
                       : contaLike({"6221303%", "6221304%", "85323%", "85324%"});
    case Estagio::Pago:
        return tipicas ? contaLike({"622130400", "85324%"}) : contaLike({"6221304%", "85324%"});
    }
    return {};
}

QString condicaoSubfuncao(Grupo grupo)
{
    if (grupo == Grupo::Tipicas)
        return u'(' + kSubfuncao + QStringLiteral(" BETWEEN 301 AND 306) OR (") + kSubfuncao
               + QStringLiteral(" = 122)");
    return u'(' + kSubfuncao + QStringLiteral(" <> 122) AND ((") + kSubfuncao + QStringLiteral(" < 301) OR (")
           + kSubfuncao + QStringLiteral(" > 306)) AND ((") + kSubfuncao + QStringLiteral(" < 361) OR (") + kSubfuncao
           + QStringLiteral(" > 368))");
}

bool temExclusoes(Estagio estagio)
{
    return estagio == Estagio::Empenhado || estagio == Estagio::Liquidado || estagio == Estagio::Pago;
}

// Modalities 71, 73 and 74 and the classification 3.3.90.47.12 never count as executed.
QString condicaoExclusoes()
{
    return u'(' + kModalidadeExclusao + QStringLiteral(" <> 71) AND (") + kModalidadeExclusao
           + QStringLiteral(" <> 73) AND (") + kModalidadeExclusao + QStringLiteral(" <> 74) AND (") + kCatec
           + QStringLiteral(" NOT LIKE '3.3.90.47.12%')");
}

}  // namespace

QString nomeEstagio(Estagio estagio)
{
    switch (estagio) {
    case Estagio::Inicial:
        return QStringLiteral("INICIAL");
    case Estagio::Atualizado:
        return QStringLiteral("ATUALIZADO");
    case Estagio::Empenhado:
        return QStringLiteral("EMPENHADO");
    case Estagio::Liquidado:
        return QStringLiteral("LIQUIDADO");
    case Estagio::Pago:
        return QStringLiteral("PAGO");
    }
    return {};
}

QString filtroEstagio(Grupo grupo, Estagio estagio, const Entidade& entidade)
{
    QStringList condicoes{condicaoConta(grupo, estagio), support::endDateCondition(), kFuncao + QStringLiteral(" = 10"),
                          condicaoSubfuncao(grupo)};
    if (temExclusoes(estagio))
        condicoes << condicaoExclusoes();
    condicoes << QStringLiteral("P.IE <> 34");
    return support::whereClause(withEntity(condicoes, entidade));
}

bool debitoMenosCredito(Estagio estagio)
{
    return estagio == Estagio::Inicial || estagio == Estagio::Atualizado;
}

QString expressaoDimensao(const QString& campo)
{
    static const QHash<QString, QString> expressoes{
        {QStringLiteral("FUNCAO"), kFuncao},
        {QStringLiteral("SUBFUNCAO"), kSubfuncao},
        {QStringLiteral("FONGRUPO"), QStringLiteral("P.FONGRUPO")},
        {QStringLiteral("VINGRUPO"), QStringLiteral("COALESCE(P.VINGRUPO,'000')")},
        {QStringLiteral("VINCODIGO"), QStringLiteral("COALESCE(P.VINCODIGO,'000')")},
        {QStringLiteral("CATEC"), kCatec},
        {QStringLiteral("MODALIDADE"), QStringLiteral("D.MODALIDADE")},
    };
    const auto it = expressoes.find(campo);
    if (it == expressoes.end())
        throw std::out_of_range("no Quadro 3 dimension with this name");
    return *it;
}

QString juncoesDimensoes(const Entidade& entidade)
{
    return QStringLiteral(" LEFT JOIN DESDIS D ON D.FICHA = P.FICHA_DES") + sameEntity(entidade, QStringLiteral("D"))
           + QStringLiteral(" LEFT JOIN DESPES E ON E.PKEMP = P.PKEMP") + sameEntity(entidade, QStringLiteral("E"));
}

QString consultaEstagio(Estagio estagio, const QString& filtro, const Entidade& entidade)
{
    const QString soma = debitoMenosCredito(estagio) ? kDebitoMenosCredito : kCreditoMenosDebito;
    return QStringLiteral("SELECT ") + kFuncao + QStringLiteral(" AS FUNCAO, ") + kSubfuncao
           + QStringLiteral(" AS SUBFUNCAO, S.NOME AS FUNCAONOME, P.FONGRUPO AS FONGRUPO, "
                            "F.FONGRUPODESC AS FONGRUPODESC, COALESCE(P.VINGRUPO,'000') AS VINGRUPO, "
                            "COALESCE(P.VINCODIGO,'000') AS VINCODIGO, V.VINCODIGONOME AS VINCODIGONOME, ")
           + kCatec + QStringLiteral(" AS CATEC, T.NOME AS NOME, D.MODALIDADE AS MODALIDADE, ") + soma
           + QStringLiteral(" AS ") + nomeEstagio(estagio)
           + QStringLiteral(" FROM CONDIA_TCE P"
                            " LEFT JOIN FONGRUPO F ON F.FONGRUPO = P.FONGRUPO"
                            " LEFT JOIN VINCODIGO V ON V.VINGRUPO = P.VINGRUPO AND V.VINCODIGO = P.VINCODIGO")
           + juncoesDimensoes(entidade) + QStringLiteral(" LEFT JOIN TABCATEC T ON T.CATEC = ") + kCatec
           + QStringLiteral(" LEFT JOIN TABSUBFUNCAO S ON S.SUBFUNCAO = ") + kSubfuncao + u' ' + filtro
           + QStringLiteral("GROUP BY 1,2,3,4,5,6,7,8,9,10,11 ORDER BY 1,2,4,6,7,9");
}

QString scanSql(const Entidade& entidade)
{
    // The stage bits carry only the accounts; the subfunction group and the exclusions,
    // dearer to evaluate, are computed once per row as two more group columns (the
    // exclusions only for rows of an executed stage's accounts and of either group).
    QStringList bits;
    QStringList contas;
    QStringList executadas;
    for (Grupo grupo : {Grupo::Tipicas, Grupo::Atipicas}) {
        for (Estagio estagio : kEstagios) {
            bits << condicaoConta(grupo, estagio);
            contas << u'(' + condicaoConta(grupo, estagio) + u')';
            if (temExclusoes(estagio))
                executadas << u'(' + condicaoConta(grupo, estagio) + u')';
        }
    }
    const QString tipicas = condicaoSubfuncao(Grupo::Tipicas);
    const QString atipicas = condicaoSubfuncao(Grupo::Atipicas);
    const QString subgrupo = QStringLiteral("CASE WHEN ") + tipicas + QStringLiteral(" THEN 1 WHEN ") + atipicas
                             + QStringLiteral(" THEN 2 ELSE 0 END");
    const QString exclusoes = QStringLiteral("CASE WHEN (") + executadas.join(QStringLiteral(" OR "))
                              + QStringLiteral(") AND ((") + tipicas + QStringLiteral(") OR (") + atipicas
                              + QStringLiteral(")) THEN CASE WHEN ") + condicaoExclusoes()
                              + QStringLiteral(" THEN 1 ELSE 0 END ELSE 0 END");
    return QStringLiteral("SELECT ") + kFuncao + QStringLiteral(" AS FUNCAO, ") + kSubfuncao
           + QStringLiteral(" AS SUBFUNCAO, P.FONGRUPO AS FONGRUPO, P.VINGRUPO AS VINGRUPO, P.VINCODIGO AS VINCODIGO, ")
           + kCatec + QStringLiteral(" AS CATEC, D.MODALIDADE AS MODALIDADE, ") + subgrupo
           + QStringLiteral(" AS SUBGRUPO, ") + exclusoes + QStringLiteral(" AS EXECUTA, ") + scan::stageMask(bits)
           + QStringLiteral(" AS STAGES, SUM(P.DEBIT) AS DEBIT, SUM(P.CREDI) AS CREDI"
                            " FROM CONDIA_TCE P")
           + juncoesDimensoes(entidade) + u' '
           + support::whereClause(withEntity({contas.join(QStringLiteral(" OR ")), support::endDateCondition(),
                                              kFuncao + QStringLiteral(" = 10"), QStringLiteral("P.IE <> 34")},
                                             entidade))
           + QStringLiteral("GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10");
}

QString tituloGrupo(Grupo grupo)
{
    return grupo == Grupo::Tipicas ? QStringLiteral("FUNÇÃO: 10 - SAÚDE / SUBFUNÇÕES TÍPICAS DA SAÚDE")
                                   : QStringLiteral("FUNÇÃO: 10 - SAÚDE / SUBFUNÇÕES ATÍPICAS DA SAÚDE");
}

std::vector<ds::FieldDef> fieldDefs()
{
    using ds::FieldType;
    const auto texto = [](const char* nome, int tamanho) {
        return ds::FieldDef{QString::fromLatin1(nome), FieldType::String, tamanho, false};
    };
    const auto numero = [](const char* nome, FieldType tipo) {
        return ds::FieldDef{QString::fromLatin1(nome), tipo, 0, false};
    };
    return {
        numero("QUADRO", FieldType::Int32),
        numero("SEQ", FieldType::Int32),
        texto("FUNCAO", 3),
        texto("SUBFUNCAO", 3),
        texto("FUNCAONOME", 70),
        texto("TITULO", 255),
        texto("FONGRUPO", 3),
        texto("FONGRUPODESC", 70),
        texto("VINGRUPO", 3),
        texto("VINCODIGO", 3),
        texto("VINCODIGONOME", 70),
        texto("CATEC", 13),
        texto("MODALIDADE", 3),
        texto("NOME", 60),
        numero("INICIAL", FieldType::Double),
        numero("ATUALIZADO", FieldType::Double),
        numero("EMPENHADO", FieldType::Double),
        numero("LIQUIDADO", FieldType::Double),
        numero("PAGO", FieldType::Double),
    };
}

QStringList keyFields()
{
    return {QStringLiteral("QUADRO"),   QStringLiteral("FUNCAO"),    QStringLiteral("SUBFUNCAO"),
            QStringLiteral("FONGRUPO"), QStringLiteral("VINGRUPO"),  QStringLiteral("VINCODIGO"),
            QStringLiteral("CATEC"),    QStringLiteral("MODALIDADE")};
}

QString indexFieldNames()
{
    return QStringLiteral("QUADRO;FUNCAO;SUBFUNCAO;FONGRUPO;VINGRUPO;VINCODIGO;CATEC");
}

}  // namespace q3

namespace {

// The identity and name columns of a stage row, each stored as read (as text,
// cut to its field's size).
struct ColunaTexto {
    const char* nome;
    int tamanho;
};
constexpr ColunaTexto kColunasTexto[] = {
    {"FUNCAO", 3},    {"SUBFUNCAO", 3},      {"FUNCAONOME", 70}, {"FONGRUPO", 3}, {"FONGRUPODESC", 70}, {"VINGRUPO", 3},
    {"VINCODIGO", 3}, {"VINCODIGONOME", 70}, {"CATEC", 13},      {"NOME", 60},    {"MODALIDADE", 3},
};

QString textoColuna(const fb::Row& linha, const char* nome, int tamanho)
{
    return support::fitText(support::columnText(linha, QString::fromLatin1(nome)), tamanho);
}

}  // namespace

QVariantList q3::chaveLinha(int Quadro, const fb::Row& linha)
{
    return QVariantList{Quadro,
                        textoColuna(linha, "FUNCAO", 3),
                        textoColuna(linha, "SUBFUNCAO", 3),
                        textoColuna(linha, "FONGRUPO", 3),
                        textoColuna(linha, "VINGRUPO", 3),
                        textoColuna(linha, "VINCODIGO", 3),
                        textoColuna(linha, "CATEC", 13),
                        textoColuna(linha, "MODALIDADE", 3)};
}

namespace {

using EstagiosGrupo = std::array<std::vector<fb::Row>, 5>;

// The order of a stage query's rows: its ORDER BY 1, 2, 4, 6, 7, 9, then the rest of
// its group columns (see scan::orderRows).
const QStringList& ordemEstagio()
{
    static const QStringList ordem = {"FUNCAO",     "SUBFUNCAO",    "FONGRUPO",      "VINGRUPO", "VINCODIGO", "CATEC",
                                      "FUNCAONOME", "FONGRUPODESC", "VINCODIGONOME", "NOME",     "MODALIDADE"};
    return ordem;
}

void mergeExpenditureStages(int Quadro, int Seq, const QString& Titulo, const EstagiosGrupo& estagios,
                            ds::MemTable& CDS, int divisor)
{
    support::MergeRule rule;
    rule.keyFields = q3::keyFields();
    rule.keyOf = [Quadro](const fb::Row& r) { return q3::chaveLinha(Quadro, r); };
    rule.fillNew = [&](ds::MemTable& t, const fb::Row& r) {
        t.setValue(QStringLiteral("QUADRO"), Quadro);
        t.setValue(QStringLiteral("SEQ"), Seq);
        t.setValue(QStringLiteral("TITULO"), support::fitText(Titulo, 255));
        for (const ColunaTexto& c : kColunasTexto)
            t.setValue(QString::fromLatin1(c.nome), textoColuna(r, c.nome, c.tamanho));
    };
    for (q3::Estagio e : q3::kEstagios)
        rule.amountFields << q3::nomeEstagio(e);

    // The first stage appends every row; the others find their row by the key.
    for (size_t i = 0; i < q3::kEstagios.size(); ++i) {
        const q3::Estagio estagio = q3::kEstagios[i];
        const QString campo = q3::nomeEstagio(estagio);
        support::mergeStage(CDS, rule, estagios[i], campo, campo,
                            estagio == q3::Estagio::Inicial ? support::StageMode::Append : support::StageMode::Set,
                            divisor);
    }
}

// The stage rows of both groups from one scan of the journal. Each stage query groups
// by the eleven columns below (the names follow from the others, but the linked-code
// name is joined on the journal's own VINGRUPO and VINCODIGO, so a NULL and a '000'
// there are two groups) and orders them as ordemEstagio says.
std::array<EstagiosGrupo, 2> scanExpenditureStages(fb::Transaction& tr, const QuadroParams& params)
{
    const std::vector<scan::ScanGroup> groups =
        scan::readScan(tr, q3::scanSql(params.entidade), support::journalParams(params), 9);
    const scan::NameTable subfuncoes =
        scan::NameTable::fetch(tr, QStringLiteral("SELECT S.SUBFUNCAO, S.NOME FROM TABSUBFUNCAO S"), 1);
    const scan::NameTable fontes =
        scan::NameTable::fetch(tr, QStringLiteral("SELECT F.FONGRUPO, F.FONGRUPODESC FROM FONGRUPO F"), 1);
    const scan::NameTable codigos = scan::NameTable::fetch(
        tr, QStringLiteral("SELECT V.VINGRUPO, V.VINCODIGO, V.VINCODIGONOME FROM VINCODIGO V"), 2);
    const scan::NameTable classificacoes =
        scan::NameTable::fetch(tr, QStringLiteral("SELECT T.CATEC, T.NOME FROM TABCATEC T"), 1);
    const scan::SqlText zeros = scan::SqlText::text(QStringLiteral("000"));

    struct Grupo {
        std::vector<scan::SqlText> key;  // the eleven columns, in the query's order
        scan::Cents debit, credit;
    };
    // FUNCAO, SUBFUNCAO, FUNCAONOME, FONGRUPO, FONGRUPODESC, VINGRUPO, VINCODIGO,
    // VINCODIGONOME, CATEC, NOME, MODALIDADE
    auto keyOf = [&](const std::vector<scan::SqlText>& t) {
        return std::vector<scan::SqlText>{t[0],
                                          scan::SqlText::from(subfuncoes.nameOf({t[1]})),
                                          t[1],
                                          t[2],
                                          scan::SqlText::from(fontes.nameOf({t[2]})),
                                          t[3].null ? zeros : t[3],
                                          t[4].null ? zeros : t[4],
                                          scan::SqlText::from(codigos.nameOf({t[3], t[4]})),
                                          t[5],
                                          scan::SqlText::from(classificacoes.nameOf({t[5]})),
                                          t[6]};
    };

    std::array<EstagiosGrupo, 2> result;
    for (size_t g = 0; g < 2; ++g) {
        for (size_t e = 0; e < q3::kEstagios.size(); ++e) {
            const int bit = 1 << (g * q3::kEstagios.size() + e);
            QHash<QString, size_t> index;
            std::vector<Grupo> estagio;
            for (const scan::ScanGroup& sg : groups) {
                // The stage query's condition: its accounts, its subfunction group and, for
                // the executed stages, the exclusions.
                const bool executado = e >= 2;
                if (!(sg.stages & bit) || !sg.texts[7].equals(QString::number(g + 1))
                    || (executado && !sg.texts[8].equals(QStringLiteral("1"))))
                    continue;
                std::vector<scan::SqlText> key = keyOf(sg.texts);
                const QString k = scan::groupKey(key);
                auto it = index.find(k);
                if (it == index.end()) {
                    it = index.insert(k, estagio.size());
                    estagio.push_back({std::move(key), {}, {}});
                }
                estagio[*it].debit.add(sg.debit);
                estagio[*it].credit.add(sg.credit);
            }
            scan::StageRows rows({QStringLiteral("FUNCAO"), QStringLiteral("FUNCAONOME"), QStringLiteral("SUBFUNCAO"),
                                  QStringLiteral("FONGRUPO"), QStringLiteral("FONGRUPODESC"),
                                  QStringLiteral("VINGRUPO"), QStringLiteral("VINCODIGO"),
                                  QStringLiteral("VINCODIGONOME"), QStringLiteral("CATEC"), QStringLiteral("NOME"),
                                  QStringLiteral("MODALIDADE"), q3::nomeEstagio(q3::kEstagios[e])});
            const bool debitoMenosCredito = q3::debitoMenosCredito(q3::kEstagios[e]);
            for (const Grupo& grupo : estagio) {
                std::vector<fb::Value> values;
                for (const scan::SqlText& t : grupo.key)
                    values.push_back(t.value());
                values.push_back(debitoMenosCredito ? scan::difference(grupo.debit, grupo.credit)
                                                    : scan::difference(grupo.credit, grupo.debit));
                rows.add(std::move(values));
            }
            result[g][e] = rows.rows();
            scan::orderRows(result[g][e], ordemEstagio());
        }
    }
    return result;
}

}  // namespace

void appendExpenditureGroup(int Quadro, int Seq, const QString& Titulo, const FiltrosGrupo& filtros, ds::MemTable& CDS,
                            fb::Transaction& tr, const QuadroParams& params)
{
    const fb::Params bound = support::journalParams(params);
    EstagiosGrupo estagios;
    for (size_t i = 0; i < q3::kEstagios.size(); ++i) {
        estagios[i] = tr.query(q3::consultaEstagio(q3::kEstagios[i], filtros[i], params.entidade), bound);
        scan::orderRows(estagios[i], ordemEstagio());
    }
    mergeExpenditureStages(Quadro, Seq, Titulo, estagios, CDS, params.divisor);
}

void buildDespesasSaude(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS)
{
    support::checkParams(params);
    support::prepareTable(CDS, q3::fieldDefs());

    if (params.path == JournalPath::OneScan) {
        const auto estagios = scanExpenditureStages(tr, params);
        for (q3::Grupo grupo : {q3::Grupo::Tipicas, q3::Grupo::Atipicas})
            mergeExpenditureStages(static_cast<int>(grupo), grupo == q3::Grupo::Tipicas ? 1 : 3, q3::tituloGrupo(grupo),
                                   estagios[grupo == q3::Grupo::Tipicas ? 0 : 1], CDS, params.divisor);
        support::finishTable(CDS, q3::indexFieldNames());
        return;
    }
    for (q3::Grupo grupo : {q3::Grupo::Tipicas, q3::Grupo::Atipicas}) {
        FiltrosGrupo filtros;
        for (size_t i = 0; i < q3::kEstagios.size(); ++i)
            filtros[i] = q3::filtroEstagio(grupo, q3::kEstagios[i], params.entidade);
        appendExpenditureGroup(static_cast<int>(grupo), grupo == q3::Grupo::Tipicas ? 1 : 3, q3::tituloGrupo(grupo),
                               filtros, CDS, tr, params);
    }

    support::finishTable(CDS, q3::indexFieldNames());
}

}  // namespace velmora::statements
