// Vistrel itself on a real X server (a private Xvfb, with or without openbox):
// it starts as its desktop icon, the frame comes back with its menu bar, menus
// open by mouse and keyboard, Help About shows and closes, File Exit and the
// window manager's close end it with status 0. Driven by xdotool; what the
// screen shows is judged on ImageMagick's screenshot.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "x11_test_util.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace vst;
using vst::x11test::Sh;
using vst::x11test::ShOut;
using vst::x11test::WaitFor;

namespace {

constexpr uint32_t kNavy = 0x000080;      // the active caption
constexpr uint32_t kWhite = 0xFFFFFF;     // the menu bar
constexpr uint32_t kWorkspace = 0xC0C0C0; // the MDI client's workspace
constexpr uint32_t kBlack = 0x000000;     // the frame's outline

std::string VistrelBinary() {
    if (const char* b = std::getenv("VST_VISTREL"); b && *b) return b;
    return VST_VISTREL_BIN;
}

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The Windows 3.x bitmap faces at VGA resolution, when installed: MS Sans Serif's
// 8-point strike (tmAveCharWidth 5, tmHeight 13; its 52 letters average 6, its
// dialog base unit) and the System font (7, 16).
constexpr int kHelv8BaseX = 6, kHelv8Height = 13, kSystemAveWidth = 7, kSystemHeight = 16;

bool BitmapFontsInstalled() {
    const char* d = std::getenv("VST_BITMAP_FONT_DIR");
    std::string dir = d ? d : "/usr/share/wine/fonts";
    return access((dir + "/sserife.fon").c_str(), R_OK) == 0 &&
           access((dir + "/vgasys.fon").c_str(), R_OK) == 0;
}

// A dialog's window around its client area: a modal frame (SM_CXDLGFRAME + 1 on
// each side) and a caption (SM_CYCAPTION less the border it shares).
int DialogWindowWidth(int client) {
    return client + 2 * (4 + 1);
}
int DialogWindowHeight(int client) {
    return client + 2 * (4 + 1) + 20 - 1;
}

class VistrelOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr) << "no X display";
        dir_ = x11test::TempDir() + "/windir-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Sh("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
        pid_ = x11test::Spawn("env VISTREL_WINDIR='" + dir_ + "' '" + VistrelBinary() + "'" +
                              arguments());
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(WaitFor([&] { return visible("^Vistrel$").size() == 1; }, 10000))
            << "Vistrel's desktop icon did not appear";
    }
    // What follows the program's name on its command line.
    virtual std::string arguments() { return ""; }
    void TearDown() override {
        if (pid_ > 0) x11test::Stop(pid_);
        if (dpy_) XCloseDisplay(dpy_);
    }

    // Our visible top-level windows whose name matches a regular expression.
    std::vector<Window> visible(const std::string& name) {
        std::vector<Window> out;
        std::istringstream in(ShOutAll("xdotool search --onlyvisible --name '" + name + "'"));
        unsigned long w;
        while (in >> w)
            if (ours(Window(w))) out.push_back(Window(w));
        return out;
    }

    bool ours(Window w) {
        XClassHint cls{};
        bool yes = false;
        if (XGetClassHint(dpy_, w, &cls)) {
            yes = cls.res_class && std::string(cls.res_class) == "Vistrel";
            if (cls.res_name) XFree(cls.res_name);
            if (cls.res_class) XFree(cls.res_class);
        }
        return yes;
    }

    static std::string ShOutAll(const std::string& cmd) {
        std::string out;
        if (FILE* f = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, f))
                out += buf;
            pclose(f);
        }
        return out;
    }

    Box box(Window w) {
        Box b;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy_, w, &wa)) return b;
        Window child;
        XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &b.x, &b.y, &child);
        b.w = wa.width;
        b.h = wa.height;
        return b;
    }

    // The frame: the one large visible window named Vistrel.
    Window frame() {
        for (Window w : visible("^Vistrel$"))
            if (box(w).w > 200) return w;
        return 0;
    }

    Window icon() {
        for (Window w : visible("^Vistrel$"))
            if (box(w).w <= 100) return w;
        return 0;
    }

    // Override-redirect windows of ours that are mapped: the open menus.
    int openPopups() {
        Window root = DefaultRootWindow(dpy_), r, p, *kids = nullptr;
        unsigned int n = 0;
        int count = 0;
        XQueryTree(dpy_, root, &r, &p, &kids, &n);
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes wa;
            if (!XGetWindowAttributes(dpy_, kids[i], &wa)) continue;
            if (wa.override_redirect && wa.map_state == IsViewable && ours(kids[i])) ++count;
        }
        if (kids) XFree(kids);
        return count;
    }

    Surface shot(const std::string& keep = "") {
        return x11test::ImportRoot(1024, 768,
                                   keep.empty() ? "" : x11test::TempDir() + "/" + keep + ".png");
    }

    // Waits for the process to end; its exit status, or -1 if it did not end.
    int exitStatus(int ms = 5000) {
        int st = 0;
        bool ended = WaitFor([&] { return waitpid(pid_, &st, WNOHANG) == pid_; }, ms);
        if (!ended) return -1;
        pid_ = 0;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    // Restores the frame through the icon's system menu (its first item).
    Window restore() {
        Box ib = box(icon());
        Sh("xdotool mousemove " + std::to_string(ib.x + ib.w / 2) + " " +
           std::to_string(ib.y + ib.h / 2) + " click 1");
        EXPECT_TRUE(WaitFor([&] { return openPopups() == 1; })) << "no system menu";
        Sh("xdotool key Return");
        Window f = 0;
        EXPECT_TRUE(WaitFor([&] { return (f = frame()) != 0; })) << "the frame did not come back";
        // Painted: its caption is there.
        EXPECT_TRUE(WaitFor([&] {
            Box b = box(f);
            Surface s = shot();
            return !s.pixels.empty() && s.at(b.x + b.w / 2 - 60, b.y + 6) == kNavy;
        })) << "the frame was not painted";
        return f;
    }

    void closeByWindowManager(Window w) {
        if (x11test::WithWindowManager()) {
            Sh("xdotool windowactivate --sync " + std::to_string(w) + " key alt+F4");
            return;
        }
        // What a window manager sends for its close button.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &e);
        XFlush(dpy_);
    }

    Display* dpy_ = nullptr;
    pid_t pid_ = 0;
    std::string dir_;
};

