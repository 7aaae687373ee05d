// The help window driven as a user drives it: its button row (Contents, Search,
// Back, History) by the mouse and by the underlined letters, the History
// window, and the Search dialog's keyword field, lists and buttons.
#include "harness.h"
#include "menu_app.h"
#include "user/help/winhelp_internal.h"
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace menuapp;
using vst::test::Scenario;
namespace help = vst::user;

namespace {

// Contents links the three topics; "Grabbing" links "Printing"; "Saving" and
// "Printing" share the keyword "files".
const char kHelpText[] = ".TITLE Sample Help\n"
                         ".TOPIC Contents\n"
                         "Welcome.\n"
                         ".TOPIC Grabbing\n"
                         ".KEYWORDS screen; area\n"
                         "Grab the screen; then see @Printing@.\n"
                         ".TOPIC Saving\n"
                         ".KEYWORDS files; bitmap\n"
                         "Save a file.\n"
                         ".TOPIC Printing\n"
                         ".KEYWORDS files; printer\n"
                         "Print it.\n";

class HelpWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string path = sc.windowsDir() + "/sample.hlp";
        std::ofstream(path) << kHelpText;
        sc.start(TestWinMain, "", SW_SHOWNORMAL);
        A().helpPath = path;
        A().helpCommand = HELP_CONTENTS;
        sc.key(VK_F1);
        help_ = help::HelpWindow();
        ASSERT_TRUE(help_);
    }
    HWND Button(int id) { return GetDlgItem(help_, id); }
    void Click(int id) { sc.clickWindow(Button(id)); }
    size_t Topic() { return help::HelpCurrentTopic(); }
    // Follows the shown topic's link to `topic`.
    void Follow(size_t topic) {
        for (const auto& [rc, to] : help::HelpLinks())
            if (to == topic) {
                sc.click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
                return;
            }
        ADD_FAILURE() << "no link to topic " << topic;
    }
    // The Search dialog, opened with its button.
    HWND OpenSearch() {
        Click(help::kHelpSearch);
        HWND dlg = sc.activeDialog();
        EXPECT_TRUE(dlg) << "Search did not open";
        if (dlg) {
            EXPECT_EQ(sc.text(dlg), "Search");
        }
        return dlg;
    }
    std::string Selected(HWND dlg, int list) {
        char buf[128] = {};
        int i = int(SendDlgItemMessage(dlg, list, LB_GETCURSEL, 0, 0));
        if (i >= 0) SendDlgItemMessage(dlg, list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
        return buf;
    }
    // A list's rows are as high as its font (the system font here).
    int ItemHeight(HWND list) {
        HDC hdc = GetDC(list);
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        TEXTMETRIC tm{};
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(list, hdc);
        return tm.tmHeight;
    }
    std::vector<std::string> Items(HWND list) {
        std::vector<std::string> out;
        int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[128] = {};
            SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(buf));
            out.push_back(buf);
        }
        return out;
    }

    Scenario sc;
    HWND help_ = 0;
};

TEST_F(HelpWindow, TheRowSitsAboveTheTopicInItsOrder) {
    const char* texts[] = {"&Contents", "&Search", "&Back", "His&tory"};
    int ids[] = {help::kHelpContents, help::kHelpSearch, help::kHelpBack, help::kHelpHistory};
    int right = 0;
    for (int i = 0; i < 4; ++i) {
        HWND b = Button(ids[i]);
        ASSERT_TRUE(b) << texts[i];
        EXPECT_TRUE(IsWindowVisible(b));
        EXPECT_EQ(sc.text(b), texts[i]);
        RECT r = sc.screenRect(b);
        EXPECT_GE(r.left, right) << texts[i] << " overlaps the one before";
        EXPECT_LE(r.right, sc.clientScreenRect(help_).right) << texts[i] << " is cut off";
        EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN)) << texts[i] << " is off the screen";
        right = r.right;
        // Every link of the topic lies below the row.
        for (const auto& link : help::HelpLinks())
            EXPECT_GE(link.first.top, r.bottom);
    }
    EXPECT_FALSE(help::HelpLinks().empty());
    // The window cannot be made narrower than its row.
    MINMAXINFO mmi{};
    SendMessage(help_, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    EXPECT_GE(sc.screenRect(help_).left + mmi.ptMinTrackSize.x, right);
}

