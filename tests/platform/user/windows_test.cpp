// Windows: show states, minimized top-level windows as desktop icons and
// minimized children as icons with their titles, positions and rectangles,
// the tree queries, and bad input failing the way Windows fails.
#include "kernel/kernel_internal.h"
#include "user_fixture.h"

namespace vst::test {
namespace {

using WindowsTest = UserTest;

// For each frame style, a window created at the size AdjustWindowRect gives for a 200 by 100
// client area must end up with exactly that client area, so the adjustment and the real frame
// layout have to agree.
TEST_F(WindowsTest, AdjustWindowRectMatchesTheClientAreaOfAFrame) {
    struct Case {
        DWORD style;
        BOOL menu;
    } cases[] = {{WS_OVERLAPPEDWINDOW, FALSE},
                 {WS_POPUP | WS_BORDER, FALSE},
                 {WS_POPUP | WS_CAPTION, FALSE},
                 {WS_CHILD | WS_CAPTION | WS_THICKFRAME, FALSE},
                 {WS_POPUP, FALSE}};
    // Serves only the WS_CHILD case. The other styles pass 0 for both the parent and the menu
    // argument, since that argument is a child's id only for child windows and a menu handle for
    // the rest.
    HWND parent = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
    for (const Case& c : cases) {
        // The rectangle goes in as the wanted client area and comes out as the window around it.
        // Its left and top can turn negative on the way, so only the differences (right - left,
        // bottom - top) are used as the size.
        RECT r{0, 0, 200, 100};
        AdjustWindowRect(&r, c.style, c.menu);
        HWND h = CreateWindow("Plain", "x", c.style, 10, 10, r.right - r.left, r.bottom - r.top,
                              (c.style & WS_CHILD) ? parent : 0,
                              (c.style & WS_CHILD) ? HMENU(1) : 0, 0, nullptr);
        ASSERT_NE(h, 0);
        RECT cr;
        GetClientRect(h, &cr);
        EXPECT_EQ(cr.right, 200) << std::hex << c.style;
        EXPECT_EQ(cr.bottom, 100) << std::hex << c.style;
        DestroyWindow(h);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
}

// The table is a chain: each step starts from the state the one before it left, so reordering rows
// changes what is expected. Hiding an iconic window keeps it iconic, and SW_SHOW then brings back
// the icon without a WM_SIZE; only SW_SHOWNORMAL restores it.
TEST_F(WindowsTest, ShowCodesSetStatesAndSendSizeTypes) {
    HWND a = Top("Logged", WS_OVERLAPPEDWINDOW, 30, 30, 200, 150);
    struct Step {
        int cmd;
        bool iconic, zoomed, visible;
        int sizeType; // -1: none expected
    } steps[] = {
        {SW_SHOWNORMAL, false, false, true, SIZE_RESTORED},
        {SW_SHOWMAXIMIZED, false, true, true, SIZE_MAXIMIZED},
        {SW_RESTORE, false, false, true, SIZE_RESTORED},
        {SW_SHOWMINIMIZED, true, false, true, SIZE_MINIMIZED},
        {SW_HIDE, true, false, false, -1},
        {SW_SHOW, true, false, true, -1},
        {SW_SHOWNORMAL, false, false, true, SIZE_RESTORED},
        {SW_HIDE, false, false, false, -1},
    };
    for (const Step& s : steps) {
        // Emptied before each command, so a WM_SIZE left from the previous step cannot pass for
        // this one's.
        Log().clear();
        ShowWindow(a, s.cmd);
        EXPECT_EQ(bool(IsIconic(a)), s.iconic) << s.cmd;
        EXPECT_EQ(bool(IsZoomed(a)), s.zoomed) << s.cmd;
        EXPECT_EQ(bool(IsWindowVisible(a)), s.visible) << s.cmd;
        int type = -1;
        // Keeps the type of the last WM_SIZE, so the check is on the final state and not on how
        // many were sent. With none in the log, type stays -1, which is what the hide and plain
        // show steps expect.
        for (const MsgRec& r : Log())
            if (r.msg == WM_SIZE) type = int(r.wp);
        EXPECT_EQ(type, s.sizeType) << s.cmd;
    }
    // The table ends with the window hidden, so it is shown again first. Created at 30,30 with 200
    // by 150, it must span to 230,180 despite having been maximized and minimized in between.
    ShowWindow(a, SW_SHOWNORMAL);
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}),
              (Rect{30, 30, 230, 180})); // restored where it was
}

