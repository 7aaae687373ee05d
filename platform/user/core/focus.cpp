// Focus, activation and mouse capture: WM_KILLFOCUS / WM_SETFOCUS,
// WM_NCACTIVATE / WM_ACTIVATE / WM_QUERYNEWPALETTE, and the capture that
// routes every mouse event to one window (with the backend's pointer grab).
#include "user/core/user_internal.h"

namespace vst::user {

// Moves activation, focus and capture between windows; the three handles live in the state behind
// WindowManager(). SetFocus and SetActiveWindow go from a window to its top-level window and
// through ActivateWindow, which tells the old window first, stores the new handle, then raises and
// tells the new one. It sends no WM_SETFOCUS itself. A handler run by SendMessage may destroy
// windows or move the focus, so handles are looked up again after sends. WindowGoing takes
// capture, focus and activation, in this order, from a window that goes away.
void ActivateWindow(HWND hwnd, int how) {
    HWND old = WindowManager().active;
    if (old == hwnd) return;
    Window* nw = PeekWnd(hwnd);
    if (hwnd && (!nw || !IsTop(nw))) return;
    if (Window* ow = PeekWnd(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (PeekWnd(old))
            SendMessage(old, WM_ACTIVATE, WA_INACTIVE,
                        MAKELPARAM(hwnd, (ow->style & WS_MINIMIZE) ? 1 : 0));
        if (WindowManager().focus &&
            (WindowManager().focus == old || IsChild(old, WindowManager().focus))) {
            HWND f = WindowManager().focus;
            // Cleared before the message, so a WM_KILLFOCUS handler that asks for the focus finds
            // none.
            WindowManager().focus = 0;
            if (IsWindow(f)) SendMessage(f, WM_KILLFOCUS, hwnd, 0);
        }
    }
    WindowManager().active = hwnd;
    nw = PeekWnd(hwnd);
    // With `hwnd` 0 the work ends here: the old window has been told and no window is active.
    if (!nw) return;
    RaiseWindow(nw);
    if (nw->surface) display::CurrentBackend().raiseSurface(nw->surface, true);
    SendMessage(hwnd, WM_QUERYNEWPALETTE, 0, 0);
    if (!IsWindow(hwnd)) return;
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (!(nw = PeekWnd(hwnd))) return;
    SendMessage(hwnd, WM_ACTIVATE, WPARAM(how), MAKELPARAM(old, (nw->style & WS_MINIMIZE) ? 1 : 0));
}

// The active window is going (hidden, minimized away or destroyed): the next
// visible top-level window that is not minimized-and-inactive becomes active.
void ActivateOther(Window* going) {
    HWND next = 0;
    // A visible, enabled owner comes first, so closing an owned window leads back to its owner and
    // not to whichever window is next in the list.
    if (going->owner && IsWindowVisible(going->owner) && IsWindowEnabled(going->owner))
        next = going->owner;
    if (!next)
        for (HWND h : WindowManager().topLevels) {
            Window* w = PeekWnd(h);
            if (!w || w == going || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED)) continue;
            if (w->kind == display::SurfaceKind::Popup) continue;
            if (w->style & WS_MINIMIZE) continue;
            next = h;
            break;
        }
    if (next)
        ActivateWindow(next, WA_ACTIVE);
    else if (WindowManager().active == going->hwnd) {
        ActivateWindow(0, WA_INACTIVE);
        WindowManager().active = 0;
    }
}

void WindowGoing(Window* w) {
    HWND hwnd = w->hwnd;
    if (WindowManager().capture == hwnd || IsChild(hwnd, WindowManager().capture)) ReleaseCapture();
    if (WindowManager().focus == hwnd || IsChild(hwnd, WindowManager().focus)) {
        HWND f = WindowManager().focus;
        WindowManager().focus = 0;
        // A window already being destroyed loses the focus without a WM_KILLFOCUS.
        if (IsWindow(f) && PeekWnd(f) && !PeekWnd(f)->destroying)
            SendMessage(f, WM_KILLFOCUS, 0, 0);
        // Focus goes to the parent when a child with the focus goes away.
        if (Window* ww = PeekWnd(hwnd);
            ww && ww->parent && !PeekWnd(ww->parent)->destroying && IsWindowVisible(ww->parent))
            SetFocus(ww->parent);
    }
    if (WindowManager().active == hwnd) {
        if (Window* ww = PeekWnd(hwnd)) ActivateOther(ww);
        if (WindowManager().active == hwnd) WindowManager().active = 0;
    }
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

// A `hwnd` of 0 takes the focus away without giving it to another window. The result is the window
// that had it before, or 0 if that one is gone or `hwnd` can't take the focus.
HWND SetFocus(HWND hwnd) {
    HWND old = WindowManager().focus;
    if (hwnd) {
        Window* w = Wnd(hwnd, "SetFocus");
        if (!w || w->foreign) return 0;
        if (hwnd == old) return old;
        // A window of an inactive top-level window activates it first.
        Window* top = TopOf(w);
        if (top && top->hwnd != WindowManager().active) {
            ActivateWindow(top->hwnd, WA_ACTIVE);
            if (!IsWindow(hwnd)) return 0;
            // Activation may have cleared or moved the focus, so the old holder is read again;
            // otherwise it could get WM_KILLFOCUS twice.
            old = WindowManager().focus;
            if (old == hwnd) return old;
        }
    }
    WindowManager().focus = hwnd;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    // The WM_KILLFOCUS handler may have set the focus elsewhere; WM_SETFOCUS then no longer goes
    // to `hwnd`.
    if (hwnd && WindowManager().focus == hwnd && IsWindow(hwnd))
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return IsWindow(old) ? old : 0;
}

HWND GetFocus(void) {
    return WindowManager().focus;
}
HWND GetActiveWindow(void) {
    return WindowManager().active;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = WindowManager().active;
    Window* w = Wnd(hwnd, "SetActiveWindow");
    if (!w || w->foreign) return old;
    Window* top = TopOf(w);
    ActivateWindow(top->hwnd, WA_ACTIVE);
    return old;
}

HWND SetCapture(HWND hwnd) {
    HWND old = WindowManager().capture;
    Window* w = Wnd(hwnd, "SetCapture");
    if (!w) return old;
    WindowManager().capture = hwnd;
    // The pointer is grabbed only on the step from no capture to one. Passing the capture between
    // windows keeps the same grab, which ReleaseCapture ends once.
    if (!old) display::CurrentBackend().grabPointer(true);
    return old;
}

void ReleaseCapture(void) {
    if (!WindowManager().capture) return;
    WindowManager().capture = 0;
    display::CurrentBackend().grabPointer(false);
}

HWND GetCapture(void) {
    return WindowManager().capture;
}
