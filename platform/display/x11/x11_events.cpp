// The X11 backend's events: X events translated into the platform's by one
// handler per X event type (a table indexed by the type), and waiting for them.
#include "display/x11/x11_internal.h"
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <sys/select.h>

namespace vst::display::x11 {

// Takes X events off the connection, passes each to the handler for its type, and lets the
// handlers append platform events to queue_. One X event may yield none, one or several of them.
// pollEvent hands out the front of the queue, while waitEventFor pumps until something is queued
// and leaves it there for the next poll. Key, button and motion events set lastTime_, which then
// stamps events that carry no time of their own, such as focus changes and moves.
uint32_t X11Backend::modsOf(unsigned int state) const {
    uint32_t m = 0;
    if (state & ShiftMask) m |= ModShift;
    if (state & ControlMask) m |= ModCtrl;
    if (state & Mod1Mask) m |= ModAlt;
    if (numLockMask_ && (state & numLockMask_)) m |= ModNumLock;
    return m;
}

// A press queues KeyDown and then a Char for each byte of text; a release queues KeyUp alone. Text
// from a key without a virtual key gives the Char events only, and a key with neither is dropped.
void X11Backend::onKey(const XKeyEvent& ke, bool down) {
    XKeyEvent copy = ke;
    char buf[32];
    KeySym effective = NoSymbol;
    int n = XLookupString(&copy, buf, sizeof buf, &effective, nullptr);
    // Index 0 is the key's unshifted symbol, while effective has the modifiers applied: Shift with
    // the A key gives XK_a here and XK_A there. The virtual key is found from both.
    KeySym base = XLookupKeysym(&copy, 0);
    uint16_t vk = VirtualKeyOf(base, effective);
    if (!vk && n <= 0) return;
    Event ev;
    ev.type = down ? EventType::KeyDown : EventType::KeyUp;
    ev.surface = surfaceOf(ke.window);
    ev.pos = Point{ke.x_root, ke.y_root};
    ev.vk = vk;
    // X keycodes start at 8, so keycode 38 becomes scan code 30. An extended key has bit 0x100 set
    // on top.
    ev.scan = uint16_t(((ke.keycode - 8) & 0xff) | (IsExtendedKey(effective) ? 0x100 : 0));
    ev.mods = modsOf(ke.state);
    ev.time = uint32_t(ke.time);
    if (vk) queue_.push_back(ev);
    if (!down) return;
    ev.type = EventType::Char;
    ev.vk = 0;
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            ev.ch = static_cast<unsigned char>(buf[i]);
            // Xlib gives the byte 0x7F for Delete, which is not typed text. The same byte from
            // another key still goes through.
            if (ev.ch == 0x7F && (effective == XK_Delete || effective == XK_KP_Delete)) continue;
            queue_.push_back(ev);
        }
    } else if (uint32_t c = Cp1252OfKeysym(effective)) {
        // XLookupString knows Latin-1 text, so a character outside it arrives with n = 0 and is
        // looked up by its keysym; a result of 0 means no Char.
        ev.ch = c;
        queue_.push_back(ev);
    }
}

// Tells changes made by others from answers to our own requests, whose rects wait in s.asked, and
// queues SurfaceMoved for the former alone.
void X11Backend::onConfigure(SurfaceId id, Surf& s, const XConfigureEvent& ce) {
    int x = ce.x, y = ce.y;
    if (!ce.send_event) {
        // Real events give the position in the parent, which is a frame under a
        // reparenting window manager: ask where that is on the screen.
        Window child;
        // The window may be gone by the time the server gets to this request; the trap turns that
        // into a quiet return.
        ErrorTrap trap(dpy_);
        if (!XTranslateCoordinates(dpy_, s.win, root_, 0, 0, &x, &y, &child) || trap.failed())
            return;
    }
    Rect actual{x, y, x + ce.width, y + ce.height};
    if (actual == s.rect) {
        // The window is where we want it, so echoes of older requests need no more matching.
        s.asked.clear();
        return;
    }
    // An echo of an earlier request of ours while a later one is on its way.
    if (std::find(s.asked.begin(), s.asked.end(), actual) != s.asked.end()) return;
    if (s.rect.width() <= 0 || s.rect.height() <= 0) {
        // We asked for an empty size that X cannot make; only the position counts.
        if (actual.left == s.rect.left && actual.top == s.rect.top) return;
    }
    // Someone else, such as the window manager, placed the window. The surface takes that over and
    // forgets its outstanding requests, so that they cannot hide a later change back to one of
    // those rects.
    s.rect = actual;
    s.asked.clear();
    noteHidden();
    Event ev;
    ev.type = EventType::SurfaceMoved;
    ev.surface = id;
    ev.rect = actual;
    ev.time = uint32_t(lastTime_);
    queue_.push_back(ev);
}

// ---- event translation: one handler per X event type ----

