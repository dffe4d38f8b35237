/*
 * Carries the stored signature settings to the printed report and back to the database.
 * applyStoredSignatures loads the document into a table through XmlStore, printedSignatures picks
 * one record, and applySignatures shows, fills or hides the report's objects. Loading has to come
 * first, because it defines the fields and opens the table that the pick reads. Saving hands the
 * edited table to the store along with its audit entry, and two lookups in TABEMPRESA supply
 * entities and signers to choose from.
 */
#include "publication/SignatureBlocks.h"

#include "publication/XmlStore.h"

#include <QRegularExpression>

#include <array>

namespace velmora::publication {

namespace {

// TABEMPRESA columns of roles 1..5: name, post, CPF.
constexpr std::array<std::array<const char*, 3>, 5> kColunasPapel{{
    {"NOME_AUTORID", "CARGO_AUTORID", "CPF_AUTORID"},
    {"NOME_CONT", "CARGO_CONTADOR", "CPF_CONT"},
    {"NOME_TESOU", "CARGO_TESOU", "CPF_TESOU"},
    {"NOME_ORDENA", "CARGO_ORDENA", "CPF_ORDENA"},
    {"NOME_FINAN", "CARGO_FINAN", "CPF_FINAN"},
}};

// The report objects of each block: ESQ_, CEN_ and DIR_ followed by LINHA, NOME, CPF, CARGO.
constexpr std::array<const char*, 3> kObjetosLado{"ESQ", "CEN", "DIR"};

}  // namespace

QString signaturesPath(const QString& pastaLocal)
{
    return pastaLocal + kSignatureDocument;
}

void loadSignatures(XmlStore& store, ds::MemTable& tabela, const QString& caminho)
{
    // Has to be in place before load, which is where a local copy may be imported. The check
    // answers with an empty text for an acceptable document and with the reason for any other.
    store.setConferencia(checkSignatureDocument);
    tabela.clearFilter();
    publication::defineSignatureFields(tabela);
    tabela.createDataSet();
    store.load(tabela, caminho);
    // Whatever load leaves behind, the caller gets an open table standing on its first record.
    if (!tabela.isActive())
        tabela.open();
    tabela.first();
}

std::optional<EntidadeSignatures> printedSignatures(const ds::MemTable& tabela, const QString& codEmpresa,
                                                    bool baseCompartilhada)
{
    const std::vector<EntidadeSignatures> todos = signatureRecords(tabela);
    if (todos.empty())
        return std::nullopt;
    if (baseCompartilhada) {
        // Brings the code to the form used for comparison: "007" and "7 - CENTRO" both look for
        // "7". A text that does not begin with digits is used trimmed.
        const QString codigo = entidadeCode(codEmpresa).value_or(codEmpresa.trimmed());
        // The keys form the outer loop so that the entity's own record wins even when the "0"
        // record stands earlier in the table. Records with a CODLO are passed over here, but the
        // final fallback takes the first record whatever its CODLO.
        for (const QString& chave : {codigo, QStringLiteral("0")})
            for (const EntidadeSignatures& a : todos)
                if (a.codEmpresa.trimmed() == chave && a.codlo.trimmed().isEmpty())
                    return a;
    }
    return todos.front();
}

void applySignatures(report::Report& relatorio, const std::optional<EntidadeSignatures>& assinatura)
{
    if (!relatorio.findElement(QStringLiteral("RegionAssinatura")))
        return;
    for (size_t i = 0; i < kObjetosLado.size(); ++i) {
        // Testing the optional first keeps `blocos` from being read when nothing is stored; all
        // three blocks are then hidden.
        const bool mostra = assinatura && assinatura->blocos[i].mostra;
        const QString prefixo = QString::fromLatin1(kObjetosLado[i]);
        // Visibility is set in both directions, so a block shown by an earlier call on the same
        // report is hidden again. Objects that the layout lacks are skipped.
        for (const char* parte : {"_LINHA", "_NOME", "_CPF", "_CARGO"})
            if (report::Element* e = relatorio.findElement(prefixo + QLatin1String(parte)))
                e->visible = mostra;
        if (!mostra)
            continue;
        const SignatureBlock& b = assinatura->blocos[i];
        const std::pair<const char*, const QString*> textos[] = {
            {"_NOME", &b.nome}, {"_CPF", &b.cpf}, {"_CARGO", &b.cargo}};
        for (const auto& [parte, texto] : textos)
            if (report::Element* e = relatorio.findElement(prefixo + QLatin1String(parte)))
                e->text = *texto;
    }
}

void applyStoredSignatures(statements::QuadroReport& modulo, const SignatureSource& origem)
{
    // Tested here as well as in applySignatures, so that a report without the region does not cost
    // a load of the document.
    if (!modulo.report().findElement(QStringLiteral("RegionAssinatura")))
        return;
    XmlStore store(modulo.connection());
    ds::MemTable tabela;
    loadSignatures(store, tabela, signaturesPath(origem.pastaLocal));
    applySignatures(modulo.report(), printedSignatures(tabela, origem.codEmpresa, origem.baseCompartilhada));
}

void saveSignatures(XmlStore& store, ds::MemTable& tabela, const QString& caminho, const audit::EscopoLog& escopo,
                    const QString& usuario, const QString& login)
{
    // The audit entry goes in as a function that receives the transaction of the save, so neither
    // can be committed without the other.
    store.save(tabela, caminho, [&](fb::Transaction& tr) { audit::registraAssinaturas(tr, escopo, usuario, login); });
}

QStringList entidadeItems(fb::Attachment& conexao)
{
    const auto rows = conexao.query(QStringLiteral("SELECT EMPRESA, NOME FROM TABEMPRESA ORDER BY EMPRESA"));
    QStringList itens;
    if (rows.empty())
        return itens;
    // Offered only when the table has entities. The "code - name" form is what entidadeCode reads
    // back: "12 - CENTRO" gives "12".
    itens << QStringLiteral("0 - CONSOLIDADO");
    for (const fb::Row& r : rows)
        itens << r.toString(QStringLiteral("EMPRESA")).trimmed() + QStringLiteral(" - ")
                     + r.toString(QStringLiteral("NOME")).trimmed();
    return itens;
}

std::optional<SignatureBlock> suggestSignature(fb::Attachment& conexao, const QString& codEmpresa, int papel)
{
    // Nine digits at most, so the largest code, 999999999, still fits a 32-bit integer.
    static const QRegularExpression numero(QStringLiteral("^\\d{1,9}$"));
    if (papel < 1 || papel > static_cast<int>(kColunasPapel.size()) || !numero.match(codEmpresa).hasMatch())
        return std::nullopt;
    const auto row = conexao.queryOne(QStringLiteral("SELECT * FROM TABEMPRESA WHERE EMPRESA = ?"), {codEmpresa});
    if (!row)
        return std::nullopt;
    // Roles count from 1 and the array from 0: role 2 reads NOME_CONT, CARGO_CONTADOR and
    // CPF_CONT. `tipo` keeps the role number itself, which is also the position in signatureRoles.
    const auto& colunas = kColunasPapel[static_cast<size_t>(papel - 1)];
    SignatureBlock b;
    b.nome = row->toString(QString::fromLatin1(colunas[0])).trimmed();
    b.cargo = row->toString(QString::fromLatin1(colunas[1])).trimmed();
    b.cpf = row->toString(QString::fromLatin1(colunas[2])).trimmed();
    b.tipo = papel;
    return b;
}

}  // namespace velmora::publication
