// Headless scenarios of the menu room: the menu bar by mouse and keyboard, the
// system menu of an icon, accelerators, MDI children and the window list, the
// clipboard's delayed rendering, and WinHelp, all driven through real input.
#include "display/headless/headless_backend.h"
#include "gdi/gdi_internal.h"
#include "bmp_bytes.h"
#include "harness.h"
#include "menu_app.h"
#include "user/clipboard/clipboard_internal.h"
#include "user/menus/mdi_internal.h"
#include "user/menus/menu_internal.h"
#include "user/core/upcalls.h"
#include "user/help/winhelp_internal.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace menuapp;
using vst::test::Scenario;

namespace {

// Midpoint in the rectangle's own coordinates: left 20 and right 50 give 35. The callers pass
// screen rectangles, since the simulated mouse works in screen coordinates.
POINT Center(const RECT& r) {
    return POINT{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2)};
}

// Reads the raw text, with its ampersand and tab, by position. The zeroed buffer makes a lookup
// that writes nothing come back as an empty string.
std::string MenuText(HMENU m, UINT pos) {
    char buf[100] = {};
    GetMenuString(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

// Holds one Scenario per test, which runs TestWinMain and feeds it input. The tests then read the
// program's state directly through A() and the menu code's internal queries.
class MenuScenario : public ::testing::Test {
  protected:
    // Clears the log last, because creating the windows already logs messages and the tests count
    // from zero. A failed ASSERT here leaves only this function, not the calling test.
    void Start(int show = SW_SHOWNORMAL) {
        sc.start(TestWinMain, "", show);
        ASSERT_TRUE(A().hwndFrame);
        ClearLog();
    }
    // Gives the screen rectangle of bar item i. An index past the end records a failure and yields
    // an empty rectangle; ASSERT can't be used in a function that returns a value. A maximized
    // child adds an item in front, which moves File from 0 to 1.
    RECT Bar(int i) {
        auto cells = vst::user::BarItemScreenRects(A().hwndFrame);
        EXPECT_LT(size_t(i), cells.size());
        return size_t(i) < cells.size() ? cells[size_t(i)] : RECT{};
    }
    void ClickBar(int i) {
        POINT p = Center(Bar(i));
        sc.click(p.x, p.y);
    }
    std::vector<HWND> Popups() { return vst::user::OpenMenuPopups(); }
    // Centre of item pos in the open popup at the given level. The popup must already be open;
    // otherwise a failure is recorded and the point is 0, 0.
    POINT Item(size_t level, int pos) {
        auto pops = Popups();
        EXPECT_LT(level, pops.size());
        if (level >= pops.size()) return POINT{0, 0};
        return Center(vst::user::PopupItemScreenRect(pops[level], pos));
    }
    void ClickItem(size_t level, int pos) {
        POINT p = Item(level, pos);
        sc.click(p.x, p.y);
    }
    // Reduces the log to the wParam values, oldest first. For WM_COMMAND and WM_SYSCOMMAND these
    // are the command ids, so a whole sequence can be compared at once.
    std::vector<UINT> Commands(UINT msg = WM_COMMAND) {
        std::vector<UINT> ids;
        for (const Logged& l : Messages(msg))
            ids.push_back(l.wParam);
        return ids;
    }
    HMENU Sub(int i) { return GetSubMenu(A().hMenu, i); }

    Scenario sc;
};

// ---- The menu bar ---------------------------------------------------------------

TEST_F(MenuScenario, ClickOpensThePopupAndAClickOnAnItemChoosesIt) {
    Start();
    ClickBar(0);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), Sub(0));
    EXPECT_TRUE(IsWindowVisible(pops[0]));
    // Opening by mouse announces the bar once with WM_INITMENU, then the popup with
    // WM_INITMENUPOPUP.
    ASSERT_EQ(Messages(WM_INITMENU).size(), 1u);
    EXPECT_EQ(Messages(WM_INITMENU)[0].wParam, A().hMenu);
    auto init = Messages(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wParam, Sub(0));
    // The low word is the popup's position in the bar, the high word is 0 because this is not the
    // system menu.
    EXPECT_EQ(init[0].lParam, MAKELPARAM(0, 0));
    // The open bar item is shown inverted (black on the white bar).
    RECT bar = Bar(0);
    // One pixel in from the corner misses the item's text, so the colour read is the background.
    vst::Rgb px = sc.screenPixel(bar.left + 1, bar.top + 1);
    EXPECT_EQ(px, (vst::Rgb{0, 0, 0}));
    // Hovering an item highlights it.
    POINT open = Item(0, 0);
    sc.moveTo(open.x, open.y);
    EXPECT_EQ(vst::user::PopupSelection(pops[0]), 0);
    RECT r = vst::user::PopupItemScreenRect(pops[0], 0);
    // Near the right end of the row, again clear of the text, the pixel shows the highlight
    // colour.
    vst::Rgb hi = sc.screenPixel(r.right - 3, r.top + 2);
    EXPECT_EQ(hi, (vst::Rgb{0, 0, 128}));
    ClickItem(0, 0);
    EXPECT_TRUE(Popups().empty());
    ASSERT_EQ(Messages(WM_COMMAND).size(), 1u);
    EXPECT_EQ(Messages(WM_COMMAND)[0].wParam, IDM_OPEN);
    // A menu choice carries lParam 0; an accelerator would have 1 in the high word.
    EXPECT_EQ(Messages(WM_COMMAND)[0].lParam, 0);
    // -1 means that no bar item is selected, so menu mode has ended.
    EXPECT_EQ(vst::user::MenuBarSelection(A().hwndFrame), -1);
    EXPECT_EQ(vst::user::MdiChildren(A().hwndClient).size(), 1u); // Open made a child
}

TEST_F(MenuScenario, GrayedItemsAndSeparatorsAreNotChosen) {
    Start();
    // A search by command also looks inside the popups, so the bar's handle is enough to reach
    // Save.
    EnableMenuItem(A().hMenu, IDM_SAVE, MF_BYCOMMAND | MF_GRAYED);
    ClickBar(0);
    ClickItem(0, 1); // Save, grayed
    ClickItem(0, 2); // the separator
    EXPECT_TRUE(Commands().empty());
    // Neither click chose anything, and neither closed the popup.
    ASSERT_EQ(Popups().size(), 1u);
    // Esc closes the popup and leaves the bar item selected; a second Esc ends.
    sc.key(VK_ESCAPE);
    EXPECT_TRUE(Popups().empty());
    EXPECT_EQ(vst::user::MenuBarSelection(A().hwndFrame), 0);
    sc.key(VK_ESCAPE);
    EXPECT_EQ(vst::user::MenuBarSelection(A().hwndFrame), -1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuScenario, AGrayedPopupDoesNotDropDown) {
    Start();
    // By position, because an item that opens a popup is found by its place in the bar here.
    EnableMenuItem(A().hMenu, 1, MF_BYPOSITION | MF_GRAYED);
    DrawMenuBar(A().hwndFrame);
    ClickBar(1);
    EXPECT_TRUE(Popups().empty()) << "by the mouse";
    EXPECT_TRUE(Messages(WM_INITMENUPOPUP).empty());
    // The bar must be left before the keyboard part, as F10 on a bar that is already selected
    // leaves it instead of selecting it.
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    // By the keyboard: F10, Right to the grayed item, Down.
    sc.key(VK_F10);
    sc.key(VK_RIGHT);
    // Down would open the popup of an enabled item. Here the selection stays on Edit and nothing
    // drops down.
    sc.key(VK_DOWN);
    EXPECT_EQ(vst::user::MenuBarSelection(A().hwndFrame), 1);
    EXPECT_TRUE(Popups().empty()) << "by the keyboard";
    // The popups still drop down as the selection moves on past it.
    sc.key(VK_RIGHT);
    EXPECT_EQ(Popups().size(), 1u);
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    // The same walk begun by mouse: File opens, Right closes it on the grayed Edit, and a second
    // Right opens Window.
    ClickBar(0);
    sc.key(VK_RIGHT);
    EXPECT_TRUE(Popups().empty());
    sc.key(VK_RIGHT);
    EXPECT_EQ(Popups().size(), 1u);
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    EXPECT_EQ(vst::user::MenuBarSelection(A().hwndFrame), -1);
    // Three popups were announced in the whole test: Window by keyboard, then File and Window in
    // the second walk. The grayed Edit was never announced.
    EXPECT_EQ(Messages(WM_INITMENUPOPUP).size(), 3u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuScenario, DraggingAcrossTheBarSwitchesPopups) {
    Start();
    POINT file = Center(Bar(0)), edit = Center(Bar(1));
    sc.moveTo(file.x, file.y);
    // The button stays down from here to the release over Paste, so this is one drag and not two
    // clicks.
    sc.press();
    sc.moveTo(edit.x, edit.y);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), Sub(1));
    POINT paste = Item(0, 1);
    sc.moveTo(paste.x, paste.y);
    sc.release();
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_PASTE});
    auto init = Messages(WM_INITMENUPOPUP);
    // File was announced at the press and Edit when the pointer reached it, which makes the second
    // entry carry position 1.
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[1].wParam, Sub(1));
    EXPECT_EQ(init[1].lParam, MAKELPARAM(1, 0));
}

