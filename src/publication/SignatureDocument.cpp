/*
 * Converts signature settings between table records, EntidadeSignatures structures and a JSON text
 * for export and import. Reading goes through signatureRecords, which walks a cloned cursor and so
 * leaves the caller's position alone; writing goes through valoresRegistro, which places values by
 * field name. A changed record is stored by rewriting the whole table, and an import replaces its
 * contents after the complete text has been checked. The field list at the end fixes the names and
 * sizes that the other functions depend on.
 */
#include "publication/SignatureDocument.h"

#include "platform/dataset/DataPacket.h"
#include "platform/error/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <set>

namespace velmora::publication {

namespace {

// The names under which one block is known: its five table columns and the key of its object in
// the JSON.
struct CamposLado {
    const char* faz;
    const char* nome;
    const char* cargo;
    const char* cpf;
    const char* tipo;
    const char* chaveJson;
};

// The position here is also the index into `blocos`, and the printing side assigns its ESQ, CEN
// and DIR objects by that same index. Reordering the rows would move signers to another place on
// the page.
constexpr std::array<CamposLado, 3> kLados{{
    {"FAZ_ESQUERDA", "NOME_ESQUERDA", "CARGO_ESQUERDA", "CPF_ESQUERDA", "TIPO_ESQUERDA", "esquerda"},
    {"FAZ_CENTRO", "NOME_CENTRO", "CARGO_CENTRO", "CPF_CENTRO", "TIPO_CENTRO", "centro"},
    {"FAZ_DIREITA", "NOME_DIREITA", "CARGO_DIREITA", "CPF_DIREITA", "TIPO_DIREITA", "direita"},
}};

// A document of the suite may lack a field (the reports' set has no CODLO).
QVariant campo(const ds::MemTable& t, const char* nome)
{
    const QString n = QString::fromLatin1(nome);
    // A null QVariant converts to empty text, false or 0, so registroAtual needs no special case
    // for a missing column.
    return t.hasField(n) ? t.value(n) : QVariant();
}

EntidadeSignatures registroAtual(const ds::MemTable& t)
{
    EntidadeSignatures a;
    a.codEmpresa = campo(t, "COD_EMPRESA").toString();
    a.codlo = campo(t, "CODLO").toString();
    for (size_t i = 0; i < kLados.size(); ++i) {
        SignatureBlock& b = a.blocos[i];
        // A flag that is null counts as false: the block stays hidden.
        b.mostra = campo(t, kLados[i].faz).toBool();
        b.nome = campo(t, kLados[i].nome).toString();
        b.cargo = campo(t, kLados[i].cargo).toString();
        b.cpf = campo(t, kLados[i].cpf).toString();
        b.tipo = campo(t, kLados[i].tipo).toInt();
    }
    return a;
}

QVariantList valoresRegistro(const ds::MemTable& t, const EntidadeSignatures& a)
{
    // One slot per field of this table, null until filled, because appendRecord takes the values
    // in field order and tables may differ in their fields.
    QVariantList values(t.fieldCount());
    auto put = [&](const char* nome, const QVariant& v) {
        const int f = t.fieldIndex(QString::fromLatin1(nome));
        // A value whose column the table lacks is dropped, as with CODLO in a set without it.
        if (f >= 0)
            values[f] = v;
    };
    put("COD_EMPRESA", a.codEmpresa);
    put("CODLO", a.codlo);
    for (size_t i = 0; i < kLados.size(); ++i) {
        const SignatureBlock& b = a.blocos[i];
        put(kLados[i].faz, b.mostra);
        put(kLados[i].nome, b.nome);
        put(kLados[i].cargo, b.cargo);
        put(kLados[i].cpf, b.cpf);
        put(kLados[i].tipo, b.tipo);
    }
    return values;
}

// Marked noreturn because importSignatures carries on after each check as if it had passed.
[[noreturn]] void arquivoInvalido(const QString& detalhe)
{
    throw Error(ErrorCategory::InvalidInput, QStringLiteral("Arquivo de assinaturas inválido: %1").arg(detalhe));
}

}  // namespace

std::vector<EntidadeSignatures> signatureRecords(const ds::MemTable& tabela)
{
    std::vector<EntidadeSignatures> out;
    // A table that was never opened counts as one without records, so callers need not test for
    // it.
    if (!tabela.isActive())
        return out;
    std::unique_ptr<ds::MemTable> cursor = tabela.cloneCursor();
    // Drops any index so that records come in stored order. The "first record" of
    // printedSignatures and the place of a new record in storeSignatures are meant in that order.
    cursor->setIndexFieldNames(QString());
    for (cursor->first(); !cursor->eof(); cursor->next())
        out.push_back(registroAtual(*cursor));
    return out;
}

// The position is the number kept in the TIPO columns, while the JSON carries the text: CONTADOR
// is 2, and 0 is the empty role. suggestSignature's column table follows the same numbering, so
// entries must not be moved.
const QStringList& signatureRoles()
{
    static const QStringList papeis{QString(),
                                    QStringLiteral("AUTORIDADE"),
                                    QStringLiteral("CONTADOR"),
                                    QStringLiteral("TESOUREIRO"),
                                    QStringLiteral("AUTORIZADOR DE DESPESA"),
                                    QStringLiteral("SECRETÁRIO DE FINANÇAS")};
    return papeis;
}

// Both fields are compared exactly as stored, without trimming, and a record with a CODLO does not
// count as the entity's own.
std::optional<EntidadeSignatures> entidadeSignatures(const ds::MemTable& tabela, const QString& codEmpresa)
{
    for (const EntidadeSignatures& a : signatureRecords(tabela))
        if (a.codEmpresa == codEmpresa && a.codlo.isEmpty())
            return a;
    return std::nullopt;
}

void storeSignatures(ds::MemTable& tabela, const EntidadeSignatures& assinatura)
{
    // Copied out first, because the table is emptied below and refilled from this list.
    std::vector<EntidadeSignatures> todos = signatureRecords(tabela);
    bool achou = false;
    for (EntidadeSignatures& a : todos) {
        // The key is the pair: a record of the same entity with another CODLO is kept, and the new
        // one is added beside it.
        if (a.codEmpresa == assinatura.codEmpresa && a.codlo == assinatura.codlo) {
            a = assinatura;
            achou = true;
            break;
        }
    }
    // The suite inserts a new key before the record the set stands on, its first.
    if (!achou)
        todos.insert(todos.begin(), assinatura);
    // createDataSet builds the table from its field definitions, so a closed table must have had
    // its fields defined beforehand.
    if (!tabela.isActive())
        tabela.createDataSet();
    tabela.emptyDataSet();
    for (const EntidadeSignatures& a : todos)
        tabela.appendRecord(valoresRegistro(tabela, a));
    // Folds the rewrite into the base data, so that it does not remain as a list of pending
    // changes.
    tabela.mergeChangeLog();
    tabela.first();
}

std::optional<QString> entidadeCode(const QString& itemText)
{
    // Takes the digits the text begins with and ignores what follows, so a list item such as "12 -
    // CENTRO" can be passed whole; "CENTRO 12" gives nullopt.
    static const QRegularExpression digitos(QStringLiteral("^\\s*(\\d+)"));
    const auto m = digitos.match(itemText);
    if (!m.hasMatch())
        return std::nullopt;
    QString codigo = m.captured(1);
    // Stops at one digit, so "007" becomes "7" while "000" becomes "0", the code of the
    // consolidated record, rather than an empty text.
    while (codigo.size() > 1 && codigo.startsWith(QLatin1Char('0')))
        codigo.remove(0, 1);
    return codigo;
}

QString checkSignatureDocument(const QByteArray& bytes)
{
    // A scratch table takes the trial read, so a document that fails halfway leaves no trace in
    // the caller's data.
    ds::MemTable tabela;
    try {
        ds::readDataPacket(tabela, bytes);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // A readable data packet may hold some other table; the presence of this field is what marks a
    // signature document.
    if (!tabela.hasField(QStringLiteral("COD_EMPRESA")))
        return QStringLiteral("não é um documento de assinaturas (falta o campo COD_EMPRESA)");
    return {};
}

QByteArray exportSignatures(const ds::MemTable& tabela)
{
    QJsonArray lista;
    for (const EntidadeSignatures& a : signatureRecords(tabela)) {
        QJsonObject registro{{QStringLiteral("entidade"), a.codEmpresa}};
        for (size_t i = 0; i < kLados.size(); ++i) {
            const SignatureBlock& b = a.blocos[i];
            // A number outside 0 to 5 is exported as the empty role, which importSignatures reads
            // back as 0.
            const QString papel =
                b.tipo >= 0 && b.tipo < signatureRoles().size() ? signatureRoles().at(b.tipo) : QString();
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

// Everything is parsed and checked into `novos` before `tabela` is touched, so an invalid file
// leaves the present settings as they were.
void importSignatures(ds::MemTable& tabela, const QByteArray& json)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (doc.isNull())
        arquivoInvalido(
            QStringLiteral("não é um JSON válido (%1, posição %2).").arg(erro.errorString()).arg(erro.offset));
    const QJsonValue lista = doc.object().value(QStringLiteral("assinaturas"));
    // Also catches a text whose root is not an object: object() is then empty and the value
    // undefined.
    if (!lista.isArray())
        arquivoInvalido(QStringLiteral("falta a lista \"assinaturas\"."));

    std::vector<EntidadeSignatures> novos;
    std::set<QString> vistos;
    int n = 0;
    for (const QJsonValue& item : lista.toArray()) {
        // Counted from 1, so that the error message names the entry as a reader would count it.
        ++n;
        const QJsonObject o = item.toObject();
        // Going through QVariant accepts the code as a number or as text: 12 and "12" both give
        // "12".
        const QString entidade = o.value(QStringLiteral("entidade")).toVariant().toString().trimmed();
        static const QRegularExpression soDigitos(QStringLiteral("^\\d{1,6}$"));
        const auto codigo = entidadeCode(entidade);
        // entidadeCode alone would accept "12 - CENTRO", so the pattern also requires nothing but
        // one to six digits, six being the size of COD_EMPRESA.
        if (!codigo || !soDigitos.match(entidade).hasMatch())
            arquivoInvalido(QStringLiteral("a assinatura %1 tem a entidade \"%2\"; use o código numérico da entidade.")
                                .arg(n)
                                .arg(entidade));
        // Compared after leading zeros are removed, so "7" and "007" in one file count as the same
        // entity.
        if (!vistos.insert(*codigo).second)
            arquivoInvalido(QStringLiteral("a entidade %1 aparece mais de uma vez.").arg(*codigo));
        EntidadeSignatures a;
        a.codEmpresa = *codigo;
        for (size_t i = 0; i < kLados.size(); ++i) {
            const QString lado = QString::fromLatin1(kLados[i].chaveJson);
            // A side missing from the file gives an empty object, and so a hidden block with empty
            // texts and role 0, not an error.
            const QJsonObject b = o.value(lado).toObject();
            SignatureBlock& bloco = a.blocos[i];
            bloco.mostra = b.value(QStringLiteral("mostrar")).toBool(false);
            bloco.nome = b.value(QStringLiteral("nome")).toString();
            bloco.cargo = b.value(QStringLiteral("cargo")).toString();
            bloco.cpf = b.value(QStringLiteral("cpf")).toString();
            const QString papel = b.value(QStringLiteral("papel")).toString().trimmed().toUpper();
            // The upper-cased text is looked up, so "contador" gives 2. A missing role is the
            // empty text at index 0; an unknown one gives -1 and is refused below.
            bloco.tipo = static_cast<int>(signatureRoles().indexOf(papel));
            if (bloco.tipo < 0)
                arquivoInvalido(QStringLiteral("o papel \"%1\" da entidade %2 (%3) não existe; use %4.")
                                    .arg(papel, *codigo, lado, signatureRoles().mid(1).join(QStringLiteral(", "))));
            // The same sizes as in defineSignatureFields, so both places have to change together.
            // A name of exactly 200 characters passes and one of 201 is refused.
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
    // From here on the old contents are replaced. Defining the fields anew also gives CODLO to a
    // table that came from a document without it.
    defineSignatureFields(tabela);
    tabela.createDataSet();
    for (const EntidadeSignatures& a : novos)
        tabela.appendRecord(valoresRegistro(tabela, a));
    tabela.mergeChangeLog();
    tabela.first();
}

void defineSignatureFields(ds::MemTable& t)
{
    using ds::FieldType;
    const struct {
        const char* nome;
        FieldType tipo;
        int tamanho;
    } campos[] = {
        {"COD_EMPRESA", FieldType::String, 6},     {"FAZ_ESQUERDA", FieldType::Boolean, 0},
        {"NOME_ESQUERDA", FieldType::String, 200}, {"CARGO_ESQUERDA", FieldType::String, 200},
        {"CPF_ESQUERDA", FieldType::String, 20},   {"FAZ_CENTRO", FieldType::Boolean, 0},
        {"NOME_CENTRO", FieldType::String, 200},   {"CARGO_CENTRO", FieldType::String, 200},
        {"CPF_CENTRO", FieldType::String, 20},     {"NOME_DIREITA", FieldType::String, 200},
        {"CARGO_DIREITA", FieldType::String, 200}, {"CPF_DIREITA", FieldType::String, 20},
        {"TIPO_ESQUERDA", FieldType::Int32, 0},    {"TIPO_CENTRO", FieldType::Int32, 0},
        {"TIPO_DIREITA", FieldType::Int32, 0},     {"FAZ_DIREITA", FieldType::Boolean, 0},
        {"CODLO", FieldType::String, 6},
    };
    // Clearing first lets the function run again on a table that already has fields, as
    // loadSignatures and importSignatures may do, without adding them twice.
    t.clearFields();
    for (const auto& c : campos)
        t.addField({QString::fromLatin1(c.nome), c.tipo, c.tamanho, false});
}

}  // namespace velmora::publication
