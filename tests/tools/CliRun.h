#pragma once
// Runs velmora-quadros (VELMORA_QUADROS_BIN) as a user would and keeps what it said.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora::testing {

struct CliRun {
    int status = -1;  // -1: it crashed or did not end
    QString out;
    QString err;
};

inline CliRun runQuadros(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_QUADROS_BIN), args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace velmora::testing
