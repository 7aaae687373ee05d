// The grab commands on the headless screen: a dragged area, a picked window
// or its client area, the desktop; what is grabbed, what is refused, the
// messages, the frame hidden while it grabs, and the colours of the DIB.
#include "display/headless/headless_backend.h"
#include "program_kit.h"

using vst::test::Scenario;
using vst::test::ScreenConfig;

namespace {

// A desktop picture whose every pixel is its own colour.
vst::Surface Desktop(int w = 640, int h = 480) {
    // Pixels are packed 0xRRGGBB values, the form that kit::DibPixel results are compared with
    // below. The default 640 x 480 is the size the whole-desktop grab is expected to have.
    vst::Surface s(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.at(x, y) = kit::Pattern(x, y);
    return s;
}

vst::Surface Solid(int w, int h, uint32_t rgb) {
    return vst::Surface(w, h, 24, rgb);
}

// Fixture shared by the grab tests. Command posts to frame_, so frame_ must be set first: Start
// does it, and tests that add a foreign window before the program runs repeat the steps by hand
// and set it themselves.
class Grab : public ::testing::Test {
  protected:
    // The desktop picture is in place before WinMain runs. The frame comes up as an icon, so tests
    // that need its border or its accelerators must restore it first.
    void Start(Scenario& sc) {
        sc.setDesktop(Desktop());
        sc.start(WinMain, "");
        frame_ = kit::Frame(sc);
    }
    // The frame restored, with hide-on-grab on or off.
    void StartRestored(Scenario& sc, bool hide) {
        Start(sc);
        ShowWindow(frame_, SW_SHOWNORMAL);
        sc.runUntilIdle();
        // The flag is the program's own global: it outlives a test run before
        // this one in the same process, so it is set through its menu command
        // only where it differs.
        if ((bHideOnGrab != 0) != hide) Command(sc, IDM_HIDEONGRAB);
    }
    // Runs a grab command and returns the grabbed image's window, if any.
    void Command(Scenario& sc, UINT id, bool sys = false) {
        // Posted, not sent, so the program's own message loop picks it up while the session runs
        // until idle. For an area or window grab this returns with the grab still waiting for the
        // mouse, and the test then supplies the drag or click.
        PostMessage(frame_, sys ? WM_SYSCOMMAND : WM_COMMAND, id, 0);
        sc.runUntilIdle();
    }
    // Gives 0 both for no image window and for more than one, so a check against 0 in a test also
    // proves that the grab made exactly one image.
    static HWND OnlyImage(Scenario& sc) {
        std::vector<HWND> v = kit::ImageWindows(sc);
        return v.size() == 1 ? v[0] : 0;
    }
    // The bytes start with the bitmap info header, so tests can read header fields and the colour
    // table at fixed offsets.
    static std::string Dib(HWND hwnd) { return kit::DibBytes(kit::Record(hwnd).hDib); }
    HWND frame_ = 0;
};

TEST_F(Grab, ADraggedAreaIsGrabbedFromPressToRelease) {
    kit::Session sc;
    Start(sc);
    Command(sc, IDM_GRABAREA);
    EXPECT_FALSE(IsWindowVisible(frame_)) << "hidden while it grabs";
    // The release point is exclusive: from 10 to 20 is 10 pixels each way, and the last image
    // pixel (9, 9) is screen pixel (19, 19).
    sc.drag(10, 10, 20, 20);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_EQ(sc.text(image), "ScrnGrab (10 x 10 Pixels)");
    EXPECT_TRUE(IsWindowVisible(frame_));
    std::string dib = Dib(image);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(kit::DibPixel(dib, x, y), kit::Pattern(10 + x, 10 + y)) << x << "," << y;
    EXPECT_EQ(GetCapture(), 0);
}

// Press point and release point of a drag, in screen coordinates.
struct EmptyDrag {
    const char* name;
    int x0, y0, x1, y1;
};

class NothingGrabbed : public Grab, public ::testing::WithParamInterface<EmptyDrag> {};

TEST_P(NothingGrabbed, ForAReversedOrEmptyDrag) {
    const EmptyDrag& c = GetParam();
    kit::Session sc;
    Start(sc);
    // Counted after the program has started, so its own long-lived objects are in the baseline and
    // a difference at the end comes from the grab.
    size_t gdiObjects = sc.ledger().gdiObjects;
    Command(sc, IDM_GRABAREA);
    sc.drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_TRUE(IsWindowVisible(frame_));
    // Nothing of the grab is left: no bitmap, no palette.
    EXPECT_EQ(sc.ledger().gdiObjects, gdiObjects);
    // Unlike the GDI objects this is checked against zero: the idle program holds no device
    // context.
    EXPECT_EQ(sc.ledger().dcs, 0u);
}

// Escape ends the area grab with nothing grabbed, before the press and in the
// middle of the drag alike: the band goes, the capture is released, the frame
// comes back.
TEST_F(Grab, EscapeCancelsTheAreaGrab) {
    // Each round has its own session, so the second starts without anything the first left on its
    // screen.
    for (bool dragging : {false, true}) {
        kit::Session sc;
        Start(sc);
        size_t gdiObjects = sc.ledger().gdiObjects;
        Command(sc, IDM_GRABAREA);
        if (dragging) {
            sc.moveTo(10, 10);
            sc.press(1);
            sc.moveTo(60, 50);
        }
        sc.key(VK_ESCAPE);
        sc.runUntilIdle();
        // Escape ended the grab while the button was still down. Letting it go here shows that the
        // late release grabs nothing, and leaves the button up for the next drag.
        if (dragging) sc.release(1);
        sc.runUntilIdle();
        EXPECT_TRUE(kit::ImageWindows(sc).empty()) << dragging;
        EXPECT_TRUE(IsWindowVisible(frame_)) << dragging;
        EXPECT_EQ(GetCapture(), 0) << dragging;
        EXPECT_EQ(sc.ledger().gdiObjects, gdiObjects) << dragging;
        EXPECT_EQ(sc.ledger().dcs, 0u) << dragging;
        // The band lives in the headless backend's overlay, so an empty overlay means it was taken
        // down. The cast is to a reference and throws if another backend is current.
        EXPECT_TRUE(dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend())
                        .overlay()
                        .empty())
            << "the band stayed";
        // The grab after it is not cancelled by that old Escape.
        Command(sc, IDM_GRABAREA);
        sc.drag(10, 10, 20, 20);
        EXPECT_EQ(kit::ImageWindows(sc).size(), 1u) << dragging;
    }
}

// One side that is not positive is enough to refuse the drag: OnlyLeftward is -20 wide but 10
// high, OnlyUpward 10 wide but -20 high, and Click is 0 by 0.
INSTANTIATE_TEST_SUITE_P(Drags, NothingGrabbed,
                         ::testing::Values(EmptyDrag{"Reversed", 20, 20, 10, 10},
                                           EmptyDrag{"Click", 30, 30, 30, 30},
                                           EmptyDrag{"OnlyLeftward", 30, 30, 10, 40},
                                           EmptyDrag{"OnlyUpward", 30, 30, 40, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Grab, TheBandShowsWhileDraggingAndNeverInTheImage) {
    kit::Session sc;
    Start(sc);
    Command(sc, IDM_GRABAREA);
    sc.moveTo(100, 100);
    sc.press(1);
    sc.moveTo(150, 140);
    // The point lies well inside the dragged rectangle, 100,100 to 150,140, so the band must
    // change the interior and not just draw an outline.
    EXPECT_NE(vst::PackRgb(sc.screenPixel(120, 120)), kit::Pattern(120, 120))
        << "the band shows on the screen";
    sc.release(1);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    std::string dib = Dib(image);
    // Image pixel (20, 20) is screen pixel (100 + 20, 100 + 20), the same point that was altered
    // on the screen a moment ago; its desktop colour here shows the band was gone before the copy.
    EXPECT_EQ(kit::DibPixel(dib, 20, 20), kit::Pattern(120, 120));
    EXPECT_EQ(vst::PackRgb(sc.screenPixel(5, 5)), kit::Pattern(5, 5));
}

// The rectangles are in screen coordinates with right and bottom exclusive. The expected size and
// origin are those left after clipping to the 640 x 480 screen.
struct WindowCase {
    const char* name;
    UINT command;
    vst::Rect outer, client;
    int w, h;             // the image
    int originX, originY; // screen point of its top-left pixel
};

class PickedWindow : public Grab, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PickedWindow, GivesItsRectangleAsFarAsItIsOnTheScreen) {
    const WindowCase& c = GetParam();
    kit::Session sc;
    sc.setDesktop(Desktop());
    // The surface covers the whole outer rectangle, borders included, and is indexed from the
    // window's own top-left corner even where that is off the screen.
    vst::Surface pixels(c.outer.width(), c.outer.height(), 24);
    // Stretched coordinates give the window a picture unlike the desktop under it, so a grab of
    // the wrong place does not pass.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            pixels.at(x, y) = kit::Pattern(x * 3 + 1, y * 5 + 2);
    sc.addForeignWindow(c.outer, c.client, pixels, "Other");
    sc.start(WinMain, "");
    frame_ = kit::Frame(sc);
    Command(sc, c.command);
    // The click goes to the middle of the visible part of the client area, since the middle of the
    // whole could be off the screen. For PartlyOffTheScreen, x is (504 + 640) / 2 = 572 and y is
    // (420 + 480) / 2 = 450.
    int px = (std::max(c.client.left, 0) + std::min(c.client.right, 640)) / 2;
    int py = (std::max(c.client.top, 0) + std::min(c.client.bottom, 480)) / 2;
    sc.click(px, py);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    char title[64];
    std::snprintf(title, sizeof(title), "ScrnGrab (%d x %d Pixels)", c.w, c.h);
    EXPECT_EQ(sc.text(image), title);
    std::string dib = Dib(image);
    // A coarse grid is enough to show a shift or a wrong source, and is much cheaper than
    // comparing the full image.
    for (int y = 0; y < c.h; y += 7)
        for (int x = 0; x < c.w; x += 11) {
            // From image pixel to screen point to window pixel. For OffTheTopLeft, image (0, 0) is
            // screen (0, 0), which is window pixel (50, 30) because the window starts at (-50,
            // -30).
            int sx = c.originX + x - c.outer.left, sy = c.originY + y - c.outer.top;
            ASSERT_EQ(kit::DibPixel(dib, x, y), kit::Pattern(sx * 3 + 1, sy * 5 + 2))
                << x << "," << y;
        }
    EXPECT_TRUE(IsWindowVisible(frame_));
}

// Sizes follow from clipping: 640 - 500 = 140 by 480 - 400 = 80 at the bottom right, and 100 by 90
// from the screen's corner at the top left. The client area is 396 - 104 = 292 by 246 - 70 = 176.
INSTANTIATE_TEST_SUITE_P(Modes, PickedWindow,
                         ::testing::Values(WindowCase{"EntireWindow",
                                                      IDM_GRABWINDOW,
                                                      {100, 50, 400, 250},
                                                      {104, 70, 396, 246},
                                                      300,
                                                      200,
                                                      100,
                                                      50},
                                           WindowCase{"ClientArea",
                                                      IDM_GRABCLIENT,
                                                      {100, 50, 400, 250},
                                                      {104, 70, 396, 246},
                                                      292,
                                                      176,
                                                      104,
                                                      70},
                                           WindowCase{"PartlyOffTheScreen",
                                                      IDM_GRABWINDOW,
                                                      {500, 400, 800, 600},
                                                      {504, 420, 796, 596},
                                                      140,
                                                      80,
                                                      500,
                                                      400},
                                           WindowCase{"OffTheTopLeft",
                                                      IDM_GRABWINDOW,
                                                      {-50, -30, 100, 90},
                                                      {-46, -10, 96, 86},
                                                      100,
                                                      90,
                                                      0,
                                                      0}),
                         [](const auto& info) { return std::string(info.param.name); });

class DesktopPicked : public Grab, public ::testing::WithParamInterface<UINT> {};

TEST_P(DesktopPicked, IsRefusedWithTheTwoLineMessage) {
    kit::Session sc;
    Start(sc);
    Command(sc, GetParam());
    // No foreign window was added and the frame is hidden during the grab, so the click lands on
    // the bare desktop.
    sc.click(320, 240);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Use the 'Grab Desktop'menu item\nto grab the entire Windows screen.");
    EXPECT_EQ(box->caption, "Error");
    EXPECT_EQ(box->style, (UINT)(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(box->owner, 0);
    // The box is modal: the program goes on, and the frame comes back, only once it is answered,
    // so the frame is checked after this.
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_TRUE(IsWindowVisible(frame_));
    EXPECT_TRUE(IsIconic(frame_)) << "the icon comes back as an icon";
}

INSTANTIATE_TEST_SUITE_P(Modes, DesktopPicked, ::testing::Values(IDM_GRABWINDOW, IDM_GRABCLIENT));

// The ways a user can reach the desktop grab; all must end in the same image name and title.
enum class Route { Menu, Accelerator, SystemMenu, IconMenu };

class Routes : public Grab, public ::testing::WithParamInterface<Route> {};

TEST_P(Routes, EveryDesktopGrabIsNamedScrnGrab) {
    kit::Session sc;
    Start(sc);
    switch (GetParam()) {
    case Route::Menu: Command(sc, IDM_GRABDESKTOP); break;
    // The same command id, but arriving as WM_SYSCOMMAND, which the frame has to handle apart from
    // WM_COMMAND.
    case Route::SystemMenu: Command(sc, IDM_GRABDESKTOP, true); break;
    case Route::IconMenu: {
        // A click on the icon opens its menu; "&Desktop" is chosen by its mnemonic.
        RECT icon = sc.iconRect(frame_);
        sc.click((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        sc.key('D');
        break;
    }
    case Route::Accelerator:
        // The frame starts as an icon; it is restored and made active so that the keystroke
        // reaches it and is translated as its accelerator.
        ShowWindow(frame_, SW_SHOWNORMAL);
        SetActiveWindow(frame_);
        sc.runUntilIdle();
        sc.key('D', vst::display::ModCtrl);
        break;
    }
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_EQ(sc.text(image), "ScrnGrab (640 x 480 Pixels)");
    // The record keeps the bare name; the size in the window title is added to it for display.
    EXPECT_STREQ(kit::Record(image).szImageName, "ScrnGrab");
}

INSTANTIATE_TEST_SUITE_P(Ways, Routes,
                         ::testing::Values(Route::Menu, Route::Accelerator, Route::SystemMenu,
                                           Route::IconMenu));

class HideOnGrab : public Grab, public ::testing::WithParamInterface<bool> {};

TEST_P(HideOnGrab, DecidesWhetherOurWindowsAreInThePicture) {
    bool hide = GetParam();
    kit::Session sc;
    StartRestored(sc, hide);
    RECT r = sc.screenRect(frame_);
    // A point three pixels below the frame's top edge, midway across, where the frame covers the
    // desktop with its own border.
    int x = (r.left + r.right) / 2, y = r.top + 3;
    Command(sc, IDM_GRABDESKTOP);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    // The desktop grab starts at screen (0, 0), so the same x and y serve for the image and the
    // screen.
    uint32_t grabbed = kit::DibPixel(Dib(image), x, y);
    if (hide) {
        EXPECT_EQ(grabbed, kit::Pattern(x, y)) << "the desktop behind the hidden frame";
    } else {
        EXPECT_NE(grabbed, kit::Pattern(x, y)) << "the frame's own border";
    }
    EXPECT_EQ(bHideOnGrab, hide ? 1 : 0);
    EXPECT_TRUE(IsWindowVisible(frame_));
}

INSTANTIATE_TEST_SUITE_P(Flag, HideOnGrab, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

class SixteenColours : public Grab, public ::testing::WithParamInterface<bool> {};

// A 16-colour screen of one 4-bit plane or of four 1-bit planes.
TEST_P(SixteenColours, GiveAFourBitDibWithTheDisplayColours) {
    // The last argument chooses the layout: true for four 1-bit planes, false for one 4-bit plane.
    // Both must give the same packed DIB.
    kit::Session sc(ScreenConfig{640, 480, 4, GetParam()});
    vst::Surface desk(640, 480, 24);
    // Sixteen vertical bars of 40 pixels, one for each display colour, fill the 640 pixels
    // exactly.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            desk.at(x, y) = vst::PackRgb(vst::kVga16[(x / 40) % 16]);
    sc.setDesktop(desk);
    sc.start(WinMain, "");
    frame_ = kit::Frame(sc);
    Command(sc, IDM_GRABDESKTOP);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    std::string dib = Dib(image);
    // Offsets into the bitmap info header: its size at 0, width at 4, height at 8 and bits per
    // pixel at 14.
    EXPECT_EQ(kit::Get32(dib, 0), 40u);
    EXPECT_EQ(kit::Get32(dib, 4), 640u);
    EXPECT_EQ(kit::Get32(dib, 8), 480u);
    EXPECT_EQ(kit::Get16(dib, 14), 4);
    // The colour table follows the 40-byte header with four bytes an entry, stored blue, green,
    // red, reserved; red is therefore at +2 and blue at +0.
    for (int i = 0; i < 16; ++i) {
        vst::Rgb want = vst::kVga16[i];
        EXPECT_EQ(uint8_t(dib[40 + 4 * i + 2]), want.r) << i;
        EXPECT_EQ(uint8_t(dib[40 + 4 * i + 1]), want.g) << i;
        EXPECT_EQ(uint8_t(dib[40 + 4 * i]), want.b) << i;
    }
    // Starting at 5 and stepping by 40 takes one sample from each bar, from x = 5 in bar 0 to x =
    // 605 in bar 15.
    for (int x = 5; x < 640; x += 40)
        EXPECT_EQ(kit::DibPixel(dib, x, 300), vst::PackRgb(vst::kVga16[(x / 40) % 16])) << x;
    EXPECT_EQ(kit::Record(image).wBitCount, 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SixteenColours, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Planar" : "Packed"; });

TEST_F(Grab, ATrueColourScreenKeepsTheBitmapsOwnColours) {
    kit::Session sc;
    Start(sc);
    Command(sc, IDM_GRABDESKTOP);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_FALSE(sc.messageBox().has_value());
    std::string dib = Dib(image);
    EXPECT_EQ(kit::Get16(dib, 14), 24);
    EXPECT_EQ(kit::DibPixel(dib, 123, 321), kit::Pattern(123, 321));
    // A 24-bit DIB carries its colours in the pixels, so the image has no palette to own or free.
    EXPECT_EQ(kit::Record(image).hPal, 0);
}

TEST_F(Grab, CtrlCGrabsAClientAreaAndCopiesNothing) {
    kit::Session sc;
    sc.setDesktop(Desktop());
    sc.addForeignWindow({100, 50, 400, 250}, {104, 70, 396, 246}, Solid(300, 200, 0x336699),
                        "Other");
    sc.start(WinMain, "");
    frame_ = kit::Frame(sc);
    ShowWindow(frame_, SW_SHOWNORMAL);
    SetActiveWindow(frame_);
    sc.runUntilIdle();
    // Ctrl+C is commonly the copy key, but here it must start the client area grab, which then
    // waits for the click that picks the window.
    sc.key('C', vst::display::ModCtrl);
    sc.click(250, 150);
    HWND image = OnlyImage(sc);
    ASSERT_NE(image, 0);
    EXPECT_EQ(sc.text(image), "ScrnGrab (292 x 176 Pixels)");
    // Both formats are checked, so neither a DIB nor a device bitmap may have been put on the
    // clipboard.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(Grab, TheLedgerIsCleanAfterGrabsAndCloseAll) {
    kit::Session sc;
    Start(sc);
    Command(sc, IDM_GRABDESKTOP);
    Command(sc, IDM_GRABAREA);
    sc.drag(10, 10, 50, 60);
    EXPECT_EQ(kit::ImageWindows(sc).size(), 2u);
    Command(sc, IDM_CLOSEALL);
    PostMessage(frame_, WM_COMMAND, IDM_EXIT, 0);
    // The ledger is judged only after WinMain has returned, since objects the program keeps for
    // its whole life are still in use until then.
    ASSERT_TRUE(sc.waitForExit());
    kit::ExpectLedgerClean(sc);
}

// A mark left in an image window when an area grab starts: the band still goes
// with the drag, with or without the frame hidden, and the grab is the desktop.
class GrabAfterAMark : public Grab, public ::testing::WithParamInterface<bool> {};

TEST_P(GrabAfterAMark, LeavesNoBandBehind) {
    bool hide = GetParam();
    kit::Session sc;
    StartRestored(sc, hide);
    Command(sc, IDM_GRABDESKTOP);
    HWND first = OnlyImage(sc);
    ASSERT_NE(first, 0);
    // The mark is dragged in client coordinates 20,30 to 80,90, turned into screen points for the
    // mouse. The first image is not scrolled, so the right edge of its mark in image coordinates
    // is 80 as well.
    POINT a = sc.clientToScreen(first, 20, 30), b = sc.clientToScreen(first, 80, 90);
    sc.drag(a.x, a.y, b.x, b.y);
    ASSERT_EQ(kit::Record(first).rcMark.right, 80) << "no mark in the first image";
    auto& screen = dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    Command(sc, IDM_GRABAREA);
    sc.moveTo(400, 300);
    sc.press(1);
    sc.moveTo(450, 340);
    EXPECT_FALSE(screen.overlay().empty()) << "the band shows while dragging";
    sc.release(1);
    EXPECT_TRUE(screen.overlay().empty()) << "the band outlived the drag";
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 2u);
    // Takes whichever window is not the first image, so the order of the list does not matter.
    HWND grab = images[0] == first ? images[1] : images[0];
    EXPECT_EQ(sc.text(grab), "ScrnGrab (50 x 40 Pixels)");
    // With the frame shown, the program's own windows may cover the dragged area, so the pixels
    // are compared with the desktop only when it was hidden.
    if (hide) {
        std::string dib = Dib(grab);
        EXPECT_EQ(kit::DibPixel(dib, 0, 0), kit::Pattern(400, 300));
        EXPECT_EQ(kit::DibPixel(dib, 49, 39), kit::Pattern(449, 339));
    }
    EXPECT_EQ(sc.ledger().dcs, 0u);
}

INSTANTIATE_TEST_SUITE_P(Flag, GrabAfterAMark, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Hidden" : "Shown"; });

// A grab started while an image window shows its mark takes the highlight away
// from that window (the window paints its picture again) and inverts nothing
// else: the mark is kept in image coordinates of a scrolled window, which are
// no place on the screen. With the frame shown, the screen before the press is
// the screen of a moment before, the highlight gone, and so is the grab.
TEST_F(Grab, AMarkShownIsTakenAwayWhenAGrabStarts) {
    kit::Session sc;
    StartRestored(sc, false);
    // Made smaller than the 640 x 480 image it will hold, so that the image window has something
    // to scroll.
    MoveWindow(frame_, 0, 0, 400, 300, TRUE);
    Command(sc, IDM_GRABDESKTOP);
    HWND first = OnlyImage(sc);
    ASSERT_NE(first, 0);
    // The scroll code goes in wParam and the position in lParam.
    SendMessage(first, WM_HSCROLL, SB_THUMBPOSITION, 150);
    SendMessage(first, WM_VSCROLL, SB_THUMBPOSITION, 120);
    sc.runUntilIdle();
    POINT a = sc.clientToScreen(first, 20, 30), b = sc.clientToScreen(first, 80, 90);
    sc.drag(a.x, a.y, b.x, b.y);
    // The mark is stored with the scroll offset added. The offset is read back from the window, so
    // the check holds even if the position asked for was limited.
    ASSERT_EQ(kit::Record(first).rcMark.left, 20 + GetScrollPos(first, SB_HORZ));
    auto& screen = dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    // Taken while the mark is still highlighted, so this copy holds inverted pixels inside the
    // marked rectangle.
    vst::Surface before = screen.screenRgb();
    Command(sc, IDM_GRABAREA);
    vst::Surface after = screen.screenRgb();
    int bad = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            bool marked = x >= a.x && x < b.x && y >= a.y && y < b.y;
            // The highlight is an inversion, so inverting the old pixel gives the plain picture:
            // 0x336699 becomes 0xCC9966. The mask drops the top byte, which the complement would
            // otherwise set. Outside the mark nothing may change.
            uint32_t want = marked ? ~before.at(x, y) & 0xffffff : before.at(x, y);
            // The count goes up only on a mismatch and covers them all, but just the first three
            // are reported one by one to keep the output short.
            if (after.at(x, y) != want && ++bad <= 3)
                ADD_FAILURE() << "the screen at " << x << "," << y << " is " << std::hex
                              << after.at(x, y) << ", not " << want;
        }
    EXPECT_EQ(bad, 0) << "pixels changed when the grab started";
    // The drag covers exactly the frame's 400 x 300 rectangle from the screen's corner, so image
    // and screen coordinates agree in the comparison below.
    sc.drag(0, 0, 400, 300);
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 2u);
    HWND grab = images[0] == first ? images[1] : images[0];
    std::string dib = Dib(grab);
    int wrong = 0;
    // Compared with the screen as it was before the press, so neither the band nor a leftover
    // highlight may be in the grab.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (kit::DibPixel(dib, x, y) != after.at(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0) << "the grab is not the screen it was taken from";
}

} // namespace
