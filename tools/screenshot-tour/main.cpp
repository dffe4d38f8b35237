// velmora-screenshot-tour OUT_DIR [velmora options]: the desktop program on its demo
// database, walked through by ScreenshotTour, one PNG per step in OUT_DIR. Built for
// scripts/screenshots.sh; never installed.

#include "ScreenshotTour.h"

#include "desktop/MainWindow.h"
#include "desktop/Startup.h"

#include <iostream>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "uso: velmora-screenshot-tour PASTA [opções do velmora]" << std::endl;
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The program's own command line: --demo unless the caller names a database.
    std::vector<char*> args{argv[0]};
    bool database = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        database = database || arg == "--banco" || arg == "--demo";
        args.push_back(argv[i]);
    }
    static char demo[] = "--demo";
    if (!database)
        args.push_back(demo);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    std::unique_ptr<velmora::desktop::ScreenshotTour> tour;
    return velmora::desktop::runDesktop(count, args.data(), [&](velmora::desktop::MainWindow& window) {
        window.resize(1200, 760);
        window.show();
        tour = std::make_unique<velmora::desktop::ScreenshotTour>(window, folder);
        tour->start();
    });
}
