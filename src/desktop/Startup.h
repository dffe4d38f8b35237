#pragma once
// Start-up in the suite's order: the client library, the settings, the test
// connection and the year's database, the session, then the main window. A failing
// step shows its message and the program ends.

#include "data/YearDatabase.h"
#include "desktop/Options.h"

#include <functional>
#include <memory>

namespace velmora::desktop {

class VelmoraApplication;

// Exit statuses of the desktop program.
enum Saida : int { SaidaOk = 0, SaidaErro = 1, SaidaArgumentos = 2, SaidaInicio = 3 };

struct Inicio {
    std::unique_ptr<data::YearDatabase> yearDatabase;  // set when start-up went through
    int status = SaidaOk;                              // otherwise why it ended
};

// Runs the start-up steps up to the accepted session (messages are shown).
Inicio startDataModules(VelmoraApplication& app, const DesktopOptions& options);

class MainWindow;

// The whole program. `showWindow` shows the main window once start-up went through
// (empty: maximized); a program driving the window, such as the screenshot tour,
// takes it over there.
int runDesktop(int argc, char** argv, const std::function<void(MainWindow&)>& showWindow = {});

}  // namespace velmora::desktop
