// The desktop icon under window managers that place windows themselves (the
// tiling i3, openbox) and under none, on a private Xvfb, driven with xdotool
// and judged from the screen: the icon keeps its own size, and wherever it was
// moved (by `xdotool windowmove`, or dragged by the manager) a click on it
// opens its menu there and a double click the frame; made an icon again, the
// frame's icon comes back where the icon was put.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
constexpr uint32_t kWhite = 0xFFFFFF;

std::string Wm() {
    const char* wm = std::getenv("VST_TEST_WM");
    return wm ? wm : "none";
}

Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

// The icon's menu shows near (x, y): a block of its white, far more than the
// icon's own picture holds.
bool MenuShowsNear(const Surface& s, int x, int y) {
    int white = 0;
    for (int yy = std::max(0, y - 260); yy < std::min(kScreenH, y + 260); ++yy)
        for (int xx = std::max(0, x - 260); xx < std::min(kScreenW, x + 260); ++xx)
            white += s.at(xx, yy) == kWhite;
    return white > 15000;
}

std::string Num(int v) {
    return std::to_string(v);
}

// The icon moved so that its top-left corner comes near (x, y).
using Mover = void (*)(unsigned long icon, int x, int y);

void MoveByXdotool(unsigned long icon, int x, int y) {
    Sh("xdotool windowmove " + Num(int(icon)) + " " + Num(x) + " " + Num(y));
}

// A drag with Alt held: the manager moves the window itself (openbox's own
// binding; i3's floating modifier, set in with_xvfb.sh's configuration).
void DragByManager(unsigned long icon, int x, int y) {
    Geometry g = GeometryOf(icon);
    int fx = g.x + 5, fy = g.y + 5;
    std::string drag = "xdotool mousemove " + Num(fx) + " " + Num(fy) + " keydown alt sleep 0.1" +
                       " mousedown 1 sleep 0.1";
    for (int i = 1; i <= 8; ++i)
        drag += " mousemove " + Num(fx + (x - g.x) * i / 8) + " " + Num(fy + (y - g.y) * i / 8) +
                " sleep 0.05";
    drag += " mouseup 1 sleep 0.1 keyup alt";
    Sh(drag);
}

// Moves the icon, then: it lies there at its own size; a click on it opens its
// menu there; Escape closes it; a double click opens the frame, whose
// caption is drawn where the manager put it; minimized again, the icon comes
// back to the place it was moved to.
void MoveAndOpen(Mover move, const std::string& tag) {
    Program vistrel("");
    unsigned long icon = WaitWindow("Vistrel");
    ASSERT_NE(icon, 0u) << "no desktop icon";
    // A window manager may place it in its own time: wait until it has settled.
    Geometry start;
    ASSERT_TRUE(WaitFor(
        [&] {
            Geometry a = GeometryOf(icon);
            Sh("sleep 0.2");
            Geometry b = GeometryOf(icon);
            start = b;
            return a.x == b.x && a.y == b.y && b.width > 0;
        },
        8000));
    EXPECT_LE(start.width, 75) << "the icon was stretched";
    EXPECT_LE(start.height, 72) << "the icon was stretched";
    vistrel.closeThrough(icon);

    constexpr int kToX = 600, kToY = 220;
    move(icon, kToX, kToY);
    Geometry g;
    ASSERT_TRUE(WaitFor(
        [&] {
            g = GeometryOf(icon);
            return std::abs(g.x - kToX) < 40 && std::abs(g.y - kToY) < 40;
        },
        8000))
        << "the icon did not move: it is at " << g.x << "," << g.y;
    EXPECT_EQ(g.width, start.width) << "the move changed the icon's size";
    EXPECT_EQ(g.height, start.height) << "the move changed the icon's size";

    int cx = g.x + g.width / 2, cy = g.y + 16;
    EXPECT_FALSE(MenuShowsNear(Screen(), cx, cy)) << "a menu shows before the click";
    Sh("sleep 0.3"); // apart from any click of the move, so that it is no double click
    Sh("xdotool mousemove " + Num(cx) + " " + Num(cy) + " click 1");
    EXPECT_TRUE(WaitFor([&] { return MenuShowsNear(Screen(), cx, cy); }, 8000))
        << "a click on the moved icon opened no menu there";
    Screen(tag + "-menu.png");
    Key("Escape");
    EXPECT_TRUE(WaitFor([&] { return !MenuShowsNear(Screen(), cx, cy); }, 8000))
        << "the menu stayed open";

    Sh("sleep 0.6");
    Sh("xdotool mousemove " + Num(cx) + " " + Num(cy) + " click --repeat 2 --delay 100 1");
    unsigned long frame = WaitFocusedWindow("Vistrel", 200);
    ASSERT_NE(frame, 0u) << "a double click on the moved icon did not open the frame";
    vistrel.closeThrough(frame);
    Geometry f;
    EXPECT_TRUE(WaitFor(
        [&] {
            f = GeometryOf(frame);
            Surface s = Screen();
            return !s.pixels.empty() && s.at(f.x + f.width / 2 - 60, f.y + 6) == 0x000080;
        },
        8000))
        << "the frame's caption is not drawn where the frame lies (" << f.x << "," << f.y << " "
        << f.width << "x" << f.height << ")";
    Screen(tag + "-frame.png");

    // Made an icon again (Minimize of the system menu, opened by a click on its
    // box: a manager may keep Alt+Space), it goes where it was put.
    Sh("xdotool mousemove " + Num(f.x + 14) + " " + Num(f.y + 12) + " click 1");
    Sh("sleep 0.3");
    Key("n");
    unsigned long again = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (unsigned long id : VisibleWindows("Vistrel"))
                if (GeometryOf(id).width <= 75) again = id;
            return again != 0;
        },
        8000))
        << "the frame did not become an icon again";
    vistrel.closeThrough(again);
    Geometry back;
    EXPECT_TRUE(WaitFor(
        [&] {
            back = GeometryOf(again);
            return std::abs(back.x - g.x) < 40 && std::abs(back.y - g.y) < 40;
        },
        8000))
        << "the icon came back at " << back.x << "," << back.y << ", not where it was put (" << g.x
        << "," << g.y << ")";
}

TEST(IconUnderManager, MovedByXdotoolItOpensWhereItLies) {
    MoveAndOpen(MoveByXdotool, "xdotool-" + Wm());
}

TEST(IconUnderManager, DraggedByTheManagerItOpensWhereItLies) {
    if (!x11test::WithWindowManager()) GTEST_SKIP() << "no window manager to drag it";
    MoveAndOpen(DragByManager, "drag-" + Wm());
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
