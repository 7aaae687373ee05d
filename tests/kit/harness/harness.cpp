// The scenario harness: the program's WinMain runs on a thread of its own and
// the test and the program pass one baton (a mutex and a condition variable):
// the program runs until the headless display would wait for input, then the
// test runs until it hands the baton back. The two never run at once.
#include "harness.h"
#include "core/handles.h"
#include "hostmain/runtime.h"
#include "display/headless/headless_backend.h"
#include "gdi/gdi_internal.h"
#include "kernel/kernel_internal.h"
#include "user/dialogs/msgbox_info.h"
#include "user/core/user_internal.h"
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <strings.h>
#include <thread>

namespace vst::test {

namespace {
// Thrown on the program thread when the test ends while the program still runs.
struct Abandoned {};
// Only a program that never waits runs this long: a sanitizer build on a busy
// machine spends several seconds drawing a printed page between two waits.
constexpr auto kIdleTimeout = std::chrono::seconds(30);
} // namespace

// State shared by the two threads. programTurn says who holds the baton: true while the program
// may run, false while the test may. The other side sleeps on cv meanwhile, which is why most
// methods can touch the program's windows and these fields without taking mu.
struct Scenario::Impl {
    // Not owned: the constructor hands the unique_ptr to PlatformStart and keeps only this
    // address.
    display::HeadlessBackend* be = nullptr;
    std::thread program;
    std::mutex mu;
    std::condition_variable cv;
    bool programTurn = false;
    bool started = false;
    bool finished = false;
    // Set by the destructor alone; a program waiting in idle() then throws Abandoned instead of
    // going on.
    bool abandon = false;
    int exitCode = 0;
    std::string windir;
    // Where the last queued mouse event was; press() and release() take no coordinates and act
    // here.
    Point pointer;

    // Runs the program until it idles or ends. The test fails (and the process
    // ends) when the program does not idle in time.
    void giveBaton() {
        // With no program nobody would take the baton, and after its end nobody would return it,
        // so the wait below would run into the timeout. Extra calls therefore do nothing.
        if (!started || finished) return;
        std::unique_lock<std::mutex> lk(mu);
        programTurn = true;
        cv.notify_all();
        // Waiting releases mu, which the program thread needs before it can see its turn. The
        // predicate keeps a spurious wakeup from counting as idle.
        if (!cv.wait_for(lk, kIdleTimeout, [&] { return !programTurn; })) {
            std::fprintf(stderr,
                         "harness: the program did not wait for input within %d s (a loop that "
                         "never idles?)\n",
                         int(kIdleTimeout.count()));
            ADD_FAILURE() << "the program never became idle";
            std::fflush(nullptr);
            // The program thread is still running and cannot be stopped or joined, so the process
            // ends without destructors or exit handlers. _Exit may leave stdio buffers unwritten,
            // hence the flush before it.
            std::_Exit(1);
        }
    }

    // On the program thread: the display has nothing queued.
    void idle() {
        // The lock is held from the change of programTurn until the wait below releases it, so the
        // test cannot hand the baton back before this thread is ready to notice.
        std::unique_lock<std::mutex> lk(mu);
        programTurn = false;
        cv.notify_all();
        cv.wait(lk, [&] { return programTurn || abandon; });
        // Unwinds the program's stack from inside its wait for input up to the catch in start(),
        // so the thread can end without the program's cooperation.
        if (abandon) throw Abandoned{};
    }
};

// Makes a fresh directory for one scenario. If that fails it returns plain "/tmp", a value the
// destructor compares against so that it never deletes the shared directory.
static std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the path would begin at the root directory.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vistrel-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp writes the final name over the X's, so it needs a writable buffer, and the
    // characters copied from the string came without their terminating NUL.
    buf.push_back(0);
    if (!mkdtemp(buf.data())) return "/tmp";
    return buf.data();
}