TEST_F(VistrelOnX, StartsAsItsDesktopIcon) {
    Window ic = icon();
    ASSERT_NE(ic, 0u);
    EXPECT_EQ(frame(), 0u) << "the frame shows at start-up";
    Box b = box(ic);
    EXPECT_LE(b.w, 100);
    EXPECT_LE(b.h, 100);
    // The platform drew it: not the black of the bare screen.
    EXPECT_TRUE(WaitFor([&] {
        Surface s = shot("icon");
        if (s.pixels.empty()) return false;
        int drawn = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                drawn += s.at(x, y) != 0;
        return drawn > b.w * b.h / 2;
    })) << "the icon was not drawn";
}

TEST_F(VistrelOnX, TheFrameComesBackWithItsMenuBar) {
    Window f = restore();
    ASSERT_NE(f, 0u);
    EXPECT_EQ(icon(), 0u) << "the icon stays after the restore";
    Box b = box(f);
    Surface s = shot("frame");
    ASSERT_FALSE(s.pixels.empty());
    struct Probe {
        const char* what;
        int x, y; // from the frame's top-left corner
        uint32_t colour;
    } probes[] = {
        {"outline", 0, b.h / 2, kBlack},
        {"caption", b.w / 2 - 60, 6, kNavy},
        {"menu bar", b.w - 100, 30, kWhite},
        {"workspace", b.w / 2, b.h / 2, kWorkspace},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(s.at(b.x + p.x, b.y + p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

// On a real display the second press comes some 100 ms after the first release,
// when the icon's system menu is already up.
TEST_F(VistrelOnX, ADoubleClickOnTheIconRestoresTheFrame) {
    Box ib = box(icon());
    Sh("xdotool mousemove " + std::to_string(ib.x + ib.w / 2) + " " +
       std::to_string(ib.y + ib.h / 2) + " click --repeat 2 --delay 80 1");
    EXPECT_TRUE(WaitFor([&] { return frame() != 0; })) << "the frame did not come back";
    EXPECT_TRUE(WaitFor([&] { return openPopups() == 0; })) << "a menu stayed open";
}

TEST_F(VistrelOnX, TheFrameMovesByItsCaptionAndStaysWhereItWasDropped) {
    Window f = restore();
    ASSERT_NE(f, 0u);
    Box before = box(f);
    int x0 = before.x + before.w / 2 - 100, y0 = before.y + 8;
    // A drag in steps, as a hand makes it.
    std::string drag =
        "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1";
    for (int i = 1; i <= 10; ++i)
        drag += " mousemove " + std::to_string(x0 + 12 * i) + " " + std::to_string(y0 + 7 * i) +
                " sleep 0.02";
    drag += " mouseup 1";
    Sh(drag);
    EXPECT_TRUE(WaitFor([&] {
        Box b = box(f);
        return b.x == before.x + 120 && b.y == before.y + 70;
    })) << "the frame is at "
        << box(f).x << "," << box(f).y;
    // It stays there, painted at its new place.
    EXPECT_TRUE(WaitFor([&] {
        Box b = box(f);
        Surface s = shot("moved");
        return !s.pixels.empty() && s.at(b.x + b.w / 2 - 60, b.y + 6) == kNavy &&
               s.at(b.x + b.w / 2, b.y + b.h / 2) == kWorkspace;
    }));
    Box after = box(f);
    EXPECT_EQ(after.x, before.x + 120);
    EXPECT_EQ(after.y, before.y + 70);
}

TEST_F(VistrelOnX, MenusOpenByMouseAndByKeyboard) {
    Window f = restore();
    ASSERT_NE(f, 0u);
    Box b = box(f);
    // The mouse: a click on "File" opens it, Escape closes it.
    Sh("xdotool mousemove " + std::to_string(b.x + 24) + " " + std::to_string(b.y + 31) +
       " click 1");
    ASSERT_TRUE(WaitFor([&] { return openPopups() == 1; })) << "File did not open";
    shot("filemenu");
    Sh("xdotool key Escape");
    EXPECT_TRUE(WaitFor([&] { return openPopups() == 0; }));
    Sh("xdotool key Escape");
    // The keyboard: Alt+G opens Grab, Right moves on to the Window menu, grayed
    // without images (it does not drop down), Right again to Help.
    Sh("xdotool mousemove " + std::to_string(b.x + b.w / 2) + " " + std::to_string(b.y + b.h / 2));
    Sh("xdotool key alt+g");
    ASSERT_TRUE(WaitFor([&] { return openPopups() == 1; })) << "Alt+G did not open Grab";
    Sh("xdotool key Right");
    EXPECT_TRUE(WaitFor([&] { return openPopups() == 0; })) << "the grayed Window menu opened";
    Sh("xdotool key Right");
    EXPECT_TRUE(WaitFor([&] { return openPopups() == 1; })) << "Help did not open";
    Sh("xdotool key Escape Escape");
    EXPECT_TRUE(WaitFor([&] { return openPopups() == 0; }));
}

TEST_F(VistrelOnX, HelpAboutShowsAndCloses) {
    ASSERT_NE(restore(), 0u);
    Sh("xdotool key alt+h");
    ASSERT_TRUE(WaitFor([&] { return openPopups() == 1; })) << "Help did not open";
    Sh("xdotool key a");
    std::vector<Window> about;
    ASSERT_TRUE(WaitFor([&] { return (about = visible("^About Vistrel")).size() == 1; }))
        << "no About box";
    // Painted: most of the box is not the black of an unpainted window.
    EXPECT_TRUE(WaitFor([&] {
        Surface s = shot();
        Box b = box(about[0]);
        if (s.pixels.empty()) return false;
        int painted = 0;
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x)
                painted += s.inside(x, y) && s.at(x, y) != 0;
        return painted > b.w * b.h / 2;
    }));
    shot("about");
    // 170 x 104 dialog units of 8-point Helv: MS Sans Serif's 8-point strike.
    if (BitmapFontsInstalled()) {
        Box b = box(about[0]);
        EXPECT_EQ(b.w, DialogWindowWidth(170 * kHelv8BaseX / 4));
        EXPECT_EQ(b.h, DialogWindowHeight(104 * kHelv8Height / 8));
    }
    Sh("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return visible("^About Vistrel").empty(); }))
        << "the About box did not close";
    EXPECT_NE(frame(), 0u);
}

TEST_F(VistrelOnX, FileExitEndsWithStatusZero) {
    ASSERT_NE(restore(), 0u);
    Sh("xdotool key alt+f");
    ASSERT_TRUE(WaitFor([&] { return openPopups() == 1; }));
    Sh("xdotool key x");
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(VistrelOnX, TheWindowManagersCloseEndsItNormally) {
    Window f = restore();
    ASSERT_NE(f, 0u);
    closeByWindowManager(f);
    EXPECT_EQ(exitStatus(), 0);
}

TEST_F(VistrelOnX, TheWindowManagersCloseOfTheIconEndsItToo) {
    closeByWindowManager(icon());
    EXPECT_EQ(exitStatus(), 0);
}

} // namespace

// A file that is no bitmap, named on the command line: the message box that says
// so is laid out in the System font.
class VistrelWithABadFile : public VistrelOnX {
  protected:
    std::string arguments() override {
        std::string bad = x11test::TempDir() + "/not-a-bitmap.bmp";
        std::ofstream(bad) << "this is no bitmap\n";
        return " '" + bad + "'";
    }
};

TEST_F(VistrelWithABadFile, SaysSoInAMessageBoxOfTheSystemFont) {
    std::vector<Window> box_;
    ASSERT_TRUE(WaitFor([&] { return (box_ = visible("^Error$")).size() == 1; }, 10000))
        << "no message box";
    shot("bad-file-box");
    if (BitmapFontsInstalled()) {
        // Margins of two average widths round the icon (32 x 32), the text and a
        // button row 7/4 of the font's height, three quarters of a margin below.
        int margin = 2 * kSystemAveWidth, button = kSystemHeight * 7 / 4;
        int client = margin + 32 + margin + button + margin * 3 / 4;
        Box b = box(box_[0]);
        EXPECT_EQ(b.h, DialogWindowHeight(client));
        // "Not a valid bitmap file!" beside the icon: 24 characters of 5 to 9 pixels.
        int text = b.w - DialogWindowWidth(margin + 32 + margin + margin);
        EXPECT_GE(text, 24 * 5);
        EXPECT_LE(text, 24 * 9);
    }
    Sh("xdotool key Return");
    EXPECT_TRUE(WaitFor([&] { return visible("^Error$").empty(); })) << "the box did not close";
}

// The run's folder goes when every test passed.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new vst::x11test::TempDirCleanup);
