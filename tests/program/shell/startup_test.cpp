// Start-up and shut-down: the frame comes up as an inactive icon whatever the
// show mode, each copy registers its own classes, the WIN.INI association is
// written only when missing, and WinMain returns 0 however the frame closes.
#include "program_kit.h"
#include "vstcntrl/vstcntrl.h"

using vst::test::Scenario;

namespace {

// The parameter is the show mode handed to WinMain as its third argument, so one body checks that
// each mode ends in the same state.
class ShowMode : public ::testing::TestWithParam<int> {};

TEST_P(ShowMode, TheFrameStartsAsAnInactiveIcon) {
    kit::Session sc;
    sc.start(WinMain, "", GetParam());
    HWND frame = kit::Frame(sc);
    ASSERT_NE(frame, 0);
    EXPECT_EQ(sc.text(frame), "Vistrel");
    // Iconic and visible go together: a minimised window keeps its visible style, so SW_HIDE must
    // not hide the frame and SW_SHOWMAXIMIZED must not open it.
    EXPECT_TRUE(IsIconic(frame));
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_NE(GetActiveWindow(), frame);
    EXPECT_NE(hwndMDIClient, 0);
    EXPECT_EQ(hwndFrame, frame);
    EXPECT_EQ(hMenuFrame, GetMenu(frame));
    EXPECT_NE(hAccel, 0);
    // The control library was started once, before the message loop.
    EXPECT_EQ(vst::user::ControlLibraryStarts(), 1);
    EXPECT_TRUE(vst::user::ControlLibraryRunning());
}

INSTANTIATE_TEST_SUITE_P(Modes, ShowMode,
                         ::testing::Values(SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED,
                                           SW_SHOW, SW_SHOWNOACTIVATE, SW_HIDE));

TEST(Startup, EachCopyRegistersItsOwnClasses) {
    // Every copy runs in a process of its own, so it always finds no classes
    // and registers both for its own instance.
    kit::Session sc;
    // Static because the lambda below captures nothing: it can still name these, and the results
    // outlive it for the checks after the exit.
    static BOOL fRegistered, fFrame, fChild;
    static WNDCLASS wcFrame, wcChild;
    kit::Body() = [] {
        fRegistered = InitApplication(hInst);
        fFrame = GetClassInfo(hInst, "VistrelClass", &wcFrame);
        fChild = GetClassInfo(hInst, "MDICHILD", &wcChild);
        return 0;
    };
    sc.start(kit::BareMain);
    // The results are read only once the program has ended; before that they may still be unset.
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_TRUE(fRegistered);
    ASSERT_TRUE(fFrame);
    EXPECT_EQ(wcFrame.style, CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(wcFrame.lpfnWndProc, FRAMEWNDPROC);
    EXPECT_EQ(wcFrame.cbWndExtra, 0);
    // A class may give a system colour index plus one in place of a brush handle; the added one
    // keeps index 0 apart from a null brush.
    EXPECT_EQ(wcFrame.hbrBackground, COLOR_APPWORKSPACE + 1);
    EXPECT_NE(wcFrame.hIcon, 0);
    ASSERT_TRUE(fChild);
    EXPECT_EQ(wcChild.style, 0);
    EXPECT_EQ(wcChild.lpfnWndProc, CHILDWNDPROC);
    // Each child window carries 16 extra bytes and the frame none, so a change to what a child
    // stores there has to change this number too.
    EXPECT_EQ(wcChild.cbWndExtra, 16);
    EXPECT_EQ(wcChild.hbrBackground, COLOR_WINDOW + 1);
    EXPECT_NE(wcChild.hIcon, 0);
    EXPECT_NE(wcChild.hIcon, wcFrame.hIcon);
}

TEST(Startup, AFailedSecondRegistrationKeepsNoHalfClass) {
    // Registering again in the same process fails at the frame class and
    // leaves the first registration as it was.
    kit::Session sc;
    static BOOL fFirst, fAgain, fFrame, fChild;
    kit::Body() = [] {
        fFirst = InitApplication(hInst);
        fAgain = InitApplication(hInst);
        // One structure serves both lookups, since only their return values matter here.
        WNDCLASS wc;
        fFrame = GetClassInfo(hInst, "VistrelClass", &wc);
        fChild = GetClassInfo(hInst, "MDICHILD", &wc);
        return 0;
    };
    sc.start(kit::BareMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_TRUE(fFirst);
    EXPECT_FALSE(fAgain);
    EXPECT_TRUE(fFrame);
    EXPECT_TRUE(fChild);
}

struct IniCase {
    const char* name;
    const char* before; // WIN.INI before start-up, or nullptr for none
    const char* value;  // the "bmp" entry afterwards
    // Set only together with a non-null `before`, because the final bytes are compared with that
    // string.
    bool untouched;     // the file stays byte for byte
};

class WinIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(WinIni, TheBmpAssociation) {
    const IniCase& c = GetParam();
    kit::Session sc;
    // The file is written before WinMain starts, so start-up already finds it; a null `before`
    // leaves it uncreated.
    std::string ini = sc.windowsDir() + "/WIN.INI";
    if (c.before) kit::WriteBytes(ini, c.before);
    sc.start(WinMain, "");
    char value[80] = {};
    // The default "(none)" matches no expected value, so an entry that was never written fails the
    // comparison.
    GetProfileString("extensions", "bmp", "(none)", value, sizeof(value));
    EXPECT_STREQ(value, c.value);
    // For "Ours" the value reads the same whether or not start-up wrote it again; only the byte
    // comparison tells the two apart.
    if (c.untouched) {
        EXPECT_EQ(kit::ReadBytes(ini), c.before);
    }
}

// An entry that exists but is empty counts as missing and gets filled, while another program's
// entry is kept. The case name becomes the test's suffix, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Entries, WinIni,
    ::testing::Values(
        IniCase{"Missing", nullptr, "vistrel.exe ^.bmp", false},
        IniCase{"NoSection", "[windows]\ndevice=PDF\n", "vistrel.exe ^.bmp", false},
        IniCase{"Empty", "[extensions]\nbmp=\n", "vistrel.exe ^.bmp", false},
        IniCase{"OtherProgram", "[extensions]\nbmp=pbrush.exe ^.bmp\n", "pbrush.exe ^.bmp", true},
        IniCase{"Ours", "[extensions]\nbmp=vistrel.exe ^.bmp\n", "vistrel.exe ^.bmp", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, AnEmptyCommandLineLeavesTheWindowMenuGrayed) {
    kit::Session sc;
    sc.start(WinMain, "");
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    // Positions count from zero, so 3 is the fourth item of the menu bar.
    EXPECT_TRUE(kit::MenuGrayed(GetMenu(kit::Frame(sc)), 3, MF_BYPOSITION));
    EXPECT_EQ(nImageWindows, 0);
}

TEST(Startup, TheSystemMenuHoldsTheGrabCommands) {
    kit::Session sc;
    sc.start(WinMain, "");
    // FALSE asks for the frame's own copy of the system menu; TRUE would reset it to the default
    // and lose the added commands.
    HMENU sys = GetSystemMenu(kit::Frame(sc), FALSE);
    int n = GetMenuItemCount(sys);
    // Stops here when fewer than seven items exist, since n - 7 below would turn negative.
    ASSERT_GE(n, 7);
    struct {
        UINT id;
        const char* text;
    } tail[] = {{IDM_SYSSEPARATOR, ""},
                {IDM_GRABAREA, "&Selected Area"},
                {IDM_GRABWINDOW, "Entire &Window"},
                {IDM_GRABCLIENT, "&Client Area"},
                {IDM_GRABDESKTOP, "&Desktop"},
                {IDM_SYSSEPARATOR, ""},
                {IDM_RUNCLIPBOARD, "&Run Clipboard ..."}};
    for (int i = 0; i < 7; ++i) {
        // The table is matched against the end of the menu: with 16 items, i = 0 looks at position
        // 9 and i = 6 at position 15.
        int pos = n - 7 + i;
        // Zeroed for each item, so a separator, which has no text, compares equal to "".
        char text[64] = {};
        GetMenuString(sys, pos, text, sizeof(text), MF_BYPOSITION);
        EXPECT_STREQ(text, tail[i].text) << pos;
        // In the table IDM_SYSSEPARATOR marks a separator row, which is checked by its state flag
        // instead of its id.
        if (tail[i].id != IDM_SYSSEPARATOR)
            EXPECT_EQ(GetMenuItemID(sys, pos), tail[i].id);
        else
            EXPECT_TRUE(GetMenuState(sys, pos, MF_BYPOSITION) & MF_SEPARATOR);
    }
}

enum class Ending { FileExit, FileExitByKeys, SystemClose, WindowManagerClose };

class Exit : public ::testing::TestWithParam<Ending> {};

TEST_P(Exit, WinMainReturnsZeroAndLeavesNothingBehind) {
    kit::TempDir dir;
    // An image is opened so that each ending also has a child window to close, which the zero in
    // nImageWindows confirms afterwards.
    kit::WriteBytes(dir / "a.bmp", kit::MakeBmp(20, 10, 24, {}, kit::Pattern));
    kit::Session sc;
    sc.start(WinMain, dir / "a.bmp");
    HWND frame = kit::Frame(sc);
    ASSERT_EQ(kit::ImageWindows(sc).size(), 1u);
    switch (GetParam()) {
    // Posted rather than sent, so the program's own message loop picks it up.
    case Ending::FileExit: PostMessage(frame, WM_COMMAND, IDM_EXIT, 0); break;
    case Ending::FileExitByKeys:
        // The frame starts as an inactive icon, so it is restored and activated, and that work is
        // allowed to settle, before any key is typed.
        ShowWindow(frame, SW_SHOWNORMAL);
        SetActiveWindow(frame);
        sc.runUntilIdle();
        // Alt+F opens the File menu and X then picks Exit in it.
        sc.key('F', vst::display::ModAlt);
        sc.key('X');
        break;
    case Ending::SystemClose: PostMessage(frame, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case Ending::WindowManagerClose: sc.closeRequest(frame); break;
    }
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(sc.exitCode(), 0);
    EXPECT_EQ(nImageWindows, 0);
    // Still one start after the exit, so closing did not start the library again.
    EXPECT_EQ(vst::user::ControlLibraryStarts(), 1);
    EXPECT_FALSE(vst::user::ControlLibraryRunning()) << "ended after the loop";
    kit::ExpectLedgerClean(sc);
}

INSTANTIATE_TEST_SUITE_P(Ways, Exit,
                         ::testing::Values(Ending::FileExit, Ending::FileExitByKeys,
                                           Ending::SystemClose, Ending::WindowManagerClose));

} // namespace