TEST_F(MenuScenario, ClickOutsideClosesAndABarCommandIsChosenDirectly) {
    Start();
    ClickBar(2);
    ASSERT_EQ(Popups().size(), 1u);
    // The point is taken near the lower right corner of the MDI client, away from the Window popup
    // that hangs from the bar.
    RECT client = sc.clientScreenRect(A().hwndClient);
    sc.click(client.right - 5, client.bottom - 5);
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(Commands().empty());
    ClickBar(3); // "&Quick" has no popup
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_QUICK});
}

TEST_F(MenuScenario, KeyboardMovesAlongTheBarAndThroughPopups) {
    Start();
    HWND f = A().hwndFrame;
    // Alt pressed and released alone selects the first bar item without opening its popup.
    sc.key(VK_MENU);
    EXPECT_EQ(vst::user::MenuBarSelection(f), 0);
    EXPECT_TRUE(Popups().empty());
    // The steps form one continuous walk, and each expectation builds on the state the previous
    // key left. A step added in the middle changes what the following ones must expect.
    struct Step {
        uint16_t vk;
        int bar;   // expected bar selection
        int popup; // expected popup selection, -2 when no popup is open
    } steps[] = {
        {VK_RIGHT, 1, -2},  {VK_LEFT, 0, -2}, {VK_LEFT, 4, -2}, // wraps to the last
        {VK_RIGHT, 0, -2},  {VK_DOWN, 0, 0},                    // opens File
        {VK_DOWN, 0, 1},    {VK_DOWN, 0, 3},                    // over the separator
        {VK_DOWN, 0, 0},    {VK_UP, 0, 3},                      // wraps both ways
        {VK_RIGHT, 1, 0},                                       // Edit opens in its place
        {VK_ESCAPE, 1, -2},                                     // one level closes
    };
    // Checked after every key, with the key code in the message, so a failure shows where the walk
    // went wrong.
    for (const Step& s : steps) {
        sc.key(s.vk);
        EXPECT_EQ(vst::user::MenuBarSelection(f), s.bar) << "key " << s.vk;
        auto pops = Popups();
        if (s.popup == -2) {
            EXPECT_TRUE(pops.empty()) << "key " << s.vk;
        } else {
            ASSERT_EQ(pops.size(), 1u) << "key " << s.vk;
            EXPECT_EQ(vst::user::PopupSelection(pops[0]), s.popup) << "key " << s.vk;
        }
    }
    // The walk ended on Edit with its popup closed. Enter opens it on Copy, Down moves to Paste,
    // and the second Enter chooses that.
    sc.key(VK_RETURN); // opens Edit again, on its first item
    sc.key(VK_DOWN);
    sc.key(VK_RETURN);
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_PASTE});
    // F10 selects the bar too; Enter on a plain bar command chooses it.
    ClearLog();
    sc.key(VK_F10);
    EXPECT_EQ(vst::user::MenuBarSelection(f), 0);
    // Three steps right from File reach index 3, the Quick command. No popup is open, so none
    // opens along the way.
    for (int i = 0; i < 3; ++i)
        sc.key(VK_RIGHT);
    sc.key(VK_RETURN);
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_QUICK});
}

TEST_F(MenuScenario, MnemonicsOpenPopupsAndChooseItems) {
    Start();
    sc.key('E', vst::display::ModAlt); // Alt+E: the Edit popup
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), Sub(1));
    // Inside an open popup the letter alone is enough, and its case does not matter: "p" finds
    // "&Paste".
    sc.type("p");
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_PASTE});
    ClearLog();
    // The other way in: Alt is released first, then the letter picks the bar item.
    sc.key(VK_MENU);
    sc.type("f");
    ASSERT_EQ(Popups().size(), 1u);
    sc.type("s");
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_SAVE});
    // A grayed item's letter selects nothing that runs.
    ClearLog();
    EnableMenuItem(A().hMenu, IDM_COPY, MF_BYCOMMAND | MF_GRAYED);
    sc.key('E', vst::display::ModAlt);
    sc.type("c");
    EXPECT_TRUE(Commands().empty());
    // The grayed letter left the popup open, so one Esc closes it and the second leaves the bar.
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    EXPECT_TRUE(Popups().empty());
}

// ---- The system menu ------------------------------------------------------------

TEST_F(MenuScenario, TheIconsSystemMenuHoldsTheAdditionsAndSendsSysCommands) {
    // Started as an icon, so the system menu is reached by clicking the icon.
    Start(SW_SHOWMINNOACTIVE);
    HWND f = A().hwndFrame;
    ASSERT_TRUE(IsIconic(f));
    RECT icon = sc.iconRect(f);
    POINT p = Center(icon);
    sc.click(p.x, p.y);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    HMENU sys = GetSystemMenu(f, FALSE);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), sys);
    auto init = Messages(WM_INITMENUPOPUP);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].wParam, sys);
    // A high word of 1 tells the window that the popup is its system menu.
    EXPECT_EQ(HIWORD(init[0].lParam), 1);
    // Standard items first, then the program's own: 7 + 5.
    ASSERT_EQ(GetMenuItemCount(sys), 12);
    EXPECT_EQ(GetMenuItemID(sys, 0), SC_RESTORE);
    EXPECT_EQ(MenuText(sys, 6), "&Close\tAlt+F4");
    // Position 9 is the seven standard items, then a separator at 7, Selected Area at 8 and
    // Desktop at 9.
    EXPECT_EQ(GetMenuItemID(sys, 9), IDM_GRABDESKTOP);
    // An icon can be restored and maximized, not minimized or sized.
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(sys, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // The menu lies on the screen, at the icon.
    RECT pr;
    GetWindowRect(pops[0], &pr);
    EXPECT_GE(pr.top, 0);
    // The headless screen is 480 lines high, and the icon sits low on it, so the menu has to open
    // without running off the bottom.
    EXPECT_LE(pr.bottom, 480);
    EXPECT_LE(std::abs(pr.left - icon.left), 40);
    ClickItem(0, 9);
    ASSERT_FALSE(Commands(WM_SYSCOMMAND).empty());
    // Only the last entry is compared, so system commands logged before the choice do not matter.
    EXPECT_EQ(Commands(WM_SYSCOMMAND).back(), UINT(IDM_GRABDESKTOP));
    // Items of the system menu arrive as WM_SYSCOMMAND even when they are the program's own, never
    // as WM_COMMAND.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MenuScenario, SystemMenuOfANormalWindowFromTheKeyboard) {
    Start();
    HWND f = A().hwndFrame;
    sc.key(VK_SPACE, vst::display::ModAlt);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    HMENU sys = GetSystemMenu(f, FALSE);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), sys);
    // The states are the reverse of those of an icon: a normal window can't be restored but can be
    // minimized.
    EXPECT_NE(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    sc.type("n"); // Mi&nimize
    ASSERT_FALSE(Commands(WM_SYSCOMMAND).empty());
    EXPECT_EQ(Commands(WM_SYSCOMMAND).back(), UINT(SC_MINIMIZE));
    // FrameProc logs WM_SYSCOMMAND and lets it fall through to DefFrameProc, which does the
    // minimizing.
    EXPECT_TRUE(IsIconic(f));
}

