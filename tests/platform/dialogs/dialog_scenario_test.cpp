// Dialogs and their controls driven through real input on the headless display:
// opening and closing, focus, Tab and group order, mnemonics, radio groups, the
// edit control, list and combo boxes, the control library's classes.
#include "dlg_fixture.h"
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dlgtest;
using vst::test::Scenario;

namespace {

// Runs small dialog programs and drives them with keys and mouse input, then compares what the
// dialog procedures recorded with what was expected. A test puts a built template in g_tmpl and,
// where needed, sets g_init and g_initReturn. It then lets Scenario start one of the main
// functions, which opens the dialog on that template. The procedures share these globals with the
// test: they leave the window in g_dlg and their commands in g_log, while the modal main functions
// store the dialog's return value in g_result. So inputs must be set before the start, and
// g_result means something only after waitForExit.
std::vector<uint8_t> g_tmpl;
// -2 stands for "no dialog has returned yet". It differs from the ids the tests end with (IDOK is
// 1, IDCANCEL is 2) and from the -1 that DialogBoxIndirectParam gives when it can't make the
// dialog.
int g_result = -2;
std::vector<std::string> g_log;
HWND g_dlg = 0;
// What LogProc answers to WM_INITDIALOG. TRUE lets the dialog manager place the first focus; FALSE
// tells it that the procedure has already done so.
BOOL g_initReturn = TRUE;
// Extra set-up that LogProc runs inside WM_INITDIALOG, such as filling a list. It is a plain
// function pointer, so a lambda given to it can't capture anything.
void (*g_init)(HWND) = nullptr;
std::vector<std::string> g_scrolls;

// Every test starts with the procedures' globals as above, whichever test ran
// before it in the same process.
class FreshGlobals : public ::testing::EmptyTestEventListener {
    // gtest calls this before the body of a test, so whatever a test assigns to g_init or
    // g_initReturn comes later and stays in force. A new global that must not carry over from one
    // test to the next has to be added here.
    void OnTestStart(const ::testing::TestInfo&) override {
        g_tmpl.clear();
        g_result = -2;
        g_log.clear();
        g_dlg = 0;
        g_initReturn = TRUE;
        g_init = nullptr;
        g_scrolls.clear();
    }
};
// The initializer runs for its side effect: as a namespace-scope variable it is set before main
// gets to run the tests, so the listener is in place for the first of them without any code in
// main.
const bool g_freshGlobals = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshGlobals); // gtest owns it
    return true;
}();

// The procedure behind the dialogs here; the others handle a message or two themselves and pass
// the rest on to it. It answers TRUE to each WM_COMMAND, be it a button press or a notification
// from an edit or list, so all of these land in g_log in the order they came.
BOOL CALLBACK LogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        g_dlg = dlg;
        // Runs before the procedure returns, so items, text limits and focus are in place before
        // the dialog manager acts on the return value.
        if (g_init) g_init(dlg);
        return g_initReturn;
    case WM_COMMAND:
        // In the 16-bit message layout wParam is the control's id and the high word of lParam the
        // notification code, with the control's window in the low word. Logging comes before
        // EndDialog, so the closing command is in the log too.
        g_log.push_back(Cmd(wParam, HIWORD(lParam)));
        // The id itself becomes the dialog's result: pressing OK makes DialogBoxIndirectParam
        // return 1, and Cancel makes it return 2.
        if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dlg, wParam);
        return TRUE;
    default: return FALSE;
    }
}

int DialogMain(uint16_t inst, uint16_t, char*, int) {
    // Stays in the modal loop until LogProc calls EndDialog, so g_result is written just before
    // the program ends.
    g_result = DialogBoxIndirectParam(inst, g_tmpl.data(), 0, LogProc, 0);
    return 0;
}

// The BN_CLICKED commands of the log.
std::vector<std::string> Clicks() {
    // BN_CLICKED is 0, so a click is an entry ending in ":0", such as "12:0". The colon is part of
    // the comparison, which keeps out a code that merely has 0 as its last digit.
    std::vector<std::string> v;
    for (const std::string& c : g_log)
        if (c.size() > 2 && c.compare(c.size() - 2, 2, ":0") == 0) v.push_back(c);
    return v;
}

// Stores the template before starting, because DialogMain reads g_tmpl as soon as it runs. The
// function must return void for the ASSERT macros to compile, and a failed one leaves only this
// function, not the test that called it.
void Start(Scenario& s, const DialogTemplate& t) {
    g_tmpl = vst::user::BuildDialogTemplate(t);
    s.start(DialogMain);
    ASSERT_TRUE(s.activeDialog());
    ASSERT_EQ(s.activeDialog(), g_dlg);
}

// The usual two-button dialog. Tab order is the order of the Add calls, and the label has no
// WS_TABSTOP, so the edit with id 10 is the first stop and gets the first focus. Tests rely on the
// walk 10, OK, Cancel and back to 10.
DialogTemplate OkCancel() {
    DialogTemplate t = Dialog("Test", 160, 80);
    Add(t, "static", "&Name:", -1, SS_LEFT, 6, 8, 30, 10);
    Add(t, "edit", "", 10, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 80, 12);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 20, 56, 50, 14);
    Add(t, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 90, 56, 50, 14);
    return t;
}

enum class Close { Enter, Esc, ClickOk, ClickCancel, CloseBox, AltF4 };
struct CloseCase {
    const char* name;
    Close how;
    // Expected both as the dialog's return value and as the id of a logged BN_CLICKED command.
    int result;
};

class DialogCloses : public ::testing::TestWithParam<CloseCase> {};

