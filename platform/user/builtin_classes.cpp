// The window classes USER brings, described as data and registered by one loop
// at start-up: the dialog class, the controls, the popup menu, the MDI client,
// the message box's icon and the help window.
#include "user/controls_internal.h"
#include "user/menu_internal.h"
#include "user/winhelp_internal.h"

namespace vst::user {

const ClassSpec kDialogClassSpec = {
    "#32770", DefDlgProc, CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS, IDC_ARROW, 0, DLGWINDOWEXTRA};

namespace {

const ClassSpec kBuiltinClasses[] = {
    kDialogClassSpec,
    {"button", ButtonProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
    {"static", StaticProc, CS_GLOBALCLASS, IDC_ARROW, 0, 0},
    {"edit", EditProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_IBEAM, 0, 0},
    {"listbox", ListBoxProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
    {"combobox", ComboProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
    {"scrollbar", ScrollBarProc, CS_GLOBALCLASS | CS_DBLCLKS, IDC_ARROW, 0, 0},
    {"MDIClient", MdiClientProc, CS_GLOBALCLASS, IDC_ARROW, COLOR_APPWORKSPACE + 1, 0},
    {kPopupClass, PopupWndProc, CS_SAVEBITS | CS_GLOBALCLASS, IDC_ARROW, 0, 0},
    {"vst_MsgIcon", IconProc, CS_GLOBALCLASS, nullptr, 0, 0},
    {kHelpClass, HelpWndProc, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, IDC_ARROW, COLOR_WINDOW + 1,
     0},
};

} // namespace

bool RegisterClassSpec(const ClassSpec& spec) {
    WNDCLASS wc{};
    wc.style = spec.style;
    wc.lpfnWndProc = spec.proc;
    wc.cbWndExtra = spec.wndExtra;
    wc.hCursor = spec.cursor ? LoadCursor(0, spec.cursor) : HCURSOR(0);
    wc.hbrBackground = HBRUSH(spec.background);
    wc.lpszClassName = spec.name;
    return RegisterClass(&wc) != 0;
}

void RegisterBuiltinClasses() {
    for (const ClassSpec& spec : kBuiltinClasses)
        RegisterClassSpec(spec);
}

} // namespace vst::user