// ---- Accelerators ---------------------------------------------------------------

TEST_F(MenuScenario, AcceleratorsSendTheirCommands) {
    Start();
    // Pairs a key with the one message it should produce. Modifiers must match exactly: Ctrl+Ins
    // and Shift+Ins are both in the table, yet Ctrl+Shift+Ins matches neither, and Q without Ctrl
    // is just a key.
    struct Case {
        uint16_t vk;
        uint32_t mods;
        UINT msg; // 0: nothing
        UINT id;
    } cases[] = {
        {VK_INSERT, vst::display::ModCtrl, WM_COMMAND, IDM_COPY},
        {VK_INSERT, vst::display::ModShift, WM_COMMAND, IDM_PASTE},
        {VK_F4, vst::display::ModShift, WM_COMMAND, IDM_TILE},
        {VK_F5, vst::display::ModShift, WM_COMMAND, IDM_CASCADE},
        {'Q', vst::display::ModCtrl, WM_COMMAND, IDM_QUICK},
        {'D', vst::display::ModCtrl, WM_SYSCOMMAND, IDM_GRABDESKTOP}, // only in the system menu
        {VK_INSERT, vst::display::ModCtrl | vst::display::ModShift, 0, 0},
        {'Q', 0, 0, 0},
    };
    for (const Case& c : cases) {
        ClearLog();
        sc.key(c.vk, c.mods);
        std::vector<UINT> want;
        if (c.msg) want.push_back(c.id);
        // Both logs are compared as a whole, so a command sent twice, or sent as the wrong kind of
        // message, fails too.
        EXPECT_EQ(Commands(WM_COMMAND), c.msg == WM_COMMAND ? want : std::vector<UINT>{})
            << "vk " << c.vk;
        EXPECT_EQ(Commands(WM_SYSCOMMAND), c.msg == WM_SYSCOMMAND ? want : std::vector<UINT>{})
            << "vk " << c.vk;
        if (c.msg == WM_COMMAND && !Messages(WM_COMMAND).empty()) {
            // The high word 1 marks an accelerator, and the low word is 0 because no control is
            // involved.
            EXPECT_EQ(Messages(WM_COMMAND)[0].lParam, MAKELPARAM(0, 1));
        }
    }
}

TEST_F(MenuScenario, AGrayedItemsAcceleratorDoesNothingAfterTheMenuIsAsked) {
    Start();
    EnableMenuItem(A().hMenu, IDM_SAVE, MF_BYCOMMAND | MF_GRAYED);
    // The key is translated, but the item's state is looked up after the menu messages were sent,
    // and a grayed item sends no command.
    sc.key('S', vst::display::ModCtrl);
    EXPECT_TRUE(Commands().empty());
    // The window was told its menu is being used, so that it can update it.
    ASSERT_EQ(Messages(WM_INITMENUPOPUP).size(), 1u);
    // The popup that holds Save is the one announced, just as if the user had opened it.
    EXPECT_EQ(Messages(WM_INITMENUPOPUP)[0].wParam, Sub(0));
    EnableMenuItem(A().hMenu, IDM_SAVE, MF_BYCOMMAND | MF_ENABLED);
    // The same key works once the item is enabled, so it was the grayed state that stopped it.
    sc.key('S', vst::display::ModCtrl);
    EXPECT_EQ(Commands(), std::vector<UINT>{IDM_SAVE});
}

// ---- MDI --------------------------------------------------------------------------

TEST_F(MenuScenario, MdiCreateActivateAndTheWindowList) {
    Start();
    HWND a = NewChild("A", 0, 0);
    HWND b = NewChild("B");
    ASSERT_TRUE(a && b);
    LRESULT act = SendMessage(A().hwndClient, WM_MDIGETACTIVE, 0, 0);
    // WM_MDIGETACTIVE packs two answers: the active child in the low word and whether it is
    // maximized in the high word.
    EXPECT_EQ(LOWORD(act), b);
    EXPECT_EQ(HIWORD(act), 0);
    // A lost activation to B: wParam FALSE to A, TRUE to B, lParam (new, old).
    bool aOff = false, bOn = false;
    for (const Logged& l : Messages(WM_MDIACTIVATE)) {
        // Both children get the same lParam, with the child gaining activation in the low word and
        // the one losing it in the high word. Only wParam tells them apart.
        if (l.hwnd == a && l.wParam == FALSE && l.lParam == MAKELPARAM(b, a)) aOff = true;
        if (l.hwnd == b && l.wParam == TRUE && l.lParam == MAKELPARAM(b, a)) bOn = true;
    }
    EXPECT_TRUE(aOff);
    EXPECT_TRUE(bOn);
    // The first child sits where it was asked; the second at a default place.
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    POINT ca{0, 0};
    // GetWindowRect answers in screen coordinates, so the client's origin is converted before it
    // is compared with A's corner.
    ClientToScreen(A().hwndClient, &ca);
    EXPECT_EQ(ra.left, ca.x);
    EXPECT_EQ(ra.top, ca.y);
    EXPECT_GT(rb.left, ra.left);
    // The window list: a separator, then "&1 A", "&2 B" from 4100, the active checked.
    HMENU wm = A().hWindowMenu;
    // Three commands, the separator and two children make six.
    ASSERT_EQ(GetMenuItemCount(wm), 6);
    EXPECT_NE(GetMenuState(wm, 3, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(wm, 4), UINT(IDM_FIRSTCHILD));
    EXPECT_EQ(MenuText(wm, 4), "&1 A");
    EXPECT_EQ(MenuText(wm, 5), "&2 B");
    EXPECT_EQ(GetMenuState(wm, 4100, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(wm, 4101, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // A child's control id is the same number as its entry in the list, which is how a chosen
    // command finds its window.
    EXPECT_EQ(GetDlgCtrlID(a), 4100);
    // Choosing "&1 A" in the Window menu activates A.
    ClickBar(2);
    // Item 4 is the first child, after the three commands and the separator at 3.
    ClickItem(0, 4);
    EXPECT_EQ(Commands(), std::vector<UINT>{4100});
    EXPECT_EQ(LOWORD(SendMessage(A().hwndClient, WM_MDIGETACTIVE, 0, 0)), a);
    EXPECT_NE(GetMenuState(wm, 4100, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // A new title shows in the list.
    SetWindowText(b, "Bee");
    // The list follows the title at once, without the menu being opened.
    EXPECT_EQ(MenuText(wm, 5), "&2 Bee");
    // Destroying A renumbers: B becomes "&1 Bee" with id 4100.
    SendMessage(A().hwndClient, WM_MDIDESTROY, a, 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(LOWORD(SendMessage(A().hwndClient, WM_MDIGETACTIVE, 0, 0)), b);
    // Three commands, the separator and one child are left.
    ASSERT_EQ(GetMenuItemCount(wm), 5);
    EXPECT_EQ(MenuText(wm, 4), "&1 Bee");
    EXPECT_EQ(GetMenuItemID(wm, 4), UINT(IDM_FIRSTCHILD));
    EXPECT_EQ(GetDlgCtrlID(b), 4100);
    SendMessage(A().hwndClient, WM_MDIDESTROY, b, 0);
    // With the last child gone the separator goes as well, leaving the program's three commands.
    EXPECT_EQ(GetMenuItemCount(wm), 3);
    EXPECT_EQ(SendMessage(A().hwndClient, WM_MDIGETACTIVE, 0, 0), 0);
}

TEST_F(MenuScenario, CtrlF6MovesOnAndCtrlF4Closes) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B"), c = NewChild("C");
    // The newest child is the active one, so the walk below starts at C.
    ASSERT_EQ(vst::user::MdiActiveChild(A().hwndClient), c);
    SetFocus(c);
    sc.key(VK_F6, vst::display::ModCtrl);
    // From the newest child the next one is the oldest, so Ctrl+F6 goes from C to A and then to B.
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), a);
    sc.key(VK_F6, vst::display::ModCtrl);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), b);
    sc.key(VK_F4, vst::display::ModCtrl);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(vst::user::MdiChildren(A().hwndClient).size(), 2u);
    HWND now = vst::user::MdiActiveChild(A().hwndClient);
    // The test leaves open which neighbour takes over and asks only that a remaining child is
    // active.
    EXPECT_TRUE(now == a || now == c);
}

TEST_F(MenuScenario, ClickingAChildActivatesIt) {
    Start();
    // The children are placed so that they do not overlap: A is 150 wide from 0 and B starts at
    // 250. A click in A can't land on B.
    HWND a = NewChild("A", 0, 0, 150, 100);
    HWND b = NewChild("B", 250, 150, 150, 100);
    ASSERT_EQ(vst::user::MdiActiveChild(A().hwndClient), b);
    RECT ra = sc.clientScreenRect(a);
    sc.click(ra.left + 10, ra.top + 10);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), a);
}

