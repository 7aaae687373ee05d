// The X11 backend on a real X server (a private Xvfb, with or without openbox):
// surfaces and their pixels against ImageMagick's view of the screen, input
// driven by xdotool, window properties, other programs' windows (xclock), the
// overlay band and the pointer grab.
#include <gtest/gtest.h> // before Xlib, whose macros (None, Bool) clash with it
#include "display/x11/x11_internal.h"
#include "bmp_bytes.h"
#include "core/cp1252.h"
#include "core/limits.h"
#include "x11_test_util.h"
#include <X11/Xatom.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace vst;
using namespace vst::display;
using vst::x11test::Sh;
using vst::x11test::WaitFor;

namespace {

// Every channel depends on the position, and red and green on the seed as well, so an image that
// is shifted, stale or from another seed shows up as mismatches. For x = 2, y = 1, seed = 3, red
// is 6 + 1 + 3 = 10, green 7 + 3 = 10 and blue 2 ^ 1 = 3, which gives 0x0a0a03. The top byte stays
// zero, and screen pixels are compared in that form.
uint32_t PatternPixel(int x, int y, int seed) {
    return (uint32_t((x * 3 + y + seed) & 0xff) << 16) | (uint32_t((y * 7 + seed) & 0xff) << 8) |
           uint32_t((x ^ y) & 0xff);
}

Surface Pattern(int w, int h, int seed) {
    Surface s(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.at(x, y) = PatternPixel(x, y, seed);
    return s;
}

// How many pixels of `got` differ from `want` placed at (dx, dy) of it.
int Mismatches(const Surface& got, const Surface& want, int dx = 0, int dy = 0) {
    int bad = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (!got.inside(x + dx, y + dy) || got.at(x + dx, y + dy) != want.at(x, y)) ++bad;
    return bad;
}

// Returns the raw bytes of a window property as the connection `d` sees it. A property that is
// absent or of another type has no items and gives an empty string, so a comparison with the
// expected value fails without a separate check.
std::string Prop(Display* d, Window w, const char* name, Atom type) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string out;
    // The length is counted in 32-bit units, so at most 16 KB is fetched. The False after it
    // leaves the property in place.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual,
                           &format, &n, &after, &data) == Success &&
        data) {
        // Xlib hands out items of format 32 as longs, whatever the width of a long. On a 64-bit
        // system one CARDINAL is thus 8 bytes here, which the _NET_WM_PID check relies on.
        size_t bytes = format == 8 ? n : format == 16 ? n * sizeof(short) : n * sizeof(long);
        out.assign(reinterpret_cast<char*>(data), bytes);
    }
    // Xlib allocates a spare byte after the data, so even a property of no items can come with a
    // pointer that has to be freed.
    if (data) XFree(data);
    return out;
}

// One backend and one second X connection serve the whole suite; surfaces, child processes and
// collected events belong to a single test. The second connection plays the other client: it reads
// properties, focus and attributes as the server holds them, not as the backend believes them to
// be. A typical test calls shown(), clears events_, drives input with xdotool and then calls
// waitFor(). Server state such as the pointer position, Num Lock and the clipboard owner carries
// over from test to test.
class X11Probe : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The raw pointer takes over ownership and is deleted in TearDownTestSuite. If no display
        // opens, it is null and SetUp reports that for each test.
        backend_ = x11::X11Backend::Open(nullptr).release();
        other_ = XOpenDisplay(nullptr);
    }
    static void TearDownTestSuite() {
        delete backend_;
        backend_ = nullptr;
        if (other_) XCloseDisplay(other_);
    }
    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs, which is why that one
        // checks backend_ for null as well.
        ASSERT_NE(backend_, nullptr) << "no X display";
        ASSERT_NE(other_, nullptr);
        be().setOverlay({});
        drain();
        // The drain above moved whatever an earlier test left in the queue into events_. Dropping
        // it keeps waitFor() from matching input of the past.
        events_.clear();
    }
    void TearDown() override {
        if (!backend_) return;
        // A failed ASSERT leaves a test at once, perhaps with the pointer grabbed or a band on the
        // screen. Both are undone here for the sake of the next test.
        be().grabPointer(false);
        be().setOverlay({});
        for (SurfaceId id : made_)
            be().destroySurface(id);
        made_.clear();
        for (pid_t p : spawned_)
            x11test::Stop(p);
        spawned_.clear();
        drain();
    }

    static x11::X11Backend& be() { return *backend_; }
    Display* other() { return other_; }

    // Creates a surface without showing it. The id goes into made_, so TearDown destroys it and
    // tests need not do so themselves.
    SurfaceId make(SurfaceKind kind, Rect r, const std::string& title = "probe",
                   SurfaceId owner = 0) {
        SurfaceDesc d;
        d.kind = kind;
        d.rect = r;
        d.title = title;
        d.owner = owner;
        SurfaceId id = be().createSurface(d);
        made_.push_back(id);
        return id;
    }

    // Creates, fills and shows a surface and waits until the screen shows it.
    SurfaceId shown(Rect r, int seed, SurfaceKind kind = SurfaceKind::Normal) {
        SurfaceId id = make(kind, r);
        Surface px = Pattern(r.width(), r.height(), seed);
        // The pixels are presented before the surface is shown, and the raise puts it above other
        // windows, since the check below compares every pixel of the rectangle and a window lying
        // over part of it would fail it.
        be().present(id, px, px.bounds());
        be().showSurface(id, true);
        be().raiseSurface(id, true);
        // This wait makes shown() a synchronisation point: when it returns true results, the
        // surface is mapped and painted, and input can be aimed at it. An ASSERT cannot be used in
        // a function that returns a value, so a failure is recorded, the window tree goes to
        // stderr and the test goes on.
        bool ok = screenShows(r, px);
        EXPECT_TRUE(ok) << "the surface never showed";
        if (!ok) Sh("xwininfo -root -tree >&2");
        return id;
    }

    // Polls until the rectangle matches `px` exactly or `ms` milliseconds have passed. Draining on
    // each round lets the backend handle its events meanwhile; without that, repainting which
    // depends on them would not happen during the wait.
    bool screenShows(Rect r, const Surface& px, int ms = 5000) {
        return WaitFor(
            [&] {
                drain();
                Surface got;
                be().readScreen(r, got);
                return Mismatches(got, px) == 0;
            },
            ms);
    }

    void drain() {
        // Appends in order of arrival and removes nothing. Tests that count events or look for
        // fresh ones have to clear events_ themselves before they send input.
        Event e;
        while (backend_ && be().pollEvent(e))
            events_.push_back(e);
    }

    // Waits for an event that `match` accepts; copies it to `out`.
    bool waitFor(const std::function<bool(const Event&)>& match, Event* out = nullptr,
                 int ms = 5000) {
        // Searches everything collected since the last clear and takes the first match, without
        // consuming it. A test can therefore wait for a ButtonUp and afterwards ask for the
        // ButtonDown that came before it. On a timeout `out` is left as it was.
        return WaitFor(
            [&] {
                drain();
                auto it = std::find_if(events_.begin(), events_.end(), match);
                if (it == events_.end()) return false;
                if (out) *out = *it;
                return true;
            },
            ms);
    }

    // Keys from xdotool go to the window that has the input focus, so keyboard tests call this
    // first. The focus is read through the second connection. A failed ASSERT leaves only this
    // helper; the calling test continues with the failure recorded.
    void focus(SurfaceId id) {
        be().raiseSurface(id, true);
        Window w = be().windowOf(id);
        ASSERT_TRUE(WaitFor([&] {
            drain();
            Window f;
            int rev;
            XGetInputFocus(other(), &f, &rev);
            return f == w;
        })) << "the surface never got the focus";
    }

    // For programs that run until they are stopped: TearDown stops whatever is in spawned_.
    // Processes that a test reaps itself with waitpid are started with x11test::Spawn instead, so
    // that no finished pid is stopped later.
    pid_t spawn(const std::string& cmd) {
        pid_t p = x11test::Spawn(cmd);
        spawned_.push_back(p);
        return p;
    }

    static x11::X11Backend* backend_;
    static Display* other_;
    std::vector<SurfaceId> made_;
    std::vector<pid_t> spawned_;
    std::vector<Event> events_;
};

x11::X11Backend* X11Probe::backend_ = nullptr;
Display* X11Probe::other_ = nullptr;