// Each way of closing must reach the procedure as a click command, even where no button was
// touched: Esc, the close box and Alt+F4 have to arrive as IDCANCEL with BN_CLICKED, and Enter as
// IDOK. The result alone would not show that the procedure was asked.
TEST_P(DialogCloses, WithTheRightResult) {
    Scenario s;
    Start(s, OkCancel());
    HWND dlg = s.activeDialog();
    switch (GetParam().how) {
    case Close::Enter: s.key(VK_RETURN); break;
    case Close::Esc: s.key(VK_ESCAPE); break;
    case Close::ClickOk: s.clickWindow(GetDlgItem(dlg, IDOK)); break;
    case Close::ClickCancel: s.clickWindow(GetDlgItem(dlg, IDCANCEL)); break;
    case Close::CloseBox: s.closeRequest(dlg); break;
    case Close::AltF4: s.key(VK_F4, vst::display::ModAlt); break;
    }
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, GetParam().result);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), Cmd(GetParam().result, BN_CLICKED)),
              g_log.end());
    EXPECT_TRUE(s.ledger().details.empty()) << ::testing::PrintToString(s.ledger().details);
}

// The last argument turns the case's name into the end of the test's name, as in
// DialogCloses.WithTheRightResult/Enter. gtest wants these names unique and made of letters and
// digits, so a new case needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogCloses,
                         ::testing::Values(CloseCase{"Enter", Close::Enter, IDOK},
                                           CloseCase{"Esc", Close::Esc, IDCANCEL},
                                           CloseCase{"ClickOk", Close::ClickOk, IDOK},
                                           CloseCase{"ClickCancel", Close::ClickCancel, IDCANCEL},
                                           CloseCase{"CloseBox", Close::CloseBox, IDCANCEL},
                                           CloseCase{"AltF4", Close::AltF4, IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

LPARAM g_initParam = 0;
// Keeps the creation parameter, which LogProc ignores, and leaves the rest to LogProc. The test
// expects the 42 given at creation to come through here.
BOOL CALLBACK ModelessProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) g_initParam = lParam;
    return LogProc(dlg, msg, wParam, lParam);
}

// A modeless dialog runs in the program's own loop, through IsDialogMessage,
// until its procedure ends it (which hides it); then the program destroys it.
int ModelessMain(uint16_t inst, uint16_t, char*, int) {
    // Returns as soon as the dialog exists, unlike the modal call, so the program has to pump
    // messages itself. A failed creation gives exit code 1, which the test tells apart from 0.
    HWND dlg = CreateDialogIndirectParam(inst, g_tmpl.data(), 0, ModelessProc, 42);
    if (!dlg) return 1;
    MSG m;
    // Visibility is asked first, so once EndDialog has hidden the window the loop stops instead of
    // waiting in GetMessage for another message. It also means the dialog must be visible from the
    // start, or the loop would end before its first message.
    while (IsWindowVisible(dlg) && GetMessage(&m, 0, 0, 0))
        if (!IsDialogMessage(dlg, &m)) {
            // Reached only for messages IsDialogMessage did not take. One it has taken is already
            // translated and dispatched, and passing it on again would handle it twice.
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    // EndDialog does not destroy a modeless dialog, so the window is still there and belongs to
    // the program to remove.
    DestroyWindow(dlg);
    return 0;
}

TEST(Dialogs, AModelessDialogFromATemplateInMemoryRunsInTheProgramsLoop) {
    Scenario s;
    DialogTemplate t = OkCancel();
    // A modal dialog is shown by the call that runs it, but a modeless one appears by itself only
    // with this style. ModelessMain's loop depends on it.
    t.style |= WS_VISIBLE;
    g_tmpl = vst::user::BuildDialogTemplate(t);
    s.start(ModelessMain);
    ASSERT_TRUE(g_dlg);
    EXPECT_EQ(g_initParam, 42);
    EXPECT_TRUE(IsWindowVisible(g_dlg));
    EXPECT_EQ(GetFocus(), GetDlgItem(g_dlg, 10));
    s.type("ab");
    char text[8] = {};
    GetDlgItemText(g_dlg, 10, text, sizeof text);
    EXPECT_STREQ(text, "ab");
    // Esc becomes IDCANCEL only because the loop hands the key to IsDialogMessage, so this covers
    // that path as well as the closing.
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitCode(), 0);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), Cmd(IDCANCEL, BN_CLICKED)), g_log.end());
    EXPECT_TRUE(s.ledger().details.empty()) << ::testing::PrintToString(s.ledger().details);
}

TEST(Dialogs, FocusStartsOnTheFirstTabStopUnlessTheProcedureSetsIt) {
    {
        Scenario s;
        Start(s, OkCancel());
        EXPECT_EQ(GetFocus(), GetDlgItem(g_dlg, 10));
        // Enter with the focus in the edit presses the default button.
        s.key(VK_RETURN);
        ASSERT_TRUE(s.waitForExit());
        EXPECT_EQ(g_result, IDOK);
    }
}

TEST(Dialogs, AProcedureReturningFalseKeepsItsOwnFocus) {
    Scenario s;
    // FALSE is needed together with the SetFocus in g_init. With TRUE the dialog manager would
    // move the focus to the first tab stop, the edit.
    g_initReturn = FALSE;
    g_init = [](HWND dlg) { SetFocus(GetDlgItem(dlg, IDCANCEL)); };
    Start(s, OkCancel());
    EXPECT_EQ(GetFocus(), GetDlgItem(g_dlg, IDCANCEL));
    // Enter on a push button presses that button, not the default one.
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, IDCANCEL);
}

