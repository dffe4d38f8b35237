// The embedded engine's own root, written from a made-up installation.

#include "platform/firebird/EmbeddedRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora::fb::detail;

namespace {

// Creates the parent folders first, because opening a file for writing does not. A failed ASSERT
// returns from this helper alone; the calling test runs on, marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The fallback text keeps a file that cannot be opened apart from one that is empty, and shows up
// readably in a failed comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(sem arquivo)");
}

// An upgrade puts a new file in place of the old one, as a package manager does.
void replaceFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    // Written beside the target so that the rename stays within one folder and puts a different
    // file under the old name, where writing in place would keep the same file.
    const QString next = path + QStringLiteral(".novo");
    writeFile(next, bytes);
    QFile file(next);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    // The system call replaces an existing target, which QFile::rename() refuses to do.
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

TEST(EmbeddedRoot, SharesFilesAndTakesEverythingElseFromTheInstallation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString installation = dir.filePath(QStringLiteral("firebird"));
    writeFile(installation + QStringLiteral("/firebird.conf"), "#ServerMode = Super\n");
    writeFile(installation + QStringLiteral("/databases.conf"), "security.db = /x/security3.fdb\n");
    writeFile(installation + QStringLiteral("/intl/libfbintl.so"), "conjuntos 1");
    const QString root = dir.filePath(QStringLiteral("raiz"));

    QString why;
    ASSERT_TRUE(prepareSharedRoot(root, installation, &why)) << why.toStdString();

    // The first value of a setting wins: ours must come before the installation's file.
    const QByteArray conf = readFile(root + QStringLiteral("/firebird.conf"));
    // The line break in front of the searched text makes it match from the start of a line.
    const qsizetype mode = conf.indexOf("\nServerMode = SuperClassic\n");
    const qsizetype include =
        conf.indexOf(QByteArray("\ninclude " + QFile::encodeName(installation) + "/firebird.conf\n"));
    EXPECT_GE(mode, 0) << conf.toStdString();
    // mode is at least 0 by the check above, so being greater also proves that the include line
    // was found.
    EXPECT_GT(include, mode) << conf.toStdString();
    EXPECT_EQ(readFile(root + QStringLiteral("/databases.conf")),
              "include " + QFile::encodeName(installation) + "/databases.conf\n");
    // The installation has no plugins.conf yet, so the root must not include one.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/plugins.conf")));
    EXPECT_EQ(readFile(root + QStringLiteral("/intl/libfbintl.so")), "conjuntos 1");
    // The root must give no access at all to the group or to others.
    EXPECT_EQ(QFileInfo(root).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                     | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions{});

    // After an upgrade of the installation the root follows it.
    replaceFile(installation + QStringLiteral("/intl/libfbintl.so"), "conjuntos 2",
                QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    QFile::remove(installation + QStringLiteral("/databases.conf"));
    writeFile(installation + QStringLiteral("/plugins.conf"), "Plugin = UDR {}\n");
    // The second run meets a root that already exists. It has to refresh the library, drop the
    // databases.conf whose source is gone and add the new plugins.conf. A copy of the old library,
    // or a hard link to it, would still read "conjuntos 1".
    ASSERT_TRUE(prepareSharedRoot(root, installation, &why)) << why.toStdString();
    EXPECT_EQ(readFile(root + QStringLiteral("/intl/libfbintl.so")), "conjuntos 2");
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/databases.conf")));
    EXPECT_EQ(readFile(root + QStringLiteral("/plugins.conf")),
              "include " + QFile::encodeName(installation) + "/plugins.conf\n");
}

// A firebird.conf alone does not make an installation: the call fails and names the library it
// needs.
TEST(EmbeddedRoot, WithoutTheCharacterSetsThereIsNoRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("firebird/firebird.conf")), "\n");
    QString why;
    EXPECT_FALSE(
        prepareSharedRoot(dir.filePath(QStringLiteral("raiz")), dir.filePath(QStringLiteral("firebird")), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("libfbintl.so"))) << why.toStdString();
    // Without a folder for the root the call must fail as well.
    EXPECT_FALSE(prepareSharedRoot(QString(), dir.filePath(QStringLiteral("firebird")), &why));
}

TEST(EmbeddedRoot, InstallationIsFoundNextToTheClientLibrary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Debian: /usr/lib/<arch>/libfbclient.so.2 and /usr/lib/<arch>/firebird/3.0/
    writeFile(dir.filePath(QStringLiteral("debian/lib/firebird/3.0/intl/libfbintl.so")), "x");
    // Firebird's own packages: /opt/firebird/lib/libfbclient.so.2 and /opt/firebird/intl/
    writeFile(dir.filePath(QStringLiteral("opt/firebird/intl/libfbintl.so")), "x");
    QDir().mkpath(dir.filePath(QStringLiteral("opt/firebird/lib")));
    // This library folder exists but has no installation below or beside it, so the result must be
    // empty.
    QDir().mkpath(dir.filePath(QStringLiteral("nada/lib")));

    struct Case {
        const char* libraryFolder;
        const char* installation;  // empty: none
    };
    for (const Case& c : {Case{"debian/lib", "debian/lib/firebird/3.0"}, Case{"opt/firebird/lib", "opt/firebird"},
                          Case{"nada/lib", ""}}) {
        // The expected path is made canonical because the temporary folder may itself be reached
        // through a symbolic link, and the two strings would then differ for the same folder.
        const QString expected =
            *c.installation ? QFileInfo(dir.filePath(QLatin1String(c.installation))).canonicalFilePath() : QString();
        EXPECT_EQ(installationRoot(dir.filePath(QLatin1String(c.libraryFolder))), expected) << c.libraryFolder;
    }
}

}  // namespace
