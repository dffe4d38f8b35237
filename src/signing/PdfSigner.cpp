#include "signing/PdfSigner.h"

#include "platform/error/Error.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::signing {

namespace {

[[noreturn]] void entradaInvalida(const QString& linha)
{
    throw Error(ErrorCategory::InvalidInput, linha);
}

// --- private folders removed on SIGINT/SIGTERM -------------------------------------
//
// A folder holding a private key must not outlive a run stopped by a signal. The
// handler may run while the main thread is anywhere, so it uses system calls only.

constexpr int kPastasProtegidas = 8;
enum EstadoVaga : int { Livre, Reservada, Pronta };
char gPastas[kPastasProtegidas][PATH_MAX];
std::atomic<int> gVagas[kPastasProtegidas];
constexpr std::array<int, 2> kSinais{SIGINT, SIGTERM};

// Removes the entry `nome` of folder `dir` with what it holds (a few levels deep).
void removeEntrada(int dir, const char* nome, int nivel)
{
    if (::unlinkat(dir, nome, 0) == 0 || nivel > 4)
        return;
    const int fd = ::openat(dir, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long pos = 0; pos < n;) {
            // struct linux_dirent64: inode, offset, record length, type, name.
            unsigned short tamanho = 0;
            std::memcpy(&tamanho, buffer + pos + 16, sizeof tamanho);
            const char* entrada = buffer + pos + 19;
            if (std::strcmp(entrada, ".") != 0 && std::strcmp(entrada, "..") != 0)
                removeEntrada(fd, entrada, nivel + 1);
            pos += tamanho;
        }
    }
    ::close(fd);
    ::unlinkat(dir, nome, AT_REMOVEDIR);
}

void removePastasProtegidas()
{
    for (int i = 0; i < kPastasProtegidas; ++i)
        if (gVagas[i].load() == Pronta)
            removeEntrada(AT_FDCWD, gPastas[i], 0);
}

extern "C" void aoSinal(int sinal)
{
    removePastasProtegidas();
    // Then the signal ends the process, as it does by default.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    ::sigaction(sinal, &padrao, nullptr);
    ::raise(sinal);
}

// Installed again whenever a key is at stake: a library opened since (the database
// engine's) may have put its own handler in, one that does not end the process.
void trataSinais()
{
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    for (const int sinal : kSinais)
        ::sigaction(sinal, &acao, nullptr);
}

class PastaProtegida {
public:
    explicit PastaProtegida(const QString& caminho)
    {
        trataSinais();
        const QByteArray bytes = QFile::encodeName(caminho);
        for (int i = 0; i < kPastasProtegidas && vaga_ < 0; ++i) {
            int livre = Livre;
            if (bytes.size() < PATH_MAX && gVagas[i].compare_exchange_strong(livre, Reservada)) {
                // Written while reserved, so that the handler never reads half a path.
                std::memcpy(gPastas[i], bytes.constData(), std::size_t(bytes.size()) + 1);
                gVagas[i] = Pronta;
                vaga_ = i;
            }
        }
    }
    ~PastaProtegida()
    {
        if (vaga_ >= 0)
            gVagas[vaga_] = Livre;
    }
    PastaProtegida(const PastaProtegida&) = delete;
    PastaProtegida& operator=(const PastaProtegida&) = delete;

private:
    int vaga_ = -1;
};

// --- the NSS tools ---------------------------------------------------------------

// What the NSS tools need of the environment: the programs' path, nothing else (no
// database password, no certificate password).
QProcessEnvironment ambienteFerramentas()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")));
    return env;
}

// A secret handed to a child as the file /dev/fd/N: a pipe holding it, which no other
// process can open and which is gone with both ends.
class SegredoPorPipe {
public:
    explicit SegredoPorPipe(const QByteArray& segredo)
    {
        // A pipe holds 64 KiB before a writer blocks; no password comes near.
        if (segredo.size() > 4096)
            entradaInvalida(QStringLiteral("A senha do certificado passa de 4096 caracteres."));
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível preparar a senha do certificado."));
        leitura_ = fds[0];
        const bool escrito = ::write(fds[1], segredo.constData(), std::size_t(segredo.size())) == segredo.size();
        ::close(fds[1]);
        if (!escrito)
            throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível preparar a senha do certificado."));
    }
    ~SegredoPorPipe() { ::close(leitura_); }
    SegredoPorPipe(const SegredoPorPipe&) = delete;
    SegredoPorPipe& operator=(const SegredoPorPipe&) = delete;

