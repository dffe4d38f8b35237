#pragma once
// The desktop's publication step after a statement's preview and its period check:
// the right to publish (silent when missing), the question, the publication, and
// the message of a failure.

#include "publication/Publicacao.h"

#include <QByteArray>
#include <QString>

class QWidget;

namespace velmora::publication {

struct PublicacaoDesktop {
    fb::Attachment* conexao = nullptr;  // the main connection
    ClientePublicacao cliente;
    QString loginSenha;
    QByteArray chave;
    bool semPergunta = false;  // publish without asking first
};

// Returns true when the statement was stored.
bool publicaComPergunta(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                        const PublicacaoDesktop& contexto, QWidget* parent);

}  // namespace velmora::publication
