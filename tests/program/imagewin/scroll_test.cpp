// Scrolling an image window: the ranges from the full client area, line,
// page and thumb steps clamped to the range, the scroll keys, and what the
// window shows after each step.
#include "program_kit.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

class Scrolling : public ::testing::Test {
  protected:
    // Opens a w x h picture and sizes its window so that its full client area
    // (scroll bars included) is cw x ch.
    HWND Open(Scenario& sc, int w, int h, int cw, int ch) {
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "s.bmp", kit::MakeBmp(w, h, 24, {}, kit::Pattern));
        sc.start(WinMain, "s.bmp");
        ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
        sc.runUntilIdle();
        HWND hwnd = kit::ImageWindows(sc).at(0);
        Resize(sc, hwnd, cw, ch);
        return hwnd;
    }
    void Resize(Scenario& sc, HWND hwnd, int cw, int ch) {
        RECT rc;
        SetRect(&rc, 0, 0, cw, ch);
        AdjustWindowRect(&rc, WS_CHILD | WS_OVERLAPPEDWINDOW, FALSE);
        MoveWindow(hwnd, 0, 0, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        sc.runUntilIdle();
    }
    static std::pair<int, int> Range(HWND hwnd, int bar) {
        int lo = 0, hi = 0;
        GetScrollRange(hwnd, bar, &lo, &hi);
        return {lo, hi};
    }
    kit::TempDir dir_;
};

TEST_F(Scrolling, RangesFollowTheFullClientArea) {
    kit::Session sc;
    HWND hwnd = Open(sc, 1000, 800, 400, 300);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    RECT full;
    GetFullClientRect(hwnd, &full);
    EXPECT_EQ(full.right, 400);
    EXPECT_EQ(full.bottom, 300);
    EXPECT_EQ(Range(hwnd, SB_VERT), std::make_pair(0, cy - 300 + 800));
    EXPECT_EQ(Range(hwnd, SB_HORZ), std::make_pair(0, cx - 400 + 1000));
    if (cy == 17) {
        EXPECT_EQ(Range(hwnd, SB_VERT).second, 517);
    }
    if (cx == 17) {
        EXPECT_EQ(Range(hwnd, SB_HORZ).second, 617);
    }
}

struct EndCase {
    const char* name;
    int w, h;   // the picture
    int fw, fh; // the window's full client area
};

class ScrolledToTheEnd : public Scrolling, public ::testing::WithParamInterface<EndCase> {};