    int fd() const { return leitura_; }
    QString caminho() const { return QStringLiteral("/dev/fd/%1").arg(leitura_); }

private:
    int leitura_ = -1;
};

// How long an NSS tool may take: they answer in well under a second.
constexpr int kLimiteFerramentaMs = 60000;

// Runs an NSS tool with no terminal input; answers its standard error when it fails.
// `herdados`: the pipes the tool reads its passwords from.
std::optional<QString> executa(const QString& programa, const QStringList& argumentos,
                               std::initializer_list<const SegredoPorPipe*> herdados = {})
{
    QProcess p;
    p.setProcessEnvironment(ambienteFerramentas());
    p.setStandardInputFile(QProcess::nullDevice());
    std::vector<int> fds;
    for (const SegredoPorPipe* s : herdados)
        if (s)
            fds.push_back(s->fd());
    // Only this child inherits the pipes: they stay close-on-exec in the process. The
    // programs block the stop signals to take them on one thread; the tool must not inherit that.
    p.setChildProcessModifier([fds] {
        for (int fd : fds)
            ::fcntl(fd, F_SETFD, 0);
        sigset_t paradas;
        ::sigemptyset(&paradas);
        ::sigaddset(&paradas, SIGINT);
        ::sigaddset(&paradas, SIGTERM);
        ::sigprocmask(SIG_UNBLOCK, &paradas, nullptr);
    });
    p.start(programa, argumentos);
    if (!p.waitForStarted())
        throw Error(ErrorCategory::Internal,
                    QStringLiteral("%1 não foi encontrado: instale o pacote libnss3-tools.").arg(programa));
    if (!p.waitForFinished(kLimiteFerramentaMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 não terminou em %2 segundos.").arg(programa).arg(kLimiteFerramentaMs / 1000);
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardError());
}

Certificate deInfo(const Poppler::CertificateInfo& info)
{
    return {info.nickName(), info.subjectInfo(Poppler::CertificateInfo::CommonName), info.validityStart(),
            info.validityEnd(), info.certificateData()};
}

// The certificate in use must be valid now and meant for signing: a signature by an
// expired one, or by one made for a web server, is worthless.
void confereCertificado(const Certificate& c)
{
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    if (c.validoAte.isValid() && c.validoAte < agora)
        entradaInvalida(QStringLiteral("O certificado de %1 venceu em %2.")
                            .arg(c.titular, c.validoAte.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    if (c.validoDe.isValid() && c.validoDe > agora)
        entradaInvalida(QStringLiteral("O certificado de %1 só vale a partir de %2.")
                            .arg(c.titular, c.validoDe.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"))));
    if (const QString motivo = usageThatForbidsSigning(c.der); !motivo.isEmpty())
        entradaInvalida(QStringLiteral("O certificado de %1 não pode assinar documentos: %2. Use um certificado de "
                                       "assinatura (e-CPF ou e-CNPJ).")
                            .arg(c.titular, motivo));
}

// --- the signing's time limit ----------------------------------------------------

// Longer than any statement takes to sign; reached only when the signer runs on.
constexpr auto kLimiteAssinatura = std::chrono::seconds(120);

// Ends the process when signing passes the limit: the key's folder is removed first
// and nothing half-signed is kept (files take their names only once signed).
class LimiteAssinatura {
public:
    LimiteAssinatura()
        : vigia_([this] {
              std::unique_lock<std::mutex> trava(mutex_);
              if (fim_.wait_for(trava, kLimiteAssinatura, [this] { return terminou_; }))
                  return;
              static const char linha[] = "A assinatura do PDF passou do tempo limite e foi interrompida; nada foi "
                                          "gravado. Confira o certificado e tente de novo.\n";
              [[maybe_unused]] const auto escrito = ::write(STDERR_FILENO, linha, sizeof linha - 1);
              removePastasProtegidas();
              ::_exit(1);
          })
    {}
    ~LimiteAssinatura()
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            terminou_ = true;
        }
        fim_.notify_all();
        vigia_.join();
    }
    LimiteAssinatura(const LimiteAssinatura&) = delete;
    LimiteAssinatura& operator=(const LimiteAssinatura&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable fim_;
    bool terminou_ = false;
    std::thread vigia_;
};

// The characters of Latin-1 that print (what the standard PDF fonts hold), blanks
// between words.
// Poppler shuts NSS down at exit and says "NSS_Shutdown failed" on standard error
// when poppler itself still holds NSS objects (every signing run with the Debian
// 12 build, though ours are all released by then). Nothing depends on that shutdown:
// the databases are read-only to it and the private one is already removed. Handlers
// registered later run first, so this one, registered once NSS is in use, sends
// standard error to /dev/null after everything else was said.
void caleDesligamentoNss()
{
    static std::once_flag registrado;
    std::call_once(registrado, [] {
        std::atexit([] {
            std::fflush(stderr);
            if (const int nada = ::open("/dev/null", O_WRONLY | O_CLOEXEC); nada >= 0) {
                ::dup2(nada, STDERR_FILENO);
                ::close(nada);
            }
        });
    });
}

QString textoVisivel(const QString& texto)
{
    QString visivel;
    for (const QChar c : texto)
        if ((c.unicode() >= 0x20 && c.unicode() < 0x7F) || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
            visivel += c;
    return visivel.simplified();
}

}  // namespace

QString usageThatForbidsSigning(const QByteArray& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    const std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, long(der.size())), X509_free);
    if (!x)
        return {};
    const std::uint32_t uso = X509_get_key_usage(x.get());
    if (uso != UINT32_MAX && (uso & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
        return QStringLiteral("o uso da chave não inclui assinatura digital");
    const std::unique_ptr<EXTENDED_KEY_USAGE, decltype(&EXTENDED_KEY_USAGE_free)> estendido(
        static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(x.get(), NID_ext_key_usage, nullptr, nullptr)),
        EXTENDED_KEY_USAGE_free);
    if (!estendido)
        return {};
    // Any use, e-mail protection and client authentication (the ICP-Brasil e-CPF and
    // e-CNPJ carry both), and the document-signing uses of IETF, Adobe and Microsoft.
    static const std::array<const char*, 6> assinam{"2.5.29.37.0",          "1.3.6.1.5.5.7.3.4",
                                                    "1.3.6.1.5.5.7.3.2",    "1.3.6.1.5.5.7.3.36",
                                                    "1.2.840.113583.1.1.5", "1.3.6.1.4.1.311.10.3.12"};
    for (int i = 0; i < sk_ASN1_OBJECT_num(estendido.get()); ++i) {
        char oid[128];
        if (OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(estendido.get(), i), 1) <= 0)
            continue;
        if (std::any_of(assinam.begin(), assinam.end(), [&](const char* a) { return std::strcmp(a, oid) == 0; }))
            return {};
    }
    return QStringLiteral("o uso estendido da chave não inclui assinatura de documentos");
}

struct PdfSigner::Banco {
    QTemporaryDir pasta{QDir::tempPath() + QStringLiteral("/velmora-certificado-XXXXXX")};
    std::optional<PastaProtegida> protegida;
    // The private database's password: random, of this process only.
    QByteArray senha = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                       + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
};

QString signatureReason(const QString& periodo)
{
    return QStringLiteral("Demonstrativo da Saúde - ") + periodo;
}

std::vector<Certificate> availableCertificates()
{
    std::vector<Certificate> lista;
    for (const Poppler::CertificateInfo& info : Poppler::getAvailableSigningCertificates())
        lista.push_back(deInfo(info));
    caleDesligamentoNss();  // after poppler registered its shutdown
    return lista;
}

PdfSigner::PdfSigner(Certificate certificado, std::unique_ptr<Banco> banco)
    : certificado_(std::move(certificado)), banco_(std::move(banco))
{}

PdfSigner::~PdfSigner() = default;

std::unique_ptr<PdfSigner> PdfSigner::fromPkcs12(const QString& arquivo, QByteArray senha)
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
    banco->protegida.emplace(banco->pasta.path());
    const QString nss = QStringLiteral("sql:") + banco->pasta.filePath(QStringLiteral("nss"));
    QDir(banco->pasta.path()).mkdir(QStringLiteral("nss"));
    {
        const SegredoPorPipe senhaBanco(banco->senha);
        if (const auto erro =
                executa(QStringLiteral("certutil"),
                        {QStringLiteral("-N"), QStringLiteral("-d"), nss, QStringLiteral("-f"), senhaBanco.caminho()},
                        {&senhaBanco}))
            throw Error(ErrorCategory::Output,
                        QStringLiteral("Não foi possível preparar os certificados: %1").arg(erro->simplified()));
    }
    {
        const SegredoPorPipe senhaBanco(banco->senha);
        // An empty password is no secret, and a pipe with nothing in it is read as no password at all.
        std::optional<SegredoPorPipe> senhaArquivo;
        QStringList argumentos{QStringLiteral("-i"), arquivo, QStringLiteral("-d"), nss, QStringLiteral("-k"),
                               senhaBanco.caminho()};
        if (senha.isEmpty()) {
            argumentos << QStringLiteral("-W") << QString();
        } else {
            senhaArquivo.emplace(senha);
            argumentos << QStringLiteral("-w") << senhaArquivo->caminho();
        }
        senha.fill('\0');
        const auto erro =
            executa(QStringLiteral("pk12util"), argumentos, {&senhaBanco, senhaArquivo ? &*senhaArquivo : nullptr});
        if (erro) {
            if (erro->contains(QLatin1String("SEC_ERROR_BAD_PASSWORD")))
                entradaInvalida(QStringLiteral("Senha do certificado incorreta: %1").arg(arquivo));
            entradaInvalida(QStringLiteral("O arquivo %1 não é um certificado PKCS#12 (.pfx ou .p12).").arg(arquivo));
        }
    }
    // The private key is read under the database's password, which only this process knows.
    Poppler::setNSSPasswordCallback(
        [senhaBanco = banco->senha](const char*) { return ::strdup(senhaBanco.constData()); });
    Poppler::setNSSDir(nss);
    const std::vector<Certificate> certificados = availableCertificates();
    if (certificados.empty())
        entradaInvalida(QStringLiteral("O certificado de %1 não tem a chave privada: use o arquivo exportado com a "
                                       "chave.")
                            .arg(arquivo));
    confereCertificado(certificados.front());
    return std::unique_ptr<PdfSigner>(new PdfSigner(certificados.front(), std::move(banco)));
}

std::unique_ptr<PdfSigner> PdfSigner::fromNssDatabase(const QString& apelido)
{
    const std::vector<Certificate> certificados = availableCertificates();
    const auto c = std::find_if(certificados.begin(), certificados.end(),
                                [&](const Certificate& c) { return c.apelido == apelido; });
    if (c == certificados.end())
        entradaInvalida(
            QStringLiteral(
                "O certificado \"%1\" não está no banco de certificados do usuário ou não tem a chave privada.")
                .arg(apelido));
    confereCertificado(*c);
    return std::unique_ptr<PdfSigner>(new PdfSigner(*c, nullptr));
}

QByteArray PdfSigner::sign(const QByteArray& pdf, const SignatureDetails& dados) const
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
    // visible ones. Poppler wants a text all the same; it holds only what the standard
    // font shows, as laying out a name it cannot show (CJK, an emoji, a direction mark)
    // in an empty box has made poppler loop without end.
    dados_.setPage(documento->numPages() - 1);
    dados_.setBoundingRectangle(QRectF());
    dados_.setSignatureText(textoVisivel(QStringLiteral("Assinado digitalmente por ") + certificado_.titular));
    dados_.setSignatureLeftText(QString());
    bool assinado = false;
    {
        if (banco_)
            trataSinais();
        const LimiteAssinatura limite;
        assinado = conversor->sign(dados_);
    }
    if (!assinado)
        throw falha();
    QFile f(saida);
    if (!f.open(QIODevice::ReadOnly))
        throw falha();
    return f.readAll();
}

void PdfSigner::signFile(const QString& caminho, const SignatureDetails& dados) const
{
    QFile entrada(caminho);
    if (!entrada.open(QIODevice::ReadOnly))
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível ler %1.").arg(caminho));
    const QByteArray assinado = sign(entrada.readAll(), dados);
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
