// The executable's entry: picks the display backend, starts the platform and
// runs the program's WinMain with the command-line file names.
#include "core/runtime.h"
#include "display/x11/x11_backend.h"
#include <cstdio>
#include <cstdlib>
#include <string>

int WinMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "vistrel: no X display (DISPLAY is not set); start it inside an X session\n");
        return 2;
    }
    std::unique_ptr<vst::display::Backend> backend = vst::display::OpenX11Backend(display);
    if (!backend) {
        std::fprintf(stderr, "vistrel: cannot open the X display %s\n", display);
        return 2;
    }
    vst::PlatformStart(std::move(backend));
    std::string cmdLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmdLine += ' ';
        cmdLine += argv[i];
    }
    return vst::RunProgram(WinMain, cmdLine, 1 /* SW_SHOWNORMAL */);
}
