#pragma once
// Which certificate of the user's NSS database signs a statement PDF, or none. The
// last choice is remembered per signed-in user (the user's own settings file).

#include "signing/PdfSigner.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QComboBox;

namespace velmora::signing {

class CertificateDialog : public QDialog {
    Q_OBJECT
public:
    // `lembrado`: the nickname to offer first; the first entry is "Não assinar".
    CertificateDialog(std::vector<Certificate> certificados, const QString& lembrado, QWidget* parent = nullptr);

    // The chosen nickname; nullopt: do not sign.
    std::optional<QString> apelido() const;

    QComboBox* lista() const { return lista_; }

private:
    std::vector<Certificate> certificados_;
    QComboBox* lista_;
};

// The certificate `usuario` last chose; empty when none.
QString rememberedCertificate(const QString& usuario);
void rememberCertificate(const QString& usuario, const QString& apelido);

// Asks which certificate signs, offering the one `usuario` chose last, and remembers
// the answer. nullopt: do not sign (no certificate with a private key, "Não assinar"
// or the dialog closed).
std::optional<QString> chooseCertificate(const QString& usuario, QWidget* parent);

}  // namespace velmora::signing
