// Grabs where the screen is read as whole snapshots (as on a Wayland desktop):
// the pick and the drag run over one picture frozen in a full-screen window of
// ours and the grab is cut out of it; and grabs whose read of the screen fails,
// on such a desktop or on a live one: one message box, no image, nothing stuck.
#include "display/headless/headless_backend.h"
#include "program_kit.h"

namespace {

vst::display::HeadlessBackend& Screen() {
    return dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
}

vst::Surface Desktop() {
    vst::Surface s(640, 480, 24);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            s.at(x, y) = kit::Pattern(x, y);
    return s;
}

class Snapshots : public ::testing::Test {
  protected:
    void Start(kit::Session& sc, bool snapshots, const std::string& failure = "") {
        sc.setDesktop(Desktop());
        Screen().setSnapshotReads(snapshots);
        Screen().failScreenReads(failure);
        sc.start(WinMain, "");
        frame_ = kit::Frame(sc);
        if (!bHideOnGrab) Command(sc, IDM_HIDEONGRAB); // a global: an earlier test may have left it
    }
    void Command(kit::Session& sc, UINT id) {
        PostMessage(frame_, WM_COMMAND, id, 0);
        sc.runUntilIdle();
    }
    static HWND Frozen(kit::Session& sc) { return sc.findWindow("VstFrozenScreen"); }
    static HWND OnlyImage(kit::Session& sc) {
        std::vector<HWND> v = kit::ImageWindows(sc);
        return v.size() == 1 ? v[0] : 0;
    }
    // Nothing of the grab is left: no frozen window, no capture, the frame back.
    void ExpectGrabOver(kit::Session& sc) {
        EXPECT_EQ(Frozen(sc), 0);
        EXPECT_EQ(GetCapture(), 0);
        EXPECT_TRUE(IsWindowVisible(frame_));
        EXPECT_EQ(sc.ledger().dcs, 0u);
    }
    HWND frame_ = 0;
};

TEST_F(Snapshots, AnAreaIsDraggedOverTheFrozenPictureAndCutOutOfIt) {
    kit::Session sc;
    Start(sc, true);
    size_t gdiObjects = sc.ledger().gdiObjects;
    Command(sc, IDM_GRABAREA);
    EXPECT_EQ(Screen().screenReads(), 1) << "one snapshot, taken when the command starts";
    HWND frozen = Frozen(sc);
    ASSERT_NE(frozen, 0);
    RECT rc = sc.screenRect(frozen);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_FALSE(IsWindowVisible(frame_)) << "the frame is not in the picture";
    // The screen changes under the frozen picture: the grab is what was frozen.
    Screen().setDesktop(vst::Surface(640, 480, 24, 0x123456));
    sc.moveTo(100, 100);
    sc.press(1);
    sc.moveTo(150, 140);
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(120, 120)), kit::Pattern(120, 120) ^ 0xFFFFFFu)
        << "the band, inverted over the frozen picture";
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(200, 200)), kit::Pattern(200, 200));
    EXPECT_TRUE(Screen().overlay().empty()) << "drawn in our window, not on the screen";
    sc.moveTo(130, 125);
    sc.release(1);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_EQ(sc.text(image), "ScrnGrab (30 x 25 Pixels)");
    std::string dib = kit::DibBytes(kit::Record(image).hDib);
    for (int y = 0; y < 25; y += 3)
        for (int x = 0; x < 30; x += 3)
            ASSERT_EQ(kit::DibPixel(dib, x, y), kit::Pattern(100 + x, 100 + y)) << x << "," << y;
    EXPECT_EQ(Screen().screenReads(), 1);
    ExpectGrabOver(sc);
    SendMessage(frame_, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    EXPECT_EQ(sc.ledger().gdiObjects, gdiObjects) << "the frozen picture went with the grab";
}

TEST_F(Snapshots, AReversedDragOverTheFrozenPictureGrabsNothing) {
    kit::Session sc;
    Start(sc, true);
    Command(sc, IDM_GRABAREA);
    sc.drag(60, 60, 20, 20);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_FALSE(sc.messageBox().has_value());
    ExpectGrabOver(sc);
}

struct PickCase {
    const char* name;
    UINT command;
    int w, h, originX, originY; // the image and the screen point of its top-left pixel
};

class FrozenPick : public Snapshots, public ::testing::WithParamInterface<PickCase> {};

