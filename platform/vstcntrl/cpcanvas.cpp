// The control library's canvas ("CPCanvas"): a frame or panel drawn behind the
// controls placed on it. Style 0x0002 is a black frame, 0x000A a raised and
// 0x000C a sunken 3-D frame; a canvas with text draws it as a caption in the
// top edge, as a group box does. With WS_TABSTOP it takes the focus and shows it.
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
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

// The font is put back before the paint ends, while the DC is still ours.
LRESULT CanvasPaint(HWND h, Canvas* cv) {
    ControlPaint paint(h);
    if (!paint) return 0;
    HDC hdc = paint.hdc();
    ExcludeControlsOnTop(h, hdc);
    const RECT& rc = paint.client();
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
    return 0;
}

// New text or a change of enabled state: the caption and frame are drawn again.
LRESULT CanvasRedraw(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = msg == WM_SETTEXT ? DefWindowProc(h, msg, wParam, lParam) : 0;
    InvalidateRect(h, nullptr, TRUE);
    return r;
}

// A click gives the focus to a canvas that is a tab stop.
LRESULT CanvasPress(HWND h) {
    if (GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) SetFocus(h);
    return 0;
}

LRESULT CanvasFocus(HWND h, Canvas* cv, bool focus) {
    cv->focus = focus;
    InvalidateRect(h, nullptr, TRUE);
    if (focus) ControlFocusChanged(h, true);
    return 0;
}

} // namespace

LRESULT CALLBACK CanvasProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Canvas* cv = Table().forMessage(h, msg);
    if (!cv) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return CanvasPaint(h, cv);
    case WM_SETFONT: return ControlSetFont(h, cv->font, wParam, lParam);
    case WM_GETFONT: return LRESULT(cv->font);
    case WM_SETTEXT:
    case WM_ENABLE: return CanvasRedraw(h, msg, wParam, lParam);
    case WM_LBUTTONDOWN: return CanvasPress(h);
    case WM_SETFOCUS: return CanvasFocus(h, cv, true);
    case WM_KILLFOCUS: return CanvasFocus(h, cv, false);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
