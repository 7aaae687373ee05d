// The frame window: the menu states, the command table, the accelerators,
// Help and its path, and the About and support boxes. WinExec and WinHelp
// record their calls in the platform's logs (and start nothing), so the tests
// see what the frame asks of them.
#include "program_kit.h"
#include "kernel/kernel_internal.h"
#include "user/menus/menu_internal.h"
#include "user/core/upcalls.h"
#include "user/help/winhelp_internal.h"

using vst::test::Scenario;

// Both logs outlive the single test and grow across the whole binary, so a test that checks their
// contents clears the log just before it posts the command.
static std::vector<std::string> gExecs;
static vst::user::WinHelpLog gHelps;
// Every test of this binary runs with both logs on.
[[maybe_unused]] static const bool gLogsOn = [] {
    // Runs during static initialisation, before any test body. The two logs are defined above this
    // initialiser in the same file, so they are already constructed when their addresses are
    // handed over.
    vst::kernel::SetWinExecLog(&gExecs);
    vst::user::SetWinHelpLog(&gHelps);
    return true;
}();

namespace {

// Sends WM_INITMENUPOPUP for the File menu, as opening it does.
void InitMenus(HWND frame) {
    // Sent rather than posted, so the handler has finished by the time this returns and the caller
    // can read the menu states at once. The zero lParam stands for popup position 0, not the
    // system menu.
    SendMessage(frame, WM_INITMENUPOPUP, GetSubMenu(GetMenu(frame), 0), 0);
}

// Leaves the clipboard holding just the one format asked for. A format of 0 matches no branch, so
// the clipboard ends up empty. Handles passed to SetClipboardData belong to the clipboard
// afterwards, which is why nothing is freed here.
void PutBitmapOnClipboard(UINT format) {
    OpenClipboard(0);
    EmptyClipboard();
    if (format == CF_BITMAP) SetClipboardData(CF_BITMAP, CreateBitmap(4, 4, 1, 1, NULL));
    if (format == CF_DIB) {
        // Room for a 4 by 4 monochrome DIB: 40 bytes of header, two 4-byte colour entries, and
        // four rows of one pixel byte padded to 4, which makes 64 bytes. GHND zeroes the block and
        // makes it movable, so it must be locked to get a pointer.
        HGLOBAL h = GlobalAlloc(GHND, 40 + 8 + 16);
        DibInitInfoHeader(GlobalLock(h), 4, 4, 1);
        GlobalUnlock(h);
        SetClipboardData(CF_DIB, h);
    }
    if (format == CF_TEXT) {
        // Four zero bytes are an empty string, enough to make the clipboard non-empty without
        // offering a bitmap.
        HGLOBAL h = GlobalAlloc(GHND, 4);
        SetClipboardData(CF_TEXT, h);
    }
    CloseClipboard();
}

TEST(MenuState, ImageCommandsFollowTheActiveImageWindow) {
    kit::TempDir dir;
    kit::WriteBytes(dir / "a.bmp", kit::MakeBmp(8, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    sc.start(WinMain, dir / "a.bmp");
    HWND frame = kit::Frame(sc);
    HMENU menu = GetMenu(frame);
    InitMenus(frame);
    for (UINT id : {IDM_SAVE, IDM_PRINT, IDM_COPY})
        EXPECT_FALSE(kit::MenuGrayed(menu, id)) << id;

    PostMessage(frame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    InitMenus(frame);
    for (UINT id : {IDM_SAVE, IDM_PRINT, IDM_COPY})
        EXPECT_TRUE(kit::MenuGrayed(menu, id)) << id;
    // With no image left these stay available, so the greying above is tied to the image commands
    // and not to the whole menu.
    for (UINT id : {IDM_OPEN, IDM_EXIT, IDM_RUNCLIPBOARD, IDM_GRABAREA, IDM_HIDEONGRAB})
        EXPECT_FALSE(kit::MenuGrayed(menu, id)) << id;
}

TEST(MenuState, PasteFollowsTheClipboard) {
    kit::Session sc;
    sc.start(WinMain, "");
    HWND frame = kit::Frame(sc);
    HMENU menu = GetMenu(frame);
    struct {
        UINT format;
        bool enabled;
    } cases[] = {{0, false}, {CF_BITMAP, true}, {CF_TEXT, false}, {CF_DIB, true}};
    // Each round replaces the clipboard's contents, so text after a bitmap must grey Paste again,
    // and the DIB after the text must enable it again.
    for (auto& c : cases) {
        PutBitmapOnClipboard(c.format);
        InitMenus(frame);
        EXPECT_EQ(!kit::MenuGrayed(menu, IDM_PASTE), c.enabled) << c.format;
    }
    PutBitmapOnClipboard(0);
}

TEST(MenuState, HideOnGrabTogglesFlagAndCheckMark) {
    kit::Session sc;
    sc.start(WinMain, "");
    HWND frame = kit::Frame(sc);
    // Reads the menu afresh on each call, so the check mark is compared separately from the
    // program's own flag. The final 0 means lookup by command id.
    auto checked = [&] {
        return (GetMenuState(GetMenu(frame), IDM_HIDEONGRAB, 0) & MF_CHECKED) != 0;
    };
    EXPECT_TRUE(checked());
    EXPECT_EQ(bHideOnGrab, 1);
    PostMessage(frame, WM_COMMAND, IDM_HIDEONGRAB, 0);
    sc.runUntilIdle();
    EXPECT_FALSE(checked());
    EXPECT_EQ(bHideOnGrab, 0);
    PostMessage(frame, WM_COMMAND, IDM_HIDEONGRAB, 0);
    sc.runUntilIdle();
    EXPECT_TRUE(checked());
    EXPECT_EQ(bHideOnGrab, 1);
}

// ---- Help ---------------------------------------------------------------------

struct HelpCase {
    std::string module;
    std::string help;
};

TEST(HelpPath, LooksBesideTheProgramOrGivesAQuestionMark) {
    // The limit for a 128-byte buffer: 115 characters plus the 11 of "vistrel.hlp" make 126, or
    // 127 bytes with the terminator, and are accepted. With 116 the result would take all 128
    // bytes, and the expected answer is already "?".
    std::string dir115 = "/" + std::string(113, 'd') + "/"; // 115 characters with its final '/'
    std::string dir116 = "/" + std::string(114, 'd') + "/";
    HelpCase cases[] = {
        {"/opt/vistrel/bin/vistrel", "/opt/vistrel/bin/vistrel.hlp"},
        {"C:\\VISTREL\\VISTREL.EXE", "C:\\VISTREL\\vistrel.hlp"},
        {"A:VISTREL.EXE", "A:vistrel.hlp"},
        {"/mixed\\dir/x", "/mixed\\dir/vistrel.hlp"},
        {dir115 + "v", dir115 + "vistrel.hlp"},
        {dir116 + "v", dir116 + "?"},
        {"/" + std::string(124, 'e') + "/v", "/" + std::string(124, 'e') + "/?"},
    };
    for (auto& c : cases) {
        char path[128] = {};
        // Copies at most 127 characters into a zeroed buffer, so the path stays terminated. The
        // longest case, 126 characters of folder plus "v", fills it exactly.
        std::strncpy(path, c.module.c_str(), sizeof(path) - 1);
        // Works in place: the buffer goes in holding the module's path and comes out holding the
        // help file's path, with everything after the last '/', '\' or ':' replaced.
        MakeHelpPath(path, sizeof(path));
        EXPECT_EQ(std::string(path), c.help) << c.module.size();
    }
}

TEST(Help, IndexAsksWinHelpForTheFileBesideTheProgram) {
    kit::Session sc;
    sc.start(WinMain, "");
    gHelps.clear();
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_HELPINDEX, 0);
    sc.runUntilIdle();
    ASSERT_EQ(gHelps.size(), 1u);
    // The whole path, however long the program's folder (ctest runs this
    // from a long one too).
    char module[4096] = {};
    GetModuleFileName(hInst, module, sizeof(module));
    std::string dir(module);
    // Keeps the final separator. If there were none, npos + 1 wraps to 0 and the folder becomes
    // empty.
    dir = dir.substr(0, dir.find_last_of("/\\:") + 1);
    EXPECT_EQ(gHelps[0].first, dir + "vistrel.hlp");
    EXPECT_EQ(gHelps[0].second, (UINT)HELP_INDEX);
}

// ---- The command table --------------------------------------------------------

TEST(Commands, RunClipboardFromTheMenuAndTheSystemMenu) {
    kit::Session sc;
    sc.start(WinMain, "");
    gExecs.clear();
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_RUNCLIPBOARD, 0);
    sc.runUntilIdle();
    // The same id sent as a system command must have the same effect, hence two identical entries
    // in the log.
    PostMessage(kit::Frame(sc), WM_SYSCOMMAND, IDM_RUNCLIPBOARD, 0);
    sc.runUntilIdle();
    EXPECT_EQ(gExecs, (std::vector<std::string>{"clipbrd.exe 1", "clipbrd.exe 1"}));
    EXPECT_TRUE(sc.running());
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
struct DialogCase {
    const char* name;
    UINT command;
    const char* caption;
};

class CommandDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(CommandDialog, OpensItsDialogAndCancelLeavesNothing) {
    const DialogCase& c = GetParam();
    kit::TempDir dir;
    // An image is open because Save shows no dialog without one, as
    // StubsAndUnknownIdsKeepTheProgramRunning checks.
    kit::WriteBytes(dir / "a.bmp", kit::MakeBmp(8, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    sc.start(WinMain, dir / "a.bmp");
    PostMessage(kit::Frame(sc), WM_COMMAND, c.command, 0);
    sc.runUntilIdle();
    HWND dlg = sc.activeDialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(sc.text(dlg), c.caption);
    sc.pressDialogButton(dlg, IDCANCEL);
    EXPECT_EQ(sc.activeDialog(), 0);
    // Still the one image from the command line: cancelling neither opened another nor closed it.
    EXPECT_EQ(kit::ImageWindows(sc).size(), 1u);
    EXPECT_TRUE(sc.running());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CommandDialog,
                         ::testing::Values(DialogCase{"Open", IDM_OPEN, "Open A Bitmap"},
                                           DialogCase{"Save", IDM_SAVE, "Save Bitmap As"},
                                           DialogCase{"About", IDM_ABOUT, "About Vistrel\xAE"},
                                           DialogCase{"TechSupport", IDM_TECHSUPPORT,
                                                      "Obtaining Technical Support"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Commands, TheWindowMenuCommandsArrangeTheImageWindows) {
    kit::TempDir dir;
    kit::WriteBytes(dir / "a.bmp", kit::MakeBmp(60, 40, 24, {}, kit::Pattern));
    kit::Session sc;
    // Naming the same file twice gives two separate image windows, which is all the arranging
    // commands need.
    sc.start(WinMain, (dir / "a.bmp") + " " + (dir / "a.bmp"));
    HWND frame = kit::Frame(sc);
    ShowWindow(frame, SW_SHOWNORMAL);
    sc.runUntilIdle();
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 2u);

    PostMessage(frame, WM_COMMAND, IDM_TILE, 0);
    sc.runUntilIdle();
    RECT a = sc.screenRect(images[0]), b = sc.screenRect(images[1]), both;
    // IntersectRect returns zero when the rectangles share no area, so tiles that merely touch at
    // an edge still pass.
    EXPECT_FALSE(IntersectRect(&both, &a, &b)) << "tiled windows do not overlap";

    PostMessage(frame, WM_COMMAND, IDM_CASCADE, 0);
    sc.runUntilIdle();
    a = sc.screenRect(images[0]);
    b = sc.screenRect(images[1]);
    EXPECT_TRUE(IntersectRect(&both, &a, &b)) << "cascaded windows overlap";
    // Overlap alone would also hold for windows stacked exactly on each other; a cascade must
    // shift them both across and down.
    EXPECT_NE(a.left, b.left);
    EXPECT_NE(a.top, b.top);

    for (HWND h : images)
        ShowWindow(h, SW_MINIMIZE);
    PostMessage(frame, WM_COMMAND, IDM_ARRANGE, 0);
    sc.runUntilIdle();
    // Arranging may move the icons but must not restore them.
    for (HWND h : images)
        EXPECT_TRUE(IsIconic(h));

    PostMessage(frame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    // The program's own count has to agree with the windows that really remain.
    EXPECT_EQ(nImageWindows, 0);
    // Popups in the menu bar carry no command id, so this one is found by position, counted from
    // 0: the fourth entry.
    EXPECT_TRUE(kit::MenuGrayed(GetMenu(frame), 3, MF_BYPOSITION));
}

TEST(Commands, StubsAndUnknownIdsKeepTheProgramRunning) {
    kit::Session sc;
    sc.start(WinMain, "");
    HWND frame = kit::Frame(sc);
    // The session has no image, so Save has nothing to act on and IDM_FIRSTCHILD names no existing
    // child window.
    for (UINT id : std::vector<UINT>{IDM_PRINT, IDM_SAVE, 4242, IDM_FIRSTCHILD}) {
        PostMessage(frame, WM_COMMAND, id, 0);
        sc.runUntilIdle();
        EXPECT_FALSE(sc.messageBox().has_value()) << id;
        EXPECT_EQ(sc.activeDialog(), 0) << id;
        EXPECT_TRUE(sc.running()) << id;
    }
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
}

// ---- About and support boxes -------------------------------------------------

enum class Close { Enter, Escape, MouseOk };

struct BoxCase {
    const char* name;
    UINT command;
    Close how;
};

class SimpleBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(SimpleBox, ClosesWithEnterEscapeAndTheMouse) {
    const BoxCase& c = GetParam();
    kit::Session sc;
    sc.start(WinMain, "");
    PostMessage(kit::Frame(sc), WM_COMMAND, c.command, 0);
    sc.runUntilIdle();
    HWND dlg = sc.activeDialog();
    ASSERT_NE(dlg, 0);
    switch (c.how) {
    case Close::Enter: sc.key(VK_RETURN); break;
    case Close::Escape: sc.key(VK_ESCAPE); break;
    case Close::MouseOk: sc.clickWindow(GetDlgItem(dlg, IDOK)); break;
    }
    EXPECT_EQ(sc.activeDialog(), 0);
    // The dialog must be destroyed, not just hidden or inactive.
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_TRUE(sc.running());
    // Checked while the program still runs, so the box itself must have released its procedure
    // instance rather than leaving it to program exit.
    EXPECT_EQ(sc.ledger().procInstances, 0u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, SimpleBox,
                         ::testing::Values(BoxCase{"AboutEnter", IDM_ABOUT, Close::Enter},
                                           BoxCase{"AboutEscape", IDM_ABOUT, Close::Escape},
                                           BoxCase{"AboutMouse", IDM_ABOUT, Close::MouseOk},
                                           BoxCase{"SupportEnter", IDM_TECHSUPPORT, Close::Enter},
                                           BoxCase{"SupportEscape", IDM_TECHSUPPORT, Close::Escape},
                                           BoxCase{"SupportMouse", IDM_TECHSUPPORT,
                                                   Close::MouseOk}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(FrameBar, DraggedNarrowTheMenuBarWrapsAndEveryItemShows) {
    kit::Session sc;
    HWND frame = kit::StartRestored(sc, "");
    MoveWindow(frame, 0, 0, 768, 500, TRUE);
    sc.runUntilIdle();
    // The right border dragged to the left, as a hand does it.
    sc.drag(766, 300, 170, 300, 4);
    RECT rc;
    GetWindowRect(frame, &rc);
    ASSERT_EQ(rc.right - rc.left, 172);
    auto cells = vst::user::BarItemScreenRects(frame);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_GT(cells.back().top, cells.front().top) << "the bar did not wrap";
    RECT client = sc.clientScreenRect(frame);
    // The client area has to give way to the extra menu rows, starting at or below the bottom of
    // the last one.
    EXPECT_GE(client.top, cells.back().bottom);
    for (const RECT& c : cells) {
        EXPECT_LE(c.right, rc.right - 4);
        // Drawn: the menu's white at the cell's edge, not what was there before.
        vst::Rgb px = sc.screenPixel(c.left + 1, c.top + 1);
        EXPECT_EQ(RGB(px.r, px.g, px.b), GetSysColor(COLOR_MENU));
    }
}

} // namespace
