#pragma once
// The desktop's publication step after a statement's preview and its period check:
// the right to publish (silent when missing), the question, the publication, and
// the message of a failure.

#include "publication/PortalPublication.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace velmora::publication {

struct PublicacaoDesktop {
    fb::Attachment* conexao = nullptr;  // the main connection
    PublicationClient cliente;
    QString loginSenha;
    QByteArray chave;
    bool semPergunta = false;  // publish without asking first
    Authorship autoria;        // who publishes, for the audit entry
    // The document's last step before it is stored (the digital signature); may throw,
    // then nothing is stored. Unset: stored as printed.
    std::function<QByteArray(const QByteArray& pdf, const statements::PublicationRequest&, QWidget* parent)> finishPdf;
    // The consistency checks of the printed statement, between the right and the
    // question; false: nothing is asked nor published. Unset: no checks.
    std::function<bool(statements::QuadroReport&, QWidget* parent)> confere;
};

// Returns true when the statement was stored.
bool publicaComPergunta(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                        const PublicacaoDesktop& contexto, QWidget* parent);

}  // namespace velmora::publication
