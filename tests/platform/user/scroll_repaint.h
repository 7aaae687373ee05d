// Scrolling against repainting, on whichever display the platform runs: a
// window showing a part of a large picture, with children and a scroll bar,
// scrolled step by step in every direction while another window covers part
// of it, each step taken with drawing not yet shown inside the window and on
// its scroll bar (every second step draws on the bar again right after the
// scroll). After each step the screen must show of it exactly what a full
// repaint shows.
#pragma once
#include "core/surface.h"
#include "core/backend.h"
#include "windows.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vst::scrolltest {

constexpr int kPictureW = 900, kPictureH = 700;

// Where the window's client area lies in the picture.
inline POINT& Origin() {
    static POINT p{};
    return p;
}

// A picture whose every pixel differs from its neighbours: a misplaced one shows.
inline std::vector<uint8_t>& PictureDib() {
    static std::vector<uint8_t> dib = [] {
        size_t row = size_t(kPictureW) * 3;
        std::vector<uint8_t> v(sizeof(BITMAPINFOHEADER) + row * kPictureH);
        auto* bi = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
        *bi = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), kPictureW, kPictureH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        uint8_t* p = v.data() + sizeof(BITMAPINFOHEADER);
        for (int y = 0; y < kPictureH; ++y)
            for (int x = 0; x < kPictureW; ++x) {
                uint8_t* d = p + size_t(kPictureH - 1 - y) * row + size_t(x) * 3; // bottom-up
                d[0] = uint8_t(x * 5 + y);
                d[1] = uint8_t(y * 3 + (x >> 4));
                d[2] = uint8_t((x ^ y) + (y >> 5) * 16);
            }
        return v;
    }();
    return dib;
}

inline LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    const std::vector<uint8_t>& dib = PictureDib();
    // The rows of the DIB count from its bottom: the source's lowest row.
    SetDIBitsToDevice(hdc, 0, 0, rc.right, rc.bottom, Origin().x,
                      kPictureH - Origin().y - rc.bottom, 0, kPictureH,
                      dib.data() + sizeof(BITMAPINFOHEADER),
                      reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    EndPaint(hwnd, &ps);
    return 0;
}

// A child: a colour of its own inside a black frame with a white cross.
inline LRESULT CALLBACK KidProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int id = GetWindowWord(hwnd, GWW_ID);
    HBRUSH b = CreateSolidBrush(RGB(40 * id, 200 - 30 * id, 90));
    HGDIOBJ old = SelectObject(hdc, b);
    Rectangle(hdc, 0, 0, rc.right, rc.bottom);
    SelectObject(hdc, old);
    DeleteObject(b);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(WHITE_PEN));
    MoveTo(hdc, 1, 1);
    LineTo(hdc, rc.right - 1, rc.bottom - 1);
    MoveTo(hdc, rc.right - 2, 1);
    LineTo(hdc, 1, rc.bottom - 1);
    SelectObject(hdc, oldPen);
    EndPaint(hwnd, &ps);
    return 0;
}

// What the screen shows of the whole window, frame and scroll bar included.
inline Surface ShownWindow(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    Surface s;
    display::CurrentBackend().readScreen(Rect{rc.left, rc.top, rc.right, rc.bottom}, s);
    return s;
}

// Draws over part of the client area and shows it (through `settle`), then
// paints the picture there again, not shown yet: a scroll that moved what the
// screen shows before showing what was drawn would carry the blot along.
inline void DrawUnshown(HWND hwnd, const std::function<void()>& settle) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Low at the left, on the screen: clear of the children and of the
    // covering window.
    int16_t left = int16_t(rc.right / 5), bottom = int16_t(rc.bottom * 7 / 8);
    RECT blot{left, int16_t(bottom - 19), int16_t(left + 23), bottom};
    HDC hdc = GetDC(hwnd);
    FillRect(hdc, &blot, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, hdc);
    settle();
    InvalidateRect(hwnd, &blot, FALSE);
    UpdateWindow(hwnd);
}