TEST(Dialogs, DefaultButtonFollowsTheFocusedPushButton) {
    Scenario s;
    Start(s, OkCancel());
    HWND ok = GetDlgItem(g_dlg, IDOK), cancel = GetDlgItem(g_dlg, IDCANCEL);
    // The low four bits of a button's style hold its kind, so the mask drops WS_TABSTOP, WS_GROUP
    // and the other flags before comparing.
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    // DM_GETDEFID answers with the id in the low word and a marker that there is a default button
    // in the high word, hence LOWORD.
    EXPECT_EQ(LOWORD(SendMessage(g_dlg, DM_GETDEFID, 0, 0)), IDOK);
    // Two steps: from the edit to OK, then to Cancel. The default look must move to Cancel and
    // leave OK, so that one button at a time shows what Enter will press.
    s.key(VK_TAB);
    s.key(VK_TAB);
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
    s.key(VK_TAB); // back to the edit: OK is the default again
    EXPECT_EQ(GetFocus(), GetDlgItem(g_dlg, 10));
    EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(cancel, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

// A dialog with a radio group. The group runs from the control with WS_GROUP up to the next one
// that has it, so ids 12, 13 and 14 belong together and OK starts a new group. Only 12 carries
// WS_TABSTOP, which makes the group one stop for Tab, with the arrow keys moving inside it.
DialogTemplate Form() {
    DialogTemplate t = Dialog("Form", 200, 120);
    Add(t, "static", "&Name:", -1, SS_LEFT, 6, 8, 30, 10);
    Add(t, "edit", "", 10, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 80, 12);
    Add(t, "button", "&Check", 11, BS_AUTOCHECKBOX | WS_TABSTOP, 6, 24, 60, 12);
    Add(t, "button", "Colours", -1, BS_GROUPBOX, 4, 40, 120, 50);
    Add(t, "button", "&Red", 12, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 10, 50, 60, 10);
    Add(t, "button", "&Green", 13, BS_AUTORADIOBUTTON, 10, 62, 60, 10);
    Add(t, "button", "&Blue", 14, BS_AUTORADIOBUTTON, 10, 74, 60, 10);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 6, 50, 14);
    Add(t, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 24, 50, 14);
    return t;
}

TEST(Dialogs, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
    Scenario s;
    Start(s, Form());
    // 13 and 14 are left out because they have no tab stop. The second 10 checks the wrap from
    // Cancel to the start, and the Tab sent after that check is why the focus is on 11 once the
    // loop ends.
    const int order[] = {10, 11, 12, IDOK, IDCANCEL, 10};
    for (int id : order) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
        s.key(VK_TAB);
    }
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11);
    s.key(VK_TAB, vst::display::ModShift);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 10);
    s.key(VK_TAB, vst::display::ModShift);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
    // A disabled control is passed over.
    EnableWindow(GetDlgItem(g_dlg, 11), FALSE);
    // From Cancel the first Tab wraps to 10 and the second would reach 11, but that one is
    // disabled, so the focus lands on 12.
    s.key(VK_TAB);
    s.key(VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 12);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Dialogs, MnemonicsPressControlsOrFocusTheOneAfterTheirLabel) {
    Scenario s;
    Start(s, Form());
    HWND dlg = g_dlg;
    // Typing in the edit is text, not mnemonics.
    s.type("cg");
    EXPECT_EQ(vst::user::WindowText(GetDlgItem(dlg, 10)), "cg");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), 0u);
    // Alt+letter works from anywhere.
    s.key('C', vst::display::ModAlt);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), 1u);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 11));
    // A plain letter works where the focus takes no characters.
    s.type("g");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 1u);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 13));
    // A label's mnemonic moves to the control after it.
    s.type("n");
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
    // EM_GETSEL packs the start of the selection in the low word and its end in the high word. 0
    // and 2 mean that all of "cg" is selected, as it is when the keyboard brings the focus into an
    // edit.
    EXPECT_EQ(LOWORD(SendDlgItemMessage(dlg, 10, EM_GETSEL, 0, 0)), 0);
    EXPECT_EQ(HIWORD(SendDlgItemMessage(dlg, 10, EM_GETSEL, 0, 0)), 2);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), Cmd(13, BN_CLICKED)), g_log.end());
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Dialogs, AutoRadioButtonsCheckThemselvesAndClearTheirGroup) {
    Scenario s;
    Start(s, Form());
    HWND dlg = g_dlg;
    s.clickWindow(GetDlgItem(dlg, 12));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12), 1u);
    s.clickWindow(GetDlgItem(dlg, 14));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 14), 1u);
    // Exactly one click command for each mouse click: clearing button 12 when 14 is chosen must
    // not report anything for 12.
    EXPECT_EQ(Clicks(), (std::vector<std::string>{Cmd(12, BN_CLICKED), Cmd(14, BN_CLICKED)}));
    // The check box outside the group is left alone.
    CheckDlgButton(dlg, 11, 1);
    s.clickWindow(GetDlgItem(dlg, 13));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), 1u);
    // Arrows move through the group and check as they go; they wrap.
    s.key(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 14));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 14), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 0u);
    s.key(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 12));
    // A disabled button ignores the mouse and is skipped by the arrows.
    EnableWindow(GetDlgItem(dlg, 13), FALSE);
    s.clickWindow(GetDlgItem(dlg, 13));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 0u);
    // The focus is on 12 here; with 13 disabled the next button that can take it is 14.
    s.key(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 14));
    EnableWindow(GetDlgItem(dlg, 13), TRUE);
    s.clickWindow(GetDlgItem(dlg, 13));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 1u);
    // CheckRadioButton sets one and clears the rest.
    CheckRadioButton(dlg, 12, 14, 14);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12) + IsDlgButtonChecked(dlg, 13) +
                  IsDlgButtonChecked(dlg, 14),
              1u);
    // Tab into the group lands on its checked button.
    SetFocus(GetDlgItem(dlg, 11));
    // The template gives the tab stop to 12, yet the focus must go to 14, the one CheckRadioButton
    // has just checked.
    s.key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 14));
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Dialogs, PushButtonPressTracksTheMouseAndTheSpaceBar) {
    Scenario s;
    Start(s, Form());
    HWND ok = GetDlgItem(g_dlg, IDOK);
    RECT rc = s.screenRect(ok);
    s.moveTo((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    s.press();
    // The value 4 in the BM_GETSTATE answer is the pressed look, which is separate from the check
    // state in the low bits.
    EXPECT_TRUE(SendMessage(ok, BM_GETSTATE, 0, 0) & 4);
    s.moveTo(rc.right + 40, rc.bottom + 40); // leaving the button releases the look
    EXPECT_FALSE(SendMessage(ok, BM_GETSTATE, 0, 0) & 4);
    // The mouse goes up outside the button, so no click may be reported. If one were, LogProc
    // would end the dialog, which is why the test also asks whether the program is still running.
    s.release();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), Cmd(IDOK, BN_CLICKED)), 0); // released outside
    EXPECT_TRUE(s.running());
    // Space on the focused check box toggles it.
    s.clickWindow(GetDlgItem(g_dlg, 11));
    EXPECT_EQ(IsDlgButtonChecked(g_dlg, 11), 1u);
    s.key(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(g_dlg, 11), 0u);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Dialogs, ItemTextAndNumbers) {
    Scenario s;
    Start(s, Form());
    HWND dlg = g_dlg;
    SetDlgItemInt(dlg, 10, 1234, FALSE);
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(dlg, 10, &ok, FALSE), 1234u);
    EXPECT_TRUE(ok);
    // As a 16-bit number -12 is 65524. The TRUE argument makes the call treat it as signed and
    // write "-12", and the int16_t cast below turns the value read back into -12 in the same way.
    SetDlgItemInt(dlg, 10, UINT(-12), TRUE);
    EXPECT_EQ(vst::user::WindowText(GetDlgItem(dlg, 10)), "-12");
    EXPECT_EQ(int16_t(GetDlgItemInt(dlg, 10, &ok, TRUE)), -12);
    SetDlgItemText(dlg, 10, "12x");
    GetDlgItemInt(dlg, 10, &ok, FALSE);
    EXPECT_FALSE(ok);
    // 70000 is more than the 65535 a 16-bit unsigned result can hold, so it must be reported as a
    // failure and not cut down to some other number.
    SetDlgItemText(dlg, 10, "70000");
    GetDlgItemInt(dlg, 10, &ok, FALSE);
    EXPECT_FALSE(ok);
    // Room for three characters and the terminator: "abcdef" comes back as "abc", and the returned
    // 3 does not count the terminator. The later call for id 999, which the dialog doesn't have,
    // must empty the buffer and not leave "abc" in it.
    char buf[4];
    SetDlgItemText(dlg, 10, "abcdef");
    EXPECT_EQ(GetDlgItemText(dlg, 10, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(GetDlgItemText(dlg, 999, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    RECT rc;
    // Horizontal dialog units are quarters of the base width and vertical ones eighths of the base
    // height. So left 4 maps to 4 * baseX / 4 = baseX, top 8 to baseY, and bottom 16 to 2 * baseY.
    SetRect(&rc, 4, 8, 8, 16);
    MapDialogRect(dlg, &rc);
    vst::user::DialogState* st = vst::user::DialogOf(dlg);
    ASSERT_TRUE(st);
    EXPECT_EQ(rc.left, st->baseX);
    EXPECT_EQ(rc.top, st->baseY);
    EXPECT_EQ(rc.bottom, 2 * st->baseY);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Edit, TypingEditingAndSelection) {
    Scenario s;
    // Set before any typing. "hello world" has 11 characters and fits under the limit of 12, so
    // the limit plays no part until the long text further down.
    g_init = [](HWND dlg) { SendDlgItemMessage(dlg, 10, EM_LIMITTEXT, 12, 0); };
    Start(s, OkCancel());
    HWND e = GetDlgItem(g_dlg, 10);
    s.type("hello world");
    EXPECT_EQ(vst::user::WindowText(e), "hello world");
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    s.key(VK_BACK);
    EXPECT_EQ(vst::user::WindowText(e), "hello worl");
    s.key(VK_HOME);
    s.key(VK_DELETE);
    EXPECT_EQ(vst::user::WindowText(e), "ello worl");
    // After Home and Delete the caret is at 0, so two steps select "el", reported as 0 to 2.
    // Typing J replaces them, which turns "ello worl" into "Jlo worl".
    s.key(VK_RIGHT, vst::display::ModShift);
    s.key(VK_RIGHT, vst::display::ModShift);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 2));
    s.type("J");
    EXPECT_EQ(vst::user::WindowText(e), "Jlo worl");
    s.key(VK_END, vst::display::ModShift);
    s.key(VK_BACK);
    EXPECT_EQ(vst::user::WindowText(e), "J");
    // The limit holds for typing.
    s.type("0123456789abc");
    EXPECT_EQ(vst::user::WindowText(e), "J0123456789a");
    // EM_SETSEL and EM_REPLACESEL.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(1, 11));
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("-"));
    EXPECT_EQ(vst::user::WindowText(e), "J-a");
    int changes = 0;
    for (const std::string& c : g_log)
        changes += c == Cmd(10, EN_CHANGE);
    // A lower bound is enough here: it shows that editing keeps notifying the parent without
    // fixing how many notifications each step sends.
    EXPECT_GT(changes, 5);
    // WM_SETTEXT clears the modified flag.
    SetWindowText(e, "new");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(GetWindowTextLength(e), 3);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(Edit, MouseSelectsAndPlacesTheCaret) {
    Scenario s;
    g_init = [](HWND dlg) { SetDlgItemText(dlg, 10, "abcdefgh"); };
    Start(s, OkCancel());
    HWND e = GetDlgItem(g_dlg, 10);
    RECT rc = s.clientScreenRect(e);
    int y = (rc.top + rc.bottom) / 2;
    // Starts just inside the left edge and ends near the right one, beyond the eighth letter, so
    // the selection must stop at the end of the text: 0 to 8.
    s.drag(rc.left + 1, y, rc.right - 2, y);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 8));
    s.click(rc.left + 1, y);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 0));
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

