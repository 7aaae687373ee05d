// The X11 backend as an X client of sway's XWayland (run by
// tests/kit/portal/with_portal_stack.sh --xwayland): there the root window
// cannot be read, and the screen comes from the desktop's screenshot portal,
// chosen by the Wayland session or by XWayland itself; what it reads equals
// grim's capture of sway's output. With the portal switched off, the failed
// read says so and gives no picture.
#include <gtest/gtest.h> // before Xlib, whose macros (None, Bool) clash with it
#include "display/x11/x11_internal.h"
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace vst;
using namespace vst::display;

namespace {

std::string StackDir() {
    const char* d = std::getenv("VST_STACK_DIR");
    return d ? d : "";
}

// grim's capture of sway's output, decoded by ImageMagick.
Surface Grim() {
    std::string png = StackDir() + "/grim-probe.png", raw = StackDir() + "/grim-probe.rgb";
    std::string cmd = "WAYLAND_DISPLAY=" + std::string(std::getenv("VST_STACK_WAYLAND")) +
                      " grim " + png + " && /usr/bin/convert " + png + " -depth 8 rgb:" + raw;
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream f(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Surface s(800, 600, 24);
    if (bytes.size() != s.pixels.size() * 3) return {};
    for (size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = uint32_t(uint8_t(bytes[i * 3])) << 16 |
                      uint32_t(uint8_t(bytes[i * 3 + 1])) << 8 | uint8_t(bytes[i * 3 + 2]);
    return s;
}

class XWayland : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(StackDir().empty()) << "run under with_portal_stack.sh --xwayland";
        wayland_ = std::getenv("WAYLAND_DISPLAY");
        unsetenv("VST_X11_PORTAL");
    }
    void TearDown() override {
        setenv("WAYLAND_DISPLAY", wayland_.c_str(), 1);
        setenv("XDG_SESSION_TYPE", "wayland", 1);
        unsetenv("VST_X11_PORTAL");
    }
    // A fresh backend: it chooses its source of the screen when it opens.
    static std::unique_ptr<x11::X11Backend> Open() { return x11::X11Backend::Open(nullptr); }
    std::string wayland_;
};

TEST_F(XWayland, AWaylandSessionReadsTheScreenThroughThePortal) {
    auto be = Open();
    ASSERT_TRUE(be);
    EXPECT_TRUE(be->screenReadsAreSnapshots()) << "chosen by the session, before any read";
    Surface want = Grim();
    ASSERT_EQ(want.width, 800);
    Surface got;
    ASSERT_TRUE(be->readScreen(Rect{0, 0, 800, 600}, got)) << be->screenReadError();
    EXPECT_EQ(got.pixels, want.pixels) << "the portal's screen is not grim's";
    Surface part;
    ASSERT_TRUE(be->readScreen(Rect{-10, 590, 30, 610}, part));
    EXPECT_EQ(part.at(15, 5), want.at(5, 595));
    EXPECT_EQ(part.at(0, 0), 0u) << "off the screen";
    EXPECT_EQ(part.at(15, 15), 0u) << "off the screen";
}

// XWayland's root "reads" as black through MIT-SHM: XWayland itself is
// recognised, without the session's variables.
TEST_F(XWayland, IsRecognisedWithoutTheSessionAndReadsThroughThePortal) {
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    auto be = Open();
    ASSERT_TRUE(be);
    EXPECT_TRUE(be->screenReadsAreSnapshots());
    Surface want = Grim();
    ASSERT_EQ(want.width, 800);
    Surface got;
    ASSERT_TRUE(be->readScreen(Rect{100, 50, 400, 250}, got)) << be->screenReadError();
    ASSERT_EQ(got.width, 300);
    for (int y = 0; y < 200; y += 9)
        for (int x = 0; x < 300; x += 13)
            ASSERT_EQ(got.at(x, y), want.at(100 + x, 50 + y)) << x << "," << y;
}

// The program itself on XWayland, as a user's key binding would start it: its
// Desktop grab, saved as a 24-bit bitmap, is grim's capture pixel for pixel.
TEST_F(XWayland, TheProgramsDesktopGrabIsGrimsCapture) {
    const char* exe = std::getenv("VST_VISTREL");
    ASSERT_NE(exe, nullptr) << "VST_VISTREL names the vistrel binary";
    Surface want = Grim();
    ASSERT_EQ(want.width, 800);
    std::string bmp = StackDir() + "/desktop.bmp", raw = StackDir() + "/desktop.rgb";
    std::string cmd = "VISTREL_WINDIR=" + StackDir() + " " + exe + " --grab desktop --save " + bmp +
                      " && /usr/bin/convert " + bmp + " -depth 8 rgb:" + raw;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), want.pixels.size() * 3) << "not an 800 x 600 picture";
    size_t bad = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
        uint32_t got = uint32_t(uint8_t(bytes[i * 3])) << 16 |
                       uint32_t(uint8_t(bytes[i * 3 + 1])) << 8 | uint8_t(bytes[i * 3 + 2]);
        bad += got != want.pixels[i];
    }
    EXPECT_EQ(bad, 0u);
}

TEST_F(XWayland, WithThePortalSwitchedOffTheFailedReadSaysSo) {
    setenv("VST_X11_PORTAL", "0", 1);
    auto be = Open();
    ASSERT_TRUE(be);
    Surface got;
    EXPECT_FALSE(be->readScreen(Rect{0, 0, 800, 600}, got));
    EXPECT_EQ(be->screenReadError(), "XWayland does not show Vistrel the screen of this desktop.");
    EXPECT_FALSE(be->screenReadsAreSnapshots());
}

} // namespace