// A window the backend sees is cut out of the frozen picture, as it showed there.
TEST_P(FrozenPick, CutsAVisibleWindowOutOfThePicture) {
    const PickCase& c = GetParam();
    kit::Session sc;
    vst::Surface pixels(200, 150, 24);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            pixels.at(x, y) = kit::Pattern(x * 3 + 1, y * 5 + 2);
    sc.addForeignWindow(vst::Rect{100, 50, 300, 200}, vst::Rect{104, 70, 296, 196}, pixels,
                        "Other");
    Start(sc, true);
    Command(sc, c.command);
    ASSERT_NE(Frozen(sc), 0);
    sc.click(200, 120);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    char title[64];
    std::snprintf(title, sizeof(title), "ScrnGrab (%d x %d Pixels)", c.w, c.h);
    EXPECT_EQ(sc.text(image), title);
    std::string dib = kit::DibBytes(kit::Record(image).hDib);
    for (int y = 0; y < c.h; y += 7)
        for (int x = 0; x < c.w; x += 11) {
            int sx = c.originX + x - 100, sy = c.originY + y - 50;
            ASSERT_EQ(kit::DibPixel(dib, x, y), kit::Pattern(sx * 3 + 1, sy * 5 + 2))
                << x << "," << y;
        }
    EXPECT_EQ(Screen().screenReads(), 1);
    ExpectGrabOver(sc);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrozenPick,
    ::testing::Values(PickCase{"EntireWindow", IDM_GRABWINDOW, 200, 150, 100, 50},
                      PickCase{"ClientArea", IDM_GRABCLIENT, 192, 126, 104, 70}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no window of an X program is under the click (a Wayland program's
// window shows to us only as the desktop), the user is told, and nothing made.
TEST_F(Snapshots, APickWhereNoWindowShowsSaysSoAndGrabsNothing) {
    kit::Session sc;
    Start(sc, true);
    Command(sc, IDM_GRABWINDOW);
    sc.click(320, 240);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "There is no window there that Vistrel can see.\nOn this desktop only X "
                         "programs' windows can be picked:\nuse 'Selected Area' for any other "
                         "part of the screen.");
    EXPECT_EQ(Frozen(sc), 0) << "the frozen picture is gone while the box is up";
    sc.answerMessageBox(IDOK);
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    ExpectGrabOver(sc);
}

TEST_F(Snapshots, DesktopTakesOneSnapshotWithTheFrameHidden) {
    kit::Session sc;
    Start(sc, true);
    ShowWindow(frame_, SW_SHOWNORMAL);
    sc.runUntilIdle();
    RECT r = sc.screenRect(frame_);
    int x = (r.left + r.right) / 2, y = r.top + 3;
    Command(sc, IDM_GRABDESKTOP);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_EQ(sc.text(image), "ScrnGrab (640 x 480 Pixels)");
    EXPECT_EQ(kit::DibPixel(kit::DibBytes(kit::Record(image).hDib), x, y), kit::Pattern(x, y));
    EXPECT_EQ(Screen().screenReads(), 1);
    EXPECT_EQ(Frozen(sc), 0) << "the desktop needs no frozen window";
}

struct FailCase {
    const char* name;
    bool snapshots;
    UINT command;
};

class FailedRead : public Snapshots, public ::testing::WithParamInterface<FailCase> {};

// The read fails: the reason in one message box, then no image and nothing
// left of the grab, whichever command and whichever kind of screen.
TEST_P(FailedRead, IsOneMessageBoxAndNoImage) {
    const FailCase& c = GetParam();
    kit::Session sc;
    sc.addForeignWindow(vst::Rect{100, 50, 300, 200}, vst::Rect{104, 70, 296, 196},
                        vst::Surface(200, 150, 24, 0x808080), "Other");
    const std::string why = "The desktop's screenshot portal answered that it was cancelled.";
    Start(sc, c.snapshots, why);
    Command(sc, c.command);
    if (!c.snapshots) { // a live screen is read once the user has pointed
        if (c.command == IDM_GRABAREA) sc.drag(110, 60, 150, 90);
        if (c.command == IDM_GRABWINDOW || c.command == IDM_GRABCLIENT) sc.click(200, 120);
    }
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, why);
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->owner, 0);
    EXPECT_EQ(Frozen(sc), 0);
    sc.answerMessageBox(IDOK);
    EXPECT_FALSE(sc.messageBox().has_value()) << "one message box";
    EXPECT_TRUE(kit::ImageWindows(sc).empty()) << "no image of an unread screen";
    EXPECT_EQ(Screen().screenReads(), 1);
    ExpectGrabOver(sc);
    // The program still answers: once reads work again, a grab does.
    Screen().failScreenReads("");
    Command(sc, IDM_GRABDESKTOP);
    EXPECT_EQ(kit::ImageWindows(sc).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Commands, FailedRead,
                         ::testing::Values(FailCase{"SnapshotDesktop", true, IDM_GRABDESKTOP},
                                           FailCase{"SnapshotArea", true, IDM_GRABAREA},
                                           FailCase{"SnapshotWindow", true, IDM_GRABWINDOW},
                                           FailCase{"SnapshotClient", true, IDM_GRABCLIENT},
                                           FailCase{"LiveDesktop", false, IDM_GRABDESKTOP},
                                           FailCase{"LiveArea", false, IDM_GRABAREA},
                                           FailCase{"LiveWindow", false, IDM_GRABWINDOW},
                                           FailCase{"LiveClient", false, IDM_GRABCLIENT}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
