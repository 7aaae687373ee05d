// DIB decoding: uncompressed rows (1, 4, 8, 24 bits, bottom-up, 4-byte padded)
// and the BI_RLE8 / BI_RLE4 run-length streams, into a top-down image of
// indices or colours. Every read is bounded by the bytes given, every write by
// the image; the work done is bounded by the input size plus the image size.
#include "gdi/dib/dibcodec.h"
#include "gdi/dib/dibio.h"
#include <algorithm>
#include <array>
#include <cstring>

namespace vst::dib {

namespace {

// One byte of 1-bit pixels spread into eight index bytes, leftmost pixel first.
constexpr std::array<uint64_t, 256> MakeExpand1() {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) v |= uint64_t(1) << (8 * k); // byte k in memory order
        t[b] = v;
    }
    return t;
}
constexpr std::array<uint64_t, 256> kExpand1 = MakeExpand1();

void Row1(const uint8_t* src, int w, uint8_t* dst) {
    int full = w / 8;
    for (int i = 0; i < full; ++i) {
        uint64_t v = kExpand1[src[i]];
        std::memcpy(dst + 8 * i, &v, 8); // little-endian host: byte k is pixel k
    }
    for (int x = full * 8; x < w; ++x)
        dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
}

void Row4(const uint8_t* src, int w, uint8_t* dst) {
    int pairs = w / 2;
    for (int i = 0; i < pairs; ++i) {
        uint8_t b = src[i];
        dst[2 * i] = b >> 4;
        dst[2 * i + 1] = b & 15;
    }
    if (w & 1) dst[w - 1] = src[pairs] >> 4;
}

void Row8(const uint8_t* src, int w, uint8_t* dst) {
    std::memcpy(dst, src, size_t(w));
}

void Row24(const uint8_t* src, int w, uint32_t* dst) {
    for (int x = 0; x < w; ++x, src += 3)
        dst[x] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
}

// Uncompressed rows, bottom-up. A row cut short by the end of the data decodes
// from a zero-padded copy; rows past the end stay 0.
template <typename Pixel, void (*RowFn)(const uint8_t*, int, Pixel*)>
void DecodeRows(const uint8_t* bits, size_t avail, int w, int h, uint64_t rowBytes,
                uint64_t usedBytes, Pixel* out) {
    std::vector<uint8_t> tail;
    for (int r = 0; r < h; ++r) {
        uint64_t off = uint64_t(r) * rowBytes;
        if (off >= avail) break;
        const uint8_t* src = bits + off;
        uint64_t have = avail - off;
        if (have < usedBytes) {
            tail.assign(usedBytes, 0);
            std::memcpy(tail.data(), src, have);
            src = tail.data();
        }
        RowFn(src, w, out + size_t(h - 1 - r) * size_t(w));
    }
}

// memset for the short spans of RLE streams: overlapping word stores below 32
// bytes, where a string instruction would cost more than the work.
inline void Fill(uint8_t* d, uint8_t v, size_t n) {
    if (n >= 32) {
        std::memset(d, v, n);
        return;
    }
    if (n >= 8) {
        uint64_t pat = 0x0101010101010101ull * v;
        for (size_t i = 0; i + 8 <= n; i += 8)
            std::memcpy(d + i, &pat, 8);
        std::memcpy(d + n - 8, &pat, 8);
        return;
    }
    if (n >= 4) {
        uint32_t pat = 0x01010101u * v;
        std::memcpy(d, &pat, 4);
        std::memcpy(d + n - 4, &pat, 4);
        return;
    }
    if (n > 0) d[0] = v;
    if (n > 1) d[1] = v;
    if (n > 2) d[2] = v;
}

// Writes `count` pixels of a run at (x, row) clipped to the row; RLE4 runs
// alternate the two nibbles of `v` starting with the high one.
template <bool kFour>
inline void PutRun(uint8_t* row, uint8_t* def, int64_t x, int w, int count, uint8_t v) {
    if (x >= w) return;
    int n = int(std::min<int64_t>(count, w - x));
    uint8_t* d = row + x;
    if (!kFour) {
        Fill(d, v, size_t(n));
    } else {
        uint8_t hi = v >> 4, lo = v & 15;
        if (hi == lo) {
            Fill(d, hi, size_t(n));
        } else {
            for (int k = 0; k + 1 < n; k += 2) {
                d[k] = hi;
                d[k + 1] = lo;
            }
            if (n & 1) d[n - 1] = hi;
        }
    }
    Fill(def + x, 1, size_t(n));
}

