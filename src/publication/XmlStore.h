#pragma once
// Named XML documents kept in the database table XMLFORFILES, so that every
// workstation of the same database sees the same settings. A document is a whole
// in-memory table written as a DataSnap data packet; documents the Windows suite
// stored load as well.
//
// An older local copy of a document (a file of the same name in the local data
// folder) is taken over by the first load or existence check and then moved to
// "_IMPORTADO_" + its name, so that it is not imported again; a save moves it aside
// without importing it. A copy is read and checked before it is stored: one that is
// not a regular file, is too large or is no document of the kind expected is not
// imported (a regular file is moved to "_RECUSADO_" + its name), the stored document
// stays as it was, and one line says why.
//
//   XmlStore store(conexao.att());
//   store.save(tabela, pasta + "ASSINATURA_RELATORIO_SAUDE.XML");
//   if (store.load(tabela, pasta + "ASSINATURA_RELATORIO_SAUDE.XML")) ...

#include "platform/dataset/MemTable.h"
#include "platform/firebird/Firebird.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::publication {

// The name a document is stored under: the file name of `path`, in upper case.
QString storedName(const QString& path);
// Where a local copy goes once imported: its folder, "_IMPORTADO_" and its file name as given.
QString importedPath(const QString& path);
// Where a local copy that was not imported goes: its folder, "_RECUSADO_" and its file name.
QString refusedPath(const QString& path);

// The largest local copy read: a settings document is a few kilobytes.
inline constexpr qint64 kMaiorDocumentoLocal = 4 * 1024 * 1024;

// Why bytes are not a document of the kind expected; empty when they are.
using ConfereDocumento = std::function<QString(const QByteArray&)>;
// A readable data packet with at least one field.
QString confereDataPacket(const QByteArray& bytes);

class XmlStore {
public:
    explicit XmlStore(fb::Attachment& conexao) : conexao_(&conexao) {}

    // What a local copy must be to be imported (by default confereDataPacket).
    void setConferencia(ConfereDocumento confere) { confere_ = std::move(confere); }
    // Where the line about a copy not imported goes (by default Qt's warning channel,
    // standard error).
    void setAviso(std::function<void(const QString&)> aviso) { aviso_ = std::move(aviso); }

    // Writes the table (its change log merged first) under the name of `path`. An
    // empty table writes nothing and moves nothing. Each save replaces the whole
    // document in its own transaction; a failure is rolled back and thrown.
    // `antes` runs inside that transaction before the write (an audit entry that must
    // commit with it).
    using PassoTransacao = std::function<void(fb::Transaction&)>;
    void save(ds::MemTable& table, const QString& path, const PassoTransacao& antes = {});
    // Replaces the table's fields and rows with the stored document and answers true;
    // without a document the table is left as it was. A local copy is imported first.
    bool load(ds::MemTable& table, const QString& path);
    // True when a document of that name is stored (a local copy is imported first).
    bool exists(const QString& path);
    // Imports a local file at `path`, when there is one, and moves it aside.
    void importLocal(const QString& path);

    // The stored bytes of a document; nullopt when there is none.
    std::optional<QByteArray> read(const QString& path);
    // Stores bytes under the name of `path`, in one transaction.
    void write(const QString& path, const QByteArray& bytes, const PassoTransacao& antes = {});

private:
    void recusa(const QString& path, const QString& motivo, bool move);

    fb::Attachment* conexao_;
    ConfereDocumento confere_ = confereDataPacket;
    std::function<void(const QString&)> aviso_;
};

}  // namespace velmora::publication
