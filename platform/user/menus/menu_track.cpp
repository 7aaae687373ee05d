// The menu loop: popup menus as WS_POPUP windows, and the modal loop that runs
// them and the menu bar from the mouse and the keyboard (it holds the mouse
// capture and takes every mouse and key message until a command is chosen or the
// menu closes). The bar's layout and the items' look are in menu_bar.cpp.
#include "user/core/draw31.h"
#include "user/menus/menu_internal.h"
#include "user/menus/menu_look.h"
#include "user/core/rect_util.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <cctype>
#include <memory>

namespace vst::user {

namespace {

// An item of a live menu, nullptr when the menu or the position is gone (the
// program may change a menu while it is open).
const MenuItem* ItemAt(HMENU h, int pos) {
    // The pointer points into the menu's own item list, so it holds only until the menu changes.
    // After a SendMessage to the owner, fetch the item again instead of keeping the old pointer.
    Menu* m = PeekMenu(h);
    if (!m || pos < 0 || size_t(pos) >= m->items.size()) return nullptr;
    return &m->items[size_t(pos)];
}

// Right and bottom edges are outside, so neighbouring cells do not share a point: with rows 1 to
// 19 and 19 to 37, y = 19 belongs to the second alone.
bool Inside(const RECT& rc, POINT p) {
    return p.x >= rc.left && p.x < rc.right && p.y >= rc.top && p.y < rc.bottom;
}

// ---- The loop's state ---------------------------------------------------------------

struct Level {
    HMENU menu = 0;
    // 0 when the window could not be created or has been destroyed from outside; the level itself
    // stays in the list.
    HWND wnd = 0;
    // -1 when no item is selected, for instance while the pointer is on a separator.
    int sel = -1;
    RECT rc{};                 // the popup on the screen
    // Cells share their index with the menu's items as they were when the popup opened. The
    // program may add or remove items later, so check an index against both lists.
    std::vector<RECT> cells;   // items, relative to the popup
    int textX = 0, accelX = 0; // columns
};

// Lives on the stack of the entry point that started it. The levels run from the outermost popup
// to the deepest, and each level after the first was opened from an item of the one before it.
struct Loop {
    HWND owner = 0;
    HMENU bar = 0; // the menu bar in the loop, 0 for a popup alone
    int barSel = -1;
    bool system = false; // the popup alone is a system menu (commands as WM_SYSCOMMAND)
    std::vector<Level> levels;
    // Ends RunLoop at its next check. Without haveCmd the menu just closes and no command is
    // posted.
    bool done = false;
    bool haveCmd = false;
    UINT cmd = 0;
    bool cmdSystem = false;
    bool buttonDown = false;
    bool dragged = false; // the pointer went over another item while the button was held
    WPARAM closeOnUp = 0; // Alt or F10 went down: the menu closes when it comes up
    // The bar's popups drop down as its selection moves, also while the selected
    // item is a grayed popup, which shows nothing.
    bool dropping = false;
    // The system menu of an icon, opened by a click: a second press on the icon
    // soon after that click is a double click and restores the window.
    bool iconClick = false;
    LONG clickTime = 0;
    POINT clickPos{};
};

// In milliseconds, like the message times it is compared with: after a click at 1000, a press at
// 1500 still counts and one at 1501 does not.
constexpr LONG kDoubleClickTime = 500;

// A press inside the loop that makes a double click with the click that opened
// an icon's system menu.
bool IconDoubleClick(const Loop& L, const MSG& msg, POINT p) {
    if (!L.iconClick || !IsWindow(L.owner) || !IsIconic(L.owner)) return false;
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK &&
        msg.message != WM_NCLBUTTONDOWN && msg.message != WM_NCLBUTTONDBLCLK)
        return false;
    if (LONG(msg.time) - L.clickTime > kDoubleClickTime) return false;
    return std::abs(p.x - L.clickPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(p.y - L.clickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

// Null when no menu is open. The entry points refuse to start while it is set, so a handler that
// runs during the loop cannot start a second one.
Loop* g_loop = nullptr;

// Makes a loop the current one for its lifetime (painting and the bar look at it).
class LoopScope {
  public:
    explicit LoopScope(Loop& l) : loop_(l), outer_(g_loop) { g_loop = &l; }
    // Defined further down because it needs CloseLevelsFrom.
    ~LoopScope();
    LoopScope(const LoopScope&) = delete;
    LoopScope& operator=(const LoopScope&) = delete;

  private:
    Loop& loop_;
    Loop* outer_;
};

// The item flags that WM_MENUSELECT passes on to the owner; SendMenuSelect masks out other bits
// and adds the highlight, system menu and mouse bits itself.
constexpr UINT kMenuSelectBits =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_BITMAP;

int BarSelFor(HWND hwnd) {
    if (g_loop && g_loop->owner == hwnd && g_loop->bar) return g_loop->barSel;
    return -1;
}

// Grayed items count as selectable: they can be highlighted, and it is Activate that refuses to
// act on them.
bool Selectable(const MenuItem& it) {
    return !(it.flags & MF_SEPARATOR);
}

void SendMenuSelect(Loop& L, HMENU menu, int pos) {
    Menu* m = PeekMenu(menu);
    if (!m || pos < 0 || size_t(pos) >= m->items.size()) return;
    const MenuItem& it = m->items[size_t(pos)];
    UINT flags = (it.flags & (kMenuSelectBits)) | MF_HILITE;
    if (m->system) flags |= MF_SYSMENU;
    if (L.buttonDown) flags |= MF_MOUSESELECT;
    // An item that opens a popup is reported by its popup's handle, a command by its id. The
    // owner's handler runs inside the SendMessage below and may change the menu, so the item is
    // not touched after it.
    WPARAM w = (it.flags & MF_POPUP) ? WPARAM(it.popup) : WPARAM(it.id);
    SendMessage(L.owner, WM_MENUSELECT, w, MAKELPARAM(flags, menu));
}

// ---- Popups ----------------------------------------------------------------------

void LayoutPopup(Level& lv) {
    Menu* m = PeekMenu(lv.menu);
    // Cleared before the check, so a menu that is gone leaves no stale cells behind.
    lv.cells.clear();
    if (!m) return;
    MeasureDc mdc;
    HDC hdc = mdc.get();
    int gap = CharWidth(hdc);
    int rowH = std::max(MenuRowHeight(), TextHeight(hdc) + 2);
    int labelW = 0, accelW = 0;
    for (const MenuItem& it : m->items) {
        ItemText t = SplitText(it.text);
        labelW = std::max(labelW, TextWidth(hdc, t.label));
        accelW = std::max(accelW, TextWidth(hdc, t.accel));
    }
    int checkW = 2 * gap;
    lv.textX = 1 + checkW;
    // The columns from the left are frame, tick, label, gap, accelerator, margin and frame. With
    // gap 8, widest label 40 and widest accelerator 48, textX is 17, accelX 17 + 40 + 24 = 81 and
    // the width 81 + 48 + 16 + 1 = 146. With no accelerators the three-gap space drops out and the
    // width is 74.
    lv.accelX = lv.textX + labelW + (accelW ? 3 * gap : 0);
    int width = lv.accelX + accelW + 2 * gap + 1;
    int y = 1;
    for (const MenuItem& it : m->items) {
        int h = (it.flags & MF_SEPARATOR) ? 8 : rowH;
        lv.cells.push_back(MkRect(1, y, width - 1, y + h));
        y += h;
    }
    // Only the size is known here, so the rectangle starts at (0, 0); PlacePopup then moves it to
    // the screen. The extra 1 is the bottom frame line: rows of 18, 8 and 18 end at y = 45 and
    // give a height of 46.
    lv.rc = MkRect(0, 0, width, y + 1);
}

void PlacePopup(Level& lv, int x, int y, int yAbove) {
    // Right and bottom are width and height only while the rectangle still starts at (0, 0), so
    // this must run once, straight after LayoutPopup.
    int w = lv.rc.right, h = lv.rc.bottom;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (sw <= 0) sw = 640;
    if (sh <= 0) sh = 480;
    // On a 480 high screen a popup 100 high at y = 400 would end at 500. With yAbove 380 it moves
    // up to 280; with yAbove 60 there is no room above either, and it is pushed up to 380 so that
    // it ends at the screen's edge.
    if (y + h > sh) y = (yAbove - h >= 0) ? yAbove - h : std::max(0, sh - h);
    if (x + w > sw) x = std::max(0, sw - w);
    if (x < 0) x = 0;
    lv.rc = MkRect(x, y, x + w, y + h);
}

void PaintPopup(HWND wnd, HDC hdc) {
    if (!g_loop) return;
    const Level* lv = nullptr;
    for (const Level& l : g_loop->levels)
        if (l.wnd == wnd) lv = &l;
    if (!lv) return;
    Menu* m = PeekMenu(lv->menu);
    if (!m) return;
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    // The level's rectangle is in screen coordinates, while painting and the cells use the popup's
    // own, so the frame is moved to (0, 0).
    RECT all = MkRect(0, 0, lv->rc.right - lv->rc.left, lv->rc.bottom - lv->rc.top);
    FillSolid(hdc, all, GetSysColor(COLOR_MENU));
    FrameSolid(hdc, all, GetSysColor(COLOR_WINDOWFRAME));
    int th = TextHeight(hdc);
    // Bounded by both lists, since the program may have added or removed items after the cells
    // were laid out.
    for (size_t i = 0; i < m->items.size() && i < lv->cells.size(); ++i) {
        const MenuItem& it = m->items[i];
        const RECT& c = lv->cells[i];
        if (it.flags & MF_SEPARATOR) {
            int my = (c.top + c.bottom) / 2;
            RECT line = MkRect(c.left, my, c.right, my + 1);
            FillSolid(hdc, line, GetSysColor(COLOR_MENUTEXT));
            continue;
        }
        bool sel = int(i) == lv->sel;
        // Gray wins over selected: a highlighted item that is grayed keeps its gray text on the
        // highlight colour.
        COLORREF text = !ItemEnabled(it) ? GetSysColor(COLOR_GRAYTEXT)
                        : sel            ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                         : GetSysColor(COLOR_MENUTEXT);
        if (sel) FillSolid(hdc, c, GetSysColor(COLOR_HIGHLIGHT));
        int ty = c.top + (c.bottom - c.top - th) / 2;
        ItemText t = SplitText(it.text);
        DrawLabel(hdc, lv->textX, ty, t, text);
        if (!t.accel.empty()) {
            // A fresh ItemText keeps mnemonicPos at -1, so no character of the accelerator is
            // marked as a mnemonic.
            ItemText a;
            a.label = t.accel;
            DrawLabel(hdc, lv->accelX, ty, a, text);
        }
        if (it.flags & MF_CHECKED) {
            // A tick in the left column, each of its pixels a block as large
            // as the menu's font is large (1 with small fonts).
            int p = std::max(1, (MenuRowHeight() - 2 + 8) / 16);
            int x0 = c.left + 3 * p, yb = (c.top + c.bottom) / 2 + 3 * p;
            // The short stroke runs down to the right in three columns, each two blocks tall. With
            // p = 1 the first covers yb - 2 to yb and the last yb to yb + 2.
            for (int k = 0; k < 3; ++k) {
                RECT d = MkRect(x0 + k * p, yb + (k - 2) * p, x0 + (k + 1) * p, yb + k * p);
                FillSolid(hdc, d, text);
            }
            // The long stroke joins on at the next column and climbs one block per column for six
            // columns, from yb + 1 down to yb - 4 in y when p is 1.
            for (int k = 0; k < 6; ++k) {
                RECT u =
                    MkRect(x0 + (3 + k) * p, yb + (1 - k) * p, x0 + (4 + k) * p, yb + (3 - k) * p);
                FillSolid(hdc, u, text);
            }
        }
        if (it.flags & MF_POPUP) {
            int ax = c.right - 8, ay = (c.top + c.bottom) / 2;
            // Four columns 7, 5, 3 and 1 pixels tall, centred on ay, make a triangle that points
            // right.
            for (int k = 0; k < 4; ++k) {
                RECT col = MkRect(ax + k, ay - 3 + k, ax + k + 1, ay + 4 - k);
                FillSolid(hdc, col, text);
            }
        }
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

} // namespace

LRESULT CALLBACK PopupWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        PaintPopup(hwnd, hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the background as erased, because PaintPopup fills the whole popup itself; erasing
    // first would only make it flicker.
    case WM_ERASEBKGND: return 1;
    // A click on a popup must not take the activation away from the owner.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace {

// Paints at once through UpdateWindow, so the level's selection must be set before the call.
void RepaintLevel(const Level& lv) {
    if (!lv.wnd) return;
    InvalidateRect(lv.wnd, nullptr, FALSE);
    UpdateWindow(lv.wnd);
}

// `from` is the number of levels to keep: 0 closes them all, k + 1 keeps level k. References to
// the closed levels are dead afterwards.
void CloseLevelsFrom(Loop& L, size_t from) {
    while (L.levels.size() > from) {
        HWND w = L.levels.back().wnd;
        // Taken off the list before its window is destroyed, so code that runs during
        // DestroyWindow no longer finds this level.
        L.levels.pop_back();
        if (w) DestroyWindow(w);
    }
}

// Tries each position at most once, wrapping at both ends. With three items, from = -1 and step =
// -1 the start becomes 2, the last item. A menu of nothing but separators gives -1.
int FirstSelectable(HMENU menu, int from, int step) {
    Menu* m = PeekMenu(menu);
    if (!m || m->items.empty()) return -1;
    int n = int(m->items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = ((i % n) + n) % n;
        if (Selectable(m->items[size_t(i)])) return i;
        i += step;
    }
    return -1;
}

// Opens `menu` as a new level with its top-left corner at (x, y); yAbove is where
// its bottom goes when it does not fit below.
void OpenLevel(Loop& L, HMENU menu, int indexInParent, int x, int y, int yAbove, bool selectFirst) {
    Menu* m = PeekMenu(menu);
    if (!m) return;
    if (m->system) UpdateSystemMenuState(m->systemOf, menu);
    // The owner may fill, gray or even destroy the menu in this message, so layout and the first
    // selection come after it.
    SendMessage(L.owner, WM_INITMENUPOPUP, menu, MAKELPARAM(indexInParent, m->system ? 1 : 0));
    // The handler may also have destroyed the owner, in which case MenuLoopWindowGone has set
    // done.
    if (!PeekMenu(menu) || L.done) return;
    Level lv;
    lv.menu = menu;
    LayoutPopup(lv);
    PlacePopup(lv, x, y, yAbove);
    if (selectFirst) lv.sel = FirstSelectable(menu, 0, 1);
    lv.wnd = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, lv.rc.left, lv.rc.top,
                            lv.rc.right - lv.rc.left, lv.rc.bottom - lv.rc.top, L.owner, 0,
                            GetWindowWord(L.owner, GWW_HINSTANCE), nullptr);
    // Listed before the window is shown, since PaintPopup looks the window up in the levels and
    // draws nothing when it is not there. Adding a level may move the others in memory, so a
    // caller's Level reference is not valid after OpenLevel.
    L.levels.push_back(lv);
    if (lv.wnd) {
        ShowWindow(lv.wnd, SW_SHOWNA);
        UpdateWindow(lv.wnd);
    }
    if (lv.sel >= 0) SendMenuSelect(L, menu, lv.sel);
}

RECT BarCellScreen(HWND hwnd, int i) {
    std::vector<RECT> cells = BarItemScreenRects(hwnd);
    if (i < 0 || size_t(i) >= cells.size()) return RECT{};
    return cells[size_t(i)];
}

// Selects bar item `i`; opens its popup when `open`.
void SelectBar(Loop& L, int i, bool open, bool selectFirst) {
    // Popups of the previous bar item go first, so that the new one always becomes level 0.
    CloseLevelsFrom(L, 0);
    L.barSel = i;
    L.dropping = open;
    RepaintBar(L.owner, i);
    if (!ItemAt(L.bar, i)) return;
    SendMenuSelect(L, L.bar, i);
    const MenuItem* it = ItemAt(L.bar, i); // the owner may have changed the bar
    // A grayed popup is selected but does not drop down.
    if (open && it && (it->flags & MF_POPUP) && ItemEnabled(*it)) {
        // Copied out of the item, because OpenLevel sends messages that may change the bar.
        HMENU sub = it->popup;
        RECT c = BarCellScreen(L.owner, i);
        // The popup hangs from the cell's bottom left corner, or stands on the cell's top edge
        // when it does not fit below.
        OpenLevel(L, sub, i, c.left, c.bottom, c.top, selectFirst);
    }
}

// Only records the choice. RunLoop posts the command after it has closed the popups and released
// the capture.
void Choose(Loop& L, UINT id, bool system) {
    L.haveCmd = true;
    L.cmd = id;
    L.cmdSystem = system;
    L.done = true;
}

// Acts on item `pos` of level `k` (or of the bar when k is -1): opens a popup,
// chooses a command; grayed items and separators do nothing.
void Activate(Loop& L, int k, int pos, bool selectFirst) {
    if (k < 0) {
        Menu* bar = PeekMenu(L.bar);
        if (!bar || pos < 0 || size_t(pos) >= bar->items.size()) return;
        const MenuItem& it = bar->items[size_t(pos)];
        if (it.flags & MF_POPUP) {
            // An item whose popup is already open is left alone, so the popup keeps its state.
            if (L.levels.empty() || L.barSel != pos) SelectBar(L, pos, true, selectFirst);
            return;
        }
        if (ItemEnabled(it) && !(it.flags & MF_SEPARATOR)) Choose(L, it.id, false);
        return;
    }
    Level& lv = L.levels[size_t(k)];
    Menu* m = PeekMenu(lv.menu);
    if (!m || pos < 0 || size_t(pos) >= m->items.size()) return;
    const MenuItem& it = m->items[size_t(pos)];
    if (!Selectable(it) || !ItemEnabled(it)) return;
    if (it.flags & MF_POPUP) {
        HMENU sub = it.popup;
        RECT c = size_t(pos) < lv.cells.size() ? lv.cells[size_t(pos)] : RECT{};
        // The cell, the popup's place and the submenu handle are copied first, because closing and
        // opening levels may invalidate lv and the item.
        RECT prc = lv.rc;
        CloseLevelsFrom(L, size_t(k) + 1);
        // The submenu starts level with its row at the cell's right edge. For a popup at (100, 50)
        // and a cell from (1, 19) to (145, 37) that is (245, 69); if it does not fit below, its
        // bottom goes to 87, the row's bottom.
        OpenLevel(L, sub, pos, prc.left + c.right, prc.top + c.top, prc.top + c.bottom,
                  selectFirst);
        return;
    }
    // Commands of a system menu go as WM_SYSCOMMAND; everything reached from the
    // menu bar (a maximized child's system menu included) as WM_COMMAND.
    bool sys = !L.bar && m->system;
    // Extends this to submenus of a system menu that are not themselves marked as system menus.
    if (!L.bar && L.system) sys = true;
    Choose(L, it.id, sys);
}

void SelectInLevel(Loop& L, size_t k, int pos) {
    Level& lv = L.levels[k];
    // Leaving early on an unchanged selection keeps the owner from getting a WM_MENUSELECT for
    // every small mouse move.
    if (lv.sel == pos) return;
    lv.sel = pos;
    RepaintLevel(lv);
    if (pos >= 0) SendMenuSelect(L, lv.menu, pos);
}

// ---- Mouse ---------------------------------------------------------------------------

struct Hit {
    int level = -2; // -2 nothing, -1 the bar, else a popup level
    int pos = -1;
};

Hit HitTest(Loop& L, POINT p) {
    // Deepest popup first, since a submenu may lie over its parent.
    for (int k = int(L.levels.size()) - 1; k >= 0; --k) {
        const Level& lv = L.levels[size_t(k)];
        if (!Inside(lv.rc, p)) continue;
        POINT rel{int16_t(p.x - lv.rc.left), int16_t(p.y - lv.rc.top)};
        for (size_t i = 0; i < lv.cells.size(); ++i)
            if (Inside(lv.cells[i], rel)) return Hit{k, int(i)};
        // On the popup's frame: still inside the menu, so a press here does not close it as one
        // outside would.
        return Hit{k, -1};
    }
    if (L.bar) {
        std::vector<RECT> cells = BarItemScreenRects(L.owner);
        for (size_t i = 0; i < cells.size(); ++i)
            if (Inside(cells[i], p)) return Hit{-1, int(i)};
    }
    return Hit{};
}

void MouseMove(Loop& L, POINT p) {
    Hit h = HitTest(L, p);
    if (h.level == -1) {
        // When the bar was merely selected from the keyboard, with nothing dropped down, passing
        // over it with the mouse changes nothing.
        if (h.pos != L.barSel && (!L.levels.empty() || L.dropping || L.buttonDown)) {
            if (L.buttonDown) L.dragged = true;
            SelectBar(L, h.pos, true, false);
        }
        return;
    }
    if (h.level >= 0) {
        Level& lv = L.levels[size_t(h.level)];
        int pos = h.pos;
        const MenuItem* it = ItemAt(lv.menu, pos);
        if (!it || !Selectable(*it)) pos = -1;
        if (L.buttonDown && pos >= 0) L.dragged = true;
        // Moving within the selected item leaves its submenu open; only a change of item closes
        // the deeper levels.
        if (pos != lv.sel) {
            // Worked out before SelectInLevel, which sends WM_MENUSELECT; after that the item
            // pointer may be dead.
            bool opens = it && pos >= 0 && (it->flags & MF_POPUP);
            CloseLevelsFrom(L, size_t(h.level) + 1);
            SelectInLevel(L, size_t(h.level), pos);
            if (opens) Activate(L, h.level, pos, false);
        }
        return;
    }
    // Outside every menu: the deepest popup loses its selection.
    if (!L.levels.empty()) {
        Level& top = L.levels.back();
        const MenuItem* it = ItemAt(top.menu, top.sel);
        // An item that leads to a submenu keeps its highlight when the pointer leaves the menus.
        if (top.sel >= 0 && !(it && (it->flags & MF_POPUP)))
            SelectInLevel(L, L.levels.size() - 1, -1);
    }
}

void MouseDown(Loop& L, POINT p) {
    // Set before anything is selected, so that the WM_MENUSELECT messages of this press carry
    // MF_MOUSESELECT.
    L.buttonDown = true;
    L.dragged = false;
    Hit h = HitTest(L, p);
    if (h.level == -2) {
        L.done = true; // a click outside closes the menu
        return;
    }
    if (h.level == -1) {
        if (h.pos == L.barSel && (!L.levels.empty() || L.dropping)) {
            L.done = true; // a second click on the open item closes it
            return;
        }
        SelectBar(L, h.pos, true, false);
        return;
    }
    // A press in a popup only selects or opens; a command is chosen when the button comes up.
    MouseMove(L, p);
}

void MouseUp(Loop& L, POINT p) {
    bool wasDragged = L.dragged;
    L.buttonDown = false;
    L.dragged = false;
    Hit h = HitTest(L, p);
    if (h.level >= 0) {
        // On a grayed item or a separator Activate does nothing, and the menu stays open.
        if (h.pos >= 0) Activate(L, h.level, h.pos, false);
        return;
    }
    if (h.level == -1) {
        Menu* bar = PeekMenu(L.bar);
        // Letting go over a bar item with a popup leaves the popup open, so a plain click works as
        // well as a drag. Only a bar item that is itself a command acts here.
        if (bar && h.pos >= 0 && size_t(h.pos) < bar->items.size() &&
            !(bar->items[size_t(h.pos)].flags & MF_POPUP))
            Activate(L, -1, h.pos, false);
        return;
    }
    if (wasDragged) L.done = true; // dragged off the menu and let go
}

// ---- Keyboard ----------------------------------------------------------------------

void MoveBar(Loop& L, int step) {
    Menu* bar = PeekMenu(L.bar);
    if (!bar || bar->items.empty()) return;
    int n = int(bar->items.size());
    // Wraps at both ends: with four items, a step of -1 from item 0 gives (-1 + 4) % 4 = 3.
    int i = ((L.barSel + step) % n + n) % n;
    // Read before SelectBar closes the levels, so the neighbour drops down only if the bar was
    // already dropping.
    bool open = !L.levels.empty() || L.dropping;
    SelectBar(L, i, open, true);
}

void Mnemonic(Loop& L, char c) {
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 may
    // have.
    c = char(std::toupper(static_cast<unsigned char>(c)));
    HMENU menu = L.levels.empty() ? L.bar : L.levels.back().menu;
    Menu* m = PeekMenu(menu);
    if (!m) return;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!Selectable(it) || MnemonicOf(it.text) != c) continue;
        if (L.levels.empty()) {
            Activate(L, -1, int(i), true);
        } else {
            // Selected first, so that a grayed item with this letter is highlighted even though
            // Activate then refuses it.
            SelectInLevel(L, L.levels.size() - 1, int(i));
            Activate(L, int(L.levels.size()) - 1, int(i), true);
        }
        return;
    }
    // Nobody's mnemonic: the owner may know it (an MDI frame opens the child's
    // system menu on '-').
    UINT flags = (m->popup ? MF_POPUP : 0) | (m->system ? MF_SYSMENU : 0);
    LRESULT r = SendMessage(L.owner, WM_MENUCHAR, WPARAM(uint8_t(c)), MAKELPARAM(flags, menu));
    // The high word of the reply says what to do and the low word names an item: 0x00020003
    // activates item 3, a high word of 1 closes the menu.
    if (HIWORD(r) == 1) {
        L.done = true;
    } else if (HIWORD(r) == 2) {
        int pos = LOWORD(r);
        if (L.levels.empty())
            Activate(L, -1, pos, true);
        else
            Activate(L, int(L.levels.size()) - 1, pos, true);
    } else {
        MessageBeep(0);
    }
}

void KeyDown(Loop& L, WPARAM vk) {
    switch (vk) {
    case VK_MENU:
    case VK_F10:
        // The menu closes when the key comes up, so that its release does not
        // open the menu bar again.
        L.closeOnUp = vk;
        return;
    case VK_ESCAPE:
        if (L.levels.empty() && L.dropping && L.bar) {
            L.dropping = false; // off a grayed popup: the bar alone stays selected
        } else if (L.levels.empty()) {
            L.done = true;
        } else {
            // One press steps back one level. From a popup of the bar the first Escape leaves the
            // bar selected and the next ends the loop.
            CloseLevelsFrom(L, L.levels.size() - 1);
            if (L.levels.empty() && !L.bar) L.done = true;
            if (L.levels.empty() && L.bar) {
                L.dropping = false;
                RepaintBar(L.owner, L.barSel);
            }
        }
        return;
    case VK_LEFT:
        if (L.levels.size() > 1)
            CloseLevelsFrom(L, L.levels.size() - 1);
        else if (L.bar)
            MoveBar(L, -1);
        return;
    case VK_RIGHT:
        if (!L.levels.empty()) {
            Level& top = L.levels.back();
            const MenuItem* it = ItemAt(top.menu, top.sel);
            // A grayed submenu item also ends here: Activate does nothing and the bar does not
            // move on.
            if (it && (it->flags & MF_POPUP)) {
                Activate(L, int(L.levels.size()) - 1, top.sel, true);
                return;
            }
        }
        if (L.bar) MoveBar(L, 1);
        return;
    case VK_UP:
    case VK_DOWN: {
        if (L.levels.empty()) {
            if (L.bar && L.barSel >= 0) Activate(L, -1, L.barSel, true);
            return;
        }
        Level& top = L.levels.back();
        int step = vk == VK_DOWN ? 1 : -1;
        // With nothing selected Down starts at 0 and Up at -1, which FirstSelectable wraps round
        // to the last item.
        int from = top.sel < 0 ? (step > 0 ? 0 : -1) : top.sel + step;
        SelectInLevel(L, L.levels.size() - 1, FirstSelectable(top.menu, from, step));
        return;
    }
    case VK_RETURN:
        if (L.levels.empty()) {
            if (L.bar && L.barSel >= 0) Activate(L, -1, L.barSel, true);
        } else if (L.levels.back().sel >= 0) {
            Activate(L, int(L.levels.size()) - 1, L.levels.back().sel, true);
        }
        return;
    default: return;
    }
}

bool IsMouseMessage(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONDBLCLK);
}
bool IsKeyMessage(UINT m) {
    return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

POINT MessageScreenPoint(const MSG& msg) {
    // Non-client messages already carry screen coordinates; the others are relative to their
    // window and must be converted.
    if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCRBUTTONDBLCLK)
        return MakePointFromLong(DWORD(msg.lParam));
    POINT p = MakePointFromLong(DWORD(msg.lParam));
    if (msg.hwnd) ClientToScreen(msg.hwnd, &p);
    return p;
}

LoopScope::~LoopScope() {
    // RunLoop has normally closed the popups already; this serves the entry points that return
    // before reaching it.
    CloseLevelsFrom(loop_, 0);
    // Restored before the bar is repainted, so MenuBarSelection no longer reports an item of this
    // loop.
    g_loop = outer_;
    if (loop_.bar && IsWindow(loop_.owner)) RepaintBar(loop_.owner, -1);
}

void RunLoop(Loop& L) {
    HWND prevCapture = GetCapture();
    SetCapture(L.owner);
    while (!L.done) {
        MSG msg;
        if (!GetMessage(&msg, 0, 0, 0)) {
            // The quit message has been taken from the queue here, so it is posted again for the
            // program's own message loop.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (IsMouseMessage(msg.message)) {
            POINT p = MessageScreenPoint(msg);
            if (IconDoubleClick(L, msg, p)) {
                L.done = true;
                L.haveCmd = true;
                L.cmd = SC_RESTORE;
                L.cmdSystem = true;
                break;
            }
            switch (msg.message) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE: MouseMove(L, p); break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_NCLBUTTONDBLCLK:
            case WM_NCRBUTTONDOWN: MouseDown(L, p); break;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_NCLBUTTONUP:
            case WM_NCRBUTTONUP: MouseUp(L, p); break;
            default: break;
            }
        } else if (IsKeyMessage(msg.message)) {
            if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
                if (L.closeOnUp && msg.wParam == L.closeOnUp) L.done = true;
            } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                WPARAM vk = msg.wParam;
                // Any other key pressed while Alt or F10 is down cancels the closing, so Alt with
                // a letter does not shut the menu on release.
                if (vk != L.closeOnUp) L.closeOnUp = 0;
                if (vk == VK_MENU || vk == VK_F10 || vk == VK_ESCAPE || vk == VK_LEFT ||
                    vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_RETURN)
                    KeyDown(L, vk);
                else
                    TranslateMessage(&msg);
            } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
                Mnemonic(L, char(msg.wParam));
            }
        } else {
            // Other messages, such as paints and timers, go to their windows as usual, so the
            // program keeps running behind the menu.
            DispatchMessage(&msg);
        }
        // A handler may have destroyed the owner or taken the capture; without the capture the
        // loop would miss mouse input outside its windows, so it ends.
        if (!L.done && (!IsWindow(L.owner) || GetCapture() != L.owner)) L.done = true;
    }
    CloseLevelsFrom(L, 0);
    if (GetCapture() == L.owner) ReleaseCapture();
    if (prevCapture && IsWindow(prevCapture)) SetCapture(prevCapture);
    L.barSel = -1;
    if (IsWindow(L.owner)) {
        if (L.bar) RepaintBar(L.owner, -1);
        // Flags of 0xFFFF with no menu tell the owner that the menu has closed.
        SendMessage(L.owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        // Posted, not sent, so that the command is handled after the loop has returned and its
        // state is gone.
        if (L.haveCmd) PostMessage(L.owner, L.cmdSystem ? WM_SYSCOMMAND : WM_COMMAND, L.cmd, 0);
    }
}

} // namespace

