// Image windows under a user's hands. Larger than the frame they stay within
// reach: the MDI client shows its scroll bars when a window or an icon reaches
// past it, its bars scroll the windows into view, and a window of a huge picture
// starts no larger than it may be sized to. Moving and sizing by the mouse or
// from the system menu's keys shows an inverted outline and moves the window once.
#include "display/headless/headless_backend.h"
#include "program_kit.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

// 0x00RRGGBB of a COLORREF.
uint32_t Rgb(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

class Reach : public ::testing::Test {
  protected:
    // Opens a w x h picture in the restored frame.
    HWND Open(Scenario& sc, int w, int h) {
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "r.bmp", kit::MakeBmp(w, h, 8, kit::Grays(256), kit::Pattern));
        sc.start(WinMain, "r.bmp");
        ShowWindow(kit::Frame(sc), SW_SHOWNORMAL);
        sc.runUntilIdle();
        return kit::ImageWindows(sc).at(0);
    }
    static bool Shows(int bar) {
        DWORD style = DWORD(GetWindowLong(hwndMDIClient, GWL_STYLE));
        return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }
    static std::pair<int, int> Range(int bar) {
        int lo = 0, hi = 0;
        GetScrollRange(hwndMDIClient, bar, &lo, &hi);
        return {lo, hi};
    }
    kit::TempDir dir_;
};

TEST_F(Reach, TheClientsBarsScrollALargeWindowIntoView) {
    kit::Session sc;
    HWND image = Open(sc, 1000, 800);
    ASSERT_TRUE(Shows(SB_HORZ) && Shows(SB_VERT));
    RECT client = sc.clientScreenRect(hwndMDIClient), win = sc.screenRect(image);
    EXPECT_EQ(Range(SB_VERT), std::make_pair(0, int(win.bottom - client.bottom)));
    EXPECT_EQ(Range(SB_HORZ), std::make_pair(0, int(win.right - client.right)));
    // A click on the shaft below the thumb pages down; twice reaches the bottom.
    int cy = GetSystemMetrics(SM_CYVSCROLL);
    int x = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    for (int i = 0; i < 2; ++i)
        sc.click(x, client.bottom - cy - 3);
    win = sc.screenRect(image);
    EXPECT_EQ(win.bottom, client.bottom) << "the window's bottom edge is in view";
    EXPECT_EQ(GetFocus(), image) << "the keys still scroll the image";
    int before = GetScrollPos(image, SB_VERT);
    sc.key(VK_DOWN);
    EXPECT_GT(GetScrollPos(image, SB_VERT), before);
    // Counted again from the new view: everything above it is the range now.
    EXPECT_EQ(GetScrollPos(hwndMDIClient, SB_VERT), 0);
    EXPECT_EQ(Range(SB_VERT).first, int(win.top - client.top));
    EXPECT_EQ(kit::Record(image).cyImage, 800);
    // The uncovered rows were painted: the window's own horizontal bar shows there.
    int below = client.bottom - GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYHSCROLL) / 2;
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(client.left + 100, below)),
              vst::PackRgb(sc.screenPixel(client.left + 200, below)));
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(client.left + 100, below)),
              Rgb(GetSysColor(COLOR_SCROLLBAR)));
    // The top arrow's shaft end scrolls back to where it started.
    for (int i = 0; i < 2; ++i)
        sc.click(x, client.top + cy + 3);
    EXPECT_EQ(sc.screenRect(image).top, client.top);
}