Scenario::Scenario(ScreenConfig cfg) : impl_(new Impl) {
    impl_->windir = MakeTempDir();
    // Set before PlatformStart, so that anything reading it from then on finds this scenario's
    // directory; the 1 replaces the value an earlier scenario left.
    setenv("VISTREL_WINDIR", impl_->windir.c_str(), 1);
    display::HeadlessConfig hc;
    hc.width = cfg.width;
    hc.height = cfg.height;
    hc.bpp = cfg.bpp;
    hc.planar = cfg.planar;
    auto be = std::make_unique<display::HeadlessBackend>(hc);
    impl_->be = be.get();
    // A copy of what was presented, beside the pixels the screen shows: each
    // look at the screen checks that nothing drawn was left unpresented.
    impl_->be->keepPresentedCopies(true);
    Impl* impl = impl_;
    // Called when the display has nothing queued. With a program running it passes the baton to
    // the test; before start() it ends the process; once the program has finished it simply
    // returns.
    impl_->be->setIdleHook([impl] {
        if (impl->started && !impl->finished) {
            impl->idle();
            return;
        }
        if (!impl->started) {
            // Driven from the test thread, nothing can ever queue more input: a
            // wait here would spin for ever.
            std::fprintf(stderr,
                         "harness: the platform waits for input, but no program runs to give it "
                         "(queue the whole sequence, or start() a program)\n");
            ADD_FAILURE() << "waited for input without a program";
            std::fflush(nullptr);
            std::_Exit(1);
        }
    });
    PlatformStart(std::move(be));
}

// Ends a program that is still waiting, or just joins one that has finished: destroying a
// std::thread that is still joinable would terminate the process. The join must come before impl_
// is deleted, because the thread uses it to the last.
Scenario::~Scenario() {
    if (impl_->started && impl_->program.joinable()) {
        {
            // Held in a block of its own: the program thread takes mu to wake and again to record
            // its end, so keeping it through join() would deadlock.
            std::lock_guard<std::mutex> lk(impl_->mu);
            impl_->abandon = true;
            impl_->programTurn = true;
        }
        impl_->cv.notify_all();
        impl_->program.join();
    }
    // The scenario's Windows directory (WIN.INI and what else was written there) goes with it.
    if (impl_->windir != "/tmp") {
        // The error_code form reports failure without throwing for file system errors, which
        // matters in a destructor; a directory that cannot be removed is left behind.
        std::error_code ec;
        std::filesystem::remove_all(impl_->windir, ec);
    }
    delete impl_;
}

// Returns when the program first waits for input or has ended, so a test can look at its windows
// right away. A second call on the same scenario is ignored.
void Scenario::start(VstWinMainProc winMain, const std::string& cmdLine, int show) {
    if (impl_->started) return;
    // Must precede the first turn: giveBaton() does nothing while this is false, and the idle hook
    // would treat the program's first wait as one without a program.
    impl_->started = true;
    Impl* impl = impl_;
    // The arguments are captured by value because start() returns while the thread may still be
    // using them.
    impl_->program = std::thread([impl, winMain, cmdLine, show] {
        {
            std::unique_lock<std::mutex> lk(impl->mu);
            // The new thread sleeps until the giveBaton() at the end of start(), so WinMain does
            // not run beside the test even at the beginning.
            impl->cv.wait(lk, [&] { return impl->programTurn || impl->abandon; });
        }
        int rc = 0;
        bool ended = true;
        try {
            if (!impl->abandon) rc = RunProgram(winMain, cmdLine, show);
        } catch (const Abandoned&) {
            ended = false;
        }
        // A normal return and an abandoned run both arrive here. Everything changes under one
        // lock, so when giveBaton() wakes, finished and exitCode are already set. An abandoned
        // program leaves the exit code 0.
        std::lock_guard<std::mutex> lk(impl->mu);
        impl->exitCode = rc;
        impl->finished = ended || impl->finished;
        impl->finished = true;
        impl->programTurn = false;
        impl->cv.notify_all();
    });
    impl_->giveBaton();
}

bool Scenario::running() const {
    return impl_->started && !impl_->finished;
}
// 0 until the program has ended, so it means something only once running() is false.
int Scenario::exitCode() const {
    return impl_->exitCode;
}
void Scenario::runUntilIdle() {
    impl_->giveBaton();
}

// Gives the program up to 100 turns, since ending may take several waits. It queues nothing
// itself: the test must already have asked the program to quit. The limit counts turns, not time.
bool Scenario::waitForExit() {
    for (int i = 0; i < 100 && running(); ++i)
        impl_->giveBaton();
    if (running()) ADD_FAILURE() << "the program did not end";
    // Joined only when finished; joining a program that still waits for its turn would block for
    // ever.
    if (impl_->program.joinable() && impl_->finished) impl_->program.join();
    return !running();
}

// ---- Input ------------------------------------------------------------------------

static display::Event MouseEv(display::EventType t, Point p, int button) {
    display::Event e;
    e.type = t;
    e.pos = p;
    e.button = button;
    return e;
}

