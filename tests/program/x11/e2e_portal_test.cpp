// The grabs through the desktop's screenshot portal, end to end: the vistrel
// binary on a private Xvfb with its portal switch on, under
// tests/kit/portal/with_portal_stack.sh, which puts on the session bus either
// the real stack of a headless sway (judged by grim's capture of its output) or
// a stand-in portal that answers with a known picture, cancels or refuses, or
// no portal at all. Each suite runs only under its own stack (see CMakeLists.txt).
#include "e2e_util.h"
#include <fstream>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

std::string StackDir() {
    const char* d = std::getenv("VST_STACK_DIR");
    return d ? d : "";
}

// grim's capture of sway's output, as ImageMagick decodes it.
Surface Grim(const std::string& name) {
    std::string path = Dir() + "/" + name;
    const char* wl = std::getenv("VST_STACK_WAYLAND");
    if (!wl || Sh(std::string("WAYLAND_DISPLAY=") + wl + " grim " + Quote(path)) != 0) return {};
    return DecodeWithMagick(path);
}

// The screenshot requests the stand-in portal answered so far.
int FakeRequests() {
    const char* log = std::getenv("FAKE_PORTAL_LOG");
    if (!log) return -1;
    std::ifstream f(log);
    int n = 0;
    for (std::string l; std::getline(f, l);)
        n += l == "screenshot";
    return n;
}

class Portal : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(StackDir().empty()) << "run under tests/kit/portal/with_portal_stack.sh";
        requests_ = FakeRequests();
        vistrel_ = std::make_unique<Program>("");
        ASSERT_NE(vistrel_->Restore(), 0u);
    }
    // The screenshot requests of this test so far.
    int Requests() const { return FakeRequests() - requests_; }
    void TearDown() override { vistrel_.reset(); }

    bool FrameHidesAndReturns() {
        unsigned long f = vistrel_->frame();
        WaitFor([f] { return !Viewable(f); }, 3000);
        return WaitFor([f] { return Viewable(f); }, 15000) && WaitFocus(f);
    }
    Surface SaveGrab(const std::string& name) {
        std::string out = vistrel_->dir() + "/" + name;
        if (!vistrel_->SaveActive(out, "alt+w alt+4")) return {};
        return DecodeWithMagick(out);
    }
    // Selected Area: the frozen picture comes up over the whole screen, and the
    // drag from (x0, y0) to (x1, y1) runs on it.
    void DragOnTheFrozenPicture(int x0, int y0, int x1, int y1) {
        Key("ctrl+m");
        unsigned long frozen = WaitWindow("Vistrel Grab", kScreenW - 1, 15000);
        ASSERT_NE(frozen, 0u) << "no frozen picture of the screen";
        Geometry g = GeometryOf(frozen);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
        EXPECT_EQ(g.height, kScreenH);
        Sh("xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
        for (int i = 1; i <= 4; ++i)
            Sh("xdotool mousemove " + std::to_string(x0 + (x1 - x0) * i / 4) + " " +
               std::to_string(y0 + (y1 - y0) * i / 4));
        Sh("xdotool mouseup 1");
        EXPECT_TRUE(WaitGone("Vistrel Grab")) << "the frozen picture outlived the drag";
    }
    // The command fails: exactly one message box, no frozen picture, and once
    // it is answered the frame is back and no image window was made.
    void ExpectOneBoxAndNoImage(const std::string& keys) {
        unsigned long frame = vistrel_->frame();
        Surface before = Crop(x11test::ImportRoot(kScreenW, kScreenH), 0, 0, kScreenW, kScreenH);
        Key(keys);
        unsigned long box = WaitWindow("Error", 0, 15000);
        ASSERT_NE(box, 0u) << "no message box";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(VisibleWindows("Error").size(), 1u) << "one message box";
        EXPECT_TRUE(VisibleWindows("Vistrel Grab").empty()) << "no frozen picture";
        ASSERT_TRUE(WaitFocus(box));
        Key("Return");
        ASSERT_TRUE(WaitGone("Error"));
        ASSERT_TRUE(WaitFor([frame] { return Viewable(frame); }, 5000) && WaitFocus(frame));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(VisibleWindows("Error").empty()) << "a second message box";
        EXPECT_FALSE(PointerGrabbedElsewhere()) << "a grab left the pointer held";
        Geometry fg = GeometryOf(frame);
        Surface after = x11test::ImportRoot(kScreenW, kScreenH);
        EXPECT_EQ(Mismatches(after, Crop(before, fg.x, fg.y, fg.width, fg.height), fg.x, fg.y), 0)
            << "the frame changed: an image window came up";
    }
    std::unique_ptr<Program> vistrel_;
    int requests_ = 0;
};

// ---- the real stack: a headless sway, its portal, grim as the judge ----

class Sway : public Portal {};

