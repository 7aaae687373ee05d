// The help window on a real X server (a private Xvfb, without and with
// openbox), driven with xdotool and judged from the screen: Help Index opens
// it with its button row above the topic, at small and at large fonts: four
// buttons side by side on a gray bar, inside the window, every text inside
// its button; Alt+S opens Search, Esc closes it, and T opens History.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
constexpr uint32_t kGray = 0xC0C0C0, kBlack = 0x000000;

// A button as the screen shows it: its black frame's columns on one row.
struct Span {
    int left, right; // the frame's left and right columns
};

// The black-framed buttons crossing row y between x0 and x1 (a black run opens
// a button, the next one closes it).
std::vector<Span> ButtonsOnRow(const Surface& s, int y, int x0, int x1) {
    std::vector<int> edges;
    for (int x = x0; x < x1; ++x)
        if (s.at(x, y) == kBlack && (x == x0 || s.at(x - 1, y) != kBlack)) edges.push_back(x);
    std::vector<Span> out;
    for (size_t i = 0; i + 1 < edges.size(); i += 2)
        out.push_back(Span{edges[i], edges[i + 1]});
    return out;
}

void CheckTheRow(const std::string& winIni, const std::string& tag) {
    SCOPED_TRACE(tag);
    Program vistrel("", winIni);
    ASSERT_NE(vistrel.Restore(), 0u);
    Key("alt+h");
    Sh("sleep 0.3");
    Key("i");
    unsigned long help = WaitFocusedWindow("Vistrel Help", 300);
    ASSERT_NE(help, 0u) << "Help Index opened no help window";
    Geometry g = GeometryOf(help);
    Surface s;
    // The bar: gray rows under the caption, right of the buttons and left of
    // the caption's own buttons; it ends at a black rule.
    int x = g.x + g.width * 3 / 4, bar = -1, barH = 0;
    WaitFor([&] {
        s = x11test::ImportRoot(kScreenW, kScreenH);
        for (int y = g.y + 8; y < g.y + 80 && bar < 0; ++y)
            if (s.at(x, y - 1) == kBlack && s.at(x, y) == kGray) bar = y;
        return bar >= 0;
    });
    x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/help-" + tag + ".png");
    ASSERT_GE(bar, 0) << "no button row under the caption";
    while (bar + barH < kScreenH && s.at(x, bar + barH) == kGray)
        ++barH;
    EXPECT_EQ(s.at(x, bar + barH), kBlack) << "no rule under the row";
    // The client's columns: the bar's first row (above the buttons) is gray
    // from the frame's inner black line on the left to the one on the right.
    int x0 = x, x1 = x;
    while (x0 > g.x && s.at(x0 - 1, bar) == kGray)
        --x0;
    while (x1 < g.x + g.width - 1 && s.at(x1 + 1, bar) == kGray)
        ++x1;
    // Just inside the buttons' top edge: four frames side by side, inside the window.
    int top = -1;
    for (int y = bar; y < bar + barH && top < 0; ++y)
        if (ButtonsOnRow(s, y, x0, x1 + 1).size() >= 2) top = y;
    ASSERT_GE(top, 0);
    std::vector<Span> buttons = ButtonsOnRow(s, top + 3, x0, x1 + 1);
    ASSERT_EQ(buttons.size(), 4u) << "buttons on the row";
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_GT(buttons[i].right - buttons[i].left, 20) << i;
        if (i) {
            EXPECT_GT(buttons[i].left, buttons[i - 1].right) << i;
        }
    }
    // Each text's ink lies inside its button's face: nothing dark touches the
    // columns just inside the frame (the bevels are white and gray there).
    int height = 0;
    for (int y = top + 3; y < bar + barH && s.at(buttons[0].left, y) == kBlack; ++y)
        ++height;
    EXPECT_GT(height, 14) << "buttons lower than the System font";
    for (size_t i = 0; i < buttons.size(); ++i) {
        int ink = 0;
        for (int y = top + 4; y < top + height - 2; ++y)
            for (int dx : {3, 4})
                ink += s.at(buttons[i].left + dx, y) == kBlack;
        EXPECT_EQ(ink, 0) << "button " << i << "'s text reaches its left edge";
    }
    // Alt+S opens Search, Esc closes it; T opens History.
    Key("alt+s");
    EXPECT_NE(WaitFocusedWindow("Search", 200), 0u) << "Alt+S opened no Search";
    x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/search-" + tag + ".png");
    Key("Escape");
    EXPECT_TRUE(WaitGone("Search"));
    EXPECT_NE(WaitFocusedWindow("Vistrel Help", 300), 0u);
    Key("t");
    EXPECT_NE(WaitWindow("Help History", 50), 0u) << "T opened no History";
    Key("Escape");
    EXPECT_TRUE(WaitGone("Help History"));
}

TEST(Help, TheButtonRowAtSmallFonts) {
    CheckTheRow("[windows]\r\nFontDpi=96\r\n", "96");
}

TEST(Help, TheButtonRowAtLargeFonts) {
    CheckTheRow("[windows]\r\nFontDpi=120\r\n", "120");
}

} // namespace
