// Repainting on a real X server: the platform on the X11 backend, a window
// painted by one large BitBlt from a memory bitmap (the copy that shows its
// rows a band at a time as it goes), children over it and a popup of ours
// covering part of it meanwhile. The screen must show the picture around the
// children and each child's own colour, before and after the popup goes.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "platform_x11.h"
#include "core/backend.h"
#include "windows.h"
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPicW = 1100, kPicH = 900;
HBITMAP gPicture;
POINT gOrigin{37, 21}; // where the client area lies in the picture

uint32_t PicturePixel(int x, int y) {
    return (uint32_t((x * 5 + y) & 0xff) << 16) | (uint32_t((y * 3 + (x >> 4)) & 0xff) << 8) |
           uint32_t(((x ^ y) + (y >> 5) * 16) & 0xff);
}

COLORREF KidColor(int id) {
    return RGB(40 * id, 200 - 30 * id, 90);
}

LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, gPicture);
    BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, gOrigin.x, gOrigin.y, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT CALLBACK KidProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH b = CreateSolidBrush(KidColor(GetWindowWord(hwnd, GWW_ID)));
    FillRect(hdc, &rc, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
}

// The picture as a device bitmap, set through a 24-bit DIB.
HBITMAP MakePicture() {
    std::vector<uint8_t> bits(size_t(kPicW) * 3 * kPicH);
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            uint8_t* d = &bits[(size_t(kPicH - 1 - y) * kPicW + size_t(x)) * 3];
            uint32_t p = PicturePixel(x, y);
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p >> 16);
        }
    BITMAPINFO bi{};
    bi.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kPicW, kPicH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(0);
    HBITMAP h = CreateCompatibleBitmap(screen, kPicW, kPicH);
    SetDIBits(screen, h, 0, kPicH, bits.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(0, screen);
    return h;
}

// The screen over the client area against the picture and the children: the
// number of pixels that differ and the first of them.
std::string Differences(HWND hwnd, const std::vector<HWND>& kids) {
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    RECT rc;
    GetClientRect(hwnd, &rc);
    vst::Surface got;
    vst::display::CurrentBackend().readScreen(vst::Rect{o.x, o.y, o.x + rc.right, o.y + rc.bottom},
                                              got);
    if (got.width != rc.right || got.height != rc.bottom) return "the read's size";
    std::vector<RECT> kidRects;
    for (HWND k : kids) {
        RECT r;
        GetWindowRect(k, &r);
        OffsetRect(&r, -o.x, -o.y);
        kidRects.push_back(r);
    }
    int bad = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            uint32_t want = PicturePixel(x + gOrigin.x, y + gOrigin.y);
            for (size_t i = kids.size(); i-- > 0;) {
                const RECT& r = kidRects[i];
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    COLORREF c = KidColor(int(i) + 1);
                    want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
                           GetBValue(c);
                    break;
                }
            }
            if (got.at(x, y) == want) continue;
            if (!bad++) first = std::to_string(x) + "," + std::to_string(y);
        }
    return bad ? std::to_string(bad) + " pixels, the first at " + first : "";
}

TEST(RepaintOnX11, ALargeCopyShowsEveryPixelItDrew) {
    ASSERT_TRUE(vst::x11test::PlatformOnX11()) << "no X display";
    gPicture = MakePicture();
    ASSERT_NE(gPicture, 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = PictureProc;
    wc.lpszClassName = "RepaintPicture";
    RegisterClass(&wc);
    wc.lpfnWndProc = KidProc;
    wc.lpszClassName = "RepaintKid";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "RepaintCover";
    RegisterClass(&wc);
    HWND hwnd = CreateWindow("RepaintPicture", "Repainted", WS_POPUP | WS_CLIPCHILDREN, 10, 10, 980,
                             740, 0, 0, 0, nullptr);
    // Children beside the rows copied in bands (a strip down the right edge,
    // which a repaint of the window alone leaves as it is) and below them, one
    // reaching past the window's edge.
    std::vector<HWND> kids;
    const RECT at[] = {{950, 0, 980, 680}, {30, 700, 230, 740}, {700, 690, 1100, 730}};
    for (int i = 0; i < 3; ++i)
        kids.push_back(CreateWindow("RepaintKid", "", WS_CHILD | WS_VISIBLE, at[i].left, at[i].top,
                                    at[i].right - at[i].left, at[i].bottom - at[i].top, hwnd,
                                    HMENU(i + 1), 0, nullptr));
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    vst::x11test::Settle();
    EXPECT_EQ(Differences(hwnd, kids), "") << "shown";
    // Repainted whole while a popup covers part of it, which then goes.
    HWND cover = CreateWindow("RepaintCover", "", WS_POPUP, 300, 300, 300, 200, 0, 0, 0, nullptr);
    ShowWindow(cover, SW_SHOWNOACTIVATE);
    UpdateWindow(cover);
    vst::x11test::Settle();
    gOrigin = POINT{71, 133};
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    vst::x11test::Settle();
    ShowWindow(cover, SW_HIDE);
    vst::x11test::Settle();
    EXPECT_EQ(Differences(hwnd, kids), "") << "repainted under a popup";
    DestroyWindow(cover);
    DestroyWindow(hwnd);
    DeleteObject(gPicture);
}

} // namespace
