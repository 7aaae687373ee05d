// Window positions and z-order: ShowWindow with every SW_ code, SetWindowPos,
// MoveWindow, minimize / maximize / restore, window and client rectangles,
// coordinate conversion and WindowFromPoint.
#include "gdi/gdi_internal.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include "user/core/monitors.h"
#include <algorithm>

namespace vst::user {

static UINT SizeType(const Window* w) {
    // Minimized is tested first, so it wins when both bits are set.
    if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
    if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

static void SendSizeMove(Window* w, bool size, bool move) {
    HWND hwnd = w->hwnd;
    // Set before sending, so a handler that shows the window doesn't make ShowWindow send this
    // first pair again.
    w->sizeMoveSent = true;
    if (size) {
        Rect c = w->rcClient;
        SendMessage(hwnd, WM_SIZE, WPARAM(SizeType(w)), MAKELPARAM(c.width(), c.height()));
    }
    // The WM_SIZE handler may have destroyed or moved the window; WM_MOVE reports the client
    // position as it is now.
    w = PeekWnd(hwnd);
    if (w && move) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->rcClient.left, w->rcClient.top));
}

// The common path for a changed rectangle: new geometry first, then surface and invalidation,
// messages last. Handlers thus see the finished state, and a caller that sends messages must look
// `w` up again.
void MoveResize(Window* w, const Rect& rcIn, bool sendMsgs, bool redraw) {
    Rect rc = rcIn;
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    Rect old = w->rc, oldClient = w->rcClient;
    bool moved = rc.left != old.left || rc.top != old.top;
    bool sized = rc.width() != old.width() || rc.height() != old.height();
    // An unchanged rectangle ends here with no message and no repaint, which also stops a handler
    // that sets the same position from looping.
    if (!moved && !sized) return;
    bool visible = IsReallyVisible(w);
    w->rc = rc;
    RecalcClient(w);
    // Compares the client area's offset inside the frame, so a plain move doesn't count. A window
    // going from 100 to 150 with its client going from 104 to 154 keeps the offset 4.
    bool clientMoved = (w->rcClient.left - rc.left) != (oldClient.left - old.left) ||
                       (w->rcClient.top - rc.top) != (oldClient.top - old.top);
    bool clientSized =
        w->rcClient.width() != oldClient.width() || w->rcClient.height() != oldClient.height();
    if (IsTop(w)) {
        // An icon's surface also covers its title, so it differs from rc, which is just the 32x32
        // picture.
        if (w->style & WS_MINIMIZE)
            w->rcSurface = DesktopIconSurfaceRect(w, Point{rc.left, rc.top});
        else
            w->rcSurface = rc;
        ResizeSurface(w);
        if (sized) w->ncDirty = true;
    } else if (visible && redraw) {
        // A child has no surface of its own to move, so the parent must repaint the place it left.
        ExposeInParent(w, old);
    }
    // A top-level window that merely moved keeps its pixels in its surface. A moved child has to
    // be drawn again at the new place.
    if (redraw && (sized || (!IsTop(w) && moved))) {
        UINT cs = w->cls->wc.style;
        bool all = (!IsTop(w) && moved) || clientMoved ||
                   ((cs & CS_HREDRAW) && w->rcClient.width() != oldClient.width()) ||
                   ((cs & CS_VREDRAW) && w->rcClient.height() != oldClient.height());
        w->ncDirty = true;
        if (all)
            InvalidateAll(w, true);
        else if (clientSized) {
            // Only what was gained is invalidated: growing from 200x100 to 250x120 leaves a strip
            // 50 wide on the right and one 20 high at the bottom. Shrinking leaves an empty
            // region.
            Region strips(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
            strips.subtract(Rect{0, 0, oldClient.width(), oldClient.height()});
            InvalidateWindowArea(w, strips, true, true);
        }
    }
    RefreshDcs();
    if ((w->style & WS_MINIMIZE) && w->iconTitle) LayoutIconTitle(w); // the title follows its icon
    if (sendMsgs) SendSizeMove(w, sized || clientSized, moved || clientMoved);
}

void FollowSurface(Window* w, const Rect& surfaceRect) {
    // For a window that is no icon the surface and the window share one rectangle, so it is taken
    // over directly.
    if (!(w->style & WS_MINIMIZE)) {
        MoveResize(w, surfaceRect, true, true);
        return;
    }
    // The icon goes where it was put (its title beneath it). A size forced on
    // it is given back, since a desktop icon is as large as its picture and
    // title; but only once, so that a manager insisting on its own size does
    // not get asked again on every answer.
    bool forced = surfaceRect.width() != w->rcSurface.width() ||
                  surfaceRect.height() != w->rcSurface.height();
    // Say an icon surface at 10,10 sized 64x50 is given 80x80 at the same corner. The first time
    // this is remembered and ResizeSurface is called; if the same rectangle comes again, it counts
    // as insisting.
    bool insists = forced && surfaceRect == w->iconForced;
    w->iconForced = forced ? surfaceRect : Rect{};
    int dx = surfaceRect.left - w->rcSurface.left, dy = surfaceRect.top - w->rcSurface.top;
    if (insists) {
        // Where it shows, not asked for again.
        w->rc = w->rc.offset(dx, dy);
        // The three rectangles shift together by hand, because MoveResize would call ResizeSurface
        // and so ask for the size again.
        w->rcClient = w->rcClient.offset(dx, dy);
        w->rcSurface = w->rcSurface.offset(dx, dy);
        RefreshDcs();
    } else if (dx != 0 || dy != 0) {
        // Shifts rc by the distance moved, as surfaceRect includes the title and would make the
        // icon too large.
        MoveResize(w, w->rc.offset(dx, dy), true, true);
    } else if (forced) {
        ResizeSurface(w);
    }
}

void RaiseWindow(Window* w) {
    std::vector<HWND>& sib = w->parent ? PeekWnd(w->parent)->children : WindowManager().topLevels;
    auto it = std::find(sib.begin(), sib.end(), w->hwnd);
    if (it == sib.end()) return;
    // A window already in front skips the reordering, but its surface and owned windows are still
    // raised below.
    if (it != sib.begin()) {
        sib.erase(it);
        sib.insert(sib.begin(), w->hwnd);
        if (!IsTop(w) && IsReallyVisible(w)) InvalidateAll(w, true);
        RefreshDcs();
    }
    if (w->iconTitle) KeepTitleWithIcon(w);
    if (IsTop(w) && w->surface) display::CurrentBackend().raiseSurface(w->surface, false);
    // Owned windows stay above their owner.
    if (IsTop(w)) {
        // A copy, since the recursive calls reorder the real list. Going from back to front keeps
        // the order: with B above C, both owned, C is raised first and B then lands on top of it.
        std::vector<HWND> tops = WindowManager().topLevels;
        for (auto jt = tops.rbegin(); jt != tops.rend(); ++jt) {
            Window* o = PeekWnd(*jt);
            if (o && o->owner == w->hwnd && o != w) RaiseWindow(o);
        }
    }
}

void ShowCore(Window* w, bool visible) {
    // Without a change of state there is no WM_SHOWWINDOW and no repaint.
    if (visible == ((w->style & WS_VISIBLE) != 0)) return;
    HWND hwnd = w->hwnd;
    // Sent before the style bit changes, so a handler that asks still sees the old visibility.
    SendMessage(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    w = PeekWnd(hwnd);
    if (!w) return;
    if (visible) {
        w->style |= WS_VISIBLE;
        if (IsTop(w)) {
            // A window may have lost its surface since creation, so one is made sure of before it
            // is shown.
            EnsureSurface(w);
            display::CurrentBackend().showSurface(w->surface, true);
            w->surfaceShown = true;
            gdi::ScreenChangedUnderOverlay();
        }
        InvalidateAll(w, true);
    } else {
        w->style &= ~WS_VISIBLE;
        if (IsTop(w)) {
            if (w->surface) display::CurrentBackend().showSurface(w->surface, false);
            w->surfaceShown = false;
            gdi::ScreenChangedUnderOverlay();
        } else
            ExposeInParent(w, w->rc);
        if (WindowManager().focus == hwnd || IsChild(hwnd, WindowManager().focus)) {
            // The focus goes to the parent of a hidden child, or nowhere.
            HWND parent = w->parent;
            SetFocus(parent && IsWindowVisible(parent) ? parent : 0);
        }
    }
    // The icon's title is a separate window and has to appear and vanish with its icon.
    if (w->iconTitle)
        if (Window* t = PeekWnd(w->iconTitle)) ShowCore(t, visible);
    RefreshDcs();
}

// ---- Minimize, maximize, restore ----------------------------------------------------

static Point ChildIconPos(Window* w) {
    Window* p = PeekWnd(w->parent);
    if (!p) return Point{0, 0};
    return FreeIconSlot(w, p->children, Point{p->rcClient.width(), p->rcClient.height()});
}

void MinimizeWindow(Window* w, bool /*activate*/) {
    if (w->style & WS_MINIMIZE) return;
    HWND hwnd = w->hwnd;
    Rect old = w->rc;
    // From the maximized state rcNormal already holds the restored place, and overwriting it would
    // lose that.
    if (!(w->style & WS_MAXIMIZE)) w->rcNormal = w->rc;
    // Read by RestoreWindow, so a window minimized from the maximized state goes back to
    // maximized.
    w->wasMaximized = (w->style & WS_MAXIMIZE) != 0;
    bool hadFocus = WindowManager().focus == hwnd || IsChild(hwnd, WindowManager().focus);
    // A top-level window gives up the focus before its state changes; a child does so after,
    // below. Both run handlers, hence the new lookups.
    if (hadFocus && IsTop(w)) SetFocus(0);
    w = PeekWnd(hwnd);
    if (!w) return;
    w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    // A child made an icon hands the keyboard to its parent (an MDI client, so
    // that Ctrl+F6 and Ctrl+F4 still work on the active icon).
    if (hadFocus && !IsTop(w)) {
        HWND parent = w->parent;
        SetFocus(parent && IsWindowVisible(parent) ? parent : 0);
        if (!(w = PeekWnd(hwnd))) return;
    }
    bool vis = IsReallyVisible(w);
    if (IsTop(w)) {
        // An icon goes back where it was, unless that place is on no monitor now.
        bool kept = w->iconPos.x >= 0 && OnSomeMonitor(Rect{w->iconPos.x, w->iconPos.y,
                                                            w->iconPos.x + 32, w->iconPos.y + 32});
        Point pos = kept ? w->iconPos : NextDesktopIconPos(w);
        w->rc = Rect{pos.x, pos.y, pos.x + 32, pos.y + 32};
        w->rcClient = w->rc;
        DropSurface(w);
        w->rcSurface = DesktopIconSurfaceRect(w, pos);
        EnsureSurface(w);
    } else {
        // A negative x means there is no saved icon place, so a free slot in the parent's client
        // area is looked for.
        Point pos = w->iconPos.x >= 0 ? w->iconPos : ChildIconPos(w);
        w->rc = Rect{pos.x, pos.y, pos.x + 32, pos.y + 32};
        w->rcClient = w->rc;
        // The whole former area is uncovered, since the icon fills just 32x32 of it or lies
        // elsewhere.
        if (vis) ExposeInParent(w, old);
        CreateIconTitle(w);
    }
    RecalcClient(w);
    InvalidateAll(w, true);
    RefreshDcs();
    SendSizeMove(w, true, true);
}

static Rect MaximizedRect(Window* w) {
    MINMAXINFO mmi{};
    Rect r;
    if (IsTop(w)) {
        // The work area of the monitor the window lies on when restored, its
        // frame outside it.
        Rect restored = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->rcNormal : w->rc;
        Rect work = MonitorOfRect(restored).work;
        // With a work area of 0,0 to 1024,740 and f = 4 the result is -4,-4 to 1028,744, so the
        // client side of the frame meets the edges of the work area.
        int f = FrameWidth(w->style, w->exStyle);
        r = Rect{work.left - f, work.top - f, work.right + f, work.bottom + f};
    } else {
        Window* p = PeekWnd(w->parent);
        RECT c{0, 0, int16_t(p ? p->rcClient.width() : 0), int16_t(p ? p->rcClient.height() : 0)};
        // Grows the parent's client area by the child's frame, so that the child's own client area
        // fills it. Scroll bar styles are left out so they don't affect the sum.
        AdjustWindowRectEx(&c, w->style & ~(WS_HSCROLL | WS_VSCROLL), FALSE, w->exStyle);
        r = FromRECT(c);
    }
    mmi.ptMaxPosition = POINT{int16_t(r.left), int16_t(r.top)};
    mmi.ptMaxSize = POINT{int16_t(r.width()), int16_t(r.height())};
    mmi.ptMinTrackSize =
        POINT{int16_t(GetSystemMetrics(SM_CXMINTRACK)), int16_t(GetSystemMetrics(SM_CYMINTRACK))};
    mmi.ptMaxTrackSize = mmi.ptMaxSize;
    // The handler may change position and size, and both are used as it leaves them. It may also
    // destroy the window, so the caller has to look it up again.
    SendMessage(w->hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    return Rect{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

static void LeaveIconic(Window* w) {
    if (!(w->style & WS_MINIMIZE)) return;
    Rect icon = w->rc;
    // Remembers where the icon was, for the next time the window is minimized.
    w->iconPos = Point{icon.left, icon.top};
    w->style &= ~WS_MINIMIZE;
    if (w->iconTitle) {
        HWND t = w->iconTitle;
        w->iconTitle = 0;
        DestroyWindow(t);
    }
    if (IsTop(w))
        DropSurface(w);
    else if (IsReallyVisible(w))
        ExposeInParent(w, icon);
}

void MaximizeWindow(Window* w) {
    if ((w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) return;
    HWND hwnd = w->hwnd;
    // Only a window in its normal state is recorded. From an icon this would store the 32x32
    // rectangle as the restored size.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->rcNormal = w->rc;
    Rect r = MaximizedRect(w);
    w = PeekWnd(hwnd);
    if (!w) return;
    // Read after WM_GETMINMAXINFO, whose handler may have moved the window.
    Rect old = w->rc;
    bool wasIcon = (w->style & WS_MINIMIZE) != 0;
    LeaveIconic(w);
    w->style |= WS_MAXIMIZE;
    w->rc = r;
    RecalcClient(w);
    if (IsTop(w)) {
        w->rcSurface = r;
        if (!w->surface)
            EnsureSurface(w);
        else
            ResizeSurface(w);
    } else if (!wasIcon && IsReallyVisible(w))
        ExposeInParent(w, old);
    // A former icon had its place uncovered by LeaveIconic already, so just a child that was no
    // icon needed ExposeInParent above.
    InvalidateAll(w, true);
    RefreshDcs();
    SendSizeMove(w, true, true);
}

void RestoreWindow(Window* w) {
    HWND hwnd = w->hwnd;
    if (w->style & WS_MINIMIZE) {
        // WS_MINIMIZE is still set when MaximizeWindow is called, so it neither returns early nor
        // overwrites rcNormal; it leaves the iconic state itself.
        if (w->wasMaximized) {
            w->wasMaximized = false;
            MaximizeWindow(w);
            return;
        }
        LeaveIconic(w);
    } else if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        // The child still has its maximized rectangle here, so all it covered is repainted by the
        // parent before it shrinks.
        if (!IsTop(w) && IsReallyVisible(w)) ExposeInParent(w, w->rc);
    } else
        return;
    // Leaving the iconic state destroys the title window, which sends messages, so the window may
    // be gone.
    w = PeekWnd(hwnd);
    if (!w) return;
    // A window whose monitor went comes back onto the nearest one there is.
    if (IsTop(w) && !OnSomeMonitor(w->rcNormal))
        w->rcNormal = KeepInside(w->rcNormal, MonitorOfRect(w->rcNormal).work);
    w->rc = w->rcNormal;
    RecalcClient(w);
    if (IsTop(w)) {
        w->rcSurface = w->rc;
        if (!w->surface)
            EnsureSurface(w);
        else
            ResizeSurface(w);
    }
    InvalidateAll(w, true);
    RefreshDcs();
    SendSizeMove(w, true, true);
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = Wnd(hwnd, "ShowWindow");
    if (!w || w->foreign || hwnd == WindowManager().desktop) return FALSE;
    // The result is the visibility before the call, not success.
    BOOL prev = (w->style & WS_VISIBLE) != 0;
    bool top = IsTop(w);
    bool activate = false;
    switch (cmd) {
    case SW_HIDE:
        if (!prev) return FALSE;
        ShowCore(w, false);
        // Activation is passed on just if this window still holds it, as a handler may have moved
        // it already.
        if ((w = PeekWnd(hwnd)) && WindowManager().active == hwnd) ActivateOther(w);
        return prev;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) RestoreWindow(w);
        activate = true;
        break;
    case SW_SHOWMINIMIZED:
        // The state changes while a hidden window is still hidden, so it first appears in its
        // final form.
        MinimizeWindow(w, true);
        activate = true;
        break;
    case SW_SHOWMAXIMIZED:
        MaximizeWindow(w);
        activate = true;
        break;
    case SW_SHOWNOACTIVATE:
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) RestoreWindow(w);
        break;
    case SW_SHOW: activate = true; break;
    case SW_MINIMIZE: MinimizeWindow(w, false); break;
    case SW_SHOWMINNOACTIVE: MinimizeWindow(w, false); break;
    case SW_SHOWNA: break;
    default: return prev;
    }
    w = PeekWnd(hwnd);
    if (!w) return prev;
    // The first show owes the window a WM_SIZE and WM_MOVE. SW_SHOWMAXIMIZED usually sent them
    // above; a plain SW_SHOW of a new window did not.
    bool firstSizeMove = !w->sizeMoveSent;
    ShowCore(w, true);
    w = PeekWnd(hwnd);
    if (!w) return prev;
    // Tested again because a WM_SHOWWINDOW handler may have resized the window, which already sent
    // the pair.
    if (firstSizeMove && !w->sizeMoveSent) SendSizeMove(w, true, true);
    w = PeekWnd(hwnd);
    if (!w) return prev;
    if (top) {
        // Raising comes first, so the window is in front when it is told of its activation.
        if (activate) {
            RaiseWindow(w);
            SetActiveWindow(hwnd);
        } else if (cmd == SW_MINIMIZE && WindowManager().active == hwnd)
            ActivateOther(w);
        else if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE) {
            // Shown behind the active window, or on top when nothing is active.
        }
    }
    return prev;
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Wnd(hwnd, "SetWindowPos");
    if (!w || hwnd == WindowManager().desktop) return FALSE;
    // A window that isn't ours can merely be raised; other requests are accepted without effect.
    if (w->foreign) {
        if (!(flags & SWP_NOZORDER) && (after == HWND_TOP || after == HWND_TOPMOST))
            return display::CurrentBackend().raiseForeign(w->foreign);
        return TRUE;
    }
    // In effect this runs unless both SWP_NOMOVE and SWP_NOSIZE are given.
    if (!(flags & (SWP_NOMOVE | SWP_NOSIZE)) || !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        Rect r = w->rc;
        // Moved first, then sized from the new corner: 10,10 to 110,60 moved to 50,50 and sized
        // 200x100 becomes 50,50 to 250,150.
        if (!(flags & SWP_NOMOVE)) r = r.offset(x - r.left, y - r.top);
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(0, cx);
            r.bottom = r.top + std::max(0, cy);
        }
        if (w->style & WS_MINIMIZE) {
            if (!(flags & SWP_NOMOVE)) w->iconPos = Point{r.left, r.top};
            // An icon stays 32x32 whatever size is asked for; a new position is kept as its icon
            // place.
            r = Rect{r.left, r.top, r.left + 32, r.top + 32};
        }
        MoveResize(w, r, true, !(flags & SWP_NOREDRAW));
        if (!(w = PeekWnd(hwnd))) return TRUE;
    }
    if (flags & SWP_FRAMECHANGED) {
        // The frame was laid out again (a menu bar changed height): the client
        // area follows, and a new size is told at once.
        Rect old = w->rcClient;
        RecalcClient(w);
        w->ncDirty = true;
        if (!(w->rcClient == old)) {
            if (IsReallyVisible(w)) InvalidateAll(w, true);
            RefreshDcs();
            // A client area that merely shifted is repainted without a WM_SIZE.
            if (w->rcClient.width() != old.width() || w->rcClient.height() != old.height())
                SendSizeMove(w, true, false);
            if (!(w = PeekWnd(hwnd))) return TRUE;
        }
    }
    if (flags & SWP_HIDEWINDOW) {
        ShowCore(w, false);
        // Hiding and activating another window both send messages, so the lookup is done before
        // each further use.
        if ((w = PeekWnd(hwnd)) && WindowManager().active == hwnd) ActivateOther(w);
        if (!(w = PeekWnd(hwnd))) return TRUE;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOP || after == HWND_TOPMOST)
            RaiseWindow(w);
        else if (after == HWND_BOTTOM) {
            std::vector<HWND>& sib =
                w->parent ? PeekWnd(w->parent)->children : WindowManager().topLevels;
            sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
            sib.push_back(hwnd);
            // The parent is invalidated, since siblings this child covered may now lie above it.
            if (!IsTop(w)) InvalidateAll(PeekWnd(w->parent), true);
            RefreshDcs();
        } else if (Window* a = PeekWnd(after); a && a->parent == w->parent && a != w) {
            std::vector<HWND>& sib =
                w->parent ? PeekWnd(w->parent)->children : WindowManager().topLevels;
            sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
            // The place is searched for after the erase, which shifts the list. With A, B, C,
            // putting A after C gives B, C and then B, C, A. A window that is no sibling changes
            // nothing.
            sib.insert(std::find(sib.begin(), sib.end(), after) + 1, hwnd);
            if (!IsTop(w)) InvalidateAll(w, true);
            RefreshDcs();
        }
        if (w->iconTitle) KeepTitleWithIcon(w);
    }
    if (flags & SWP_SHOWWINDOW) {
        // As in ShowWindow, a first show is followed by WM_SIZE and WM_MOVE unless a handler
        // caused them already.
        bool first = !w->sizeMoveSent;
        ShowCore(w, true);
        if (!(w = PeekWnd(hwnd))) return TRUE;
        if (first && !w->sizeMoveSent) SendSizeMove(w, true, true);
    }
    if (!(w = PeekWnd(hwnd))) return TRUE;
    if (!(flags & SWP_NOACTIVATE)) {
        if (IsTop(w)) {
            // A hidden top-level window is not activated; a child is told by message instead.
            if (w->style & WS_VISIBLE) SetActiveWindow(hwnd);
        } else
            SendMessage(hwnd, WM_CHILDACTIVATE, 0, 0);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
    Window* w = Wnd(hwnd, "MoveWindow");
    if (!w || w->foreign) return FALSE;
    return SetWindowPos(hwnd, 0, x, y, cx, cy,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
    // Without SWP_NOACTIVATE this also activates a visible top-level window.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CloseWindow(HWND hwnd) {
    Window* w = Wnd(hwnd, "CloseWindow");
    if (!w || (w->style & WS_CHILD)) return FALSE;
    ShowWindow(hwnd, SW_MINIMIZE);
    return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
    Window* w = Wnd(hwnd, "OpenIcon");
    if (!w || !(w->style & WS_MINIMIZE)) return FALSE;
    // The procedure may answer zero to stay an icon. The call still returns TRUE, because the
    // window was one.
    if (!SendMessage(hwnd, WM_QUERYOPEN, 0, 0)) return TRUE;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return TRUE;
}

// ---- Rectangles and coordinates ----------------------------------------------------------

void GetWindowRect(HWND hwnd, RECT* rc) {
    if (!rc) return;
    Window* w = Wnd(hwnd, "GetWindowRect");
    if (!w) {
        *rc = RECT{};
        return;
    }
    Rect outer, client;
    // A foreign window's rectangle is asked for anew each time; if that fails, the result is all
    // zeros.
    if (w->foreign)
        *rc = ForeignRects(w, outer, client) ? ToRECT(outer) : RECT{};
    else if (hwnd == WindowManager().desktop)
        *rc = ToRECT(Rect{0, 0, WindowManager().screen.width, WindowManager().screen.height});
    else
        *rc = ToRECT(ScreenRect(w));
}

void GetClientRect(HWND hwnd, RECT* rc) {
    if (!rc) return;
    Window* w = Wnd(hwnd, "GetClientRect");
    if (!w) {
        *rc = RECT{};
        return;
    }
    Rect outer, client;
    // The client rectangle starts at 0,0 in each case, so its right and bottom are the width and
    // height.
    if (w->foreign) {
        ForeignRects(w, outer, client);
        *rc = ToRECT(Rect{0, 0, client.width(), client.height()});
    } else if (hwnd == WindowManager().desktop)
        *rc = ToRECT(Rect{0, 0, WindowManager().screen.width, WindowManager().screen.height});
    else
        *rc = ToRECT(Rect{0, 0, w->rcClient.width(), w->rcClient.height()});
}

static Point ClientOriginAny(Window* w) {
    if (w->foreign) {
        Rect outer, client;
        ForeignRects(w, outer, client);
        return Point{client.left, client.top};
    }
    if (w->hwnd == WindowManager().desktop) return Point{0, 0};
    return ClientOrigin(w);
}

void ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = Wnd(hwnd, "ClientToScreen");
    if (!w || !pt) return;
    Point o = ClientOriginAny(w);
    // The sum is worked out in int and then narrowed to the 16 bits a POINT coordinate is given.
    pt->x = int16_t(pt->x + o.x);
    pt->y = int16_t(pt->y + o.y);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = Wnd(hwnd, "ScreenToClient");
    if (!w || !pt) return;
    Point o = ClientOriginAny(w);
    pt->x = int16_t(pt->x - o.x);
    pt->y = int16_t(pt->y - o.y);
}

namespace vst::user {
// The deepest visible window of ours at a screen point, or 0.
HWND OurWindowAt(Point p, bool skipDisabled) {
    display::SurfaceId ours = 0;
    display::ForeignId foreign = 0;
    display::CurrentBackend().hitTest(p, ours, foreign);
    if (!ours) return 0;
    Window* top = nullptr;
    for (HWND h : WindowManager().topLevels) {
        Window* w = PeekWnd(h);
        // The hit test answers with a surface, which is matched back to the top-level window that
        // has it.
        if (w && w->surface == ours) top = w;
    }
    if (!top) return 0;
    // An icon is hit as a whole, title included; its children are not searched.
    if (top->style & WS_MINIMIZE) return top->hwnd;
    Window* cur = top;
    for (;;) {
        // A point on the frame or caption belongs to this window, so the descent ends.
        if (!ClientScreenRect(cur).contains(p.x, p.y)) break;
        Window* next = nullptr;
        // A copy, because a WM_NCHITTEST handler may reorder or destroy children. The front is the
        // topmost, so the first hit wins.
        std::vector<HWND> children = cur->children;
        for (HWND ch : children) {
            Window* c = PeekWnd(ch);
            if (!c || !(c->style & WS_VISIBLE)) continue;
            if (skipDisabled && (c->style & WS_DISABLED)) continue;
            if (ScreenRect(c).contains(p.x, p.y)) {
                // A child that calls itself transparent (group boxes, frames, labels)
                // lets the point through to the windows below it.
                LRESULT hit = SendMessage(ch, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
                if (!(c = PeekWnd(ch))) continue;
                // HTTRANSPARENT is -1, so the low word is compared as signed: a 16-bit answer of
                // 0xFFFF matches too.
                if (int16_t(hit) == HTTRANSPARENT) continue;
                next = c;
                break;
            }
        }
        if (!next) break;
        cur = next;
        if (cur->style & WS_MINIMIZE) break;
    }
    return cur->hwnd;
}
} // namespace vst::user

HWND WindowFromPoint(POINT pt) {
    Point p{pt.x, pt.y};
    // The right and bottom edges are outside: on a screen 1024 wide, x = 1023 is the last column.
    if (p.x < 0 || p.y < 0 || p.x >= WindowManager().screen.width ||
        p.y >= WindowManager().screen.height)
        return 0; // off the screen
    display::SurfaceId ours = 0;
    display::ForeignId foreign = 0;
    display::CurrentBackend().hitTest(p, ours, foreign);
    // A window of another program is stood for by a proxy handle, and it ends the search.
    if (foreign) return ProxyFor(foreign);
    if (ours) {
        HWND h = OurWindowAt(p, false);
        if (h) return h;
    }
    return WindowManager().desktop;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* w = Wnd(parent, "ChildWindowFromPoint");
    if (!w) return 0;
    if (!Rect{0, 0, w->rcClient.width(), w->rcClient.height()}.contains(pt.x, pt.y)) return 0;
    // Looks at direct children from the top down, hidden and disabled ones included, and sends no
    // hit-test message. `pt` and the children's rectangles are both in the parent's client
    // coordinates.
    for (HWND ch : w->children) {
        Window* c = PeekWnd(ch);
        if (c && c->rc.contains(pt.x, pt.y)) return ch;
    }
    return parent;
}
