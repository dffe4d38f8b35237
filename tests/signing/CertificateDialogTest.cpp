// The desktop's signing road on a user NSS database made here (openssl, certutil,
// pk12util): the choice among its certificates, remembered per user, and a PDF signed
// with the chosen one that pdfsig verifies.

#include "signing/forms/CertificateDialog.h"

#include "ModalWatcher.h"
#include "TempDatabase.h"
#include "platform/error/Error.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::signing;

namespace {

QString home()
{
    return velmora::testing::testTmpDir() + QStringLiteral("/assinatura-nss");
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(home());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A self-signed certificate with its key, imported into the user's NSS database.
void importa(const QString& nome)
{
    const QString nss = QStringLiteral("sql:") + home() + QStringLiteral("/.pki/nssdb");
    run(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-keyout"), nome + QStringLiteral(".key"), QStringLiteral("-out"),
         nome + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
         QStringLiteral("/CN=") + nome});
    run(QStringLiteral("openssl"),
        {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), nome + QStringLiteral(".key"),
         QStringLiteral("-in"), nome + QStringLiteral(".pem"), QStringLiteral("-out"), nome + QStringLiteral(".p12"),
         QStringLiteral("-passout"), QStringLiteral("pass:x"), QStringLiteral("-name"), nome});
    QFile senha(home() + QStringLiteral("/senha"));
    senha.open(QIODevice::WriteOnly);
    senha.write("x");
    senha.close();
    run(QStringLiteral("pk12util"), {QStringLiteral("-i"), nome + QStringLiteral(".p12"), QStringLiteral("-d"), nss,
                                     QStringLiteral("-w"), QStringLiteral("senha")});
}

// Picks the entry whose data is `apelido` (empty: leaves the preselection) and confirms.
std::optional<QString> escolhe(const QString& usuario, const QString& apelido, QString* mostrado = nullptr)
{
    velmora::testing::ModalWatcher watcher;
    watcher.onModal = [&](QWidget* w) {
        auto* dialogo = qobject_cast<CertificateDialog*>(w);
        if (!dialogo)
            return false;
        if (mostrado)
            *mostrado = dialogo->lista()->currentText();
        if (!apelido.isEmpty())
            dialogo->lista()->setCurrentIndex(dialogo->lista()->findData(apelido));
        dialogo->accept();
        return true;
    };
    return chooseCertificate(usuario, nullptr);
}

TEST(CertificateDialog, ChoiceRememberedPerUserSignsAPdfThatVerifies)
{
    QDir(home()).removeRecursively();
    QDir().mkpath(home() + QStringLiteral("/.pki/nssdb"));
    // NSS and the settings read the user's folders: this test's own, set before first use.
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + QStringLiteral("/.config")));
    run(QStringLiteral("certutil"),
        {QStringLiteral("-N"), QStringLiteral("-d"), QStringLiteral("sql:") + home() + QStringLiteral("/.pki/nssdb"),
         QStringLiteral("--empty-password")});
    importa(QStringLiteral("Ana Contadora"));
    importa(QStringLiteral("Bruno Contador"));
    ASSERT_EQ(availableCertificates().size(), 2u);

    // MARIA picks Bruno; next time Bruno is offered first. JOSÉ chose nothing yet.
    EXPECT_EQ(escolhe(QStringLiteral("MARIA"), QStringLiteral("Bruno Contador")), QStringLiteral("Bruno Contador"));
    QString mostrado;
    EXPECT_EQ(escolhe(QStringLiteral("MARIA"), {}, &mostrado), QStringLiteral("Bruno Contador"));
    EXPECT_TRUE(mostrado.startsWith(QStringLiteral("Bruno Contador (válido até "))) << mostrado.toStdString();
    EXPECT_EQ(escolhe(QStringLiteral("JOSÉ"), {}, &mostrado), std::nullopt);
    EXPECT_EQ(mostrado, QStringLiteral("Não assinar"));

    // A one-page PDF signed with the chosen certificate.
    const QString simples = home() + QStringLiteral("/simples.pdf");
    {
        QPdfWriter writer(simples);
        QPainter p(&writer);
        p.drawText(QPointF(500, 500), QStringLiteral("QUADRO DE TESTE"));
    }
    QFile f(simples);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto assinador = PdfSigner::fromNssDatabase(QStringLiteral("Bruno Contador"));
    const QByteArray assinado =
        assinador->sign(f.readAll(), {signatureReason(QStringLiteral("1º Trimestre")), QStringLiteral("Campinas")});
    const QString arquivo = home() + QStringLiteral("/assinado.pdf");
    QFile out(arquivo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(assinado);
    out.close();
    const QString sig = run(QStringLiteral("pdfsig"), {arquivo});
    EXPECT_TRUE(sig.contains(QStringLiteral("Signature is Valid."))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Common Name: Bruno Contador"))) << sig.toStdString();
    EXPECT_TRUE(sig.contains(QStringLiteral("Total document signed"))) << sig.toStdString();

    // A nickname that is not there is one line of bad input.
    try {
        PdfSigner::fromNssDatabase(QStringLiteral("Carla"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.category(), ErrorCategory::InvalidInput);
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"Carla\""))) << e.message().toStdString();
    }
}

}  // namespace
