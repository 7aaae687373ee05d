// The window tree: creation (in the documented message order), destruction
// (WM_DESTROY parent first, WM_NCDESTROY children first), the tree queries,
// window words and longs, window text.
#include "user/core/rect_util.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include "user/core/monitors.h"
#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vst::user {

// The state is built on the first call, so code that runs during static initialization can use it
// in any order. Callers get a reference to the one shared object.
UserState& WindowManager() {
    static UserState state;
    return state;
}

// Entries may be empty: the code here tests an entry before it calls through it, and new callers
// must do the same.
Upcalls& UpperParts() {
    static Upcalls table;
    return table;
}

// The lookup for handles passed in by a caller; `who` goes along as the calling function's name.
// Zero returns early, without reaching the handle table.
Window* Wnd(HWND hwnd, const char* who) {
    if (hwnd == 0) return nullptr;
    return HandleSpace::Get().get<Window>(HandleKind::Window, hwnd, who);
}

// The lookup to repeat after anything that can run a window procedure: a null result means the
// window died meanwhile, and a pointer taken before is then dangling.
Window* PeekWnd(HWND hwnd) {
    return static_cast<Window*>(HandleSpace::Get().peek(HandleKind::Window, hwnd));
}

// Decided by the parent link and not by WS_CHILD. An owned window has an owner but no parent, so
// it counts as top-level too.
bool IsTop(const Window* w) {
    return w && w->parent == 0 && w->hwnd != WindowManager().desktop;
}

// Climbs parent links and ignores owner links, so an owned dialog is its own top. A parent handle
// that no longer resolves gives null.
Window* TopOf(Window* w) {
    while (w && w->parent)
        w = PeekWnd(w->parent);
    return w;
}

WindowState* WindowStateOf(HWND hwnd, WindowSlot slot) {
    Window* w = PeekWnd(hwnd);
    return w ? w->states[size_t(slot)].get() : nullptr;
}

WindowState* SetWindowState(HWND hwnd, WindowSlot slot, std::unique_ptr<WindowState> state) {
    Window* w = PeekWnd(hwnd);
    if (!w) return nullptr;
    // What was there goes after the slot holds the new state: its destructor
    // may look the slot up.
    std::unique_ptr<WindowState> old = std::exchange(w->states[size_t(slot)], std::move(state));
    // The old state's destructor runs here and may even destroy the window, so the window is
    // looked up again before its slot is read.
    old.reset();
    w = PeekWnd(hwnd);
    return w ? w->states[size_t(slot)].get() : nullptr;
}

// Everything the parts kept with a dying window goes, slot by slot.
static void ReleaseWindowStates(HWND hwnd) {
    // Works from the handle, not a pointer, so a destructor that ends the window midway leaves the
    // remaining passes harmless.
    for (int slot = 0; slot < kWindowSlots; ++slot)
        SetWindowState(hwnd, WindowSlot(slot), nullptr);
}

// Hands out the live list, front being the top of the z-order. It depends on w->parent, so take it
// before changing that link; a non-zero parent must still exist.
static std::vector<HWND>& SiblingList(Window* w) {
    if (w->parent) return PeekWnd(w->parent)->children;
    return WindowManager().topLevels;
}

void SetWindowOwner(HWND hwnd, HWND owner) {
    Window* w = Wnd(hwnd, "SetWindowOwner");
    if (w) w->owner = owner;
}

// ---- Creation ------------------------------------------------------------------

// A default place steps down the primary monitor's work area from its top
// left; a default size is three quarters of that area, kept inside it.
static Rect DefaultTopRect(int x, int y, int cx, int cy, int show) {
    // With a work area of 800x600 at 0,0 and a step of 24, the fourth default window (n = 3)
    // starts at 72,72 and is 600x450. At n = 7 it starts at 168,168, where 450 would pass the
    // bottom, so the height becomes 432.
    Rect work = PrimaryMonitor().work;
    (void)show;
    if (x == CW_USEDEFAULT) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        // The counter wraps after eight windows, so the ninth starts at the corner again. A
        // default x replaces y as well, whatever y was passed.
        int n = WindowManager().cascade++ % 8;
        x = work.left + n * step;
        y = work.top + n * step;
    }
    if (cx == CW_USEDEFAULT) {
        cx = work.width() * 3 / 4;
        cy = work.height() * 3 / 4;
        // The floors of 100 and 60 keep a usable size when the window starts close to the edge or
        // beyond it.
        if (x + cx > work.right) cx = std::max(100, work.right - x);
        if (y + cy > work.bottom) cy = std::max(60, work.bottom - y);
    }
    return Rect{x, y, x + cx, y + cy};
}

