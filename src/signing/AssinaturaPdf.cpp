#include "signing/AssinaturaPdf.h"

#include "platform/error/Error.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

namespace velmora::signing {

namespace {

[[noreturn]] void entradaInvalida(const QString& linha)
{
    throw Error(ErrorCategory::InvalidInput, linha);
}

// Runs an NSS tool with no terminal input; answers its standard error when it fails.
std::optional<QString> executa(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programa, argumentos);
    if (!p.waitForStarted())
        throw Error(ErrorCategory::Internal,
                    QStringLiteral("%1 não foi encontrado: instale o pacote libnss3-tools.").arg(programa));
    p.waitForFinished(-1);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardError());
}

Certificado deInfo(const Poppler::CertificateInfo& info)
{
    return {info.nickName(), info.subjectInfo(Poppler::CertificateInfo::CommonName), info.validityStart(),
            info.validityEnd()};
}

// The certificate in use must be valid now: a signature by an expired one is worthless.
void confereValidade(const Certificado& c)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    if (c.validoAte.isValid() && c.validoAte < agora)
        entradaInvalida(QStringLiteral("O certificado de %1 venceu em %2.")
                            .arg(c.titular, c.validoAte.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    if (c.validoDe.isValid() && c.validoDe > agora)
        entradaInvalida(QStringLiteral("O certificado de %1 só vale a partir de %2.")
                            .arg(c.titular, c.validoDe.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
}

}  // namespace

struct Assinador::Banco {
    QTemporaryDir pasta{QDir::tempPath() + QStringLiteral("/velmora-certificado-XXXXXX")};
};

QString motivoAssinatura(const QString& periodo)
{
    return QStringLiteral("Demonstrativo da Saúde - ") + periodo;
}

std::vector<Certificado> certificadosDisponiveis()
{
    std::vector<Certificado> lista;
    for (const Poppler::CertificateInfo& info : Poppler::getAvailableSigningCertificates())
        lista.push_back(deInfo(info));
    return lista;
}

Assinador::Assinador(Certificado certificado, std::unique_ptr<Banco> banco)
    : certificado_(std::move(certificado)), banco_(std::move(banco))
{}

Assinador::~Assinador() = default;

std::unique_ptr<Assinador> Assinador::dePkcs12(const QString& arquivo, QByteArray senha)
{
    if (!QFile::exists(arquivo))
        entradaInvalida(QStringLiteral("Arquivo de certificado não encontrado: %1").arg(arquivo));
    if (!Poppler::getNSSDir().isEmpty())
        throw Error(ErrorCategory::Internal,
                    QStringLiteral("Os certificados já foram abertos nesta execução: assine com um certificado só."));
    auto banco = std::make_unique<Banco>();
    if (!banco->pasta.isValid())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(banco->pasta.errorString()));
    const QString nss = QStringLiteral("sql:") + banco->pasta.filePath(QStringLiteral("nss"));
    QDir(banco->pasta.path()).mkdir(QStringLiteral("nss"));
    if (const auto erro = executa(QStringLiteral("certutil"), {QStringLiteral("-N"), QStringLiteral("-d"), nss,
                                                               QStringLiteral("--empty-password")}))
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível preparar os certificados: %1").arg(erro->simplified()));
    {
        // The password goes through a file only its owner reads, inside the private folder.
        QTemporaryDir segredo(banco->pasta.filePath(QStringLiteral("senha-XXXXXX")));
        const QString arquivoSenha = segredo.filePath(QStringLiteral("senha"));
        QFile f(arquivoSenha);
        if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            || f.write(senha) != senha.size())
            throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível preparar a senha do certificado."));
        f.close();
        senha.fill('\0');
        const auto erro = executa(QStringLiteral("pk12util"), {QStringLiteral("-i"), arquivo, QStringLiteral("-d"), nss,
                                                               QStringLiteral("-w"), arquivoSenha});
        QFile::remove(arquivoSenha);
        if (erro) {
            if (erro->contains(QLatin1String("SEC_ERROR_BAD_PASSWORD")))
                entradaInvalida(QStringLiteral("Senha do certificado incorreta: %1").arg(arquivo));
            entradaInvalida(QStringLiteral("O arquivo %1 não é um certificado PKCS#12 (.pfx ou .p12).").arg(arquivo));
        }
    }
    Poppler::setNSSDir(nss);
    const std::vector<Certificado> certificados = certificadosDisponiveis();
    if (certificados.empty())
        entradaInvalida(QStringLiteral("O certificado de %1 não tem a chave privada: use o arquivo exportado com a "
                                       "chave.")
                            .arg(arquivo));
    confereValidade(certificados.front());
    return std::unique_ptr<Assinador>(new Assinador(certificados.front(), std::move(banco)));
}

std::unique_ptr<Assinador> Assinador::doBancoNss(const QString& apelido)
{
    const std::vector<Certificado> certificados = certificadosDisponiveis();
    const auto c = std::find_if(certificados.begin(), certificados.end(),
                                [&](const Certificado& c) { return c.apelido == apelido; });
    if (c == certificados.end())
        entradaInvalida(
            QStringLiteral(
                "O certificado \"%1\" não está no banco de certificados do usuário ou não tem a chave privada.")
                .arg(apelido));
    confereValidade(*c);
    return std::unique_ptr<Assinador>(new Assinador(*c, nullptr));
}

QByteArray Assinador::assina(const QByteArray& pdf, const DadosAssinatura& dados) const
{
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/velmora-assinatura-XXXXXX"));
    if (!pasta.isValid())
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(pasta.errorString()));
    const auto falha = [] {
        return Error(ErrorCategory::Output, QStringLiteral("Não foi possível assinar o PDF com o certificado."));
    };
    std::unique_ptr<Poppler::Document> documento = Poppler::Document::loadFromData(pdf);
    if (!documento || documento->isLocked() || documento->numPages() < 1)
        throw falha();
    const QString saida = pasta.filePath(QStringLiteral("assinado.pdf"));
    std::unique_ptr<Poppler::PDFConverter> conversor = documento->pdfConverter();
    conversor->setOutputFileName(saida);
    Poppler::PDFConverter::NewSignatureData dados_;
    dados_.setCertNickname(certificado_.apelido);
    dados_.setReason(dados.motivo);
    dados_.setLocation(dados.local);
    // An invisible signature on the last page: the printed signature blocks are the
    // visible ones.
    dados_.setPage(documento->numPages() - 1);
    dados_.setBoundingRectangle(QRectF());
    dados_.setSignatureText(QStringLiteral("Assinado digitalmente por ") + certificado_.titular);
    if (!conversor->sign(dados_))
        throw falha();
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly))
        throw falha();
    return f.readAll();
}

void Assinador::assinaArquivo(const QString& caminho, const DadosAssinatura& dados) const
{
    QFile entrada(caminho);
    if (!entrada.open(QIODevice::ReadOnly))
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível ler %1.").arg(caminho));
    const QByteArray assinado = assina(entrada.readAll(), dados);
    entrada.close();
    const QString parcial = caminho + QStringLiteral(".assinando");
    QFile saida(parcial);
    if (!saida.open(QIODevice::WriteOnly) || saida.write(assinado) != assinado.size() || !saida.flush()) {
        QFile::remove(parcial);
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível gravar %1.").arg(caminho));
    }
    saida.close();
    QFile::remove(caminho);
    if (!QFile::rename(parcial, caminho)) {
        QFile::remove(parcial);
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível gravar %1.").arg(caminho));
    }
}

}  // namespace velmora::signing
