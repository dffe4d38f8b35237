#include "platform/firebird/EmbeddedRoot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::fb::detail {

namespace {

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Concurrent programs may prepare the same root: every file is replaced whole.
bool writeIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The character sets (WIN1252 among them) are loaded from $(root)/intl, and the
// engine refuses a symbolic link there: a hard link, or else a copy stamped with the
// original's time so that an upgraded installation is noticed.
bool provideCharsetLibrary(const QString& installation, const QString& folder, QString* why)
{
    const QByteArray source = QFile::encodeName(installation + QStringLiteral("/intl/libfbintl.so"));
    const QByteArray target = QFile::encodeName(folder + QStringLiteral("/intl/libfbintl.so"));
    struct stat original {};
    if (::stat(source.constData(), &original) != 0)
        return fail(why, QStringLiteral("%1 não existe").arg(QFile::decodeName(source)));
    struct stat present {};
    if (::stat(target.constData(), &present) == 0 && sameFile(original, present))
        return true;

    const QByteArray partial = target + ".parcial-" + QByteArray::number(::getpid());
    ::unlink(partial.constData());
    if (::link(source.constData(), partial.constData()) != 0) {
        if (!QFile::copy(QFile::decodeName(source), QFile::decodeName(partial)))
            return fail(why, QStringLiteral("não foi possível copiar %1").arg(QFile::decodeName(source)));
        const struct timespec times[2] = {original.st_atim, original.st_mtim};
        ::utimensat(AT_FDCWD, partial.constData(), times, 0);
    }
    if (::rename(partial.constData(), target.constData()) != 0) {
        ::unlink(partial.constData());
        return fail(why, QStringLiteral("não foi possível gravar %1").arg(QFile::decodeName(target)));
    }
    return true;
}

}  // namespace

QString installationRoot(const QString& libraryFolder)
{
    QStringList candidates;
    for (const QString& folder : {libraryFolder, QFileInfo(libraryFolder).canonicalFilePath()}) {
        if (folder.isEmpty())
            continue;
        candidates << folder + QStringLiteral("/firebird/3.0");  // Debian
        candidates << folder + QStringLiteral("/..");            // Firebird's own packages: /opt/firebird/lib
    }
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate + QStringLiteral("/intl/libfbintl.so")).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

QString sharedRootFolder(const QString& installation)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || installation.isEmpty())
        return {};
    const QByteArray key = QCryptographicHash::hash(installation.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return cache + QStringLiteral("/velmora/firebird-") + QString::fromLatin1(key);
}

bool prepareSharedRoot(const QString& folder, const QString& installation, QString* why)
{
    if (folder.isEmpty() || installation.isEmpty())
        return fail(why, QStringLiteral("sem pasta para a configuração do Firebird"));
    if (!QDir().mkpath(folder + QStringLiteral("/intl")))
        return fail(why, QStringLiteral("não foi possível criar %1").arg(folder));
    // The engine believes what this folder says: it must be ours and closed to others.
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::chmod(native.constData(), 0700) != 0 || ::stat(native.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return fail(why, QStringLiteral("a pasta %1 não pertence a este usuário").arg(folder));

    // The first value of a setting wins, so ours comes before the installation's file.
    QByteArray conf = "# Written by Velmora. The embedded engine shares database files with other\n"
                      "# programs (SuperClassic); everything else is the installation's.\n"
                      "ServerMode = SuperClassic\n";
    if (QFileInfo::exists(installation + QStringLiteral("/firebird.conf")))
        conf += "include " + QFile::encodeName(installation) + "/firebird.conf\n";
    if (!writeIfChanged(folder + QStringLiteral("/firebird.conf"), conf))
        return fail(why, QStringLiteral("não foi possível gravar %1/firebird.conf").arg(folder));
    // The other files Firebird reads from its root (aliases, plugins, trace) stay the installation's.
    for (const char* name : {"databases.conf", "plugins.conf", "fbtrace.conf"}) {
        const QString own = folder + QLatin1Char('/') + QLatin1String(name);
        const QString theirs = installation + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(theirs)) {
            QFile::remove(own);
            continue;
        }
        if (!writeIfChanged(own, "include " + QFile::encodeName(theirs) + '\n'))
            return fail(why, QStringLiteral("não foi possível gravar %1").arg(own));
    }
    return provideCharsetLibrary(installation, folder, why);
}

void useSharedEmbeddedRoot(void* libraryHandle)
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    void* symbol = ::dlsym(libraryHandle, "fb_get_master_interface");
    Dl_info info{};
    if (!symbol || ::dladdr(symbol, &info) == 0 || !info.dli_fname)
        return;
    const QString installation = installationRoot(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
    const QString folder = sharedRootFolder(installation);
    if (!prepareSharedRoot(folder, installation))
        return;
    qputenv("FIREBIRD", QFile::encodeName(folder));
}

namespace {

const char* const kDefaultLockFolder = "/tmp/firebird";

}  // namespace

QString engineLockFolder()
{
    const QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    return folder.isEmpty() ? QString::fromLatin1(kDefaultLockFolder) : folder;
}

QString ownLockFolder()
{
    return QStringLiteral("/tmp/velmora-firebird-%1").arg(::geteuid());
}

void useOwnLockFolderWhenShut()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // A folder the engine would make itself is shared as usual.
    if (::access(kDefaultLockFolder, F_OK) != 0 || ::access(kDefaultLockFolder, R_OK | W_OK | X_OK) == 0)
        return;
    // Lock files are shared memory of every process on a database: the folder must be
    // this account's alone, never one that someone else made in /tmp for us.
    const QByteArray own = QFile::encodeName(ownLockFolder());
    ::mkdir(own.constData(), 0700);
    struct stat info {};
    if (::lstat(own.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 0077) != 0)
        return;
    qputenv("FIREBIRD_LOCK", own);
}

namespace {

// Marks live in this range of the file, far past any real page.
constexpr off_t kMarkBase = off_t(1) << 62;
constexpr off_t kMarkSlots = off_t(1) << 32;

// Where the lock folder lives, as the kernel knows it: the same path seen from a private
// /tmp (systemd's PrivateTmp) is another folder, and one reached through a link the same.
off_t markSlot(const QString& lockFolder)
{
    QFileInfo folder(lockFolder);
    if (folder.exists())
        folder.setFile(folder.canonicalFilePath());
    struct stat parent {};
    ::stat(QFile::encodeName(folder.absolutePath()).constData(), &parent);
    const QByteArray key = QByteArray::number(quint64(parent.st_dev)) + ':' + QByteArray::number(quint64(parent.st_ino))
                           + ':' + QFile::encodeName(folder.fileName());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    quint32 slot = 0;
    for (int i = 0; i < 4; ++i)
        slot = (slot << 8) | uchar(hash[i]);
    return off_t(slot);
}

bool othersMarked(int fd, off_t from, off_t to)
{
    if (from >= to)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kMarkBase + from;
    probe.l_len = to - from;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

LockFolderMark& LockFolderMark::operator=(LockFolderMark&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LockFolderMark::~LockFolderMark()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LockFolderMark::mark(const QByteArray& file, const QString& lockFolder)
{
    *this = LockFolderMark();
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const off_t slot = markSlot(lockFolder);
    struct flock own {};
    own.l_type = F_RDLCK;
    own.l_whence = SEEK_SET;
    own.l_start = kMarkBase + slot;
    own.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &own) != 0) {
        ::close(fd);
        return true;
    }
    // Marked first and looked second: of two programs starting together, at least one sees the other.
    if (othersMarked(fd, 0, slot) || othersMarked(fd, slot + 1, kMarkSlots)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace velmora::fb::detail
