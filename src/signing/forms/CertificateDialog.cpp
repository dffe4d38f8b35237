/*
 * Offers the signing certificates in a combo box and keeps the answer in an INI settings file.
 * chooseCertificate drives it: it lists the certificates, looks up the stored nickname, runs the
 * modal dialog and stores what was confirmed. The nickname travels as item data, apart from the
 * visible text, and an empty one stands for not signing in both the dialog and the settings.
 */
#include "signing/forms/CertificateDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace velmora::signing {

namespace {

// Hex keeps a slash in a name from opening a further settings group: " ana " becomes
// "certificado/616e61". Case counts, so "Ana" has its own entry.
QString chave(const QString& usuario)
{
    // One entry per signed-in user; the settings group keeps names apart from keys.
    return QStringLiteral("certificado/") + QString::fromLatin1(usuario.trimmed().toUtf8().toHex());
}

QSettings configuracao()
{
    // QSettings can be neither copied nor moved; this works because the returned temporary is
    // built directly in the caller's object.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("velmora"),
                     QStringLiteral("assinatura-digital"));
}

}  // namespace

QString rememberedCertificate(const QString& usuario)
{
    return configuracao().value(chave(usuario)).toString();
}

void rememberCertificate(const QString& usuario, const QString& apelido)
{
    QSettings s = configuracao();
    s.setValue(chave(usuario), apelido);
}

CertificateDialog::CertificateDialog(std::vector<Certificate> certificados, const QString& lembrado, QWidget* parent)
    : QDialog(parent), certificados_(std::move(certificados)), lista_(new QComboBox(this))
{
    setObjectName(QStringLiteral("EscolhaCertificado"));
    setWindowTitle(QStringLiteral("Assinatura digital"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Assinar o PDF com o certificado:"), this));
    lista_->setObjectName(QStringLiteral("cboCertificado"));
    // Added without item data, which apelido() reads as an empty nickname. As the first entry it
    // stays selected when no nickname matches `lembrado`.
    lista_->addItem(QStringLiteral("Não assinar"));
    for (const Certificate& c : certificados_) {
        const QString ate = c.validoAte.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
        lista_->addItem(QStringLiteral("%1 (válido até %2)").arg(c.titular.isEmpty() ? c.apelido : c.titular, ate),
                        c.apelido);
        if (c.apelido == lembrado)
            lista_->setCurrentIndex(lista_->count() - 1);
    }
    layout->addWidget(lista_);
    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Confirmar"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("C&ancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(botoes);
}

std::optional<QString> CertificateDialog::apelido() const
{
    const QString apelido = lista_->currentData().toString();
    return apelido.isEmpty() ? std::nullopt : std::optional<QString>(apelido);
}

std::optional<QString> chooseCertificate(const QString& usuario, QWidget* parent)
{
    std::vector<Certificate> certificados = availableCertificates();
    if (certificados.empty())
        return std::nullopt;
    CertificateDialog dialogo(std::move(certificados), rememberedCertificate(usuario), parent);
    // Cancelling leaves the stored choice untouched, whereas confirming "Não assinar" overwrites
    // it with an empty nickname.
    if (dialogo.exec() != QDialog::Accepted)
        return std::nullopt;
    const std::optional<QString> apelido = dialogo.apelido();
    rememberCertificate(usuario, apelido.value_or(QString()));
    return apelido;
}

}  // namespace velmora::signing
