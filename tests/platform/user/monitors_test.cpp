// Windows on two monitors of different sizes (headless): a default frame and
// desktop icons on the primary monitor, a maximized window filling its
// monitor's work area, message boxes and dialogs wholly on their owner's
// monitor (the pointer's without one), a window restored after its monitor
// went coming back onto one there is, and the screen metrics staying the
// whole screen.
#include "harness.h"
#include "display/headless/headless_backend.h"
#include "user/dialogs/dlg_template.h"
#include <gtest/gtest.h>
#include <functional>

using vst::Point;
using vst::Rect;
using vst::display::Monitor;
using vst::test::Scenario;
using vst::test::ScreenConfig;

namespace {

constexpr int kScreenW = 1600, kScreenH = 800;
// A: 1024 x 768 at the left, a 28-pixel panel along its bottom; B: 576 x 600
// at its right, the primary one unless a test says otherwise.
const Monitor kA{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}, false};
const Monitor kB{Rect{1024, 0, 1600, 600}, Rect{1024, 0, 1600, 600}, true};

Rect Of(const RECT& r) {
    return Rect{r.left, r.top, r.right, r.bottom};
}

bool Inside(const Rect& r, const Rect& area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

// The program of each test: its steps run on the program's thread.
std::function<void(HINSTANCE)> g_steps;

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

int StepsMain(uint16_t inst, uint16_t, char*, int) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = inst;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "Placed";
    RegisterClass(&wc);
    g_steps(inst);
    return 0;
}

class Monitors : public ::testing::Test {
  protected:
    Monitors() : s(ScreenConfig{kScreenW, kScreenH, 24, false}) { s.setMonitors({kA, kB}); }
    // Runs `steps` as the program, to its end.
    void Run(std::function<void(HINSTANCE)> steps) {
        g_steps = std::move(steps);
        s.start(StepsMain);
        ASSERT_TRUE(s.waitForExit());
    }
    Scenario s;
};

BOOL CALLBACK EndsOnCommand(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND) EndDialog(dlg, int(wp));
    return msg == WM_INITDIALOG;
}

HWND Overlapped(HINSTANCE inst, int x, int y, int cx, int cy) {
    return CreateWindow("Placed", "Placed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, cx, cy, 0, 0,
                        inst, nullptr);
}

class PrimaryMonitor : public Monitors, public ::testing::WithParamInterface<bool> {};

TEST_P(PrimaryMonitor, HoldsADefaultFrameAndTheIcons) {
    bool bPrimary = GetParam();
    Monitor a = kA, b = kB;
    a.primary = !bPrimary;
    b.primary = bPrimary;
    s.setMonitors({a, b});
    const Rect work = bPrimary ? kB.work : kA.work;
    Rect frame, icon;
    int cxScreen = 0, cyScreen = 0;
    Run([&](HINSTANCE inst) {
        HWND w = Overlapped(inst, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
        RECT r;
        GetWindowRect(w, &r);
        frame = Of(r);
        ShowWindow(w, SW_SHOWMINNOACTIVE);
        GetWindowRect(w, &r);
        icon = Of(r);
        cxScreen = GetSystemMetrics(SM_CXSCREEN);
        cyScreen = GetSystemMetrics(SM_CYSCREEN);
        DestroyWindow(w);
    });
    EXPECT_TRUE(Inside(frame, work)) << frame.left << "," << frame.top;
    EXPECT_EQ(frame.width(), work.width() * 3 / 4);
    EXPECT_EQ(frame.height(), work.height() * 3 / 4);
    // The first icon's cell: the bottom left of the primary monitor's work area.
    EXPECT_TRUE(Inside(icon, work)) << icon.left << "," << icon.top;
    EXPECT_LT(icon.left - work.left, 75);
    EXPECT_LT(work.bottom - icon.bottom, 72);
    // The screen stays the whole screen.
    EXPECT_EQ(cxScreen, kScreenW);
    EXPECT_EQ(cyScreen, kScreenH);
}

INSTANTIATE_TEST_SUITE_P(Either, PrimaryMonitor, ::testing::Values(true, false));

TEST_F(Monitors, AMaximizedWindowFillsItsMonitorsWorkArea) {
    struct Case {
        int x, y;
        Rect work;
    } cases[] = {{100, 100, kA.work}, {1100, 50, kB.work}, {800, 50, kA.work}, {950, 50, kB.work}};
    std::vector<Rect> clients;
    Run([&](HINSTANCE inst) {
        for (const Case& c : cases) {
            HWND w = Overlapped(inst, c.x, c.y, 300, 200);
            ShowWindow(w, SW_SHOWMAXIMIZED);
            RECT r;
            GetWindowRect(w, &r);
            int f = GetSystemMetrics(SM_CXFRAME);
            clients.push_back(Rect{r.left + f, r.top + f, r.right - f, r.bottom - f});
            DestroyWindow(w);
        }
    });
    ASSERT_EQ(clients.size(), std::size(cases));
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i], cases[i].work) << "case " << i;
}

