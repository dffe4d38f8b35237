/*
 * Writes a tool's finished bytes to a file, to a device or pipe, or to standard output, and turns
 * failures into an Error of category Output with a Portuguese message. A path that exists and is
 * not a regular file is written in place, as replacing it would put an ordinary file where the
 * device was. For other paths the missing folders are made, and the new content takes the target's
 * name only once it is complete, so a failed write leaves the old file as it was. A file already
 * made elsewhere is moved into place, or copied if it lies on another file system.
 */
#include "OutputFile.h"

#include "platform/error/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmora::tool {

namespace {

// The system's words are English in most installations: the usual causes in Portuguese,
// with what to do; the original stays in the detail.
[[noreturn]] void fail(const QString& path, const QString& why, int code = errno)
{
    // The default for code is errno as it stands when the caller makes the call. A caller that
    // does other work after the failure must save errno and pass it, as placeOutputFile does.
    QString reason;
    switch (code) {
    case EACCES:
    case EPERM:
        reason = QStringLiteral("sem permissão de escrita; escolha outra pasta em --saida");
        break;
    case EROFS:
        reason = QStringLiteral("o disco é somente leitura; escolha outra pasta em --saida");
        break;
    case ENOSPC:
    case EDQUOT:
        reason = QStringLiteral("o disco está cheio; libere espaço ou escolha outra pasta em --saida");
        break;
    case ENOENT:
    case ENOTDIR:
        reason = QStringLiteral("a pasta não existe; confira --saida");
        break;
    case EISDIR:
        reason = QStringLiteral("é uma pasta; indique um arquivo ou termine o nome com \"/\"");
        break;
    case EFBIG:
        reason = QStringLiteral("o arquivo passa do tamanho que o sistema deixa gravar; escolha outro disco em "
                                "--saida");
        break;
    default:
        // Qt says "Unknown error" for a short write that set no errno.
        reason = QStringLiteral("o sistema recusou a gravação (--detalhes mostra o motivo)");
    }
    // Both values go into one arg call, so a path that itself contains "%2" is not mistaken for a
    // placeholder.
    Error error(ErrorCategory::Output, QStringLiteral("Não foi possível gravar %1: %2").arg(path, reason));
    error.setDetail(why);
    throw error;
}

// Makes the whole chain of missing parent folders, and does nothing if the folder is there.
void makeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível criar a pasta %1: confira --saida e a "
                                                          "permissão de escrita na pasta de cima.")
                                               .arg(info.absolutePath()));
}

// Writes into what is already there, without truncating a device.
void writeThrough(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(path, file.errorString());
    // A short write counts as a failure too, not just the -1 of an error.
    if (file.write(bytes) != bytes.size())
        fail(path, file.errorString());
    file.close();
    // Closing can fail as well, so the error state is read once more after it.
    if (file.error() != QFileDevice::NoError)
        fail(path, file.errorString());
}

}  // namespace

// stat follows symbolic links: a link to a device is special and a link to a regular file is not.
// A folder also counts as special, so it never reaches the replacing write.
bool isSpecialFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;  // nothing there yet: a new regular file
    return !S_ISREG(st.st_mode);
}

void writeOutputFile(const QString& path, const QByteArray& bytes)
{
    if (isSpecialFile(path)) {
        writeThrough(path, bytes);
        return;
    }
    makeFolder(path);
    QSaveFile file(path);
    // The bytes go to a temporary file that commit renames over the target. If a step fails, the
    // later ones are skipped and the target stays untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(path, file.errorString());
}

void placeOutputFile(const QString& made, const QString& path)
{
    // Removes the made file on each way out, exceptions included. After a successful rename that
    // name no longer exists, so the removal does nothing.
    struct RemoveMade {
        const QString& made;
        ~RemoveMade() { QFile::remove(made); }
    } removeMade{made};

    if (isSpecialFile(path)) {
        QFile in(made);
        if (!in.open(QIODevice::ReadOnly))
            fail(path, in.errorString());
        writeThrough(path, in.readAll());
        return;
    }
    makeFolder(path);
    // rename(2) replaces the target in one step; the old file stays until then.
    if (std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) == 0)
        return;
    // rename cannot cross file systems and reports EXDEV; only that error goes on to the copy
    // below.
    if (errno != EXDEV) {
        // Saved first, because building the message may change errno.
        const int code = errno;
        fail(path, QString::fromLocal8Bit(std::strerror(code)), code);
    }
    // Made on another file system: copied next to the target first, then renamed.
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly))
        fail(path, in.errorString());
    // Reads the whole file into memory and goes through the same temporary file and rename, now in
    // the target's own folder.
    writeOutputFile(path, in.readAll());
}

// The flush is part of the check: fwrite may only fill the buffer, and a full disk would otherwise
// show up after the tool had reported success.
void writeStandardOutput(const QByteArray& bytes)
{
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout)
            != static_cast<size_t>(bytes.size())
        || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw Error(ErrorCategory::Output, QStringLiteral("Não foi possível gravar na saída padrão: %1")
                                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace velmora::tool
