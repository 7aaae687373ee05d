// The dialog manager inside the platform: dialog state, the private messages of
// our controls, and what the message box, the control library and the common
// dialogs need to make and run dialogs. The control classes are in
// controls_internal.h, the drawing kit of the 3.1 look in draw31.h.
#pragma once
#include "user/core/mnemonic.h"
#include "user/dialogs/dlg_template.h"
#include "user/core/window_state.h"
#include "windows.h"
#include <optional>
#include <string>

namespace vst::user {

// ---- Private messages of our controls (below WM_KEYFIRST, unused by 3.x) ----
#define VST_SBM_SETPOS 0x00E0 // wParam pos, lParam redraw; the previous position
#define VST_SBM_GETPOS 0x00E1
#define VST_SBM_SETRANGE 0x00E2  // wParam min, lParam max (low word: redraw in high bit)
#define VST_SBM_GETRANGE 0x00E3  // MAKELONG(min, max)
#define VST_BM_CLICK 0x00F5      // a button acts as if clicked (mnemonics, arrows)
#define VST_LB_SETCOMBO 0x00F8   // wParam: the combo box a list box drops for
#define VST_LB_ITEMFROMPT 0x00F9 // lParam MAKELONG(x, y) client point; index or -1
#define VST_CB_LISTDONE 0x00FA   // list to combo: wParam 1 = chosen, 0 = cancelled
#define VST_EM_SETCOMBO 0x00FB   // wParam: the combo box an edit field belongs to

// ---- Dialogs ------------------------------------------------------------------
// What the dialog manager keeps with a dialog window; the dialog font it made
// goes with it.
struct DialogState : WindowState {
    static constexpr WindowSlot kSlot = WindowSlot::Dialog;
    ~DialogState() override;
    DLGPROC proc = nullptr;
    HINSTANCE inst = 0;
    HFONT font = 0; // the dialog font (0 = the system font)
    bool ownFont = false;
    int baseX = 8, baseY = 16;
    bool modal = false;
    bool ended = false;
    int result = 0;
    HWND focusSaved = 0;   // the control that gets the focus back
    int defId = 0;         // DM_SETDEFID; 0 = none known
    HWND shownDefault = 0; // the push button drawn as default now
};

// The state of a dialog window (nullptr for other windows).
DialogState* DialogOf(HWND hwnd);
// The dialog (top-level dialog window) that holds a control, or 0.
HWND DialogOfControl(HWND ctl);
// The child of `dlg` that is or holds `hwnd` (combo box edit fields), or 0.
HWND DialogChildOf(HWND dlg, HWND hwnd);

// Creates a dialog from a parsed template. `modal` leaves it hidden for the
// modal loop. Returns 0 when the dialog or one of its controls cannot be made.
HWND CreateDialogFrom(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc,
                      LPARAM param, bool modal);
// Runs a dialog modally: disables the owner's top-level window, loops until
// EndDialog, re-enables the owner and destroys the dialog. -1 when it could not be made.
int RunModal(HINSTANCE inst, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param);
// Reads a template resource (by name or number) of an instance.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE inst, LPCSTR name);
// Controls report focus changes so the dialog keeps its default push button.
void ControlFocusChanged(HWND ctl, bool gained);
// The top-level window of a window (itself when top-level).
HWND TopLevelOf(HWND hwnd);
// Does a window's class name equal `name` (case-insensitive)?
bool HasClass(HWND hwnd, const char* name);

// Runs the queue until `done` says so: a modal loop (GetMessage, IsDialogMessage
// for `dialog` when nonzero, TranslateMessage, DispatchMessage) that dialogs and
// message boxes use. Returns false when WM_QUIT arrived (it is posted again for
// the outer loop).
bool ModalLoop(bool (*done)(void* ctx), void* ctx, HWND dialog);

} // namespace vst::user
