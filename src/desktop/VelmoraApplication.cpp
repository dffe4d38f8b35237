/*
 * Catches at the event dispatch what handlers throw, since Qt does not carry exceptions through
 * its event loop; notify() then returns false, as for an event not handled.
 */
#include "desktop/VelmoraApplication.h"

namespace velmora::desktop {

VelmoraApplication::VelmoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

VelmoraApplication* VelmoraApplication::instance()
{
    // Null when no application exists or it is of another class.
    return qobject_cast<VelmoraApplication*>(QCoreApplication::instance());
}

bool VelmoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        errors_.report(std::current_exception());
    }
    return false;
}

}  // namespace velmora::desktop