TEST_F(HelpWindow, ContentsAndBackFollowTheTopicsShown) {
    EXPECT_EQ(Topic(), 0u);
    EXPECT_FALSE(IsWindowEnabled(Button(help::kHelpBack))) << "nothing to go back to";
    Follow(1);
    EXPECT_EQ(Topic(), 1u);
    EXPECT_TRUE(IsWindowEnabled(Button(help::kHelpBack)));
    Follow(3);
    EXPECT_EQ(Topic(), 3u);
    Click(help::kHelpContents);
    EXPECT_EQ(Topic(), 0u);
    // Back retraces the way: Printing, Grabbing, the contents, then nothing.
    Click(help::kHelpBack);
    EXPECT_EQ(Topic(), 3u);
    Click(help::kHelpBack);
    EXPECT_EQ(Topic(), 1u);
    sc.key(VK_BACK); // Backspace is Back too
    EXPECT_EQ(Topic(), 0u);
    EXPECT_FALSE(IsWindowEnabled(Button(help::kHelpBack)));
    Click(help::kHelpBack); // grayed: nothing happens
    EXPECT_EQ(Topic(), 0u);
    // Contents on the contents adds nothing to go back to.
    Click(help::kHelpContents);
    EXPECT_FALSE(IsWindowEnabled(Button(help::kHelpBack)));
    // The buttons leave the keys with the topic.
    EXPECT_EQ(GetParent(GetFocus()), help_);
    EXPECT_NE(GetDlgCtrlID(GetFocus()), help::kHelpContents);
}

TEST_F(HelpWindow, HistoryListsTheVisitsAndGoesToTheChosenOne) {
    Follow(1);
    Follow(3);
    Click(help::kHelpBack);
    Click(help::kHelpHistory);
    HWND hist = help::HelpHistoryWindow();
    ASSERT_TRUE(hist);
    EXPECT_TRUE(IsWindowVisible(hist));
    EXPECT_EQ(sc.text(hist), "Help History");
    EXPECT_GE(sc.screenRect(hist).top, sc.screenRect(Button(help::kHelpHistory)).bottom)
        << "History covers the button row";
    HWND list = GetDlgItem(hist, help::kHistoryList);
    ASSERT_TRUE(list);
    // Every topic shown, the latest first, Back's visits among them.
    std::vector<std::string> want = {"Grabbing", "Printing", "Grabbing", "Contents"};
    EXPECT_EQ(Items(list), want);
    EXPECT_EQ(GetFocus(), list);
    // A double click on an entry goes there; the list follows at once.
    RECT r = sc.clientScreenRect(list);
    int itemH = ItemHeight(list);
    sc.doubleClick(r.left + 10, r.top + 3 * itemH + itemH / 2);
    EXPECT_EQ(Topic(), 0u);
    EXPECT_EQ(Items(list).front(), "Contents");
    // Enter goes to the selected entry; Esc closes History.
    SendMessage(list, LB_SETCURSEL, 2, 0); // Printing
    sc.key(VK_RETURN);
    EXPECT_EQ(Topic(), 3u);
    EXPECT_TRUE(IsWindowEnabled(Button(help::kHelpBack)));
    sc.key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(hist));
    EXPECT_EQ(help::HelpHistoryWindow(), 0);
    EXPECT_TRUE(IsWindow(help_));
    // History goes with the help window.
    Click(help::kHelpHistory);
    hist = help::HelpHistoryWindow();
    ASSERT_TRUE(hist);
    DestroyWindow(help_);
    sc.runUntilIdle();
    EXPECT_FALSE(IsWindow(hist));
}

