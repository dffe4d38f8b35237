#include "publication/forms/PublishPrompt.h"

#include "ui/Messages.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace velmora::publication {

bool publicaComPergunta(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                        const PublicacaoDesktop& contexto, QWidget* parent)
{
    if (!contexto.conexao
        || !checkPublicationAllowed(*contexto.conexao, contexto.cliente.db, contexto.loginSenha, contexto.chave)
                .liberada)
        return false;
    if (contexto.confere && !contexto.confere(modulo, parent))
        return false;
    if (!contexto.semPergunta) {
        QMessageBox pergunta(QMessageBox::Question, QStringLiteral("PUBLICAR WEB ?"),
                             QStringLiteral("Deseja publicar ou republicar esse relatório no Portal da Transparência?"),
                             QMessageBox::Yes | QMessageBox::No, parent);
        pergunta.setObjectName(QStringLiteral("PerguntaPublicar"));
        // The buttons speak the user's language whatever Qt translations are installed.
        pergunta.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
        pergunta.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
        pergunta.setDefaultButton(QMessageBox::No);
        if (pergunta.exec() != QMessageBox::Yes)
            return false;
    }
    try {
        PortalDocument documento = documentFromReport(modulo, pedido, contexto.cliente);
        if (documento.pdf.isEmpty())
            return false;  // nothing printed, nothing stored
        if (contexto.finishPdf)
            documento.pdf = contexto.finishPdf(documento.pdf, pedido, parent);
        storeTranspWeb(*contexto.conexao, documento, contexto.cliente.db, contexto.autoria);
    } catch (const std::exception& e) {
        const auto* erro = dynamic_cast<const Error*>(&e);
        QMessageBox falha(
            QMessageBox::NoIcon, QString(),
            ui::toScreenText(publicationErrorMessage(erro ? erro->message() : QString::fromUtf8(e.what()))),
            QMessageBox::Ok, parent);
        falha.setObjectName(QStringLiteral("ErroPublicar"));
        falha.exec();
        return false;
    }
    QMessageBox feito(QMessageBox::Information, QStringLiteral("Publicação"),
                      QStringLiteral("O relatório foi publicado no Portal da Transparência."), QMessageBox::Ok, parent);
    feito.setObjectName(QStringLiteral("Publicado"));
    feito.exec();
    return true;
}

}  // namespace velmora::publication
