#include "suitedb/DemoDatabase.h"

#include "platform/error/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora::suitedb {

QString demoDatabasePath()
{
    QString dir = qEnvironmentVariable("VELMORA_DEMO_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/velmora/demo");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + demoFileName(2025);
}

QString ensureDemoDatabase(const DemoProgress& progress)
{
    const QString path = demoDatabasePath();
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".criando");
    QFile::remove(partial);
    DemoOptions options;
    createDemoDatabase(partial, options, progress);
    if (!QFile::rename(partial, path))
        throw Error(ErrorCategory::Output,
                    QStringLiteral("Não foi possível gravar a base de demonstração em %1").arg(path));
    return path;
}

}  // namespace velmora::suitedb