TEST_F(X11Probe, ScreenIsTrueColorWithoutPalette) {
    // The tests below rely on this geometry: they read Rect{0, 0, 1024, 768}, import at that size
    // and compare 24-bit colours.
    ScreenInfo si = be().screen();
    EXPECT_EQ(si.width, 1024);
    EXPECT_EQ(si.height, 768);
    EXPECT_EQ(si.bpp, 24);
    EXPECT_EQ(si.planes, 1);
    EXPECT_FALSE(si.paletteSettable);
    EXPECT_GT(si.dpiX, 0);
}

TEST_F(X11Probe, PresentedPixelsShowAndReadBackAsImportSeesThem) {
    Rect r{100, 80, 300, 230};
    shown(r, 1);
    Surface px = Pattern(r.width(), r.height(), 1);
    // shown() has already compared present with readScreen, but both belong to the backend and
    // could share an error, such as swapped channels. ImageMagick's import reads the screen on its
    // own path.
    Surface shot = x11test::ImportRoot(1024, 768, x11test::TempDir() + "/present.png");
    ASSERT_FALSE(shot.pixels.empty()) << "import failed";
    EXPECT_EQ(Mismatches(shot, px, r.left, r.top), 0);
    // The whole screen through the backend equals the whole screen through import.
    Surface all;
    be().readScreen(Rect{0, 0, 1024, 768}, all);
    EXPECT_EQ(Mismatches(all, shot), 0);
}

TEST_F(X11Probe, ReadScreenClipsToTheScreenAndZeroesTheRest) {
    Rect r{0, 0, 60, 40};
    shown(r, 2);
    Surface got;
    // The rectangle starts 10 pixels left of the screen and 20 above it, so got(x, y) is the
    // screen pixel (x - 10, y - 20). Hence (9, 39) is still off the screen, (10, 20) is the
    // surface's first pixel and (39, 39) is its pixel (29, 19).
    be().readScreen(Rect{-10, -20, 30, 20}, got);
    ASSERT_EQ(got.width, 40);
    ASSERT_EQ(got.height, 40);
    EXPECT_EQ(got.at(0, 0), 0u);
    EXPECT_EQ(got.at(9, 39), 0u);
    EXPECT_EQ(got.at(10, 20), PatternPixel(0, 0, 2));
    EXPECT_EQ(got.at(39, 39), PatternPixel(29, 19, 2));
}

// Another program's window came over ours and went just before the read: the
// server's Expose is still on its way to us, and the read must not take the
// hole it left.
TEST_F(X11Probe, AReadRightAfterAnotherWindowWentShowsOursWhole) {
    Rect r{300, 300, 500, 420};
    shown(r, 15);
    // Past the settling time of any window of ours the tests before hid.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int round = 0; round < 3; ++round) {
        Window cover = XCreateSimpleWindow(other(), DefaultRootWindow(other()), 320 + round * 10,
                                           320, 120, 70, 0, 0, 0xff00ff);
        XSetWindowAttributes a;
        a.override_redirect = True;
        XChangeWindowAttributes(other(), cover, CWOverrideRedirect, &a);
        XMapRaised(other(), cover);
        XSync(other(), False);
        XDestroyWindow(other(), cover);
        XSync(other(), False);
        Surface got;
        ASSERT_TRUE(be().readScreen(r, got));
        EXPECT_EQ(Mismatches(got, Pattern(r.width(), r.height(), 15)), 0) << "round " << round;
    }
}

TEST_F(X11Probe, PresentDrawsOnlyTheDamagedPart) {
    Rect r{200, 200, 320, 300};
    SurfaceId id = shown(r, 3);
    Surface next = Pattern(r.width(), r.height(), 90);
    // The damage is in surface coordinates with right and bottom exclusive: 20 x 10 pixels,
    // columns 10 to 29 and rows 10 to 19. `next` has another seed and so differs in red at every
    // pixel; a present that ignored the damage could not pass.
    be().present(id, next, Rect{10, 10, 30, 20});
    Surface want = Pattern(r.width(), r.height(), 3);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            want.at(x, y) = next.at(x, y);
    EXPECT_TRUE(screenShows(r, want));
}

// A backing presented a band of rows at a time while it is being drawn: taken
// where the backing is in shared memory (never without it, nor for a surface
// not shown), settled once, and the screen then shows every band, the part a
// popup covered meanwhile too; what was declined is presented as usual.
TEST_F(X11Probe, PresentAheadShowsEachBandAsItIsDrawn) {
    bool shm = !std::getenv("VST_X11_NOSHM");
    Rect r{40, 30, 940, 730};
    SurfaceId id = make(SurfaceKind::Popup, r);
    Surface b = be().makeBacking(id, r.width(), r.height(), 24, 0);
    EXPECT_FALSE(be().presentAhead(id, b, b.bounds())) << "a surface not shown";
    be().present(id, b, b.bounds());
    be().showSurface(id, true);
    be().raiseSurface(id, false);
    SurfaceId cover = shown(Rect{300, 200, 500, 420}, 21, SurfaceKind::Popup);
    Surface want = Pattern(r.width(), r.height(), 22);
    for (int top = 0; top < r.height(); top += 150) {
        Rect band{0, top, r.width(), std::min(r.height(), top + 150)};
        for (int y = band.top; y < band.bottom; ++y)
            std::copy_n(&want.at(0, y), r.width(), &b.at(0, y));
        bool taken = be().presentAhead(id, b, band);
        EXPECT_EQ(taken, shm) << "band at " << top;
        if (!taken) be().present(id, b, band);
    }
    be().presentSettle(id);
    be().showSurface(cover, false);
    EXPECT_TRUE(screenShows(r, want));
}

// Backings the backend makes (in the server's shared memory where it has it,
// plain memory without): what is presented from them shows, an uncovered part
// comes back from them, a partial present after a change shows the change, and
// after a resize (a new backing in place of the old) an exposure before the
// next present is drawn from the new one or asked for, never from the old.
// One surface inside the screen, one larger than the screen reaching past it.
TEST_F(X11Probe, BackingsShowFollowChangesAndResizes) {
    struct Case {
        const char* name;
        Rect rect;
    };
    const Case cases[] = {
        {"inside the screen", Rect{120, 100, 420, 300}},
        {"larger than the screen", Rect{-60, -40, 1124, 868}},
    };
    Rect screen{0, 0, 1024, 768};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceId id = make(SurfaceKind::Popup, c.rect);
        Surface b = be().makeBacking(id, c.rect.width(), c.rect.height(), 24, 0);
        Surface want = Pattern(c.rect.width(), c.rect.height(), 11);
        std::copy(want.pixels.begin(), want.pixels.end(), b.pixels.begin());
        be().present(id, b, b.bounds());
        be().showSurface(id, true);
        be().raiseSurface(id, false);
        // What shows of a surface at `at`, as the part of `px` on the screen.
        auto shows = [&](const Rect& at, const Surface& px) {
            Rect vis = at.intersect(screen);
            Surface part(vis.width(), vis.height(), 24);
            for (int y = 0; y < vis.height(); ++y)
                for (int x = 0; x < vis.width(); ++x)
                    part.at(x, y) = px.at(x + vis.left - at.left, y + vis.top - at.top);
            return screenShows(vis, part);
        };
        EXPECT_TRUE(shows(c.rect, want)) << "the presented backing";
        // Drawn into and presented in part.
        Rect dmg{30, 20, 130, 70};
        for (int y = dmg.top; y < dmg.bottom; ++y)
            for (int x = dmg.left; x < dmg.right; ++x)
                b.at(x, y) = want.at(x, y) = PatternPixel(x, y, 77);
        be().present(id, b, dmg);
        EXPECT_TRUE(shows(c.rect, want)) << "the partial present";
        // Covered and uncovered: drawn again from the backing.
        Rect over{c.rect.left + 100, c.rect.top + 60, c.rect.left + 220, c.rect.top + 140};
        SurfaceId cover = shown(over.intersect(screen), 12, SurfaceKind::Popup);
        be().showSurface(cover, false);
        EXPECT_TRUE(shows(c.rect, want)) << "after an uncover";
        // Resized: a new backing replaces the old in place, and the window is
        // exposed before anything was presented from the new one.
        Rect big{c.rect.left, c.rect.top, c.rect.right + 40, c.rect.bottom + 30};
        be().setSurfaceRect(id, big);
        Surface grown = be().makeBacking(id, big.width(), big.height(), 24, 0);
        Surface want2 = Pattern(big.width(), big.height(), 13);
        std::copy(want2.pixels.begin(), want2.pixels.end(), grown.pixels.begin());
        b = std::move(grown);
        cover = shown(over.intersect(screen), 14, SurfaceKind::Popup);
        be().showSurface(cover, false);
        // What the backend asks for is presented, as the platform does; then
        // the uncovered part shows the new backing, or the last presented pixels
        // (a copy of them kept without shared memory), never the cover.
        auto answer = [&] {
            drain();
            for (const Event& e : events_)
                if (e.type == x11::kEventExpose && e.surface == id) be().present(id, b, e.rect);
            events_.clear();
        };
        Rect vis = over.intersect(screen);
        auto part = [&](const Surface& px, const Rect& at) {
            Surface p(vis.width(), vis.height(), 24);
            for (int y = 0; y < vis.height(); ++y)
                for (int x = 0; x < vis.width(); ++x)
                    p.at(x, y) = px.at(x + vis.left - at.left, y + vis.top - at.top);
            return p;
        };
        Surface fresh = part(want2, big), old = part(want, c.rect);
        EXPECT_TRUE(WaitFor([&] {
            answer();
            Surface got;
            be().readScreen(vis, got);
            return Mismatches(got, fresh) == 0 || Mismatches(got, old) == 0;
        })) << "an exposure after the resize";
        be().present(id, b, b.bounds());
        EXPECT_TRUE(shows(big, want2)) << "after the resize";
        be().destroySurface(id);
        made_.erase(std::find(made_.begin(), made_.end(), id));
    }
}

