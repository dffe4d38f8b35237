#include "statements/DespesasSaude.h"

#include "platform/firebird/Charset.h"
#include "platform/firebird/Firebird.h"
#include "statements/BuilderSupport.h"
#include "statements/JournalScan.h"
#include "statements/Quadro3Classification.h"
#include "statements/SqlLike.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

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

// The accounts of a stage: BALCO matching any of `padroes` (and not `exceto`); a
// pattern without a wildcard is one exact account.
struct Contas {
    std::vector<const char*> padroes;
    const char* exceto = nullptr;
};

Contas contasEstagio(Grupo grupo, Estagio estagio)
{
    const bool tipicas = grupo == Grupo::Tipicas;
    switch (estagio) {
    case Estagio::Inicial:
        return {{"522110100"}};
    case Estagio::Atualizado:
        return {{"5221%"}, "52213%"};
    case Estagio::Empenhado:
        return {{"62213%", "85321%", "85322%", "85323%", "85324%"}};
    case Estagio::Liquidado:
        return tipicas ? Contas{{"622130300", "622130400", "85323%", "85324%"}}
                       : Contas{{"6221303%", "6221304%", "85323%", "85324%"}};
    case Estagio::Pago:
        return tipicas ? Contas{{"622130400", "85324%"}} : Contas{{"6221304%", "85324%"}};
    }
    return {};
}

// "P.BALCO = 'a' OR P.BALCO LIKE 'b%' ..." (or "P.BALCO LIKE 'a%' AND P.BALCO NOT LIKE 'x%'").
// An exact account is compared with `=`: LIKE without a wildcard never matches a CHAR
// column's blank-padded value.
QString condicaoConta(Grupo grupo, Estagio estagio)
{
    const Contas contas = contasEstagio(grupo, estagio);
    QStringList partes;
    for (const char* padrao : contas.padroes) {
        const QLatin1String p(padrao);
        partes << (hasWildcard(p) ? QStringLiteral("P.BALCO LIKE '") : QStringLiteral("P.BALCO = '")) + p + u'\'';
    }
    QString texto = partes.join(QStringLiteral(" OR "));
    if (contas.exceto)
        texto += QStringLiteral(" AND P.BALCO NOT LIKE '") + QLatin1String(contas.exceto) + u'\'';
    return texto;
}

QString condicaoSubfuncao(Grupo grupo)
{
    return subfunctionCondition(grupo == Grupo::Tipicas, kSubfuncao);
}

bool hasExclusions(Estagio estagio)
{
    return estagio == Estagio::Empenhado || estagio == Estagio::Liquidado || estagio == Estagio::Pago;
}

QString condicaoExclusoes()
{
    return executionCondition(kModalidadeExclusao, kCatec);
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
    if (hasExclusions(estagio))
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
                            " LEFT JOIN VINCODIGO V ON V.VINGRUPO = COALESCE(P.VINGRUPO,'000')"
                            " AND V.VINCODIGO = COALESCE(P.VINCODIGO,'000')")
           + juncoesDimensoes(entidade) + QStringLiteral(" LEFT JOIN TABCATEC T ON T.CATEC = ") + kCatec
           + QStringLiteral(" LEFT JOIN TABSUBFUNCAO S ON S.SUBFUNCAO = ") + kSubfuncao + u' ' + filtro
           + QStringLiteral("GROUP BY 1,2,3,4,5,6,7,8,9,10,11 ORDER BY 1,2,4,6,7,9");
}

QString bytes(const QString& column)
{
    return QStringLiteral("CAST(") + column + QStringLiteral(" AS VARCHAR(40) CHARACTER SET OCTETS)");
}

