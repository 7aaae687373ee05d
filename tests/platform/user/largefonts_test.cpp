// Small and large fonts (headless): at 96 dpi the System font and the
// screen's chrome are Windows 3.1's own; chosen at 120 or 144 dpi (the
// environment's VST_FONT_DPI, as WIN.INI's FontDpi= would) the System font,
// captions, menu bars, caption buttons, scroll bars and frames grow with it in
// whole pixels, while the screen, its pixels and the icons stay as they are.
#include "user_fixture.h"
#include <cstdlib>

namespace vst::test {
namespace {

struct FontCase {
    int dpi;
    int system, caption, menu, scroll, frame;
};

void PrintTo(const FontCase& c, std::ostream* os) {
    *os << c.dpi << " dpi";
}

class LargeFonts : public UserTest, public ::testing::WithParamInterface<FontCase> {
  protected:
    void SetUp() override {
        setenv("VST_FONT_DPI", std::to_string(GetParam().dpi).c_str(), 1);
        UserTest::SetUp();
    }
    void TearDown() override { unsetenv("VST_FONT_DPI"); }
};

TEST_P(LargeFonts, TheSystemFontAndTheChromeGrowTogether) {
    const FontCase& c = GetParam();
    HDC hdc = GetDC(0);
    ASSERT_NE(hdc, HDC(0));
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    EXPECT_NEAR(tm.tmHeight, c.system, 1); // a scalable face stands in above 16
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), c.dpi);
    // The screen stays device pixels.
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 480);
    ReleaseDC(0, hdc);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption);
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), c.menu);
    EXPECT_EQ(GetSystemMetrics(SM_CXSIZE), c.menu);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scroll);
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), c.scroll);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), c.frame);
    EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), c.frame);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    // The caption's text and the menu bar's fit their bars.
    EXPECT_GE(GetSystemMetrics(SM_CYCAPTION) - 1, c.system);
    EXPECT_GE(GetSystemMetrics(SM_CYMENU), c.system);
    // A window's frame follows: its client area lies inside by the grown metrics.
    HWND w =
        CreateWindow("Plain", "Sized", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, 0, 0, 0, nullptr);
    RECT rc{0, 0, 100, 100};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(-rc.top, c.frame + c.caption - 1);
    DestroyWindow(w);
}

// 3.1's own at 96 dpi; at 120 and 144 a fifth and a half larger System font,
// and all that follows it.
INSTANTIATE_TEST_SUITE_P(Dpi, LargeFonts,
                         ::testing::Values(FontCase{96, 16, 20, 18, 17, 4},
                                           FontCase{120, 20, 24, 22, 21, 5},
                                           FontCase{144, 24, 28, 26, 25, 6}),
                         [](const auto& info) { return std::to_string(info.param.dpi); });

} // namespace
} // namespace vst::test