const std::array<X11Backend::Handler, LASTEvent> X11Backend::kHandlers = [] {
    // Types without an entry stay null, and translate sends them to onOtherEvent.
    std::array<Handler, LASTEvent> h{};
    h[KeyPress] = h[KeyRelease] = &X11Backend::onKeyEvent;
    h[ButtonPress] = h[ButtonRelease] = &X11Backend::onButton;
    h[MotionNotify] = &X11Backend::onMotion;
    h[FocusIn] = h[FocusOut] = &X11Backend::onFocus;
    h[Expose] = &X11Backend::onExpose;
    h[GraphicsExpose] = h[NoExpose] = &X11Backend::onCopyExposure;
    h[ConfigureNotify] = &X11Backend::onConfigureNotify;
    h[MapNotify] = &X11Backend::onMap;
    h[UnmapNotify] = &X11Backend::onUnmap;
    h[ClientMessage] = &X11Backend::onClientMessage;
    h[MappingNotify] = &X11Backend::onMapping;
    h[SelectionRequest] = h[SelectionClear] = h[SelectionNotify] = h[PropertyNotify] =
        &X11Backend::clipboardEvent;
    return h;
}();

void X11Backend::translate(const XEvent& xe) {
    // Extensions have event types beyond LASTEvent, which would index past the table.
    Handler h = xe.type >= 0 && xe.type < LASTEvent ? kHandlers[size_t(xe.type)] : nullptr;
    (this->*(h ? h : &X11Backend::onOtherEvent))(xe);
}

// Releases move lastTime_ on but do not count as a user action.
void X11Backend::noteInputTime(Window w, Time t, bool press) {
    lastTime_ = t;
    if (!press) return;
    userTime_ = t; // a press is the user's latest action
    if (surfaceOf(w)) setUserTime(w, userTime_);
}

void X11Backend::onKeyEvent(const XEvent& xe) {
    const XKeyEvent& ke = xe.xkey;
    bool down = ke.type == KeyPress;
    noteInputTime(ke.window, ke.time, down);
    onKey(ke, down);
}

void X11Backend::onButton(const XEvent& xe) {
    const XButtonEvent& be = xe.xbutton;
    bool down = be.type == ButtonPress;
    // Noted before the filter below, so turning the wheel counts as a user action too although it
    // queues no event here.
    noteInputTime(be.window, be.time, down);
    if (be.button < 1 || be.button > 3) return; // wheel and extra buttons
    Event ev;
    ev.type = down ? EventType::ButtonDown : EventType::ButtonUp;
    ev.surface = surfaceOf(be.window);
    ev.pos = Point{be.x_root, be.y_root};
    ev.button = int(be.button);
    ev.mods = modsOf(be.state);
    ev.time = uint32_t(be.time);
    queue_.push_back(ev);
}

void X11Backend::onMotion(const XEvent& xe) {
    XMotionEvent m = xe.xmotion;
    // Only the latest of a run of motions matters.
    while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        // The event is peeked at before it is taken: one of another type or for another window
        // stays in the queue, so a click keeps its place between the motions around it.
        if (next.type != MotionNotify || next.xmotion.window != m.window) break;
        XNextEvent(dpy_, &next);
        m = next.xmotion;
    }
    lastTime_ = m.time;
    Event ev;
    ev.type = EventType::MouseMove;
    ev.surface = surfaceOf(m.window);
    ev.pos = Point{m.x_root, m.y_root};
    ev.mods = modsOf(m.state);
    ev.time = uint32_t(m.time);
    queue_.push_back(ev);
}

void X11Backend::onFocus(const XEvent& xe) {
    const XFocusChangeEvent& f = xe.xfocus;
    // Keyboard grabs, ours in grabPointer among them, send focus events with these modes although
    // the focus itself has not moved.
    if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
    // These details mean that the focus follows the pointer or moved between the window and a
    // child of its own.
    if (f.detail == NotifyPointer || f.detail == NotifyInferior) return;
    SurfaceId id = surfaceOf(f.window);
    if (!id) return;
    Event ev;
    ev.type = f.type == FocusIn ? kEventFocusIn : kEventFocusOut;
    ev.surface = id;
    ev.time = uint32_t(lastTime_);
    queue_.push_back(ev);
}

void X11Backend::onExpose(const XEvent& xe) {
    const XExposeEvent& ee = xe.xexpose;
    Rect r{ee.x, ee.y, ee.x + ee.width, ee.y + ee.height};
    if (ee.window == overlay_.win && overlay_.win) {
        overlayExpose(r);
    } else if (Surf* s = find(surfaceOf(ee.window))) {
        // Either the backend repaints the lost part itself and the platform hears nothing, or the
        // platform gets the rect, relative to the window, and does the painting.
        if (drawsExposures(*s)) {
            redrawLost(*s, r, ee.serial);
        } else {
            Event ev;
            ev.type = kEventExpose;
            ev.surface = surfaceOf(ee.window);
            ev.rect = r;
            queue_.push_back(ev);
        }
    }
}

