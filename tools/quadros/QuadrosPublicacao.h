#pragma once
// Signature setup and portal publication of velmora-quadros: an installation can be
// prepared and its statements published without a screen.

#include "QuadrosJob.h"

#include "platform/firebird/Firebird.h"
#include "publication/PortalPublication.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace velmora::data {
class ReopenableConnection;
}

namespace velmora::quadros {

// Writes the stored signatures as JSON to `destino` ("-": standard output); answers
// how many entities it wrote. Throws Error (Output) when the file cannot be written.
int exportSignatures(fb::Attachment& conexao, const QString& pasta, const QString& destino);
// Replaces the stored signatures with those of the JSON file `origem`; answers how
// many entities it stored. A bad file throws Error (InvalidInput) and stores nothing.
int importSignatures(fb::Attachment& conexao, const QString& pasta, const QString& origem,
                     const publication::Authorship& autoria);

// Who writes, for the audit entries: the session's user and login (none without a
// session) and the client record of entity `db`.
publication::Authorship autoriaDaSessao(data::ReopenableConnection& conexao, int db, const QString& arquivoSessao);

// The installation's and the user's right to publish; throws PublicationRefused with
// the reason.
void checkPublicationRight(fb::Attachment& conexao, int db, const QString& loginSenha, const QByteArray& chave);

// The reference period whose dates are exactly `inicio` to `fim` (quarters first);
// throws Error (InvalidInput) with the period check's message when none is.
statements::StatementRequest periodForDates(const QDate& inicio, const QDate& fim, int year);

}  // namespace velmora::quadros
