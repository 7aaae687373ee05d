// The scroll-bar control (SBS_HORZ, SBS_VERT): arrows, page areas and a thumb
// that can be dragged; it sends WM_HSCROLL / WM_VSCROLL to its parent with
// lParam MAKELONG(position, control). Position and range through the private
// SBM messages (SetScrollPos and friends with SB_CTL reach it that way).
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include <algorithm>

namespace vst::user {
namespace {

// pos is the settled position and changes only through the set-position and set-range messages. A
// drag moves trackPos alone, so the thumb falls back to pos on release unless the parent has set
// the new position by then.
struct ScrollBar {
    int min = 0, max = 100, pos = 0;
    bool focus = false;
    int pressed = 0; // part held: 1 first arrow, 2 page before, 3 thumb, 4 page after, 5 last arrow
    int dragOffset = 0; // pointer to thumb start while dragging
    int trackPos = 0;
};

ControlTable<ScrollBar>& Table() {
    static ControlTable<ScrollBar> t;
    return t;
}

bool Vertical(HWND h) {
    return (GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0;
}

struct Geometry {
    int length = 0, thickness = 0, arrow = 0, thumb = 0, thumbPos = 0;
};

// Works along the bar's own axis, so the callers need no separate vertical case. A horizontal bar
// of 200 by 16 with range 0 to 100 gets arrows of 16, a thumb of 16 and a track of 152; position
// 50 puts the thumb at 16 + 50 * 152 / 100 = 92.
Geometry Measure(HWND h, const ScrollBar* sb, int pos) {
    RECT rc;
    GetClientRect(h, &rc);
    Geometry g;
    bool v = Vertical(h);
    g.length = v ? rc.bottom : rc.right;
    g.thickness = v ? rc.right : rc.bottom;
    // On a short bar the two arrows share the length: 20 long and 16 thick gives two arrows of 10
    // and leaves a thumb of 0.
    g.arrow = std::min(g.thickness, g.length / 2);
    g.thumb = std::min(g.thickness, std::max(0, g.length - 2 * g.arrow));
    int track = g.length - 2 * g.arrow - g.thumb;
    int range = sb->max - sb->min;
    // An empty range or a track without room leaves the thumb against the first arrow and avoids a
    // division by zero.
    g.thumbPos = g.arrow + (range > 0 && track > 0 ? (pos - sb->min) * track / range : 0);
    return g;
}

// The arrows are tested first, so what remains only has to be compared with the thumb. On a 200
// long, 16 thick bar with the thumb at 92, pixels 16 to 91 give part 2, 92 to 107 part 3 and 108
// to 183 part 4.
int PartAt(HWND h, const ScrollBar* sb, POINT pt) {
    Geometry g = Measure(h, sb, sb->pos);
    int p = Vertical(h) ? pt.y : pt.x;
    if (p < g.arrow) return 1;
    if (p >= g.length - g.arrow) return 5;
    if (p < g.thumbPos) return 2;
    if (p < g.thumbPos + g.thumb) return 3;
    return 4;
}

// The parent runs its handler inside this call and may destroy the control there, so a caller that
// needs the state afterwards has to look it up again.
void Send(HWND h, int code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, WPARAM(code), MAKELPARAM(pos, h));
}

RECT Part(bool v, int from, int to, int thickness) {
    RECT r;
    if (v)
        SetRect(&r, 0, from, thickness, to);
    else
        SetRect(&r, from, 0, to, thickness);
    return r;
}

void Paint(HWND h, ScrollBar* sb) {
    ControlPaint paint(h);
    if (!paint) return;
    HDC hdc = paint.hdc();
    bool v = Vertical(h);
    // During a drag the thumb is drawn where the pointer has taken it, not at the settled
    // position.
    int pos = sb->pressed == 3 ? sb->trackPos : sb->pos;
    Geometry g = Measure(h, sb, pos);
    const RECT& all = paint.client();
    FillSolid(hdc, all, GetSysColor(COLOR_SCROLLBAR));
    FrameSolid(hdc, all, GetSysColor(COLOR_WINDOWFRAME));
    RECT a1 = Part(v, 0, g.arrow, g.thickness),
         a2 = Part(v, g.length - g.arrow, g.length, g.thickness);
    DrawPushFace(hdc, a1, sb->pressed == 1, false);
    DrawPushFace(hdc, a2, sb->pressed == 5, false);
    COLORREF ink = IsWindowEnabled(h) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    DrawArrow(hdc, a1, v ? Arrow::Up : Arrow::Left, ink);
    DrawArrow(hdc, a2, v ? Arrow::Down : Arrow::Right, ink);
    if (sb->pressed == 2 || sb->pressed == 4) {
        RECT page = sb->pressed == 2
                        ? Part(v, g.arrow, g.thumbPos, g.thickness)
                        : Part(v, g.thumbPos + g.thumb, g.length - g.arrow, g.thickness);
        FillSolid(hdc, page, GetSysColor(COLOR_WINDOWFRAME));
    }
    // With an empty range there is nowhere to scroll to, so the bar shows its arrows without a
    // thumb.
    if (sb->max > sb->min && g.thumb > 0) {
        RECT t = Part(v, g.thumbPos, g.thumbPos + g.thumb, g.thickness);
        DrawPushFace(hdc, t, false, false);
        if (sb->focus) {
            RECT f = t;
            InflateRect(&f, -3, -3);
            DrawFocusDots(hdc, f);
        }
    }
}

// The thumb (part 3) sends nothing here, as ScrollDrag and ScrollRelease report its movement.
void Press(HWND h, ScrollBar* sb, int part) {
    switch (part) {
    case 1: Send(h, SB_LINEUP, 0); break;
    case 2: Send(h, SB_PAGEUP, 0); break;
    case 4: Send(h, SB_PAGEDOWN, 0); break;
    case 5: Send(h, SB_LINEDOWN, 0); break;
    default: break;
    }
    (void)sb;
}

// ---- One routine per message -------------------------------------------------------

LRESULT ScrollFocus(HWND h, ScrollBar* sb, bool gained) {
    sb->focus = gained;
    InvalidateRect(h, nullptr, TRUE);
    if (gained) ControlFocusChanged(h, true);
    return 0;
}

LRESULT ScrollPress(HWND h, ScrollBar* sb, LPARAM lParam) {
    if ((GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) && GetFocus() != h) SetFocus(h);
    // SetFocus runs other windows' handlers, which may have destroyed this control, so the pointer
    // passed in is replaced by a fresh lookup.
    if (!(sb = Table().get(h))) return 0;
    POINT pt = MakePointFromLong(DWORD(lParam));
    int part = PartAt(h, sb, pt);
    sb->pressed = part;
    // Captured before the parent is told, so that the button release reaches this control even
    // when the pointer has left it.
    SetCapture(h);
    if (part == 3) {
        Geometry g = Measure(h, sb, sb->pos);
        // Keeps the grabbed spot of the thumb under the pointer: a press at 97 on a thumb starting
        // at 92 stores 5, which ScrollDrag takes off again.
        sb->dragOffset = (Vertical(h) ? pt.y : pt.x) - g.thumbPos;
        sb->trackPos = sb->pos;
    } else {
        Press(h, sb, part);
    }
    InvalidateRect(h, nullptr, TRUE);
    return 0;
}

LRESULT ScrollDrag(HWND h, ScrollBar* sb, LPARAM lParam) {
    if (sb->pressed != 3) return 0;
    POINT pt = MakePointFromLong(DWORD(lParam));
    Geometry g = Measure(h, sb, sb->pos);
    int p = (Vertical(h) ? pt.y : pt.x) - sb->dragOffset;
    int track = g.length - 2 * g.arrow - g.thumb;
    // The reverse of Measure. On the 200 long, 16 thick bar with range 0 to 100, a pointer at 135
    // with offset 5 gives p = 130 and (130 - 16) * 100 / 152 = 75.
    int v = track > 0 ? sb->min + (p - g.arrow) * (sb->max - sb->min) / track : sb->min;
    // The pointer may be dragged past either end. The clamp needs max not below min, which
    // ScrollSetRange guarantees.
    v = std::clamp(v, sb->min, sb->max);
    // Several pixels can map to one position, so the parent hears only of real changes. Send comes
    // last because the state may be gone after it.
    if (v != sb->trackPos) {
        sb->trackPos = v;
        InvalidateRect(h, nullptr, TRUE);
        Send(h, SB_THUMBTRACK, v);
    }
    return 0;
}

LRESULT ScrollRelease(HWND h, ScrollBar* sb) {
    if (!sb->pressed) return 0;
    int part = sb->pressed;
    // Cleared before the capture is released and the parent is called, so anything that re-enters
    // the control finds no part held.
    sb->pressed = 0;
    ReleaseCapture();
    if (part == 3) Send(h, SB_THUMBPOSITION, sb->trackPos);
    if ((sb = Table().get(h))) {
        Send(h, SB_ENDSCROLL, 0);
        InvalidateRect(h, nullptr, TRUE);
    }
    return 0;
}

// Both arrow pairs work whichever way the bar lies. A handled key ends with SB_ENDSCROLL, as a
// mouse release does; any other key sends nothing.
LRESULT ScrollKey(HWND h, WPARAM key) {
    switch (key) {
    case VK_UP:
    case VK_LEFT: Send(h, SB_LINEUP, 0); break;
    case VK_DOWN:
    case VK_RIGHT: Send(h, SB_LINEDOWN, 0); break;
    case VK_PRIOR: Send(h, SB_PAGEUP, 0); break;
    case VK_NEXT: Send(h, SB_PAGEDOWN, 0); break;
    case VK_HOME: Send(h, SB_TOP, 0); break;
    case VK_END: Send(h, SB_BOTTOM, 0); break;
    default: return 0;
    }
    if (Table().get(h)) Send(h, SB_ENDSCROLL, 0);
    return 0;
}

LRESULT ScrollSetPos(HWND h, ScrollBar* sb, WPARAM wParam, LPARAM lParam) {
    int old = sb->pos;
    // The position travels as a signed 16-bit word, so 0xFFFF means -1, and it is forced into the
    // range. The parent gets no scroll message for a change made this way.
    sb->pos = std::clamp(int(int16_t(wParam)), sb->min, std::max(sb->min, sb->max));
    if (lParam && sb->pos != old) InvalidateRect(h, nullptr, TRUE);
    return old;
}

LRESULT ScrollSetRange(HWND h, ScrollBar* sb, WPARAM wParam, LPARAM lParam) {
    sb->min = int16_t(wParam);
    // A maximum below the minimum is raised to it: 10 and 5 become the empty range 10 to 10, and
    // pos follows to 10.
    sb->max = std::max<int>(sb->min, int16_t(LOWORD(lParam)));
    sb->pos = std::clamp(sb->pos, sb->min, sb->max);
    if (HIWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
    return 0;
}

LRESULT Repaint(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    return 0;
}

} // namespace

LRESULT CALLBACK ScrollBarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollBar* sb = Table().forMessage(h, msg);
    if (!sb) return DefWindowProc(h, msg, wParam, lParam);
    switch (msg) {
    // Asks the dialog to leave the arrow keys to the control; otherwise they would move the focus
    // and never reach ScrollKey.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    // Paint fills the whole client area, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, sb); return 0;
    case WM_ENABLE: return Repaint(h);
    case WM_SETFOCUS: return ScrollFocus(h, sb, true);
    case WM_KILLFOCUS: return ScrollFocus(h, sb, false);
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click;
    // without this case it would be lost.
    case WM_LBUTTONDBLCLK: return ScrollPress(h, sb, lParam);
    case WM_MOUSEMOVE: return ScrollDrag(h, sb, lParam);
    case WM_LBUTTONUP: return ScrollRelease(h, sb);
    case WM_KEYDOWN: return ScrollKey(h, wParam);
    case VST_SBM_SETPOS: return ScrollSetPos(h, sb, wParam, lParam);
    case VST_SBM_GETPOS: return sb->pos;
    case VST_SBM_SETRANGE: return ScrollSetRange(h, sb, wParam, lParam);
    case VST_SBM_GETRANGE: return MAKELRESULT(sb->min, sb->max);
    default: return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace vst::user
