// The program on a 3840 x 1080 screen made of two 1920 x 1080 RandR monitors
// (`xrandr --setmonitor`, the left one primary), on a private Xvfb, driven with
// xdotool and judged from the screen: the frame opens inside the primary
// monitor; the message box for a Client Area click on the bare desktop lies
// wholly on the monitor of the click; Grab Desktop is the whole screen, as
// `import -window root` sees it; an area grab across the seam is the dragged
// pixels.
#include "e2e_util.h"
#include <X11/Xutil.h>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 3840, kScreenH = 1080, kSeam = 1920;

Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

bool InsideMonitor(const Geometry& g, int left) {
    return g.x >= left && g.x + g.width <= left + kSeam && g.y >= 0 && g.y + g.height <= kScreenH;
}

class TwoMonitors : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(Sh("xrandr --setmonitor '*left' 1920/508x1080/286+0+0 screen >/dev/null && "
                     "xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null"),
                  0);
        ASSERT_EQ(ShOut("xrandr --listmonitors | head -1"), "Monitors: 2");
        PaintRoot();
        reference_ = Screen("monitors-reference.png");
        vistrel_ = new Program("");
        frame_ = vistrel_->Restore();
        ASSERT_NE(frame_, 0u);
        Sh("xdotool mousemove 3000 10");
    }
    static void TearDownTestSuite() {
        delete vistrel_;
        vistrel_ = nullptr;
    }

    // Blocks of noise on the root window: a pixel out of place shows.
    static void PaintRoot() {
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        PaintNoiseRoot(dpy, kScreenW, kScreenH, 21);
        XCloseDisplay(dpy);
    }

    static bool FrameHidesAndReturns() {
        WaitFor([] { return !Viewable(frame_); }, 3000);
        return WaitFor([] { return Viewable(frame_); }, 8000) && WaitFocus(frame_);
    }

    static Surface SaveGrab(const std::string& name) {
        std::string out = vistrel_->dir() + "/" + name;
        if (!vistrel_->SaveActive(out, "alt+w alt+4")) return {};
        return DecodeWithMagick(out);
    }

    static Surface reference_;
    static Program* vistrel_;
    static unsigned long frame_;
};
Surface TwoMonitors::reference_;
Program* TwoMonitors::vistrel_ = nullptr;
unsigned long TwoMonitors::frame_ = 0;

TEST_F(TwoMonitors, TheFrameOpensInsideThePrimaryMonitor) {
    Geometry g = GeometryOf(frame_);
    EXPECT_TRUE(InsideMonitor(g, 0))
        << "the frame lies at " << g.x << "," << g.y << " " << g.width << "x" << g.height;
    EXPECT_GT(g.width, 1000) << "not sized from its monitor";
}

TEST_F(TwoMonitors, AClientAreaClickOnTheDesktopAnswersOnThatMonitor) {
    for (int x : {kSeam + 40, kSeam - 40}) {
        Key("ctrl+c");
        ASSERT_TRUE(WaitFor(PointerGrabbedElsewhere)) << "no pointer grab for the pick";
        Sh("xdotool mousemove " + std::to_string(x) + " 540 click 1");
        unsigned long box = WaitWindow("Error");
        ASSERT_NE(box, 0u) << "no message box";
        Geometry g;
        ASSERT_TRUE(WaitFor([&] {
            g = GeometryOf(box);
            return g.width > 100;
        }));
        Screen("monitors-box-" + std::to_string(x) + ".png");
        EXPECT_TRUE(InsideMonitor(g, x < kSeam ? 0 : kSeam))
            << "the message box lies at " << g.x << "," << g.y << " " << g.width << "x" << g.height;
        ASSERT_TRUE(WaitFocus(box));
        Key("Return");
        ASSERT_TRUE(WaitGone("Error"));
        ASSERT_TRUE(WaitFor([] { return Viewable(frame_); }, 8000) && WaitFocus(frame_));
    }
}

TEST_F(TwoMonitors, GrabDesktopIsTheWholeScreen) {
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("desktop.bmp");
    ASSERT_EQ(got.width, kScreenW);
    ASSERT_EQ(got.height, kScreenH);
    EXPECT_EQ(Mismatches(got, reference_), 0) << "the desktop grab is not the screen";
}

TEST_F(TwoMonitors, AnAreaGrabAcrossTheSeamIsTheDraggedPixels) {
    const int x0 = kSeam - 150, y0 = 300, x1 = kSeam + 170, y1 = 520;
    Key("ctrl+m");
    ASSERT_TRUE(WaitFor(PointerGrabbedElsewhere)) << "no pointer grab for the drag";
    Sh("xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
    for (int i = 1; i <= 4; ++i)
        Sh("xdotool mousemove " + std::to_string(x0 + (x1 - x0) * i / 4) + " " +
           std::to_string(y0 + (y1 - y0) * i / 4));
    Sh("xdotool mouseup 1");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("seam.bmp");
    ASSERT_EQ(got.width, x1 - x0);
    ASSERT_EQ(got.height, y1 - y0);
    EXPECT_EQ(Mismatches(got, Crop(reference_, x0, y0, x1 - x0, y1 - y0)), 0);
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