// Adds an event without giving the program a turn, so a caller can line up a whole sequence before
// runUntilIdle(). Only the three mouse events move the remembered pointer.
void Scenario::queue(const display::Event& ev) {
    if (ev.type == display::EventType::MouseMove || ev.type == display::EventType::ButtonDown ||
        ev.type == display::EventType::ButtonUp)
        impl_->pointer = ev.pos;
    impl_->be->queueEvent(ev);
}

void Scenario::moveTo(int x, int y) {
    queue(MouseEv(display::EventType::MouseMove, Point{x, y}, 0));
    runUntilIdle();
}

void Scenario::press(int button) {
    queue(MouseEv(display::EventType::ButtonDown, impl_->pointer, button));
    runUntilIdle();
}

void Scenario::release(int button) {
    queue(MouseEv(display::EventType::ButtonUp, impl_->pointer, button));
    runUntilIdle();
}

// Press and release are both queued before the program's turn, so a loop that tracks the button
// from the press finds the release already waiting.
void Scenario::click(int x, int y, int button) {
    // Far enough from the last click never to make a double click.
    impl_->be->advanceClock(1000);
    queue(MouseEv(display::EventType::MouseMove, Point{x, y}, 0));
    queue(MouseEv(display::EventType::ButtonDown, Point{x, y}, button));
    impl_->be->advanceClock(50);
    queue(MouseEv(display::EventType::ButtonUp, Point{x, y}, button));
    runUntilIdle();
}

// The presses are 80 ms apart on the display's clock: 40 to the first release and 40 more to the
// second press. The leading 1000 ms keep an earlier click from pairing with the first one.
void Scenario::doubleClick(int x, int y) {
    impl_->be->advanceClock(1000);
    queue(MouseEv(display::EventType::MouseMove, Point{x, y}, 0));
    for (int i = 0; i < 2; ++i) {
        queue(MouseEv(display::EventType::ButtonDown, Point{x, y}, 1));
        impl_->be->advanceClock(40);
        queue(MouseEv(display::EventType::ButtonUp, Point{x, y}, 1));
        impl_->be->advanceClock(40);
    }
    runUntilIdle();
}

void Scenario::drag(int x0, int y0, int x1, int y1, int steps) {
    impl_->be->advanceClock(1000);
    queue(MouseEv(display::EventType::MouseMove, Point{x0, y0}, 0));
    queue(MouseEv(display::EventType::ButtonDown, Point{x0, y0}, 1));
    // Without this, zero or fewer steps would put no move between press and release.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        impl_->be->advanceClock(20);
        // Multiplying before dividing makes the last step land exactly on the end point. From 0 to
        // 10 in 3 steps the positions are 3, 6 and 10.
        queue(MouseEv(display::EventType::MouseMove,
                      Point{x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps}, 0));
    }
    queue(MouseEv(display::EventType::ButtonUp, Point{x1, y1}, 1));
    runUntilIdle();
}

static void QueueKey(Scenario& s, display::EventType t, uint16_t vk, uint32_t mods) {
    display::Event e;
    e.type = t;
    e.vk = vk;
    e.mods = mods;
    s.queue(e);
}

// Modifiers go down in this order and come up in reverse. The release loops start at index 2, the
// last entry, so a new entry needs both of them changed.
static const struct {
    uint32_t mod;
    uint16_t vk;
} kMods[] = {
    {display::ModCtrl, VK_CONTROL}, {display::ModShift, VK_SHIFT}, {display::ModAlt, VK_MENU}};

// Each modifier's event carries the ones already held. Ctrl+Shift+X queues Ctrl with none, Shift
// with Ctrl, then X with both. They stay down until keyUp() gets the same mods.
void Scenario::keyDown(uint16_t vk, uint32_t mods) {
    uint32_t held = 0;
    for (auto& m : kMods)
        if (mods & m.mod) {
            QueueKey(*this, display::EventType::KeyDown, m.vk, held);
            held |= m.mod;
        }
    QueueKey(*this, display::EventType::KeyDown, vk, mods);
    runUntilIdle();
}

// The mirror of keyDown(): X goes up with both modifiers, Shift with Ctrl left, Ctrl with none.
// Each modifier is cleared from held first, so its event shows the state after the release.
void Scenario::keyUp(uint16_t vk, uint32_t mods) {
    QueueKey(*this, display::EventType::KeyUp, vk, mods);
    uint32_t held = mods;
    for (int i = 2; i >= 0; --i)
        if (mods & kMods[i].mod) {
            held &= ~kMods[i].mod;
            QueueKey(*this, display::EventType::KeyUp, kMods[i].vk, held);
        }
    runUntilIdle();
}

