/*
 * Moves the stored signatures to and from JSON, checks the right to publish, and matches a date
 * range to a reference period. Both signature directions pass through an in-memory table, between
 * the JSON and the stored document that signaturesPath gives for the folder. autoriaDaSessao
 * supplies the scope, user and login that importSignatures hands on when saving.
 */
#include "QuadrosPublicacao.h"

#include "OutputFile.h"

#include "data/ClientRecord.h"
#include "data/Session.h"
#include "publication/PortalPublication.h"
#include "publication/SignatureBlocks.h"
#include "publication/XmlStore.h"
#include "statements/StatementRequest.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::quadros {

namespace {

// A signature file holds a few entities of a few hundred characters each.
constexpr qint64 kMaiorArquivoAssinaturas = 4 * 1024 * 1024;

}  // namespace

// A destination of "-" sends the JSON to standard output; anything else is a file path. Returns
// the number of records in the table.
int exportSignatures(fb::Attachment& conexao, const QString& pasta, const QString& destino)
{
    publication::XmlStore store(conexao);
    ds::MemTable tabela;
    publication::loadSignatures(store, tabela, publication::signaturesPath(pasta));
    const QByteArray json = publication::exportSignatures(tabela);
    if (destino == QLatin1String("-"))
        tool::writeStandardOutput(json);
    else
        tool::writeOutputFile(destino, json);
    return tabela.recordCount();
}

int importSignatures(fb::Attachment& conexao, const QString& pasta, const QString& origem,
                     const publication::Authorship& autoria)
{
    // A device would be read until memory runs out and a pipe may never end: regular files only.
    const QFileInfo info(origem);
    // A missing file passes this test and fails at open(), whose message carries the system's
    // reason.
    if (info.exists() && !info.isFile())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("%1 não é um arquivo comum: informe o arquivo JSON de assinaturas.").arg(origem));
    QFile file(origem);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            ErrorCategory::InvalidInput,
            QStringLiteral("Não foi possível ler o arquivo de assinaturas %1: %2").arg(origem, file.errorString()));
    // Reading one byte past the limit shows that a file is too large without loading all of it:
    // 4194304 bytes pass, 4194305 are refused.
    const QByteArray json = file.read(kMaiorArquivoAssinaturas + 1);
    if (json.size() > kMaiorArquivoAssinaturas)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("O arquivo de assinaturas %1 passa de %2 MB: não é "
                                                                "um arquivo de assinaturas.")
                                                     .arg(origem)
                                                     .arg(kMaiorArquivoAssinaturas / (1024 * 1024)));
    ds::MemTable tabela;
    // The JSON is parsed and counted before anything is saved, so an error up to that point leaves
    // the stored signatures as they were.
    publication::importSignatures(tabela, json);
    publication::XmlStore store(conexao);
    // An empty file would store nothing: the document is left as it is.
    if (tabela.recordCount() == 0)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("O arquivo de assinaturas %1 não tem nenhuma entidade.").arg(origem));
    publication::saveSignatures(store, tabela, publication::signaturesPath(pasta), autoria.escopo, autoria.usuario,
                                autoria.login);
    return tabela.recordCount();
}

publication::Authorship autoriaDaSessao(data::ReopenableConnection& conexao, int db, const QString& arquivoSessao)
{
    data::ClientRecord clientRecord(conexao, db);
    // Without a session the user and login stay empty, while the scope still comes from the client
    // record.
    const auto contexto = arquivoSessao.isEmpty() ? std::nullopt : data::readSessionFile(arquivoSessao);
    return {audit::escopoDe(clientRecord), contexto ? contexto->NomeUsuario : QString(),
            contexto ? data::effectiveLoginSenha(*contexto) : QString()};
}

// Returns quietly when publication is allowed; otherwise the exception's text carries the reason
// the check gave.
void checkPublicationRight(fb::Attachment& conexao, int db, const QString& loginSenha, const QByteArray& chave)
{
    const publication::PublicationAllowance l = publication::checkPublicationAllowed(conexao, db, loginSenha, chave);
    if (!l.liberada)
        throw PublicationRefused(QStringLiteral("Publicação não autorizada: ") + l.motivo);
}

// Both ends must match a reference period of `year` exactly: 01/01 to 31/03 finds the first
// quarter, 01/01 to 30/03 finds nothing and throws. The request returned has its dates, item and
// kind set.
statements::StatementRequest periodForDates(const QDate& inicio, const QDate& fim, int year)
{
    for (const statements::ReferencePeriod& p : statements::referencePeriods()) {
        const auto dates = statements::datesForItem(p.kind, p.text, year);
        if (dates && dates->start == inicio && dates->end == fim) {
            statements::StatementRequest request;
            request.start = dates->start;
            request.end = dates->end;
            request.referencePeriod = p.text;
            request.periodKind = p.kind;
            return request;
        }
    }
    // The shared message may hold line breaks; they are folded into single spaces so that the
    // failure stays on one line.
    QString message = statements::periodMismatchMessage();
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    throw Error(ErrorCategory::InvalidInput, message.simplified());
}

}  // namespace velmora::quadros