// Shared memory the backings took goes with them: making and dropping many
// leaves no segment of ours behind.
TEST_F(X11Probe, BackingsLeaveNoSegmentBehind) {
    auto ours = [] {
        int n = 0;
        std::ifstream in("/proc/sysvipc/shm");
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream f(line);
            long key, shmid, perms, size, cpid;
            if (f >> key >> shmid >> perms >> size >> cpid && cpid == long(getpid())) ++n;
        }
        return n;
    };
    SurfaceId id = make(SurfaceKind::Popup, Rect{10, 10, 210, 110});
    int before = ours();
    for (int i = 0; i < 20; ++i) {
        Surface b = be().makeBacking(id, 200 + i, 100, 24, 0x123456);
        be().present(id, b, b.bounds());
    }
    XSync(be().display(), False);
    EXPECT_EQ(ours(), before);
}

TEST_F(X11Probe, CoveredPixelsComeBackWhenUncovered) {
    Rect r{300, 100, 500, 250};
    shown(r, 4);
    // shown() returns once the cover is really on the screen, so the pixels beneath it are hidden
    // by then. After the cover goes there is no second present: bringing them back is up to the
    // backend while screenShows() drains its events.
    SurfaceId cover = shown(Rect{350, 150, 450, 200}, 5, SurfaceKind::Popup);
    be().showSurface(cover, false);
    EXPECT_TRUE(screenShows(r, Pattern(r.width(), r.height(), 4)));
}

TEST_F(X11Probe, AHiddenSurfaceIsAbsentFromTheVeryNextRead) {
    Rect r{400, 300, 520, 380};
    SurfaceId id = shown(r, 6);
    be().showSurface(id, false);
    Surface got;
    be().readScreen(r, got); // no waiting of ours: the backend settles by itself
    // All 120 x 80 = 9600 pixels have to differ. One stale pixel would fail this, and so would a
    // background that happened to match the pattern somewhere.
    EXPECT_EQ(Mismatches(got, Pattern(r.width(), r.height(), 6)), r.width() * r.height());
}

TEST_F(X11Probe, PropertiesNameTheWindowForOthers) {
    // The title is in Windows-1252: 0xe9 is an accented e and 0x80 the euro sign. _NET_WM_NAME
    // carries both as UTF-8. WM_NAME of type STRING is Latin-1, which has the same byte for the e
    // but no euro sign, hence the '?'.
    SurfaceId id = make(SurfaceKind::Normal, Rect{10, 10, 110, 60}, "Caf\xe9 \x80 1");
    Window w = be().windowOf(id);
    // Requests of two connections have no order between them. The sync makes the server finish the
    // backend's requests before the second connection reads the properties.
    XSync(be().display(), False);
    EXPECT_EQ(Prop(other(), w, "_NET_WM_NAME", XInternAtom(other(), "UTF8_STRING", False)),
              "Caf\xc3\xa9 \xe2\x82\xac 1");
    EXPECT_EQ(Prop(other(), w, "WM_NAME", XA_STRING), "Caf\xe9 ? 1");
    // WM_CLASS holds two strings, each ended by a null: 8 + 8 = 16 bytes. The explicit length is
    // needed because a std::string made from the literal alone would stop at the first null.
    EXPECT_EQ(Prop(other(), w, "WM_CLASS", XA_STRING), std::string("vistrel\0Vistrel\0", 16));
    std::string pid = Prop(other(), w, "_NET_WM_PID", XA_CARDINAL);
    // Guards the cast below, which reads a whole long from the string.
    ASSERT_EQ(pid.size(), sizeof(long));
    EXPECT_EQ(*reinterpret_cast<const long*>(pid.data()), long(getpid()));
    be().setSurfaceTitle(id, "Vistrel");
    XSync(be().display(), False);
    EXPECT_EQ(Prop(other(), w, "WM_NAME", XA_STRING), "Vistrel");
    // xdotool finds it by that name once it is on the screen.
    be().showSurface(id, true);
    // The output has to be exactly this one id, so a second visible window of that name fails too.
    // The search is repeated because mapping takes time.
    EXPECT_TRUE(WaitFor([&] {
        return x11test::ShOut("xdotool search --onlyvisible --name '^Vistrel$'") ==
               std::to_string(w);
    }));
}

TEST_F(X11Probe, PointerEventsCarryScreenPositionsAndButtons) {
    Rect r{100, 400, 300, 500};
    SurfaceId id = shown(r, 7);
    Sh("xdotool mousemove 150 420");
    Event e;
    // The surface starts at (100, 400), so window coordinates would be (50, 20). Matching (150,
    // 420) shows that the position is that of the screen.
    ASSERT_TRUE(waitFor(
        [&](const Event& ev) {
            return ev.type == EventType::MouseMove && ev.pos == Point{150, 420};
        },
        &e));
    EXPECT_EQ(e.surface, id);
    struct Case {
        int button;
    } cases[] = {{1}, {2}, {3}};
    for (const Case& c : cases) {
        events_.clear();
        Sh("xdotool click " + std::to_string(c.button));
        Event down, up;
        // Waiting for the release first means that the whole click has arrived; the press is then
        // already in events_ and the next wait finds it at once.
        ASSERT_TRUE(waitFor([&](const Event& ev) { return ev.type == EventType::ButtonUp; }, &up));
        ASSERT_TRUE(
            waitFor([&](const Event& ev) { return ev.type == EventType::ButtonDown; }, &down));
        EXPECT_EQ(down.button, c.button);
        EXPECT_EQ(up.button, c.button);
        EXPECT_EQ(down.pos, (Point{150, 420}));
        EXPECT_EQ(down.surface, id);
        // Equal times are allowed, since press and release of a synthetic click can fall within
        // the same millisecond.
        EXPECT_LE(down.time, up.time);
    }
    // The wheel is no button of ours.
    events_.clear();
    // X reports the wheel as buttons, 4 for one step up. The real click sent after it marks the
    // end: once a release is in, a press wrongly reported for the wheel would be in events_ as
    // well, ahead of it.
    Sh("xdotool click 4 click 1");
    ASSERT_TRUE(waitFor([&](const Event& ev) { return ev.type == EventType::ButtonUp; }));
    for (const Event& ev : events_)
        if (ev.type == EventType::ButtonDown) {
            EXPECT_EQ(ev.button, 1);
        }
}