QString scanSql(const Entidade& entidade)
{
    // Raw columns only: the dimensions, the stage accounts, the subfunction groups and
    // the exclusions are worked out in memory, with the appropriation lines and the
    // commitments read once (see readExpenditureJournal). The accounts only narrow.
    // Texts come as the database's bytes: turning each into the attachment's UTF-8
    // cost more than the rest of the scan.
    return QStringLiteral("SELECT ") + bytes(QStringLiteral("P.BALCO")) + QStringLiteral(", ")
           + bytes(QStringLiteral("P.CDFUNCAO")) + QStringLiteral(", ") + bytes(QStringLiteral("P.CDSUBFUNCAO"))
           + QStringLiteral(", ") + bytes(QStringLiteral("P.CDCATEC")) + QStringLiteral(", ")
           + bytes(QStringLiteral("P.FONGRUPO")) + QStringLiteral(", ") + bytes(QStringLiteral("P.VINGRUPO"))
           + QStringLiteral(", ") + bytes(QStringLiteral("P.VINCODIGO"))
           + QStringLiteral(", P.FICHA_DES, P.PKEMP, P.DEBIT, P.CREDI")
           + (entidade.compartilhada ? QStringLiteral(", P.DB") : QString()) + QStringLiteral(" FROM CONDIA_TCE P ")
           + support::whereClause(withEntity({QStringLiteral("P.BALCO STARTING WITH '5221' OR P.BALCO STARTING WITH "
                                                             "'62213' OR P.BALCO STARTING WITH '8532'"),
                                              support::endDateCondition(), QStringLiteral("P.IE <> 34")},
                                             entidade));
}

int stageBits(const QString& balco)
{
    int bits = 0;
    int bit = 1;
    for (Grupo grupo : {Grupo::Tipicas, Grupo::Atipicas}) {
        for (Estagio estagio : kEstagios) {
            const Contas contas = contasEstagio(grupo, estagio);
            const bool conta = std::any_of(contas.padroes.begin(), contas.padroes.end(), [&balco](const char* p) {
                return sqlPatternMatch(balco, QLatin1String(p));
            });
            if (conta && !(contas.exceto && sqlLike(balco, QLatin1String(contas.exceto))))
                bits |= bit;
            bit <<= 1;
        }
    }
    return bits;
}

int subfunctionGroup(double subfuncao)
{
    if (isTypicalSubfunction(subfuncao))
        return static_cast<int>(Grupo::Tipicas);
    if (isAtypicalSubfunction(subfuncao))
        return static_cast<int>(Grupo::Atipicas);
    return 0;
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
        support::mergeStage(CDS, rule, estagios[i], campo, campo, support::StageMode::Add, divisor);
    }
}

// A nullable text of the scan, as UTF-8 bytes: read in place from the journal row, or
// kept from the appropriation lines and commitments.
struct Texto {
    bool null = true;
    QByteArrayView bytes;
};

// The suite's databases keep their texts in WIN1252.
QString databaseText(QByteArrayView bytes)
{
    return fb::detail::decodeText(bytes.data(), bytes.size(), fb::detail::kCharsetWin1252);
}

Texto coalesce(std::initializer_list<Texto> textos)
{
    for (const Texto& t : textos)
        if (!t.null)
            return t;
    return {};
}

Texto substring(const Texto& t, int inicio, int tamanho)
{
    return t.null ? t : Texto{false, scan::sqlSubstring(t.bytes, inicio, tamanho)};
}

// A text column of a lookup table, kept for the whole scan.
struct TextoGuardado {
    bool null = true;
    QByteArray bytes;
    Texto view() const { return {null, bytes}; }
};

TextoGuardado guardado(const fb::Statement& st, int coluna)
{
    if (st.isNullAt(coluna))
        return {};
    return {false, st.textAt(coluna).toByteArray()};
}

Texto lido(const fb::Statement& st, int coluna)
{
    if (st.isNullAt(coluna))
        return {};
    return {false, st.textAt(coluna)};
}

// The four texts a lookup row gives the dimensions, in the order of these names.
using Textos = std::array<TextoGuardado, 4>;
enum Dotacao { DFuncao, DSubfuncao, DCatec, DModalidade };   // DESDIS
enum Empenho { ECatec, ECatecAnt, ECfproAnt, EModalidade };  // DESPES

// A FICHA or PKEMP within its entity (DB 0 on a database of one entity).
using Chave = std::pair<qint64, qint64>;
struct ChaveHash {
    size_t operator()(const Chave& c) const { return std::hash<qint64>()(c.first * 1000003 + c.second); }
};

// One group of the journal as the stage queries see it: the seven dimensions
// (FUNCAO, SUBFUNCAO, FONGRUPO, VINGRUPO, VINCODIGO, CATEC, MODALIDADE, as computed,
// before the '000' of the shown linked code), its subfunction group, whether the
// exclusions let it count as executed, the stage accounts it is in, and its sums.
struct GrupoDiario {
    std::vector<scan::SqlText> texts;
    int subgrupo = 0;
    bool executa = false;
    int stages = 0;
    scan::Sum debit;
    scan::Sum credit;
};