static LRESULT Send(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    return SendMessage(w->hwnd, msg, wp, lp);
}

// The record is registered before the first message, so the procedure can use its handle from
// WM_GETMINMAXINFO or WM_NCCREATE on. A handler may destroy the window, which is why IsWindow is
// asked again before `w` is used further.
HWND CreateCore(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx,
                int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    auto cls = FindClass(className, inst);
    if (!cls) return 0;
    Window* pw = nullptr;
    // The desktop as parent counts as no parent, so a WS_CHILD window asked for on it is refused
    // below.
    if (parent && parent != WindowManager().desktop) {
        pw = Wnd(parent, "CreateWindow");
        if (!pw) return 0;
    }
    if ((style & WS_CHILD) && !pw) return 0;
    // Ownership is lifted to the top of the tree: a dialog created with a button as its parent is
    // owned by the frame that holds the button.
    if (!(style & WS_CHILD) && pw) pw = TopOf(pw); // the owner of a top-level window

    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    // The handle table owns the record from here on; `w` is a plain alias that dies with the
    // handle.
    HWND hwnd = HandleSpace::Get().add(HandleKind::Window, std::move(obj));
    if (!hwnd) return 0;
    w->hwnd = hwnd;
    w->cls = cls;
    // A copy for this window, so SetWindowProc can replace it without touching the class or its
    // other windows.
    w->proc = cls->wc.lpfnWndProc;
    // The show-state bits stay off until ShowWindow at the end sets them. Set here, they would
    // make ShowCore and MinimizeWindow return early as if the work were done.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->inst = inst;
    w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = pw->hwnd;
        // For a child this field holds the control id, not a menu. GetDlgCtrlID and GWW_ID read it
        // back, and GetMenu refuses children for the same reason.
        w->menu = menu;
        if (x == CW_USEDEFAULT) x = y = 0;
        if (cx == CW_USEDEFAULT) cx = cy = 0;
        w->rc = Rect{x, y, x + cx, y + cy};
        pw->children.push_back(hwnd); // children are added at the bottom
    } else {
        w->owner = pw ? pw->hwnd : 0;
        // An overlapped window takes this path even with explicit numbers, which pass through
        // unchanged; a popup takes it just for defaults.
        if (!(style & WS_POPUP) || x == CW_USEDEFAULT || cx == CW_USEDEFAULT)
            w->rc = DefaultTopRect(x, y, cx, cy, 0);
        else
            w->rc = Rect{x, y, x + cx, y + cy};
        if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
        if (style & WS_POPUP) {
            bool dialogLike = (w->style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME);
            w->kind = dialogLike ? display::SurfaceKind::Dialog : display::SurfaceKind::Popup;
        }
        w->menu = menu;
        // A menu passed by the caller wins over the class menu. Without one, the class's stored
        // name is used, or the raw pointer when that name is empty.
        if (!menu) {
            LPCSTR menuName = cls->menuName.empty() ? cls->wc.lpszMenuName : cls->menuName.c_str();
            if (menuName && UpperParts().loadMenu) w->menu = UpperParts().loadMenu(inst, menuName);
        }
        // A new top-level window starts at the top of the z-order, unlike a new child.
        WindowManager().topLevels.insert(WindowManager().topLevels.begin(), hwnd);
    }
    // A negative width or height collapses to an empty rectangle at the same corner.
    if (w->rc.right < w->rc.left) w->rc.right = w->rc.left;
    if (w->rc.bottom < w->rc.top) w->rc.bottom = w->rc.top;

    // The procedure sees the style as the caller asked for it, show bits included, though w->style
    // lacks them here. For a top-level window hwndParent is the owner.
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = w->menu;
    cs.hwndParent = pw ? pw->hwnd : 0;
    cs.x = int16_t(w->rc.left);
    cs.y = int16_t(w->rc.top);
    cs.cx = int16_t(w->rc.width());
    cs.cy = int16_t(w->rc.height());
    cs.style = LONG(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!(style & WS_CHILD) || (style & WS_THICKFRAME)) {
        MINMAXINFO mmi{};
        const display::ScreenInfo& scr = WindowManager().screen;
        int f = FrameWidth(w->style, exStyle);
        // The default maximized size puts the frame just off the screen: with a 1024x768 screen
        // and f = 4 it is 1032x776 at -4,-4.
        mmi.ptMaxSize = POINT{int16_t(scr.width + 2 * f), int16_t(scr.height + 2 * f)};
        mmi.ptMaxPosition = POINT{int16_t(-f), int16_t(-f)};
        mmi.ptMinTrackSize = POINT{int16_t(GetSystemMetrics(SM_CXMINTRACK)),
                                   int16_t(GetSystemMetrics(SM_CYMINTRACK))};
        mmi.ptMaxTrackSize = mmi.ptMaxSize;
        // The handler edits `mmi` in place. Its address may be passed because the send returns
        // before this scope ends.
        Send(w, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
        if (!IsWindow(hwnd)) return 0;
        // A sizable or overlapped window starts within the sizes it may be sized
        // to: no larger (an image window of a huge picture keeps its caption
        // within reach) and no smaller (a tiny picture's window keeps its caption
        // buttons).
        if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
            // The lower limit wins if the limits cross: a size of 300 with lo 100 and hi 80 is
            // first cut to 80, then raised to 100.
            auto track = [](int size, int lo, int hi) {
                return std::max(std::min(size, std::max(0, hi)), std::max(0, lo));
            };
            w->rc.right =
                w->rc.left + track(w->rc.width(), mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
            w->rc.bottom =
                w->rc.top + track(w->rc.height(), mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
            // Keeps WM_NCCREATE and WM_CREATE in step with the size just limited.
            cs.cx = int16_t(w->rc.width());
            cs.cy = int16_t(w->rc.height());
        }
    }
    // Zero refuses the window. DestroyWindow then runs the full teardown, so the procedure can
    // still free in WM_NCDESTROY what it had set up.
    if (!Send(w, WM_NCCREATE, 0, LPARAM(&cs))) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd)) return 0;
    // Surfaces exist from creation on (hidden), so a DC can draw before the show.
    if (IsTop(w)) {
        w->rcSurface = w->rc;
        EnsureSurface(w);
    }
    // Done before WM_CREATE, so a handler that asks GetClientRect to lay out its children gets the
    // real area.
    RecalcClient(w);
    if (!IsWindow(hwnd)) return 0;
    // Only -1 means failure here; zero is success, the reverse of WM_NCCREATE.
    if (Send(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!IsWindow(hwnd)) return 0;
    w->created = true;
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        // The notice climbs from the parent through child ancestors. The ancestor that ends the
        // climb, being no child or having WS_EX_NOPARENTNOTIFY, still gets it.
        for (Window* p = pw; p; p = PeekWnd(p->parent)) {
            SendMessage(p->hwnd, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(hwnd, w->menu));
            if (!(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        }
        if (!IsWindow(hwnd)) return 0;
    }
    if (style & WS_VISIBLE) {
        if (style & WS_MINIMIZE)
            ShowWindow(hwnd, SW_SHOWMINIMIZED);
        else if (style & WS_MAXIMIZE)
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        else
            ShowWindow(hwnd, SW_SHOW);
    } else if (style & WS_MAXIMIZE) {
        // Just the state bit is recorded for a hidden window; its rectangle stays as it is.
        w->style |= WS_MAXIMIZE;
    }
    // Showing sends messages too, so the window may be gone by now.
    return IsWindow(hwnd) ? hwnd : 0;
}

// ---- Destruction ------------------------------------------------------------------

static void SendDestroy(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!w) return;
    // The children are read after this message, so those the handler destroyed or added are
    // accounted for.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    if (auto f = UpperParts().clipboardOwnerDestroying) f(hwnd);
    w = PeekWnd(hwnd);
    if (!w) return;
    // A copy, because handlers may change the list during the walk. A child that died meanwhile is
    // dropped by the lookup at the top of the recursive call.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        SendDestroy(c);
}

