// The message queue: SendMessage, posted messages, input turned into messages
// when taken (so the capture and focus of that moment route it), WM_PAINT when
// nothing else is queued, WaitMessage, TranslateMessage, DispatchMessage, the
// keyboard state and double clicks.
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <cstdlib>
#include <map>
#include <strings.h>

namespace vst::user {

namespace {

bool IsMouse(display::EventType t) {
    return t == display::EventType::MouseMove || t == display::EventType::ButtonDown ||
           t == display::EventType::ButtonUp;
}
bool IsKey(display::EventType t) {
    return t == display::EventType::KeyDown || t == display::EventType::KeyUp ||
           t == display::EventType::Char;
}

// Only top-level windows are searched, by comparing surface ids. The result is null when no
// top-level window has that surface, so PumpBackend tests it before each use.
Window* WindowOfSurface(display::SurfaceId id) {
    for (HWND h : WindowManager().topLevels) {
        Window* w = PeekWnd(h);
        if (w && w->surface == id) return w;
    }
    return nullptr;
}

// Bit 0x80 means held and bit 0x01 is the toggle. The toggle flips only on the step from up to
// down, so repeats of a held key leave it alone: from 0x00 a press gives 0x81, a repeat keeps
// 0x81, the release gives 0x01 and the next press gives 0x80.
void SetKey(int vk, bool down) {
    uint8_t& k = WindowManager().keyState[vk & 255];
    if (down && !(k & 0x80)) k ^= 1; // toggle on each press
    k = uint8_t(down ? (k | 0x80) : (k & ~0x80));
}

// Where one event would go, given the capture, focus and windows of this moment. Convert fills it
// in; the key state, click record and activation change later, in TakeInput. hit stays HTCLIENT
// for a captured mouse, which is not hit-tested.
struct Converted {
    MSG msg{};
    bool valid = false; // false: the event goes nowhere and is dropped
    int hit = HTCLIENT;
    bool error = false; // a press on a disabled window
};

// Builds the MK_ flags while keyState still holds the state before this event, because TakeInput
// updates it later. The changed button therefore takes its state from down: on a left press
// VK_LBUTTON still reads as up, yet MK_LBUTTON is set. Mouse moves pass 0, which matches no
// button.
WPARAM MouseKeys(int changedButton, bool down) {
    WPARAM k = 0;
    auto held = [&](int vk, int button) {
        bool d = (WindowManager().keyState[vk] & 0x80) != 0;
        if (button == changedButton) d = down;
        return d;
    };
    if (held(VK_LBUTTON, 1)) k |= MK_LBUTTON;
    if (held(VK_RBUTTON, 3)) k |= MK_RBUTTON;
    if (held(VK_MBUTTON, 2)) k |= MK_MBUTTON;
    if (WindowManager().keyState[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (WindowManager().keyState[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

bool IsDouble(HWND target, bool client, int button, const display::Event& ev) {
    Window* w = PeekWnd(target);
    if (!w) return false;
    // Client presses need a class with CS_DBLCLKS; presses on the frame count as double without
    // it.
    if (client && !(w->cls->wc.style & CS_DBLCLKS)) return false;
    const UserState& s = WindowManager();
    // A press that was itself a double cannot start another. Of four quick presses at one spot the
    // second is a double, the third a plain press and the fourth a double again. A gap of exactly
    // 500 still counts.
    return !s.lastWasDouble && s.lastClickHwnd == target && s.lastClickButton == button &&
           ev.time - s.lastClickTime <= 500 &&
           std::abs(ev.pos.x - s.lastClickPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           std::abs(ev.pos.y - s.lastClickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

// Routes a raw event to a window and message without touching the queue. PeekCore calls it on each
// look, so an event left in the queue is routed afresh next time. It can still run program code,
// since the hit test is a SendMessage.
Converted Convert(const display::Event& ev) {
    Converted c;
    c.msg.time = ev.time;
    c.msg.pt = POINT{int16_t(ev.pos.x), int16_t(ev.pos.y)};
    if (IsMouse(ev.type)) {
        HWND target = WindowManager().capture;
        bool client = true;
        // The capturing window may be gone; then the event is routed by position, as if there were
        // no capture.
        if (target && !IsWindow(target)) target = 0;
        if (!target) {
            target = OurWindowAt(ev.pos, true);
            if (!target) return c;
            Window* w = PeekWnd(target);
            Window* top = TopOf(w);
            // A disabled target, or one inside a disabled top-level window, is not asked for a hit
            // test. It becomes a non-client message with HTERROR, which TakeInput uses for the
            // cursor and then eats.
            if ((top->style & WS_DISABLED) || (w->style & WS_DISABLED)) {
                c.error = true;
                c.hit = HTERROR;
                client = false;
            } else {
                // Hit codes can be negative, so the answer is cut to a signed 16-bit value: a
                // result of 0xFFFF reads as -1.
                c.hit = int(
                    int16_t(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(ev.pos.x, ev.pos.y))));
                // The window procedure has just run and may have destroyed the target, so the
                // handle is checked before it is looked up again below.
                if (!IsWindow(target)) return c;
                client = c.hit == HTCLIENT;
            }
        }
        Window* w = PeekWnd(target);
        int b = ev.button;
        bool down = ev.type == display::EventType::ButtonDown;
        UINT m = 0;
        if (ev.type == display::EventType::MouseMove)
            m = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
        else if (b == 1 || b == 3) {
            bool dbl = down && IsDouble(target, client, b, ev);
            if (client) {
                // The down, up and double-click messages have consecutive numbers, for example
                // 0x201, 0x202 and 0x203 for the left button, hence base + 1 for a release and
                // base + 2 for a double. The non-client messages follow the same order.
                UINT base = b == 1 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
                m = down ? (dbl ? base + 2 : base) : base + 1;
            } else {
                UINT base = b == 1 ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN;
                m = down ? (dbl ? base + 2 : base) : base + 1;
            }
        } else if (b == 2 && client) {
            // The middle button is reported in the client area only; over the frame it falls to
            // the branch below and the event is dropped.
            bool dbl = down && IsDouble(target, client, b, ev);
            m = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
        } else
            return c;
        c.msg.hwnd = target;
        c.msg.message = m;
        if (client) {
            // Client messages carry client coordinates, and the signed casts keep points left of
            // or above the window, which capture makes possible. With the origin at (100, 50), a
            // pointer at (90, 60) gives (-10, 10).
            Point o = ClientOrigin(w);
            c.msg.wParam = MouseKeys(ev.type == display::EventType::MouseMove ? 0 : b, down);
            c.msg.lParam = MAKELPARAM(int16_t(ev.pos.x - o.x), int16_t(ev.pos.y - o.y));
        } else {
            c.msg.wParam = WPARAM(c.hit);
            c.msg.lParam = MAKELPARAM(int16_t(ev.pos.x), int16_t(ev.pos.y));
        }
        c.valid = true;
        return c;
    }
    if (IsKey(ev.type)) {
        // Keys go to the focus window. Without one they go to the active window as system keys,
        // and with neither the event is dropped.
        HWND target = WindowManager().focus;
        bool sys = false;
        if (target && !IsWindow(target)) target = 0;
        if (!target) {
            target = WindowManager().active;
            sys = true;
        }
        if (!target || !IsWindow(target)) return c;
        bool alt = (ev.mods & display::ModAlt) != 0;
        if (ev.type == display::EventType::Char) {
            c.msg.message = (sys || alt) ? WM_SYSCHAR : WM_CHAR;
            c.msg.wParam = WPARAM(ev.ch & 0xFF);
            c.msg.lParam = 1;
        } else {
            bool down = ev.type == display::EventType::KeyDown;
            // Alt itself, F10 and any key pressed with Alt are system keys even when a window has
            // the focus.
            if (alt || ev.vk == VK_MENU || ev.vk == VK_F10) sys = true;
            c.msg.message =
                down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            c.msg.wParam = ev.vk;
            // Repeat count 1 in the low word, scan code in bits 16 to 23, extended key in bit 24,
            // Alt in bit 29, previously down in bit 30 and release in bit 31. For scan code 0x1E
            // the first press gives 0x001E0001, a repeat 0x401E0001 and the release 0xC01E0001.
            LPARAM lp = 1 | (LPARAM(ev.scan & 0xFF) << 16);
            if (ev.scan & 0x100) lp |= LPARAM(1) << 24;
            if (alt) lp |= LPARAM(1) << 29;
            // This reads keyState as it was before the event. If TakeInput's SetKey ran first,
            // each first press would look like a repeat.
            if (!down)
                lp |= LPARAM(3) << 30;
            else if (WindowManager().keyState[ev.vk & 255] & 0x80)
                lp |= LPARAM(1) << 30;
            c.msg.lParam = LPARAM(DWORD(lp));
        }
        c.msg.hwnd = target;
        // Key messages take the pointer position last recorded from mouse input instead of the
        // event's own position.
        Point cp = WindowManager().cursorPos;
        c.msg.pt = POINT{int16_t(cp.x), int16_t(cp.y)};
        c.valid = true;
        return c;
    }
    return c;
}

// Brings Shift, Ctrl and Alt in line with the modifiers the event reports, so a change whose own
// key event did not arrive is still noticed. The event of a modifier key is left out because
// TakeInput sets that key from the press or release itself.
void UpdateModifiers(const display::Event& ev) {
    bool isMod = IsKey(ev.type) && (ev.vk == VK_SHIFT || ev.vk == VK_CONTROL || ev.vk == VK_MENU);
    if (isMod || ev.type == display::EventType::Char) return;
    SetKey(VK_SHIFT, (ev.mods & display::ModShift) != 0);
    SetKey(VK_CONTROL, (ev.mods & display::ModCtrl) != 0);
    SetKey(VK_MENU, (ev.mods & display::ModAlt) != 0);
}

// The side effects of taking an input event out of the queue. Returns false when
// the message is eaten (a press on a disabled window, MA_ACTIVATEANDEAT).
bool TakeInput(const display::Event& ev, Converted& c) {
    UserState& s = WindowManager();
    // Set before anything is sent below, so that GetMessageTime and GetMessagePos already describe
    // this event inside the handlers.
    s.msgTime = LONG(ev.time);
    s.msgPos = DWORD(MAKELONG(c.msg.pt.x, c.msg.pt.y));
    UpdateModifiers(ev);
    if (IsMouse(ev.type)) {
        s.cursorPos = ev.pos;
        int vk = ev.button == 1 ? VK_LBUTTON : ev.button == 3 ? VK_RBUTTON : VK_MBUTTON;
        bool down = ev.type == display::EventType::ButtonDown;
        if (ev.type != display::EventType::MouseMove) SetKey(vk, down);
        if (down) {
            // A mouse press while Alt is down means that Alt was not pressed alone.
            s.altAlone = false;
            bool dbl = c.msg.message == WM_LBUTTONDBLCLK || c.msg.message == WM_RBUTTONDBLCLK ||
                       c.msg.message == WM_MBUTTONDBLCLK || c.msg.message == WM_NCLBUTTONDBLCLK ||
                       c.msg.message == WM_NCRBUTTONDBLCLK;
            // This record is what IsDouble compares the next press with. It must be written after
            // Convert has judged the current press, or the press would be compared with itself.
            // Presses that are eaten further down are recorded too.
            s.lastWasDouble = dbl;
            s.lastClickHwnd = c.msg.hwnd;
            s.lastClickButton = ev.button;
            s.lastClickTime = ev.time;
            s.lastClickPos = ev.pos;
        }
        // With the mouse captured there is no WM_SETCURSOR, no activation and no raising of
        // windows; the message goes straight to the caller.
        if (WindowManager().capture) return true;
        HWND target = c.msg.hwnd;
        SendMessage(target, WM_SETCURSOR, target, MAKELPARAM(c.hit, c.msg.message));
        if (c.error && down && IsWindow(target)) {
            // A press on a window disabled by a modal dialog brings the dialog forward.
            Window* top = TopOf(PeekWnd(target));
            for (HWND h : WindowManager().topLevels) {
                Window* o = PeekWnd(h);
                // The dialog is found as the first visible, enabled top-level window owned by the
                // disabled one.
                if (o && o->owner == top->hwnd && (o->style & WS_VISIBLE) &&
                    !(o->style & WS_DISABLED)) {
                    ActivateWindow(h, WA_CLICKACTIVE);
                    break;
                }
            }
        }
        // Moves and releases over a disabled window are eaten here as well as presses. The second
        // test covers a target destroyed while handling WM_SETCURSOR.
        if (c.error || !IsWindow(target)) return false;
        if (down) {
            Window* w = PeekWnd(target);
            Window* top = TopOf(w);
            HWND topH = top->hwnd;
            LRESULT r =
                SendMessage(target, WM_MOUSEACTIVATE, topH, MAKELPARAM(c.hit, c.msg.message));
            if (!IsWindow(target)) return false;
            // The window procedure decides on activation by its answer, and a top-level window
            // that is already active is not activated again.
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && WindowManager().active != topH &&
                IsWindow(topH))
                ActivateWindow(topH, WA_CLICKACTIVE);
            // A press on an overlapping child (an MDI child) brings it forward.
            std::vector<HWND> chain;
            // The captioned children from the target outwards are collected first and raised
            // afterwards, because SetWindowPos can run window procedures that change the parent
            // chain. Each handle is checked again before use, and a child already first among its
            // siblings is left alone.
            for (Window* x = PeekWnd(target); x && (x->style & WS_CHILD); x = PeekWnd(x->parent))
                if (HasCaption(x->style)) chain.push_back(x->hwnd);
            for (HWND h : chain)
                if (IsWindow(h) && GetWindow(h, GW_HWNDFIRST) != h)
                    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            // The press is withheld only now, so the activation and raising above have already
            // taken effect.
            if (r == MA_ACTIVATEANDEAT || r == 4 /* MA_NOACTIVATEANDEAT */) return false;
            if (!IsWindow(target)) return false;
        }
        return true;
    }
    if (ev.type == display::EventType::KeyDown || ev.type == display::EventType::KeyUp) {
        bool down = ev.type == display::EventType::KeyDown;
        // Holds when the latest key pressed is Alt. Any other key press clears it; releases leave
        // it as it is.
        if (down) s.altAlone = ev.vk == VK_MENU;
        SetKey(ev.vk, down);
    }
    return true;
}

// The state GetAsyncKeyState reads: down (0x80), and pressed since it was last
// asked (0x01), so that a press and release between two questions still counts.
void SetAsyncKey(int vk, bool down) {
    uint8_t& state = WindowManager().asyncState[vk & 255];
    // A press gives 0x81; the release leaves 0x01 until GetAsyncKeyState clears it.
    state = down ? 0x81 : (state & 0x01);
}

// Maps lower-cased names to message numbers. RegisterWindowMessage derives the next number from
// the size of the map, so erasing an entry could make a number be given out twice.
std::map<std::string, UINT>& RegisteredMessages() {
    static std::map<std::string, UINT> m;
    return m;
}

} // namespace

// Drains the backend without waiting. Mouse and key events are queued raw, to be routed when
// taken; the other kinds are acted on here. Input, clipboard and drop events raise wakeSeq, which
// is how WaitMessage learns that something happened.
void PumpBackend() {
    if (!display::HasBackend()) return;
    display::Backend& be = display::CurrentBackend();
    display::Event ev;
    while (be.pollEvent(ev)) {
        switch (ev.type) {
        case display::EventType::MouseMove:
        case display::EventType::ButtonDown:
        case display::EventType::ButtonUp:
        case display::EventType::KeyDown:
        case display::EventType::KeyUp:
        case display::EventType::Char:
            // The asynchronous state changes as events arrive, while keyState changes as they are
            // taken. GetAsyncKeyState can therefore report a key whose message is still in the
            // queue.
            if (ev.type == display::EventType::ButtonDown ||
                ev.type == display::EventType::ButtonUp) {
                int vk = ev.button == 1 ? VK_LBUTTON : ev.button == 3 ? VK_RBUTTON : VK_MBUTTON;
                SetAsyncKey(vk, ev.type == display::EventType::ButtonDown);
            } else if (ev.type == display::EventType::KeyDown ||
                       ev.type == display::EventType::KeyUp)
                SetAsyncKey(ev.vk, ev.type == display::EventType::KeyDown);
            WindowManager().input.push_back(ev);
            ++WindowManager().wakeSeq;
            break;
        case display::EventType::CloseRequest:
            // Closing is posted as SC_CLOSE, so the window handles it in its own message loop
            // instead of inside the pump.
            if (Window* w = WindowOfSurface(ev.surface))
                PostInternal(w->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case display::EventType::FocusIn:
            // A disabled window is not activated when its surface gains the focus.
            if (Window* w = WindowOfSurface(ev.surface))
                if (WindowManager().active != w->hwnd && !(w->style & WS_DISABLED))
                    ActivateWindow(w->hwnd, WA_ACTIVE);
            break;
        case display::EventType::FocusOut: break;
        case display::EventType::Expose:
            if (Window* w = WindowOfSurface(ev.surface))
                AddDamage(w, ev.rect.empty() ? w->backing.bounds() : ev.rect);
            break;
        case display::EventType::SurfaceMoved:
            if (Window* w = WindowOfSurface(ev.surface)) FollowSurface(w, ev.rect);
            break;
        case display::EventType::ClipboardRequest:
        case display::EventType::ClipboardLost:
        case display::EventType::ClipboardChanged:
            if (auto f = UpperParts().clipboardEvent) f(ev);
            ++WindowManager().wakeSeq;
            break;
        case display::EventType::Drop:
            // SHELL finds the window that takes the files; without it nothing does.
            if (auto f = UpperParts().dropFiles)
                f(ev);
            else
                be.dropFinished(ev.requestId, false);
            ++WindowManager().wakeSeq;
            break;
        case display::EventType::None: break;
        }
    }
}

// Appends to the posted queue without checking the window or running its procedure. Time and
// position are copied from the message last taken, not read from the clock or pointer.
void PostInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = DWORD(WindowManager().msgTime);
    m.pt = MakePointFromLong(WindowManager().msgPos);
    WindowManager().posted.push_back(m);
    ++WindowManager().wakeSeq;
}

// Both limits 0 mean no filter; otherwise the range includes both ends.
static bool InRange(UINT msg, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return msg >= first && msg <= last;
}

// ---- Timers -------------------------------------------------------------------------
// A timer comes due `elapse` milliseconds after it was set or last taken; a due
// timer gives one WM_TIMER when the queue has nothing else (late ones do not pile up).

namespace {
// A timer is identified by window and id together. Those without a window have hwnd 0 and an id
// chosen by SetTimer.
struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT elapse = 0;
    FARPROC proc = nullptr;
    uint32_t due = 0;
};
} // namespace

static std::vector<Timer>& Timers() {
    static std::vector<Timer> timers;
    return timers;
}

// Without a backend the clock stands still at 0, so a timer set for 10 ms does not come due.
static uint32_t Now() {
    return display::HasBackend() ? display::CurrentBackend().clockMs() : 0;
}

// The signed difference keeps the test right when the 32-bit clock wraps. With now 0xFFFFFFFB and
// due 5 the difference is -10, so not yet due, although now is the larger number. It holds while
// the two are less than 2^31 ms apart, about 24 days.
static bool Due(const Timer& t, uint32_t now) {
    return int32_t(now - t.due) >= 0;
}

// Passing 0 would remove all the timers that have no window.
void KillTimersOf(HWND hwnd) {
    std::erase_if(Timers(), [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

// The one search behind GetMessage and PeekMessage. It tries posted messages, quit, input,
// painting and timers in that order, and the first match wins. Any earlier source therefore holds
// back the later ones: a steady flow of posted messages delays painting and timers.
static bool PeekCore(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    PumpBackend();
    PresentAll();
    UserState& s = WindowManager();
    // A message found now makes the next WaitMessage return at once (the caller
    // should look again); only a look that finds nothing lets it wait.
    s.tookMessage = true;
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!InRange(it->message, first, last)) continue;
        // The window must match exactly; messages for its children are passed over.
        if (filter && it->hwnd != filter) continue;
        MSG m = *it;
        if (remove) {
            s.posted.erase(it);
            s.msgTime = LONG(m.time);
            s.msgPos = DWORD(MAKELONG(m.pt.x, m.pt.y));
        }
        if (out) *out = m;
        return true;
    }
    // Quit is a flag and not a queue entry, so matching posted messages come out before it. A look
    // limited to one window skips it and leaves it set.
    if (s.quitPosted && InRange(WM_QUIT, first, last) && !filter) {
        MSG m{};
        m.message = WM_QUIT;
        m.wParam = WPARAM(s.quitCode);
        if (remove) s.quitPosted = false;
        if (out) *out = m;
        return true;
    }
    // The index moves on only past events that the filter rejects. After an erase the next event
    // already sits at the same index.
    for (size_t i = 0; i < s.input.size();) {
        // A copy, because the entry is erased before TakeInput uses the event.
        display::Event ev = s.input[i];
        Converted c = Convert(ev);
        if (!c.valid) {
            // Nobody to receive it (outside our windows, no capture): dropped.
            s.input.erase(s.input.begin() + long(i));
            // The pointer did move there, even though no window gets the message.
            if (IsMouse(ev.type)) s.cursorPos = ev.pos;
            continue;
        }
        if (!InRange(c.msg.message, first, last) || (filter && c.msg.hwnd != filter)) {
            ++i;
            continue;
        }
        // A look without removal stops before TakeInput: no activation, no change of key state, no
        // click recorded.
        if (!remove) {
            if (out) *out = c.msg;
            return true;
        }
        s.input.erase(s.input.begin() + long(i));
        // A character that came with its key is kept for TranslateMessage.
        if (ev.type == display::EventType::KeyDown && i < s.input.size() &&
            s.input[i].type == display::EventType::Char) {
            s.pendingChar = s.input[i].ch;
            s.pendingCharVk = ev.vk;
            s.pendingCharTime = ev.time;
            s.pendingCharMsg = c.msg.message;
            s.input.erase(s.input.begin() + long(i));
        }
        // An eaten event is already out of the queue, so the search goes on with the next one.
        if (!TakeInput(ev, c)) continue;
        if (out) *out = c.msg;
        return true;
    }
    if (InRange(WM_PAINT, first, last)) {
        // The message is made up from window state on each look, and remove makes no difference in
        // this branch.
        HWND h = FindPaintWindow(filter);
        if (h) {
            MSG m{};
            m.hwnd = h;
            m.message = PaintMessageFor(h);
            m.wParam = m.message == WM_PAINTICON ? 1 : 0;
            if (out) *out = m;
            return true;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        uint32_t now = Now();
        for (Timer& t : Timers()) {
            if ((filter && t.hwnd != filter) || !Due(t, now)) continue;
            MSG m{};
            m.hwnd = t.hwnd;
            m.message = WM_TIMER;
            m.wParam = WPARAM(t.id);
            m.lParam = LPARAM(reinterpret_cast<intptr_t>(t.proc));
            m.time = DWORD(now);
            m.pt = POINT{int16_t(s.cursorPos.x), int16_t(s.cursorPos.y)};
            // Counted from now and not from the old due time, so missed periods are skipped. A 50
            // ms timer due at 1000 but taken at 1230 gives one message and is next due at 1280,
            // instead of sending five at once.
            if (remove) t.due = now + t.elapse;
            if (out) *out = m;
            return true;
        }
    }
    PresentAll(); // what painting the non-client areas just drew
    // Marks everything up to here as seen. WaitMessage then sleeps until wakeSeq moves past this
    // value.
    s.seenSeq = s.wakeSeq;
    s.tookMessage = false;
    return false;
}

// Brings the screen and cursor up to date before blocking, then sleeps until an event arrives or
// the nearest timer is due, and pumps what came.
static void WaitForEvents() {
    PresentAll();
    ApplyCursor();
    if (display::HasBackend()) {
        display::Backend& be = display::CurrentBackend();
        if (Timers().empty()) {
            be.waitEvent();
        } else {
            uint32_t now = Now();
            int32_t wait = INT32_MAX;
            // The time left until the earliest timer: at 940, timers due at 1000 and 1200 give 60.
            // An overdue timer gives a negative value, and the wait is skipped.
            for (const Timer& t : Timers())
                wait = std::min(wait, int32_t(t.due - now));
            if (wait > 0) be.waitEventFor(uint32_t(wait));
        }
    }
    PumpBackend();
    uint32_t now = Now();
    // A timer puts nothing in a queue when it comes due. Without this step the loop in WaitMessage
    // would not notice it and would go on waiting.
    if (std::any_of(Timers().begin(), Timers().end(),
                    [now](const Timer& t) { return Due(t, now); }))
        ++WindowManager().wakeSeq;
}

// Fallback for TranslateMessage when the backend sent no character with the key. It assumes a US
// layout, and 0 means the key gives no character.
static uint32_t VkToChar(WPARAM vk) {
    bool shift = (WindowManager().keyState[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (WindowManager().keyState[VK_CONTROL] & 0x80) != 0;
    bool caps = (WindowManager().keyState[VK_CAPITAL] & 1) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives a control code: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl) return uint32_t(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out, so both together give a lower-case letter.
        bool upper = shift != caps;
        return upper ? uint32_t(vk) : uint32_t(vk - 'A' + 'a');
    }
    // With Ctrl held, everything but the letters gives no character, including Space and Return.
    if (ctrl) return 0;
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit: Shift+2 picks index 2, '@'.
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? uint32_t(shifted[vk - '0']) : uint32_t(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return uint32_t('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case 0xBA: return shift ? ':' : ';';
    case 0xBB: return shift ? '+' : '=';
    case 0xBC: return shift ? '<' : ',';
    case 0xBD: return shift ? '_' : '-';
    case 0xBE: return shift ? '>' : '.';
    case 0xBF: return shift ? '?' : '/';
    case 0xC0: return shift ? '~' : '`';
    case 0xDB: return shift ? '{' : '[';
    case 0xDC: return shift ? '|' : '\\';
    case 0xDD: return shift ? '}' : ']';
    case 0xDE: return shift ? '"' : '\'';
    default: return 0;
    }
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0xFFFF) {
        // A copy of the list, since the procedures called may create or destroy top-level windows.
        // Each handle is checked again just before its turn.
        std::vector<HWND> tops = WindowManager().topLevels;
        for (HWND h : tops)
            if (IsWindow(h)) SendMessage(h, msg, wParam, lParam);
        return 0;
    }
    Window* w = Wnd(hwnd, "SendMessage");
    if (!w) return 0;
    if (!w->proc) return 0;
    // Counts nested sends. After the call w must not be used again, because the procedure may have
    // destroyed its own window.
    ++WindowManager().sendDepth;
    LRESULT r = w->proc(hwnd, msg, wParam, lParam);
    --WindowManager().sendDepth;
    return r;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == 0xFFFF) {
        // The list is walked without a copy because PostInternal only queues and runs no window
        // procedure.
        for (HWND h : WindowManager().topLevels)
            PostInternal(h, msg, wParam, lParam);
        return TRUE;
    }
    // Window 0 is accepted: the message is queued for the loop itself, and DispatchMessage does
    // not pass it to any window.
    if (hwnd && !Wnd(hwnd, "PostMessage")) return FALSE;
    PostInternal(hwnd, msg, wParam, lParam);
    return TRUE;
}

// Calling this again before the quit is taken replaces the exit code and still gives a single
// WM_QUIT.
void PostQuitMessage(int exitCode) {
    WindowManager().quitPosted = true;
    WindowManager().quitCode = exitCode;
    ++WindowManager().wakeSeq;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    MSG m{};
    for (;;) {
        if (PeekCore(&m, hwnd, first, last, true)) break;
        WaitForEvents();
    }
    if (msg) *msg = m;
    return m.message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    return PeekCore(msg, hwnd, first, last, (flags & PM_REMOVE) != 0);
}

// Returns at once if the last look found a message, since more may be queued. Otherwise it waits
// until wakeSeq differs from the value seen by the last empty look: with both at 7, one arriving
// key makes wakeSeq 8 and ends the wait. Both marks are then reset, so the next call waits for
// something newer.
void WaitMessage(void) {
    PumpBackend();
    UserState& s = WindowManager();
    if (!s.tookMessage)
        while (s.wakeSeq == s.seenSeq)
            WaitForEvents();
    s.seenSeq = s.wakeSeq;
    s.tookMessage = false;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    UserState& s = WindowManager();
    uint32_t ch;
    // Message, key and time must all match, so a kept character is not given to another key press.
    // Clearing pendingCharMsg uses it up; translating the same message again falls back to
    // VkToChar.
    if (s.pendingCharMsg == msg->message && s.pendingCharVk == msg->wParam &&
        s.pendingCharTime == msg->time) {
        ch = s.pendingChar;
        s.pendingCharMsg = 0;
    } else {
        ch = VkToChar(msg->wParam);
        // Alt with a letter gives the lower-case letter whatever Shift, Ctrl or Caps Lock say, so
        // Alt+F gives 'f'.
        if (msg->message == WM_SYSKEYDOWN && msg->wParam >= 'A' && msg->wParam <= 'Z')
            ch = uint32_t(msg->wParam - 'A' + 'a');
    }
    if (ch == 0) return TRUE;
    MSG c = *msg;
    c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = WPARAM(ch & 0xFF);
    // Put at the front so the character follows its key directly, ahead of messages already
    // posted. It keeps the key's lParam, time and position.
    s.posted.push_front(c);
    ++s.wakeSeq;
    return TRUE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    // A timer without a window can only be served by its procedure, so it is handled before
    // messages with no window are discarded.
    if (msg->message == WM_TIMER && msg->lParam && !msg->hwnd) {
        auto proc = reinterpret_cast<void (*)(HWND, UINT, UINT, DWORD)>(msg->lParam);
        proc(0, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    Window* w = Wnd(msg->hwnd, "DispatchMessage");
    if (!w) return 0;
    // A timer with a procedure bypasses the window procedure. The window is looked up first, so
    // the call is not made for one that is gone.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<void (*)(HWND, UINT, UINT, DWORD)>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // The hook runs after the window procedure has returned, and receives the drop handle and its
    // result.
    if (msg->message == WM_DROPFILES)
        if (auto f = UpperParts().dropDispatched) f(HDROP(msg->wParam), result);
    return LONG(result);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

DWORD GetMessagePos(void) {
    return WindowManager().msgPos;
}
LONG GetMessageTime(void) {
    return WindowManager().msgTime;
}

// Reads the state as of the input last taken. A held key gives a negative number: -128, or -127
// when its toggle is also on.
int GetKeyState(int vk) {
    uint8_t k = WindowManager().keyState[vk & 255];
    return ((k & 0x80) ? int(int16_t(0xFF80)) : 0) | (k & 1);
}

// Bit 15: the key is down; bit 0: it was pressed since the last call.
int GetAsyncKeyState(int vk) {
    uint8_t& state = WindowManager().asyncState[vk & 255];
    int result = ((state & 0x80) ? int(int16_t(0x8000)) : 0) | (state & 0x01);
    // Clears the pressed mark but keeps the held bit, so a second call while the key stays down
    // returns bit 15 without bit 0.
    state &= 0x80;
    return result;
}

// Names differing only in case share a number. The first new name gets 0xC000 and the second
// 0xC001; a null or empty name gives 0.
UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    std::string key(name);
    for (char& c : key)
        c = char(std::tolower((unsigned char)c));
    auto& m = RegisteredMessages();
    auto it = m.find(key);
    if (it != m.end()) return it->second;
    UINT id = UINT(0xC000 + m.size());
    m[key] = id;
    return id;
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc) {
    if (hwnd && !Wnd(hwnd, "SetTimer")) return 0;
    // With neither a window nor a procedure there would be nobody to tell.
    if (!hwnd && !proc) return 0;
    std::vector<Timer>& timers = Timers();
    if (!hwnd) {
        // A timer of no window gets an id of its own.
        id = 1;
        while (std::any_of(timers.begin(), timers.end(),
                           [id](const Timer& t) { return !t.hwnd && t.id == id; }))
            ++id;
    }
    // With a period of 0 the timer would be due again the moment it was taken.
    elapse = std::max<UINT>(elapse, 1);
    // Setting a timer with the same window and id replaces the old one and starts its period
    // afresh.
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    Timer t{hwnd, id, elapse, proc, Now() + elapse};
    if (it != timers.end())
        *it = t;
    else
        timers.push_back(t);
    return hwnd ? (id ? id : 1) : id;
}

// TRUE only if a timer was removed. Timer messages are made when looked for, so no WM_TIMER from
// this timer is left waiting in the queue.
BOOL KillTimer(HWND hwnd, UINT id) {
    return std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) >
           0;
}