// Tile and Cascade arrange within the whole client: the bars a large window
// showed go first, so no strip is left empty where they were.
TEST_F(Reach, TileAndCascadeUseTheClientWithoutItsBars) {
    kit::Session sc;
    Open(sc, 1000, 800);
    ASSERT_TRUE(Shows(SB_HORZ) && Shows(SB_VERT));
    for (UINT msg : {UINT(WM_MDITILE), UINT(WM_MDICASCADE)}) {
        MoveWindow(kit::ImageWindows(sc).at(0), 50, 50, 2000, 2000, TRUE);
        sc.runUntilIdle();
        ASSERT_TRUE(Shows(SB_HORZ) && Shows(SB_VERT));
        SendMessage(hwndMDIClient, msg, 0, 0);
        sc.runUntilIdle();
        EXPECT_FALSE(Shows(SB_HORZ) || Shows(SB_VERT)) << msg;
        RECT client = sc.clientScreenRect(hwndMDIClient);
        RECT win = sc.screenRect(kit::ImageWindows(sc).at(0));
        EXPECT_EQ(win.left, client.left) << msg;
        EXPECT_EQ(win.top, client.top) << msg;
        if (msg == WM_MDITILE) {
            EXPECT_EQ(win.right, client.right);
            EXPECT_EQ(win.bottom, client.bottom);
        }
    }
}

struct BarCase {
    const char* name;
    int x, y, cx, cy; // the image window, client coordinates; cx 0: maximized
    bool horz, vert;
};

class Bars : public Reach, public ::testing::WithParamInterface<BarCase> {};

TEST_P(Bars, ShowWhereAWindowReachesPastTheClient) {
    const BarCase& c = GetParam();
    kit::Session sc;
    HWND image = Open(sc, 100, 80);
    if (c.cx == 0)
        ShowWindow(image, SW_SHOWMAXIMIZED);
    else
        MoveWindow(image, c.x, c.y, c.cx, c.cy, TRUE);
    sc.runUntilIdle();
    EXPECT_EQ(Shows(SB_HORZ), c.horz);
    EXPECT_EQ(Shows(SB_VERT), c.vert);
    // Put back inside, the bars go again.
    ShowWindow(image, SW_SHOWNORMAL);
    MoveWindow(image, 0, 0, 150, 120, TRUE);
    sc.runUntilIdle();
    EXPECT_FALSE(Shows(SB_HORZ) || Shows(SB_VERT));
}

