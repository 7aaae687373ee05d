// The window manager's calls to the parts of USER above it (menus and MDI,
// dialogs, the clipboard): one table of callbacks that each part fills with its
// own entries when it starts. The core includes none of their headers and calls
// them only through this table; an entry left empty (a part not started) does
// nothing and answers 0.
#pragma once
#include "core/backend.h"
#include "windows.h"

namespace vst::user {

struct Upcalls {
    // ---- Filled by the menus (InitMenus) ----
    // Height of the menu bar of a window `cxWindow` pixels wide (bars wrap); 0
    // when it has none.
    int (*menuBarHeight)(HWND hwnd, int cxWindow) = nullptr;
    // Paints the menu bar into a window DC (window coordinates) in rcBar.
    void (*paintMenuBar)(HWND hwnd, HDC hdcWindow, const RECT& rcBar) = nullptr;
    // Runs the menu bar from a press on it (DefWindowProc on WM_NCLBUTTONDOWN HTMENU).
    void (*trackMenuBarMouse)(HWND hwnd, POINT ptScreen) = nullptr;
    // Runs the menu bar from the keyboard: key 0 for Alt or F10 alone, else the
    // mnemonic character typed with Alt (DefWindowProc on WM_SYSCOMMAND SC_KEYMENU).
    void (*trackMenuBarKey)(HWND hwnd, WPARAM key) = nullptr;
    // Opens the system menu of a window (its system-menu box, Alt+Space, or a
    // click on its desktop icon) with its top-left corner at ptScreen, and runs it.
    void (*trackSystemMenu)(HWND hwnd, POINT ptScreen) = nullptr;
    // LoadMenu and DestroyMenu, for a class's menu (CreateWindow) and a dialog
    // template's menu.
    HMENU (*loadMenu)(HINSTANCE inst, LPCSTR name) = nullptr;
    BOOL (*destroyMenu)(HMENU menu) = nullptr;
    // A window is being destroyed (after WM_NCDESTROY): the menu loop drops what
    // it keeps of it before the window's states go, MDI after.
    void (*menuLoopWindowGone)(HWND hwnd) = nullptr;
    void (*mdiWindowGone)(HWND hwnd) = nullptr;

    // ---- Filled by the clipboard (InitClipboard) ----
    // A window has had WM_DESTROY: if it owns the clipboard and still holds
    // formats offered for delayed rendering, it is asked for all of them
    // (WM_RENDERALLFORMATS) while it still exists.
    void (*clipboardOwnerDestroying)(HWND hwnd) = nullptr;
    // A window is being destroyed: an opener or a viewer that dies.
    void (*clipboardWindowGone)(HWND hwnd) = nullptr;
    // The clipboard of other programs spoke (ClipboardRequest, ClipboardLost,
    // ClipboardChanged): the window manager hands such backend events to the
    // clipboard when it pumps the backend.
    void (*clipboardEvent)(const display::Event& ev) = nullptr;

    // ---- Filled by SHELL (InitShell), the room above USER ----
    // Files dropped by another program (a Drop event): SHELL posts WM_DROPFILES
    // to the window that takes them, or answers the backend that none does.
    void (*dropFiles)(const display::Event& ev) = nullptr;
    // A WM_DROPFILES was dispatched and its window procedure answered `result`
    // (0: the files were taken).
    void (*dropDispatched)(HDROP hDrop, LRESULT result) = nullptr;
};

// The one table; InitUserCore empties it, the parts fill it as they start.
Upcalls& UpperParts();

} // namespace vst::user
