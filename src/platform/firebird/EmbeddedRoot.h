#pragma once
// The embedded engine's own configuration root. Internal to this folder.
//
// Firebird 3's embedded engine reads ServerMode only from the firebird.conf of its
// root, never per attachment. The installation's default (Super) takes each database
// file for one process, so the desktop program and a scheduled job could not read one
// file at once. A root of our own says SuperClassic and includes the installation's
// files for everything else; FIREBIRD points the client library at it.

#include <QByteArray>
#include <QString>

#include <utility>

namespace velmora::fb::detail {

// The installation's root (firebird.conf, intl/libfbintl.so) of the client library
// that lives in `libraryFolder`; empty when none is found there.
QString installationRoot(const QString& libraryFolder);

// Where this user's shared root for `installation` is kept.
QString sharedRootFolder(const QString& installation);

// Writes or refreshes in `folder` a root that runs the embedded engine as SuperClassic
// and takes everything else from `installation`. False (with the reason) when it
// cannot; the engine then keeps the installation's mode.
bool prepareSharedRoot(const QString& folder, const QString& installation, QString* why = nullptr);

// Points FIREBIRD at the shared root of the client library loaded as `libraryHandle`,
// unless the environment already names a root. Must run before the library is first
// asked for its master interface: the root is read once, then.
void useSharedEmbeddedRoot(void* libraryHandle);

// The lock folder of this program's engine: FIREBIRD_LOCK, else Firebird's default.
QString engineLockFolder();

// The lock folder of this account when Firebird's default one is not open to it,
// "/tmp/velmora-firebird-<uid>"; the same for every program the account runs.
QString ownLockFolder();

// With the server package installed, Firebird's default lock folder belongs to
// firebird:firebird (0770) and an account outside that group cannot open any
// database. Such an account gets its own folder through FIREBIRD_LOCK, unless the
// environment names one. Runs before the engine starts: it reads the folder once.
void useOwnLockFolderWhenShut();

// Programs that share a database file must share the lock folder too: with two
// folders neither sees the other's page locks and the file is damaged, and Firebird
// does not notice. The kernel's locks on the file itself are what every program sees,
// so each marks the file (a read lock on one byte far past its end, chosen by the lock
// folder) and refuses it when a mark for another folder is there.
class LockFolderMark {
public:
    LockFolderMark() = default;
    LockFolderMark(LockFolderMark&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    LockFolderMark& operator=(LockFolderMark&& other) noexcept;
    LockFolderMark(const LockFolderMark&) = delete;
    LockFolderMark& operator=(const LockFolderMark&) = delete;
    ~LockFolderMark();

    // Marks `file` for `lockFolder`; false when another program marked it for another
    // folder. A file that cannot be opened or locked here is left unmarked (true).
    bool mark(const QByteArray& file, const QString& lockFolder);

private:
    int fd_ = -1;
};

}  // namespace velmora::fb::detail