static void FreeWindow(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!w) return;
    // Children go first, and each unlinks itself from this window's list, so the walk needs a
    // copy.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        FreeWindow(c);
    w = PeekWnd(hwnd);
    if (!w) return;
    // The last message. The record and its slots are still whole, so the procedure can reach its
    // state one final time.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    w = PeekWnd(hwnd);
    if (!w) return;
    const Upcalls& up = UpperParts();
    if (up.menuLoopWindowGone) up.menuLoopWindowGone(hwnd);
    // After WM_NCDESTROY, which may still use the states, and before the handle is removed, since
    // state destructors may look the window up.
    ReleaseWindowStates(hwnd);
    if (up.mdiWindowGone) up.mdiWindowGone(hwnd);
    if (up.clipboardWindowGone) up.clipboardWindowGone(hwnd);
    KillTimersOf(hwnd);
    // The hooks and destructors above can run code that ends this window, so the pointer is
    // fetched again.
    w = PeekWnd(hwnd);
    if (!w) return;
    WindowGoing(w);
    if (w->surface) DropSurface(w);
    std::vector<HWND>& sib = SiblingList(w);
    // Unlinked while w->parent is still readable; otherwise the parent or the top-level list would
    // keep a dead handle.
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    // Windows it owned lose their owner.
    for (uint16_t h : HandleSpace::Get().live(HandleKind::Window)) {
        Window* o = PeekWnd(h);
        if (o && o->owner == hwnd) o->owner = 0;
    }
    // Messages already queued for the window are thrown out, so the message loop can't pick one up
    // for a handle that no longer exists.
    WindowManager().posted.erase(std::remove_if(WindowManager().posted.begin(),
                                                WindowManager().posted.end(),
                                                [&](const MSG& m) { return m.hwnd == hwnd; }),
                                 WindowManager().posted.end());
    // This releases the record, so `w` must not be touched afterwards.
    HandleSpace::Get().remove(HandleKind::Window, hwnd, "DestroyWindow");
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    return CreateCore(0, className, title, style, x, y, cx, cy, parent, menu, inst, param);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                    int cx, int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    return CreateCore(exStyle, className, title, style, x, y, cx, cy, parent, menu, inst, param);
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = Wnd(hwnd, "DestroyWindow");
    if (!w || hwnd == WindowManager().desktop) return FALSE;
    // The flag makes the call re-entrant: a WM_DESTROY handler that calls DestroyWindow on the
    // same window gets TRUE at once, and no second teardown starts.
    if (w->destroying) return TRUE;
    w->destroying = true;
    // Owned windows go first.
    for (uint16_t h : HandleSpace::Get().live(HandleKind::Window)) {
        // Destroying one owned window may take others in this list with it, so each handle is
        // looked up again. Those already on their way out are skipped.
        Window* o = PeekWnd(h);
        if (o && o->owner == hwnd && !o->destroying && IsTop(o)) DestroyWindow(h);
    }
    w = PeekWnd(hwnd);
    if (!w) return TRUE;
    if (w->iconTitle) {
        HWND t = w->iconTitle;
        // The link is cut before the title is destroyed, so code run by that destruction finds no
        // half-dead title here.
        w->iconTitle = 0;
        DestroyWindow(t);
    }
    w = PeekWnd(hwnd);
    if (!w) return TRUE;
    if (w->style & WS_VISIBLE) {
        // Hiding goes through the normal path while the window is still whole, so WM_SHOWWINDOW is
        // sent and focus and activation move on before WM_DESTROY.
        SetWindowPos(hwnd, 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        w = PeekWnd(hwnd);
        if (!w) return TRUE;
    }
    WindowGoing(w);
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
        for (Window* p = PeekWnd(w->parent); p; p = PeekWnd(p->parent)) {
            SendMessage(p->hwnd, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(hwnd, w->menu));
            if (!(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
        }
    }
    // Two passes: the first tells the tree from the top down while the windows still exist, the
    // second frees it from the leaves up. A parent can therefore still talk to its children in
    // WM_DESTROY.
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}

// ---- The tree ----------------------------------------------------------------------

BOOL IsWindow(HWND hwnd) {
    return PeekWnd(hwnd) != nullptr;
}

HWND GetDesktopWindow(void) {
    return WindowManager().desktop;
}

HWND GetParent(HWND hwnd) {
    Window* w = Wnd(hwnd, "GetParent");
    if (!w) return 0;
    if (w->style & WS_CHILD) return w->parent;
    // For a window without WS_CHILD the answer is its owner, which may be 0.
    return w->owner;
}

HWND SetParent(HWND child, HWND parent) {
    Window* w = Wnd(child, "SetParent");
    if (!w) return 0;
    // A null `np` stands for the desktop. The next line tells that apart from a parent handle that
    // doesn't resolve, which fails the call.
    Window* np = parent && parent != WindowManager().desktop ? Wnd(parent, "SetParent") : nullptr;
    if (parent && parent != WindowManager().desktop && !np) return 0;
    // The walk starts at the new parent itself, so making a window its own parent is refused as
    // well.
    for (Window* p = np; p; p = PeekWnd(p->parent))
        if (p == w) return 0; // no cycles
    HWND old = w->parent ? w->parent : WindowManager().desktop;
    bool vis = (w->style & WS_VISIBLE) != 0;
    // Hidden for the move, so the old place is repainted, and shown again at the end without being
    // activated.
    if (vis) ShowWindow(child, SW_HIDE);
    std::vector<HWND>& sib = SiblingList(w);
    // Must come before w->parent changes, because that link chose the list.
    sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
    if (w->surface) DropSurface(w);
    if (np) {
        w->parent = np->hwnd;
        np->children.insert(np->children.begin(), child);
    } else {
        // The window keeps its place on the screen.
        Point o = WindowOrigin(w);
        // rc goes from parent to screen coordinates while the parent link still stands. A child at
        // 10,20 in a client area starting at 100,100 has its origin at 110,120, so it shifts by
        // 100,100.
        w->rc = w->rc.offset(o.x - w->rc.left, o.y - w->rc.top);
        w->parent = 0;
        WindowManager().topLevels.insert(WindowManager().topLevels.begin(), child);
        w->rcSurface = w->rc;
        EnsureSurface(w);
    }
    RecalcClient(w);
    if (vis) ShowWindow(child, SW_SHOWNA);
    return old;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!PeekWnd(parent) || !w) return FALSE;
    // The climb ends at the first window without WS_CHILD, so an owned popup is no child of its
    // owner, and a window is not its own child.
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = PeekWnd(w->parent);
    }
    return FALSE;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = Wnd(hwnd, "GetWindow");
    if (!w) return 0;
    if (cmd == GW_CHILD) {
        // Top-level windows have no parent, so the desktop's children are read from the separate
        // list. The first entry is the topmost.
        const std::vector<HWND>& kids =
            hwnd == WindowManager().desktop ? WindowManager().topLevels : w->children;
        return kids.empty() ? 0 : kids.front();
    }
    if (cmd == GW_OWNER) return w->owner;
    if (hwnd == WindowManager().desktop) return 0;
    const std::vector<HWND>& sib = SiblingList(w);
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    if (it == sib.end()) return 0;
    switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    // "Next" goes down the z-order and "previous" goes up; both give 0 at the ends.
    case GW_HWNDNEXT: return it + 1 == sib.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? 0 : *(it - 1);
    default: return 0;
    }
}

