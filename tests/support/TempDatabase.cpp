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

TempDatabase::TempDatabase(const QString& stem)
    : path_(testTmpDir() + QLatin1Char('/') + stem + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".fdb"))
{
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
