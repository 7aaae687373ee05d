// A fresh platform on the headless display, driven directly from the test
// thread (no program thread): windows are made here, input is queued on the
// display and the queue is pumped with PeekMessage.
#pragma once
#include "display/headless/headless_backend.h"
#include "harness.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vst::test {

struct MsgRec {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool fromDefProc = false; // sent while a DefWindowProc of ours ran
};

inline std::vector<MsgRec>& Log() {
    static std::vector<MsgRec> log;
    return log;
}

// How deep the recording procedures are inside DefWindowProc.
inline int& DefProcDepth() {
    static int depth = 0;
    return depth;
}

inline void Record(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back(MsgRec{hwnd, msg, wp, lp, DefProcDepth() > 0});
}

// DefWindowProc, with what it sends marked as sent from it.
inline LRESULT LoggedDefProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ++DefProcDepth();
    LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
    --DefProcDepth();
    return r;
}

inline void*& LastCreateParams() {
    static void* p = nullptr;
    return p;
}

// Records every message, then does what DefWindowProc does.
inline LRESULT LogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Record(hwnd, msg, wp, lp);
    if (msg == WM_CREATE) LastCreateParams() = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams;
    return LoggedDefProc(hwnd, msg, wp, lp);
}

// Paints the client area: erases through DefWindowProc, then nothing else.
inline LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Record(hwnd, msg, wp, lp);
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return LoggedDefProc(hwnd, msg, wp, lp);
}

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log().clear();
        DefProcDepth() = 0;
        scenario_ = std::make_unique<Scenario>(config());
        Register("Logged", LogProc, CS_DBLCLKS, HBRUSH(COLOR_WINDOW + 1));
        Register("Plain", LogProc, 0, HBRUSH(COLOR_WINDOW + 1));
        Register("Painted", PaintProc, 0, HBRUSH(COLOR_WINDOW + 1));
    }
    virtual ScreenConfig config() const { return ScreenConfig{}; }

    static void Register(const char* name, WNDPROC proc, UINT style, HBRUSH brush) {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.hbrBackground = brush;
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = name;
        wc.cbWndExtra = 8;
        ASSERT_TRUE(RegisterClass(&wc));
    }

    display::HeadlessBackend& display() {
        return static_cast<display::HeadlessBackend&>(display::CurrentBackend());
    }
    Scenario& scenario() { return *scenario_; }

    // Dispatches everything that is queued, paints included.
    void Pump() {
        MSG m;
        for (int guard = 0; guard < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++guard) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    void QueueMouse(display::EventType t, int x, int y, int button = 0) {
        display::Event e;
        e.type = t;
        e.pos = Point{x, y};
        e.button = button;
        display().queueEvent(e);
    }
    void QueueKey(display::EventType t, uint16_t vk, uint32_t mods = 0) {
        display::Event e;
        e.type = t;
        e.vk = vk;
        e.mods = mods;
        display().queueEvent(e);
    }

    HWND Top(const char* cls = "Logged", DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int x = 50,
             int y = 40, int cx = 300, int cy = 200) {
        return CreateWindow(cls, "Top", style, x, y, cx, cy, 0, 0, 0, nullptr);
    }

    // The messages recorded for one window, in order (only those in `which`).
    static std::vector<UINT> Messages(HWND hwnd, std::initializer_list<UINT> which) {
        std::vector<UINT> out;
        for (const MsgRec& r : Log())
            if ((hwnd == 0 || r.hwnd == hwnd) &&
                std::find(which.begin(), which.end(), r.msg) != which.end())
                out.push_back(r.msg);
        return out;
    }

  private:
    std::unique_ptr<Scenario> scenario_;
};

inline Rgb At(const Surface& s, int x, int y) {
    return UnpackRgb(s.at(x, y));
}

} // namespace vst::test