TEST_F(MenuScenario, TileAndCascade) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B"), c = NewChild("C");
    RECT client;
    GetClientRect(A().hwndClient, &client);
    // Goes the whole way through the accelerator table and FrameProc, which sends WM_MDITILE to
    // the client.
    sc.key(VK_F4, vst::display::ModShift); // Tile
    long area = 0;
    HWND kids[] = {a, b, c};
    for (HWND h : kids) {
        RECT r;
        GetWindowRect(h, &r);
        POINT o{0, 0};
        ClientToScreen(A().hwndClient, &o);
        // Moves the rectangle from screen to client coordinates, where the client itself starts at
        // 0, 0.
        OffsetRect(&r, -o.x, -o.y);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        area += long(r.right - r.left) * (r.bottom - r.top);
    }
    // Together with the bounds checked in the loop, an exact sum catches gaps between the tiles.
    EXPECT_EQ(area, long(client.right) * client.bottom); // the tiles fill the client
    // Three tile side by side, each as high as the client.
    RECT ta;
    GetWindowRect(a, &ta);
    EXPECT_EQ(ta.bottom - ta.top, client.bottom);
    sc.key(VK_F5, vst::display::ModShift); // Cascade
    RECT r0, r1, r2;
    GetWindowRect(a, &r0);
    GetWindowRect(b, &r1);
    GetWindowRect(c, &r2);
    // The active child (C) ends at the front, offset the most.
    EXPECT_GT(r2.left, r1.left);
    EXPECT_GT(r1.left, r0.left);
    EXPECT_GT(r2.top, r1.top);
    // GW_CHILD returns the child at the top of the Z order.
    EXPECT_EQ(GetWindow(A().hwndClient, GW_CHILD), c);
}

TEST_F(MenuScenario, MinimizedChildrenLineUpAlongTheBottomWithTheirTitles) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B");
    ShowWindow(a, SW_MINIMIZE);
    ShowWindow(b, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(a) && IsIconic(b));
    sc.runUntilIdle();
    ClickBar(2);
    ClickItem(0, 2); // Arrange Icons
    RECT client = sc.clientScreenRect(A().hwndClient);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    // One icon spacing above the bottom edge is the height of a single row, so both icons must lie
    // in the lowest one.
    int spacing = GetSystemMetrics(SM_CYICONSPACING);
    for (const RECT& r : {ra, rb}) {
        EXPECT_LE(r.bottom, client.bottom);
        EXPECT_GE(r.top, client.bottom - spacing);
    }
    // Same row, different columns.
    EXPECT_EQ(ra.top, rb.top);
    EXPECT_NE(ra.left, rb.left);
    // Each icon has its title window, a child of the client owned by the icon.
    int titles = 0;
    for (HWND h = GetWindow(A().hwndClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == a || GetWindow(h, GW_OWNER) == b) ++titles;
    EXPECT_EQ(titles, 2);
}

TEST_F(MenuScenario, AMaximizedChildFillsTheClientAndShowsInTheFrame) {
    Start();
    HWND a = NewChild("A");
    // Counted first, because maximizing adds items to the bar and restoring must take exactly
    // those away.
    int items = GetMenuItemCount(A().hMenu);
    SendMessage(A().hwndClient, WM_MDIMAXIMIZE, a, 0);
    sc.runUntilIdle();
    EXPECT_TRUE(IsZoomed(a));
    EXPECT_EQ(HIWORD(SendMessage(A().hwndClient, WM_MDIGETACTIVE, 0, 0)), 1);
    // The frame's title gains the child's title, since a maximized child has no visible caption of
    // its own.
    EXPECT_EQ(sc.text(A().hwndFrame), "Frame - [A]");
    EXPECT_EQ(GetMenuItemCount(A().hMenu), items + 2); // system box and restore button
    RECT cc = sc.clientScreenRect(A().hwndClient), ac = sc.clientScreenRect(a);
    // Compares client areas, not window rectangles: the child's border and caption lie outside the
    // MDI client.
    EXPECT_EQ(ac.left, cc.left);
    EXPECT_EQ(ac.top, cc.top);
    // A second child opens maximized in its place.
    HWND b = NewChild("B");
    // The maximized state passes to the newly active child, and A goes back to its normal size.
    EXPECT_TRUE(IsZoomed(b));
    EXPECT_FALSE(IsZoomed(a));
    EXPECT_EQ(sc.text(A().hwndFrame), "Frame - [B]");
    SendMessage(A().hwndClient, WM_MDIRESTORE, b, 0);
    sc.runUntilIdle();
    EXPECT_FALSE(IsZoomed(b));
    EXPECT_EQ(sc.text(A().hwndFrame), "Frame");
    EXPECT_EQ(GetMenuItemCount(A().hMenu), items);
}

TEST_F(MenuScenario, MoreWindowsReachesEveryChildBeyondTheNinth) {
    Start();
    std::vector<HWND> kids;
    // Twelve children are three more than the list shows by number.
    for (int i = 1; i <= 12; ++i)
        kids.push_back(NewChild(("W" + std::to_string(i)).c_str()));
    HMENU wm = A().hWindowMenu;
    // Three commands, the separator, nine windows and "More Windows...".
    ASSERT_EQ(GetMenuItemCount(wm), 3 + 1 + 9 + 1);
    EXPECT_EQ(MenuText(wm, 12), "&9 W9");
    EXPECT_EQ(MenuText(wm, 13), "&More Windows...");
    ClickBar(2);
    ClickItem(0, 13);
    HWND dlg = sc.activeDialog();
    ASSERT_NE(dlg, 0);
    EXPECT_EQ(sc.text(dlg), "Select Window");
    HWND list = GetDlgItem(dlg, 100);
    // The dialog lists all twelve children, not just those missing from the menu.
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 12);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 11); // the active one, W12
    // List index 9 is the tenth child, W10, which is kids[9].
    SendMessage(list, LB_SETCURSEL, 9, 0);
    sc.pressDialogButton(dlg, IDOK);
    EXPECT_EQ(sc.activeDialog(), 0);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), kids[9]);
    // W10 now has the ninth place of the list, checked.
    EXPECT_EQ(MenuText(wm, 12), "&9 W10");
    EXPECT_NE(GetMenuState(wm, 12, MF_BYPOSITION) & MF_CHECKED, 0u);
    // Moving into the ninth place also changes the child's id, to 4108.
    EXPECT_EQ(GetDlgCtrlID(kids[9]), IDM_FIRSTCHILD + 8);
    // Cancel changes nothing; closing children down to nine drops the item.
    ClickBar(2);
    ClickItem(0, 13);
    ASSERT_NE(sc.activeDialog(), 0);
    sc.pressDialogButton(sc.activeDialog(), IDCANCEL);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), kids[9]);
    // Twelve less three leaves nine, which fit into the list without the extra item.
    for (int i = 0; i < 3; ++i)
        SendMessage(A().hwndClient, WM_MDIDESTROY, kids[size_t(i)], 0);
    EXPECT_EQ(GetMenuItemCount(wm), 3 + 1 + 9);
}

