// The clipboard viewer's entry: the X11 display, the platform, then its WinMain.
#include "clipbrd.h"
#include "hostmain/x11_entry.h"

int main(int argc, char** argv) {
    return vst::RunOnX11("vistrel-clipbrd", "", ClipbrdWinMain, argc, argv, SW_SHOWNORMAL);
}