// ---- Entry points ------------------------------------------------------------------

bool InMenuLoop() {
    return g_loop != nullptr;
}

void MenuLoopWindowGone(HWND hwnd) {
    if (Loop* L = g_loop) {
        if (L->owner == hwnd) {
            L->done = true;
            // A command already chosen is dropped, as there is no window left to receive it.
            L->haveCmd = false;
            L->owner = 0;
        }
        for (Level& lv : L->levels)
            if (lv.wnd == hwnd) lv.wnd = 0;
    }
}

void TrackMenuBarMouse(HWND hwnd, POINT ptScreen) {
    if (g_loop || !IsWindow(hwnd)) return;
    HMENU bar = GetMenu(hwnd);
    if (!bar || !PeekMenu(bar)) return;
    Loop L;
    // Declared after L and therefore destroyed before it, so the scope's destructor can still use
    // the loop.
    LoopScope scope(L);
    L.owner = hwnd;
    L.bar = bar;
    // The button is still down from the press that got here, so its release is handled as the end
    // of a click or drag.
    L.buttonDown = true;
    SendMessage(hwnd, WM_INITMENU, bar, 0);
    // The owner may have replaced or destroyed its menu during WM_INITMENU.
    if (GetMenu(hwnd) != bar || !PeekMenu(bar)) return;
    // The press that started us: open the item under it.
    std::vector<RECT> cells = BarItemScreenRects(hwnd);
    for (size_t i = 0; i < cells.size(); ++i)
        if (Inside(cells[i], ptScreen)) SelectBar(L, int(i), true, false);
    if (L.barSel < 0) return;
    RunLoop(L);
}