TEST_F(X11Probe, KeysBecomeVirtualKeysAndCharacters) {
    SurfaceId id = shown(Rect{500, 400, 700, 500}, 8);
    focus(id);
    Sh("xdotool mousemove 600 450");
    // Each case gives the xdotool key, the Windows virtual-key code, the modifiers and the full
    // list of characters. A letter keeps its upper-case code with or without Shift and only the
    // character changes; ctrl+c yields 3, the control character of the third letter. The KP_ names
    // stand for the keypad with Num Lock off, so they share codes with the navigation keys.
    struct Case {
        const char* keys;
        uint16_t vk;
        uint32_t mods;
        std::vector<uint32_t> chars;
    } cases[] = {
        {"Escape", 0x1B, 0, {27}},
        {"Return", 0x0D, 0, {13}},
        {"BackSpace", 0x08, 0, {8}},
        {"Tab", 0x09, 0, {9}},
        {"space", 0x20, 0, {' '}},
        {"a", 'A', 0, {'a'}},
        {"shift+a", 'A', ModShift, {'A'}},
        {"ctrl+c", 'C', ModCtrl, {3}},
        {"alt+f", 'F', ModAlt, {'f'}},
        {"5", '5', 0, {'5'}},
        {"Insert", 0x2D, 0, {}},
        {"Delete", 0x2E, 0, {}},
        {"shift+Insert", 0x2D, ModShift, {}},
        {"F4", 0x73, 0, {}},
        {"alt+F4", 0x73, ModAlt, {}},
        {"F5", 0x74, 0, {}},
        {"F10", 0x79, 0, {}},
        {"Left", 0x25, 0, {}},
        {"Down", 0x28, 0, {}},
        {"Home", 0x24, 0, {}},
        {"Next", 0x22, 0, {}},
        {"KP_Home", 0x24, 0, {}},
        {"KP_Next", 0x22, 0, {}},
        {"minus", 0xBD, 0, {'-'}},
    };
    for (const Case& c : cases) {
        if (x11test::WithWindowManager() && std::string(c.keys) == "alt+F4") continue; // closes
        SCOPED_TRACE(c.keys);
        events_.clear();
        Sh(std::string("xdotool key --clearmodifiers ") + c.keys);
        Event down;
        // The release comes last. Once it is in, the press and its characters are in events_ too,
        // so the character list can be compared as a whole without a further wait.
        ASSERT_TRUE(
            waitFor([&](const Event& ev) { return ev.type == EventType::KeyUp && ev.vk == c.vk; }));
        ASSERT_TRUE(
            waitFor([&](const Event& ev) { return ev.type == EventType::KeyDown && ev.vk == c.vk; },
                    &down));
        // The mask leaves out other state bits, such as ModNumLock, which do not matter here.
        EXPECT_EQ(down.mods & (ModShift | ModCtrl | ModAlt), c.mods);
        EXPECT_EQ(down.surface, id);
        std::vector<uint32_t> chars;
        for (const Event& ev : events_)
            if (ev.type == EventType::Char) chars.push_back(ev.ch);
        // The lists have to be equal, so a doubled character fails, and so does one for a key like
        // Insert that should give none.
        EXPECT_EQ(chars, c.chars);
    }
}

TEST_F(X11Probe, AHeldKeyRepeatsAsKeyDownsWithoutKeyUps) {
    SurfaceId id = shown(Rect{500, 400, 700, 500}, 18);
    focus(id);
    Sh("xdotool mousemove 600 450");
    // Repeating starts after 200 ms and runs at 30 per second. The third press is therefore due
    // after about 200 + 33 = 233 ms, well within the wait below.
    Sh("xset r on r rate 200 30");
    events_.clear();
    Sh("xdotool keydown Right");
    auto downs = [&] {
        int n = 0;
        // Each comparison adds 1 or 0, so this counts the presses of the Right key, 0x27,
        // collected so far.
        for (const Event& ev : events_)
            n += ev.type == EventType::KeyDown && ev.vk == 0x27;
        return n;
    };
    EXPECT_TRUE(WaitFor([&] {
        drain();
        return downs() >= 3;
    })) << "the key did not repeat";
    Sh("xdotool keyup Right");
    ASSERT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::KeyUp; }));
    int ups = 0;
    for (const Event& ev : events_)
        ups += ev.type == EventType::KeyUp && ev.vk == 0x27;
    // By default X reports each repeat as a release followed by a press. If those releases came
    // through, they would be in events_ before the real one and the count would be above 1.
    EXPECT_EQ(ups, 1);
}

TEST_F(X11Probe, TheKeypadFollowsNumLock) {
    SurfaceId id = shown(Rect{500, 400, 700, 500}, 9);
    focus(id);
    Sh("xdotool mousemove 600 450");
    // Presses a key and returns its KeyDown. If none arrives, a default Event comes back and the
    // comparisons of the caller fail; the lambda returns a value, so it cannot use ASSERT.
    auto press = [&](const char* key) {
        events_.clear();
        Sh(std::string("xdotool key ") + key);
        Event down;
        EXPECT_TRUE(waitFor([&](const Event& ev) { return ev.type == EventType::KeyUp; }));
        waitFor([&](const Event& ev) { return ev.type == EventType::KeyDown; }, &down, 1000);
        return down;
    };
    // The test starts from Num Lock off. KP_Insert and the keypad's 0 are one key: 0x2D is Insert
    // and 0x60 the keypad 0. In the same way KP_Home is the 7 key, 0x67.
    Event off = press("KP_Insert");
    EXPECT_EQ(off.vk, 0x2D);
    EXPECT_EQ(off.mods & ModNumLock, 0u);
    press("Num_Lock");
    Event on = press("KP_Insert"); // the same key, now with Num Lock on
    EXPECT_EQ(on.vk, 0x60);
    EXPECT_NE(on.mods & ModNumLock, 0u);
    Event seven = press("KP_Home");
    EXPECT_EQ(seven.vk, 0x67);
    // Num Lock is state of the server, not of the test, so it is switched off again; the key table
    // test expects navigation codes from the keypad.
    press("Num_Lock");
}

TEST_F(X11Probe, DeleteWindowBecomesCloseRequest) {
    SurfaceId id = shown(Rect{50, 50, 150, 150}, 10);
    Window w = be().windowOf(id);
    // Builds the message a window manager sends when the user closes a window: WM_PROTOCOLS as the
    // type, WM_DELETE_WINDOW as the first item and a time as the second. Format 32 means that the
    // items are in data.l.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(other(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(other(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(other(), w, False, NoEventMask, &e);
    // Nothing else is sent on this connection here, so without the flush the message would stay in
    // Xlib's buffer and the wait below would time out.
    XFlush(other());
    Event got;
    ASSERT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::CloseRequest; }, &got));
    EXPECT_EQ(got.surface, id);
}

TEST_F(X11Probe, AMoveByAnotherClientIsReported) {
    Rect r{600, 100, 700, 180};
    SurfaceId id = shown(r, 11);
    Window w = be().windowOf(id);
    Sh("xdotool windowmove " + std::to_string(w) + " 640 160");
    Event got;
    ASSERT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::SurfaceMoved; }, &got));
    EXPECT_EQ(got.surface, id);
    // Only the position changed: the 100 x 80 size is kept, so the rectangle ends at (640 + 100,
    // 160 + 80).
    EXPECT_EQ(got.rect, (Rect{640, 160, 740, 240}));
    // Our own moves are not reported back.
    events_.clear();
    // The last of the ten moves has i = 9, an offset of (27, 18). Waiting for the pixels there
    // lets all the moves take effect first; the search after it also covers events that were
    // drained during that wait.
    for (int i = 0; i < 10; ++i)
        be().setSurfaceRect(id, r.offset(i * 3, i * 2));
    EXPECT_TRUE(screenShows(r.offset(27, 18), Pattern(r.width(), r.height(), 11)));
    EXPECT_FALSE(
        waitFor([](const Event& ev) { return ev.type == EventType::SurfaceMoved; }, nullptr, 300));
}

