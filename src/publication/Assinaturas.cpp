#include "publication/Assinaturas.h"

#include "data/Tdm.h"
#include "publication/XmlStore.h"

#include "platform/error/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <set>

namespace velmora::publication {

namespace {

struct CamposLado {
    const char* faz;
    const char* nome;
    const char* cargo;
    const char* cpf;
    const char* tipo;
    const char* objeto;  // prefix of the report objects
    const char* chaveJson;
};

constexpr std::array<CamposLado, 3> kLados{{
    {"FAZ_ESQUERDA", "NOME_ESQUERDA", "CARGO_ESQUERDA", "CPF_ESQUERDA", "TIPO_ESQUERDA", "ESQ", "esquerda"},
    {"FAZ_CENTRO", "NOME_CENTRO", "CARGO_CENTRO", "CPF_CENTRO", "TIPO_CENTRO", "CEN", "centro"},
    {"FAZ_DIREITA", "NOME_DIREITA", "CARGO_DIREITA", "CPF_DIREITA", "TIPO_DIREITA", "DIR", "direita"},
}};

// TABEMPRESA columns of roles 1..5: name, post, CPF.
constexpr std::array<std::array<const char*, 3>, 5> kColunasPapel{{
    {"NOME_AUTORID", "CARGO_AUTORID", "CPF_AUTORID"},
    {"NOME_CONT", "CARGO_CONTADOR", "CPF_CONT"},
    {"NOME_TESOU", "CARGO_TESOU", "CPF_TESOU"},
    {"NOME_ORDENA", "CARGO_ORDENA", "CPF_ORDENA"},
    {"NOME_FINAN", "CARGO_FINAN", "CPF_FINAN"},
}};

// A document of the suite may lack a field (the reports' set has no CODLO).
QVariant campo(const ds::MemTable& t, const char* nome)
{
    const QString n = QString::fromLatin1(nome);
    return t.hasField(n) ? t.value(n) : QVariant();
}

AssinaturaEntidade registroAtual(const ds::MemTable& t)
{
    AssinaturaEntidade a;
    a.codEmpresa = campo(t, "COD_EMPRESA").toString();
    a.codlo = campo(t, "CODLO").toString();
    for (size_t i = 0; i < kLados.size(); ++i) {
        BlocoAssinatura& b = a.blocos[i];
        // A flag that is null counts as false: the block stays hidden.
        b.mostra = campo(t, kLados[i].faz).toBool();
        b.nome = campo(t, kLados[i].nome).toString();
        b.cargo = campo(t, kLados[i].cargo).toString();
        b.cpf = campo(t, kLados[i].cpf).toString();
        b.tipo = campo(t, kLados[i].tipo).toInt();
    }
    return a;
}

QVariantList valoresRegistro(const ds::MemTable& t, const AssinaturaEntidade& a)
{
    QVariantList values(t.fieldCount());
    auto put = [&](const char* nome, const QVariant& v) {
        const int f = t.fieldIndex(QString::fromLatin1(nome));
        if (f >= 0)
            values[f] = v;
    };
    put("COD_EMPRESA", a.codEmpresa);
    put("CODLO", a.codlo);
    for (size_t i = 0; i < kLados.size(); ++i) {
        const BlocoAssinatura& b = a.blocos[i];
        put(kLados[i].faz, b.mostra);
        put(kLados[i].nome, b.nome);
        put(kLados[i].cargo, b.cargo);
        put(kLados[i].cpf, b.cpf);
        put(kLados[i].tipo, b.tipo);
    }
    return values;
}

// Every record in document order.
std::vector<AssinaturaEntidade> registros(const ds::MemTable& tabela)
{
    std::vector<AssinaturaEntidade> out;
    if (!tabela.isActive())
        return out;
    std::unique_ptr<ds::MemTable> cursor = tabela.cloneCursor();
    cursor->setIndexFieldNames(QString());
    for (cursor->first(); !cursor->eof(); cursor->next())
        out.push_back(registroAtual(*cursor));
    return out;
}

[[noreturn]] void arquivoInvalido(const QString& detalhe)
{
    throw Error(ErrorCategory::InvalidInput, QStringLiteral("Arquivo de assinaturas inválido: %1").arg(detalhe));
}

}  // namespace

QString caminhoAssinaturas(const QString& pastaLocal)
{
    return pastaLocal + kDocumentoAssinaturas;
}

const QStringList& papeisAssinatura()
{
    static const QStringList papeis{QString(),
                                    QStringLiteral("AUTORIDADE"),
                                    QStringLiteral("CONTADOR"),
                                    QStringLiteral("TESOUREIRO"),
                                    QStringLiteral("AUTORIZADOR DE DESPESA"),
                                    QStringLiteral("SECRETÁRIO DE FINANÇAS")};
    return papeis;
}

void carregaAssinaturas(XmlStore& store, ds::MemTable& tabela, const QString& caminho)
{
    tabela.clearFilter();
    data::Tdm::defineCamposAssinatura(tabela);
    tabela.createDataSet();
    store.load(tabela, caminho);
    if (!tabela.isActive())
        tabela.open();
    tabela.first();
}

std::optional<AssinaturaEntidade> assinaturaDaEntidade(const ds::MemTable& tabela, const QString& codEmpresa)
{
    for (const AssinaturaEntidade& a : registros(tabela))
        if (a.codEmpresa == codEmpresa && a.codlo.isEmpty())
            return a;
    return std::nullopt;
}

std::optional<AssinaturaEntidade> assinaturaImpressa(const ds::MemTable& tabela, const QString& codEmpresa,
                                                     bool baseCompartilhada)
{
    const std::vector<AssinaturaEntidade> todos = registros(tabela);
    if (todos.empty())
        return std::nullopt;
    if (baseCompartilhada) {
        const QString codigo = codigoEntidade(codEmpresa).value_or(codEmpresa.trimmed());
        for (const QString& chave : {codigo, QStringLiteral("0")})
            for (const AssinaturaEntidade& a : todos)
                if (a.codEmpresa.trimmed() == chave && a.codlo.trimmed().isEmpty())
                    return a;
    }
    return todos.front();
}

void aplicaAssinaturas(report::Report& relatorio, const std::optional<AssinaturaEntidade>& assinatura)
{
    if (!relatorio.findElement(QStringLiteral("RegionAssinatura")))
        return;
    for (size_t i = 0; i < kLados.size(); ++i) {
        const bool mostra = assinatura && assinatura->blocos[i].mostra;
        const QString prefixo = QString::fromLatin1(kLados[i].objeto);
        for (const char* parte : {"_LINHA", "_NOME", "_CPF", "_CARGO"})
            if (report::Element* e = relatorio.findElement(prefixo + QLatin1String(parte)))
                e->visible = mostra;
        if (!mostra)
            continue;
        const BlocoAssinatura& b = assinatura->blocos[i];
        const std::pair<const char*, const QString*> textos[] = {
            {"_NOME", &b.nome}, {"_CPF", &b.cpf}, {"_CARGO", &b.cargo}};
        for (const auto& [parte, texto] : textos)
            if (report::Element* e = relatorio.findElement(prefixo + QLatin1String(parte)))
                e->text = *texto;
    }
}

void aplicaAssinaturasGuardadas(statements::QuadroReport& modulo, const OrigemAssinaturas& origem)
{
    if (!modulo.report().findElement(QStringLiteral("RegionAssinatura")))
        return;
    XmlStore store(modulo.connection());
    ds::MemTable tabela;
    carregaAssinaturas(store, tabela, caminhoAssinaturas(origem.pastaLocal));
    aplicaAssinaturas(modulo.report(), assinaturaImpressa(tabela, origem.codEmpresa, origem.baseCompartilhada));
}

void salvaAssinaturas(XmlStore& store, ds::MemTable& tabela, const QString& caminho, const audit::EscopoLog& escopo,
                      const QString& usuario)
{
    store.save(tabela, caminho, [&](fb::Transaction& tr) { audit::registraAssinaturas(tr, escopo, usuario); });
}

void gravaAssinatura(ds::MemTable& tabela, const AssinaturaEntidade& assinatura)
{
    std::vector<AssinaturaEntidade> todos = registros(tabela);
    bool achou = false;
    for (AssinaturaEntidade& a : todos) {
        if (a.codEmpresa == assinatura.codEmpresa && a.codlo == assinatura.codlo) {
            a = assinatura;
            achou = true;
            break;
        }
    }
    // The suite inserts a new key before the record the set stands on, its first.
    if (!achou)
        todos.insert(todos.begin(), assinatura);
    if (!tabela.isActive())
        tabela.createDataSet();
    tabela.emptyDataSet();
    for (const AssinaturaEntidade& a : todos)
        tabela.appendRecord(valoresRegistro(tabela, a));
    tabela.mergeChangeLog();
    tabela.first();
}

std::optional<QString> codigoEntidade(const QString& itemText)
{
    static const QRegularExpression digitos(QStringLiteral("^\\s*(\\d+)"));
    const auto m = digitos.match(itemText);
    if (!m.hasMatch())
        return std::nullopt;
    QString codigo = m.captured(1);
    while (codigo.size() > 1 && codigo.startsWith(QLatin1Char('0')))
        codigo.remove(0, 1);
    return codigo;
}

QStringList itensEntidade(fb::Attachment& conexao)
{
    const auto rows = conexao.query(QStringLiteral("SELECT EMPRESA, NOME FROM TABEMPRESA ORDER BY EMPRESA"));
    QStringList itens;
    if (rows.empty())
        return itens;
    itens << QStringLiteral("0 - CONSOLIDADO");
    for (const fb::Row& r : rows)
        itens << r.toString(QStringLiteral("EMPRESA")).trimmed() + QStringLiteral(" - ")
                     + r.toString(QStringLiteral("NOME")).trimmed();
    return itens;
}

std::optional<BlocoAssinatura> sugereAssinatura(fb::Attachment& conexao, const QString& codEmpresa, int papel)
{
    static const QRegularExpression numero(QStringLiteral("^\\d{1,9}$"));
    if (papel < 1 || papel > static_cast<int>(kColunasPapel.size()) || !numero.match(codEmpresa).hasMatch())
        return std::nullopt;
    const auto row = conexao.queryOne(QStringLiteral("SELECT * FROM TABEMPRESA WHERE EMPRESA = ?"), {codEmpresa});
    if (!row)
        return std::nullopt;
    const auto& colunas = kColunasPapel[static_cast<size_t>(papel - 1)];
    BlocoAssinatura b;
    b.nome = row->toString(QString::fromLatin1(colunas[0])).trimmed();
    b.cargo = row->toString(QString::fromLatin1(colunas[1])).trimmed();
    b.cpf = row->toString(QString::fromLatin1(colunas[2])).trimmed();
    b.tipo = papel;
    return b;
}

QByteArray exportaAssinaturas(const ds::MemTable& tabela)
{
    QJsonArray lista;
    for (const AssinaturaEntidade& a : registros(tabela)) {
        QJsonObject registro{{QStringLiteral("entidade"), a.codEmpresa}};
        for (size_t i = 0; i < kLados.size(); ++i) {
            const BlocoAssinatura& b = a.blocos[i];
            const QString papel =
                b.tipo >= 0 && b.tipo < papeisAssinatura().size() ? papeisAssinatura().at(b.tipo) : QString();
            registro.insert(QString::fromLatin1(kLados[i].chaveJson), QJsonObject{{QStringLiteral("mostrar"), b.mostra},
                                                                                  {QStringLiteral("nome"), b.nome},
                                                                                  {QStringLiteral("cpf"), b.cpf},
                                                                                  {QStringLiteral("cargo"), b.cargo},
                                                                                  {QStringLiteral("papel"), papel}});
        }
        lista.append(registro);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("assinaturas"), lista}}).toJson(QJsonDocument::Indented);
}