// Queues the full press and release for a single turn, whereas keyDown() followed by keyUp() would
// let the program run in between. No Char event is queued; text needs type().
void Scenario::key(uint16_t vk, uint32_t mods) {
    uint32_t held = 0;
    for (auto& m : kMods)
        if (mods & m.mod) {
            QueueKey(*this, display::EventType::KeyDown, m.vk, held);
            held |= m.mod;
        }
    QueueKey(*this, display::EventType::KeyDown, vk, mods);
    QueueKey(*this, display::EventType::KeyUp, vk, mods);
    for (int i = 2; i >= 0; --i)
        if (mods & kMods[i].mod) {
            held &= ~kMods[i].mod;
            QueueKey(*this, display::EventType::KeyUp, kMods[i].vk, held);
        }
    runUntilIdle();
}

// Queues key down, Char and key up for each character, with Shift around capitals. Letters use
// their capital's code as virtual key, so 'a' gives 0x41. Characters without a mapping here, such
// as punctuation, arrive as a Char alone. A newline becomes '\r', the character Enter produces.
void Scenario::type(const std::string& text) {
    for (unsigned char c : text) {
        uint16_t vk = 0;
        uint32_t mods = 0;
        if (c >= 'a' && c <= 'z')
            vk = uint16_t(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            vk = c, mods = display::ModShift;
        else if (c >= '0' && c <= '9')
            vk = c;
        else if (c == ' ')
            vk = VK_SPACE;
        else if (c == '\r' || c == '\n')
            vk = VK_RETURN, c = '\r';
        else if (c == '\t')
            vk = VK_TAB;
        else if (c == 8)
            vk = VK_BACK;
        if (mods) QueueKey(*this, display::EventType::KeyDown, VK_SHIFT, 0);
        if (vk) QueueKey(*this, display::EventType::KeyDown, vk, mods);
        display::Event ch;
        ch.type = display::EventType::Char;
        ch.ch = c;
        ch.mods = mods;
        queue(ch);
        if (vk) QueueKey(*this, display::EventType::KeyUp, vk, mods);
        if (mods) QueueKey(*this, display::EventType::KeyUp, VK_SHIFT, 0);
    }
    runUntilIdle();
}

// The event names the window's surface rather than its handle; a handle with no window behind it
// gives surface 0.
void Scenario::closeRequest(HWND topLevel) {
    user::Window* w = user::PeekWnd(topLevel);
    display::Event e;
    e.type = display::EventType::CloseRequest;
    e.surface = w ? w->surface : 0;
    queue(e);
    runUntilIdle();
}

// Moves time only. The program notices at its next turn, so a test that waits for a timer calls
// runUntilIdle() afterwards.
void Scenario::advanceClock(uint32_t ms) {
    impl_->be->advanceClock(ms);
}

// ---- Windows ------------------------------------------------------------------------

static void Walk(HWND h, std::vector<HWND>& out) {
    // Depth first, a parent before its children. A handle without a window is skipped together
    // with anything below it.
    user::Window* w = user::PeekWnd(h);
    if (!w) return;
    out.push_back(h);
    for (HWND c : w->children)
        Walk(c, out);
}

static std::vector<HWND> AllWindows() {
    std::vector<HWND> out;
    for (HWND h : user::WindowManager().topLevels)
        Walk(h, out);
    return out;
}

static std::string ClassOf(HWND h) {
    user::Window* w = user::PeekWnd(h);
    return w ? w->cls->name : std::string();
}

// A null class name or title matches anything; classes compare without regard to case, titles
// exactly. Top-level windows are searched front first, each with its children, and the first match
// wins, or 0.
HWND Scenario::findWindow(const char* className, const char* title) const {
    for (HWND h : AllWindows()) {
        if (className && strcasecmp(ClassOf(h).c_str(), className) != 0) continue;
        if (title && text(h) != title) continue;
        return h;
    }
    return 0;
}

std::vector<HWND> Scenario::findAll(const char* className) const {
    std::vector<HWND> out;
    for (HWND h : AllWindows())
        if (!className || strcasecmp(ClassOf(h).c_str(), className) == 0) out.push_back(h);
    return out;
}

std::string Scenario::text(HWND hwnd) const {
    if (!IsWindow(hwnd)) return std::string();
    int n = GetWindowTextLength(hwnd);
    // Zeroed and one byte longer than needed, so the result is terminated even if nothing is
    // copied. The n + 1 passed below includes the NUL.
    std::vector<char> buf(size_t(n) + 2, 0);
    GetWindowText(hwnd, buf.data(), n + 1);
    return buf.data();
}

RECT Scenario::screenRect(HWND hwnd) const {
    RECT r{};
    if (IsWindow(hwnd)) GetWindowRect(hwnd, &r);
    return r;
}

RECT Scenario::clientScreenRect(HWND hwnd) const {
    RECT r{};
    if (!IsWindow(hwnd)) return r;
    GetClientRect(hwnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(hwnd, &a);
    ClientToScreen(hwnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

POINT Scenario::clientToScreen(HWND hwnd, int x, int y) const {
    // Coordinates are cut to 16 bits, so values outside -32768 to 32767 wrap: 40000 becomes
    // -25536. If the window is gone the point comes back unconverted.
    POINT p{int16_t(x), int16_t(y)};
    if (IsWindow(hwnd)) ClientToScreen(hwnd, &p);
    return p;
}

// The click carries a screen point and no window, so hwnd must be uncovered at its middle to
// receive it.
void Scenario::clickWindow(HWND hwnd) {
    RECT r = screenRect(hwnd);
    click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Scenario::clickClient(HWND hwnd, int x, int y, int button) {
    POINT p = clientToScreen(hwnd, x, y);
    click(p.x, p.y, button);
}

RECT Scenario::iconRect(HWND topLevel) const {
    if (!IsWindow(topLevel) || !IsIconic(topLevel)) return RECT{};
    return screenRect(topLevel);
}

// ---- Pixels -----------------------------------------------------------------------------

Surface Scenario::screen() const {
    // Pixels drawn but never presented fail the test without stopping it, and the picture is still
    // returned so later checks can run.
    for (display::SurfaceId id : impl_->be->stackingOrder()) {
        Rect r = impl_->be->unpresentedPixels(id);
        if (!r.empty())
            ADD_FAILURE() << "surface " << id << " shows pixels it never presented, within ("
                          << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    }
    return impl_->be->screenRgb();
}

// Composes and checks the whole screen for one pixel; for many pixels, take screen() once and read
// from it. A point outside gives a default Rgb.
Rgb Scenario::screenPixel(int x, int y) const {
    Surface s = screen();
    if (!s.inside(x, y)) return Rgb{};
    return UnpackRgb(s.at(x, y));
}

// Cut out of the composed screen, so whatever covers the window appears in the result. Parts
// beyond the screen's edge keep the new surface's initial pixels.
Surface Scenario::clientPixels(HWND hwnd) const {
    RECT r = clientScreenRect(hwnd);
    Surface s = screen();
    Surface out(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top), 24);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            if (s.inside(r.left + x, r.top + y)) out.at(x, y) = s.at(r.left + x, r.top + y);
    return out;
}

// ---- Message boxes and dialogs -------------------------------------------------------------

// A dialog: of the standard dialog class, or of any class whose procedure is
// DefDlgProc (the control library's "CPDialog").
static bool IsDialog(HWND h) {
    user::Window* w = user::PeekWnd(h);
    if (!w) return false;
    return strcasecmp(w->cls->name.c_str(), "#32770") == 0 || w->cls->wc.lpfnWndProc == DefDlgProc;
}

static std::vector<HWND> VisibleDialogs() {
    std::vector<HWND> out;
    for (HWND h : user::WindowManager().topLevels) // front first
        if (IsDialog(h) && IsWindowVisible(h)) out.push_back(h);
    return out;
}

// The frontmost visible dialog that has message box details; other dialogs are passed over, even
// when they lie in front.
std::optional<MessageBoxInfo> Scenario::messageBox() const {
    for (HWND h : VisibleDialogs()) {
        const user::MsgBoxInfo* mi = user::GetMsgBoxInfo(h);
        if (!mi) continue;
        MessageBoxInfo out;
        out.hwnd = h;
        out.owner = mi->owner;
        out.text = mi->text;
        out.caption = mi->caption;
        out.style = mi->style;
        return out;
    }
    return std::nullopt;
}

static HWND ChildWithId(HWND dlg, int id) {
    std::vector<HWND> all;
    Walk(dlg, all);
    // Searches nested children too. The WS_CHILD test matters because in other windows the place
    // of the control id holds a menu handle.
    for (HWND h : all)
        if (h != dlg && (GetWindowLong(h, GWL_STYLE) & WS_CHILD) && GetDlgCtrlID(h) == id) return h;
    return 0;
}

// Prefers a real mouse click, which exercises the button itself. A hidden or disabled button falls
// through to the command as well. That is posted, not sent, so the dialog procedure handles it in
// the program's turn and not on the test thread.
void Scenario::pressDialogButton(HWND dlg, int id) {
    HWND b = ChildWithId(dlg, id);
    if (b && IsWindowVisible(b) && IsWindowEnabled(b)) {
        clickWindow(b);
        return;
    }
    // No such button (Esc for IDCANCEL): the command the dialog would get.
    PostMessage(dlg, WM_COMMAND, WPARAM(id), MAKELPARAM(b, 0));
    runUntilIdle();
}

void Scenario::answerMessageBox(int buttonId) {
    auto mb = messageBox();
    if (!mb) {
        ADD_FAILURE() << "no message box is up";
        return;
    }
    pressDialogButton(mb->hwnd, buttonId);
}

HWND Scenario::activeDialog() const {
    // A dialog that has opened a modal one is normally disabled meanwhile, so this finds the one
    // that accepts input.
    for (HWND h : VisibleDialogs())
        if (IsWindowEnabled(h)) return h;
    return 0;
}

// ---- The headless screen ---------------------------------------------------------------------

void Scenario::setDesktop(const Surface& rgb) {
    impl_->be->setDesktop(rgb);
}

void Scenario::setMonitors(const std::vector<display::Monitor>& monitors) {
    impl_->be->setMonitors(monitors);
}

display::ForeignId Scenario::addForeignWindow(const Rect& outer, const Rect& client,
                                              const Surface& rgb, const std::string& title) {
    return impl_->be->addForeign(outer, client, rgb, title);
}

void Scenario::setForeignClipboard(const std::map<uint16_t, std::vector<uint8_t>>& data) {
    impl_->be->setForeignClipboard(data);
    // Gives the program a turn to react to the new contents; the other setters of the headless
    // screen leave that to the test.
    runUntilIdle();
}

void Scenario::removeForeignWindow(display::ForeignId id) {
    impl_->be->removeForeign(id);
}

HWND Scenario::foreignHwnd(display::ForeignId id) const {
    return user::ProxyFor(id);
}

// ---- The ledger ------------------------------------------------------------------------------

LedgerCounts Scenario::ledger() const {
    // Each counted block, file, DC and GDI object also leaves a line in details, so a test
    // comparing two ledgers can show which one leaked.
    LedgerCounts c;
    for (const std::string& line : kernel::MemoryLedgerLines()) {
        // rfind with position 0 tests for a prefix. A line with neither prefix is kept in details
        // but not counted.
        if (line.rfind("global", 0) == 0)
            ++c.globalBlocks;
        else if (line.rfind("local", 0) == 0)
            ++c.localBlocks;
        c.details.push_back(line);
    }
    c.lockedBlocks = kernel::LockedBlockCount();
    c.procInstances = kernel::LiveProcInstanceCount();
    HandleSpace& hs = HandleSpace::Get();
    c.openFiles = hs.liveCount(HandleKind::File);
    for (uint16_t h : hs.live(HandleKind::File))
        c.details.push_back("file " + std::to_string(h));
    c.dcs = hs.liveCount(HandleKind::Dc);
    for (uint16_t h : hs.live(HandleKind::Dc))
        c.details.push_back("dc " + std::to_string(h));
    for (HandleKind k : {HandleKind::Bitmap, HandleKind::Brush, HandleKind::Pen, HandleKind::Font,
                         HandleKind::Palette, HandleKind::Region})
        for (uint16_t h : hs.live(k)) {
            // Stock objects belong to the system and stay alive without the program creating them,
            // so counting them would look like leaks.
            if (gdi::IsStockObject(h)) continue;
            ++c.gdiObjects;
            c.details.push_back(std::string(HandleKindName(k)) + " " + std::to_string(h));
        }
    return c;
}

std::vector<std::string> Scenario::badHandles() const {
    return HandleSpace::Get().badHandles();
}

std::string Scenario::windowsDir() const {
    // Usable while the scenario lives, as its destructor removes the directory.
    return impl_->windir;
}

} // namespace vst::test