void TrackMenuBarKey(HWND hwnd, WPARAM key) {
    if (g_loop || !IsWindow(hwnd)) return;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // A child window has no menu bar; the menu slot holds its control id instead.
    HMENU bar = (style & WS_CHILD) ? HMENU(0) : GetMenu(hwnd);
    bool wantsSystem =
        key == ' ' || (key == '-' && (style & WS_CHILD)) || IsIconic(hwnd) || (!bar && key == 0);
    if (wantsSystem) {
        if (GetSystemMenu(hwnd, FALSE)) {
            RECT a = SystemMenuAnchor(hwnd);
            POINT p{a.left, a.bottom};
            if (IsIconic(hwnd)) p = POINT{a.left, a.top};
            TrackSystemMenu(hwnd, p);
        }
        return;
    }
    if (!bar || !PeekMenu(bar)) return;
    Loop L;
    LoopScope scope(L);
    L.owner = hwnd;
    L.bar = bar;
    SendMessage(hwnd, WM_INITMENU, bar, 0);
    if (GetMenu(hwnd) != bar || !PeekMenu(bar)) return;
    if (key == 0) {
        SelectBar(L, 0, false, false);
    } else {
        // Gives the loop a selected item while the letter is looked up; the levels are still
        // empty, so Mnemonic searches the bar.
        L.barSel = 0;
        Mnemonic(L, char(key));
        // No item of that letter: nothing stays selected.
        if (!L.done && L.levels.empty()) return;
    }
    // If the letter chose a command directly on the bar, done is already set: RunLoop skips its
    // message loop and goes on to post the command.
    RunLoop(L);
}