void importaAssinaturas(ds::MemTable& tabela, const QByteArray& json)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (doc.isNull())
        arquivoInvalido(
            QStringLiteral("não é um JSON válido (%1, posição %2).").arg(erro.errorString()).arg(erro.offset));
    const QJsonValue lista = doc.object().value(QStringLiteral("assinaturas"));
    if (!lista.isArray())
        arquivoInvalido(QStringLiteral("falta a lista \"assinaturas\"."));

    std::vector<AssinaturaEntidade> novos;
    std::set<QString> vistos;
    int n = 0;
    for (const QJsonValue& item : lista.toArray()) {
        ++n;
        const QJsonObject o = item.toObject();
        const QString entidade = o.value(QStringLiteral("entidade")).toVariant().toString().trimmed();
        static const QRegularExpression soDigitos(QStringLiteral("^\\d{1,6}$"));
        const auto codigo = codigoEntidade(entidade);
        if (!codigo || !soDigitos.match(entidade).hasMatch())
            arquivoInvalido(QStringLiteral("a assinatura %1 tem a entidade \"%2\"; use o código numérico da entidade.")
                                .arg(n)
                                .arg(entidade));
        if (!vistos.insert(*codigo).second)
            arquivoInvalido(QStringLiteral("a entidade %1 aparece mais de uma vez.").arg(*codigo));
        AssinaturaEntidade a;
        a.codEmpresa = *codigo;
        for (size_t i = 0; i < kLados.size(); ++i) {
            const QString lado = QString::fromLatin1(kLados[i].chaveJson);
            const QJsonObject b = o.value(lado).toObject();
            BlocoAssinatura& bloco = a.blocos[i];
            bloco.mostra = b.value(QStringLiteral("mostrar")).toBool(false);
            bloco.nome = b.value(QStringLiteral("nome")).toString();
            bloco.cargo = b.value(QStringLiteral("cargo")).toString();
            bloco.cpf = b.value(QStringLiteral("cpf")).toString();
            const QString papel = b.value(QStringLiteral("papel")).toString().trimmed().toUpper();
            bloco.tipo = static_cast<int>(papeisAssinatura().indexOf(papel));
            if (bloco.tipo < 0)
                arquivoInvalido(QStringLiteral("o papel \"%1\" da entidade %2 (%3) não existe; use %4.")
                                    .arg(papel, *codigo, lado, papeisAssinatura().mid(1).join(QStringLiteral(", "))));
            const std::pair<const QString*, int> limites[] = {
                {&bloco.nome, 200}, {&bloco.cargo, 200}, {&bloco.cpf, 20}};
            for (const auto& [texto, limite] : limites)
                if (texto->size() > limite)
                    arquivoInvalido(QStringLiteral("um texto da entidade %1 (%2) passa de %3 caracteres: \"%4\".")
                                        .arg(*codigo, lado)
                                        .arg(limite)
                                        .arg(*texto));
        }
        novos.push_back(a);
    }
    data::Tdm::defineCamposAssinatura(tabela);
    tabela.createDataSet();
    for (const AssinaturaEntidade& a : novos)
        tabela.appendRecord(valoresRegistro(tabela, a));
    tabela.mergeChangeLog();
    tabela.first();
}

}  // namespace velmora::publication