TEST_F(MenuScenario, CascadeStartsAgainAtTheTopLeftWhenTheNextWouldNotFit) {
    Start();
    std::vector<HWND> kids;
    // Thirty children at a step down and right for each are more than one cascade can hold in this
    // client.
    for (int i = 0; i < 30; ++i)
        kids.push_back(NewChild(("C" + std::to_string(i)).c_str()));
    sc.key(VK_F5, vst::display::ModShift);
    RECT client = sc.clientScreenRect(A().hwndClient);
    int atCorner = 0;
    for (HWND h : kids) {
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_GE(r.left, client.left);
        EXPECT_GE(r.top, client.top);
        EXPECT_LE(r.right, client.right);
        EXPECT_LE(r.bottom, client.bottom);
        // The comparison counts as 1 when it holds, so this adds up the windows whose corner is
        // the client's.
        atCorner += r.left == client.left && r.top == client.top;
    }
    // One window at the corner would be the start of any cascade; a second shows that the steps
    // began again.
    EXPECT_GE(atCorner, 2); // it wrapped
    EXPECT_EQ(GetWindow(A().hwndClient, GW_CHILD), vst::user::MdiActiveChild(A().hwndClient));
}

TEST_F(MenuScenario, CtrlF6AndCtrlF4WorkWhileTheActiveChildIsMinimized) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B"), c = NewChild("C");
    (void)a;
    SetFocus(c);
    // Sent to the child as its own system command, the way its menu would do it.
    SendMessage(c, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(IsIconic(c));
    // A minimized child stays active, but it does not hold the focus; the client does, and the MDI
    // keys must still work from there.
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), c);
    EXPECT_EQ(GetFocus(), A().hwndClient);
    sc.key(VK_F6, vst::display::ModCtrl);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), a);
    EXPECT_EQ(GetFocus(), a);
    // Back to the icon and close it from the keyboard.
    sc.key(VK_F6, vst::display::ModCtrl | vst::display::ModShift);
    EXPECT_EQ(vst::user::MdiActiveChild(A().hwndClient), c);
    EXPECT_EQ(GetFocus(), A().hwndClient);
    sc.key(VK_F4, vst::display::ModCtrl);
    EXPECT_FALSE(IsWindow(c));
    HWND now = vst::user::MdiActiveChild(A().hwndClient);
    EXPECT_TRUE(now == a || now == b);
    // The child that takes over is not an icon, so it gets the focus itself.
    EXPECT_EQ(GetFocus(), now);
}

TEST_F(MenuScenario, ArrangedIconsAndTheirTitlesNeverOverlap) {
    Start();
    // A narrow frame forces the fourteen icons onto several rows, where titles could run into the
    // icons below.
    MoveWindow(A().hwndFrame, 0, 0, 400, 420, TRUE);
    // The titles cover a short one, one that needs wrapping and cutting, one word too long to
    // break at a space, and two words.
    const char* titles[] = {"short", "a long title (640 x 480 Pixels) with many words in it",
                            "averyveryverylongsingleword.bmp", "two words"};
    std::vector<HWND> kids;
    for (int i = 0; i < 14; ++i) {
        HWND h = NewChild(titles[i % 4]);
        ShowWindow(h, SW_MINIMIZE);
        kids.push_back(h);
    }
    HWND cover = NewChild("cover", 0, 0, 400, 400); // a window over the icon rows
    sc.runUntilIdle();
    SendMessage(A().hwndClient, WM_MDIICONARRANGE, 0, 0);
    // An icon raised over the window keeps its title in front with it.
    SendMessage(A().hwndClient, WM_MDIACTIVATE, kids[0], 0);
    sc.runUntilIdle();
    // The topmost window must be the title belonging to the first icon, with the icon directly
    // behind it.
    EXPECT_EQ(GetWindow(GetWindow(A().hwndClient, GW_CHILD), GW_OWNER), kids[0]);
    EXPECT_EQ(GetWindow(GetWindow(A().hwndClient, GW_CHILD), GW_HWNDNEXT), kids[0]);
    (void)cover;
    RECT client = sc.clientScreenRect(A().hwndClient);
    std::vector<RECT> boxes;
    int lineH = 0;
    {
        HDC hdc = GetDC(0);
        // Measures the line height in the font that the title limit is based on. The old font is
        // selected back before the DC is released.
        HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        lineH = tm.tmHeight;
        SelectObject(hdc, old);
        ReleaseDC(0, hdc);
    }
    for (HWND icon : kids) {
        RECT ri;
        GetWindowRect(icon, &ri);
        boxes.push_back(ri);
        HWND title = 0;
        // Titles are siblings of the icons inside the client, so the owner is what ties a title to
        // its icon.
        for (HWND h = GetWindow(A().hwndClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetWindow(h, GW_OWNER) == icon) title = h;
        ASSERT_NE(title, 0);
        RECT rt;
        GetWindowRect(title, &rt);
        EXPECT_GE(rt.top, ri.bottom);
        // Two lines of text and two spare pixels are the most a title may take.
        EXPECT_LE(rt.bottom - rt.top, 2 * lineH + 2) << "more than two lines";
        EXPECT_LE(rt.right - rt.left, GetSystemMetrics(SM_CXICONSPACING));
        boxes.push_back(rt);
    }
    // The list holds 28 rectangles, an icon and a title for each child, and every pair is compared
    // once, 378 in all. Rectangles that merely touch do not intersect.
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i].left, client.left);
        EXPECT_LE(boxes[i].right, client.right);
        EXPECT_LE(boxes[i].bottom, client.bottom);
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            RECT x;
            EXPECT_FALSE(IntersectRect(&x, &boxes[i], &boxes[j])) << i << " meets " << j;
        }
    }
}

// ---- Clipboard --------------------------------------------------------------------

std::string BlockText(HGLOBAL h) {
    std::string s;
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
        // Takes the length from the block, as the bytes stored by these tests have no terminating
        // zero. A block that can't be locked gives an empty string.
        s.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    return s;
}

TEST_F(MenuScenario, DelayedRenderingOnRequestAndAfterTheOwnerIsGone) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B");
    EXPECT_EQ(GetOpenClipboardWindow(), 0);
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b)); // one opener at a time
    EXPECT_EQ(GetOpenClipboardWindow(), a);
    // Emptying makes the window that opened the clipboard its owner, which is the window asked to
    // render later.
    ASSERT_TRUE(EmptyClipboard());
    // A handle of 0 is a promise: the format is listed, and its data is made when someone asks.
    SetClipboardData(CF_DIB, 0);
    SetClipboardData(CF_PALETTE, 0);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), 0);
    EXPECT_EQ(GetClipboardOwner(), a);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(A().renders, 0); // nothing made yet
    ASSERT_TRUE(OpenClipboard(b));
    // Enumeration starts from 0, follows the order in which the formats were set, and ends with 0.
    EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_DIB));
    EXPECT_EQ(EnumClipboardFormats(CF_DIB), UINT(CF_PALETTE));
    EXPECT_EQ(EnumClipboardFormats(CF_PALETTE), 0u);
    // B asks, but A as the owner gets WM_RENDERFORMAT, and ChildProc supplies the bytes during
    // this call.
    HGLOBAL h = GetClipboardData(CF_DIB);
    ASSERT_TRUE(h);
    EXPECT_EQ(A().renders, 1);
    EXPECT_EQ(BlockText(h), "rendered");
    EXPECT_EQ(GetClipboardData(CF_DIB), h); // made once
    EXPECT_EQ(A().renders, 1);
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_DIB), 0); // not open
    // The owner goes: it is asked for the rest (and ignores that); what was
    // rendered stays, the rest can no longer be made.
    SendMessage(A().hwndClient, WM_MDIDESTROY, a, 0);
    // renderAll is off, so ChildProc counts the request and supplies nothing.
    EXPECT_EQ(A().renderAlls, 1);
    EXPECT_EQ(GetClipboardOwner(), 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_PALETTE));
    ASSERT_TRUE(OpenClipboard(b));
    // The rendered block belongs to the clipboard, so it survives the window that made it.
    EXPECT_EQ(BlockText(GetClipboardData(CF_DIB)), "rendered");
    // A new owner empties it; the old contents are dropped.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
}

