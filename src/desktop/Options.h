#pragma once
// The desktop program's command line.

#include <QString>
#include <QStringList>

namespace velmora::desktop {

struct DesktopOptions {
    bool demo = false;  // the demo database with a demo session
    QString banco;      // a database path instead of the settings file's
    QString sessao;     // the session file handed over by the suite
    bool help = false;
    bool version = false;
    QString error;  // why the command line was refused; empty when it was not
};

DesktopOptions parseOptions(const QStringList& arguments);

// Help text, in Portuguese, for standard output.
QString helpText();

}  // namespace velmora::desktop
