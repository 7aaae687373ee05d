// Where the window manager calls the menus, the clipboard and the dialog
// manager, and what it offers them of a window's internals. Menus, MDI,
// dialogs and the clipboard are part of USER, in the same library.
#pragma once
#include "core/backend.h"
#include "windows.h"

namespace vst::user {

// ---- Implemented by the menus (menu_bar.cpp, menu_track.cpp) and the clipboard (clipboard.cpp)
// Height of the menu bar of a window `cxWindow` pixels wide (bars wrap); 0 when
// it has none.
int MenuBarHeight(HWND hwnd, int cxWindow);
// Paints the menu bar into a window DC (window coordinates) in rcBar.
void PaintMenuBar(HWND hwnd, HDC hdcWindow, const RECT& rcBar);
// Runs the menu bar from a press on it (DefWindowProc on WM_NCLBUTTONDOWN HTMENU).
void TrackMenuBarMouse(HWND hwnd, POINT ptScreen);
// Runs the menu bar from the keyboard: key 0 for Alt or F10 alone, else the
// mnemonic character typed with Alt (DefWindowProc on WM_SYSCOMMAND SC_KEYMENU).
void TrackMenuBarKey(HWND hwnd, WPARAM key);
// Opens the system menu of a window (its system-menu box, Alt+Space, or a click
// on its desktop icon) with its top-left corner at ptScreen, and runs it.
void TrackSystemMenu(HWND hwnd, POINT ptScreen);
// A window has had WM_DESTROY: if it owns the clipboard and still holds formats
// offered for delayed rendering, it is asked for all of them (WM_RENDERALLFORMATS)
// while it still exists.
void ClipboardOwnerDestroying(HWND hwnd);
// The clipboard of other programs spoke (ClipboardRequest, ClipboardLost,
// ClipboardChanged): the window manager hands such backend events to the
// clipboard when it pumps the backend.
void ClipboardEvent(const display::Event& ev);

// ---- Implemented by the window manager --------------------------------------
// Sets the owner of a window (GW_OWNER): icon titles are owned by their icon.
void SetWindowOwner(HWND hwnd, HWND owner);
// The surface rectangle of the caption's system-menu box in screen coordinates
// (where a system menu opened from the mouse should drop).
RECT SystemMenuAnchor(HWND hwnd);

// ---- Implemented by the dialog manager (dialog.cpp) --------------------------
// Runs the queue until `done` says so: a modal loop (GetMessage, IsDialogMessage
// for `dialog` when nonzero, TranslateMessage, DispatchMessage) that dialogs and
// message boxes use. Returns false when WM_QUIT arrived (it is posted again for
// the outer loop).
bool ModalLoop(bool (*done)(void* ctx), void* ctx, HWND dialog);

} // namespace vst::user
