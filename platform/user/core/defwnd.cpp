// DefWindowProc: the default answer to every message, with the platform's own
// non-client behaviour: hit-testing, moving by the caption, sizing by the frame,
// the minimize and maximize buttons, the system-menu box and the menu bar
// (through the menus' hooks), the keyboard's Alt and F10, desktop and
// MDI icons (a click opens the system menu, a double click restores).
#include "gdi/gdi_internal.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vst::user {

namespace {

// Waits for the next mouse message while the window holds the capture; false
// when the window died or WM_QUIT arrived.
bool NextMouse(HWND hwnd, MSG& m) {
    for (;;) {
        if (!IsWindow(hwnd)) return false;
        if (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return true;
        if (PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return false;
        WaitMessage();
    }
}

Window* Parent(Window* w) {
    return PeekWnd(w->parent);
}

// The screen rectangle of a window in its parent's client coordinates.
Rect ToParent(Window* w, const Rect& screen) {
    if (!w->parent) return screen;
    Point o = ClientOrigin(Parent(w));
    return screen.offset(-o.x, -o.y);
}

// The outline that follows the pointer while a window moves or sizes: a frame
// of inverted strips on the screen, as thick as a sizing border (one pixel for
// other windows), clipped to the parent's client area for a child. It lives on
// one screen DC, so nothing of it outlasts the loop.
class DragOutline {
  public:
    explicit DragOutline(Window* w) : hdc_(GetDC(0)) {
        thick_ = (w->style & WS_THICKFRAME) ? std::max(1, GetSystemMetrics(SM_CXFRAME)) : 1;
        clip_ = Parent(w) ? ClientScreenRect(Parent(w))
                          : Rect{0, 0, WindowManager().screen.width, WindowManager().screen.height};
    }
    ~DragOutline() {
        show(Rect{});
        ReleaseDC(0, hdc_);
    }
    DragOutline(const DragOutline&) = delete;
    DragOutline& operator=(const DragOutline&) = delete;

    void show(const Rect& r) {
        if (r == shown_) return;
        invert(shown_);
        invert(r);
        shown_ = r;
    }

  private:
    void invert(const Rect& r) {
        if (r.empty()) return;
        int t = std::min({thick_, r.width() / 2, r.height() / 2});
        if (t <= 0) t = 1;
        const Rect strips[] = {
            Rect{r.left, r.top, r.right, r.top + t},
            Rect{r.left, r.bottom - t, r.right, r.bottom},
            Rect{r.left, r.top + t, r.left + t, r.bottom - t},
            Rect{r.right - t, r.top + t, r.right, r.bottom - t},
        };
        for (const Rect& strip : strips) {
            Rect c = strip.intersect(clip_);
            if (!c.empty()) PatBlt(hdc_, c.left, c.top, c.width(), c.height(), DSTINVERT);
        }
    }
    HDC hdc_;
    int thick_ = 1;
    Rect clip_;
    Rect shown_;
};

// The next mouse or key message while the window holds the capture; false
// when the window died or WM_QUIT arrived.
bool NextMouseOrKey(HWND hwnd, MSG& m) {
    for (;;) {
        if (!IsWindow(hwnd)) return false;
        if (PeekMessage(&m, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) return true;
        if (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return true;
        if (PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return false;
        WaitMessage();
    }
}

// The rectangle `orig` moved (HTCAPTION) or sized by the edges of `ht` by (dx, dy),
// no smaller than minW x minH.
Rect TrackedRect(const Rect& orig, int ht, int dx, int dy, int minW, int minH) {
    Rect r = orig;
    if (ht == HTCAPTION) return orig.offset(dx, dy);
    bool left = ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT;
    bool right = ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT;
    bool top = ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT;
    bool bottom = ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT;
    if (left) r.left = std::min(orig.left + dx, orig.right - minW);
    if (right) r.right = std::max(orig.right + dx, orig.left + minW);
    if (top) r.top = std::min(orig.top + dy, orig.bottom - minH);
    if (bottom) r.bottom = std::max(orig.bottom + dy, orig.top + minH);
    return r;
}

// The edges an arrow key adds to those being sized from the keyboard.
int EdgesWithArrow(int ht, UINT vk) {
    bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
    bool left = ht == HTLEFT || ht == HTTOPLEFT || ht == HTBOTTOMLEFT;
    bool right = ht == HTRIGHT || ht == HTTOPRIGHT || ht == HTBOTTOMRIGHT;
    bool top = ht == HTTOP || ht == HTTOPLEFT || ht == HTTOPRIGHT;
    bool bottom = ht == HTBOTTOM || ht == HTBOTTOMLEFT || ht == HTBOTTOMRIGHT;
    if (horizontal && !left && !right) (vk == VK_LEFT ? left : right) = true;
    if (!horizontal && !top && !bottom) (vk == VK_UP ? top : bottom) = true;
    if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    return left ? HTLEFT : HTRIGHT;
}

// Moves (HTCAPTION) or sizes (the HT code of an edge or corner) a window: an
// outline follows the pointer and the window goes there once, at the release.
// A right press or Esc puts everything back. `fromMenu`: chosen from the system
// menu, with no button held: the outline follows the pointer until the next
// press or release, the arrow keys move it in steps (for Size the first arrows
// pick the edges to move) and Enter accepts.
void MoveSizeLoop(HWND hwnd, int ht, Point start, bool fromMenu = false) {
    Window* w = PeekWnd(hwnd);
    if (!w) return;
    if ((w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) return;
    Rect orig = ScreenRect(w);
    int minW = GetSystemMetrics(SM_CXMINTRACK), minH = GetSystemMetrics(SM_CYMINTRACK);
    if (ht != HTCAPTION) {
        // The window may ask for a larger smallest size.
        MINMAXINFO mmi{};
        mmi.ptMinTrackSize = POINT{int16_t(minW), int16_t(minH)};
        mmi.ptMaxTrackSize = POINT{int16_t(WindowManager().screen.width + 8),
                                   int16_t(WindowManager().screen.height + 8)};
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
        if (!(w = PeekWnd(hwnd))) return;
        minW = std::max(1, int(mmi.ptMinTrackSize.x));
        minH = std::max(1, int(mmi.ptMinTrackSize.y));
    }
    constexpr int kKeyStep = 8;
    bool keyEdges = fromMenu && ht != HTCAPTION; // Size: the first arrows choose the edges
    bool edgesChosen = false;
    HWND oldCapture = SetCapture(hwnd);
    Rect r = orig;
    bool accept = false;
    {
        DragOutline outline(w);
        outline.show(r);
        Point cur = start;
        MSG m;
        while (NextMouseOrKey(hwnd, m)) {
            bool done = false, cancel = false;
            if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
                UINT vk = m.wParam;
                if (vk == VK_RETURN) {
                    accept = true;
                    done = true;
                } else if (vk == VK_ESCAPE) {
                    done = cancel = true;
                } else if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN) {
                    if (keyEdges) {
                        int edges = EdgesWithArrow(edgesChosen ? ht : 0, vk);
                        if (!edgesChosen || edges != ht) {
                            // A new edge starts from where the outline is now.
                            orig = r;
                            start = cur;
                            ht = edges;
                            edgesChosen = true;
                        }
                    }
                    cur.x += vk == VK_LEFT ? -kKeyStep : vk == VK_RIGHT ? kKeyStep : 0;
                    cur.y += vk == VK_UP ? -kKeyStep : vk == VK_DOWN ? kKeyStep : 0;
                    SetCursorPos(cur.x, cur.y);
                }
            } else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
                cur = Point{m.pt.x, m.pt.y};
                if (m.message == WM_RBUTTONDOWN) {
                    done = cancel = true;
                } else if (m.message == WM_LBUTTONUP || (fromMenu && m.message == WM_LBUTTONDOWN)) {
                    accept = true;
                    done = true;
                }
            }
            if (cancel) break;
            r = TrackedRect(orig, ht, cur.x - start.x, cur.y - start.y, minW, minH);
            outline.show(r);
            if (done) break;
        }
    }
    if (WindowManager().capture == hwnd) ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (!accept || !(w = PeekWnd(hwnd)) || r == ScreenRect(w)) return;
    Rect pr = ToParent(w, r);
    SetWindowPos(hwnd, 0, pr.left, pr.top, pr.width(), pr.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A press on a minimized window: a drag moves the icon, a click opens its
// system menu, unless the press is the first of a double click (then the
// queued second press restores it through WM_NCLBUTTONDBLCLK).
void IconPress(HWND hwnd, Point start) {
    Window* w = PeekWnd(hwnd);
    if (!w) return;
    Rect orig = ScreenRect(w);
    bool dragging = false;
    HWND oldCapture = SetCapture(hwnd);
    MSG m;
    while (NextMouse(hwnd, m)) {
        Point p{m.pt.x, m.pt.y};
        int dx = p.x - start.x, dy = p.y - start.y;
        if (std::abs(dx) > GetSystemMetrics(SM_CXDOUBLECLK) ||
            std::abs(dy) > GetSystemMetrics(SM_CYDOUBLECLK))
            dragging = true;
        if (dragging && (w = PeekWnd(hwnd))) {
            Rect pr = ToParent(w, orig.offset(dx, dy));
            SetWindowPos(hwnd, 0, pr.left, pr.top, 0, 0,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
        }
        if (m.message == WM_LBUTTONUP) break;
    }
    if (WindowManager().capture == hwnd) ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    if (dragging || !IsWindow(hwnd)) return;
    // A second press already waiting makes a double click.
    for (const display::Event& ev : WindowManager().input) {
        if (ev.type == display::EventType::ButtonDown && ev.button == 1 &&
            ev.time - WindowManager().lastClickTime <= 500 &&
            std::abs(ev.pos.x - WindowManager().lastClickPos.x) <=
                GetSystemMetrics(SM_CXDOUBLECLK) &&
            std::abs(ev.pos.y - WindowManager().lastClickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK))
            return;
        if (ev.type == display::EventType::ButtonDown) break;
    }
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, MAKELPARAM(start.x, start.y));
}

// The minimize and maximize buttons act on release inside them.
bool ButtonPress(HWND hwnd, int ht) {
    HWND oldCapture = SetCapture(hwnd);
    MSG m;
    bool inside = false;
    while (NextMouse(hwnd, m)) {
        if (m.message != WM_LBUTTONUP) continue;
        Window* w = PeekWnd(hwnd);
        inside = w && NcHitTest(w, Point{m.pt.x, m.pt.y}) == ht;
        break;
    }
    if (WindowManager().capture == hwnd) ReleaseCapture();
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    return inside;
}

HWND RootOf(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    Window* t = TopOf(w);
    return t ? t->hwnd : hwnd;
}

void OpenSystemMenu(HWND hwnd) {
    RECT a = SystemMenuAnchor(hwnd);
    Window* w = PeekWnd(hwnd);
    POINT pt{a.left, (w && (w->style & WS_MINIMIZE)) ? a.top : a.bottom};
    if (auto f = UpperParts().trackSystemMenu) f(hwnd, pt);
}

LRESULT SysCommand(HWND hwnd, Window* w, WPARAM wp, LPARAM lp) {
    Point pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    switch (wp & 0xFFF0) {
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE:
        if ((w->style & WS_MINIMIZE) && !SendMessage(hwnd, WM_QUERYOPEN, 0, 0)) return 0;
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    case SC_CLOSE:
        if (w->cls->wc.style & CS_NOCLOSE) return 0;
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MOVE:
        if ((wp & 0x0F) == HTCAPTION)
            MoveSizeLoop(hwnd, HTCAPTION, pt);
        else if (!(w->style & WS_MINIMIZE))
            MoveSizeLoop(hwnd, HTCAPTION, WindowManager().cursorPos, true);
        return 0;
    case SC_SIZE:
        if ((wp & 0x0F) >= 1 && (wp & 0x0F) <= 8)
            MoveSizeLoop(hwnd, int(HTLEFT + (wp & 0x0F) - 1), pt);
        else if (!(w->style & WS_MINIMIZE))
            MoveSizeLoop(hwnd, HTBOTTOMRIGHT, WindowManager().cursorPos, true);
        return 0;
    case SC_KEYMENU:
        if (lp == ' ')
            OpenSystemMenu(hwnd);
        else if (auto f = UpperParts().trackMenuBarKey)
            f(hwnd, WPARAM(lp));
        return 0;
    case SC_MOUSEMENU:
        if ((wp & 0x0F) == HTSYSMENU)
            OpenSystemMenu(hwnd);
        else if (auto f = UpperParts().trackMenuBarMouse)
            f(hwnd, POINT{int16_t(pt.x), int16_t(pt.y)});
        return 0;
    case SC_VSCROLL: ScrollBarTrack(w, SB_VERT, pt); return 0;
    case SC_HSCROLL: ScrollBarTrack(w, SB_HORZ, pt); return 0;
    default: return 0;
    }
}

LRESULT NcButtonDown(HWND hwnd, Window* w, WPARAM ht, LPARAM lp) {
    Point pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    switch (ht) {
    case HTCAPTION:
        if (w->style & WS_MINIMIZE)
            IconPress(hwnd, pt);
        else
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
        return 0;
    case HTSYSMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lp); return 0;
    case HTMENU: SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | HTMENU, lp); return 0;
    case HTMINBUTTON:
        if (ButtonPress(hwnd, HTMINBUTTON)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp);
        return 0;
    case HTMAXBUTTON:
        if (ButtonPress(hwnd, HTMAXBUTTON))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
    case HTVSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_VSCROLL | HTVSCROLL, lp); return 0;
    case HTHSCROLL: SendMessage(hwnd, WM_SYSCOMMAND, SC_HSCROLL | HTHSCROLL, lp); return 0;
    default:
        if (ht >= HTLEFT && ht <= HTBOTTOMRIGHT)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (ht - HTLEFT + 1), lp);
        return 0;
    }
}

HCURSOR SizeCursor(int ht) {
    switch (ht) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(0, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(0, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursor(0, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(0, IDC_SIZENESW);
    default: return LoadCursor(0, IDC_ARROW);
    }
}

void PaintIconic(HWND hwnd, Window* w) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (hdc && w->cls->wc.hIcon) DrawIcon(hdc, 0, 0, w->cls->wc.hIcon);
    EndPaint(hwnd, &ps);
}

// ---- One routine per message -------------------------------------------------------

// The window's text and its scroll bars as the creation asks.
LRESULT NcCreate(Window* w, LPARAM lParam) {
    auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
    if (w->style & WS_HSCROLL) w->hbar = ScrollInfo{0, 100, 0, true};
    if (w->style & WS_VSCROLL) w->vbar = ScrollInfo{0, 100, 0, true};
    return TRUE;
}

LRESULT NcCalcSize(Window* w, LPARAM lParam) {
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (r) *r = ToRECT(CalcClientRect(w, FromRECT(*r)));
    return 0;
}

LRESULT NcHitTestAt(Window* w, LPARAM lParam) {
    return NcHitTest(w, Point{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))});
}

LRESULT NcPaint(Window* w) {
    PaintNonClient(w);
    return 0;
}

// The caption is drawn active or inactive; an icon's title follows.
LRESULT NcActivate(Window* w, WPARAM active) {
    w->ncActive = active != 0;
    if (IsReallyVisible(w)) PaintNonClient(w);
    if (w->iconTitle) InvalidateRect(w->iconTitle, nullptr, TRUE); // its highlight follows
    return TRUE;
}

// A window made active takes the focus, unless it is an icon.
LRESULT ActivateFocus(HWND hwnd, Window* w, WPARAM wParam) {
    if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
    return 0;
}

// The new text goes to the surface's title, a desktop icon's size and the icon's
// title; the caption is drawn again.
LRESULT StoreText(Window* w, LPARAM lParam) {
    auto* t = reinterpret_cast<const char*>(lParam);
    w->text = t ? t : "";
    if (IsTop(w) && w->surface) display::CurrentBackend().setSurfaceTitle(w->surface, w->text);
    if (IsTop(w) && (w->style & WS_MINIMIZE)) {
        Rect rs = DesktopIconSurfaceRect(w, Point{w->rc.left, w->rc.top});
        if (!(rs == w->rcSurface)) {
            w->rcSurface = rs;
            ResizeSurface(w);
        }
    }
    w->ncDirty = true;
    if (w->iconTitle) SetWindowText(w->iconTitle, w->text.c_str());
    return TRUE;
}

LRESULT CopyText(Window* w, WPARAM cb, LPARAM lParam) {
    auto* buf = reinterpret_cast<char*>(lParam);
    if (!buf || cb == 0) return 0;
    size_t n = std::min(w->text.size(), size_t(cb - 1));
    std::memcpy(buf, w->text.data(), n);
    buf[n] = 0;
    return LRESULT(n);
}

LRESULT TextLength(Window* w) {
    return LRESULT(w->text.size());
}

// An icon shows its class's icon; any other window only validates.
LRESULT Paint(HWND hwnd, Window* w) {
    if (w->style & WS_MINIMIZE) {
        PaintIconic(hwnd, w);
        return 0;
    }
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

// The client area in the class's background brush.
LRESULT EraseBackground(Window* w, WPARAM hdc) {
    HBRUSH b = w->cls->wc.hbrBackground;
    if (!b || !hdc) return 0;
    EraseBrush eb(b);
    if (!eb.brush) return 0;
    RECT rc = ToRECT(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
    FillRect(HDC(hdc), &rc, eb.brush);
    return 1;
}

// An icon's background is its parent's (the desktop's for a top-level icon).
LRESULT EraseIconBackground(Window* w, WPARAM hdc) {
    Window* p = PeekWnd(w->parent);
    HBRUSH b = p ? p->cls->wc.hbrBackground : HBRUSH(COLOR_BACKGROUND + 1);
    if (!b) b = HBRUSH(COLOR_APPWORKSPACE + 1);
    EraseBrush eb(b);
    if (!eb.brush || !hdc) return 0;
    RECT rc = ToRECT(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
    FillRect(HDC(hdc), &rc, eb.brush);
    return 1;
}

// The parent of a child chooses first; then the class's cursor in the client
// area, a sizing cursor on the frame.
LRESULT ChooseCursor(HWND hwnd, Window* w, WPARAM wParam, LPARAM lParam) {
    if ((w->style & WS_CHILD) && w->parent)
        if (SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    int ht = int16_t(LOWORD(lParam));
    if (ht == HTERROR) return FALSE; // a press on a disabled window: nothing happens
    if (ht == HTCLIENT) {
        if (HWND(wParam) != hwnd) return FALSE;
        if (w->cls->wc.hCursor) {
            SetCursor(w->cls->wc.hCursor);
            return TRUE;
        }
        return FALSE;
    }
    if (HWND(wParam) != hwnd) return FALSE;
    SetCursor(SizeCursor(ht));
    return TRUE;
}

// A child asks its parent first.
LRESULT MouseActivate(Window* w, WPARAM wParam, LPARAM lParam) {
    if ((w->style & WS_CHILD) && w->parent) {
        LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
    }
    return MA_ACTIVATE;
}

// Window colours; scroll bars in the scroll bar colour.
LRESULT CtlColors(WPARAM wParam, LPARAM lParam) {
    HDC hdc = HDC(wParam);
    int type = HIWORD(lParam);
    if (type == CTLCOLOR_SCROLLBAR) {
        SetBkColor(hdc, GetSysColor(COLOR_SCROLLBAR));
        return GetStockObject(LTGRAY_BRUSH);
    }
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    return GetStockObject(WHITE_BRUSH);
}

LRESULT Close(HWND hwnd) {
    DestroyWindow(hwnd);
    return 0;
}

// A double click on the caption maximizes or restores, on the system-menu box
// closes; elsewhere it is a press.
LRESULT NcDoubleClick(HWND hwnd, Window* w, WPARAM ht, LPARAM lParam) {
    if (ht == HTCAPTION) {
        if (w->style & WS_MINIMIZE)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (w->style & WS_MAXIMIZEBOX)
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    }
    if (ht == HTSYSMENU) {
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
        return 0;
    }
    return NcButtonDown(hwnd, w, ht, lParam);
}

// Alt+F4 closes the top-level window; F10 pressed may open the menu bar on
// its release.
LRESULT SysKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam) {
    if (vk == VK_F4 && (lParam & (LPARAM(1) << 29)))
        SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
    if (vk == VK_F10) WindowManager().altAlone = true;
    return 0;
}

// Alt or F10 released alone opens the menu bar.
LRESULT SysKeyUp(HWND hwnd, WPARAM vk) {
    if ((vk == VK_MENU || vk == VK_F10) && WindowManager().altAlone) {
        WindowManager().altAlone = false;
        SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
    }
    return 0;
}

// A character typed with Alt picks from the menu bar (or, a space, opens the
// system menu).
LRESULT SysChar(HWND hwnd, WPARAM ch, LPARAM lParam) {
    if (!(lParam & (LPARAM(1) << 29))) return 0; // no Alt: nothing to do
    if (ch == VK_TAB || ch == VK_ESCAPE || ch == VK_RETURN) return 0;
    WindowManager().altAlone = false;
    SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(ch));
    return 0;
}

LRESULT CancelMode(HWND hwnd) {
    if (WindowManager().capture == hwnd) ReleaseCapture();
    return 0;
}

} // namespace
} // namespace vst::user

using namespace vst;
using namespace vst::user;

RECT vst::user::SystemMenuAnchor(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!w) return RECT{};
    if (w->style & WS_MINIMIZE) return ToRECT(ScreenRect(w));
    Rect box = SysBoxRect(w);
    if (box.empty()) box = Rect{0, 0, 0, 0};
    Point o = WindowOrigin(w);
    return ToRECT(box.offset(o.x, o.y));
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Wnd(hwnd, "DefWindowProc");
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return NcCreate(w, lParam);
    case WM_NCCALCSIZE: return NcCalcSize(w, lParam);
    case WM_NCHITTEST: return NcHitTestAt(w, lParam);
    case WM_NCPAINT: return NcPaint(w);
    case WM_NCACTIVATE: return NcActivate(w, wParam);
    case WM_ACTIVATE: return ActivateFocus(hwnd, w, wParam);
    case WM_SETTEXT: return StoreText(w, lParam);
    case WM_GETTEXT: return CopyText(w, wParam, lParam);
    case WM_GETTEXTLENGTH: return TextLength(w);
    case WM_PAINT:
    case WM_PAINTICON: return Paint(hwnd, w);
    case WM_ERASEBKGND: return EraseBackground(w, wParam);
    case WM_ICONERASEBKGND: return EraseIconBackground(w, wParam);
    case WM_SETCURSOR: return ChooseCursor(hwnd, w, wParam, lParam);
    case WM_MOUSEACTIVATE: return MouseActivate(w, wParam, lParam);
    case WM_CTLCOLOR: return CtlColors(wParam, lParam);
    case WM_CLOSE: return Close(hwnd);
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION: return TRUE;
    case WM_SYSCOMMAND: return SysCommand(hwnd, w, wParam, lParam);
    case WM_NCLBUTTONDOWN: return NcButtonDown(hwnd, w, wParam, lParam);
    case WM_NCLBUTTONDBLCLK: return NcDoubleClick(hwnd, w, wParam, lParam);
    case WM_SYSKEYDOWN: return SysKeyDown(hwnd, wParam, lParam);
    case WM_SYSKEYUP: return SysKeyUp(hwnd, wParam);
    case WM_SYSCHAR: return SysChar(hwnd, wParam, lParam);
    case WM_CANCELMODE: return CancelMode(hwnd);
    default: return 0;
    }
}
