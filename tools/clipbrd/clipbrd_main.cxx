// The clipboard viewer's entry: the X11 display, the platform, then its WinMain.
#include "clipbrd.h"
#include "core/runtime.h"
#include "display/x11/x11_backend.h"
#include <cstdio>
#include <cstdlib>
#include <string>

// Takes the display's name from DISPLAY and ends with status 2, before the platform starts, if it
// is unset, empty or cannot be opened; otherwise the program's result becomes the exit status.
int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "vstclipbrd: no X display (DISPLAY is not set)\n");
        return 2;
    }
    std::unique_ptr<vst::display::Backend> backend = vst::display::OpenX11Backend(display);
    if (!backend) {
        std::fprintf(stderr, "vstclipbrd: cannot open the X display %s\n", display);
        return 2;
    }
    vst::PlatformStart(std::move(backend));
    std::string cmdLine;
    // Joins the arguments with single spaces and adds no quotes; argv[0] stays out, as WinMain
    // expects.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    return vst::RunProgram(ClipbrdWinMain, cmdLine, SW_SHOWNORMAL);
}
