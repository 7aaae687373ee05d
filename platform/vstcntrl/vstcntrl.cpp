// The control library VSTCNTRL: its dialog class "CPDialog" and the control
// classes "CPStatic", "CPCanvas" and "CPRadioButton" that the program's
// templates name, and its two exported ordinals: 20 starts the library (the
// classes are there from then on, registered again if something removed them),
// 21 ends it.
#include "kernel/kernel_internal.h"
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "vstcntrl/vstcntrl.h"

namespace vst::user {
namespace {

int g_starts = 0;
bool g_running = false;

// The library's classes: a dialog class and controls that behave as USER's.
const ClassSpec kLibraryClasses[] = {
    {"CPDialog", kDialogClassSpec.proc, kDialogClassSpec.style, IDC_ARROW, 0,
     kDialogClassSpec.wndExtra},
    {"CPStatic", CpStaticProc, CS_GLOBALCLASS, IDC_ARROW, 0, 0},
    {"CPCanvas", CanvasProc, CS_GLOBALCLASS, IDC_ARROW, 0, 0},
    {"CPRadioButton", ButtonProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
};

// Registers each class that is not there (a program may have removed one).
void RegisterClasses() {
    WNDCLASS wc;
    for (const ClassSpec& spec : kLibraryClasses)
        if (!GetClassInfo(0, spec.name, &wc)) RegisterClassSpec(spec);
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