// The first pixel where two pictures differ, as "x,y", or "" when they are equal.
inline std::string FirstDifference(const Surface& a, const Surface& b) {
    if (a.width != b.width || a.height != b.height) return "size";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

struct Step {
    int dx, dy;
};

// Runs the steps on a window of `style` at `at` (screen; it may lie partly off
// the screen) with a client area about `cx` x `cy`, with children, while a
// second window covers part of it. `settle` handles
// what is queued and lets the screen catch up. Reports each step where the
// scrolled window differs from its full repaint through `fail`.
inline void ScrollAgainstRepaint(DWORD style, POINT at, int cx, int cy,
                                 const std::vector<Step>& steps,
                                 const std::function<void()>& settle,
                                 const std::function<void(const std::string&)>& fail) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PictureProc;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "ScrollPicture";
    RegisterClass(&wc);
    wc.lpfnWndProc = KidProc;
    wc.lpszClassName = "ScrollKid";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "ScrollCover";
    RegisterClass(&wc);
    Origin() = POINT{200, 200};
    HWND hwnd = CreateWindow("ScrollPicture", "Scrolled", style | WS_CLIPCHILDREN | WS_VSCROLL,
                             at.x, at.y, cx, cy, 0, 0, 0, nullptr);
    SetScrollRange(hwnd, SB_VERT, 0, 1000, FALSE);
    int thumb = 0;
    // Children spread over the picture, so the steps bring some of them into
    // the uncovered strips and carry others out.
    for (int i = 0; i < 5; ++i)
        CreateWindow("ScrollKid", "", WS_CHILD | WS_VISIBLE, 20 + i * cx / 5, (i % 3) * cy / 4 + 10,
                     30 + 7 * i, 24, hwnd, HMENU(i + 1), 0, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    settle();
    // Over the middle of the client area, wherever a window manager put it.
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HWND cover = CreateWindow("ScrollCover", "", WS_POPUP, o.x + rc.right / 3, o.y + rc.bottom / 4,
                              rc.right / 3, rc.bottom / 2, 0, 0, 0, nullptr);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        ShowWindow(cover, SW_SHOWNOACTIVATE);
        UpdateWindow(cover);
        settle();
        DrawUnshown(hwnd, settle);
        thumb = (thumb + 137) % 1000;
        SetScrollPos(hwnd, SB_VERT, thumb, TRUE); // drawn beside the client area, not shown yet
        Origin().x -= s.dx;
        Origin().y -= s.dy;
        ScrollWindow(hwnd, s.dx, s.dy, nullptr, nullptr);
        if (i % 2) SetScrollPos(hwnd, SB_VERT, thumb + 60, TRUE); // over the bar just sent on
        UpdateWindow(hwnd);
        settle();
        ShowWindow(cover, SW_HIDE);
        settle();
        Surface scrolled = ShownWindow(hwnd);
        RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        UpdateWindow(hwnd);
        settle();
        Surface repainted = ShownWindow(hwnd);
        std::string where = FirstDifference(scrolled, repainted);
        if (!where.empty())
            fail("step " + std::to_string(i) + " (" + std::to_string(s.dx) + "," +
                 std::to_string(s.dy) + "): the scrolled window differs from its repaint at " +
                 where);
    }
    // Steps in a burst, the first as the cover goes: the display may answer
    // for what the cover hid, and what earlier steps could not move, only after
    // later steps moved it along.
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    UpdateWindow(cover);
    settle();
    ShowWindow(cover, SW_HIDE);
    for (const Step& s : {Step{0, -17}, Step{-9, 0}, Step{0, 26}, Step{12, -5}, Step{0, -31}}) {
        Origin().x -= s.dx;
        Origin().y -= s.dy;
        ScrollWindow(hwnd, s.dx, s.dy, nullptr, nullptr);
        UpdateWindow(hwnd);
    }
    settle();
    Surface scrolled = ShownWindow(hwnd);
    RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    UpdateWindow(hwnd);
    settle();
    std::string where = FirstDifference(scrolled, ShownWindow(hwnd));
    if (!where.empty())
        fail("steps in a burst: the scrolled window differs from its repaint at " + where);
    DestroyWindow(cover);
    DestroyWindow(hwnd);
}

// Several steps each way, small and large, and both ways at once.
inline std::vector<Step> TheSteps() {
    return {{0, -7}, {0, -40}, {0, -13}, {0, 9}, {0, 52}, {0, 3},    {-11, 0}, {-60, 0},
            {-5, 0}, {8, 0},   {45, 0},  {2, 0}, {6, -9}, {-14, 21}, {30, 30}, {-23, -17}};
}

} // namespace vst::scrolltest
