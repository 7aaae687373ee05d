// The numbered error messages: each number's text in a stop box captioned
// "Error" with one OK button, owned by the focus window; numbers outside the
// table show the fallback and the program goes on.
#include "program_kit.h"

using vst::test::Scenario;

namespace {

struct ErrorCase {
    int16_t number;
    const char* text;
};

TEST(ErrorBox, ShowsEachNumbersTextAndTheProgramGoesOn) {
    static const ErrorCase cases[] = {
        {0, "Not a valid bitmap file!"},
        {1, "Couldn't allocate enought memory!"},
        {9, "GDI Function Failed!"},
        {10, "GDI Function Failed!"},
        {12, "GDI Function Failed!"},
        {23, "Clipboard is currebtly busy. Try again in a moment."},
        {25, "GDI Function Failed!"},
        {26, "File Not Found!"},
        {27, "Error writing bitmap."},
        {28, "Severe Error Close App At Once!"},
        {-1, "Severe Error Close App At Once!"},
        {-32768, "Severe Error Close App At Once!"},
        {1000, "Severe Error Close App At Once!"},
    };
    kit::Session sc;
    kit::Body() = [] {
        for (const ErrorCase& c : cases)
            ErrorBox(c.number);
        return 7;
    };
    sc.start(kit::BareMain);
    for (const ErrorCase& c : cases) {
        auto box = sc.messageBox();
        ASSERT_TRUE(box.has_value()) << c.number;
        EXPECT_EQ(box->text, c.text) << c.number;
        EXPECT_EQ(box->caption, "Error");
        EXPECT_EQ(box->style, (UINT)(MB_OK | MB_ICONHAND));
        EXPECT_EQ(box->owner, 0) << "no window has the focus";
        sc.answerMessageBox(IDOK);
    }
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(sc.exitCode(), 7);
}

TEST(ErrorBox, IsOwnedByTheFocusWindow) {
    kit::Session sc;
    static HWND hwndFocus;
    kit::Body() = [] {
        ShowWindow(hwndFrame, SW_SHOWNORMAL);
        SetFocus(hwndFrame);
        hwndFocus = GetFocus();
        ErrorBox(ERR_WRITEBITMAP);
        return 0;
    };
    sc.start(kit::KitMain);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(hwndFocus, 0);
    EXPECT_EQ(box->owner, hwndFocus);
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(sc.waitForExit());
}

TEST(ErrorBox, TheTableHoldsTwentyEightEntries) {
    // Every number keeps its own entry; the first past the end is the fallback.
    for (int16_t n = 0; n < NUM_ERRORS; ++n)
        EXPECT_STRNE(ErrorText(n), "Severe Error Close App At Once!") << n;
    EXPECT_STREQ(ErrorText(NUM_ERRORS), "Severe Error Close App At Once!");
    EXPECT_STREQ(ErrorText(ERR_NOTHINGTOCOPY),
                 "Can't copy to clipboard. You need to mark an area or open a file first.");
    EXPECT_STREQ(ErrorText(ERR_CLIPEMPTY),
                 "Can't paste! The clipboard is empty. Copy to the clipboard first");
}

} // namespace
