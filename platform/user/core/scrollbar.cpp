// The window scroll bars (WS_HSCROLL / WS_VSCROLL) of the non-client area:
// ranges and positions. A range of 0 to 0 hides a bar, any other range shows
// it; showing or hiding changes the client area and sends WM_SIZE at once,
// nested inside the call. A maximum below the minimum means "no scrolling in
// that direction": the range is kept as min..min and the bar is hidden, so the
// client area is the whole window and no position beyond the minimum exists.
// SB_CTL calls go to the scroll-bar control as its SBM messages.
#include "user/core/user_internal.h"
#include <algorithm>

namespace {
// The scroll-bar control's messages (the control class answers them).
constexpr UINT kSbmSetPos = 0x00E0; // wParam pos, lParam redraw; the previous position
constexpr UINT kSbmGetPos = 0x00E1;
constexpr UINT kSbmSetRange = 0x00E2; // wParam min, lParam MAKELONG(max, redraw)
constexpr UINT kSbmGetRange = 0x00E3; // MAKELONG(min, max)
} // namespace

namespace vst::user {

static ScrollInfo* Bar(Window* w, int bar) {
    if (bar == SB_HORZ) return &w->hbar;
    if (bar == SB_VERT) return &w->vbar;
    return nullptr;
}

static void SetShown(Window* w, int bar, bool show) {
    ScrollInfo* si = Bar(w, bar);
    if (!si || si->shown == show) return;
    si->shown = show;
    DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    if (show)
        w->style |= bit;
    else
        w->style &= ~bit;
    Rect oldClient = w->rcClient;
    RecalcClient(w);
    w->ncDirty = true;
    if (!IsTop(w) && IsReallyVisible(w))
        InvalidateAll(w, true);
    else if (IsReallyVisible(w)) {
        // The strip the bar left is client area now.
        Region grown(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
        grown.subtract(Rect{0, 0, oldClient.width(), oldClient.height()});
        InvalidateWindowArea(w, grown, true, true);
    }
    RefreshDcs();
    if (w->rcClient.width() != oldClient.width() || w->rcClient.height() != oldClient.height()) {
        UINT type = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                    : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                               : SIZE_RESTORED;
        SendMessage(w->hwnd, WM_SIZE, WPARAM(type),
                    MAKELPARAM(w->rcClient.width(), w->rcClient.height()));
    }
}

static void Redraw(Window* w, int bar) {
    if (IsReallyVisible(w)) PaintScrollBar(w, bar);
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    Window* w = Wnd(hwnd, "SetScrollRange");
    if (!w) return;
    if (bar == SB_CTL) {
        SendMessage(hwnd, kSbmSetRange, WPARAM(int16_t(minPos)),
                    MAKELPARAM(int16_t(maxPos), redraw ? 1 : 0));
        return;
    }
    ScrollInfo* si = Bar(w, bar);
    if (!si) return;
    minPos = int16_t(minPos);
    maxPos = int16_t(maxPos);
    bool none = (minPos == 0 && maxPos == 0) || maxPos < minPos;
    if (maxPos < minPos) maxPos = minPos;
    // A range set again as it was (a window that sets its ranges each time it
    // paints) leaves the bar as it is drawn.
    bool same = si->min == minPos && si->max == maxPos && si->shown == !none && !si->tracking;
    si->min = minPos;
    si->max = maxPos;
    si->pos = std::clamp(si->pos, si->min, si->max);
    HWND h = hwnd;
    SetShown(w, bar, !none);
    if ((w = PeekWnd(h)) && redraw && !same) Redraw(w, bar);
}

void GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    Window* w = Wnd(hwnd, "GetScrollRange");
    int lo = 0, hi = 0;
    if (w && bar == SB_CTL) {
        LRESULT r = SendMessage(hwnd, kSbmGetRange, 0, 0);
        lo = int16_t(LOWORD(r));
        hi = int16_t(HIWORD(r));
    } else if (w) {
        if (ScrollInfo* si = Bar(w, bar)) {
            lo = si->min;
            hi = si->max;
        }
    }
    if (minPos) *minPos = lo;
    if (maxPos) *maxPos = hi;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    Window* w = Wnd(hwnd, "SetScrollPos");
    if (!w) return 0;
    if (bar == SB_CTL)
        return int(int16_t(SendMessage(hwnd, kSbmSetPos, WPARAM(int16_t(pos)), redraw ? 1 : 0)));
    ScrollInfo* si = Bar(w, bar);
    if (!si) return 0;
    int old = si->pos;
    si->pos = std::clamp(int(int16_t(pos)), si->min, si->max);
    if (redraw && si->pos != old) Redraw(w, bar);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    Window* w = Wnd(hwnd, "GetScrollPos");
    if (!w) return 0;
    if (bar == SB_CTL) return int(int16_t(SendMessage(hwnd, kSbmGetPos, 0, 0)));
    ScrollInfo* si = Bar(w, bar);
    return si ? si->pos : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = Wnd(hwnd, "ShowScrollBar");
    if (!w) return;
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return;
    }
    if (bar == SB_BOTH) {
        SetShown(w, SB_HORZ, show != 0);
        if ((w = PeekWnd(hwnd))) SetShown(w, SB_VERT, show != 0);
        return;
    }
    SetShown(w, bar, show != 0);
}