TEST_F(X11Probe, OtherProgramsWindowsAreFoundWithTheirFrames) {
    // The clock covers 500 to 700 across and 300 to 450 down, so the point (600, 375) tested below
    // is its centre, with room for a frame around it.
    spawn("xclock -geometry 200x150+500+300 -update 60");
    ForeignId clock = 0;
    ASSERT_TRUE(WaitFor([&] {
        SurfaceId ours;
        be().hitTest(Point{600, 375}, ours, clock);
        return clock != 0;
    })) << "xclock did not appear";
    Backend::ForeignInfo info;
    ASSERT_TRUE(be().foreignInfo(clock, info));
    EXPECT_EQ(info.title, "xclock");
    EXPECT_EQ(info.client.width(), 200);
    EXPECT_EQ(info.client.height(), 150);
    // The intersection equals the client area only if the outer rectangle contains it completely.
    EXPECT_EQ(info.outer.intersect(info.client), info.client);
    if (x11test::WithWindowManager()) {
        EXPECT_LT(info.outer.top, info.client.top) << "no title bar of the window manager";
    } else {
        // xclock's window has a border of one pixel: outside the client, inside the outer.
        EXPECT_EQ(info.client, (Rect{501, 301, 701, 451}));
        EXPECT_EQ(info.outer, (Rect{500, 300, 702, 452}));
    }
    // The frame belongs to the client: a point on the title bar finds the same window.
    if (info.outer.top < info.client.top) {
        SurfaceId ours;
        ForeignId hit;
        // Five pixels in from the left and two below the top edge lie on the frame and outside the
        // client area.
        be().hitTest(Point{info.client.left + 5, info.outer.top + 2}, ours, hit);
        EXPECT_EQ(hit, clock);
    }
    // Our window above it wins; raising the clock brings it back on top.
    SurfaceId over = shown(Rect{550, 330, 650, 420}, 12);
    SurfaceId ours;
    ForeignId hit;
    be().hitTest(Point{600, 375}, ours, hit);
    EXPECT_EQ(ours, over);
    EXPECT_EQ(hit, 0u);
    EXPECT_TRUE(be().raiseForeign(clock));
    // The new stacking order need not be in force when raiseForeign returns, so the hit test is
    // repeated until it finds the clock.
    EXPECT_TRUE(WaitFor([&] {
        be().hitTest(Point{600, 375}, ours, hit);
        return hit == clock;
    }));
    // The desktop is neither.
    be().hitTest(Point{5, 760}, ours, hit);
    EXPECT_EQ(ours, 0u);
    EXPECT_EQ(hit, 0u);
    // A window that went away fails and does not crash.
    for (pid_t p : spawned_)
        x11test::Stop(p);
    // TearDown would otherwise stop the same pids again, and by then the system may have given
    // them to other processes.
    spawned_.clear();
    EXPECT_TRUE(WaitFor([&] { return !be().foreignInfo(clock, info); }));
    EXPECT_FALSE(be().raiseForeign(clock));
    // This id was not obtained from a hit test. Requests on a window that does not exist raise an
    // X error, and Xlib's default handler for it ends the process, so a plain false means that the
    // backend dealt with it.
    EXPECT_FALSE(be().foreignInfo(0x7fffff0, info));
}

TEST_F(X11Probe, TheBandShowsOnTheScreenButNeverInARead) {
    Rect r{100, 100, 400, 300};
    shown(r, 13);
    Surface clean;
    // This reference has to be read before the band is set, because both the expected screen and
    // the later reads are derived from it.
    be().readScreen(Rect{0, 0, 1024, 768}, clean);
    // Two overlapping rectangles: their overlap is inverted twice, so it shows plain.
    Rect a{150, 150, 250, 250}, b{200, 200, 300, 280};
    be().setOverlay({a, b});
    // Applies the same inversion in memory. XOR with 0xffffff twice gives the old value, so of the
    // 10000 + 8000 pixels the shared 50 x 50 block stays plain, and 13000 pixels differ from
    // `clean`.
    Surface want = clean;
    for (const Rect& q : {a, b})
        for (int y = q.top; y < q.bottom; ++y)
            for (int x = q.left; x < q.right; ++x)
                want.at(x, y) ^= 0xffffff;
    Surface shot;
    ASSERT_TRUE(WaitFor([&] {
        // The band has to be judged through import, since readScreen leaves it out. An empty image
        // means that import failed and the attempt is repeated.
        shot = x11test::ImportRoot(1024, 768);
        return !shot.pixels.empty() && Mismatches(shot, want) == 0;
    })) << "the band is not on the screen: "
        << Mismatches(shot, want) << " pixels differ";
    Surface read;
    be().readScreen(Rect{0, 0, 1024, 768}, read);
    EXPECT_EQ(Mismatches(read, clean), 0);
    // Moving the band leaves no trace of where it was.
    be().setOverlay({Rect{120, 120, 130, 280}});
    // Starting again from `clean` means that any pixel still inverted at the old place counts as a
    // mismatch.
    want = clean;
    for (int y = 120; y < 280; ++y)
        for (int x = 120; x < 130; ++x)
            want.at(x, y) ^= 0xffffff;
    EXPECT_TRUE(WaitFor([&] {
        shot = x11test::ImportRoot(1024, 768);
        return !shot.pixels.empty() && Mismatches(shot, want) == 0;
    }));
    be().setOverlay({});
    be().readScreen(Rect{0, 0, 1024, 768}, read);
    EXPECT_EQ(Mismatches(read, clean), 0);
    // Taken once, with no polling: after the read above, the band has to be gone from the real
    // screen already.
    shot = x11test::ImportRoot(1024, 768);
    EXPECT_EQ(Mismatches(shot, clean), 0);
}

TEST_F(X11Probe, AGrabbedPointerReportsEverywhereInScreenCoordinates) {
    Rect r{700, 500, 900, 600};
    SurfaceId id = shown(r, 14);
    be().setCursor(be().standardCursor(StdCursor::Cross));
    be().grabPointer(true);
    // The point (20, 700) lies outside the surface. Without the grab the motion there would go to
    // another window; with it the event arrives, with surface 0 since none of ours is under the
    // pointer.
    Sh("xdotool mousemove 20 700");
    Event e;
    ASSERT_TRUE(waitFor(
        [](const Event& ev) {
            return ev.type == EventType::MouseMove && ev.pos == Point{20, 700};
        },
        &e));
    EXPECT_EQ(e.surface, 0u);
    Sh("xdotool click 1");
    ASSERT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::ButtonUp; }, &e));
    EXPECT_EQ(e.pos, (Point{20, 700}));
    events_.clear();
    Sh("xdotool mousemove 750 550");
    ASSERT_TRUE(waitFor(
        [](const Event& ev) {
            return ev.type == EventType::MouseMove && ev.pos == Point{750, 550};
        },
        &e));
    // A grab does not hide which surface is under the pointer: inside the rectangle the id is
    // reported again.
    EXPECT_EQ(e.surface, id);
    EXPECT_EQ(be().pointerPos(), (Point{750, 550}));
    be().grabPointer(false);
    // Released: a click outside is somebody else's again.
    events_.clear();
    Sh("xdotool mousemove 20 700 click 1");
    // The absence of an event can only be shown by waiting for a while; 300 ms keeps the test
    // short.
    EXPECT_FALSE(
        waitFor([](const Event& ev) { return ev.type == EventType::ButtonUp; }, nullptr, 300));
}

TEST_F(X11Probe, CursorsOfInvertedPixelsStayVisible) {
    // A 32 x 32 cursor: transparent but for an inverted 4 x 4 square at (8, 8),
    // a black pixel at (0, 0) and a white one at (31, 31).
    CursorImage im;
    // A row of 32 pixels takes 4 bytes. An AND bit of 1 with an XOR bit of 0 is transparent, 1
    // with 1 inverts, 0 with 0 is black and 0 with 1 is white. These fills make every pixel
    // transparent to begin with.
    im.andMask.assign(32 * 4, 0xff);
    im.xorMask.assign(32 * 4, 0x00);
    // The leftmost pixel is the highest bit of its byte: x = 9 is byte 1, bit 0x40.
    auto set = [&](std::vector<uint8_t>& m, int x, int y, bool on) {
        uint8_t bit = uint8_t(0x80 >> (x % 8));
        m[size_t(y) * 4 + size_t(x / 8)] = uint8_t(on ? m[size_t(y) * 4 + size_t(x / 8)] | bit
                                                      : m[size_t(y) * 4 + size_t(x / 8)] & ~bit);
    };
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x)
            set(im.xorMask, x, y, true);
    set(im.andMask, 0, 0, false);
    set(im.andMask, 31, 31, false);
    set(im.xorMask, 31, 31, true);
    x11::CursorBits bits = x11::MakeCursorBits(im);
    ASSERT_EQ(bits.width, 32);
    // The result has the bit order of X bitmaps, the leftmost pixel in the lowest bit: x = 9 is
    // byte 1, bit 0x02. Since the input order is the reverse, the cases also check that the bits
    // are turned round.
    auto at = [&](const std::vector<uint8_t>& m, int x, int y) {
        return (m[size_t(y) * 4 + size_t(x / 8)] >> (x % 8)) & 1;
    };
    // A core X cursor has two colours and cannot invert, so inverted pixels are expected as black
    // with a white rim that shows on dark ground. (7, 7) touches the square only at a corner and
    // still belongs to the rim, whereas (6, 6) is two pixels away and stays transparent.
    struct Case {
        int x, y;
        int mask, source; // source 1 black, 0 white
    } cases[] = {
        {0, 0, 1, 1}, {31, 31, 1, 0}, // black and white as they are
        {9, 9, 1, 1}, {8, 11, 1, 1},  // inverted: black
        {7, 7, 1, 0}, {12, 10, 1, 0}, // its rim: white
        {6, 6, 0, 0}, {20, 20, 0, 0}, // transparent stays so
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(bits.mask, c.x, c.y), c.mask) << c.x << "," << c.y;
        // Where the mask is 0 nothing is drawn, so the source bit there has no meaning and is not
        // compared.
        if (c.mask) {
            EXPECT_EQ(at(bits.source, c.x, c.y), c.source) << c.x << "," << c.y;
        }
    }
    CursorId id = be().defineCursor(im);
    EXPECT_NE(id, 0u);
    be().setCursor(id);
    be().setCursor(0);
    be().setCursor(be().standardCursor(StdCursor::Arrow));
    // Asking twice has to give the same id, so callers may ask for a standard cursor whenever they
    // need one.
    EXPECT_EQ(be().standardCursor(StdCursor::Arrow), be().standardCursor(StdCursor::Arrow));
    CursorImage bad;
    // Three bytes cannot hold the AND mask, so the definition has to be refused with 0.
    bad.andMask.resize(3);
    EXPECT_EQ(be().defineCursor(bad), 0u);
}