// The list comes first among the tab stops, so it has the focus when the dialog opens. The caller
// chooses sorting and notification through listStyle.
DialogTemplate WithList(DWORD listStyle) {
    DialogTemplate t = Dialog("List", 160, 100);
    Add(t, "listbox", "", 20, listStyle | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 6, 6, 80, 60);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 6, 50, 14);
    Add(t, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 24, 50, 14);
    return t;
}

// Mixed case and two words with the same beginning, so that sorting and searching can be checked
// for ignoring case. The order here is the one an unsorted list must keep.
void FillFruit(HWND dlg) {
    for (const char* s : {"banana", "Apple", "cherry", "apple2", "Date"})
        SendDlgItemMessage(dlg, 20, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}

std::vector<std::string> Items(HWND list) {
    std::vector<std::string> v;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is not told the size of the buffer, so items read through here must stay
        // shorter than 64 characters.
        char buf[64];
        SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        v.push_back(buf);
    }
    return v;
}

TEST(ListBox, SortsWithoutRegardToCaseAndNotifiesClicks) {
    Scenario s;
    g_init = FillFruit;
    Start(s, WithList(LBS_SORT | LBS_NOTIFY));
    HWND list = GetDlgItem(g_dlg, 20);
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"Apple", "apple2", "banana", "cherry", "Date"}));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    POINT p = ListItemPoint(s, list, 2);
    s.click(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    // The log still holds everything since the dialog opened. The list got the focus at that time,
    // so the click itself adds just the selection change.
    EXPECT_EQ(g_log, (std::vector<std::string>{Cmd(20, LBN_SETFOCUS), Cmd(20, LBN_SELCHANGE)}));
    g_log.clear();
    p = ListItemPoint(s, list, 0);
    s.doubleClick(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), Cmd(20, LBN_DBLCLK));
    g_log.clear();
    s.key(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // Moves from item 1 to "Date" at index 4, the only item that begins with d in either case.
    // Together with the Down key that makes two selection changes in the log.
    s.type("d");
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(g_log.size(), 2u);
    // Programmatic selection says nothing.
    g_log.clear();
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
    EXPECT_TRUE(g_log.empty());
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(ListBox, MessagesFindDeleteAndItemData) {
    Scenario s;
    g_init = FillFruit;
    // No LBS_SORT and no LBS_NOTIFY: items keep their places and the parent hears nothing, not
    // even about the focus, so g_log must still be empty near the end.
    Start(s, WithList(0));
    HWND list = GetDlgItem(g_dlg, 20);
    // Unsorted: insertion order; LB_INSERTSTRING at a place.
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{"banana", "Apple", "cherry", "apple2", "Date"}));
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("fig")), 1);
    // The list is now banana, fig, Apple, cherry, apple2, Date. A start of -1 searches from the
    // top and finds Apple at 2. A start of 2 begins after that item, so the next search gives
    // apple2 at 4.
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("APP")), 2);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("app")), 4);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("zz")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("ch")), 3);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 3, 0), 6);
    // A value that uses both 16-bit halves, so losing one would show. It is read again after the
    // deletion, at index 2, to check that the data moves with its item.
    SendMessage(list, LB_SETITEMDATA, 3, 0x12345678);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), 0x12345678);
    // The answer is the number of items left: six less one.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2); // the selection moved with its item
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 0x12345678);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 7, 0), LB_ERR);
    // Clicks without LBS_NOTIFY select but say nothing.
    POINT p = ListItemPoint(s, list, 0);
    s.click(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(g_log.empty());
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(ListBox, ScrollsWhenTheItemsDoNotFit) {
    Scenario s;
    g_init = [](HWND dlg) {
        for (int i = 0; i < 40; ++i) {
            char buf[16];
            wsprintf(buf, "item %02d", i);
            SendDlgItemMessage(dlg, 20, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buf));
        }
    };
    Start(s, WithList(LBS_NOTIFY));
    HWND list = GetDlgItem(g_dlg, 20);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    s.clickWindow(list);
    s.key(VK_END);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 39);
    int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    int minPos = 0, maxPos = 0;
    GetScrollRange(list, SB_VERT, &minPos, &maxPos);
    // The range ends at the highest index that can be the top row, not at the last item. With ten
    // rows in view, say, 40 items would give a range up to 30, and End would scroll to that place.
    EXPECT_EQ(maxPos, top); // the last page shows the last item
    EXPECT_EQ(GetScrollPos(list, SB_VERT), top);
    s.key(VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

// For a combo box the template's height of 60 takes in the dropped list. The closed control is
// only as high as its field, which the mouse test checks.
DialogTemplate WithCombo(DWORD style) {
    DialogTemplate t = Dialog("Combo", 160, 100);
    Add(t, "combobox", "", 30, style | WS_VSCROLL | WS_TABSTOP, 6, 6, 80, 60);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 6, 50, 14);
    Add(t, "button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 100, 24, 50, 14);
    return t;
}

void FillNumbers(HWND dlg) {
    for (const char* s : {"one", "two", "three"})
        SendDlgItemMessage(dlg, 30, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dlg, 30, CB_SETCURSEL, 0, 0);
}

// Finds the dropped list of a combo box. It is a top-level window, so list boxes placed in a
// dialog, which are children, are passed over. It returns 0 while the list is closed, so tests use
// it both to ask whether the list is open and to get its window.
HWND VisibleList(const Scenario& s) {
    for (HWND h : s.findAll("listbox"))
        if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD) && IsWindowVisible(h)) return h;
    return 0;
}

