// Menus inside USER: the menu object behind an HMENU, its items, the layout of
// the menu bar and of popups, and what the menu loop, accelerators and MDI share.
#pragma once
#include "user/core/mnemonic.h"
#include "core/handles.h"
#include "user/core/window_state.h"
#include "windows.h"
#include <string>
#include <vector>

namespace vst::user {

// Item kinds beyond the MF_ flags: the small pictures of a maximized MDI child
// that the frame's menu bar shows (its system-menu box and its restore button).
enum class MenuPicture : uint8_t { None, ChildSysBox, ChildRestore };

struct MenuItem {
    UINT flags = 0;   // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_SEPARATOR, MF_HELP ...
    UINT id = 0;      // the command; for a popup item its menu handle
    HMENU popup = 0;  // the popup it opens (MF_POPUP)
    std::string text; // with '&' before the mnemonic and '\t' before the accelerator text
    MenuPicture picture = MenuPicture::None;
    HWND pictureOf = 0; // the MDI child a picture stands for
};

struct Menu : HandleObject {
    bool popup = false;  // made by CreatePopupMenu (or a template's popup)
    bool system = false; // a window's system menu
    HWND systemOf = 0;   // the window of a system menu
    std::vector<MenuItem> items;
};

// What the menus keep with a window: its system menu (made on first use,
// destroyed with the window) and where its menu bar was last drawn.
struct WindowMenus : WindowState {
    static constexpr WindowSlot kSlot = WindowSlot::Menus;
    HMENU systemMenu = 0;
    RECT barRect{}; // window coordinates; empty when never drawn
    ~WindowMenus() override;
};

// The menu of a live handle, else nullptr (recorded as a bad handle).
Menu* FindMenu(HMENU h, const char* who);
// Where an item lives: its menu and position; found by command (searching popups
// depth first) or by position in `menu` itself.
struct ItemRef {
    Menu* menu = nullptr;
    HMENU hmenu = 0;
    int pos = -1;
    MenuItem* item() const { return menu ? &menu->items[size_t(pos)] : nullptr; }
};
ItemRef LocateItem(HMENU menu, UINT idOrPos, UINT flags);
// The popup of `bar` that holds command `id` (directly or deeper) and its position
// in the bar; pos -1 when `id` is in none.
ItemRef LocateTopPopupOf(HMENU bar, UINT id);

// A system menu of the standard items, for a top-level window or an MDI child.
HMENU BuildSystemMenu(HWND hwnd, bool mdiChild);
// Grays the system-menu items the window's state rules out (Restore when normal ...).
void UpdateSystemMenuState(HWND hwnd, HMENU sysMenu);

// Menu loop entry for TrackPopupMenu and MDI: runs `menu` as a popup at ptScreen
// for `owner`; commands go to the owner as WM_COMMAND, or as WM_SYSCOMMAND when
// `system`. Returns when the popup closed.
void RunPopupMenu(HWND owner, HMENU menu, POINT ptScreen, bool system);
// Drops menu-loop state that belongs to a dying window.
void MenuLoopWindowGone(HWND hwnd);
// True while a menu loop runs.
bool InMenuLoop();

// Layout and drawing of the menu bar (window coordinates of rcBar).
int LayoutBarHeight(HWND hwnd, int cxBar);
void DrawBar(HWND hwnd, HDC hdc, const RECT& rcBar, int selected);
// The bar rectangle last painted (window coordinates); empty when never painted.
RECT LastBarRect(HWND hwnd);
// Bar item rectangles in screen coordinates.
std::vector<RECT> BarItemScreenRects(HWND hwnd);
// Repaints the menu bar of a window at once (selection changes).
void RepaintBar(HWND hwnd, int selected);

// The menus' start (menu.cpp): registers the popup-menu and MDI client classes
// and fills the core's table of upward calls (upcalls.h) with the entries below.
void InitMenus();

// What the window manager asks of the menus (through that table).
// Height of the menu bar of a window `cxWindow` pixels wide (bars wrap); 0 when
// it has none.
int MenuBarHeight(HWND hwnd, int cxWindow);
// Paints the menu bar into a window DC (window coordinates) in rcBar.
void PaintMenuBar(HWND hwnd, HDC hdcWindow, const RECT& rcBar);
// Runs the menu bar from a press on it, or from the keyboard (key 0 for Alt or
// F10 alone, else the mnemonic character typed with Alt).
void TrackMenuBarMouse(HWND hwnd, POINT ptScreen);
void TrackMenuBarKey(HWND hwnd, WPARAM key);
// Opens the system menu of a window with its top-left corner at ptScreen, and runs it.
void TrackSystemMenu(HWND hwnd, POINT ptScreen);

// The window procedures of the popup-menu class and the MDI client class
// (InitMenus registers them).
inline constexpr char kPopupClass[] = "VstMenuPopup";
LRESULT CALLBACK PopupWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace vst::user

namespace vst::user {
// What tests (and the window manager) can ask of an open menu: the popup windows
// from the outermost, the screen rectangle of an item of one, its menu and the
// selected item; the selected item of a window's menu bar (-1 when none).
std::vector<HWND> OpenMenuPopups();
RECT PopupItemScreenRect(HWND popup, int pos);
HMENU PopupMenuOf(HWND popup);
int PopupSelection(HWND popup);
int MenuBarSelection(HWND hwnd);
} // namespace vst::user
