// The menu bar and the look of menu items: an item's text split at its mnemonic
// and accelerator, labels and the pictures of a maximized MDI child drawn, the bar
// laid out (it wraps) and painted in a window's non-client area, and what the
// window manager asks of the bar (its height and its paint, through the core's
// table of upward calls, core/upcalls.h). The popups of the menu loop
// (menu_track.cpp) draw their items with the same look.
#include "user/core/draw31.h"
#include "user/menus/menu_internal.h"
#include "user/menus/menu_look.h"
#include "user/core/rect_util.h"
#include <algorithm>

namespace vst::user {

Menu* PeekMenu(HMENU h) {
    return static_cast<Menu*>(HandleSpace::Get().peek(HandleKind::Menu, h));
}

// ---- Text of items ------------------------------------------------------------

ItemText SplitText(const std::string& text) {
    ItemText t;
    std::string main = text, accel;
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
        main = text.substr(0, tab);
        t.accel = text.substr(tab + 1);
    }
    for (size_t i = 0; i < main.size(); ++i) {
        if (main[i] == '&' && i + 1 < main.size()) {
            if (main[i + 1] != '&' && t.mnemonicPos < 0) t.mnemonicPos = int(t.label.size());
            ++i;
        }
        t.label += main[i];
    }
    return t;
}

int CharWidth(HDC hdc) {
    TEXTMETRIC tm{};
    if (hdc && GetTextMetrics(hdc, &tm) && tm.tmAveCharWidth > 0) return tm.tmAveCharWidth;
    return 8;
}

int TextHeight(HDC hdc) {
    TEXTMETRIC tm{};
    if (hdc && GetTextMetrics(hdc, &tm) && tm.tmHeight > 0) return tm.tmHeight;
    return 16;
}

int MenuRowHeight() {
    int h = GetSystemMetrics(SM_CYMENU);
    return h > 0 ? h : 18;
}

int PictureWidth() {
    int w = GetSystemMetrics(SM_CXSIZE);
    return w > 0 ? w : 18;
}

// Draws a label with its mnemonic underlined, in the DC's text colour.
void DrawLabel(HDC hdc, int x, int y, const ItemText& t, COLORREF color) {
    SetTextColor(hdc, color);
    SetBkMode(hdc, TRANSPARENT);
    if (!t.label.empty()) TextOut(hdc, x, y, t.label.c_str(), int(t.label.size()));
    if (t.mnemonicPos >= 0) {
        int ux = x + TextWidth(hdc, t.label.substr(0, size_t(t.mnemonicPos)));
        int uw = TextWidth(hdc, t.label.substr(size_t(t.mnemonicPos), 1));
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        int uy = y + (tm.tmAscent > 0 ? tm.tmAscent + 1 : 14);
        FillSolid(hdc, MkRect(ux, uy, ux + uw, uy + 1), color);
    }
}

// ---- The menu bar -----------------------------------------------------------------

// Item cells of a bar `cxBar` wide, relative to the bar's top-left corner.
std::vector<RECT> LayoutBar(HMENU bar, int cxBar, HDC hdc) {
    std::vector<RECT> cells;
    Menu* m = PeekMenu(bar);
    if (!m) return cells;
    int gap = CharWidth(hdc);
    int rowH = MenuRowHeight();
    int x = 0, y = 0;
    size_t helpFrom = m->items.size();
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if ((it.flags & MF_HELP) && helpFrom == m->items.size()) helpFrom = i;
        int w = it.picture != MenuPicture::None
                    ? PictureWidth()
                    : TextWidth(hdc, SplitText(it.text).label) + 2 * gap;
        if (x > 0 && (x + w > cxBar || (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)))) {
            x = 0;
            y += rowH;
        }
        cells.push_back(MkRect(x, y, x + w, y + rowH));
        x += w;
    }
    // Items from the first MF_HELP one on sit at the right end of their row.
    if (helpFrom < cells.size()) {
        int shift = cxBar - cells.back().right;
        if (shift > 0)
            for (size_t i = helpFrom; i < cells.size(); ++i)
                if (cells[i].top == cells.back().top) OffsetRect(&cells[i], shift, 0);
    }
    return cells;
}

void DrawPicture(HDC hdc, const RECT& rc, const MenuItem& it) {
    // The system-menu box of a maximized child: a gray box with a white bar; its
    // restore button: a gray button with two small arrows.
    RECT box = rc;
    InflateRect(&box, -1, -1);
    FillSolid(hdc, box, GetSysColor(COLOR_BTNFACE));
    FrameSolid(hdc, box, GetSysColor(COLOR_WINDOWFRAME));
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    if (it.picture == MenuPicture::ChildSysBox) {
        RECT bar = MkRect(box.left + 3, cy - 1, box.right - 3, cy + 2);
        FillSolid(hdc, bar, RGB(255, 255, 255));
        RECT edge = MkRect(bar.left, bar.bottom, bar.right, bar.bottom + 1);
        FillSolid(hdc, edge, RGB(0, 0, 0));
    } else {
        for (int i = 0; i < 4; ++i) {
            RECT up = MkRect(cx - i, cy - 6 + i, cx + i + 1, cy - 5 + i);
            RECT dn = MkRect(cx - i, cy + 5 - i, cx + i + 1, cy + 6 - i);
            FillSolid(hdc, up, RGB(0, 0, 0));
            FillSolid(hdc, dn, RGB(0, 0, 0));
        }
    }
}