void RunPopupMenu(HWND owner, HMENU menu, POINT pt, bool system) {
    if (g_loop || !IsWindow(owner) || !PeekMenu(menu)) return;
    Loop L;
    LoopScope scope(L);
    L.owner = owner;
    L.system = system;
    SendMessage(owner, WM_INITMENU, menu, 0);
    if (!PeekMenu(menu)) return;
    // With the button held the user is dragging, so no item is selected in advance; otherwise the
    // first selectable one is.
    L.buttonDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    if (system && IsIconic(owner) && !L.buttonDown) {
        L.iconClick = true;
        L.clickTime = GetMessageTime();
        DWORD pos = GetMessagePos();
        // The signed casts keep positions left of or above the screen's origin negative.
        L.clickPos = POINT{int16_t(LOWORD(pos)), int16_t(HIWORD(pos))};
    }
    // yAbove equals y, so a menu that does not fit below the point ends at it: 130 high at y = 420
    // on a 480 high screen, it opens at 290.
    OpenLevel(L, menu, 0, pt.x, pt.y, pt.y, !L.buttonDown);
    // The owner destroyed the menu or itself while the popup was being opened.
    if (L.levels.empty()) return;
    RunLoop(L);
}

void TrackSystemMenu(HWND hwnd, POINT pt) {
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    if (!sys) return;
    RunPopupMenu(hwnd, sys, pt, true);
}

// Outermost popup first; an entry is 0 when that level has no window.
std::vector<HWND> OpenMenuPopups() {
    std::vector<HWND> out;
    if (g_loop)
        for (const Level& lv : g_loop->levels)
            out.push_back(lv.wnd);
    return out;
}

RECT PopupItemScreenRect(HWND popup, int pos) {
    if (g_loop)
        for (const Level& lv : g_loop->levels)
            if (lv.wnd == popup && pos >= 0 && size_t(pos) < lv.cells.size()) {
                // Cells are relative to the popup, so its screen position is added.
                RECT r = lv.cells[size_t(pos)];
                OffsetRect(&r, lv.rc.left, lv.rc.top);
                return r;
            }
    return RECT{};
}

HMENU PopupMenuOf(HWND popup) {
    if (g_loop)
        for (const Level& lv : g_loop->levels)
            if (lv.wnd == popup) return lv.menu;
    return 0;
}

int PopupSelection(HWND popup) {
    if (g_loop)
        for (const Level& lv : g_loop->levels)
            if (lv.wnd == popup) return lv.sel;
    return -1;
}

int MenuBarSelection(HWND hwnd) {
    return BarSelFor(hwnd);
}

} // namespace vst::user