TEST(ComboBox, DropDownListChoosesWithTheMouse) {
    Scenario s;
    g_init = FillNumbers;
    Start(s, WithCombo(CBS_DROPDOWNLIST));
    HWND combo = GetDlgItem(g_dlg, 30);
    EXPECT_EQ(vst::user::WindowText(combo), "one");
    EXPECT_FALSE(VisibleList(s));
    RECT closed = s.screenRect(combo);
    EXPECT_LT(closed.bottom - closed.top, 40); // the field only, not the list's height
    s.clickWindow(combo);
    HWND list = VisibleList(s);
    ASSERT_TRUE(list);
    RECT lr = s.screenRect(list);
    // The list hangs below the field; the 1 allows their borders to share a row of pixels.
    EXPECT_GE(lr.top, closed.bottom - 1);
    POINT p = ListItemPoint(s, list, 2);
    s.click(p.x, p.y);
    EXPECT_FALSE(VisibleList(s));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(vst::user::WindowText(combo), "three");
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back(), Cmd(30, CBN_SELCHANGE));
    // A click outside the dropped list closes it and changes nothing.
    s.clickWindow(combo);
    ASSERT_TRUE(VisibleList(s));
    RECT dr = s.screenRect(g_dlg);
    // The lower right corner of the dialog is free of controls, as the buttons end well above it,
    // so this click can do nothing but close the list.
    s.click(dr.right - 4, dr.bottom - 4);
    EXPECT_FALSE(VisibleList(s));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(s.running());
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(ComboBox, KeyboardMovesTheSelectionAndEscClosesOnlyTheList) {
    Scenario s;
    g_init = FillNumbers;
    Start(s, WithCombo(CBS_DROPDOWNLIST));
    HWND combo = GetDlgItem(g_dlg, 30);
    EXPECT_EQ(GetFocus(), combo);
    s.key(VK_DOWN);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(g_log.back(), Cmd(30, CBN_SELCHANGE));
    // Both "two" and "three" begin with t. The selection is on "two" at 1, and the search goes on
    // from there to "three" at 2.
    s.type("t");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    s.key(VK_F4);
    ASSERT_TRUE(VisibleList(s));
    // With the list open the arrow still changes the selection, from 2 to 1. Esc then has to be
    // used up by the list, or the dialog would end with IDCANCEL and the Enter below would have
    // nothing to close.
    s.key(VK_UP);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    s.key(VK_ESCAPE);
    EXPECT_FALSE(VisibleList(s));
    EXPECT_TRUE(s.running()); // Esc closed the list, not the dialog
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, IDOK);
}