bool ItemEnabled(const MenuItem& it) {
    return !(it.flags & (MF_GRAYED | MF_DISABLED));
}

int LayoutBarHeight(HWND hwnd, int cxBar) {
    HMENU bar = GetMenu(hwnd);
    if (!bar) return 0;
    MeasureDc mdc;
    std::vector<RECT> cells = LayoutBar(bar, std::max(cxBar, 1), mdc.get());
    int rows = cells.empty() ? MenuRowHeight() : cells.back().bottom;
    return rows + 1; // and the line under the bar
}

void DrawBar(HWND hwnd, HDC hdc, const RECT& rcBar, int selected) {
    WindowMenus* st = StateOf<WindowMenus>(hwnd);
    if (!st) st = MakeState<WindowMenus>(hwnd);
    if (st) st->barRect = rcBar;
    if (selected == -2) selected = MenuBarSelection(hwnd);
    HMENU bar = GetMenu(hwnd);
    Menu* m = PeekMenu(bar);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    FillSolid(hdc, rcBar, GetSysColor(COLOR_MENU));
    RECT line = MkRect(rcBar.left, rcBar.bottom - 1, rcBar.right, rcBar.bottom);
    FillSolid(hdc, line, GetSysColor(COLOR_WINDOWFRAME));
    if (m) {
        std::vector<RECT> cells = LayoutBar(bar, rcBar.right - rcBar.left, hdc);
        int gap = CharWidth(hdc), th = TextHeight(hdc);
        for (size_t i = 0; i < m->items.size() && i < cells.size(); ++i) {
            const MenuItem& it = m->items[i];
            RECT c = cells[i];
            OffsetRect(&c, rcBar.left, rcBar.top);
            if (it.picture != MenuPicture::None) {
                DrawPicture(hdc, c, it);
            } else {
                COLORREF col =
                    ItemEnabled(it) ? GetSysColor(COLOR_MENUTEXT) : GetSysColor(COLOR_GRAYTEXT);
                DrawLabel(hdc, c.left + gap, c.top + (c.bottom - c.top - th) / 2,
                          SplitText(it.text), col);
            }
            if (int(i) == selected || (it.flags & MF_HILITE)) InvertRect(hdc, &c);
        }
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

RECT LastBarRect(HWND hwnd) {
    const WindowMenus* st = StateOf<WindowMenus>(hwnd);
    return st ? st->barRect : RECT{};
}

std::vector<RECT> BarItemScreenRects(HWND hwnd) {
    std::vector<RECT> out;
    HMENU bar = GetMenu(hwnd);
    if (!bar || !IsWindow(hwnd)) return out;
    RECT rcBar = LastBarRect(hwnd);
    RECT win;
    GetWindowRect(hwnd, &win);
    int ox, oy, cx;
    if (rcBar.right > rcBar.left) {
        ox = win.left + rcBar.left;
        oy = win.top + rcBar.top;
        cx = rcBar.right - rcBar.left;
    } else {
        // Never painted yet: the bar lies right above the client area.
        POINT p{0, 0};
        ClientToScreen(hwnd, &p);
        RECT client;
        GetClientRect(hwnd, &client);
        cx = client.right;
        int h = LayoutBarHeight(hwnd, cx);
        ox = p.x;
        oy = p.y - h;
    }
    MeasureDc mdc;
    out = LayoutBar(bar, cx, mdc.get());
    for (RECT& r : out)
        OffsetRect(&r, ox, oy);
    return out;
}

void RepaintBar(HWND hwnd, int selected) {
    RECT rc = LastBarRect(hwnd);
    if (rc.right <= rc.left || !IsWindow(hwnd)) return;
    HDC hdc = GetWindowDC(hwnd);
    if (!hdc) return;
    DrawBar(hwnd, hdc, rc, selected);
    ReleaseDC(hwnd, hdc);
}

// ---- What the window manager asks of the menu bar ---------------------------------

int MenuBarHeight(HWND hwnd, int cxWindow) {
    if (!IsWindow(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return 0;
    if (!GetMenu(hwnd)) return 0;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    int frame = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
                : (style & WS_DLGFRAME) ? GetSystemMetrics(SM_CXDLGFRAME)
                : (style & WS_BORDER)   ? GetSystemMetrics(SM_CXBORDER)
                                        : 0;
    return LayoutBarHeight(hwnd, cxWindow - 2 * frame);
}

void PaintMenuBar(HWND hwnd, HDC hdcWindow, const RECT& rcBar) {
    DrawBar(hwnd, hdcWindow, rcBar, -2);
}

} // namespace vst::user
