#pragma once
// Runs one of the built programs as a user would, for the command-line tests.

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora::testing {

struct ProgramRun {
    int status = -1;  // -1 when the program crashed or did not end
    QString out;
    QString err;
};

// Runs with exactly `env`; waits up to ten minutes.
ProgramRun runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env);
// The process environment with `env` laid over it.
ProgramRun runProgram(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {});

}  // namespace velmora::testing
