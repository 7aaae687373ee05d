// Message boxes: texts, captions ("Error" when none), icons, buttons and their
// answers by mouse, Enter, Esc and mnemonics, the owner disabled while it is up.
#include "dlg_fixture.h"
#include <gtest/gtest.h>

using namespace dlgtest;
using vst::test::Scenario;

namespace {

// Shows message boxes from a small program and checks their look and their answers. A test puts
// text, caption and type into the globals and starts BoxMain, which blocks in MessageBox; the test
// then inspects the box, answers it and waits for the program to end before reading g_answer. The
// globals carry the request one way and the result the other, so they have to be set before the
// start.
const char* g_text = "";
const char* g_caption = nullptr;
UINT g_type = MB_OK;
bool g_withOwner = false;
// Holds a value no button returns until MessageBox has come back.
int g_answer = -1;
HWND g_owner = 0;
BOOL g_ownerEnabledAfter = FALSE;

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

// Optionally creates an owner window, shows the box and stores the answer. The owner is removed
// here as well, so the program leaves no window behind.
int BoxMain(uint16_t inst, uint16_t, char*, int) {
    if (g_withOwner) {
        WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = inst;
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        wc.lpszClassName = "BoxOwner";
        RegisterClass(&wc);
        g_owner = CreateWindow("BoxOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                               200, 0, 0, inst, nullptr);
    }
    g_answer = MessageBox(g_owner, g_text, g_caption, g_type);
    if (g_owner) {
        // Asked before DestroyWindow, because a destroyed window has no enabled state to report.
        g_ownerEnabledAfter = IsWindowEnabled(g_owner);
        DestroyWindow(g_owner);
    }
    return 0;
}

enum class Answer { Click, Enter, Esc, Key };
// One box with one way of answering it. `arg` matters for Click and Key and is 0 otherwise; a
// negative `result` means the input must leave the box open.
struct BoxCase {
    const char* name;
    UINT type;
    std::vector<int> buttons; // ids in order
    Answer how;
    int arg; // the button to click, or the key
    int result;
};

class MessageBoxAnswers : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxAnswers, ShowTheButtonsAndReturnTheAnswer) {
    const BoxCase& c = GetParam();
    Scenario s;
    g_text = "Something happened.";
    g_caption = "Title";
    g_type = c.type;
    s.start(BoxMain);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->style, c.type);
    std::vector<int> ids;
    // Walks the child windows in sibling order and keeps the buttons, so the comparison checks
    // their order as well as their ids; the text and icon windows are skipped.
    for (HWND h = GetWindow(mb->hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (vst::user::HasClass(h, "button")) ids.push_back(GetDlgCtrlID(h));
    EXPECT_EQ(ids, c.buttons);
    switch (c.how) {
    case Answer::Click: s.answerMessageBox(c.arg); break;
    case Answer::Enter: s.key(VK_RETURN); break;
    case Answer::Esc: s.key(VK_ESCAPE); break;
    // The bare letter, without Alt, is what gets typed.
    case Answer::Key: s.type(std::string(1, char(c.arg))); break;
    }
    if (c.result < 0) {
        // No answer: the box stays.
        EXPECT_TRUE(s.messageBox());
        // The input under test closed nothing, so the last button ends the box; without that the
        // program would never exit. Its answer is not checked.
        s.answerMessageBox(c.buttons.back());
        ASSERT_TRUE(s.waitForExit());
        return;
    }
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_answer, c.result);
}

// Esc answers Cancel where there is such a button and OK in a box with OK alone, but does nothing
// for Yes and No. Enter takes the first button unless MB_DEFBUTTON2 or MB_DEFBUTTON3 moves the
// default.
INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageBoxAnswers,
    ::testing::Values(
        BoxCase{"OkClick", MB_OK, {IDOK}, Answer::Click, IDOK, IDOK},
        BoxCase{"OkEsc", MB_OK | MB_ICONHAND, {IDOK}, Answer::Esc, 0, IDOK},
        BoxCase{"OkCancelEsc", MB_OKCANCEL, {IDOK, IDCANCEL}, Answer::Esc, 0, IDCANCEL},
        BoxCase{"OkCancelEnter", MB_OKCANCEL, {IDOK, IDCANCEL}, Answer::Enter, 0, IDOK},
        BoxCase{
            "YesNoClickNo", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, Answer::Click, IDNO, IDNO},
        BoxCase{"YesNoEscDoesNothing", MB_YESNO, {IDYES, IDNO}, Answer::Esc, 0, -1},
        BoxCase{"YesNoMnemonic", MB_YESNO, {IDYES, IDNO}, Answer::Key, 'n', IDNO},
        BoxCase{"YesNoCancelDefault2",
                MB_YESNOCANCEL | MB_DEFBUTTON2,
                {IDYES, IDNO, IDCANCEL},
                Answer::Enter,
                0,
                IDNO},
        BoxCase{"YesNoCancelDefault3",
                MB_YESNOCANCEL | MB_DEFBUTTON3,
                {IDYES, IDNO, IDCANCEL},
                Answer::Enter,
                0,
                IDCANCEL},
        BoxCase{"RetryCancel",
                MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                {IDRETRY, IDCANCEL},
                Answer::Key,
                'r',
                IDRETRY},
        BoxCase{"AbortRetryIgnore",
                MB_ABORTRETRYIGNORE | MB_ICONASTERISK,
                {IDABORT, IDRETRY, IDIGNORE},
                Answer::Key,
                'i',
                IDIGNORE},
        BoxCase{"AbortRetryIgnoreEnter",
                MB_ABORTRETRYIGNORE,
                {IDABORT, IDRETRY, IDIGNORE},
                Answer::Enter,
                0,
                IDABORT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBox, NoCaptionMeansErrorAndNoOwnerIsAllowed) {
    Scenario s;
    g_text = "Not a valid bitmap file!";
    g_caption = nullptr;
    g_type = MB_OK | MB_ICONHAND;
    s.start(BoxMain);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->caption, "Error");
    EXPECT_EQ(s.text(mb->hwnd), "Error");
    EXPECT_EQ(mb->text, "Not a valid bitmap file!");
    EXPECT_EQ(mb->owner, 0);
    // The box counts as the active dialog itself, although the program opened no other.
    EXPECT_EQ(s.activeDialog(), mb->hwnd);
    // The text is shown by a static control of the box; the stop icon beside it.
    bool textShown = false, iconShown = false;
    // The two controls are looked for by class plus text or id, so the test does not depend on
    // their order among the children.
    for (HWND h = GetWindow(mb->hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (vst::user::HasClass(h, "static") && s.text(h) == g_text) textShown = true;
        if (vst::user::HasClass(h, "vst_MsgIcon") && GetDlgCtrlID(h) == 32513) iconShown = true;
    }
    EXPECT_TRUE(textShown);
    EXPECT_TRUE(iconShown);
    s.answerMessageBox(IDOK);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_answer, IDOK);
    // Nothing may be left over once the program has ended; on failure the leftover entries are
    // printed.
    EXPECT_TRUE(s.ledger().details.empty()) << ::testing::PrintToString(s.ledger().details);
}

TEST(MessageBox, LongTextWrapsInsideTheScreen) {
    Scenario s;
    std::string text;
    // Forty words of 6 or 7 characters with their spaces, 270 characters in all, too long for one
    // line.
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    // Points into the local string, which has to outlive the box; waitForExit at the end makes
    // sure of that.
    g_text = text.c_str();
    s.start(BoxMain);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    RECT rc = s.screenRect(mb->hwnd);
    EXPECT_GE(rc.left, 0);
    EXPECT_LE(rc.right, 640);
    // The limit is 560 pixels, seven eighths of the 640-pixel screen.
    EXPECT_LT(rc.right - rc.left, 640 * 7 / 8);
    RECT client = s.clientScreenRect(mb->hwnd);
    EXPECT_GT(client.bottom - client.top, 4 * vst::user::FontMetrics(0).tmHeight); // several lines
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
}

TEST(MessageBox, TheOwnerIsDisabledWhileTheBoxIsUp) {
    Scenario s;
    g_withOwner = true;
    g_text = "First line\nSecond line\nThird line";
    g_caption = "Lines";
    g_type = MB_OKCANCEL | MB_ICONEXCLAMATION;
    s.start(BoxMain);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->owner, g_owner);
    // Checked while MessageBox is still blocking; g_ownerEnabledAfter covers the moment after it
    // returns.
    EXPECT_FALSE(IsWindowEnabled(g_owner));
    EXPECT_EQ(GetWindow(mb->hwnd, GW_OWNER), g_owner);
    // Three lines of text make the box taller than one line would.
    RECT rc = s.clientScreenRect(mb->hwnd);
    EXPECT_GT(rc.bottom - rc.top, 3 * vst::user::FontMetrics(0).tmHeight);
    // Clicks on the disabled owner do nothing to the box.
    RECT orc = s.clientScreenRect(g_owner);
    // Five pixels inside the client area, so the click lands on the owner's content and not on its
    // frame.
    s.click(orc.left + 5, orc.top + 5);
    EXPECT_TRUE(s.messageBox());
    s.answerMessageBox(IDCANCEL);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_answer, IDCANCEL);
    // BoxMain read this right after the call, so the owner was enabled again by the time
    // MessageBox returned.
    EXPECT_TRUE(g_ownerEnabledAfter);
}

} // namespace