TEST_F(MenuScenario, AnOwnerGoingAwayRendersWhatItStillOffersOnce) {
    Start();
    // Set after Start, because TestWinMain resets the program's state.
    A().renderAll = true;
    HWND a = NewChild("A");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    SetClipboardData(CF_PALETTE, 0);
    CloseClipboard();
    SendMessage(A().hwndClient, WM_MDIDESTROY, a, 0);
    EXPECT_EQ(A().renderAlls, 1);
    // No window is needed to read; 0 opens the clipboard without one.
    ASSERT_TRUE(OpenClipboard(0));
    EXPECT_EQ(BlockText(GetClipboardData(CF_PALETTE)), "all");
    CloseClipboard();
    // An owner whose formats are all there is not asked.
    HWND b = NewChild("B");
    ASSERT_TRUE(OpenClipboard(b));
    EmptyClipboard();
    // A real block this time, so no promise is left open when B is destroyed and the counter stays
    // at 1.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
    SetClipboardData(CF_DIB, h);
    CloseClipboard();
    SendMessage(A().hwndClient, WM_MDIDESTROY, b, 0);
    EXPECT_EQ(A().renderAlls, 1);
}

TEST_F(MenuScenario, EmptyingTellsThePreviousOwner) {
    Start();
    HWND a = NewChild("A"), b = NewChild("B");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    SetClipboardData(CF_DIB, 0);
    CloseClipboard();
    // Reset here so that only the emptying by B is counted.
    A().destroyClipboards = 0;
    ASSERT_TRUE(OpenClipboard(b));
    // A is still the owner at this moment and gets WM_DESTROYCLIPBOARD; ownership passes to B
    // afterwards.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(A().destroyClipboards, 1);
    EXPECT_EQ(GetClipboardOwner(), b);
}

TEST_F(MenuScenario, RegisteredFormatNames) {
    Start();
    UINT f = RegisterClipboardFormat("Vistrel Private");
    // Registered formats take numbers from 0xC000 up, apart from the predefined ones.
    EXPECT_GE(f, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("vistrel private"), f);
    EXPECT_NE(RegisterClipboardFormat("Other"), f);
    char buf[40];
    // The length leaves out the terminating zero: seven letters, a space and seven more make 15.
    EXPECT_EQ(GetClipboardFormatName(f, buf, sizeof buf), 15);
    // The spelling of the first registration is kept, although the second one differed in case.
    EXPECT_STREQ(buf, "Vistrel Private");
    // Predefined formats have no registered name, so the length is 0.
    EXPECT_EQ(GetClipboardFormatName(CF_DIB, buf, sizeof buf), 0);
}

// ---- WinHelp ----------------------------------------------------------------------

TEST_F(MenuScenario, WinHelpShowsTheFileAndQuitCloses) {
    std::string path = sc.windowsDir() + "/test.hlp";
    {
        // The inner block closes the stream, so the file is complete on disk before the help code
        // opens it.
        std::ofstream f(path);
        f << ".TITLE Test Help\n.TOPIC Index\nWelcome.\n.TOPIC Second\nMore.\n";
    }
    Start();
    // The path is set after Start, which would otherwise clear it.
    A().helpPath = path;
    sc.key(VK_F1);
    EXPECT_EQ(A().helpResult, TRUE);
    HWND help = vst::user::HelpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(IsWindowVisible(help));
    EXPECT_EQ(sc.text(help), "Test Help");
    // HELP_INDEX is the default command, and it opens the first topic, number 0.
    EXPECT_EQ(vst::user::HelpCurrentTopic(), 0u);
    EXPECT_FALSE(sc.messageBox().has_value());
    // The index links the other topic; a click opens it, Backspace goes back.
    auto links = vst::user::HelpLinks();
    ASSERT_EQ(links.size(), 1u);
    // A link is a pair of its screen rectangle and the topic it leads to.
    EXPECT_EQ(links[0].second, 1u);
    POINT p = Center(links[0].first);
    sc.click(p.x, p.y);
    EXPECT_EQ(vst::user::HelpCurrentTopic(), 1u);
    sc.key(VK_BACK);
    EXPECT_EQ(vst::user::HelpCurrentTopic(), 0u);
    // F1 sends the same command again, this time with the request to close the help window.
    A().helpCommand = HELP_QUIT;
    sc.key(VK_F1);
    EXPECT_FALSE(IsWindow(help));
    EXPECT_EQ(vst::user::HelpWindow(), 0);
}

TEST_F(MenuScenario, WinHelpWithoutTheFileSaysSo) {
    std::string dir = sc.windowsDir();
    Start();
    A().helpPath = dir + "/missing.hlp";
    sc.key(VK_F1);
    // The message box is up while the WinHelp call is still waiting, so the result is checked
    // after the box has been answered.
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->text.find("missing.hlp"), std::string::npos) << box->text;
    sc.answerMessageBox(IDOK);
    // helpResult starts at -1, so FALSE shows that the call came back and reported failure.
    EXPECT_EQ(A().helpResult, FALSE);
    EXPECT_EQ(vst::user::HelpWindow(), 0);
}

} // namespace

// ---- The clipboard of other programs ------------------------------------------------

namespace {

// Casting to a reference throws if the tests run on another display backend, instead of going on
// with a null pointer.
vst::display::HeadlessBackend& Headless() {
    return dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
}

// A packed DIB of 2 x 2 pixels, 24 bits, all one colour.
std::vector<uint8_t> SmallDib(uint8_t r, uint8_t g, uint8_t b) {
    vst::test::BmpFields f;
    f.biWidth = 2;
    f.biHeight = 2;
    f.biBitCount = 24;
    // A row of two pixels takes 6 bytes and is padded to 8, so two rows make 16. The padding stays
    // zero.
    std::vector<uint8_t> bits(16, 0);
    for (size_t row = 0; row < 2; ++row)
        for (size_t x = 0; x < 2; ++x) {
            // Pixel 1 of row 1 starts at 8 + 3 = 11. DIB pixels store blue first, then green, then
            // red.
            size_t o = row * 8 + x * 3;
            bits[o] = b;
            bits[o + 1] = g;
            bits[o + 2] = r;
        }
    return vst::test::DibBytes(f, bits);
}

} // namespace

TEST_F(MenuScenario, AnotherProgramsImagePastesAsABlock) {
    Start();
    std::vector<uint8_t> dib = SmallDib(255, 0, 0);
    Headless().setForeignClipboard({{CF_DIB, dib}});
    // The change is noticed by the program's event processing, so that must run before the formats
    // are queried.
    sc.runUntilIdle();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    // The owner is not one of this system's windows, hence 0.
    EXPECT_EQ(GetClipboardOwner(), 0);
    ASSERT_TRUE(OpenClipboard(A().hwndFrame));
    HGLOBAL h = GetClipboardData(CF_DIB);
    ASSERT_TRUE(h);
    EXPECT_EQ(GlobalSize(h), dib.size());
    std::string got = BlockText(h);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), dib);
    EXPECT_EQ(GetClipboardData(CF_DIB), h); // fetched once, kept by the clipboard
    // The image is not converted: a DIB on offer does not make a bitmap available.
    EXPECT_EQ(GetClipboardData(CF_BITMAP), 0);
    CloseClipboard();
    // The other program empties its clipboard: nothing is left.
    Headless().setForeignClipboard({});
    sc.runUntilIdle();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