// Reads the journal once and works out in memory what the stage queries join and
// compute per row: an entry's dimensions come from itself, then its appropriation
// line, then its commitment (each joined within the entry's entity), as the literal
// queries' COALESCE expressions say.
std::vector<GrupoDiario> readExpenditureJournal(fb::Transaction& tr, const QuadroParams& params)
{
    const bool porEntidade = params.entidade.compartilhada;
    // "SELECT <columns>[, X.DB] FROM <table> X", the asked entity's rows only.
    // The rows of a lookup table by key within their entity: "SELECT key, the four
    // texts[, X.DB] FROM table X", the asked entity's rows only.
    auto lookup = [&](const QString& table, const QString& alias, const QString& key,
                      const std::array<const char*, 4>& columns) {
        QString sql = QStringLiteral("SELECT ") + alias + u'.' + key;
        for (const char* c : columns)
            sql += QStringLiteral(", ") + q3::bytes(alias + u'.' + QLatin1String(c));
        if (porEntidade)
            sql += QStringLiteral(", ") + alias + QStringLiteral(".DB");
        sql += QStringLiteral(" FROM ") + table + u' ' + alias + entitySuffix(params.entidade, alias, true);
        std::unordered_map<Chave, std::vector<Textos>, ChaveHash> rows;
        fb::Statement st(tr, sql);
        st.open();
        while (st.fetchRaw()) {
            if (porEntidade && st.isNullAt(5))
                continue;  // joins no entry
            rows[{porEntidade ? st.integerAt(5) : 0, st.integerAt(0)}].push_back(
                {guardado(st, 1), guardado(st, 2), guardado(st, 3), guardado(st, 4)});
        }
        return rows;
    };
    const auto dotacoes = lookup(QStringLiteral("DESDIS"), QStringLiteral("D"), QStringLiteral("FICHA"),
                                 {"FUNCAO", "SUBFUNCAO", "CATEC", "MODALIDADE"});
    // Read at the first entry that needs them: a journal whose entries carry their own
    // dimensions never reads the commitments.
    std::optional<std::remove_const_t<decltype(dotacoes)>> empenhos;

    int executadas = 0;  // the stage bits of committed, liquidated and paid
    for (size_t g = 0; g < 2; ++g)
        for (size_t e = 2; e < q3::kEstagios.size(); ++e)
            executadas |= 1 << (g * q3::kEstagios.size() + e);

    fb::Statement st(tr, q3::scanSql(params.entidade));
    st.bind(support::journalParams(params));
    st.open();
    const std::vector<Textos> semLinha(1);  // a LEFT JOIN without a match: one row of NULLs
    std::unordered_map<std::string, int> bitsDaConta;
    std::unordered_map<std::string, size_t> indice;
    std::vector<GrupoDiario> grupos;
    std::string conta;
    std::string chave;
    while (st.fetchRaw()) {
        const QByteArrayView balco = st.textAt(0);
        conta.assign(balco.data(), static_cast<size_t>(balco.size()));
        auto bitsIt = bitsDaConta.find(conta);
        if (bitsIt == bitsDaConta.end())
            bitsIt = bitsDaConta.emplace(conta, q3::stageBits(databaseText(balco))).first;
        const int bits = bitsIt->second;
        if (!bits)
            continue;

        const bool semEntidade = porEntidade && st.isNullAt(11);  // D.DB = P.DB joins nothing
        const qint64 entidade = porEntidade && !semEntidade ? st.integerAt(11) : 0;
        const std::vector<Textos>* linhas = &semLinha;
        if (!semEntidade && !st.isNullAt(7))
            if (auto it = dotacoes.find({entidade, st.integerAt(7)}); it != dotacoes.end())
                linhas = &it->second;
        // PKEMP is the key of DESPES: one at most. The commitment only fills in a function,
        // subfunction or classification the entry lacks (its modality only goes with the
        // latter), so most entries need no look-up.
        const Textos* empenho = &semLinha.front();
        const bool completa = !st.isNullAt(1) && !st.isNullAt(2) && !st.isNullAt(3);
        if (!completa && !semEntidade && !st.isNullAt(8)) {
            if (!empenhos)
                empenhos = lookup(QStringLiteral("DESPES"), QStringLiteral("E"), QStringLiteral("PKEMP"),
                                  {"CATEC", "CATEC_ANT", "CFPRO_ANT", "MODALIDADE"});
            if (auto it = empenhos->find({entidade, st.integerAt(8)}); it != empenhos->end())
                empenho = &it->second.front();
        }

        const Texto cdCatec = lido(st, 3);
        const Textos& e = *empenho;
        for (const Textos& d : *linhas) {
            const Texto funcao = coalesce({lido(st, 1), d[DFuncao].view(), substring(e[ECfproAnt].view(), 1, 2)});
            if (funcao.null || scan::sqlNumber(funcao.bytes) != 10)
                continue;
            const Texto subfuncao = coalesce({lido(st, 2), d[DSubfuncao].view(), substring(e[ECfproAnt].view(), 4, 3)});
            const int subgrupo = subfuncao.null ? 0 : q3::subfunctionGroup(scan::sqlNumber(subfuncao.bytes));
            if (!subgrupo)
                continue;
            const Texto catec = coalesce({cdCatec, e[ECatec].view(), d[DCatec].view(), e[ECatecAnt].view()});
            bool executa = false;
            if (bits & executadas) {
                const Texto modalidade =
                    coalesce({substring(cdCatec, 5, 2), e[EModalidade].view(), d[DModalidade].view()});
                if (!modalidade.null)
                    executa = q3::isExecutedModality(scan::sqlNumber(modalidade.bytes));
                executa = executa && !catec.null && q3::isExecutedElement(catec.bytes);
            }
            const Texto textos[] = {funcao,      subfuncao, lido(st, 4),          lido(st, 5),
                                    lido(st, 6), catec,     d[DModalidade].view()};

            // Texts group as SQL groups them: NULL apart, trailing blanks ignored.
            chave.clear();
            for (const Texto& t : textos) {
                if (t.null) {
                    chave += '\x01';
                } else {
                    chave += '\x02';
                    const QByteArrayView v = scan::withoutTrailingBlanks(t.bytes);
                    chave.append(v.data(), static_cast<size_t>(v.size()));
                }
                chave += '\x1f';
            }
            chave += static_cast<char>(subgrupo);
            chave += static_cast<char>(executa);
            chave.append(reinterpret_cast<const char*>(&bits), sizeof bits);
            auto it = indice.find(chave);
            if (it == indice.end()) {
                GrupoDiario novo;
                for (const Texto& t : textos)
                    novo.texts.push_back(t.null ? scan::SqlText{} : scan::SqlText::text(databaseText(t.bytes)));
                novo.subgrupo = subgrupo;
                novo.executa = executa;
                novo.stages = bits;
                it = indice.emplace(chave, grupos.size()).first;
                grupos.push_back(std::move(novo));
            }
            GrupoDiario& grupo = grupos[it->second];
            if (!st.isNullAt(9))
                grupo.debit.add(scan::Sum::from(st.valueAt(9)));
            if (!st.isNullAt(10))
                grupo.credit.add(scan::Sum::from(st.valueAt(10)));
        }
    }
    return grupos;
}

