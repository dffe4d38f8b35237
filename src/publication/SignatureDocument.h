#pragma once
// The signature document's records, without the reports: one record per entity
// (COD_EMPRESA, CODLO) with three blocks, read from and written to the in-memory table
// that the store keeps, and the readable JSON file an installation is set up with.

#include "platform/dataset/MemTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace velmora::publication {

inline const QString kSignatureDocument = QStringLiteral("ASSINATURA_RELATORIO_SAUDE.XML");

enum Lado : int { Esquerda = 0, Centro = 1, Direita = 2 };

struct SignatureBlock {
    bool mostra = true;
    QString nome;
    QString cargo;
    QString cpf;
    int tipo = 0;  // index in signatureRoles(), the role last chosen
    friend bool operator==(const SignatureBlock&, const SignatureBlock&) = default;
};

struct EntidadeSignatures {
    QString codEmpresa = QStringLiteral("0");  // "0": the consolidated entity
    QString codlo;                             // always empty
    std::array<SignatureBlock, 3> blocos;
    friend bool operator==(const EntidadeSignatures&, const EntidadeSignatures&) = default;
};

// The roles of the dialog's lists, index 0 the empty one.
const QStringList& signatureRoles();

// Every record of the table in document order; none when the table is closed.
std::vector<EntidadeSignatures> signatureRecords(const ds::MemTable& tabela);

// The record of an entity (CODLO empty), exact match.
std::optional<EntidadeSignatures> entidadeSignatures(const ds::MemTable& tabela, const QString& codEmpresa);

// Writes an entity's record: replaces it when it exists; a new one becomes the first
// record, which a report of a database of one entity prints. The change log is merged.
void storeSignatures(ds::MemTable& tabela, const EntidadeSignatures& assinatura);

// Entity code as the records key it: the digits before " - " of an entity item
// ("12 - FUNDO" -> "12", "007" -> "7"); nullopt when it does not start with a digit.
std::optional<QString> entidadeCode(const QString& itemText);

// Why bytes are not a signature document (a data packet with COD_EMPRESA); empty when
// they are. A local copy is checked with it before it is imported.
QString checkSignatureDocument(const QByteArray& bytes);

// Gives `tabela` the signature record's fields (COD_EMPRESA, then FAZ_, NOME_, CARGO_,
// CPF_ and TIPO_ of each side, CODLO), emptied.
void defineSignatureFields(ds::MemTable& tabela);

// --- readable file for setting up an installation without a screen ---

// Every record as JSON ({"assinaturas": [{"entidade": "0", "esquerda": {...}, ...}]}).
QByteArray exportSignatures(const ds::MemTable& tabela);
// Replaces the table's records with those of the file; throws Error (InvalidInput)
// naming what is wrong, leaving the table as it was.
void importSignatures(ds::MemTable& tabela, const QByteArray& json);

}  // namespace velmora::publication