TEST_F(X11Probe, DialogsAndPopupsStackAboveTheirOwner) {
    SurfaceId owner = shown(Rect{100, 100, 500, 400}, 15);
    SurfaceId dlg = shown(Rect{150, 150, 350, 300}, 16, SurfaceKind::Dialog);
    (void)dlg;
    // Only this popup is given an owner; the dialog from shown() has none. The popup overlaps both
    // surfaces and is not raised. All its 100 x 130 pixels have to be visible, so it must have
    // been placed above them.
    SurfaceId pop = make(SurfaceKind::Popup, Rect{300, 120, 400, 250}, "menu", owner);
    Surface px = Pattern(100, 130, 17);
    be().present(pop, px, px.bounds());
    be().showSurface(pop, true);
    EXPECT_TRUE(screenShows(Rect{300, 120, 400, 250}, px));
    XWindowAttributes wa;
    XGetWindowAttributes(other(), be().windowOf(pop), &wa);
    // The override-redirect flag tells a window manager to leave the window alone, so a menu gets
    // neither a frame nor another position.
    EXPECT_TRUE(wa.override_redirect);
}

} // namespace

namespace {

// A packed DIB, info header, bottom-up: 24 bits, or 8 bits with a 256-entry table.
std::vector<uint8_t> MakeDib(int w, int h, int bits,
                             const std::function<void(vst::test::BmpFields&)>& edit = {}) {
    size_t stride = (size_t(w) * size_t(bits) / 8 + 3) & ~size_t(3);
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = uint16_t(bits);
    f.biSizeImage = uint32_t(stride * size_t(h));
    if (bits == 8)
        for (uint32_t i = 0; i < 256; ++i) // red, green, blue
            f.table.push_back((uint32_t(uint8_t(i * 7)) << 16) | (i << 8) | (255 - i));
    std::vector<uint8_t> px(stride * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* row = &px[size_t(h - 1 - y) * stride];
            uint32_t c = PatternPixel(x, y, 0);
            if (bits == 8) {
                row[x] = uint8_t(x + y);
            } else {
                row[x * 3] = uint8_t(c);
                row[x * 3 + 1] = uint8_t(c >> 8);
                row[x * 3 + 2] = uint8_t(c >> 16);
            }
        }
    if (edit) edit(f);
    return vst::test::DibBytes(f, px);
}

// The colour of a pixel (top-down coordinates) of a DIB made by MakeDib.
uint32_t DibPixel(int x, int y, int bits) {
    if (bits == 24) return PatternPixel(x, y, 0);
    int i = (x + y) & 0xff;
    return (uint32_t(uint8_t(i * 7)) << 16) | (uint32_t(i) << 8) | uint32_t(255 - i);
}

// Pixels of an image file as ImageMagick decodes it; empty on failure.
std::vector<uint32_t> Judge(const std::string& file, int w, int h) {
    std::string raw = x11test::TempDir() + "/judge.rgb";
    if (Sh("convert '" + file + "' -depth 8 rgb:" + raw) != 0) return {};
    std::ifstream f(raw, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Raw RGB has no header, so the byte count is the only check that the image has the expected
    // size.
    if (b.size() != size_t(w) * size_t(h) * 3) return {};
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(uint8_t(b[i * 3])) << 16 | uint32_t(uint8_t(b[i * 3 + 1])) << 8 |
                uint8_t(b[i * 3 + 2]);
    return px;
}

int JudgeMismatches(const std::string& file, int w, int h, int bits) {
    std::vector<uint32_t> px = Judge(file, w, h);
    // An undecodable file gives -1 and not a count, so a test that expects 0 fails on it too.
    if (px.empty()) return -1;
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bad += px[size_t(y) * size_t(w) + size_t(x)] != DibPixel(x, y, bits);
    return bad;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before another program is asked to read it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
}

// A paste of CLIPBOARD as `target` by hand, as another program makes it, with
// what the transfer looked like: whether the owner answered INCR and the
// pieces it sent then. `pump` keeps the owner's side going meanwhile.
struct HandPaste {
    bool answered = false, incr = false, ended = false;
    size_t pieces = 0, largest = 0;
    std::vector<uint8_t> bytes;
};

HandPaste PasteByHand(Display* d, const char* target, const std::function<void()>& pump) {
    HandPaste out;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    Atom prop = XInternAtom(d, "VST_PROBE_PASTE", False);
    Atom incr = XInternAtom(d, "INCR", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, target, False), prop, w,
                      CurrentTime);
    XFlush(d);
    // Takes the property whole and deletes it (which asks an INCR owner for more).
    auto take = [&](Atom* type) {
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<uint8_t> got;
        if (XGetWindowProperty(d, w, prop, 0, 1L << 26, True, AnyPropertyType, &actual, &format, &n,
                               &after, &data) == Success &&
            data)
            got.assign(data, data + n * size_t(format / 8));
        if (data) XFree(data);
        *type = actual;
        return got;
    };
    // Waits for the next event of `type` (a new value of our property, for PropertyNotify).
    auto next = [&](int type) {
        return WaitFor(
            [&] {
                pump();
                while (XPending(d)) {
                    XEvent ev;
                    XNextEvent(d, &ev);
                    if (ev.type == type && type == SelectionNotify) return true;
                    if (ev.type == type && ev.xproperty.atom == prop &&
                        ev.xproperty.state == PropertyNewValue)
                        return true;
                }
                return false;
            },
            10000);
    };
    if (next(SelectionNotify)) {
        out.answered = true;
        Atom type = 0;
        std::vector<uint8_t> first = take(&type);
        out.incr = type == incr;
        if (!out.incr) out.bytes = first;
        while (out.incr && next(PropertyNotify)) {
            std::vector<uint8_t> piece = take(&type);
            if (piece.empty()) {
                out.ended = true;
                break;
            }
            ++out.pieces;
            out.largest = std::max(out.largest, piece.size());
            out.bytes.insert(out.bytes.end(), piece.begin(), piece.end());
        }
    }
    XDestroyWindow(d, w);
    XFlush(d);
    return out;
}

TEST(X11ClipboardFiles, DibsBecomeFilesOthersRead) {
    struct Case {
        int w, h, bits;
        uint32_t offBits;
    } cases[] = {{33, 10, 8, 14 + 40 + 1024}, {31, 7, 24, 14 + 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> dib = MakeDib(c.w, c.h, c.bits);
        std::vector<uint8_t> bmp = x11::DibToBmpFile(dib);
        ASSERT_EQ(bmp.size(), dib.size() + 14);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(uint32_t(bmp[10] | bmp[11] << 8), c.offBits);
        EXPECT_EQ(x11::BmpFileToDib(bmp), dib);
        std::string bmpPath = x11test::TempDir() + "/clip.bmp";
        WriteFile(bmpPath, bmp);
        EXPECT_EQ(JudgeMismatches(bmpPath, c.w, c.h, c.bits), 0);
        std::vector<uint8_t> png = x11::DibToPng(dib);
        std::string pngPath = x11test::TempDir() + "/clip.png";
        WriteFile(pngPath, png);
        EXPECT_EQ(JudgeMismatches(pngPath, c.w, c.h, c.bits), 0);
        // And back: a 24-bit DIB of the same pixels.
        std::vector<uint8_t> again = x11::PngToDib(png);
        std::string back = x11test::TempDir() + "/back.bmp";
        WriteFile(back, x11::DibToBmpFile(again));
        EXPECT_EQ(JudgeMismatches(back, c.w, c.h, c.bits), 0);
    }
    // Not images: refused, not crashed on.
    std::vector<uint8_t> junk{'B', 'M', 1, 2, 3};
    EXPECT_TRUE(x11::BmpFileToDib(junk).empty());
    EXPECT_TRUE(x11::PngToDib(junk).empty());
    std::vector<uint8_t> png = x11::DibToPng(MakeDib(20, 20, 24));
    png.resize(png.size() / 2);
    EXPECT_TRUE(x11::PngToDib(png).empty());
    EXPECT_TRUE(x11::DibToPng(junk).empty());
    // A bitmap file of no width, and one of a depth no DIB has.
    auto file = [](const std::vector<uint8_t>& dib) { return vst::test::BmpFileBytes(dib, 40); };
    EXPECT_FALSE(x11::BmpFileToDib(file(MakeDib(40, 30, 24))).empty());
    EXPECT_TRUE(
        x11::BmpFileToDib(file(MakeDib(40, 30, 24, [](auto& f) { f.biWidth = 0; }))).empty());
    EXPECT_TRUE(
        x11::BmpFileToDib(file(MakeDib(40, 30, 24, [](auto& f) { f.biBitCount = 7; }))).empty());
    // Alpha is composited over white: clear red is white, half-clear black is grey.
    std::string rgba = x11test::TempDir() + "/alpha.png";
    ASSERT_EQ(x11test::Sh("convert -size 1x1 xc:'rgba(255,0,0,0)' -size 1x1 "
                          "xc:'rgba(0,0,0,0.5)' +append PNG32:" +
                          rgba),
              0);
    std::vector<uint8_t> dib = x11::PngToDib(ReadFile(rgba));
    ASSERT_EQ(dib.size(), 40u + 8);
    EXPECT_EQ(dib[14], 24);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dib[40 + c], 0xFF);
        EXPECT_NEAR(dib[43 + c], 127, 1);
    }
}