INSTANTIATE_TEST_SUITE_P(Places, Bars,
                         ::testing::Values(BarCase{"Inside", 10, 10, 150, 120, false, false},
                                           BarCase{"PastTheRight", 400, 10, 400, 100, true, false},
                                           BarCase{"PastTheBottom", 10, 300, 100, 300, false, true},
                                           BarCase{"LeftOfTheClient", -50, 10, 100, 100, true,
                                                   false},
                                           BarCase{"Maximized", 0, 0, 0, 0, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reach, AnIconBelowTheClientShowsTheVerticalBar) {
    kit::Session sc;
    HWND image = Open(sc, 100, 80);
    ShowWindow(image, SW_MINIMIZE);
    sc.runUntilIdle();
    EXPECT_FALSE(Shows(SB_VERT));
    RECT client;
    GetClientRect(hwndMDIClient, &client);
    SetWindowPos(image, 0, 10, client.bottom + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    sc.runUntilIdle();
    EXPECT_TRUE(Shows(SB_VERT));
}

TEST_F(Reach, AHugePictureStartsNoLargerThanItsWindowMaySize) {
    kit::Session sc;
    HWND image = Open(sc, 4000, 3000);
    RECT win = sc.screenRect(image);
    MINMAXINFO mmi{};
    mmi.ptMaxTrackSize = POINT{30000, 30000};
    SendMessage(image, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_LE(win.right - win.left, mmi.ptMaxTrackSize.x);
    EXPECT_LE(win.bottom - win.top, mmi.ptMaxTrackSize.y);
    EXPECT_LT(win.right - win.left, 700) << "within a 640 x 480 screen's reach";
    // The picture is all there, behind the window's own scroll bars.
    EXPECT_EQ(kit::Record(image).cxImage, 4000);
    int lo = 0, hi = 0;
    GetScrollRange(image, SB_HORZ, &lo, &hi);
    EXPECT_GT(hi, 3000);
}

TEST_F(Reach, ATinyPictureStartsNoSmallerThanItsWindowMaySize) {
    kit::Session sc;
    HWND image = Open(sc, 3, 3);
    RECT win = sc.screenRect(image);
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize =
        POINT{int16_t(GetSystemMetrics(SM_CXMINTRACK)), int16_t(GetSystemMetrics(SM_CYMINTRACK))};
    mmi.ptMaxTrackSize = POINT{30000, 30000};
    SendMessage(image, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_EQ(win.right - win.left, mmi.ptMinTrackSize.x);
    EXPECT_GE(win.bottom - win.top, mmi.ptMinTrackSize.y);
}

// ---- the scroll bars by the mouse ----

TEST_F(Reach, AHeldArrowRepeatsAfterADelayThenSteadily) {
    kit::Session sc;
    HWND image = Open(sc, 1000, 800);
    RECT client = sc.clientScreenRect(hwndMDIClient);
    int line = GetSystemMetrics(SM_CYCAPTION);
    int x = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    int y = client.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2; // the down arrow
    sc.moveTo(x, y);
    sc.press(1);
    auto moved = [&] { return int(client.top - sc.screenRect(image).top); };
    EXPECT_EQ(moved(), line) << "a line at the press";
    sc.advanceClock(200);
    sc.runUntilIdle();
    EXPECT_EQ(moved(), line) << "not before the first delay";
    sc.advanceClock(60);
    sc.runUntilIdle();
    EXPECT_EQ(moved(), 2 * line);
    for (int i = 0; i < 3; ++i) {
        sc.advanceClock(50);
        sc.runUntilIdle();
    }
    EXPECT_EQ(moved(), 5 * line) << "then one line every 50 ms";
    // Off the arrow it pauses; back on it goes on.
    sc.moveTo(x, client.top + 60);
    sc.advanceClock(50);
    sc.runUntilIdle();
    EXPECT_EQ(moved(), 5 * line);
    sc.release(1);
    sc.advanceClock(500);
    sc.runUntilIdle();
    EXPECT_EQ(moved(), 5 * line) << "nothing after the release";
}

TEST_F(Reach, TheDraggedThumbsOutlineFollowsAndTheReleaseScrolls) {
    kit::Session sc;
    HWND image = Open(sc, 1000, 800);
    RECT client = sc.clientScreenRect(hwndMDIClient);
    int x = client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    int thumbTop = client.top + arrow;
    uint32_t shaft = vst::PackRgb(sc.screenPixel(x, client.top + 200));
    sc.moveTo(x, thumbTop + 5);
    sc.press(1);
    sc.moveTo(x, thumbTop + 105);
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(x, thumbTop + 100)), shaft ^ 0xffffffu)
        << "the outline's top edge at the pointer";
    EXPECT_EQ(sc.screenRect(image).top, client.top) << "the client scrolls at the release";
    sc.release(1);
    EXPECT_LT(sc.screenRect(image).top, client.top);
    for (int yy = client.top; yy < client.bottom; ++yy)
        ASSERT_NE(vst::PackRgb(sc.screenPixel(x, yy)), shaft ^ 0xffffffu)
            << "outline left at " << yy;
}

// ---- moving and sizing ----

vst::display::HeadlessBackend& Screen() {
    return dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
}

// The bounding box of the band's rectangles (empty when there is no band).
RECT Outline() {
    RECT r{0, 0, 0, 0};
    for (const vst::Rect& b : Screen().overlay()) {
        if (r.right == 0)
            r = RECT{int16_t(b.left), int16_t(b.top), int16_t(b.right), int16_t(b.bottom)};
        r.left = std::min<int16_t>(r.left, int16_t(b.left));
        r.top = std::min<int16_t>(r.top, int16_t(b.top));
        r.right = std::max<int16_t>(r.right, int16_t(b.right));
        r.bottom = std::max<int16_t>(r.bottom, int16_t(b.bottom));
    }
    return r;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

TEST_F(Reach, AMoveShowsTheOutlineAndMovesTheWindowAtTheRelease) {
    kit::Session sc;
    HWND image = Open(sc, 100, 80);
    RECT start = sc.screenRect(image);
    sc.moveTo(start.left + 40, start.top + 8); // the caption
    sc.press(1);
    sc.moveTo(start.left + 80, start.top + 38);
    sc.moveTo(start.left + 100, start.top + 68);
    EXPECT_TRUE(Same(Outline(), Offset(start, 60, 60))) << "the outline follows the pointer";
    EXPECT_EQ(Screen().overlay().size(), 4u) << "a frame of four strips";
    EXPECT_TRUE(Same(sc.screenRect(image), start)) << "the window waits for the release";
    sc.release(1);
    EXPECT_TRUE(Screen().overlay().empty());
    EXPECT_TRUE(Same(sc.screenRect(image), Offset(start, 60, 60)));
    // A right press while moving puts it all back.
    start = sc.screenRect(image);
    sc.moveTo(start.left + 40, start.top + 8);
    sc.press(1);
    sc.moveTo(start.left + 10, start.top + 2);
    sc.press(3);
    sc.release(3);
    sc.release(1);
    EXPECT_TRUE(Screen().overlay().empty());
    EXPECT_TRUE(Same(sc.screenRect(image), start));
    EXPECT_EQ(sc.ledger().dcs, 0u);
}

TEST_F(Reach, SizingByTheCornerOutlinesTheNewSize) {
    kit::Session sc;
    HWND image = Open(sc, 100, 80);
    RECT start = sc.screenRect(image);
    sc.moveTo(start.right - 2, start.bottom - 2);
    sc.press(1);
    sc.moveTo(start.right + 48, start.bottom + 28);
    RECT want = start;
    want.right += 50;
    want.bottom += 30;
    EXPECT_TRUE(Same(Outline(), want));
    sc.release(1);
    EXPECT_TRUE(Same(sc.screenRect(image), want));
    EXPECT_TRUE(Screen().overlay().empty());
}

struct KeyCase {
    const char* name;
    UINT command; // SC_MOVE or SC_SIZE
    std::vector<uint16_t> keys;
    int dl, dt, dr, db; // how the window's edges move
};

class MoveSizeKeys : public Reach, public ::testing::WithParamInterface<KeyCase> {};

// Move and Size as the system menu starts them: arrows in steps of 8 pixels,
// Enter to accept, Esc to cancel; for Size the first arrows pick the edges.
TEST_P(MoveSizeKeys, MoveAndSizeTheWindow) {
    const KeyCase& c = GetParam();
    kit::Session sc;
    HWND image = Open(sc, 100, 80);
    RECT start = sc.screenRect(image);
    PostMessage(image, WM_SYSCOMMAND, c.command, 0);
    sc.runUntilIdle();
    for (uint16_t vk : c.keys) {
        sc.key(vk);
        if (vk != VK_RETURN && vk != VK_ESCAPE) {
            EXPECT_FALSE(Screen().overlay().empty()) << "the outline shows";
        }
    }
    RECT r = sc.screenRect(image);
    EXPECT_EQ(r.left - start.left, c.dl);
    EXPECT_EQ(r.top - start.top, c.dt);
    EXPECT_EQ(r.right - start.right, c.dr);
    EXPECT_EQ(r.bottom - start.bottom, c.db);
    EXPECT_TRUE(Screen().overlay().empty());
    EXPECT_EQ(GetCapture(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SystemMenu, MoveSizeKeys,
    ::testing::Values(
        KeyCase{"MoveRightAndDown",
                SC_MOVE,
                {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN},
                24,
                8,
                24,
                8},
        KeyCase{"MoveCancelled", SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, 0, 0, 0, 0},
        KeyCase{"SizeTheRightEdge", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_RETURN}, 0, 0, 16, 0},
        KeyCase{"SizeTheLeftEdgeOutward", SC_SIZE, {VK_LEFT, VK_LEFT, VK_RETURN}, -16, 0, 0, 0},
        KeyCase{"SizeTheBottomRightCorner",
                SC_SIZE,
                {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN},
                0,
                0,
                8,
                16},
        KeyCase{"SizeCancelled", SC_SIZE, {VK_DOWN, VK_DOWN, VK_ESCAPE}, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