// TakeClipboardData: another program's block is handed over as it was fetched
// and outlives the clipboard's change; data of ours is copied and stays.
TEST_F(MenuScenario, TakingDataHandsOverAnotherProgramsBlockAndCopiesOurs) {
    Start();
    std::vector<uint8_t> dib = SmallDib(0, 0, 255);
    EXPECT_EQ(TakeClipboardData(CF_DIB), 0) << "the clipboard is not open";
    Headless().setForeignClipboard({{CF_DIB, dib}});
    sc.runUntilIdle();
    // Counted before the first fetch, so the picture's own block shows up as one more.
    size_t blocks = sc.ledger().globalBlocks;
    ASSERT_TRUE(OpenClipboard(A().hwndFrame));
    HGLOBAL lent = GetClipboardData(CF_DIB);
    ASSERT_TRUE(lent);
    HGLOBAL taken = TakeClipboardData(CF_DIB);
    EXPECT_EQ(taken, lent) << "the block it was fetched into, not a copy";
    EXPECT_EQ(sc.ledger().globalBlocks, blocks + 1) << "one block of the picture";
    HGLOBAL again = GetClipboardData(CF_DIB);
    ASSERT_TRUE(again) << "fetched again";
    // The first block left the clipboard when it was taken, so asking again has to fetch a new
    // one.
    EXPECT_NE(again, taken);
    EXPECT_EQ(BlockText(again), BlockText(taken));
    EXPECT_EQ(TakeClipboardData(CF_BITMAP), 0);
    CloseClipboard();
    // The other program's clipboard changes: what was taken is the taker's still.
    Headless().setForeignClipboard({});
    sc.runUntilIdle();
    // The second fetched block is gone, and only the one taken remains above the starting count.
    EXPECT_EQ(sc.ledger().globalBlocks, blocks + 1);
    EXPECT_EQ(GlobalSize(taken), dib.size());
    std::string got = BlockText(taken);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), dib);
    // GlobalFree returns 0 on success; freeing the taken block is the caller's job.
    EXPECT_EQ(GlobalFree(taken), 0);

    // Ours: a copy; the clipboard keeps its own.
    HWND a = NewChild("A");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    HGLOBAL hmem = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(hmem), "bytes", 5);
    GlobalUnlock(hmem);
    SetClipboardData(CF_TEXT, hmem);
    HGLOBAL copy = TakeClipboardData(CF_TEXT);
    ASSERT_TRUE(copy);
    // For data set by this program the clipboard keeps its block, so the handle must be a
    // different one.
    EXPECT_NE(copy, GetClipboardData(CF_TEXT));
    EXPECT_EQ(BlockText(copy), "bytes");
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_EQ(BlockText(GetClipboardData(CF_TEXT)), "bytes");
    CloseClipboard();
    // The copy does not depend on the clipboard being open or keeping its data.
    EXPECT_EQ(BlockText(copy), "bytes");
    GlobalFree(copy);
}

TEST_F(MenuScenario, OurOfferIsAnnouncedAndRenderedForOtherPrograms) {
    Start();
    HWND a = NewChild("A");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    SetClipboardData(CF_DIB, 0);
    SetClipboardData(CF_BITMAP, 0);
    CloseClipboard();
    EXPECT_TRUE(Headless().weOwnClipboard());
    // The formats are announced in the order they were set, although neither has been rendered.
    EXPECT_EQ(Headless().offeredFormats(), (std::vector<uint16_t>{CF_DIB, CF_BITMAP}));
    EXPECT_EQ(A().renders, 0);
    // The request is only queued. Running the program lets the owner render, and the answer is
    // then found by its id.
    uint32_t id = Headless().requestClipboard(CF_DIB);
    sc.runUntilIdle();
    std::vector<uint8_t> answer;
    ASSERT_TRUE(Headless().answerFor(id, answer));
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "rendered");
    EXPECT_EQ(A().renders, 1);
    // A format nobody offered gets an empty answer.
    uint32_t id2 = Headless().requestClipboard(CF_TEXT);
    sc.runUntilIdle();
    ASSERT_TRUE(Headless().answerFor(id2, answer));
    // The vector still held the bytes of the first answer, so being empty shows that it was
    // replaced.
    EXPECT_TRUE(answer.empty());
    // Another program takes the clipboard: the owner is told and the offer is gone.
    A().destroyClipboards = 0;
    Headless().takeClipboard();
    sc.runUntilIdle();
    // The window that made the offer is told once, as if a local program had emptied the
    // clipboard.
    EXPECT_EQ(A().destroyClipboards, 1);
    EXPECT_EQ(GetClipboardOwner(), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

// ---- Nothing left behind ----------------------------------------------------------------

TEST_F(MenuScenario, MenusLeaveNoObjectsBehind) {
    Start();
    NewChild("A");
    // Opens, switches and closes popups from the bar, then the system menu, so that a DC or GDI
    // object kept by any of these steps would show in the counts after exit.
    ClickBar(0);
    sc.key(VK_DOWN);
    sc.key(VK_RIGHT);
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    sc.key(VK_SPACE, vst::display::ModAlt);
    sc.key(VK_ESCAPE);
    ClickBar(0);
    // Exit posts WM_CLOSE, the frame is destroyed, and the message loop ends with code 0.
    ClickItem(0, 3); // Exit
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(sc.exitCode(), 0);
    vst::test::LedgerCounts l = sc.ledger();
    EXPECT_EQ(l.dcs, 0u);
    EXPECT_EQ(l.gdiObjects, 0u);
    // The text after the check is evaluated on failure only, when the list has a first element.
    EXPECT_TRUE(sc.badHandles().empty()) << sc.badHandles().front();
}

// ---- A child's own system menu ---------------------------------------------------------

TEST_F(MenuScenario, AltMinusOpensTheActiveChildsSystemMenu) {
    Start();
    HWND a = NewChild("A");
    SetFocus(a);
    // Queues raw events with Alt held, because the keystroke is needed as separate parts: key
    // down, character, key up.
    auto ev = [&](vst::display::EventType t, uint16_t vk, uint32_t ch) {
        vst::display::Event e;
        e.type = t;
        e.vk = vk;
        e.ch = ch;
        e.mods = vst::display::ModAlt;
        sc.queue(e);
    };
    ev(vst::display::EventType::KeyDown, VK_MENU, 0);
    ev(vst::display::EventType::KeyDown, 0xBD, 0);
    // The character event carries no key code; the menu is opened by the character that follows
    // the key.
    ev(vst::display::EventType::Char, 0, '-');
    ev(vst::display::EventType::KeyUp, 0xBD, 0);
    ev(vst::display::EventType::KeyUp, VK_MENU, 0);
    sc.runUntilIdle();
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    HMENU sys = GetSystemMenu(a, FALSE);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), sys);
    // Seven standard items, a separator and the command for the next window, which is last at
    // position 8.
    ASSERT_EQ(GetMenuItemCount(sys), 9);
    EXPECT_EQ(MenuText(sys, 6), "&Close\tCtrl+F4");
    EXPECT_EQ(GetMenuItemID(sys, 8), UINT(SC_NEXTWINDOW));
    // The letter picks Close, and the child is gone without the frame being affected.
    sc.type("c");
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(vst::user::MdiChildren(A().hwndClient).empty());
}