// A PNG interlaced or not gives the same DIB (each pass straight into its
// place), in each colour type; a picture above the image limit is refused from
// its header, as too large, and one within it whose bits are cut short is taken.
TEST(X11ClipboardFiles, PicturesAreReadFromTheirHeaderFirst) {
    std::string dir = x11test::TempDir();
    for (const char* type : {"PNG24:", "PNG32:", "PNG8:", "PNG48:"}) {
        SCOPED_TRACE(type);
        std::string plain = dir + "/plain.png", inter = dir + "/inter.png";
        std::string make =
            "convert -size 37x23 gradient:'rgba(250,0,30,0.8)'-'rgba(0,90,255,0.2)' ";
        ASSERT_EQ(x11test::Sh(make + type + plain), 0);
        ASSERT_EQ(x11test::Sh(make + "-interlace PNG " + type + inter), 0);
        std::vector<uint8_t> a = x11::PngToDib(ReadFile(plain));
        ASSERT_EQ(a.size(), 40u + 23 * 112);
        EXPECT_EQ(x11::PngToDib(ReadFile(inter)), a);
    }
    // 16384 x 16384: a one-bit grey PNG of a few KB, a 58-byte bitmap file.
    std::string big = dir + "/big.png";
    ASSERT_EQ(x11test::Sh("/usr/bin/python3 -c \"import struct,sys,zlib\n"
                          "def c(k,b): return struct.pack('>I',len(b))+k+b+"
                          "struct.pack('>I',zlib.crc32(k+b))\n"
                          "z=zlib.compress(bytes(2049*16384),1)\n"
                          "h=struct.pack('>IIBBBBB',16384,16384,1,0,0,0,0)\n"
                          "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+"
                          "c(b'IHDR',h)+c(b'IDAT',z)+c(b'IEND',b''))\" " +
                          big),
              0);
    bool tooLarge = false;
    EXPECT_TRUE(x11::PngToDib(ReadFile(big), &tooLarge).empty());
    EXPECT_TRUE(tooLarge);
    std::vector<uint8_t> bmp = x11::DibToBmpFile(MakeDib(4, 4, 24));
    bmp.resize(14 + 40);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(18, 16384);
    put32(22, 16384);
    EXPECT_TRUE(x11::BmpFileToDib(bmp, &tooLarge).empty());
    EXPECT_TRUE(tooLarge);
    put32(18, 8192);
    put32(22, 8192); // the limit itself: taken, its bits read as far as they go
    EXPECT_EQ(x11::BmpFileToDib(bmp, &tooLarge).size(), 40u);
    EXPECT_FALSE(tooLarge);
}

TEST_F(X11Probe, OtherProgramsPasteOurImageAsBmpAndPng) {
    // 1 MB: more than one piece of a transfer holds (256 KiB, however long a
    // request the server takes with BigRequests), so the bitmap goes by INCR.
    const int w = 700, h = 500;
    std::vector<uint8_t> dib = MakeDib(w, h, 24);
    be().clipboardOwn({8, 2, 9});
    std::string dir = x11test::TempDir();
    // xclip waits for our answer: keep the backend's events flowing meanwhile.
    pid_t lister = x11test::Spawn("xclip -selection clipboard -t TARGETS -o > " + dir + "/targets");
    int listed = -1;
    ASSERT_TRUE(WaitFor([&] {
        drain();
        return waitpid(lister, &listed, WNOHANG) == lister;
    }));
    EXPECT_EQ(WEXITSTATUS(listed), 0);
    std::string targets;
    {
        std::vector<uint8_t> t = ReadFile(dir + "/targets");
        targets.assign(t.begin(), t.end());
    }
    EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;
    EXPECT_NE(targets.find("image/png"), std::string::npos) << targets;
    int asked = 0;
    struct Case {
        const char* target;
        const char* file;
    } cases[] = {{"image/bmp", "/pasted.bmp"}, {"image/png", "/pasted.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        pid_t p = x11test::Spawn(std::string("xclip -selection clipboard -t ") + c.target +
                                 " -o > " + dir + c.file);
        // The data is asked of the platform once; the second paste is served from it.
        Event rq;
        if (asked == 0) {
            ASSERT_TRUE(waitFor(
                [](const Event& ev) { return ev.type == EventType::ClipboardRequest; }, &rq));
            EXPECT_EQ(rq.format, 8);
            be().clipboardAnswer(rq.requestId, dib);
            ++asked;
        }
        int st = -1;
        ASSERT_TRUE(WaitFor(
            [&] {
                drain();
                return waitpid(p, &st, WNOHANG) == p;
            },
            10000));
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_EQ(JudgeMismatches(dir + c.file, w, h, 24), 0);
    }
    // The bitmap, pasted by hand: an INCR transfer, in pieces no larger than
    // 256 KiB, ended by an empty one, whose bytes are those xclip got.
    HandPaste byHand = PasteByHand(other(), "image/bmp", [&] { drain(); });
    EXPECT_TRUE(byHand.answered);
    EXPECT_TRUE(byHand.incr) << "the owner answered without INCR";
    EXPECT_TRUE(byHand.ended);
    EXPECT_GE(byHand.pieces, 4u);
    EXPECT_LE(byHand.largest, 256u * 1024);
    EXPECT_EQ(byHand.bytes, ReadFile(dir + "/pasted.bmp"));
    int requests = 0;
    for (const Event& ev : events_)
        requests += ev.type == EventType::ClipboardRequest;
    EXPECT_EQ(requests, 1);
    // Another program takes the clipboard: we hear of it.
    WriteFile(dir + "/small.bmp", x11::DibToBmpFile(MakeDib(8, 8, 24)));
    Sh("xclip -selection clipboard -t image/bmp -i " + dir + "/small.bmp");
    EXPECT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::ClipboardLost; }));
    EXPECT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::ClipboardChanged; }));
    // A change among other programs is heard of too; our own taking it is not a change.
    events_.clear();
    be().clipboardOwn({8});
    Sh("xclip -selection clipboard -t image/bmp -i " + dir + "/small.bmp");
    EXPECT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::ClipboardChanged; }));
    events_.clear();
    Sh("printf text | xclip -selection clipboard -i");
    EXPECT_TRUE(waitFor([](const Event& ev) { return ev.type == EventType::ClipboardChanged; }));
    be().clipboardOwn({8}); // ends xclip, which serves until it loses the selection
}