// The window is created without WS_VISIBLE and first shown by SW_SHOWMINNOACTIVE, so `other`, made
// visible before it, has to remain the active window.
TEST_F(WindowsTest, MinimizedTopLevelWindowIsAnInactiveDesktopIcon) {
    WNDCLASS wc{};
    wc.lpfnWndProc = LogProc;
    wc.hIcon = LoadIcon(0, IDI_HAND);
    wc.lpszClassName = "WithIcon";
    wc.style = CS_DBLCLKS;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND other = Top("Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 20, 200, 100);
    HWND a = CreateWindow("WithIcon", "Grabber", WS_OVERLAPPEDWINDOW, 30, 30, 200, 150, 0, 0, 0,
                          nullptr);
    ShowWindow(a, SW_SHOWMINNOACTIVE);
    Pump();
    EXPECT_TRUE(IsIconic(a));
    EXPECT_EQ(GetActiveWindow(), other);
    RECT ir = scenario().iconRect(a);
    EXPECT_EQ(ir.right - ir.left, 32);
    EXPECT_EQ(ir.bottom - ir.top, 32);
    EXPECT_GT(ir.top, 400); // along the bottom of the screen
    // The icon is on the screen: the stop icon's red disc at its centre.
    EXPECT_EQ(scenario().screenPixel(ir.left + 16, ir.top + 4), (Rgb{255, 0, 0}));
    // A double click restores it.
    display().advanceClock(1000);
    // The clock moves 50 between a press and its release and not at all between that release and
    // the next press, so the two presses are 50 apart at the same point and count as a double
    // click.
    for (int i = 0; i < 2; ++i) {
        QueueMouse(display::EventType::ButtonDown, ir.left + 16, ir.top + 16, 1);
        display().advanceClock(50);
        QueueMouse(display::EventType::ButtonUp, ir.left + 16, ir.top + 16, 1);
    }
    // The mouse events only wait on the display until here; the restore happens while they are
    // dispatched.
    Pump();
    EXPECT_FALSE(IsIconic(a));
    RECT r;
    GetWindowRect(a, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{30, 30, 230, 180}));
}

