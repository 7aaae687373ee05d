// Surface: a rectangle of pixels in a device's own format. Every device-dependent
// bitmap, every top-level window's backing store and the virtual screen is one.
//  - bpp 1, 4, 8: each pixel holds a palette index (1-bit: 0 black, 1 white;
//    4-bit: the 16 VGA colours; 8-bit: an index into the system palette).
//  - bpp 24 or 32: each pixel holds 0x00RRGGBB.
// One uint32_t per pixel whatever the depth, so blits are plain copies.
#pragma once
#include "core/blockmem.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vst {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect intersect(const Rect& o) const {
        Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
               right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
        if (r.empty()) return Rect{};
        return r;
    }
    Rect offset(int dx, int dy) const { return Rect{left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline uint32_t PackRgb(Rgb c) {
    return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}
inline Rgb UnpackRgb(uint32_t v) {
    return Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

struct Surface {
    int width = 0;
    int height = 0;
    int bpp = 24;
    PixelVector pixels; // every element set by the constructors

    Surface() = default;
    Surface(int w, int h, int depth, uint32_t fill = 0)
        : width(w), height(h), bpp(depth), pixels(size_t(w) * size_t(h)) {
        // A large buffer is fresh pages, zero already: only another fill is written.
        if (fill != 0 || pixels.size() * 4 < kPageBlockBytes)
            std::fill(pixels.begin(), pixels.end(), fill);
    }
    // Pixels from `source` where it has them, filled as above.
    Surface(int w, int h, int depth, uint32_t fill, std::shared_ptr<BlockSource> source)
        : width(w), height(h), bpp(depth),
          pixels(size_t(w) * size_t(h), BlockAllocator<uint32_t>(std::move(source))) {
        if (fill != 0 || pixels.size() * 4 < kPageBlockBytes)
            std::fill(pixels.begin(), pixels.end(), fill);
    }
    // Pixels left unset, for a caller that writes every one of them.
    struct Unset {};
    Surface(int w, int h, int depth, Unset)
        : width(w), height(h), bpp(depth), pixels(size_t(w) * size_t(h)) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Rect bounds() const { return Rect{0, 0, width, height}; }
};

// Moves pixels within one buffer of `stride` bytes a row, `pixelBytes` a pixel:
// each rectangle of `dest` takes the pixels that lie dx, dy away from it (every
// destination and source inside the buffer; the destinations do not overlap).
// Only what moves is touched: one rectangle moves in place row by row, in the
// order that reads each row before it is overwritten; several are copied out
// first, since one's source may be another's destination.
void MovePixelRects(uint8_t* base, size_t stride, size_t pixelBytes, const std::vector<Rect>& dest,
                    int dx, int dy);
inline void MovePixelRects(Surface& s, const std::vector<Rect>& dest, int dx, int dy) {
    MovePixelRects(reinterpret_cast<uint8_t*>(s.pixels.data()), size_t(s.width) * 4, 4, dest, dx,
                   dy);
}

// The 16 colours of a 4-bit device, index order of the VGA palette.
extern const Rgb kVga16[16];

} // namespace vst