// Scrolled as far as the bars go, the picture's last row and column are the
// window's last, whichever bars show.
TEST_P(ScrolledToTheEnd, ShowsTheLastRowAndColumnAndNothingBeyond) {
    const EndCase& c = GetParam();
    kit::Session sc;
    HWND hwnd = Open(sc, c.w, c.h, c.fw, c.fh);
    auto [hlo, hmax] = Range(hwnd, SB_HORZ);
    auto [vlo, vmax] = Range(hwnd, SB_VERT);
    SendMessage(hwnd, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(hmax, 0));
    SendMessage(hwnd, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(vmax, 0));
    sc.runUntilIdle();
    RECT client;
    GetClientRect(hwnd, &client);
    int x = GetScrollPos(hwnd, SB_HORZ), y = GetScrollPos(hwnd, SB_VERT);
    EXPECT_EQ(x + client.right, std::max<int>(c.w, client.right)) << "horizontal range " << hmax;
    EXPECT_EQ(y + client.bottom, std::max<int>(c.h, client.bottom)) << "vertical range " << vmax;
    vst::Surface px = sc.clientPixels(hwnd);
    int lastX = std::min<int>(c.w, client.right) - 1, lastY = std::min<int>(c.h, client.bottom) - 1;
    EXPECT_EQ(px.at(lastX, lastY), kit::Pattern(c.w - 1, c.h - 1));
    EXPECT_EQ(px.at(0, 0), kit::Pattern(x, y));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScrolledToTheEnd,
                         ::testing::Values(EndCase{"BothBars", 1000, 800, 400, 300},
                                           EndCase{"TallOnlyTheVerticalBar", 300, 1000, 400, 300},
                                           EndCase{"WideOnlyTheHorizontalBar", 1000, 200, 400, 300},
                                           EndCase{"WideAsTallAsTheArea", 1000, 300, 400, 300},
                                           EndCase{"TallAsWideAsTheArea", 400, 1000, 400, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scrolling, AWideImageAsTallAsTheFullClientAreaReachesTheHiddenRows) {
    kit::Session sc;
    HWND hwnd = Open(sc, 1000, 300, 400, 300);
    EXPECT_EQ(Range(hwnd, SB_VERT), std::make_pair(0, GetSystemMetrics(SM_CYHSCROLL)));
}

TEST_F(Scrolling, AMinimizedWindowKeepsItsRanges) {
    kit::Session sc;
    HWND hwnd = Open(sc, 1000, 800, 400, 300);
    auto before = Range(hwnd, SB_VERT);
    ShowWindow(hwnd, SW_MINIMIZE);
    sc.runUntilIdle();
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(Range(hwnd, SB_VERT), before);
}

struct StepCase {
    const char* name;
    UINT msg;
    WPARAM code;
    int thumb;
    int start;    // position before the step
    int expected; // position after it
};

class Step : public Scrolling, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Step, MovesByLinePageOrThumbWithinTheRange) {
    const StepCase& c = GetParam();
    kit::Session sc;
    // A client area of 401 x 301 with both bars: a horizontal line is 100 pixels.
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    HWND hwnd = Open(sc, 2000, 1500, 401 + cx, 301 + cy);
    RECT client;
    GetClientRect(hwnd, &client);
    ASSERT_EQ(client.right, 401);
    ASSERT_EQ(client.bottom, 301);
    int bar = c.msg == WM_HSCROLL ? SB_HORZ : SB_VERT;
    SetScrollPos(hwnd, bar, c.start, TRUE);
    InvalidateRect(hwnd, NULL, FALSE);
    sc.runUntilIdle();
    SendMessage(hwnd, c.msg, c.code, MAKELPARAM(c.thumb, 0));
    sc.runUntilIdle();
    EXPECT_EQ(GetScrollPos(hwnd, bar), c.expected);
    // The window shows the picture from the new position on.
    int x = bar == SB_HORZ ? c.expected : 0, y = bar == SB_VERT ? c.expected : 0;
    vst::Surface px = sc.clientPixels(hwnd);
    for (int py : {0, 150, 300})
        for (int pxx : {0, 200, 400})
            ASSERT_EQ(px.at(pxx, py), kit::Pattern(x + pxx, y + py));
}

// Horizontal: range 0 .. 2000 - 401 = 1599; vertical 0 .. 1500 - 301 = 1199.
INSTANTIATE_TEST_SUITE_P(
    Codes, Step,
    ::testing::Values(
        StepCase{"LineRight", WM_HSCROLL, SB_LINEDOWN, 0, 0, 100},
        StepCase{"LineLeft", WM_HSCROLL, SB_LINEUP, 0, 250, 150},
        StepCase{"LineLeftStopsAtZero", WM_HSCROLL, SB_LINEUP, 0, 30, 0},
        StepCase{"PageRight", WM_HSCROLL, SB_PAGEDOWN, 0, 0, 401},
        StepCase{"PageRightStopsAtTheMaximum", WM_HSCROLL, SB_PAGEDOWN, 0, 1500, 1599},
        StepCase{"PageAtTheMaximumDoesNothing", WM_HSCROLL, SB_PAGEDOWN, 0, 1599, 1599},
        StepCase{"LineDown", WM_VSCROLL, SB_LINEDOWN, 0, 0, 75},
        StepCase{"PageUp", WM_VSCROLL, SB_PAGEUP, 0, 500, 199},
        StepCase{"ThumbTrackStaysStill", WM_VSCROLL, SB_THUMBTRACK, 600, 10, 10},
        StepCase{"ThumbPositionJumps", WM_VSCROLL, SB_THUMBPOSITION, 600, 10, 600},
        StepCase{"EndScrollDoesNothing", WM_HSCROLL, SB_ENDSCROLL, 0, 40, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture wider than its window and shorter: a step right uncovers a strip
// that the picture fills down to its last row and the window's background
// fills below it (erased there only). Whatever stood in the strip before is
// gone from both parts.
TEST_F(Scrolling, TheStripAStepUncoversIsThePictureAboveAndTheBackgroundBelow) {
    kit::Session sc;
    HWND hwnd = Open(sc, 1000, 150, 400, 300);
    RECT client;
    GetClientRect(hwnd, &client);
    ASSERT_GT(client.bottom, 150);
    HDC hdc = GetDC(hwnd); // something else in the window, never invalidated
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(hdc, &client, red);
    DeleteObject(red);
    ReleaseDC(hwnd, hdc);
    sc.runUntilIdle();
    SendMessage(hwnd, WM_HSCROLL, SB_LINEDOWN, 0);
    sc.runUntilIdle();
    int x = GetScrollPos(hwnd, SB_HORZ), line = client.right / 4;
    ASSERT_EQ(x, line);
    vst::Surface px = sc.clientPixels(hwnd);
    uint32_t background = vst::PackRgb(vst::Rgb{GetRValue(GetSysColor(COLOR_WINDOW)),
                                                GetGValue(GetSysColor(COLOR_WINDOW)),
                                                GetBValue(GetSysColor(COLOR_WINDOW))});
    for (int py = 0; py < client.bottom; ++py)
        for (int pxx = client.right - line; pxx < client.right; ++pxx)
            ASSERT_EQ(px.at(pxx, py), py < 150 ? kit::Pattern(x + pxx, py) : background)
                << pxx << "," << py;
}

TEST_F(Scrolling, ALineInAThreePixelClientAreaIsOnePixel) {
    kit::Session sc;
    int cy = GetSystemMetrics(SM_CYHSCROLL), cx = GetSystemMetrics(SM_CXVSCROLL);
    HWND hwnd = Open(sc, 600, 600, 200 + cx, 3 + cy);
    RECT client;
    GetClientRect(hwnd, &client);
    ASSERT_EQ(client.bottom, 3);
    SendMessage(hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 1);
}

struct KeyCase {
    const char* name;
    uint16_t vk;
    int bar;
    int expected;
};

class Keys : public Scrolling, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, ScrollTheImage) {
    const KeyCase& c = GetParam();
    kit::Session sc;
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    HWND hwnd = Open(sc, 2000, 1500, 401 + cx, 301 + cy);
    SetScrollPos(hwnd, SB_HORZ, 800, TRUE);
    SetScrollPos(hwnd, SB_VERT, 600, TRUE);
    SetFocus(hwnd);
    sc.runUntilIdle();
    sc.key(c.vk, vst::display::ModNumLock);
    EXPECT_EQ(GetScrollPos(hwnd, c.bar), c.expected);
    EXPECT_EQ(GetScrollPos(hwnd, c.bar == SB_HORZ ? SB_VERT : SB_HORZ),
              c.bar == SB_HORZ ? 600 : 800);
    EXPECT_TRUE(IsWindow(hwnd));
}

INSTANTIATE_TEST_SUITE_P(Table, Keys,
                         ::testing::Values(KeyCase{"Left", VK_LEFT, SB_HORZ, 700},
                                           KeyCase{"Right", VK_RIGHT, SB_HORZ, 900},
                                           KeyCase{"Up", VK_UP, SB_VERT, 525},
                                           KeyCase{"Down", VK_DOWN, SB_VERT, 675},
                                           KeyCase{"Pad7", VK_NUMPAD7, SB_HORZ, 399},
                                           KeyCase{"Pad1", VK_NUMPAD1, SB_HORZ, 1201},
                                           KeyCase{"Pad9", VK_NUMPAD9, SB_VERT, 299},
                                           KeyCase{"Pad3", VK_NUMPAD3, SB_VERT, 901},
                                           KeyCase{"EscapeDoesNothing", VK_ESCAPE, SB_HORZ, 800},
                                           KeyCase{"OtherKeysDoNothing", 'A', SB_VERT, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scrolling, EnlargingPastTheRightEdgeRepaintsTheWholeWindow) {
    // Scrolled to the right, then enlarged so that the image's right edge would
    // stand inside the window: the position moves back, so everything on show
    // moves and the whole window is repainted. The move itself asks for no
    // repaint, and both bars stay (showing or hiding one repaints by itself),
    // so the repaint is the window's own.
    kit::Session sc;
    HWND hwnd = Open(sc, 1000, 800, 300, 200);
    SendMessage(hwnd, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(700, 0));
    sc.runUntilIdle();
    ASSERT_EQ(GetScrollPos(hwnd, SB_HORZ), 700);
    RECT rc;
    SetRect(&rc, 0, 0, 600, 400);
    AdjustWindowRect(&rc, WS_CHILD | WS_OVERLAPPEDWINDOW, FALSE);
    MoveWindow(hwnd, 0, 0, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    RECT client, update;
    GetClientRect(hwnd, &client);
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &client));
    sc.runUntilIdle();
    int x = GetScrollPos(hwnd, SB_HORZ), y = GetScrollPos(hwnd, SB_VERT);
    ASSERT_LT(x, 700);
    vst::Surface px = sc.clientPixels(hwnd);
    for (int py = 0; py < client.bottom && y + py < 800; py += 37)
        for (int pxx = 0; pxx < client.right && x + pxx < 1000; pxx += 41)
            ASSERT_EQ(px.at(pxx, py), kit::Pattern(x + pxx, y + py)) << pxx << "," << py;
}

TEST_F(Scrolling, SizeChangesThatToggleTheBarsEndWithTheRightRanges) {
    // Sizes around the image's own make SetScrollRange show and hide the bars,
    // which sends WM_SIZE while WM_SIZE is handled.
    kit::Session sc;
    HWND hwnd = Open(sc, 300, 200, 300, 200);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    struct {
        int w, h;
    } sizes[] = {{300, 200}, {299, 200}, {300, 199}, {310, 210}, {250, 150}, {300, 200}};
    for (auto s : sizes) {
        Resize(sc, hwnd, s.w, s.h);
        RECT full;
        GetFullClientRect(hwnd, &full);
        bool scrolls = full.right < 300 || full.bottom < 200;
        auto v = Range(hwnd, SB_VERT), h = Range(hwnd, SB_HORZ);
        EXPECT_EQ(v.second, scrolls ? cy - full.bottom + 200 : 0) << s.w << "x" << s.h;
        EXPECT_EQ(h.second, scrolls ? cx - full.right + 300 : 0) << s.w << "x" << s.h;
    }
    EXPECT_EQ(fInSize, 0);
}

} // namespace
