#pragma once
// Signing a statement PDF with the accountant's certificate: a PKCS#12 file (with
// its password) or a certificate of the user's NSS database. The signature is an
// ordinary PDF signature over the whole file that any reader can verify; the
// printed signature blocks are left as they are.
//
// NSS opens one certificate database per process: the user's (~/.pki/nssdb) unless
// a PKCS#12 file was opened first, whose private database then serves the process.
//
//   auto assinador = PdfSigner::fromPkcs12(arquivo, senha);
//   const QByteArray assinado = assinador->sign(pdf, {signatureReason(periodo), municipio});

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::signing {

struct Certificate {
    QString apelido;  // NSS nickname
    QString titular;  // the subject's common name
    QDateTime validoDe;
    QDateTime validoAte;
    QByteArray der;  // the certificate itself, for the checks of its uses
};

// Why a certificate (DER) cannot sign documents: its key usage lacks digital signature
// and non-repudiation, or its extended key usage names no use that signs documents
// (server authentication only, say). Empty when it can, or when it cannot be read.
QString usageThatForbidsSigning(const QByteArray& der);

struct SignatureDetails {
    QString motivo;
    QString local;  // the municipality
};

// "Demonstrativo da Saúde - <periodo>"
QString signatureReason(const QString& periodo);

// The certificates with a private key in the NSS database of this process.
std::vector<Certificate> availableCertificates();

class PdfSigner {
public:
    // Imports the file into a private NSS database (owner-only folder, removed with the
    // object, and on SIGINT/SIGTERM; its key under a random password of this process).
    // The passwords reach certutil and pk12util through pipes (/dev/fd/N), never a file
    // or an argument, and the tools inherit no environment but PATH. Throws Error
    // (InvalidInput) with one line for a missing file, a file that is not PKCS#12, a
    // wrong password, a certificate without a private key, out of its validity or
    // that cannot sign documents.
    static std::unique_ptr<PdfSigner> fromPkcs12(const QString& arquivo, QByteArray senha);
    // A certificate of the user's NSS database, by nickname; same checks.
    static std::unique_ptr<PdfSigner> fromNssDatabase(const QString& apelido);

    ~PdfSigner();
    PdfSigner(const PdfSigner&) = delete;
    PdfSigner& operator=(const PdfSigner&) = delete;

    const Certificate& certificado() const { return certificado_; }

    // The signed document; throws Error (Output) when poppler cannot sign it. The
    // signature is invisible and draws no text. Signing is bounded in time: past the
    // limit the process ends with one line (after the private folders are removed)
    // rather than run on.
    QByteArray sign(const QByteArray& pdf, const SignatureDetails& dados) const;
    // Signs the file in place (a signed copy replaces it only once it is complete).
    void signFile(const QString& caminho, const SignatureDetails& dados) const;

private:
    struct Banco;
    PdfSigner(Certificate certificado, std::unique_ptr<Banco> banco);

    Certificate certificado_;
    std::unique_ptr<Banco> banco_;  // the private database of a PKCS#12 file, when any
};

}  // namespace velmora::signing
