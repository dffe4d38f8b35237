#pragma once
// Signing a statement PDF with the accountant's certificate: a PKCS#12 file (with
// its password) or a certificate of the user's NSS database. The signature is an
// ordinary PDF signature over the whole file that any reader can verify; the
// printed signature blocks are left as they are.
//
// NSS opens one certificate database per process: the user's (~/.pki/nssdb) unless
// a PKCS#12 file was opened first, whose private database then serves the process.
//
//   auto assinador = Assinador::dePkcs12(arquivo, senha);
//   const QByteArray assinado = assinador->assina(pdf, {motivoAssinatura(periodo), municipio});

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::signing {

struct Certificado {
    QString apelido;  // NSS nickname
    QString titular;  // the subject's common name
    QDateTime validoDe;
    QDateTime validoAte;
};

struct DadosAssinatura {
    QString motivo;
    QString local;  // the municipality
};

// "Demonstrativo da Saúde - <periodo>"
QString motivoAssinatura(const QString& periodo);

// The certificates with a private key in the NSS database of this process.
std::vector<Certificado> certificadosDisponiveis();

class Assinador {
public:
    // Imports the file into a private NSS database (owner-only folder, removed with the
    // object); the password reaches pk12util through an owner-only file, removed at
    // once. Throws Error (InvalidInput) with one line for a missing file, a file that
    // is not PKCS#12, a wrong password, a certificate without a private key or out of
    // its validity.
    static std::unique_ptr<Assinador> dePkcs12(const QString& arquivo, QByteArray senha);
    // A certificate of the user's NSS database, by nickname; same checks.
    static std::unique_ptr<Assinador> doBancoNss(const QString& apelido);

    ~Assinador();
    Assinador(const Assinador&) = delete;
    Assinador& operator=(const Assinador&) = delete;

    const Certificado& certificado() const { return certificado_; }

    // The signed document; throws Error (Output) when poppler cannot sign it.
    QByteArray assina(const QByteArray& pdf, const DadosAssinatura& dados) const;
    // Signs the file in place (a signed copy replaces it only once it is complete).
    void assinaArquivo(const QString& caminho, const DadosAssinatura& dados) const;

private:
    struct Banco;
    Assinador(Certificado certificado, std::unique_ptr<Banco> banco);

    Certificado certificado_;
    std::unique_ptr<Banco> banco_;  // the private database of a PKCS#12 file, when any
};

}  // namespace velmora::signing
