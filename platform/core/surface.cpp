// The fixed colour tables that surfaces of 1- and 4-bit devices refer to, and
// moving pixels within a buffer (scrolling).
#include "core/surface.h"
#include <cstring>

namespace vst {

const Rgb kVga16[16] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

void MovePixelRects(uint8_t* base, size_t stride, size_t pixelBytes, const std::vector<Rect>& dest,
                    int dx, int dy) {
    // Byte address of pixel (x, y); the source of a destination pixel is at (x - dx, y - dy).
    auto at = [&](int x, int y) { return base + size_t(y) * stride + size_t(x) * pixelBytes; };
    if (dest.size() == 1) {
        const Rect& t = dest[0];
        size_t n = size_t(t.width()) * pixelBytes;
        if (n == stride && dx == 0) { // whole rows: one block, overlap or not
            std::memmove(at(0, t.top), at(0, t.top - dy), n * size_t(t.height()));
            return;
        }
        // Moving down goes from the bottom row up. With rows 1 to 3 and dy = 1, row 3 takes row 2
        // before row 2 takes row 1. When dy is 0, source and destination share a row, and memmove
        // copes with the overlap.
        if (dy > 0)
            for (int y = t.bottom - 1; y >= t.top; --y)
                std::memmove(at(t.left, y), at(t.left - dx, y - dy), n);
        else
            for (int y = t.top; y < t.bottom; ++y)
                std::memmove(at(t.left, y), at(t.left - dx, y - dy), n);
        return;
    }
    // Every source row is packed here before anything is written. The second loop walks the
    // rectangles and rows in the same order, so from needs no index.
    std::vector<uint8_t> held;
    for (const Rect& t : dest)
        for (int y = t.top; y < t.bottom; ++y)
            held.insert(held.end(), at(t.left - dx, y - dy), at(t.right - dx, y - dy));
    const uint8_t* from = held.data();
    for (const Rect& t : dest)
        for (int y = t.top; y < t.bottom; ++y, from += size_t(t.width()) * pixelBytes)
            std::memcpy(at(t.left, y), from, size_t(t.width()) * pixelBytes);
}

} // namespace vst