TEST_F(HelpWindow, TheUnderlinedLettersPressTheButtons) {
    struct Case {
        uint32_t mods;
        const char* how;
    } cases[] = {{0, "the letter alone"}, {vst::display::ModAlt, "Alt and the letter"}};
    Follow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(Topic(), 1u);
        sc.key('C', c.mods);
        EXPECT_EQ(Topic(), 0u) << "Contents";
        sc.key('B', c.mods);
        EXPECT_EQ(Topic(), 1u) << "Back";
        sc.key('T', c.mods);
        HWND hist = help::HelpHistoryWindow();
        ASSERT_TRUE(hist) << "History";
        DestroyWindow(hist);
        sc.runUntilIdle();
        sc.key('S', c.mods);
        HWND dlg = sc.activeDialog();
        ASSERT_TRUE(dlg) << "Search";
        sc.key(VK_ESCAPE);
        EXPECT_EQ(sc.activeDialog(), HWND(0));
        EXPECT_TRUE(IsWindow(help_));
        EXPECT_EQ(Topic(), 1u) << "a cancelled Search goes nowhere";
    }
}

TEST_F(HelpWindow, SearchSelectsTheNearestKeywordAndGoesToItsTopic) {
    HWND dlg = OpenSearch();
    ASSERT_TRUE(dlg);
    HWND words = GetDlgItem(dlg, help::kSearchWords);
    // Every keyword and every title, once, in order without regard to case.
    std::vector<std::string> all = {"area",    "bitmap",   "Contents", "files", "Grabbing",
                                    "printer", "Printing", "Saving",   "screen"};
    EXPECT_EQ(Items(words), all);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, help::kSearchWord));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, help::kSearchGoTo)));
    // Each letter typed selects the nearest keyword.
    struct Step {
        const char* typed;
        const char* selected;
    } steps[] = {{"print", "printer"}, {"i", "Printing"}, {"x", "Saving"}};
    for (const Step& s : steps) {
        sc.type(s.typed);
        EXPECT_EQ(Selected(dlg, help::kSearchWords), s.selected) << "after " << s.typed;
    }
    // Past the last keyword the last stays selected.
    SetDlgItemText(dlg, help::kSearchWord, "zzz");
    sc.runUntilIdle();
    EXPECT_EQ(Selected(dlg, help::kSearchWords), "screen");
    // Picking in the list fills the field; Show Topics lists the topics that
    // carry the keyword and hands Enter to Go To.
    SendMessage(words, LB_SETCURSEL, 3, 0);
    SendMessage(dlg, WM_COMMAND, help::kSearchWords, MAKELONG(words, LBN_SELCHANGE));
    char field[64] = {};
    GetDlgItemText(dlg, help::kSearchWord, field, sizeof field);
    EXPECT_STREQ(field, "files");
    sc.pressDialogButton(dlg, help::kSearchShow);
    HWND topics = GetDlgItem(dlg, help::kSearchTopics);
    std::vector<std::string> carriers = {"Saving", "Printing"};
    EXPECT_EQ(Items(topics), carriers);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, help::kSearchGoTo)));
    EXPECT_EQ(GetFocus(), topics);
    sc.key(VK_DOWN);
    sc.key(VK_RETURN);
    EXPECT_EQ(sc.activeDialog(), HWND(0));
    EXPECT_EQ(Topic(), 3u);
    EXPECT_TRUE(IsWindowEnabled(Button(help::kHelpBack)));
    Click(help::kHelpBack);
    EXPECT_EQ(Topic(), 0u);
}

