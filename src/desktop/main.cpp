// velmora: the desktop program.
#include "desktop/Startup.h"

int main(int argc, char** argv)
{
    return velmora::desktop::runDesktop(argc, argv);
}
