// The control library VSTCNTRL: its dialog class "CPDialog" and the control
// classes "CPStatic", "CPCanvas" and "CPRadioButton" that the program's
// templates name, and its two exported ordinals: 20 starts the library (the
// classes are there from then on, registered again if something removed them),
// 21 ends it.
#include "kernel/kernel_internal.h"
#include "user/dialog_internal.h"
#include "user/controls_internal.h"
#include "vstcntrl/vstcntrl.h"

namespace vst::user {
namespace {

int g_starts = 0;
bool g_running = false;

bool ClassThere(const char* name) {
    WNDCLASS wc;
    return GetClassInfo(0, name, &wc) != 0;
}

void RegisterClasses() {
    if (!ClassThere("CPDialog")) RegisterDialogClass("CPDialog");
    if (!ClassThere("CPStatic")) RegisterStaticClass("CPStatic", true);
    if (!ClassThere("CPCanvas")) RegisterCanvasClass("CPCanvas");
    if (!ClassThere("CPRadioButton")) RegisterButtonClass("CPRadioButton");
}

int StartLibrary() {
    RegisterClasses();
    ++g_starts;
    g_running = true;
    return 1;
}

int EndLibrary() {
    g_running = false;
    return 1;
}

} // namespace

void InitControlLibrary() {
    RegisterClasses();
    g_starts = 0;
    g_running = false;
    vst::kernel::RegisterExport("VSTCNTRL", "CPSTARTUP", 20, StartLibrary);
    vst::kernel::RegisterExport("VSTCNTRL", "CPSHUTDOWN", 21, EndLibrary);
}

int ControlLibraryStarts() {
    return g_starts;
}
bool ControlLibraryRunning() {
    return g_running;
}

} // namespace vst::user
