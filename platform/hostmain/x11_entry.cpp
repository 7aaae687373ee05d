// The entry the executables share: opens the X display, starts the platform and
// runs a WinMain with the command line.
#include "hostmain/x11_entry.h"
#include "display/x11/x11_backend.h"
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vst {

int RunOnX11Line(const char* name, const char* hint, VstWinMainProc winMain,
                 const std::string& cmdLine, int show) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr, "%s: no X display (DISPLAY is not set)%s\n", name, hint);
        return 2;
    }
    std::string why;
    std::unique_ptr<display::Backend> backend = display::OpenX11Backend(display, &why);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", name, why.c_str());
        return 2;
    }
    PlatformStart(std::move(backend));
    return RunProgram(winMain, cmdLine, show);
}

int RunOnX11(const char* name, const char* hint, VstWinMainProc winMain, int argc, char** argv,
             int show) {
    return RunOnX11Line(name, hint, winMain, QuoteCommandLine(argc - 1, argv + 1), show);
}

} // namespace vst
