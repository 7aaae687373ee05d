// The control library's canvas ("CPCanvas"): a frame or panel drawn behind the
// controls placed on it. Style 0x0002 is a black frame, 0x000A a raised and
// 0x000C a sunken 3-D frame; a canvas with text draws it as a caption in the
// top edge, as a group box does. With WS_TABSTOP it takes the focus and shows it.
#include "user/dialog_internal.h"
#include "user/controls_internal.h"
#include "user/draw31.h"
#include "vstcntrl/vstcntrl.h"
#include <vector>

namespace vst::user {
namespace {

struct Canvas {
    HFONT font = 0;
    bool focus = false;
};

ControlTable<Canvas>& Table() {
    static ControlTable<Canvas> t;
    return t;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT RectInParent(HWND h) {
    RECT rc;
    GetWindowRect(h, &rc);
    POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
    HWND parent = GetParent(h);
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    RECT r;
    SetRect(&r, a.x, a.y, b.x, b.y);
    return r;
}

// Leaves out of the DC the controls that lie on the canvas, so it stays behind them.
void ExcludeControlsOnTop(HWND h, HDC hdc) {
    HWND parent = GetParent(h);
    if (!parent) return;
    RECT mine = RectInParent(h);
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (c == h || !IsWindowVisible(c)) continue;
        RECT r = RectInParent(c);
        RECT common;
        if (!IntersectRect(&common, &r, &mine)) continue;
        // A canvas that holds this one is behind it; one that it holds is on top.
        if (HasClass(c, "CPCanvas") && !Contains(mine, r)) continue;
        ExcludeClipRect(hdc, common.left - mine.left, common.top - mine.top,
                        common.right - mine.left, common.bottom - mine.top);
    }
}

void Paint(HWND h, Canvas* cv) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    if (!hdc) return;
    ExcludeControlsOnTop(h, hdc);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bk = ControlColors(h, hdc, CTLCOLOR_STATIC);
    FillRect(hdc, &rc, bk);
    FontScope fs(hdc, cv->font);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    std::string text = WindowText(h);
    RECT frame = rc;
    if (!text.empty()) frame.top += tm.tmHeight / 2;
    int kind = int(GetWindowLong(h, GWL_STYLE) & 0x0F);
    if (kind == 0x0A) {
        DrawEdge3d(hdc, frame, true, 1);
    } else if (kind == 0x0C) {
        DrawEdge3d(hdc, frame, false, 1);
    } else if (kind != 0) {
        FrameSolid(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    }
    RECT focusRc = frame;
    InflateRect(&focusRc, -2, -2);
    if (!text.empty()) focusRc = DrawFrameCaption(h, hdc, rc, tm.tmHeight, text, bk);
    if (cv->focus) DrawFocusDots(hdc, focusRc);
    EndPaint(h, &ps);
}

bool TakesFocus(HWND h) {
    return (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) != 0;
}

} // namespace

LRESULT CALLBACK CanvasProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Canvas* cv = Table().forMessage(h, msg);
    if (!cv) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, cv); return 0;
    case WM_SETFONT: return ControlSetFont(h, cv->font, wParam, lParam);
    case WM_GETFONT: return LRESULT(cv->font);
    case WM_SETTEXT:
    case WM_ENABLE: {
        LRESULT r = msg == WM_SETTEXT ? DefWindowProc(h, msg, wParam, lParam) : 0;
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_LBUTTONDOWN:
        if (TakesFocus(h)) SetFocus(h);
        return 0;
    case WM_SETFOCUS:
        cv->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        ControlFocusChanged(h, true);
        return 0;
    case WM_KILLFOCUS:
        cv->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