TEST(ComboBox, DropDownHasAnEditField) {
    Scenario s;
    g_init = FillNumbers;
    Start(s, WithCombo(CBS_DROPDOWN));
    HWND combo = GetDlgItem(g_dlg, 30);
    EXPECT_EQ(vst::user::WindowText(combo), "one");
    s.type("x");
    char buf[32];
    GetDlgItemText(g_dlg, 30, buf, sizeof buf);
    EXPECT_STREQ(buf, "x"); // the text was selected and got replaced
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), Cmd(30, CBN_EDITCHANGE)), g_log.end());
    s.key(VK_DOWN);
    GetDlgItemText(g_dlg, 30, buf, sizeof buf);
    EXPECT_STREQ(buf, "two");
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, IDOK);
}

// The control library: its classes in a template and its two ordinals.
DialogTemplate LibraryDialog() {
    DialogTemplate t = Dialog("Library", 200, 110, "CPDialog");
    Add(t, "CPStatic", "&Label", -1, 0, 6, 6, 60, 10);
    Add(t, "edit", "", 10, WS_BORDER | WS_TABSTOP, 70, 6, 60, 12);
    // The frame stands before the radio buttons and its area covers theirs, so the test can check
    // that clicks still get to them. It has its own WS_GROUP and tab stop, which keeps it out of
    // the radio group that starts at 102.
    Add(t, "CPCanvas", "&Frame", 110, 0x0002 | WS_GROUP | WS_TABSTOP, 4, 24, 120, 60);
    Add(t, "CPStatic", "Types:", -1, 0, 10, 34, 60, 10);
    Add(t, "CPRadioButton", "&One", 102, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 46, 60,
        10);
    Add(t, "CPRadioButton", "&Two", 103, BS_AUTORADIOBUTTON, 10, 58, 60, 10);
    Add(t, "CPRadioButton", "T&hree", 104, BS_AUTORADIOBUTTON, 10, 70, 60, 10);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 140, 6, 50, 14);
    Add(t, "button", "&Focus", 101, BS_PUSHBUTTON | WS_TABSTOP, 140, 24, 50, 14);
    return t;
}

// Takes the Focus button's command for itself, so id 101 never appears in g_log. Other messages go
// to LogProc, which records them and ends the dialog.
BOOL CALLBACK LibraryProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == 101) {
        SetFocus(GetDlgItem(dlg, 110));
        return TRUE;
    }
    return LogProc(dlg, msg, wParam, lParam);
}

