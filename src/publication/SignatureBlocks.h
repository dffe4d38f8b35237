#pragma once
// Report signatures: up to three blocks (left, centre, right) under every printed
// statement, each a line with the signer's name, CPF and post. The settings are one
// stored document per installation, "ASSINATURA_RELATORIO_SAUDE.XML", holding one
// record per entity (COD_EMPRESA, CODLO); the dialog edits it, the reports print it.

#include "audit/AuditLog.h"
#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"
#include "platform/report/Report.h"
#include "publication/SignatureDocument.h"
#include "statements/print/QuadroReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora::publication {

class XmlStore;

// The document's path: the local data folder (path code "D") followed by its name;
// with no folder only the database is looked at.
QString signaturesPath(const QString& pastaLocal);

// Loads the stored document into `tabela` (fields of the signature record, empty
// when nothing is stored); a local copy that is no signature document is not imported.
void loadSignatures(XmlStore& store, ds::MemTable& tabela, const QString& caminho);

// The record a statement of entity `codEmpresa` prints. On a database shared by
// several entities: the entity's own record, else the consolidated "0", else the
// first; on a database of one entity: the first record. nullopt: nothing stored.
std::optional<EntidadeSignatures> printedSignatures(const ds::MemTable& tabela, const QString& codEmpresa,
                                                    bool baseCompartilhada);

// Shows and fills the signature objects of a report (ESQ_/CEN_/DIR_ LINHA, NOME, CPF,
// CARGO); nothing stored hides them all. A report without "RegionAssinatura" is left
// untouched.
void applySignatures(report::Report& relatorio, const std::optional<EntidadeSignatures>& assinatura);

// Where a statement module finds its signatures: the local data folder (may be
// empty), the statement's entity and whether the database is shared by several.
struct SignatureSource {
    QString pastaLocal;
    QString codEmpresa;
    bool baseCompartilhada = false;
};

// The report module's signature step: loads the stored document through the module's
// own connection and applies the record of its entity.
void applyStoredSignatures(statements::QuadroReport& modulo, const SignatureSource& origem);

// Stores the signature document with its audit entry, in one transaction; an empty
// table stores nothing.
void saveSignatures(XmlStore& store, ds::MemTable& tabela, const QString& caminho, const audit::EscopoLog& escopo,
                    const QString& usuario, const QString& login = {});

// --- suggestions from the entity table TABEMPRESA ---

// "0 - CONSOLIDADO" and "EMPRESA - NOME" per row; empty when the table is.
QStringList entidadeItems(fb::Attachment& conexao);

// Name, post and CPF of a role (1..5) of an entity; nullopt without a row or for the
// empty role.
std::optional<SignatureBlock> suggestSignature(fb::Attachment& conexao, const QString& codEmpresa, int papel);

}  // namespace velmora::publication
