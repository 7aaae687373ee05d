// The executable's entry: starts the platform on the X display and runs the
// program's WinMain with the command-line file names.
#include "hostmain/x11_entry.h"

int WinMain(uint16_t hInstance, uint16_t hPrevInstance, char* cmdLine, int show);

int main(int argc, char** argv) {
    return vst::RunOnX11("vistrel", "; start it inside an X session", WinMain, argc, argv,
                         1 /* SW_SHOWNORMAL */);
}