int LibraryMain(uint16_t inst, uint16_t, char*, int) {
    HMODULE lib = GetModuleHandle("VSTCNTRL");
    // The two entry points are looked up by number: MAKEINTRESOURCE puts the ordinal where a name
    // would be. The library must be started before the dialog is made, since the template uses its
    // window classes, and ended only after the dialog is gone.
    FARPROC start = lib ? GetProcAddress(lib, MAKEINTRESOURCE(20)) : nullptr;
    FARPROC end = lib ? GetProcAddress(lib, MAKEINTRESOURCE(21)) : nullptr;
    if (!start || !end) return 1;
    start();
    g_result = DialogBoxIndirectParam(inst, g_tmpl.data(), 0, LibraryProc, 0);
    end();
    // The exit code tells the outcomes apart: 1 when the library or an ordinal is not found, 2
    // when the library still runs after its end call, 0 when all went well.
    return vst::user::ControlLibraryRunning() ? 2 : 0;
}

TEST(ControlLibrary, ClassesBehaveAsTheStandardOnes) {
    Scenario s;
    // Does by hand what Start does, because the program here is LibraryMain and not DialogMain.
    g_tmpl = vst::user::BuildDialogTemplate(LibraryDialog());
    s.start(LibraryMain);
    ASSERT_TRUE(g_dlg);
    HWND dlg = g_dlg;
    EXPECT_TRUE(vst::user::ControlLibraryRunning());
    EXPECT_TRUE(vst::user::DialogOf(dlg));
    // The radio buttons check themselves and clear their group.
    s.clickWindow(GetDlgItem(dlg, 103));
    EXPECT_EQ(SendDlgItemMessage(dlg, 103, BM_GETCHECK, 0, 0), 1);
    s.clickWindow(GetDlgItem(dlg, 104));
    EXPECT_EQ(SendDlgItemMessage(dlg, 103, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, 104, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(Clicks(), (std::vector<std::string>{Cmd(103, BN_CLICKED), Cmd(104, BN_CLICKED)}));
    SendDlgItemMessage(dlg, 102, BM_SETCHECK, 1, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, 102, BM_GETCHECK, 0, 0), 1);
    EnableWindow(GetDlgItem(dlg, 103), FALSE);
    s.clickWindow(GetDlgItem(dlg, 103));
    EXPECT_EQ(SendDlgItemMessage(dlg, 103, BM_GETCHECK, 0, 0), 0);
    // A click through the frame reaches the radio button on it.
    s.clickWindow(GetDlgItem(dlg, 102));
    EXPECT_EQ(SendDlgItemMessage(dlg, 104, BM_GETCHECK, 0, 0), 0);
    // The frame takes the focus, and Tab goes on from it.
    s.clickWindow(GetDlgItem(dlg, 101));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 110));
    s.key(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 102));
    // The label's mnemonic moves to the edit after it; the static keeps new text.
    s.key('L', vst::display::ModAlt);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, IDOK);
    EXPECT_EQ(s.exitCode(), 0); // ordinal 21 ended the library
}

} // namespace

namespace {

// Controls of other kinds: an icon static from the program's resources, the
// scroll-bar control, LB_DIR.
DialogTemplate Assorted() {
    DialogTemplate t = Dialog("Assorted", 200, 120);
    // For an SS_ICON static the text is the name of the icon resource, not words to show. The 10
    // by 10 size is only a placeholder, as the control takes on the icon's size.
    Add(t, "static", "Vistrel", 40, SS_ICON, 6, 6, 10, 10);
    Add(t, "scrollbar", "", 42, SBS_VERT | WS_TABSTOP, 170, 6, 10, 80);
    Add(t, "listbox", "", 43, WS_BORDER | WS_VSCROLL | LBS_SORT, 40, 40, 100, 60);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 6, 100, 40, 14);
    return t;
}

BOOL CALLBACK AssortedProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VSCROLL) {
        // For a scroll-bar control the high word of lParam is its window, which the log entry
        // compares with control 42; wParam is the scroll code.
        HWND bar = HWND(HIWORD(lParam));
        g_scrolls.push_back(std::to_string(wParam) + (bar == GetDlgItem(dlg, 42) ? " bar" : " ?"));
        // A scroll bar only reports what was clicked; moving the thumb is the parent's work. This
        // is why one click on the arrow takes the position from 3 to 4 in the test.
        if (wParam == SB_LINEDOWN) SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + 1, TRUE);
        return TRUE;
    }
    return LogProc(dlg, msg, wParam, lParam);
}

int AssortedMain(uint16_t inst, uint16_t, char*, int) {
    g_result = DialogBoxIndirectParam(inst, g_tmpl.data(), 0, AssortedProc, 0);
    return 0;
}