TEST_F(Sway, DesktopEqualsGrimsCapturePixelForPixel) {
    Surface want = Grim("grim-desktop.png");
    ASSERT_EQ(want.width, kScreenW);
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("desktop.bmp");
    ASSERT_EQ(got.width, kScreenW);
    ASSERT_EQ(got.height, kScreenH);
    EXPECT_EQ(Mismatches(got, want), 0) << "the desktop grab is not what sway's output shows";
}

TEST_F(Sway, AnAreaDraggedOnTheFrozenPictureEqualsThatRegionOfGrimsCapture) {
    Surface want = Grim("grim-area.png");
    ASSERT_EQ(want.width, kScreenW);
    DragOnTheFrozenPicture(150, 120, 450, 380);
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("area.bmp");
    ASSERT_EQ(got.width, 300);
    ASSERT_EQ(got.height, 260);
    EXPECT_EQ(Mismatches(got, Crop(want, 150, 120, 300, 260)), 0);
}

// ---- a stand-in portal on the bus ----

class FakePicture : public Portal {
  protected:
    // The stand-in's picture where the screen shows it: at the top-left, the
    // rest of the screen black.
    static Surface Screen() {
        Surface pic = DecodeWithMagick(StackDir() + "/picture.png");
        Surface s(kScreenW, kScreenH, 24, 0);
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                s.at(x, y) = pic.at(x, y);
        return s;
    }
};

TEST_F(FakePicture, DesktopIsThePortalsPictureFromOneRequest) {
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("desktop.bmp");
    ASSERT_EQ(got.width, kScreenW);
    ASSERT_EQ(got.height, kScreenH);
    EXPECT_EQ(Mismatches(got, Screen()), 0);
    EXPECT_EQ(Requests(), 1);
}

TEST_F(FakePicture, AnAreaIsCutOutOfTheFrozenPicture) {
    DragOnTheFrozenPicture(40, 30, 140, 90);
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("area.bmp");
    ASSERT_EQ(got.width, 100);
    ASSERT_EQ(got.height, 60);
    EXPECT_EQ(Mismatches(got, Crop(Screen(), 40, 30, 100, 60)), 0);
    EXPECT_EQ(Requests(), 1) << "one snapshot for the whole drag";
}

// Client Area picks an X window on the frozen picture and cuts its client
// rectangle out of that picture; a click where no X window is says so.
TEST_F(FakePicture, AWindowIsPickedOnTheFrozenPictureAndCutOutOfIt) {
    pid_t other = x11test::Spawn("xlogo -geometry 120x90+60+50 -name vst-other");
    unsigned long id = 0;
    ASSERT_TRUE(WaitFor([&] {
        std::string out = ShOut("xdotool search --onlyvisible --classname vst-other 2>/dev/null");
        id = out.empty() ? 0 : std::stoul(out);
        return id != 0;
    }));
    // Its client rectangle: xwininfo's corner is outside the window's X border.
    int ax = 0, ay = 0, w = 0, h = 0, bw = 0;
    for (const std::string& l : ShLines("xwininfo -id " + std::to_string(id))) {
        std::sscanf(l.c_str(), " Absolute upper-left X: %d", &ax);
        std::sscanf(l.c_str(), " Absolute upper-left Y: %d", &ay);
        std::sscanf(l.c_str(), " Width: %d", &w);
        std::sscanf(l.c_str(), " Height: %d", &h);
        std::sscanf(l.c_str(), " Border width: %d", &bw);
    }
    ax += bw;
    ay += bw;
    ASSERT_EQ(w, 120);
    Key("ctrl+c");
    ASSERT_NE(WaitWindow("Vistrel Grab", kScreenW - 1, 15000), 0u);
    Sh("xdotool mousemove " + std::to_string(ax + 30) + " " + std::to_string(ay + 20) + " click 1");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("client.bmp");
    ASSERT_EQ(got.width, w);
    ASSERT_EQ(got.height, h);
    EXPECT_EQ(Mismatches(got, Crop(Screen(), ax, ay, w, h)), 0)
        << "the window as the frozen picture showed it";
    // The background: no X window there.
    Key("ctrl+w");
    ASSERT_NE(WaitWindow("Vistrel Grab", kScreenW - 1, 15000), 0u);
    Sh("xdotool mousemove 700 500 click 1");
    unsigned long box = WaitWindow("Error", 0, 15000);
    ASSERT_NE(box, 0u) << "no message box for a click on no window";
    EXPECT_TRUE(VisibleWindows("Vistrel Grab").empty());
    ASSERT_TRUE(WaitFocus(box));
    Key("Return");
    EXPECT_TRUE(WaitGone("Error"));
    EXPECT_EQ(Requests(), 2);
    x11test::Stop(other);
}

// A portal that cancels, refuses or has no Screenshot, and a bus without any
// portal: every grab command says so once and makes nothing, and the program
// goes on answering (the second command gets its own box).
class Failing : public Portal {};

TEST_F(Failing, EachGrabIsOneMessageBoxAndNoImage) {
    for (const char* keys : {"ctrl+d", "ctrl+m", "ctrl+w"}) {
        SCOPED_TRACE(keys);
        ExpectOneBoxAndNoImage(keys);
    }
}

} // namespace
