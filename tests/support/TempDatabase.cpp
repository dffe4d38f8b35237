#include "TempDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace velmora::testing {

QString testTmpDir()
{
    QString dir = qEnvironmentVariable("VELMORA_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/velmora-tests");
    QDir().mkpath(dir);
    return dir;
}

namespace {

// The embedded engine keeps its lock files in /tmp/firebird, made 0770 by whoever
// used it first; another user gets "Permission denied". Such a user gets a lock
// folder of its own (only until the engine has started: it reads this once).
void useOwnLockFolderWhenNeeded()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    const QFileInfo shared(QStringLiteral("/tmp/firebird"));
    if (!shared.exists() || ::access("/tmp/firebird", R_OK | W_OK | X_OK) == 0)
        return;
    const QString own = testTmpDir() + QStringLiteral("/firebird-lock");
    QDir().mkpath(own);
    qputenv("FIREBIRD_LOCK", own.toLocal8Bit());
}

}  // namespace

TempDatabase::TempDatabase(const QString& stem)
    : path_(testTmpDir() + QLatin1Char('/') + stem + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb"))
{
    useOwnLockFolderWhenNeeded();
    // A scratch file: no need to flush every DDL commit to disk (the schema applies ~40x faster).
    fb::ConnectParams p = params();
    p.forcedWrites = false;
    att_ = fb::Attachment::create(p);
}

TempDatabase::~TempDatabase()
{
    try {
        if (att_.isConnected())
            att_.dropDatabase();
    } catch (...) {}
    QFile::remove(path_);
}

fb::ConnectParams TempDatabase::params() const
{
    fb::ConnectParams p;
    p.database = path_;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("embedded");
    return p;
}

}  // namespace velmora::testing