TEST(Controls, IconStaticScrollBarAndDirectoryListing) {
    // mkdtemp writes the final name into this array, so it can't be a string literal.
    char tmpl[] = "/tmp/vst-lbdir-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // Two names differ in the case of their ending and must both match "*.bmp", while c.txt must
    // not. They are not created in sorted order, so the order expected below comes from LBS_SORT.
    for (const char* f : {"b.BMP", "a.bmp", "c.txt"})
        std::fclose(std::fopen((dir + "/" + f).c_str(), "w"));
    mkdir((dir + "/sub").c_str(), 0755);
    Scenario s;
    g_tmpl = vst::user::BuildDialogTemplate(Assorted());
    s.start(AssortedMain);
    HWND dlg = g_dlg;
    ASSERT_TRUE(dlg);
    // The icon static takes the icon's size.
    HWND icon = GetDlgItem(dlg, 40);
    EXPECT_TRUE(SendMessage(icon, STM_GETICON, 0, 0));
    RECT rc = s.screenRect(icon);
    EXPECT_EQ(rc.right - rc.left, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(rc.bottom - rc.top, GetSystemMetrics(SM_CYICON));
    // The scroll bar: range and position through SB_CTL, arrows to the parent.
    HWND bar = GetDlgItem(dlg, 42);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    SetScrollPos(bar, SB_CTL, 3, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 3);
    RECT br = s.screenRect(bar);
    // Three pixels above the bottom edge is inside the down arrow of the vertical bar.
    s.click((br.left + br.right) / 2, br.bottom - 3);
    EXPECT_EQ(g_scrolls, (std::vector<std::string>{"1 bar", "8 bar"})); // SB_LINEDOWN, SB_ENDSCROLL
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 4);
    // 50 is beyond the range of 0 to 10, so the position must stop at 10.
    SetScrollPos(bar, SB_CTL, 50, TRUE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    // LB_DIR: matching files without regard to case, directories in brackets.
    HWND list = GetDlgItem(dlg, 43);
    std::string pattern = dir + "/*.bmp";
    // With DDL_DIRECTORY directories are listed whatever the pattern says: "sub" does not match
    // "*.bmp" but still appears, and so does the parent directory.
    SendMessage(list, LB_DIR, DDL_DIRECTORY, reinterpret_cast<LPARAM>(pattern.c_str()));
    std::vector<std::string> items;
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        char buf[64];
        SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        items.push_back(buf);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"[..]", "[sub]", "a.bmp", "b.BMP"}));
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

namespace {

// Colours from the parent, and the focus coming back after a message box.
HBRUSH g_red = 0;

BOOL CALLBACK ColourProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CTLCOLOR:
        // wParam is the device context, the low word of lParam the control and the high word its
        // kind. Only control 50 gets the red brush; FALSE for the others asks for the default
        // colours, which control 52 is there to show.
        if (HIWORD(lParam) == CTLCOLOR_STATIC && GetDlgCtrlID(HWND(LOWORD(lParam))) == 50) {
            // The background colour is for the cells behind text and the returned brush for the
            // rest of the control, so both are set to the same red.
            SetBkColor(HDC(wParam), RGB(255, 0, 0));
            return BOOL(g_red);
        }
        return FALSE;
    case WM_COMMAND:
        if (wParam == 51) {
            // Does not return until the box is answered, so the dialog procedure is still inside
            // this command while the test looks at the disabled dialog.
            MessageBox(dlg, "Asked.", "Question", MB_OK);
            return TRUE;
        }
        return LogProc(dlg, msg, wParam, lParam);
    default: return LogProc(dlg, msg, wParam, lParam);
    }
}

int ColourMain(uint16_t inst, uint16_t, char*, int) {
    // The control is painted with this brush for as long as the dialog lives, so it is made before
    // the dialog and deleted only after the modal call has returned.
    g_red = CreateSolidBrush(RGB(255, 0, 0));
    g_result = DialogBoxIndirectParam(inst, g_tmpl.data(), 0, ColourProc, 0);
    DeleteObject(g_red);
    return 0;
}

TEST(Dialogs, ControlsTakeTheirColoursFromTheParentAndFocusReturnsAfterAMessageBox) {
    DialogTemplate t = Dialog("Colours", 160, 80);
    Add(t, "static", "", 50, SS_LEFT, 6, 6, 40, 10);
    Add(t, "static", "", 52, SS_LEFT, 6, 20, 40, 10);
    Add(t, "edit", "abc", 10, WS_BORDER | WS_TABSTOP, 60, 6, 60, 12);
    Add(t, "button", "&Ask", 51, BS_PUSHBUTTON | WS_TABSTOP, 6, 56, 40, 14);
    Add(t, "button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 56, 40, 14);
    g_tmpl = vst::user::BuildDialogTemplate(t);
    Scenario s;
    s.start(ColourMain);
    HWND dlg = g_dlg;
    ASSERT_TRUE(dlg);
    // Gives the pixel on the control's middle row at column x; a negative x means the middle
    // column, which is what centre passes.
    auto at = [&](int id, int x) {
        vst::Surface px = s.clientPixels(GetDlgItem(dlg, id));
        return px.at(x < 0 ? px.width / 2 : x, px.height / 2);
    };
    auto centre = [&](int id) { return at(id, -1); };
    EXPECT_EQ(centre(50), 0xFF0000u); // the parent's brush
    EXPECT_EQ(centre(52), 0xFFFFFFu); // the window colour by default
    EXPECT_EQ(at(51, 4), 0xC0C0C0u);  // a grey button face (left of its text)
    EXPECT_EQ(at(51, 0), 0x000000u);  // in its black frame
    HWND edit = GetDlgItem(dlg, 10);
    EXPECT_EQ(GetFocus(), edit);
    // Alt+A presses the Ask button while the edit has the focus. Once the box is answered the
    // focus must be on the edit again, and Enter must then end the dialog with OK and not press
    // Ask a second time.
    s.key('A', vst::display::ModAlt);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_FALSE(IsWindowEnabled(dlg));
    s.answerMessageBox(IDOK);
    EXPECT_TRUE(IsWindowEnabled(dlg));
    EXPECT_EQ(s.activeDialog(), dlg);
    EXPECT_EQ(GetFocus(), edit);
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_result, IDOK);
    EXPECT_TRUE(s.ledger().details.empty()) << ::testing::PrintToString(s.ledger().details);
}

} // namespace
