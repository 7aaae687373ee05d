// Small and large fonts on a real X server (a private Xvfb, without and with
// openbox), driven with xdotool and judged from the screen: with WIN.INI's
// FontDpi=144 (or the desktop's Xft.dpi 144) the frame's caption and menu bar are at least a
// quarter higher than at the display's own 100 dpi, the File menu grows with its text and keeps it
// inside its frame, and Grab Desktop is the whole screen in device pixels at both.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
constexpr uint32_t kNavy = 0x000080, kWhite = 0xFFFFFF, kBlack = 0x000000;

Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

// How many rows of `colour` run down from (x, y).
int RunDown(const Surface& s, int x, int y, uint32_t colour) {
    int n = 0;
    while (y + n < s.height && s.at(x, y + n) == colour)
        ++n;
    return n;
}

struct Chrome {
    int caption = 0, menuBar = 0;
    Geometry menu;           // the File menu's popup
    bool menuInside = false; // its frame and no text on it
    Surface desktop;
};

// The frame restored, measured, its File menu opened and measured, and the
// desktop grabbed and saved.
Chrome Measure(const std::string& winIni, const std::string& tag) {
    Chrome c;
    Program vistrel("", winIni);
    unsigned long f = vistrel.Restore();
    EXPECT_NE(f, 0u) << tag;
    if (!f) return c;
    Geometry g = GeometryOf(f);
    Surface s;
    // The caption: navy rows down its middle, under the frame's border.
    int x = g.x + g.width / 2 + 90;
    WaitFor([&] {
        s = Screen();
        for (int y = g.y; y < g.y + 12; ++y)
            if (s.at(x, y) == kNavy) return true;
        return false;
    });
    Screen(tag + "-frame.png");
    int y = g.y;
    while (y < g.y + 12 && s.at(x, y) != kNavy)
        ++y;
    c.caption = RunDown(s, x, y, kNavy);
    // The menu bar: white rows under the caption's line, right of its items.
    int bar = y + c.caption + 1;
    c.menuBar = RunDown(s, g.x + g.width - 30, bar, kWhite);
    Key("alt+f");
    std::vector<unsigned long> popups;
    WaitFor([&] {
        popups.clear();
        for (const std::string& l :
             ShLines("xdotool search --onlyvisible --classname vistrel 2>/dev/null")) {
            unsigned long id = std::stoul(l);
            if (id != f && ShOut("xdotool getwindowname " + l + " 2>/dev/null").empty())
                popups.push_back(id);
        }
        return !popups.empty();
    });
    if (!popups.empty()) {
        c.menu = GeometryOf(popups.front());
        Sh("sleep 0.3");
        Surface m = Screen(tag + "-menu.png");
        // Its black frame at the bottom and the right, and no text reaching
        // its right edge: black just inside that edge only on separator rows.
        const Geometry& p = c.menu;
        int edge = 0, touching = 0;
        for (int i = 0; i < p.width; ++i)
            edge += m.at(p.x + i, p.y + p.height - 1) == kBlack;
        for (int j = 0; j < p.height; ++j)
            edge += m.at(p.x + p.width - 1, p.y + j) == kBlack;
        for (int j = p.y + 1; j < p.y + p.height - 1; ++j)
            for (int i = p.x + p.width - 4; i < p.x + p.width - 1; ++i)
                touching += m.at(i, j) == kBlack && m.at(p.x + p.width / 2, j) != kBlack;
        c.menuInside = edge >= p.width + p.height - 2 && touching == 0;
    }
    Key("Escape Escape");
    Sh("sleep 0.3");
    Key("ctrl+d");
    WaitFor([f] { return !Viewable(f); }, 3000);
    EXPECT_TRUE(WaitFor([f] { return Viewable(f); }, 8000) && WaitFocus(f));
    std::string out = vistrel.dir() + "/desktop.bmp";
    if (vistrel.SaveActive(out, "alt+w alt+4")) c.desktop = DecodeWithMagick(out);
    return c;
}

TEST(LargeFonts, TheChromeGrowsAndTheGrabsStayDevicePixels) {
    Chrome small = Measure("", "96");
    Chrome large = Measure("[windows]\nFontDpi=144\n", "144");
    // The desktop's Xft.dpi chooses the same as the setting does.
    ASSERT_EQ(Sh("echo 'Xft.dpi: 144' | xrdb -merge"), 0);
    Chrome xft = Measure("", "xft144");
    Sh("xrdb -remove");
    EXPECT_EQ(xft.caption, large.caption);
    EXPECT_EQ(xft.menuBar, large.menuBar);
    ASSERT_GT(small.caption, 0);
    ASSERT_GT(small.menuBar, 0);
    EXPECT_GE(large.caption * 4, small.caption * 5)
        << "caption " << small.caption << " then " << large.caption;
    EXPECT_GE(large.menuBar * 4, small.menuBar * 5)
        << "menu bar " << small.menuBar << " then " << large.menuBar;
    EXPECT_GE(large.menu.height * 4, small.menu.height * 5);
    EXPECT_GT(large.menu.width, small.menu.width);
    EXPECT_TRUE(small.menuInside) << "the File menu's text is not inside its frame at 96 dpi";
    EXPECT_TRUE(large.menuInside) << "the File menu's text is not inside its frame at 144 dpi";
    for (const Surface* d : {&small.desktop, &large.desktop}) {
        EXPECT_EQ(d->width, kScreenW);
        EXPECT_EQ(d->height, kScreenH);
    }
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
