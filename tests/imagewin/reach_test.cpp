// Image windows larger than the frame stay within reach: the MDI client shows
// its scroll bars when a window or an icon reaches past it, its bars scroll the
// windows into view, and a window of a huge picture starts no larger than it
// may be sized to.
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

} // namespace