TEST_F(HelpWindow, SearchByTheKeyboardAloneAndItsCancel) {
    HWND dlg = OpenSearch();
    ASSERT_TRUE(dlg);
    // Typing a new word empties the topics shown for the last one.
    sc.type("scr");
    sc.key(VK_RETURN); // Show Topics
    EXPECT_EQ(Items(GetDlgItem(dlg, help::kSearchTopics)), std::vector<std::string>{"Grabbing"});
    sc.key('W', vst::display::ModAlt); // back to the field
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, help::kSearchWord));
    sc.type("x");
    EXPECT_TRUE(Items(GetDlgItem(dlg, help::kSearchTopics)).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, help::kSearchGoTo)));
    sc.pressDialogButton(dlg, IDCANCEL);
    EXPECT_EQ(sc.activeDialog(), HWND(0));
    EXPECT_EQ(Topic(), 0u);
    EXPECT_FALSE(IsWindowEnabled(Button(help::kHelpBack)));
    // A double click on a keyword shows its topics, on a topic goes there.
    dlg = OpenSearch();
    ASSERT_TRUE(dlg);
    HWND words = GetDlgItem(dlg, help::kSearchWords);
    SendMessage(words, LB_SETCURSEL, 0, 0); // "area"
    SendMessage(dlg, WM_COMMAND, help::kSearchWords, MAKELONG(words, LBN_DBLCLK));
    sc.runUntilIdle();
    HWND topics = GetDlgItem(dlg, help::kSearchTopics);
    ASSERT_EQ(Items(topics), std::vector<std::string>{"Grabbing"});
    RECT r = sc.clientScreenRect(topics);
    sc.doubleClick(r.left + 10, r.top + 5);
    EXPECT_EQ(sc.activeDialog(), HWND(0));
    EXPECT_EQ(Topic(), 1u);
}

} // namespace

namespace {

// HELP_KEY and HELP_PARTIALKEY, as a program asks them: one topic opens at
// once, anything else opens Search over the contents with the word typed.
TEST(HelpKeys, AKeywordOpensItsTopicOrSearch) {
    struct Case {
        UINT command;
        const char* word;
        long topic;                      // shown at once, -1 when Search opens
        const char* field;               // Search's field
        const char* selected;            // Search's keyword
        std::vector<std::string> topics; // listed by Show Topics
    } cases[] = {
        {HELP_KEY, "SCREEN", 1, "", "", {}},
        {HELP_KEY, "files", -1, "files", "files", {"Saving", "Printing"}},
        {HELP_KEY, "nothing", -1, "nothing", "printer", {}},
        {HELP_PARTIALKEY, "gr", -1, "gr", "Grabbing", {}},
        {HELP_PARTIALKEY, "", -1, "", "area", {}},
    };
    Scenario sc;
    std::string path = sc.windowsDir() + "/sample.hlp";
    std::ofstream(path) << kHelpText;
    sc.start(TestWinMain, "", SW_SHOWNORMAL);
    A().helpPath = path;
    // Each case from a closed help window.
    auto quit = [&] {
        A().helpCommand = HELP_QUIT;
        sc.key(VK_F1);
        EXPECT_EQ(help::HelpWindow(), HWND(0));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        A().helpCommand = c.command;
        A().helpData = LPARAM(c.word);
        sc.key(VK_F1);
        EXPECT_EQ(A().helpResult, TRUE);
        ASSERT_TRUE(help::HelpWindow());
        HWND dlg = sc.activeDialog();
        if (c.topic >= 0) {
            EXPECT_EQ(dlg, HWND(0));
            EXPECT_EQ(help::HelpCurrentTopic(), size_t(c.topic));
            quit();
            continue;
        }
        ASSERT_TRUE(dlg) << "no Search";
        EXPECT_EQ(help::HelpCurrentTopic(), 0u);
        char field[64] = {}, selected[64] = {};
        GetDlgItemText(dlg, help::kSearchWord, field, sizeof field);
        EXPECT_STREQ(field, c.field);
        int i = int(SendDlgItemMessage(dlg, help::kSearchWords, LB_GETCURSEL, 0, 0));
        SendDlgItemMessage(dlg, help::kSearchWords, LB_GETTEXT, WPARAM(i), LPARAM(selected));
        EXPECT_STREQ(selected, c.selected);
        HWND list = GetDlgItem(dlg, help::kSearchTopics);
        std::vector<std::string> topics;
        for (int k = 0; k < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++k) {
            char buf[64] = {};
            SendMessage(list, LB_GETTEXT, WPARAM(k), LPARAM(buf));
            topics.push_back(buf);
        }
        EXPECT_EQ(topics, c.topics);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, help::kSearchGoTo)) != 0, !c.topics.empty());
        sc.pressDialogButton(dlg, IDCANCEL);
        EXPECT_EQ(sc.activeDialog(), HWND(0));
        quit();
    }
}

} // namespace
