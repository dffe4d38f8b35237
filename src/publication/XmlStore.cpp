#include "publication/XmlStore.h"

#include "platform/dataset/DataPacket.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace velmora::publication {

namespace {

// Both separators count: a path from a Windows settings file may reach us.
qsizetype nameStart(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// A failed move leaves the file where it is; the next load imports it again.
void moveAside(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile::rename(path, importedPath(path));
}

QByteArray blobBytes(const fb::Value& value)
{
    if (const auto* binary = std::get_if<fb::Binary>(&value))
        return binary->bytes;
    // A text blob comes back converted; the packet's own bytes are the database's code page.
    if (const auto* text = std::get_if<QString>(&value)) {
        QStringEncoder win1252("windows-1252");
        return win1252.encode(*text);
    }
    return {};
}

}  // namespace

QString storedName(const QString& path)
{
    return path.mid(nameStart(path)).toUpper();
}

QString importedPath(const QString& path)
{
    const qsizetype start = nameStart(path);
    return path.left(start) + QStringLiteral("_IMPORTADO_") + path.mid(start);
}

QString refusedPath(const QString& path)
{
    const qsizetype start = nameStart(path);
    return path.left(start) + QStringLiteral("_RECUSADO_") + path.mid(start);
}

QString confereDataPacket(const QByteArray& bytes)
{
    ds::MemTable table;
    try {
        ds::readDataPacket(table, bytes);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return table.fieldCount() > 0 ? QString() : QStringLiteral("o documento não tem nenhum campo");
}

std::optional<QByteArray> XmlStore::read(const QString& path)
{
    const auto row = conexao_->queryOne(
        QStringLiteral("SELECT NOMEARQUIVO, ARQUIVO FROM XMLFORFILES WHERE NOMEARQUIVO = ?"), {storedName(path)});
    if (!row || row->toString(QStringLiteral("NOMEARQUIVO")).isEmpty())
        return std::nullopt;
    return blobBytes((*row)[QStringLiteral("ARQUIVO")]);
}

void XmlStore::write(const QString& path, const QByteArray& bytes, const PassoTransacao& antes)
{
    fb::Transaction tr(*conexao_);
    if (antes)
        antes(tr);
    tr.execute(QStringLiteral("UPDATE OR INSERT INTO XMLFORFILES (NOMEARQUIVO, ARQUIVO) VALUES (?, ?) "
                              "MATCHING (NOMEARQUIVO)"),
               {storedName(path), fb::Binary{bytes}});
    tr.commit();
}

void XmlStore::recusa(const QString& path, const QString& motivo, bool move)
{
    QString linha = QStringLiteral("O arquivo %1 não foi importado: %2; o documento guardado na base de dados "
                                   "continua valendo")
                        .arg(QDir::toNativeSeparators(path), motivo.simplified());
    // Moved aside, it is told once; where it cannot be moved it is told at every load.
    if (move && !QFileInfo::exists(refusedPath(path)) && QFile::rename(path, refusedPath(path)))
        linha += QStringLiteral(" (o arquivo foi renomeado para %1)").arg(QFileInfo(refusedPath(path)).fileName());
    linha += QLatin1Char('.');
    if (aviso_)
        aviso_(linha);
    else
        qWarning().noquote() << linha;
}

void XmlStore::importLocal(const QString& path)
{
    // A bare name has no local folder: the working directory is never looked at.
    if (nameStart(path) == 0)
        return;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    // A device or a pipe would be read without end, or block.
    if (!info.isFile())
        return recusa(path, QStringLiteral("não é um arquivo comum"), false);
    if (info.size() > kMaiorDocumentoLocal)
        return recusa(path, QStringLiteral("tem mais de %1 MB").arg(kMaiorDocumentoLocal / (1024 * 1024)), true);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return recusa(path, QStringLiteral("não pode ser lido (%1)").arg(file.errorString()), false);
    const QByteArray bytes = file.read(kMaiorDocumentoLocal + 1);
    file.close();
    if (bytes.size() > kMaiorDocumentoLocal)
        return recusa(path, QStringLiteral("tem mais de %1 MB").arg(kMaiorDocumentoLocal / (1024 * 1024)), true);
    if (const QString motivo = confere_ ? confere_(bytes) : QString(); !motivo.isEmpty())
        return recusa(path, motivo, true);
    write(path, bytes);
    moveAside(path);
}

void XmlStore::save(ds::MemTable& table, const QString& path, const PassoTransacao& antes)
{
    if (!table.isActive() || table.recordCount() == 0)
        return;
    table.mergeChangeLog();
    write(path, ds::writeDataPacket(table), antes);
    moveAside(path);
}

bool XmlStore::load(ds::MemTable& table, const QString& path)
{
    importLocal(path);
    const auto bytes = read(path);
    if (!bytes)
        return false;
    ds::readDataPacket(table, *bytes);
    return true;
}

bool XmlStore::exists(const QString& path)
{
    importLocal(path);
    return read(path).has_value();
}

}  // namespace velmora::publication
