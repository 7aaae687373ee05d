// The executable's entry: answers --help and --version on standard output
// without a display, else starts the platform on the X display and runs the
// program's WinMain with the command-line file names.
#include "hostmain/x11_entry.h"
#include <cstdio>
#include <cstring>

int WinMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

namespace {

const char kUsage[] =
    "Usage: vistrel [FILE.bmp ...]\n"
    "A screen-capture program and viewer of Windows bitmap files: each image in\n"
    "its own window inside one frame. Vistrel starts as an icon; click it for the\n"
    "grab commands, double-click it to open the frame. The files named are opened.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "It needs an X display (DISPLAY). Settings live in $VISTREL_WINDIR/WIN.INI,\n"
    "else $XDG_CONFIG_HOME/vistrel, else ~/.config/vistrel. See vistrel(1).\n";

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vistrel %s\n", VST_VERSION);
        return 0;
    }
    return vst::RunOnX11("vistrel", "; start it inside an X session", WinMain, argc, argv,
                         1 /* SW_SHOWNORMAL */);
}