// Writes up to `count` literal pixels from `src` (`have` bytes readable).
template <bool kFour>
inline void PutAbsolute(uint8_t* row, uint8_t* def, int64_t x, int w, int count, const uint8_t* src,
                        size_t have) {
    if (x >= w) return;
    int64_t avail = kFour ? int64_t(have) * 2 : int64_t(have);
    int n = int(std::min<int64_t>({int64_t(count), avail, w - x}));
    uint8_t* d = row + x;
    if (!kFour) {
        std::memcpy(d, src, size_t(n));
    } else {
        for (int k = 0; k + 1 < n; k += 2) {
            uint8_t b = src[k >> 1];
            d[k] = b >> 4;
            d[k + 1] = b & 15;
        }
        if (n & 1) d[n - 1] = src[(n - 1) >> 1] >> 4;
    }
    Fill(def + x, 1, size_t(n));
}

// A BI_RLE8 or BI_RLE4 stream. Rows only move upwards (end of line and delta
// never go back), so decoding ends once the position leaves the top.
template <bool kFour>
void DecodeRle(const uint8_t* s, size_t n, int w, int h, uint8_t* index, uint8_t* def) {
    size_t i = 0;
    int64_t x = 0, y = 0;
    while (y < h && n - i >= 2) {
        uint8_t c = s[i], v = s[i + 1];
        i += 2;
        size_t rowOff = size_t(h - 1 - y) * size_t(w);
        if (c != 0) {
            PutRun<kFour>(index + rowOff, def + rowOff, x, w, c, v);
            x += c;
            continue;
        }
        switch (v) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return;
        case 2: // delta
            if (n - i < 2) return;
            x += s[i];
            y += s[i + 1];
            i += 2;
            break;
        default: { // absolute run, padded to a 16-bit boundary
            size_t bytes = kFour ? (size_t(v) + 1) / 2 : size_t(v);
            size_t padded = (bytes + 1) & ~size_t(1);
            size_t have = std::min(bytes, n - i);
            PutAbsolute<kFour>(index + rowOff, def + rowOff, x, w, v, s + i, have);
            if (n - i < padded) return; // the stream ends inside the run
            x += v;
            i += padded;
            break;
        }
        }
    }
}

} // namespace

bool Decode(const DibInfo& info, const uint8_t* bits, size_t avail, Decoded& out,
            uint64_t maxPixels) {
    out = Decoded{};
    if (!ValidInfo(info)) return false;
    if (!bits) avail = 0;
    const int w = info.width, h = info.height;
    uint64_t pixels = uint64_t(w) * uint64_t(h); // both < 2^31: fits
    if (pixels > maxPixels || pixels > SIZE_MAX / 4) return false;
    const uint64_t rowBytes = RowBytes(w, info.bitCount);
    if (rowBytes == 0) return false;
    const uint64_t usedBytes = (uint64_t(w) * info.bitCount + 7) / 8;
    out.width = w;
    out.height = h;
    out.indexed = info.bitCount <= 8;
    if (!out.indexed) {
        out.rgb.assign(size_t(pixels), 0);
        DecodeRows<uint32_t, Row24>(bits, avail, w, h, rowBytes, usedBytes, out.rgb.data());
        return true;
    }
    out.index.assign(size_t(pixels), 0);
    switch (info.compression) {
    case kBiRle8:
    case kBiRle4:
        out.defined.assign(size_t(pixels), 0);
        if (info.compression == kBiRle8)
            DecodeRle<false>(bits, avail, w, h, out.index.data(), out.defined.data());
        else
            DecodeRle<true>(bits, avail, w, h, out.index.data(), out.defined.data());
        return true;
    default: break;
    }
    uint8_t* dst = out.index.data();
    switch (info.bitCount) {
    case 1: DecodeRows<uint8_t, Row1>(bits, avail, w, h, rowBytes, usedBytes, dst); break;
    case 4: DecodeRows<uint8_t, Row4>(bits, avail, w, h, rowBytes, usedBytes, dst); break;
    default: DecodeRows<uint8_t, Row8>(bits, avail, w, h, rowBytes, usedBytes, dst); break;
    }
    return true;
}

} // namespace vst::dib
