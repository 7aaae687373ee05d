// The window manager's private state: classes, windows and the tree, the
// queues, focus/capture/activation, and the helpers the USER core files share.
// The parts of USER above the core may use it; the other rooms reach windows
// only through the public API.
#pragma once
#include "core/handles.h"
#include "core/region.h"
#include "core/backend.h"
#include "user/core/rect_util.h"
#include "user/core/window_state.h"
#include "windows.h"
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vst::user {

// Called once at start-up after GDI, before the parts above the core start
// (user_start.cpp): the screen, the desktop window and its own classes, input,
// and an empty table of calls to the parts above (upcalls.h).
void InitUserCore();

// ---- What the core offers the parts above it --------------------------------
// Sets the owner of a window (GW_OWNER): icon titles are owned by their icon.
void SetWindowOwner(HWND hwnd, HWND owner);
// The surface rectangle of the caption's system-menu box in screen coordinates
// (where a system menu opened from the mouse should drop).
RECT SystemMenuAnchor(HWND hwnd);
// For tests: how many times MessageBeep was called.
unsigned BeepCount();

struct WndClass {
    WNDCLASS wc{};
    std::string name;     // as registered
    std::string menuName; // copied lpszMenuName (string form)
    std::vector<uint8_t> clsExtra;
    bool system = false; // the platform's own classes: found from any instance
};

struct ScrollInfo {
    int min = 0, max = 0, pos = 0;
    bool shown = false;    // in the style bit as well (WS_HSCROLL / WS_VSCROLL)
    bool tracking = false; // the thumb is being dragged: its outline is at trackPos
    int trackPos = 0;
};

// A window. Rectangles are in the parent's client coordinates (top-level
// windows: screen coordinates), as Windows keeps them.
struct Window : HandleObject {
    HWND hwnd = 0;
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    HWND parent = 0; // 0 for top-level windows (their parent is the desktop)
    HWND owner = 0;
    std::vector<HWND> children; // z-order: front first
    Rect rc, rcClient;
    std::string text;
    HMENU menu = 0; // the menu of a top-level window, or the id of a child
    HINSTANCE inst = 0;
    std::vector<uint8_t> extra;
    ScrollInfo hbar, vbar;

    Region update;      // client coordinates
    bool erase = false; // WM_ERASEBKGND owed at BeginPaint
    bool ncDirty = false;
    bool inPaint = false;
    bool destroying = false;
    bool created = false;      // WM_CREATE returned
    bool sizeMoveSent = false; // WM_SIZE and WM_MOVE sent (first show or a change)
    bool ncActive = false;     // the caption is drawn active (WM_NCACTIVATE)

    // Minimize and maximize.
    Rect rcNormal; // the restored rectangle while minimized or maximized
    Point iconPos{-1, -1};
    bool wasMaximized = false;
    HWND iconTitle = 0; // a minimized child's icon-title window

    // Top-level windows: the backend surface and its backing pixels.
    display::SurfaceId surface = 0;
    display::SurfaceKind kind = display::SurfaceKind::Normal;
    Rect rcSurface; // where the surface lies on the screen
    // A size the window manager forced on a desktop icon: given back once, and
    // kept when it insists.
    Rect iconForced;
    Surface backing;
    // Surface coordinates, not yet presented: a few rectangles (a scrolled
    // strip and the scroll bar beside it stay apart), not overlapping.
    std::vector<Rect> damage;
    // Surface coordinates, sent to the display without waiting for it to read
    // them (what a scroll left beside it, shown with the strip it uncovered):
    // settled before anything draws there again.
    std::vector<Rect> ahead;
    bool surfaceShown = false;

    // A window of another program seen through WindowFromPoint.
    display::ForeignId foreign = 0;

    // What menus, MDI, dialogs, message boxes, controls and the common dialogs
    // keep with the window (window_state.h), released when it dies.
    std::array<std::unique_ptr<WindowState>, kWindowSlots> states;
};

// ---- Global state ------------------------------------------------------------
struct UserState {
    std::vector<std::shared_ptr<WndClass>> classes;
    HWND desktop = 0;
    std::vector<HWND> topLevels; // z-order: front first
    HWND focus = 0, active = 0, capture = 0;
    HCURSOR cursor = 0;
    int cursorCount = 0;
    bool quitPosted = false;
    int quitCode = 0;
    std::deque<MSG> posted;
    std::deque<display::Event> input; // taken from the backend, not yet messages
    uint8_t keyState[256] = {};
    uint8_t asyncState[256] = {};
    DWORD msgPos = 0;
    LONG msgTime = 0;
    int sendDepth = 0;
    int cascade = 0; // CW_USEDEFAULT positions
    display::ScreenInfo screen;
    // Double clicks.
    HWND lastClickHwnd = 0;
    int lastClickButton = 0;
    uint32_t lastClickTime = 0;
    Point lastClickPos;
    bool lastWasDouble = false;
    // Alt pressed alone opens the menu bar on release.
    bool altAlone = false;
    // The character of the last key-down that came with one.
    UINT pendingCharMsg = 0;
    WPARAM pendingCharVk = 0;
    DWORD pendingCharTime = 0;
    uint32_t pendingChar = 0;
    // WaitMessage wakes on what arrived since the queue was last looked at.
    uint64_t wakeSeq = 0, seenSeq = 0;
    bool tookMessage = false;
    Point cursorPos;
};
// The window manager: its one state record (windows, queues, focus, capture).
UserState& WindowManager();

Window* Wnd(HWND hwnd, const char* who); // records bad handles
Window* PeekWnd(HWND hwnd);              // records nothing
bool IsTop(const Window* w);             // a top-level window (or the desktop's child)
Window* TopOf(Window* w);                // its top-level ancestor (itself if top-level)

// Coordinates.
Point ClientOrigin(const Window* w);  // client (0,0) in screen coordinates
Point WindowOrigin(const Window* w);  // window (0,0) in screen coordinates
Point SurfaceOffset(const Window* w); // window (0,0) in its top-level's surface
Rect ScreenRect(const Window* w);
Rect ClientScreenRect(const Window* w);

// Geometry and non-client area (nonclient.cpp).
Rect CalcClientRect(Window* w, const Rect& rc); // what WM_NCCALCSIZE would give
void RecalcClient(Window* w);
int NcHitTest(Window* w, Point screen);
void PaintNonClient(Window* w);
int FrameWidth(DWORD style, DWORD exStyle);
bool HasCaption(DWORD style);
Rect CaptionRect(Window* w); // window coordinates
Rect SysBoxRect(Window*w), MinBoxRect(Window*w), MaxBoxRect(Window*w);
Rect ScrollBarRect(Window* w, int bar); // window coordinates; empty when hidden
void PaintScrollBar(Window* w, int bar);
void ScrollBarTrack(Window* w, int bar, Point screen);
void PaintDesktopIcon(Window* w);

// Surfaces and painting (paint.cpp).
void EnsureSurface(Window* top);
// A window or one of its descendants takes dropped files (WS_EX_ACCEPTFILES).
bool TreeAcceptsFiles(const Window* w);
void ResizeSurface(Window* top);
void DropSurface(Window* top);
void AddDamage(Window* top, const Rect& surfaceRect);
void PresentAll();
void PresentSurface(Window* top); // its damage, now
// A band a large drawing has finished, presented while it goes on (false: not
// taken, left to the damage); SettlePresents once it is done.
bool PresentAhead(Window* top, const Rect& surfaceRect);
void SettlePresents(Window* top);
// Settles what went ahead where `surfaceRect` meets it (before drawing there).
void SettleAheadOver(Window* top, const Rect& surfaceRect);
Region VisibleRegion(Window* w, bool client, bool clipChildren); // surface coordinates
bool IsReallyVisible(const Window* w);
void InvalidateWindowArea(Window* w, const Region& clientRgn, bool erase, bool children);
// A window is going: its timers stop.
void KillTimersOf(HWND hwnd);
void InvalidateAll(Window* w, bool erase); // client and frame, with children
void ExposeInParent(Window* w, const Rect& rcInParent);
HWND FindPaintWindow(HWND filter);
void FillSurface(Window* top, const Rect& surfaceRect, uint32_t pixel, const Region* clip);
uint32_t SysPixel(int colorIndex);
HDC MakeWindowDc(Window* w, bool client, bool clipChildren, const Region* extraClip);
void RefreshDcs();
void ForgetWindowDcs();
UINT PaintMessageFor(HWND hwnd);
void ShowCore(Window* w, bool visible);
void ActivateOther(Window* going);
bool ForeignRects(const Window* w, Rect& outer, Rect& client);
void CreateIconTitle(Window* icon);
void LayoutIconTitle(Window* icon);
// An icon's title stays directly in front of its icon in the z-order.
void KeepTitleWithIcon(Window* icon);
Rect DesktopIconSurfaceRect(Window* w, Point iconPos);
// Where the icon of slot `slot` goes in an area `area` wide and high: rows of
// SM_CXICONSPACING x SM_CYICONSPACING cells filled left to right from the
// bottom up, each with room for the icon and its two-line title.
Point IconSlotPos(int slot, Point area);
// The first slot of `area` (its top left at `origin`) that no icon of
// `siblings` (other than `w`) and none of `others` covers.
Point FreeIconSlot(const Window* w, const std::vector<HWND>& siblings, Point area,
                   const std::vector<Rect>& others = {}, Point origin = {});

// Positions (winpos.cpp).
void MoveResize(Window* w, const Rect& rc, bool sendMsgs, bool redraw);
// Someone else (the window manager, another program) moved or sized the surface
// of a top-level window to `surfaceRect`: the window follows. A desktop icon
// takes the new place and keeps its own size.
void FollowSurface(Window* w, const Rect& surfaceRect);
void RaiseWindow(Window* w);
void MinimizeWindow(Window* w, bool activate);
void MaximizeWindow(Window* w);
void RestoreWindow(Window* w);

// Focus and activation (focus.cpp).
void ActivateWindow(HWND hwnd, int how);
void WindowGoing(Window* w); // focus, capture and activation move away

// Messages (queue.cpp).
void PumpBackend();
HWND OurWindowAt(Point p, bool skipDisabled);
void PostInternal(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Cursors (cursor.cpp).
void ApplyCursor();
void DrawIconAt(Window* top, Point surfacePos, HICON icon, const Region& clip);
// The opaque pixels of an icon placed at `p`, as runs of rows.
std::vector<Rect> IconMaskRects(HICON icon, Point p);

// Proxy windows for windows of other programs (desktop.cpp).
HWND ProxyFor(display::ForeignId id);
Point NextDesktopIconPos(Window* w);

// Window classes (classes.cpp).
std::shared_ptr<WndClass> FindClass(LPCSTR name, HINSTANCE inst);
bool RegisterSystemClass(const char* name, WNDPROC proc, UINT style, HBRUSH brush, int extra);

// A brush for an erase: creates a temporary brush for COLOR_x + 1 values.
struct EraseBrush {
    HBRUSH brush = 0;
    bool temp = false;
    explicit EraseBrush(HBRUSH b);
    ~EraseBrush();
};

} // namespace vst::user