TEST_F(Monitors, AWindowWhoseMonitorWentComesBackOntoOneThereIs) {
    Rect restored, maximized;
    Run([&](HINSTANCE inst) {
        HWND w = Overlapped(inst, 1300, 200, 250, 150); // on B
        ShowWindow(w, SW_SHOWMINNOACTIVE);
        s.setMonitors({Monitor{kA.rect, kA.work, true}}); // B taken away
        ShowWindow(w, SW_RESTORE);
        RECT r;
        GetWindowRect(w, &r);
        restored = Of(r);
        ShowWindow(w, SW_SHOWMAXIMIZED);
        GetWindowRect(w, &r);
        maximized = Of(r);
        DestroyWindow(w);
    });
    EXPECT_TRUE(Inside(restored, kA.work)) << restored.left << "," << restored.top;
    EXPECT_EQ(restored.width(), 250);
    EXPECT_EQ(restored.height(), 150);
    int f = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(maximized, (Rect{-f, -f, kA.work.right + f, kA.work.bottom + f}));
}

TEST_F(Monitors, MessageBoxesAndDialogsLieWhollyOnTheirOwnersMonitor) {
    // A dialog placed from its owner's client area would reach past B's right
    // and bottom edges (onto the screen below B that is on no monitor); a
    // message box with a long text is no wider than its monitor.
    vst::user::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 100;
    t.y = 250;
    t.cx = 160;
    t.cy = 80;
    t.caption = "Placed dialog";
    t.items.push_back(vst::user::DialogItem{
        10, 50, 50, 14, IDOK, DWORD(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON), "button", "OK", {}});
    std::vector<uint8_t> tmpl = vst::user::BuildDialogTemplate(t);
    std::string longText(400, 'w');
    struct Seen {
        Rect box, wide, dialog, ownerless;
    } seen;
    HWND owner = 0;
    g_steps = [&](HINSTANCE inst) {
        owner = Overlapped(inst, 1250, 100, 300, 200); // on B
        MessageBox(0, "The pointer's.", "Ownerless", MB_OK);
        MessageBox(owner, "On B.", "Box", MB_OK);
        MessageBox(owner, longText.c_str(), "Wide", MB_OK);
        DialogBoxIndirectParam(inst, tmpl.data(), owner, EndsOnCommand, 0);
        DestroyWindow(owner);
    };
    auto take = [&](Rect& into, const char* what) {
        HWND h = s.activeDialog();
        ASSERT_NE(h, HWND(0)) << what;
        into = Of(s.screenRect(h));
        s.pressDialogButton(h, IDOK);
    };
    static_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend())
        .setPointer(Point{200, 300}); // on A
    s.start(StepsMain);
    take(seen.ownerless, "ownerless box");
    take(seen.box, "box");
    take(seen.wide, "wide box");
    take(seen.dialog, "dialog");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_TRUE(Inside(seen.box, kB.work));
    int cx = seen.box.left + seen.box.width() / 2 - kB.work.left;
    int cy = seen.box.top + seen.box.height() / 2 - kB.work.top;
    EXPECT_LE(std::abs(cx - kB.work.width() / 2), 1) << "not centred on B";
    EXPECT_LE(std::abs(cy - kB.work.height() / 2), 1) << "not centred on B";
    EXPECT_TRUE(Inside(seen.wide, kB.work)) << seen.wide.left << " wide " << seen.wide.width();
    EXPECT_TRUE(Inside(seen.dialog, kB.work)) << seen.dialog.left << " to " << seen.dialog.right;
    EXPECT_TRUE(Inside(seen.ownerless, kA.work));
}

} // namespace
