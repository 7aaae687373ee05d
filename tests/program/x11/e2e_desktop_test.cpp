// The desktop under a user's hands on a real X server (a private Xvfb, without
// and with openbox), driven with xdotool and judged from the screen:
//   - More Windows... reaches an image window beyond the ninth;
//   - Cascade of thirty windows starts again at the top left and keeps the
//     front window in view;
//   - Ctrl+F6 works while the active image window is minimized;
//   - a start takes no keyboard focus and draws the icon inactive;
//   - two copies' desktop icons lie side by side, the desktop showing through;
//   - a frame dragged narrow wraps its menu bar onto a second row.
#include "e2e_util.h"
#include <X11/Xatom.h>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
constexpr int kImageW = 120, kImageH = 80;

Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

uint32_t ColourOf(int i) {
    return (uint32_t(10 + i * 7) << 16) | (uint32_t(200 - i * 5) << 8) | uint32_t(60 + i * 6);
}

// Image files w01.bmp ... of one solid colour each; their names in order.
std::string SolidFiles(const std::string& tag, int n) {
    std::string dir = Dir() + "/" + tag;
    Sh("mkdir -p " + Quote(dir));
    std::string names;
    for (int i = 1; i <= n; ++i) {
        char name[32], colour[16];
        std::snprintf(name, sizeof name, "/w%02d.bmp", i);
        std::snprintf(colour, sizeof colour, "#%06X", ColourOf(i));
        std::string path = dir + name;
        Sh("convert -size " + std::to_string(kImageW) + "x" + std::to_string(kImageH) +
           " xc:" + Quote(colour) + " BMP3:" + Quote(path));
        names += " " + Quote(path);
    }
    return names;
}

Surface Block(int i, int w = kImageW, int h = kImageH) {
    Surface s(w, h, 24);
    for (uint32_t& p : s.pixels)
        p = ColourOf(i);
    return s;
}

bool Shows(const Surface& screen, int i) {
    return FindOnScreen(screen, Block(i)).x >= 0;
}

bool WaitShows(int i, bool shown = true) {
    return WaitFor([&] { return Shows(Screen(), i) == shown; }, 5000);
}

TEST(WindowMenu, MoreWindowsActivatesTheTenthOfTwelve) {
    Program vistrel(SolidFiles("more", 12));
    ASSERT_NE(vistrel.Restore(), 0u);
    // Maximized, only the front window shows (and the one chosen takes its place).
    ASSERT_TRUE(WaitShows(12)) << "the last image is not in front";
    Key("alt+minus");
    Key("x"); // Maximize
    ASSERT_TRUE(WaitShows(11, false)) << "the image window did not maximize";
    EXPECT_FALSE(Shows(Screen(), 10));
    Key("alt+w");
    Key("m");
    ASSERT_NE(WaitFocusedWindow("Select Window"), 0u) << "no Select Window dialog";
    Screen("more-dialog.png");
    Key("Home Down Down Down Down Down Down Down Down Down Return");
    EXPECT_TRUE(WaitGone("Select Window"));
    EXPECT_TRUE(WaitShows(10)) << "the tenth image did not come to the front";
    EXPECT_FALSE(Shows(Screen("more-after.png"), 12));
}

TEST(WindowMenu, CascadeOfThirtyStartsAgainAtTheTopLeft) {
    Program vistrel(SolidFiles("cascade", 30));
    ASSERT_NE(vistrel.Restore(), 0u);
    ASSERT_TRUE(WaitShows(30));
    Key("shift+F5");
    // The front window (the thirtieth) stays inside the frame, its picture whole;
    // without starting again it would lie some 700 pixels down, off the frame.
    ASSERT_TRUE(WaitFor(
        [&] {
            Surface s = Screen();
            Point at = FindOnScreen(s, Block(30));
            Geometry g = GeometryOf(vistrel.frame());
            return at.x >= g.x && at.y >= g.y && at.y + kImageH <= g.y + g.height;
        },
        5000))
        << "the front window of the cascade is not in view";
    // The last round of the cascade, from the top left down to the front
    // window: the edges of the pictures behind it show, stepping down.
    Surface s = Screen("cascade.png");
    int seen = 0;
    for (int i = 25; i <= 29; ++i)
        seen += FindOnScreen(s, Block(i, 8, 8)).x >= 0;
    EXPECT_EQ(seen, 5);
    Geometry g = GeometryOf(vistrel.frame());
    Point first = FindOnScreen(s, Block(25, 8, 8));
    EXPECT_LT(first.y - g.y, 80) << "the round does not start at the top";
}

TEST(MinimizedChild, CtrlF6MovesOnFromTheActiveIcon) {
    Program vistrel(SolidFiles("minimized", 3));
    ASSERT_NE(vistrel.Restore(), 0u);
    ASSERT_TRUE(WaitShows(3));
    Key("alt+minus");
    Key("n"); // Minimize
    ASSERT_TRUE(WaitShows(3, false)) << "the image window did not minimize";
    ASSERT_TRUE(WaitShows(2));
    Key("ctrl+F6");
    EXPECT_TRUE(WaitShows(1)) << "Ctrl+F6 did nothing while the active window was an icon";
    EXPECT_FALSE(Shows(Screen("minimized.png"), 2));
}

