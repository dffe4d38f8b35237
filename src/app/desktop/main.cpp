// velmora: the desktop program.
#include "app/desktop/Startup.h"

int main(int argc, char** argv)
{
    return velmora::desktop::runDesktop(argc, argv);
}
