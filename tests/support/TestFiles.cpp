#include "TestFiles.h"

#include "TempDatabase.h"

#include <QDir>
#include <QProcess>

namespace velmora::testing {

QString freshDir(const QString& name)
{
    QDir dir(testTmpDir() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

namespace {

QString pdftotext(const QString& input, const QByteArray& bytes)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), input, QStringLiteral("-")});
    if (!bytes.isEmpty()) {
        p.write(bytes);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString pdfText(const QString& path)
{
    return pdftotext(path, {});
}

QString pdfText(const QByteArray& pdf)
{
    return pdftotext(QStringLiteral("-"), pdf);
}

}  // namespace velmora::testing
