// The executable's entry: answers --help and --version on standard output
// without a display, checks the grab options (grab_options.h), waits out
// --delay, else starts the platform on the X display and runs the program's
// WinMain with the command-line file names or the grab's switches.
#include "hostmain/grab_options.h"
#include "hostmain/x11_entry.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int WinMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

namespace {

const char kUsage[] =
    "Usage: vistrel [FILE.bmp ...]\n"
    "       vistrel --grab desktop|area|window|client [--delay SECONDS]\n"
    "               [--save FILE.bmp [--format FORM] | --clipboard]\n"
    "A screen-capture program and viewer of Windows bitmap files: each image in\n"
    "its own window inside one frame. Vistrel starts as an icon; click it for the\n"
    "grab commands, double-click it to open the frame. The files named are opened.\n"
    "\n"
    "  --grab KIND      take a grab at once, as the icon's menu does (the whole\n"
    "                   desktop, a dragged area, a clicked window or a clicked\n"
    "                   window's client area), then show it in the frame\n"
    "  --save FILE      write the grab to FILE and exit, showing nothing\n"
    "  --format FORM    the form --save writes: rgb24 (the default), rgb8, rgb4,\n"
    "                   rgb1, rle8, rle4, os2-24, os2-8, os2-4 or os2-1\n"
    "  --clipboard      put the grab on the clipboard and exit\n"
    "  --delay SECONDS  wait that long before the grab starts\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "With --save or --clipboard the exit status is 0 when the grab was taken, 1\n"
    "when it was cancelled (Escape) or could not be written, 2 for a bad option.\n"
    "It needs an X display (DISPLAY). Settings live in $VISTREL_WINDIR/WIN.INI,\n"
    "else $XDG_CONFIG_HOME/vistrel, else ~/.config/vistrel. See vistrel(1).\n";

// Runs a grab the command line asked for; its exit status.
int RunGrab(const vst::GrabOptions& options) {
    if (options.delay > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(options.delay));
    int status = vst::RunOnX11Line("vistrel", "; start it inside an X session", WinMain,
                                   vst::GrabCommandLine(options), 1 /* SW_SHOWNORMAL */);
    if (status == 2 || status == vst::kGrabDone) return status; // 2: no display, already said
    std::fprintf(stderr, "vistrel: %s\n", vst::GrabStatusMessage(status, options).c_str());
    return 1;
}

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
    vst::GrabOptions options;
    std::string error;
    if (!vst::ParseGrabOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vistrel: %s\n", error.c_str());
        return 2;
    }
    if (!options.grab.empty()) return RunGrab(options);
    return vst::RunOnX11("vistrel", "; start it inside an X session", WinMain, argc, argv,
                         1 /* SW_SHOWNORMAL */);
}
