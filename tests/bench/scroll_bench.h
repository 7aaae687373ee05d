// One scroll step of an image window against a full repaint of the same
// window, on whichever display the platform runs: the window's client area made
// 1920 x 1080 (or as much as fits in its parent at the parent's top left, all
// of it on the screen), then runs that each time
// scroll by one line (a quarter of the window: SB_LINEDOWN and SB_LINEUP in
// turn) and repaint the whole client area, each timed until painted and
// presented. Paired: both halves of a run see the same machine.
#pragma once
#include "windows.h"
#include <algorithm>
#include <chrono>
#include <vector>

namespace vst::bench {

struct ScrollFigures {
    double step = 0, full = 0; // seconds, medians
    int cx = 0, cy = 0;        // the client area
};

inline ScrollFigures MeasureScroll(HWND hwnd, int runs = 21) {
    RECT rcWin, rcClient, rcParent;
    GetClientRect(GetParent(hwnd), &rcParent);
    for (int i = 0; i < 3; ++i) {
        GetWindowRect(hwnd, &rcWin);
        GetClientRect(hwnd, &rcClient);
        int ncx = rcWin.right - rcWin.left - rcClient.right;
        int ncy = rcWin.bottom - rcWin.top - rcClient.bottom;
        int dx = std::min(1920, rcParent.right - ncx) - rcClient.right;
        int dy = std::min(1080, rcParent.bottom - ncy) - rcClient.bottom;
        if (!dx && !dy) break;
        SetWindowPos(hwnd, 0, 0, 0, rcWin.right - rcWin.left + dx, rcWin.bottom - rcWin.top + dy,
                     SWP_NOZORDER);
    }
    MSG msg;
    auto settle = [&] { // paint and present what is pending
        UpdateWindow(hwnd);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    };
    settle();
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point t0) {
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    std::vector<double> steps, fulls;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        SendMessage(hwnd, WM_VSCROLL, i % 2 ? SB_LINEUP : SB_LINEDOWN, 0);
        settle();
        steps.push_back(seconds(t0));
        t0 = Clock::now();
        InvalidateRect(hwnd, nullptr, FALSE);
        settle();
        fulls.push_back(seconds(t0));
    }
    std::sort(steps.begin(), steps.end());
    std::sort(fulls.begin(), fulls.end());
    GetClientRect(hwnd, &rcClient);
    return ScrollFigures{steps[steps.size() / 2], fulls[fulls.size() / 2], int(rcClient.right),
                         int(rcClient.bottom)};
}

} // namespace vst::bench
