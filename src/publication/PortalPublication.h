#pragma once
// Publication of a printed statement to the transparency portal: the statement as
// PDF in its row of TAB_TRANSP_WEB (same year, entity, group, subgroup, acronym and
// period), created the first time and replaced on republication.
//
//   if (checkPublicationAllowed(conexao, db, sessao.loginSenha(), chave).liberada)
//       publishReport(modulo, pedido, conexao, {exercicio, empresa, db});

#include "audit/AuditLog.h"
#include "platform/firebird/Firebird.h"
#include "statements/print/QuadroReport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace velmora::publication {

// The right to publish: the installation's CADCLI.TRANSP_WEB is "S" and the 20th
// character of the signed-in user's permission text (SENHA.PERMISSAO, enciphered
// with the suite's key) is "S".
struct PublicationAllowance {
    bool liberada = false;
    QString motivo;  // why not, in Portuguese; empty when allowed
};

// `db`: the entity's number on a shared database, -1 otherwise; `loginSenha` the
// session's login with "%20" already turned into blanks. Never throws: a failure
// to read answers "not allowed" with its reason.
PublicationAllowance checkPublicationAllowed(fb::Attachment& conexao, int db, const QString& loginSenha,
                                             const QByteArray& chave);

struct PortalDocument {
    QString exercicio;
    QString entidade;  // empty: not written, and matched as empty text
    QString grupo;
    QString subgrupo;
    QString sigla;
    QString titulo;
    QString periodo;  // a row with no period is taken over
    QString item;
    QByteArray pdf;
    QDate inicio;  // the printed dates, for the audit entry
    QDate fim;
};

// Who writes, for the audit entry that commits with the write.
struct Authorship {
    audit::EscopoLog escopo;
    QString usuario;  // the session's user name
    QString login;    // the session's login, by which SENHA gives the entry's CPF
};

// Finds or creates each document's row and writes its PDF, with its audit entry, all in
// one transaction: an error rolls everything back and is thrown. CODIGO is kept on
// republication; the PK_TAB_TRANSP_WEB and DB columns are written only where the table
// has them; the audit entries carry the entity `db`.
//
// TAB_TRANSP_WEB has no unique key to keep one row per document, so concurrent
// publications of an entity are serialised on its client record (CADCLI), locked
// first in the transaction; a conflict is retried for a bounded time and then
// thrown as an fb::Error with a Portuguese message (the engine's text in its detail).
// On a database shared by several entities `db` must name one: the portal's rows are
// an entity's, and a consolidated document is refused (Error, Refused).
void storeDocuments(fb::Attachment& conexao, const std::vector<PortalDocument>& documentos, int db,
                    const Authorship& autoria);
// One document: storeDocuments of it alone.
void storeTranspWeb(fb::Attachment& conexao, const PortalDocument& documento, int db, const Authorship& autoria);

struct PublicationClient {
    QString exercicio;  // the client record's fiscal year
    QString empresa;    // the client record's company, used when the request names none
    int db = -1;
};

// The document of a printed statement: its report printed once more as a PDF (the
// bytes a save from its preview gives) in a private temporary folder, removed on every
// path. An empty `pdf` when nothing was printed.
PortalDocument documentFromReport(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                                  const PublicationClient& cliente);

// documentFromReport, then storeTranspWeb. Errors are thrown after the folder is gone.
void publishReport(statements::QuadroReport& modulo, const statements::PublicationRequest& pedido,
                   fb::Attachment& conexao, const PublicationClient& cliente, const Authorship& autoria);

// The local data folder (path code "D"), where older local copies of stored documents
// may lie: the folder of a local database file; empty for a database on a server.
QString localDataFolder(const fb::ConnectParams& params);

// The message of a failed publication: "O seguinte erro ocorreu:" and the error's text.
QString publicationErrorMessage(const QString& erro);

}  // namespace velmora::publication
