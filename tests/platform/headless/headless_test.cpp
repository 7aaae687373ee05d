// The headless display as tests and the grab rely on it: the overlay band shows
// on the screen and never in a screen read; palette screens read back through
// their system palette; foreign windows stack with ours.
#include "user_fixture.h"

namespace vst::test {
namespace {

struct DepthCase {
    int bpp;
    bool planar;
};

class HeadlessDepth : public UserTest, public ::testing::WithParamInterface<DepthCase> {
  protected:
    ScreenConfig config() const override {
        ScreenConfig c;
        c.bpp = GetParam().bpp;
        c.planar = GetParam().planar;
        return c;
    }
};

TEST_P(HeadlessDepth, OurWindowsReadBackInTheirColoursAndTheBandNeverInAScreenRead) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOWTEXT + 1); // black
    wc.lpszClassName = "Black";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w = Top("Black", WS_POPUP | WS_VISIBLE, 10, 10, 50, 40);
    Pump();
    EXPECT_EQ(scenario().screenPixel(20, 20), (Rgb{0, 0, 0}));
    Rgb desk =
        GetParam().bpp == 1 ? Rgb{255, 255, 255} : Rgb{192, 192, 192}; // grey on mono is white
    EXPECT_EQ(scenario().screenPixel(100, 100), desk);
    display().setOverlay({Rect{15, 15, 30, 30}});
    EXPECT_EQ(scenario().screenPixel(20, 20), (Rgb{255, 255, 255})) << "the band shows inverted";
    Surface read;
    display().readScreen(Rect{15, 15, 30, 30}, read);
    EXPECT_EQ(display().pixelToRgb(read.at(5, 5)), (Rgb{0, 0, 0})) << "a read never sees the band";
    display().setOverlay({});
    EXPECT_EQ(scenario().screenPixel(20, 20), (Rgb{0, 0, 0}));
    (void)w;
}

INSTANTIATE_TEST_SUITE_P(Depths, HeadlessDepth,
                         ::testing::Values(DepthCase{1, false}, DepthCase{4, false},
                                           DepthCase{4, true}, DepthCase{8, false},
                                           DepthCase{24, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.bpp) +
                                    (info.param.planar ? "Planar" : "");
                         });

TEST_F(UserTest, ForeignWindowsStackWithOursAndGoAway) {
    HWND w = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    Surface red(60, 60, 24, PackRgb(Rgb{255, 0, 0}));
    display::ForeignId id =
        scenario().addForeignWindow(Rect{50, 50, 110, 110}, Rect{52, 60, 108, 108}, red, "Red");
    EXPECT_EQ(scenario().screenPixel(70, 70), (Rgb{255, 0, 0})); // the newest is on top
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    EXPECT_EQ(scenario().screenPixel(70, 70), (Rgb{255, 255, 255}));
    EXPECT_EQ(scenario().screenPixel(105, 105), (Rgb{255, 0, 0}));
    HWND proxy = scenario().foreignHwnd(id);
    scenario().removeForeignWindow(id);
    EXPECT_EQ(scenario().screenPixel(105, 105), (Rgb{192, 192, 192}));
    RECT r{1, 1, 1, 1};
    GetWindowRect(proxy, &r); // gone: an empty rectangle, no crash
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(WindowFromPoint(POINT{105, 105}), GetDesktopWindow());
}

} // namespace
} // namespace vst::test