TEST(MenuBar, ANarrowFrameWrapsItsBarOntoASecondRow) {
    Program vistrel("");
    unsigned long f = vistrel.Restore();
    ASSERT_NE(f, 0u);
    Geometry g = GeometryOf(f);
    // The right border dragged to the left, in steps.
    int x0 = g.x + g.width - 2, y = g.y + g.height / 2;
    std::string drag =
        "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y) + " mousedown 1";
    for (int i = 1; i <= 6; ++i)
        drag += " mousemove " + std::to_string(x0 - (g.width - 172) * i / 6) + " " +
                std::to_string(y) + " sleep 0.05";
    drag += " mouseup 1";
    Sh(drag);
    ASSERT_TRUE(WaitFor([&] { return GeometryOf(f).width < 200; }, 5000)) << "not sized";
    // Under the first row of the bar (caption 23 pixels, a row 18), a second
    // row: the menu's white with the last items' black text, where the
    // workspace's grey was.
    EXPECT_TRUE(WaitFor(
        [&] {
            Geometry n = GeometryOf(f);
            Surface s = Screen();
            int white = 0, text = 0;
            for (int yy = n.y + 43; yy < n.y + 57; ++yy)
                for (int xx = n.x + 6; xx < n.x + n.width - 6; ++xx) {
                    white += s.at(xx, yy) == 0xFFFFFF;
                    text += s.at(xx, yy) == 0x000000;
                }
            return white > 600 && text > 20;
        },
        5000))
        << "the menu bar did not wrap";
    Screen("narrow-bar.png");
}

// A window of the test's own that holds the keyboard focus.
class FocusHolder {
  public:
    FocusHolder() {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_) return;
        win_ =
            XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 300, 200, 300, 200, 0, 0, 0xFFFFFF);
        XStoreName(dpy_, win_, "focus holder");
        XMapWindow(dpy_, win_);
        XSync(dpy_, False);
    }
    ~FocusHolder() {
        if (!dpy_) return;
        XDestroyWindow(dpy_, win_);
        XCloseDisplay(dpy_);
    }
    Window window() const { return win_; }

  private:
    Display* dpy_ = nullptr;
    Window win_ = 0;
};

// The desktop in one colour, so that what shows through an icon can be told.
void PaintDesktop(uint32_t rgb) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XSetWindowBackground(d, DefaultRootWindow(d), rgb);
    XClearWindow(d, DefaultRootWindow(d));
    XCloseDisplay(d);
}

long UserTimeOf(unsigned long w) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return -1;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_USER_TIME", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1)
        v = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    XCloseDisplay(d);
    return v;
}

TEST(StartUp, TakesNoFocusAndDrawsTheIconInactive) {
    FocusHolder holder;
    ASSERT_NE(holder.window(), 0u);
    std::string w = std::to_string(holder.window());
    ASSERT_TRUE(WaitFor([&] { return Activate(holder.window()); }, 5000));
    ASSERT_TRUE(WaitFocus(holder.window()));
    Program vistrel("");
    unsigned long icon = WaitWindow("Vistrel");
    ASSERT_NE(icon, 0u);
    vistrel.closeThrough(icon);
    EXPECT_EQ(UserTimeOf(icon), 0) << "the icon does not say it was not asked for";
    // Give a window manager time to hand the focus on, as it would.
    Sh("sleep 1");
    EXPECT_EQ(ShOut("xdotool getwindowfocus 2>/dev/null"), w) << "the start took the focus";
    // Inactive: no highlight behind the icon's title.
    Geometry g = GeometryOf(icon);
    Surface s = Screen("startup.png");
    int highlighted = 0;
    for (int y = g.y + 34; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            highlighted += s.at(x, y) == 0x000080;
    EXPECT_EQ(highlighted, 0) << "the icon's title is drawn active";
}

TEST(DesktopIcons, TwoCopiesLieSideBySideAndTheDesktopShowsThrough) {
    constexpr uint32_t kTeal = 0x008080;
    PaintDesktop(kTeal);
    Program first("");
    unsigned long a = WaitWindow("Vistrel");
    ASSERT_NE(a, 0u);
    first.closeThrough(a);
    Program second("");
    unsigned long b = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (unsigned long id : VisibleWindows("Vistrel"))
                if (id != a) b = id;
            return b != 0;
        },
        8000));
    second.closeThrough(b);
    Geometry ga = GeometryOf(a), gb = GeometryOf(b);
    EXPECT_EQ(ga.y, gb.y) << "not in one row";
    EXPECT_TRUE(ga.x + ga.width <= gb.x || gb.x + gb.width <= ga.x)
        << "the icons overlap: " << ga.x << "," << ga.y << " and " << gb.x << "," << gb.y;
    // Between the icon's picture and its title, and in its corners, the
    // desktop's colour: the icon is drawn through its mask.
    Surface s = Screen("two-icons.png");
    for (const Geometry& g : {ga, gb}) {
        int desk = 0;
        for (int y = g.y; y < g.y + 34; ++y)
            for (int x = g.x; x < g.x + g.width; ++x)
                desk += s.at(x, y) == kTeal;
        EXPECT_GT(desk, 40) << "the icon at " << g.x << " hides the desktop behind a square";
    }
    PaintDesktop(0);
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