HWND GetTopWindow(HWND hwnd) {
    return GetWindow(hwnd ? hwnd : WindowManager().desktop, GW_CHILD);
}
HWND GetNextWindow(HWND hwnd, UINT cmd) {
    return GetWindow(hwnd, cmd);
}

static bool Matches(Window* w, LPCSTR cls, LPCSTR title) {
    // A null class or title matches everything. Class names ignore case, while the title must
    // match the stored text exactly.
    if (cls && !IS_INTRESOURCE(cls) && strcasecmp(w->cls->name.c_str(), cls) != 0) return false;
    if (title && w->text != title) return false;
    return true;
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
    // Searches from the top of the z-order down, so of several matches the topmost is returned.
    for (HWND h : WindowManager().topLevels) {
        Window* w = PeekWnd(h);
        if (w && !w->foreign && Matches(w, className, title)) return h;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Wnd(hwnd, "GetDlgCtrlID");
    if (!w || !(w->style & WS_CHILD)) return 0;
    return w->menu;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = PeekWnd(hwnd);
    if (!w) return FALSE;
    // One hidden ancestor is enough to make the answer FALSE, even if the window's own bit is set.
    for (; w; w = PeekWnd(w->parent))
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Wnd(hwnd, "IsWindowEnabled");
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Wnd(hwnd, "EnableWindow");
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        // Capture and focus are let go before WM_ENABLE, so the handler doesn't find input still
        // tied to the disabled window. Focus on a descendant counts too.
        if (WindowManager().capture == hwnd) ReleaseCapture();
        HWND f = WindowManager().focus;
        if (f == hwnd || IsChild(hwnd, f)) SetFocus(0);
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    // The result is the state before the call: nonzero means the window was disabled.
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = Wnd(hwnd, "IsIconic");
    return w && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = Wnd(hwnd, "IsZoomed");
    return w && (w->style & WS_MAXIMIZE) != 0;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* lpwndpl) {
    Window* w = Wnd(hwnd, "GetWindowPlacement");
    if (!w || !lpwndpl) return FALSE;
    bool min = (w->style & WS_MINIMIZE) != 0, max = (w->style & WS_MAXIMIZE) != 0;
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    lpwndpl->showCmd = min ? SW_SHOWMINIMIZED : max ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // While the window is an icon its current corner is the icon's place; otherwise the last saved
    // place is reported.
    Point icon = min ? Point{w->rc.left, w->rc.top} : w->iconPos;
    lpwndpl->ptMinPosition = POINT{int16_t(icon.x), int16_t(icon.y)};
    Point maxPos = max ? Point{w->rc.left, w->rc.top} : Point{-1, -1};
    lpwndpl->ptMaxPosition = POINT{int16_t(maxPos.x), int16_t(maxPos.y)};
    // rcNormal is used just while minimized or maximized, when rc holds the icon or the maximized
    // rectangle instead.
    lpwndpl->rcNormalPosition = ToRECT(min || max ? w->rcNormal : w->rc);
    return TRUE;
}

// ---- Window words ------------------------------------------------------------------

static bool ExtraRange(Window* w, int index, int size) {
    // The sign is tested first, since a negative index would turn into a huge size_t. With 4 extra
    // bytes, a word at index 2 fits (2 + 2 <= 4) and one at index 3 does not.
    return index >= 0 && size_t(index) + size_t(size) <= w->extra.size();
}

WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = Wnd(hwnd, "GetWindowWord");
    if (!w) return 0;
    switch (index) {
    case GWW_HINSTANCE: return w->inst;
    case GWW_HWNDPARENT: return (w->style & WS_CHILD) ? w->parent : w->owner;
    case GWW_ID: return (w->style & WS_CHILD) ? w->menu : 0;
    default:
        if (!ExtraRange(w, index, 2)) return 0;
        // Stored low byte first, whatever the host's byte order: bytes 0x34, 0x12 read back as
        // 0x1234.
        return WORD(w->extra[size_t(index)] | (w->extra[size_t(index) + 1] << 8));
    }
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = Wnd(hwnd, "SetWindowWord");
    if (!w) return 0;
    WORD old = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_HINSTANCE: w->inst = value; break;
    case GWW_HWNDPARENT:
        // A child is truly moved in the tree, so lists and rectangles follow. For other windows
        // just the owner link changes.
        if (w->style & WS_CHILD)
            SetParent(hwnd, value);
        else
            w->owner = value;
        break;
    case GWW_ID:
        if (w->style & WS_CHILD) w->menu = value;
        break;
    default:
        if (!ExtraRange(w, index, 2)) return 0;
        w->extra[size_t(index)] = uint8_t(value);
        w->extra[size_t(index) + 1] = uint8_t(value >> 8);
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
    Window* w = Wnd(hwnd, "GetWindowLong");
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE: return LONG(w->style);
    case GWL_EXSTYLE: return LONG(w->exStyle);
    case GWL_WNDPROC: return 0; // a pointer: GetWindowProc
    default:
        // Where four bytes don't fit, the word reader takes over. This also lets the negative word
        // indexes, such as GWW_ID, be read through this call.
        if (!ExtraRange(w, index, 4)) return LONG(GetWindowWord(hwnd, index));
        const uint8_t* p = &w->extra[size_t(index)];
        // The top byte is made unsigned before the shift, because shifting a signed int into its
        // sign bit could overflow.
        return LONG(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = Wnd(hwnd, "SetWindowLong");
    if (!w) return 0;
    LONG old = GetWindowLong(hwnd, index);
    switch (index) {
    case GWL_STYLE: {
        // These bits belong to ShowWindow and its helpers, which change surfaces and rectangles
        // along with them. A value that leaves out WS_VISIBLE therefore doesn't hide the window.
        DWORD keep = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;
        w->style = (DWORD(value) & ~keep) | (w->style & keep);
        // The scroll bar flags follow the style at once, but the client area isn't laid out again
        // here; SetWindowPos with SWP_FRAMECHANGED does that.
        w->hbar.shown = (w->style & WS_HSCROLL) != 0;
        w->vbar.shown = (w->style & WS_VSCROLL) != 0;
        break;
    }
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWL_WNDPROC: return 0;
    default:
        // Unlike the read, the write has no word fallback: without room for all four bytes nothing
        // is stored.
        if (!ExtraRange(w, index, 4)) return 0;
        for (int i = 0; i < 4; ++i)
            w->extra[size_t(index + i)] = uint8_t(DWORD(value) >> (8 * i));
    }
    return old;
}

WNDPROC GetWindowProc(HWND hwnd) {
    Window* w = Wnd(hwnd, "GetWindowProc");
    return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    Window* w = Wnd(hwnd, "SetWindowProc");
    if (!w || !proc) return nullptr;
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

// ---- Text ------------------------------------------------------------------------

void SetWindowText(HWND hwnd, LPCSTR text) {
    if (!Wnd(hwnd, "SetWindowText")) return;
    // The text goes through the window procedure, so a control can handle it in its own way. Null
    // is sent as an empty string.
    SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : ""));
}

