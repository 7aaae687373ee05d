// Grabs through GDI on a real X server: the screen copied into a bitmap (which
// may keep the read in the backend's buffer until its pixels are needed) and
// then used every way a program uses one, after a second grab of a changed
// screen was taken and kept too. Each use must see the screen as it was at its
// own grab, pixel for pixel, at the screen's edge and whole.
#include <gtest/gtest.h> // before Xlib, whose macros clash with it
#include "windows.h"
#include "platform_x11.h"
#include "e2e_util.h"
#include <functional>
#include <vector>

namespace {

using vst::e2e::Noise;
using vst::e2e::PaintNoiseRoot;

uint32_t RootPixel(int x, int y, int seed) {
    return (Noise(x / 16, y / 16, seed) & 0xf0f0f0) | (Noise(x, y, seed + 1) & 0x0f0f0f);
}

// The screen's rectangle r copied into a new bitmap, as a grab does.
HBITMAP Grab(const RECT& r) {
    HDC hdcScreen = CreateDC("DISPLAY", NULL, NULL, NULL);
    HDC hdcMem = CreateCompatibleDC(hdcScreen);
    HBITMAP hbm = CreateCompatibleBitmap(hdcScreen, r.right - r.left, r.bottom - r.top);
    HBITMAP old = (HBITMAP)SelectObject(hdcMem, hbm);
    BOOL ok =
        BitBlt(hdcMem, 0, 0, r.right - r.left, r.bottom - r.top, hdcScreen, r.left, r.top, SRCCOPY);
    SelectObject(hdcMem, old);
    DeleteDC(hdcMem);
    DeleteDC(hdcScreen);
    EXPECT_TRUE(ok);
    return hbm;
}

// A bitmap's colours (0x00RRGGBB, top-down rows) as one way of using it gives them.
using Colours = std::vector<uint32_t>;

Colours FromDib(HBITMAP hbm, int w, int h) {
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(bi);
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> bits(row * size_t(h));
    HDC hdc = GetDC(0);
    int lines = GetDIBits(hdc, hbm, 0, UINT(h), bits.data(), (BITMAPINFO*)&bi, DIB_RGB_COLORS);
    ReleaseDC(0, hdc);
    EXPECT_EQ(lines, h);
    Colours c(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &bits[size_t(h - 1 - y) * row + size_t(x) * 3];
            c[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[0]) | (p[1] << 8) | (p[2] << 16);
        }
    return c;
}

Colours FromGetPixel(HBITMAP hbm, int w, int h) {
    HDC hdc = CreateCompatibleDC(0);
    HBITMAP old = (HBITMAP)SelectObject(hdc, hbm);
    Colours c(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF cr = GetPixel(hdc, x, y);
            c[size_t(y) * size_t(w) + size_t(x)] =
                (GetRValue(cr) << 16) | (GetGValue(cr) << 8) | GetBValue(cr);
        }
    SelectObject(hdc, old);
    DeleteDC(hdc);
    return c;
}

Colours FromCopy(HBITMAP hbm, int w, int h) {
    HDC hdcScreen = GetDC(0);
    HBITMAP copy = CreateCompatibleBitmap(hdcScreen, w, h); // a memory DC's would be mono
    ReleaseDC(0, hdcScreen);
    HDC hdcSrc = CreateCompatibleDC(0), hdcDst = CreateCompatibleDC(0);
    HBITMAP oldSrc = (HBITMAP)SelectObject(hdcSrc, hbm);
    HBITMAP oldDst = (HBITMAP)SelectObject(hdcDst, copy);
    BitBlt(hdcDst, 0, 0, w, h, hdcSrc, 0, 0, SRCCOPY);
    SelectObject(hdcSrc, oldSrc);
    SelectObject(hdcDst, oldDst);
    DeleteDC(hdcSrc);
    DeleteDC(hdcDst);
    Colours c = FromDib(copy, w, h);
    DeleteObject(copy);
    return c;
}

Colours FromBitmapBits(HBITMAP hbm, int w, int h) {
    BITMAP bm;
    GetObject(hbm, sizeof(bm), &bm);
    std::vector<uint8_t> bits(size_t(bm.bmWidthBytes) * size_t(h));
    EXPECT_EQ(GetBitmapBits(hbm, LONG(bits.size()), bits.data()), LONG(bits.size()));
    int n = bm.bmBitsPixel / 8;
    Colours c(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &bits[size_t(y) * size_t(bm.bmWidthBytes) + size_t(x * n)];
            c[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[0]) | (p[1] << 8) | (p[2] << 16);
        }
    return c;
}

int Mismatches(const Colours& got, const RECT& r, int seed) {
    int w = r.right - r.left, h = r.bottom - r.top, bad = 0;
    if (got.size() != size_t(w) * size_t(h)) return w * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bad += got[size_t(y) * size_t(w) + size_t(x)] != RootPixel(r.left + x, r.top + y, seed);
    return bad;
}

TEST(GrabOnX11, EveryUseOfAGrabbedBitmapSeesTheScreenOfItsOwnGrab) {
    ASSERT_TRUE(vst::x11test::PlatformOnX11()) << "no X display";
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    struct Use {
        const char* name;
        std::function<Colours(HBITMAP, int, int)> read;
    };
    const Use uses[] = {
        {"GetDIBits at 24 bits", FromDib},
        {"GetPixel in a memory DC", FromGetPixel},
        {"BitBlt into another bitmap", FromCopy},
        {"GetBitmapBits", FromBitmapBits},
    };
    const RECT rects[] = {{int16_t(cx - 301), int16_t(cy - 203), int16_t(cx), int16_t(cy)},
                          {0, 0, int16_t(cx), int16_t(cy)}};
    for (const RECT& r : rects)
        for (const Use& use : uses) {
            int w = r.right - r.left, h = r.bottom - r.top;
            PaintNoiseRoot(other, cx, cy, 10);
            HBITMAP first = Grab(r);
            PaintNoiseRoot(other, cx, cy, 20);
            HBITMAP second = Grab(r);
            EXPECT_EQ(Mismatches(use.read(first, w, h), r, 10), 0)
                << use.name << ", the first of two grabs of " << w << " x " << h;
            EXPECT_EQ(Mismatches(use.read(second, w, h), r, 20), 0)
                << use.name << ", the second of two grabs of " << w << " x " << h;
            DeleteObject(first);
            DeleteObject(second);
        }
    XCloseDisplay(other);
}

} // namespace