TEST_F(MenuScenario, AClickOnAChildsIconOpensItsMenuAndADoubleClickRestores) {
    Start();
    HWND a = NewChild("A");
    NewChild("B");
    // A is not the active child here, so the click has to work on an inactive icon.
    ShowWindow(a, SW_MINIMIZE);
    sc.runUntilIdle();
    ASSERT_TRUE(IsIconic(a));
    RECT icon;
    GetWindowRect(a, &icon);
    POINT p = Center(icon);
    sc.click(p.x, p.y);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    HMENU sys = GetSystemMenu(a, FALSE);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), sys);
    // The menu's states were brought up to date for an icon: it can be restored but not minimized
    // again.
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    ClickItem(0, 0); // Restore
    EXPECT_FALSE(IsIconic(a));
    ShowWindow(a, SW_MINIMIZE);
    sc.runUntilIdle();
    GetWindowRect(a, &icon);
    p = Center(icon);
    // Moves the clock on, so that the clicks made before do not count towards the double click.
    sc.advanceClock(1000);
    sc.doubleClick(p.x, p.y);
    EXPECT_FALSE(IsIconic(a));
    // The first half of a double click must not leave the icon's menu open.
    EXPECT_TRUE(Popups().empty());
}

TEST_F(MenuScenario, TheClipboardKeepsCopiesAndLendsObjectsWhileOpen) {
    Start();
    HWND a = NewChild("A");
    // Counted before the bitmap and palette are made, so a return to this number means that both
    // are gone.
    size_t before = sc.ledger().gdiObjects;
    HBITMAP hbm = CreateBitmap(3, 2, 1, 24, nullptr);
    vst::Surface* s = vst::gdi::BitmapSurface(hbm);
    ASSERT_TRUE(s);
    // One marked pixel proves later that the contents were copied, not just the size.
    s->at(2, 1) = 0x123456;
    // Laid out like a LOGPALETTE with room for two entries, as that type itself declares just one.
    struct {
        WORD ver, n;
        PALETTEENTRY e[2];
    } lp = {0x300, 2, {{10, 20, 30, 0}, {40, 50, 60, 0}}};
    HPALETTE hpal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    HGLOBAL hmem = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(hmem), "bytes", 5);
    GlobalUnlock(hmem);
    // Counted with hmem already allocated, so the clipboard taking it leaves one block less.
    size_t blocks = sc.ledger().globalBlocks;
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, hbm);
    SetClipboardData(CF_PALETTE, hpal);
    SetClipboardData(CF_DIB, hmem);
    CloseClipboard();
    // The program's objects are the clipboard's now: none of them is left.
    EXPECT_EQ(sc.ledger().gdiObjects, before);
    EXPECT_EQ(sc.ledger().globalBlocks, blocks - 1);
    ASSERT_TRUE(OpenClipboard(a));
    HBITMAP got = GetClipboardData(CF_BITMAP);
    ASSERT_TRUE(got);
    BITMAP bm{};
    GetObject(got, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(vst::gdi::BitmapSurface(got)->at(2, 1), 0x123456u);
    HPALETTE gotPal = GetClipboardData(CF_PALETTE);
    PALETTEENTRY pe[2] = {};
    EXPECT_EQ(GetPaletteEntries(gotPal, 0, 2, pe), 2u);
    EXPECT_EQ(pe[1].peGreen, 50);
    EXPECT_EQ(BlockText(GetClipboardData(CF_DIB)), "bytes");
    // Reading lends two GDI objects, the bitmap and the palette.
    EXPECT_EQ(sc.ledger().gdiObjects, before + 2);
    CloseClipboard();
    // What was lent goes back when the clipboard closes.
    EXPECT_EQ(sc.ledger().gdiObjects, before);
    EXPECT_EQ(sc.ledger().globalBlocks, blocks - 1);
    // Closing takes back the lent objects but not the data, so the format can be asked for again.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(MenuScenario, ClosingTheFrameWithAMaximizedChildLeavesNoBadHandles) {
    Start();
    HWND a = NewChild("A");
    NewChild("B");
    ShowWindow(a, SW_MINIMIZE);
    // Maximizes the active child while another is an icon, so that the frame's added menu items,
    // the icon and its title all have to be taken down at exit.
    SendMessage(A().hwndClient, WM_MDIMAXIMIZE, vst::user::MdiActiveChild(A().hwndClient), 0);
    sc.runUntilIdle();
    ClickBar(1); // File, behind the child's system box
    ClickItem(0, 3);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_TRUE(sc.badHandles().empty()) << sc.badHandles().front();
    EXPECT_EQ(sc.ledger().dcs, 0u);
}

TEST_F(MenuScenario, ANarrowBarWrapsOntoMoreRows) {
    Start();
    HWND f = A().hwndFrame;
    int wide = vst::user::MenuBarHeight(f, 560);
    int narrow = vst::user::MenuBarHeight(f, 120);
    EXPECT_GT(wide, 0);
    // Requires at least two rows, allowing each to be one pixel lower than the single-row bar.
    EXPECT_GE(narrow, 2 * (wide - 1));
    // The window manager lays the frame out with it: the items stay clickable.
    MoveWindow(f, 20, 20, 120, 300, TRUE);
    sc.runUntilIdle();
    auto cells = vst::user::BarItemScreenRects(f);
    ASSERT_EQ(cells.size(), 5u);
    // Help, the last item, must lie on a lower row than File.
    EXPECT_GT(cells[4].top, cells[0].top);
    ClickBar(4);
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(vst::user::PopupMenuOf(Popups()[0]), Sub(4));
    RECT client = sc.clientScreenRect(f);
    // The frame's client area begins below the last row, so wrapped items do not cover it.
    EXPECT_GE(client.top, cells[4].bottom);
}

TEST_F(MenuScenario, TrackPopupMenuFloatsAMenuAtAPoint) {
    Start();
    sc.key('T', vst::display::ModCtrl);
    auto pops = Popups();
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(vst::user::PopupMenuOf(pops[0]), Sub(1));
    RECT r;
    GetWindowRect(pops[0], &r);
    // The popup's upper left corner is exactly the point that FrameProc gave to TrackPopupMenu.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    ClickItem(0, 0);
    // The Ctrl+T accelerator, then the item's command.
    EXPECT_EQ(Commands(), (std::vector<UINT>{IDM_TRACK, IDM_COPY}));
    EXPECT_TRUE(Popups().empty());
}

TEST_F(MenuScenario, AMenuEmptiedWhileOpenIsSafe) {
    Start();
    A().emptyEditOnSelect = true;
    ClickBar(1);
    // Both points are worked out while the items still exist; after the next move the popup has
    // none.
    POINT copy = Item(0, 0), paste = Item(0, 1);
    sc.moveTo(copy.x, copy.y); // selecting it empties the popup
    ASSERT_EQ(GetMenuItemCount(Sub(1)), 0);
    // Runs the pointer, the arrow keys, a click and Enter against the emptied popup. Right and
    // Left leave Edit and come back, which opens it again with no items.
    sc.moveTo(paste.x, paste.y);
    sc.key(VK_DOWN);
    sc.key(VK_RIGHT);
    sc.key(VK_LEFT);
    sc.click(paste.x, paste.y);
    sc.key(VK_RETURN);
    EXPECT_TRUE(Commands().empty());
    sc.key(VK_ESCAPE);
    sc.key(VK_ESCAPE);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(MenuScenario, ASecondAltOrF10LeavesTheBar) {
    Start();
    HWND f = A().hwndFrame;
    // The casts give both keys one type, which a braced list in a range loop needs.
    for (uint16_t vk : {uint16_t(VK_MENU), uint16_t(VK_F10)}) {
        sc.key(vk);
        EXPECT_EQ(vst::user::MenuBarSelection(f), 0) << vk;
        sc.key(vk);
        EXPECT_EQ(vst::user::MenuBarSelection(f), -1) << vk;
        EXPECT_FALSE(vst::user::InMenuLoop()) << vk;
    }
    // Alt with a popup open closes everything at once.
    sc.key('F', vst::display::ModAlt);
    ASSERT_EQ(Popups().size(), 1u);
    // Alt ends the whole menu in one step, unlike Esc, which closes one level at a time.
    sc.key(VK_MENU);
    EXPECT_TRUE(Popups().empty());
    EXPECT_FALSE(vst::user::InMenuLoop());
    EXPECT_TRUE(Commands().empty());
}