// The stage rows of both groups from one scan of the journal. Each stage query groups
// by the eleven columns below (the names follow from the key columns) and orders them
// as ordemEstagio says.
std::array<EstagiosGrupo, 2> scanExpenditureStages(fb::Transaction& tr, const QuadroParams& params)
{
    const std::vector<GrupoDiario> groups = readExpenditureJournal(tr, params);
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
        scan::Sum debit, credit;
    };
    // FUNCAO, SUBFUNCAO, FUNCAONOME, FONGRUPO, FONGRUPODESC, VINGRUPO, VINCODIGO,
    // VINCODIGONOME, CATEC, NOME, MODALIDADE; the linked code's name is that of the
    // code shown ('000' for none).
    auto keyOf = [&](const std::vector<scan::SqlText>& t) {
        const scan::SqlText& vinGrupo = t[3].null ? zeros : t[3];
        const scan::SqlText& vinCodigo = t[4].null ? zeros : t[4];
        return std::vector<scan::SqlText>{t[0],
                                          scan::SqlText::from(subfuncoes.nameOf({t[1]})),
                                          t[1],
                                          t[2],
                                          scan::SqlText::from(fontes.nameOf({t[2]})),
                                          vinGrupo,
                                          vinCodigo,
                                          scan::SqlText::from(codigos.nameOf({vinGrupo, vinCodigo})),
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
            for (const GrupoDiario& sg : groups) {
                // The stage query's condition: its accounts, its subfunction group and, for
                // the executed stages, the exclusions.
                const bool executado = e >= 2;
                if (!(sg.stages & bit) || sg.subgrupo != static_cast<int>(g + 1) || (executado && !sg.executa))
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