// The icon's title is a window of its own: a child of the same parent as the minimized window, but
// owned by that window. It lives only as long as the child is minimized.
TEST_F(WindowsTest, MinimizedChildBecomesAnIconWithAnOwnedTitle) {
    WNDCLASS wc{};
    wc.lpfnWndProc = LogProc;
    wc.hIcon = LoadIcon(0, IDI_ASTERISK);
    wc.lpszClassName = "ChildIcon";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND top = Top("Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
    HWND child = CreateWindow("ChildIcon", "Picture",
                              WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS,
                              10, 10, 150, 100, top, HMENU(1), 0, nullptr);
    Pump();
    ShowWindow(child, SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(IsIconic(child));
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 32);
    HWND title = 0;
    // Walks the parent's children from the top of the z-order and picks the one owned by the
    // minimized child. The title's handle is not given out by ShowWindow, so ownership is how the
    // test finds it.
    for (HWND h = GetWindow(top, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == child) title = h;
    ASSERT_NE(title, 0);
    EXPECT_EQ(scenario().text(title), "Picture");
    // GetParent returns the owner for a popup but the parent for a child window, so getting `top`
    // here shows that the title is a real child and not a popup.
    EXPECT_EQ(GetParent(title), top);
    ShowWindow(child, SW_RESTORE);
    // Restoring destroys the title, so the handle kept from before must no longer name a window.
    EXPECT_FALSE(IsWindow(title));
    GetClientRect(child, &r);
    // A loose bound: the restored window is 150 wide and its client area loses the sizing frame on
    // both sides, but it is far from the icon's 32.
    EXPECT_GT(r.right, 100);
}

TEST_F(WindowsTest, PositionsRectanglesAndTheTree) {
    HWND top = Top("Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200);
    HWND c1 = CreateWindow("Plain", "one", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, HMENU(1), 0,
                           nullptr);
    HWND c2 = CreateWindow("Plain", "two", WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, HMENU(2), 0,
                           nullptr);
    // A new child goes behind its existing siblings, so c1, made first, is on top and c2 follows
    // it.
    EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
    EXPECT_EQ(GetWindow(c2, GW_HWNDPREV), c1);
    EXPECT_EQ(GetWindow(c2, GW_HWNDFIRST), c1);
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored, so only the order changes, to c2 then
    // c1. The checks below depend on this order.
    SetWindowPos(c2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c2);
    EXPECT_EQ(GetTopWindow(top), c2);
    EXPECT_EQ(GetNextWindow(c2, GW_HWNDNEXT), c1);
    EXPECT_EQ(GetNextWindow(c1, GW_HWNDPREV), c2);
    EXPECT_EQ(GetNextWindow(c1, GW_HWNDNEXT), 0);
    EXPECT_EQ(GetTopWindow(c1), 0);  // no children
    EXPECT_EQ(GetTopWindow(0), top); // the desktop's topmost: the last one made
    EXPECT_EQ(GetTopWindow(0), GetWindow(GetDesktopWindow(), GW_CHILD));
    // Takes a position in the parent's client area and a size, not corners: 5 + 70 and 6 + 80 give
    // the right and bottom offsets 75 and 86 expected on the screen.
    MoveWindow(c1, 5, 6, 70, 80, TRUE);
    RECT r;
    GetWindowRect(c1, &r);
    POINT o{0, 0};
    ClientToScreen(top, &o);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}),
              (Rect{o.x + 5, o.y + 6, o.x + 75, o.y + 86}));
    POINT p{int16_t(o.x + 10), int16_t(o.y + 10)};
    // The point lies 10,10 into the parent's client area. The child starts at 5,6 there and has no
    // border, which leaves 5,4 in its own coordinates.
    ScreenToClient(c1, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 4);
    // At 8,8 only c1 can answer: it now covers 5,6 to 75,86, while c2, though higher in the order,
    // starts at x 60.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{8, 8}), c1);
    // The class was registered as "Plain"; class names match whatever their case.
    EXPECT_EQ(FindWindow("plain", "Top"), top);
    char buf[16];
    EXPECT_EQ(GetClassName(c1, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Plain");
    SetWindowText(c1, "renamed");
    EXPECT_EQ(GetWindowTextLength(c1), 7);
    // A buffer of 4 holds three characters and the terminating zero, and the result counts only
    // the characters copied.
    EXPECT_EQ(GetWindowText(c1, buf, 4), 3);
    EXPECT_STREQ(buf, "ren");
    // The result tells whether the window was disabled before the call, not whether the call
    // worked: false here because c1 was enabled, true for the second call because this one
    // disabled it.
    EXPECT_FALSE(EnableWindow(c1, FALSE));
    EXPECT_FALSE(IsWindowEnabled(c1));
    EXPECT_TRUE(EnableWindow(c1, TRUE));
}

// Covers three kinds of wrong handle: a window already destroyed, a live object that is a brush
// and not a window, and a number that was not obtained from any call here.
TEST_F(WindowsTest, BadInputFailsWithoutHarm) {
    HWND top = Top("Plain");
    HWND gone = CreateWindow("Plain", "x", WS_CHILD, 0, 0, 10, 10, top, HMENU(1), 0, nullptr);
    DestroyWindow(gone);
    HANDLE brush = CreateSolidBrush(RGB(1, 2, 3));
    // Only growth over this count is checked below, so bad handles recorded earlier do not matter.
    size_t bad0 = scenario().badHandles().size();
    for (HWND h : {gone, HWND(brush), HWND(0x7777)}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(DestroyWindow(h));
        EXPECT_FALSE(ShowWindow(h, SW_SHOW));
        EXPECT_EQ(GetWindowText(h, nullptr, 0), 0);
        EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
        EXPECT_EQ(GetDC(h), 0);
        EXPECT_EQ(SetScrollPos(h, SB_VERT, 3, TRUE), 0);
        // Filled with non-zero values so that the zero found afterwards proves the failed call
        // cleared the rectangle and did not just leave it alone.
        RECT r{1, 2, 3, 4};
        GetWindowRect(h, &r);
        EXPECT_EQ(r.right, 0);
        // These two calls have no result to check; the test is that they return and leave the
        // platform usable for the calls that follow.
        InvalidateRect(h, nullptr, TRUE);
        ScrollWindow(h, 3, 3, nullptr, nullptr);
        EXPECT_EQ(SetCapture(h), 0);
        EXPECT_EQ(GetCapture(), 0);
    }
    EXPECT_GT(scenario().badHandles().size(), bad0);
    // Deleted only after the loop, which needs the brush alive to try a valid handle of the wrong
    // kind.
    DeleteObject(brush);
    // Negative and absurd sizes give the smallest window, never a crash.
    HWND neg = CreateWindow("Plain", "n", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, -50, -40, 0, 0,
                            0, nullptr);
    ASSERT_NE(neg, 0);
    RECT r;
    GetWindowRect(neg, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_TRUE(SetWindowPos(neg, 0, -5000, -5000, -1, -1, SWP_NOZORDER));
    HDC hdc = GetDC(neg);
    // Each coordinate fits a signed 16-bit value, but the width and height of 60000 do not, so
    // this exercises clipping arithmetic in the fill and in the scroll below.
    RECT big{-30000, -30000, 30000, 30000};
    FillRect(hdc, &big, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(neg, hdc);
    ScrollWindow(neg, 1000, -1000, &big, &big);
    Pump();
    EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(CreateWindow("Plain", "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr),
              0); // a child needs a parent
    // No device context may be left over: the GetDC calls on bad handles must not have created
    // one, and the one taken for `neg` was released.
    EXPECT_EQ(scenario().ledger().dcs, 0u);
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

using FrameTest = UserTest;

// Presses at a point, moves to another and releases, with the pointer there first.
void Press(UserTest& t, display::HeadlessBackend& d, int x0, int y0, int x1, int y1) {
    // Sets this press well apart in time from an earlier one, so that two calls at the same place
    // are not taken for a double click. The function only queues events; the caller has to pump
    // them.
    d.advanceClock(1000);
    display::Event e;
    e.type = display::EventType::MouseMove;
    e.pos = Point{x0, y0};
    d.queueEvent(e);
    e.type = display::EventType::ButtonDown;
    e.button = 1;
    d.queueEvent(e);
    e.type = display::EventType::MouseMove;
    e.pos = Point{x1, y1};
    d.queueEvent(e);
    // Position and button carry over from the events above, so the release happens at x1,y1 with
    // button 1.
    e.type = display::EventType::ButtonUp;
    d.queueEvent(e);
    (void)t;
}

TEST_F(FrameTest, TheCaptionMovesTheFrameSizesAndTheButtonsMinimizeAndMaximize) {
    HWND w = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
    Pump();
    // Frame thickness, used to aim: f + 5 from the window's top is just below the sizing frame,
    // inside the caption.
    int f = GetSystemMetrics(SM_CXFRAME);
    // The caption: drag by (30, 20).
    Press(*this, display(), 200, 100 + f + 5, 230, 100 + f + 25);
    Pump();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{130, 120, 330, 270}));
    // The right edge: 40 wider.
    Press(*this, display(), 330 - 2, 200, 370 - 2, 210);
    Pump();
    GetWindowRect(w, &r);
    // Only the right edge moved, from 330 to 370. The pointer also went down by 10 during the
    // drag, and the bottom must ignore that.
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{130, 120, 370, 270}));
    // The maximize button (rightmost in the caption), then the restore button there.
    int by = 120 + f + 5, bx = 370 - f - 5;
    Press(*this, display(), bx, by, bx, by);
    Pump();
    EXPECT_TRUE(IsZoomed(w));
    // The maximized window has another rectangle, so the button's place is worked out again from
    // it. Once restored, bx and by are valid again.
    GetWindowRect(w, &r);
    Press(*this, display(), r.right - f - 5, r.top + f + 5, r.right - f - 5, r.top + f + 5);
    Pump();
    EXPECT_FALSE(IsZoomed(w));
    // The minimize button, left of it.
    Press(*this, display(), bx - GetSystemMetrics(SM_CXSIZE), by, bx - GetSystemMetrics(SM_CXSIZE),
          by);
    Pump();
    EXPECT_TRUE(IsIconic(w));
    // A press released outside the button does nothing.
    ShowWindow(w, SW_RESTORE);
    Pump();
    Press(*this, display(), bx, by, bx - 100, by + 100);
    Pump();
    EXPECT_FALSE(IsZoomed(w));
    // The press took the mouse capture for tracking; a release outside the button has to give it
    // up as well.
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(FrameTest, CursorsAndIconsFromResourcesAndStock) {
    HINSTANCE inst = kernel::ProgramInstance();
    HCURSOR sel = LoadCursor(inst, "SelectCur");
    ASSERT_NE(sel, 0);
    // Resource names match whatever their case, and a second load gives the same handle as the
    // first.
    EXPECT_EQ(LoadCursor(inst, "selectcur"), sel);
    SetCursor(sel);
    // Relies on the ids of standard cursors not exceeding that of StdCursor::No, so a higher id
    // means the program's own cursor is set.
    EXPECT_GT(display().currentCursor(), display().standardCursor(display::StdCursor::No));
    EXPECT_NE(LoadIcon(inst, "Vistrel"), 0);
    EXPECT_EQ(LoadCursor(inst, "NoSuchCursor"), 0);
    EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(1)), 0); // no such stock cursor
    EXPECT_EQ(LoadIcon(0, "NoSuchIcon"), 0);
    HICON hand = LoadIcon(0, IDI_HAND);
    ASSERT_NE(hand, 0);
    EXPECT_EQ(LoadIcon(0, IDI_HAND), hand);
    // A popup without a frame at 0,0 makes client and screen coordinates the same, so the icon
    // drawn at 0,0 can be checked directly at screen pixels.
    HWND w = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64);
    Pump();
    HDC hdc = GetDC(w);
    EXPECT_TRUE(DrawIcon(hdc, 0, 0, hand));
    EXPECT_FALSE(DrawIcon(hdc, 0, 0, HICON(0x7777)));
    ReleaseDC(w, hdc);
    Pump();
    EXPECT_EQ(scenario().screenPixel(16, 4), (Rgb{255, 0, 0}));
    EXPECT_EQ(scenario().screenPixel(0, 0), (Rgb{255, 255, 255})); // the mask keeps the corner
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

TEST_F(UserTest, ADragMovesADesktopIconAndItKeepsItsPlace) {
    HWND a = Top("Plain", WS_OVERLAPPEDWINDOW, 30, 30, 200, 150);
    ShowWindow(a, SW_SHOWMINNOACTIVE);
    Pump();
    RECT ir = scenario().iconRect(a);
    display().advanceClock(1000);
    QueueMouse(display::EventType::MouseMove, ir.left + 10, ir.top + 10);
    QueueMouse(display::EventType::ButtonDown, ir.left + 10, ir.top + 10, 1);
    QueueMouse(display::EventType::MouseMove, ir.left + 40, ir.top - 20);
    QueueMouse(display::EventType::MouseMove, ir.left + 60, ir.top - 30);
    QueueMouse(display::EventType::ButtonUp, ir.left + 60, ir.top - 30, 1);
    Pump();
    EXPECT_TRUE(IsIconic(a));
    RECT moved = scenario().iconRect(a);
    // The press was at 10,10 from the icon's corner and the release at 60,-30, so the icon must
    // have moved by 50,-40, the whole way and not just the last move.
    EXPECT_EQ(moved.left, ir.left + 50);
    EXPECT_EQ(moved.top, ir.top - 40);
    EXPECT_EQ(GetCapture(), 0);
    // Restored and minimized again, it comes back where it was dragged.
    ShowWindow(a, SW_RESTORE);
    ShowWindow(a, SW_SHOWMINNOACTIVE);
    RECT again = scenario().iconRect(a);
    EXPECT_EQ(again.left, moved.left);
    EXPECT_EQ(again.top, moved.top);
}

// The surface of the one desktop icon on the display.
display::SurfaceId IconSurface(display::HeadlessBackend& d) {
    // Returns the first icon surface in stacking order, so it names a particular window's icon
    // only while a single one is minimized. The result is 0 if there is none, which callers must
    // check before asking for its state.
    for (display::SurfaceId id : d.stackingOrder())
        if (d.surfaceState(id)->desc.kind == display::SurfaceKind::Icon) return id;
    return 0;
}

TEST_F(UserTest, ADesktopIconMovedByOthersAnswersWhereItLiesAtItsOwnSize) {
    HWND a = Top("Plain", WS_OVERLAPPEDWINDOW, 30, 30, 200, 150);
    ShowWindow(a, SW_SHOWMINNOACTIVE);
    Pump();
    RECT ir = scenario().iconRect(a);
    display::SurfaceId s = IconSurface(display());
    ASSERT_NE(s, 0u);
    // The surface's rectangle is kept apart from the icon's own: the checks compare each with its
    // own starting value and do not assume the two are equal.
    Rect sr = display().surfaceState(s)->desc.rect;
    // Moved by the window manager: the icon is where its surface went.
    display().moveSurfaceByOthers(s, sr.offset(300, -200));
    Pump();
    RECT moved = scenario().iconRect(a);
    EXPECT_EQ(moved.left, ir.left + 300);
    EXPECT_EQ(moved.top, ir.top - 200);
    EXPECT_EQ(moved.right - moved.left, ir.right - ir.left);
    EXPECT_EQ(WindowFromPoint(POINT{int16_t(moved.left + 16), int16_t(moved.top + 16)}), a);
    // The old place must stop answering too, or clicks there would still reach the icon.
    EXPECT_NE(WindowFromPoint(POINT{int16_t(ir.left + 16), int16_t(ir.top + 16)}), a);
    EXPECT_EQ(display().surfaceState(s)->desc.rect, sr.offset(300, -200)) << "asked back";
    // Stretched, it asks for its own size once; a manager that insists keeps it.
    Rect moving = sr.offset(300, -200);
    // Same top left corner but 300 by 250, so only the size differs from where the icon now lies.
    Rect stretched{moving.left, moving.top, moving.left + 300, moving.top + 250};
    display().moveSurfaceByOthers(s, stretched);
    Pump();
    EXPECT_EQ(display().surfaceState(s)->desc.rect, moving) << "its size was not given back";
    // The very same stretch a second time: now it must stand, so the platform and the window
    // manager do not keep undoing each other.
    display().moveSurfaceByOthers(s, stretched);
    Pump();
    EXPECT_EQ(display().surfaceState(s)->desc.rect, stretched) << "asked again";
    EXPECT_EQ(scenario().iconRect(a).left, moved.left);
    // Restored and minimized again, it comes back where it was put.
    ShowWindow(a, SW_RESTORE);
    ShowWindow(a, SW_SHOWMINNOACTIVE);
    Pump();
    RECT again = scenario().iconRect(a);
    EXPECT_EQ(again.left, moved.left);
    EXPECT_EQ(again.top, moved.top);
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

// The parent is a frameless popup at 0,0, so the child's coordinates are also screen coordinates
// and 40 + f + 5 falls in its caption.
TEST_F(UserTest, AChildWithACaptionMovesInsideItsParent) {
    HWND top = Top("Plain", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300);
    HWND child = CreateWindow("Plain", "c",
                              WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CLIPSIBLINGS,
                              50, 40, 150, 100, top, HMENU(1), 0, nullptr);
    Pump();
    int f = GetSystemMetrics(SM_CXFRAME);
    display().advanceClock(1000);
    QueueMouse(display::EventType::MouseMove, 120, 40 + f + 5);
    QueueMouse(display::EventType::ButtonDown, 120, 40 + f + 5, 1);
    QueueMouse(display::EventType::MouseMove, 140, 50 + f + 5);
    QueueMouse(display::EventType::ButtonUp, 140, 50 + f + 5, 1);
    Pump();
    RECT r;
    GetWindowRect(child, &r);
    // The pointer went 20 right and 10 down, taking the child from 50,40 to 70,50 with its size of
    // 150 by 100 unchanged.
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{70, 50, 220, 150}));
    // The parent repainted where the child was: its background shows there.
    EXPECT_EQ(scenario().screenPixel(51, 80), (Rgb{255, 255, 255})); // the old frame is gone
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

TEST_F(UserTest, MoveAndSizeFromTheSystemMenuFollowThePointerUntilAClick) {
    HWND w = Top("Plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150);
    Pump();
    QueueMouse(display::EventType::MouseMove, 150, 150);
    // Puts the pointer at 150,150 before the move begins, since the distance is measured from
    // there.
    Pump();
    QueueMouse(display::EventType::MouseMove, 170, 160);
    QueueMouse(display::EventType::MouseMove, 180, 180);
    QueueMouse(display::EventType::ButtonDown, 180, 180, 1);
    QueueMouse(display::EventType::ButtonUp, 180, 180, 1);
    // SendMessage returns only when the move has ended, so the moves and the closing click must
    // already be queued, and not pumped, or nothing would steer or end it. From 150,150 to 180,180
    // is 30 each way, which takes the window from 100,100 to 130,130.
    SendMessage(w, WM_SYSCOMMAND, SC_MOVE, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{130, 130, 330, 280}));
    Pump();
    QueueMouse(display::EventType::MouseMove, 200, 190);
    QueueMouse(display::EventType::ButtonDown, 200, 190, 1);
    QueueMouse(display::EventType::ButtonUp, 200, 190, 1);
    SendMessage(w, WM_SYSCOMMAND, SC_SIZE, 0);
    GetWindowRect(w, &r);
    // The pointer went from 180,180, where the move ended, to 200,190: the right edge grows by 20
    // and the bottom by 10, while the top left corner stays.
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), (Rect{130, 130, 350, 290}));
    EXPECT_EQ(GetCapture(), 0);
}

} // namespace
} // namespace vst::test
