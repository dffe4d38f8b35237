#include "QuadrosPublicacao.h"

#include "OutputFile.h"

#include "data/CadCli.h"
#include "data/Sessao.h"
#include "publication/Assinaturas.h"
#include "publication/Publicacao.h"
#include "publication/XmlStore.h"
#include "statements/StatementRequest.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::quadros {

namespace {

// A signature file holds a few entities of a few hundred characters each.
constexpr qint64 kMaiorArquivoAssinaturas = 4 * 1024 * 1024;

}  // namespace

int exportSignatures(fb::Attachment& conexao, const QString& pasta, const QString& destino)
{
    publication::XmlStore store(conexao);
    ds::MemTable tabela;
    publication::carregaAssinaturas(store, tabela, publication::caminhoAssinaturas(pasta));
    const QByteArray json = publication::exportaAssinaturas(tabela);
    if (destino == QLatin1String("-"))
        tool::writeStandardOutput(json);
    else
        tool::writeOutputFile(destino, json);
    return tabela.recordCount();
}

int importSignatures(fb::Attachment& conexao, const QString& pasta, const QString& origem,
                     const publication::Autoria& autoria)
{
    // A device would be read until memory runs out and a pipe may never end: regular files only.
    const QFileInfo info(origem);
    if (info.exists() && !info.isFile())
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("%1 não é um arquivo comum: informe o arquivo JSON de assinaturas.").arg(origem));
    QFile file(origem);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            ErrorCategory::InvalidInput,
            QStringLiteral("Não foi possível ler o arquivo de assinaturas %1: %2").arg(origem, file.errorString()));
    const QByteArray json = file.read(kMaiorArquivoAssinaturas + 1);
    if (json.size() > kMaiorArquivoAssinaturas)
        throw Error(ErrorCategory::InvalidInput, QStringLiteral("O arquivo de assinaturas %1 passa de %2 MB: não é "
                                                                "um arquivo de assinaturas.")
                                                     .arg(origem)
                                                     .arg(kMaiorArquivoAssinaturas / (1024 * 1024)));
    ds::MemTable tabela;
    publication::importaAssinaturas(tabela, json);
    publication::XmlStore store(conexao);
    // An empty file would store nothing: the document is left as it is.
    if (tabela.recordCount() == 0)
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("O arquivo de assinaturas %1 não tem nenhuma entidade.").arg(origem));
    publication::salvaAssinaturas(store, tabela, publication::caminhoAssinaturas(pasta), autoria.escopo,
                                  autoria.usuario, autoria.login);
    return tabela.recordCount();
}

publication::Autoria autoriaDaSessao(data::ConexaoBanco& conexao, int db, const QString& arquivoSessao)
{
    data::TCadCli cadcli(conexao, db);
    const auto contexto = arquivoSessao.isEmpty() ? std::nullopt : data::lerArquivoSessao(arquivoSessao);
    return {audit::escopoDe(cadcli), contexto ? contexto->NomeUsuario : QString(),
            contexto ? data::loginSenhaEmUso(*contexto) : QString()};
}

void checkPublicationRight(fb::Attachment& conexao, int db, const QString& loginSenha, const QByteArray& chave)
{
    const publication::Liberacao l = publication::verificaLiberacao(conexao, db, loginSenha, chave);
    if (!l.liberada)
        throw PublicationRefused(QStringLiteral("Publicação não autorizada: ") + l.motivo);
}

Periodo periodForDates(const QDate& inicio, const QDate& fim, int year)
{
    for (const statements::ReferencePeriod& p : statements::referencePeriods()) {
        const auto dates = statements::datesForItem(p.kind, p.text, year);
        if (dates && dates->start == inicio && dates->end == fim)
            return {dates->start, dates->end, p.text, p.kind};
    }
    QString message = statements::periodMismatchMessage();
    message.replace(QLatin1Char('\r'), QLatin1Char(' '));
    throw Error(ErrorCategory::InvalidInput, message.simplified());
}

}  // namespace velmora::quadros