// Our text (an edit field's CF_TEXT) is read by other programs as UTF-8 under
// UTF8_STRING, TEXT and text/plain;charset=utf-8 and as ISO 8859-1 under STRING,
// its lines ending in LF; the text is asked of the platform once.
TEST_F(X11Probe, OtherProgramsPasteOurTextAsUtf8AndLatin1) {
    const std::string cfText("Caf\xe9 \x80"
                             "5\r\nsecond line\r\n\0",
                             22);
    be().clipboardOwn({1});
    std::string dir = x11test::TempDir();
    // xclip waits for our answer: keep the backend's events flowing meanwhile.
    size_t answered = 0; // the events seen, the requests among them answered
    int asked = 0;
    auto paste = [&](const std::string& target) {
        std::string file = dir + "/text-" + std::to_string(std::hash<std::string>{}(target));
        pid_t p = x11test::Spawn("xclip -selection clipboard -t '" + target + "' -o > " + file);
        int st = -1;
        bool ended = WaitFor(
            [&] {
                drain();
                for (; answered < events_.size(); ++answered) {
                    const Event& ev = events_[answered];
                    if (ev.type != EventType::ClipboardRequest) continue;
                    EXPECT_EQ(ev.format, 1);
                    be().clipboardAnswer(ev.requestId, {cfText.begin(), cfText.end()});
                    ++asked;
                }
                return waitpid(p, &st, WNOHANG) == p;
            },
            10000);
        std::vector<uint8_t> got = ReadFile(file);
        return ended && WEXITSTATUS(st) == 0 ? std::string(got.begin(), got.end()) : "(failed)";
    };
    std::string targets = paste("TARGETS");
    for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "text/plain;charset=utf-8"})
        EXPECT_NE(targets.find(t), std::string::npos) << t << " not in " << targets;
    EXPECT_EQ(targets.find("image/png"), std::string::npos) << "no picture: " << targets;
    const std::string utf8 = "Caf\xc3\xa9 \xe2\x82\xac"
                             "5\nsecond line\n";
    EXPECT_EQ(paste("UTF8_STRING"), utf8);
    EXPECT_EQ(paste("STRING"), "Caf\xe9 ?5\nsecond line\n");
    EXPECT_EQ(paste("TEXT"), utf8);
    EXPECT_EQ(paste("text/plain;charset=utf-8"), utf8);
    EXPECT_EQ(paste("image/png"), "(failed)");
    EXPECT_EQ(asked, 1) << "the text is asked of the platform once";
    be().clipboardDisown();
}

TEST_F(X11Probe, OtherProgramsImagesPasteAsDibs) {
    std::string dir = x11test::TempDir();
    struct Case {
        const char* target;
        int w, h, bits;
    } cases[] = {{"image/bmp", 600, 500, 24}, {"image/png", 300, 200, 8}, {"image/bmp", 40, 30, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.bits));
        std::vector<uint8_t> dib = MakeDib(c.w, c.h, c.bits);
        std::string file = dir + "/offer";
        WriteFile(file, std::string(c.target) == "image/png" ? x11::DibToPng(dib)
                                                             : x11::DibToBmpFile(dib));
        // Taking the clipboard ends the last xclip; the next one owns it once we see formats.
        be().clipboardOwn({8});
        ASSERT_EQ(Sh(std::string("xclip -selection clipboard -t ") + c.target + " -i " + file), 0);
        ASSERT_TRUE(WaitFor([&] { return !be().clipboardForeignFormats().empty(); }));
        EXPECT_EQ(be().clipboardForeignFormats(), std::vector<uint16_t>{8});
        std::vector<uint8_t> got;
        ASSERT_TRUE(be().clipboardFetch(8, got));
        EXPECT_FALSE(be().clipboardFetch(2, got)); // only DIBs cross
        ASSERT_TRUE(be().clipboardFetch(8, got));
        ASSERT_GE(got.size(), 12u);
        if (std::string(c.target) == "image/bmp") {
            EXPECT_EQ(got.size(), dib.size());
        }
        WriteFile(dir + "/fetched.bmp", x11::DibToBmpFile(got));
        EXPECT_EQ(JudgeMismatches(dir + "/fetched.bmp", c.w, c.h, c.bits), 0);
    }
    // Text is no picture.
    be().clipboardOwn({8});
    Sh("printf hello | xclip -selection clipboard -i");
    EXPECT_TRUE(
        WaitFor([&] { return be().clipboardForeignFormats() == std::vector<uint16_t>{1}; }));
    std::vector<uint8_t> got;
    EXPECT_FALSE(be().clipboardFetch(8, got));
    be().clipboardOwn({8});
    be().clipboardDisown();
}

// Another program's text, offered under each of the text targets, is CF_TEXT:
// Windows-1252, CR LF, a NUL at the end; a long one comes in pieces, and one
// longer than the limit is not taken.
TEST_F(X11Probe, OtherProgramsTextPastesAsCfText) {
    std::string dir = x11test::TempDir();
    std::string lines;
    for (int i = 0; i < 40000; ++i) // 1.2 MB: in pieces
        lines += "line " + std::to_string(100000 + i) + " \xc3\xa9t\xc3\xa9\n";
    std::string longText;
    for (int i = 0; i < 40000; ++i)
        longText += "line " + std::to_string(100000 + i) + " \xe9t\xe9\r\n";
    struct Case {
        const char* name;
        const char* target; // xclip's -t (none: its own, UTF8_STRING and the rest)
        std::string offer;
        std::string text; // the CF_TEXT, without its NUL; empty: nothing taken
    } cases[] = {
        {"utf8", nullptr,
         "Caf\xc3\xa9 \xe2\x82\xac"
         "5\n\xe6\x97\xa5\xe6\x9c\xac\n",
         "Caf\xe9 \x80"
         "5\r\n??\r\n"},
        {"string", "STRING", "Caf\xe9\nna\xefve", "Caf\xe9\r\nna\xefve"},
        {"text/plain", "text/plain", "tab\there\r\nnext", "tab\there\r\nnext"},
        {"in pieces", nullptr, lines, longText},
        {"too long", nullptr, std::string(limits::kMaxClipboardTextBytes + 1, 'x'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir + "/text", std::vector<uint8_t>(c.offer.begin(), c.offer.end()));
        be().clipboardOwn({8}); // ends the last xclip
        std::string t = c.target ? std::string(" -t ") + c.target : "";
        ASSERT_EQ(Sh("xclip -selection clipboard" + t + " -i " + dir + "/text"), 0);
        ASSERT_TRUE(WaitFor([&] { return !be().clipboardForeignFormats().empty(); }));
        EXPECT_EQ(be().clipboardForeignFormats(), std::vector<uint16_t>{1});
        std::vector<uint8_t> got;
        if (c.text.empty()) {
            EXPECT_FALSE(be().clipboardFetch(1, got));
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_TRUE(be().clipboardFetch(1, got));
        EXPECT_FALSE(be().clipboardFetch(8, got)); // no picture
        ASSERT_TRUE(be().clipboardFetch(1, got));
        std::string want = c.text + '\0';
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(std::string(got.begin(), got.end()) == want)
            << std::string(got.begin(), got.begin() + std::min<size_t>(got.size(), 60));
    }
    be().clipboardOwn({8});
    be().clipboardDisown();
}

} // namespace

namespace {

TEST(X11Text, TitlesCrossBetweenWindows1252AndUtf8) {
    // The bytes 0x80, 0x99 and 0x9f are the euro, trade mark and Y with diaeresis, where
    // Windows-1252 departs from Latin-1; a plain widening of bytes to code points would fail on
    // them. 0xae and 0xa9 are equal in both sets. Each pair is checked in both directions.
    struct Case {
        std::string cp1252, utf8;
    } cases[] = {
        {"Vistrel", "Vistrel"},
        {"Caf\xe9", "Caf\xc3\xa9"},
        {"\x80 \x99 \x9f", "\xe2\x82\xac \xe2\x84\xa2 \xc5\xb8"},
        {"\xae\xa9", "\xc2\xae\xc2\xa9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vst::Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(vst::Utf8ToCp1252(c.utf8), c.cp1252);
    }
    // The five holes of 0x80-0x9F and characters Windows-1252 lacks become '?'.
    EXPECT_EQ(vst::Cp1252ToUtf8("\x81"), "?");
    // The first character takes three bytes and the second four, and each becomes a single '?':
    // the replacement is per character, not per byte.
    EXPECT_EQ(vst::Utf8ToCp1252("\xe6\x97\xa5 \xf0\x9f\x98\x80"), "? ?");
    // A sequence cut short is no reason to read past the end.
    EXPECT_EQ(vst::Utf8ToCp1252("ab\xe2\x82"), "ab?");
}

} // namespace

// The run's folder goes when every test passed.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new vst::x11test::TempDirCleanup);