void X11Backend::onConfigureNotify(const XEvent& xe) {
    const XConfigureEvent& ce = xe.xconfigure;
    if (SurfaceId id = surfaceOf(ce.window)) onConfigure(id, *find(id), ce);
}

void X11Backend::onMap(const XEvent& xe) {
    Surf* s = find(surfaceOf(xe.xmap.window));
    if (!s) return;
    s->viewable = true;
    // Focus asked for before the window was mapped is given now, once, because X refuses it to a
    // window that is not viewable.
    if (!s->focusWhenMapped) return;
    s->focusWhenMapped = false;
    if (windowManagerRunning()) {
        sendNetActive(s->win, lastTime_);
    } else {
        // The window may have been unmapped again by now, which makes XSetInputFocus fail; that
        // error is of no interest.
        ErrorTrap trap(dpy_);
        XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
    }
}

void X11Backend::onUnmap(const XEvent& xe) {
    if (Surf* s = find(surfaceOf(xe.xunmap.window))) s->viewable = false;
}

void X11Backend::onClientMessage(const XEvent& xe) {
    const XClientMessageEvent& cm = xe.xclient;
    if (xdndClientMessage(cm)) return;
    if (cm.message_type != atoms_->wmProtocols) return;
    Atom what = Atom(cm.data.l[0]);
    if (what == atoms_->wmDeleteWindow) {
        if (SurfaceId id = surfaceOf(cm.window)) {
            Event ev;
            ev.type = EventType::CloseRequest;
            ev.surface = id;
            ev.time = uint32_t(lastTime_);
            queue_.push_back(ev);
        }
    } else if (what == atoms_->netWmPing) {
        // The window manager asks whether we still respond. The protocol wants the same message
        // back, sent to the root and with the root as its window; without it the program may be
        // taken for hung.
        XEvent reply{};
        reply.xclient = cm;
        reply.xclient.window = root_;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    }
}

void X11Backend::onMapping(const XEvent& xe) {
    // Xlib caches the keyboard layout; without this the lookups in onKey would go on using the old
    // one.
    XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&xe.xmapping));
}

void X11Backend::onOtherEvent(const XEvent& xe) {
    if (!clipboardOwnerEvent(xe)) clipboardEvent(xe); // DestroyNotify of a requestor
}

bool X11Backend::pollEvent(Event& ev) {
    clipboardIdle(); // a requestor of ours that stalled is dropped, busy or idle
    // XNextEvent blocks on an empty queue, so XPending is asked first. The loop stops at the first
    // X event that yields a platform event and leaves the rest for later calls.
    while (queue_.empty() && XPending(dpy_) > 0) {
        XEvent xe;
        XNextEvent(dpy_, &xe);
        translate(xe);
    }
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    if (trace_)
        std::fprintf(stderr,
                     "x11 event %s surface %u pos %d,%d button %d vk 0x%x ch %u mods %u time %u "
                     "rect %d,%d-%d,%d\n",
                     EventTypeName(ev.type), ev.surface, ev.pos.x, ev.pos.y, ev.button, ev.vk,
                     ev.ch, ev.mods, ev.time, ev.rect.left, ev.rect.top, ev.rect.right,
                     ev.rect.bottom);
    return true;
}

void X11Backend::waitEvent() {
    waitEventFor(UINT32_MAX);
}

// Returns with an event in queue_ or when the time is up; UINT32_MAX means no limit. With ms = 0
// it handles what is pending and does not sleep.
void X11Backend::waitEventFor(uint32_t ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (queue_.empty()) {
        // Must come before select: events Xlib has already read into its own queue no longer make
        // the socket readable, so select would sleep over them. XPending also flushes our
        // requests.
        if (XPending(dpy_) > 0) {
            XEvent xe;
            XNextEvent(dpy_, &xe);
            translate(xe);
            continue;
        }
        int fd = ConnectionNumber(dpy_);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        // A negative value means the clipboard has nothing to wait for; otherwise it is the number
        // of milliseconds after which clipboardIdle wants to run again.
        int clipMs = clipboardIdle();
        if (ms == UINT32_MAX && clipMs < 0) {
            // The result is not needed: after a wakeup or a signal the loop looks at the queue and
            // the connection afresh.
            select(fd + 1, &set, nullptr, nullptr, nullptr);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            end - std::chrono::steady_clock::now());
        if (ms != UINT32_MAX && left.count() <= 0) return;
        // The nearer deadline wins: with 2000 ms left and clipMs = 300 the wait is 300000
        // microseconds, so tv is {0, 300000}. The loop then runs clipboardIdle again and goes on
        // waiting for the rest.
        if (clipMs >= 0) left = std::min(left, std::chrono::microseconds(clipMs * 1000LL));
        timeval tv{long(left.count() / 1000000), long(left.count() % 1000000)};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
}

} // namespace vst::display::x11