int GetWindowText(HWND hwnd, LPSTR buf, int size) {
    if (!Wnd(hwnd, "GetWindowText") || !buf || size <= 0) return 0;
    // Ended before the send, so a procedure that ignores WM_GETTEXT leaves the caller an empty
    // string.
    buf[0] = 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buf)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!Wnd(hwnd, "GetWindowTextLength")) return 0;
    return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- The window's menu ------------------------------------------------------------------

HMENU GetMenu(HWND hwnd) {
    Window* w = Wnd(hwnd, "GetMenu");
    if (!w || (w->style & WS_CHILD)) return 0;
    return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = Wnd(hwnd, "SetMenu");
    if (!w || (w->style & WS_CHILD) || w->foreign) return FALSE;
    w->menu = menu;
    // WM_SIZE follows just when the menu bar changes the client size. Going from 600x400 to
    // 600x380 sends it; swapping menus of equal height merely marks the frame for redrawing.
    Rect old = w->rcClient;
    RecalcClient(w);
    w->ncDirty = true;
    RefreshDcs();
    if (w->rcClient.width() != old.width() || w->rcClient.height() != old.height()) {
        if (IsReallyVisible(w)) InvalidateAll(w, true);
        SendMessage(hwnd, WM_SIZE, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    MAKELPARAM(w->rcClient.width(), w->rcClient.height()));
    }
    return TRUE;
}
