#pragma once
// The desktop program's QApplication: every exception that escapes an event handler
// reaches its ErrorReporter instead of ending the program.

#include "desktop/ErrorReporter.h"

#include <QApplication>

namespace velmora::desktop {

class VelmoraApplication : public QApplication {
    Q_OBJECT
public:
    VelmoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    ErrorReporter& errors() { return errors_; }

    static VelmoraApplication* instance();

private:
    ErrorReporter errors_;
};

// Title of the application.
inline QString applicationTitle()
{
    return QStringLiteral("Módulo Saúde (Plano de Contas Audesp)");
}

}  // namespace velmora::desktop
