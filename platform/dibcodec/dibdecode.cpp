// DIB decoding: uncompressed rows (1, 4, 8, 24 bits, bottom-up, 4-byte padded)
// and the BI_RLE8 / BI_RLE4 run-length streams, into a top-down image of
// indices or colours. Every read is bounded by the bytes given, every write by
// the image; the work done is bounded by the input size plus the image size.
#include "dibcodec/dibcodec.h"
#include "dibcodec/dibio.h"
#include "core/parallel.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// 24-bit pixels to 0x00RRGGBB: four bytes read at a time while a fourth byte
// follows in the row, the last pixel byte by byte.
void Row24Plain(const uint8_t* src, int w, uint32_t* dst) {
    int x = 0;
    for (; x + 1 < w; ++x, src += 3) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        dst[x] = v & 0xFFFFFF;
    }
    for (; x < w; ++x, src += 3)
        dst[x] = (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
}

#if defined(__x86_64__) || defined(__i386__)
// The same, four pixels a step: 16 bytes read (the four pixels and four bytes
// of the next two, which the row still holds) and spread by one byte shuffle;
// the last few pixels as above. Far fewer instructions than a pixel at a time,
// which is what a 24-bit file's open spends most of its own time on.
__attribute__((target("ssse3"))) void Row24Shuffled(const uint8_t* src, int w, uint32_t* dst) {
    const __m128i spread =
        _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    int x = 0;
    for (; x + 6 <= w; x += 4, src += 12) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_shuffle_epi8(v, spread));
    }
    Row24Plain(src, w - x, dst + x);
}

void Row24(const uint8_t* src, int w, uint32_t* dst) {
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        Row24Shuffled(src, w, dst);
    else
        Row24Plain(src, w, dst);
}
#else
void Row24(const uint8_t* src, int w, uint32_t* dst) {
    Row24Plain(src, w, dst);
}
#endif

// Index rows mapped to pixels through a table, in chunks of a stack buffer.
template <void (*RowFn)(const uint8_t*, int, uint8_t*)>
void MappedRow(const uint8_t* src, int w, uint32_t* dst, const uint32_t* lut) {
    constexpr int kChunk = 512;
    uint8_t idx[kChunk];
    int bitsPer = RowFn == Row1 ? 1 : RowFn == Row4 ? 4 : 8;
    for (int x = 0; x < w; x += kChunk) {
        int n = std::min(kChunk, w - x);
        RowFn(src + size_t(x) * size_t(bitsPer) / 8, n, idx);
        for (int k = 0; k < n; ++k)
            dst[x + k] = lut[idx[k]];
    }
}

// Index values as they are (the index decoder) or through a table (pixels).
struct SameIndex {
    using Pixel = uint8_t;
    uint8_t operator()(uint8_t v) const { return v; }
};
struct ThroughLut {
    using Pixel = uint32_t;
    const uint32_t* lut;
    uint32_t operator()(uint8_t v) const { return lut[v]; }
};

// Uncompressed rows, bottom-up. A row cut short by the end of the data decodes
// from a zero-padded copy; rows past the end are `fill`.
template <typename Pixel, typename RowFn>
void DecodeRowBand(const uint8_t* bits, size_t avail, int w, int h, uint64_t rowBytes,
                   uint64_t usedBytes, Pixel* out, Pixel fill, RowFn row, int first, int last) {
    std::vector<uint8_t> tail;
    for (int r = first; r < last; ++r) {
        Pixel* dst = out + size_t(h - 1 - r) * size_t(w);
        uint64_t off = uint64_t(r) * rowBytes;
        if (off >= avail) {
            std::fill_n(dst, size_t(w), fill);
            continue;
        }
        const uint8_t* src = bits + off;
        uint64_t have = avail - off;
        if (have < usedBytes) {
            tail.assign(usedBytes, 0);
            std::memcpy(tail.data(), src, have);
            src = tail.data();
        }
        row(src, w, dst);
    }
}

template <typename Pixel, typename RowFn>
void DecodeRows(const uint8_t* bits, size_t avail, int w, int h, uint64_t rowBytes,
                uint64_t usedBytes, Pixel* out, Pixel fill, RowFn row) {
    // Bands of rows on worker threads when the image is large.
    ForRowBands(h, size_t(w) * size_t(h), [&](int first, int last) {
        DecodeRowBand(bits, avail, w, h, rowBytes, usedBytes, out, fill, row, first, last);
    });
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

// The same for 32-bit pixels: four pixels a store, the last four overlapping
// what came before them; below four, pairs and the odd one.
inline void Fill(uint32_t* d, uint32_t v, size_t n) {
    if (n >= 4) {
        uint32_t pat[4] = {v, v, v, v};
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(d + i, pat, 16);
            std::memcpy(d + i + 4, pat, 16);
        }
        if (i + 4 <= n) {
            std::memcpy(d + i, pat, 16);
            i += 4;
        }
        if (i < n) std::memcpy(d + n - 4, pat, 16);
        return;
    }
    if (n > 0) d[0] = v;
    if (n > 1) d[1] = v;
    if (n > 2) d[2] = v;
}

// A BI_RLE8 or BI_RLE4 stream, every pixel of the image written once: the
// stream's runs where it sets them, `background` where it leaves them (skipped
// by a delta or an end of line, or after the stream stops). Write positions
// only move forwards (rows upwards, columns rightwards within a row), so one
// cursor behind them says where the background goes.
template <bool kFour, typename Map> class RleDecoder {
  public:
    using Pixel = typename Map::Pixel;
    RleDecoder(int w, int h, Pixel* out, Map map, Pixel background)
        : w_(w), h_(h), out_(out), map_(map), bg_(background) {}

    void Run(const uint8_t* s, size_t n) {
        size_t i = 0;
        int64_t x = 0, y = 0;
        while (y < h_ && n - i >= 2) {
            uint8_t c = s[i], v = s[i + 1];
            i += 2;
            if (c != 0) {
                PutRun(x, int(y), c, v);
                x += c;
                continue;
            }
            switch (v) {
            case 0: // end of line
                x = 0;
                ++y;
                break;
            case 1: // end of bitmap
                Finish();
                return;
            case 2: // delta
                if (n - i < 2) {
                    Finish();
                    return;
                }
                x += s[i];
                y += s[i + 1];
                i += 2;
                break;
            default: { // absolute run, padded to a 16-bit boundary
                size_t bytes = kFour ? (size_t(v) + 1) / 2 : size_t(v);
                size_t padded = (bytes + 1) & ~size_t(1);
                size_t have = std::min(bytes, n - i);
                PutAbsolute(x, int(y), v, s + i, have);
                if (n - i < padded) { // the stream ends inside the run
                    Finish();
                    return;
                }
                x += v;
                i += padded;
                break;
            }
            }
        }
        Finish();
    }

  private:
    // Pixels a 16-byte store covers.
    static constexpr int kBlock = int(16 / sizeof(Pixel));

    Pixel* Row(int y) const { return out_ + size_t(h_ - 1 - y) * size_t(w_); }

    // Background from the cursor up to column x of row y (both inside the image).
    void PadTo(int y, int x) {
        if (y == cy_) {
            Fill(row_ + cx_, bg_, size_t(x - cx_));
        } else {
            Fill(row_ + cx_, bg_, size_t(w_ - cx_));
            // Rows cy_+1 .. y-1 lie together in memory, the highest first.
            if (y - cy_ > 1) Fill(Row(y - 1), bg_, size_t(y - cy_ - 1) * size_t(w_));
            row_ = Row(y);
            Fill(row_, bg_, size_t(x));
        }
        cy_ = y;
        cx_ = x;
    }
    void Finish() {
        if (cy_ < h_) PadTo(h_ - 1, w_);
    }
    // Moves the cursor to (x, y) (x inside the row), padding what it passes.
    void MoveTo(int y, int x) {
        if (y != cy_ || x != cx_) PadTo(y, x);
    }

    // Whole 16-byte stores of p from d, two at a time, covering at least n
    // pixels (the caller has room for n + 2 * kBlock of them). A pixel stored
    // past the run lies ahead of the cursor in this row, so it is written again
    // before the decoder is done.
    static void FillOver(Pixel* d, Pixel p, int n) {
        Pixel pat[kBlock];
        for (Pixel& e : pat)
            e = p;
        int k = 0;
        do {
            std::memcpy(d + k, pat, 16);
            std::memcpy(d + k + kBlock, pat, 16);
            k += 2 * kBlock;
        } while (k < n);
    }

    // Writes `count` pixels of a run at (x, y) clipped to the row; RLE4 runs
    // alternate the two nibbles of `v` starting with the high one.
    void PutRun(int64_t x, int y, int count, uint8_t v) {
        if (x >= w_) return;
        int n = int(std::min<int64_t>(count, w_ - x));
        MoveTo(y, int(x));
        Pixel* d = row_ + x;
        bool room = x + n + 2 * kBlock <= w_;
        if (!kFour) {
            if (room)
                FillOver(d, map_(v), n);
            else
                Fill(d, map_(v), size_t(n));
        } else {
            Pixel hi = map_(v >> 4), lo = map_(v & 15);
            if (hi == lo) {
                if (room)
                    FillOver(d, hi, n);
                else
                    Fill(d, hi, size_t(n));
            } else {
                for (int k = 0; k + 1 < n; k += 2) {
                    d[k] = hi;
                    d[k + 1] = lo;
                }
                if (n & 1) d[n - 1] = hi;
            }
        }
        cx_ += n;
    }

    // Writes up to `count` literal pixels from `src` (`have` bytes readable).
    void PutAbsolute(int64_t x, int y, int count, const uint8_t* src, size_t have) {
        if (x >= w_) return;
        int64_t avail = kFour ? int64_t(have) * 2 : int64_t(have);
        int n = int(std::min<int64_t>({int64_t(count), avail, w_ - x}));
        MoveTo(y, int(x));
        Pixel* d = row_ + x;
        if (!kFour) {
            // Four at a time, the last four reaching past the run when the row
            // and the stream have room for it.
            if (x + n + 4 <= w_ && size_t(n) + 4 <= have) {
                for (int k = 0; k < n; k += 4) {
                    d[k] = map_(src[k]);
                    d[k + 1] = map_(src[k + 1]);
                    d[k + 2] = map_(src[k + 2]);
                    d[k + 3] = map_(src[k + 3]);
                }
            } else {
                for (int k = 0; k < n; ++k)
                    d[k] = map_(src[k]);
            }
        } else {
            for (int k = 0; k + 1 < n; k += 2) {
                uint8_t b = src[k >> 1];
                d[k] = map_(b >> 4);
                d[k + 1] = map_(b & 15);
            }
            if (n & 1) d[n - 1] = map_(src[(n - 1) >> 1] >> 4);
        }
        cx_ += n;
    }

    int w_, h_;
    Pixel* out_;
    Map map_;
    Pixel bg_;
    int cy_ = 0, cx_ = 0; // the first pixel not yet written, in stream order
    Pixel* row_ = Row(0); // row cy_
};

// The checks both decoders share; the image's pixel count on success.
bool Checked(const DibInfo& info, uint64_t maxPixels, uint64_t& pixels) {
    if (!ValidInfo(info)) return false;
    pixels = uint64_t(info.width) * uint64_t(info.height); // both < 2^31: fits
    if (pixels > maxPixels || pixels > SIZE_MAX / 4) return false;
    return RowBytes(info.width, info.bitCount) != 0;
}

// Decodes into `out` (width * height pixels, top-down), every pixel written:
// indices through `map`, missing uncompressed rows as map(0), pixels an RLE
// stream leaves alone as `background`.
template <typename Map, typename Pixel = typename Map::Pixel>
void DecodeIndexed(const DibInfo& info, const uint8_t* bits, size_t avail, Pixel* out, Map map,
                   Pixel background) {
    const int w = info.width, h = info.height;
    const uint64_t rowBytes = RowBytes(w, info.bitCount);
    const uint64_t usedBytes = (uint64_t(w) * info.bitCount + 7) / 8;
    if (info.compression == kBiRle8) {
        RleDecoder<false, Map>(w, h, out, map, background).Run(bits, avail);
        return;
    }
    if (info.compression == kBiRle4) {
        RleDecoder<true, Map>(w, h, out, map, background).Run(bits, avail);
        return;
    }
    auto rows = [&](auto rowFn) {
        DecodeRows(bits, avail, w, h, rowBytes, usedBytes, out, map(0), rowFn);
    };
    if constexpr (std::is_same_v<Pixel, uint8_t>) {
        switch (info.bitCount) {
        case 1: rows(Row1); break;
        case 4: rows(Row4); break;
        default: rows(Row8); break;
        }
    } else {
        const uint32_t* lut = map.lut;
        switch (info.bitCount) {
        case 1:
            rows([lut](const uint8_t* s, int n, uint32_t* d) { MappedRow<Row1>(s, n, d, lut); });
            break;
        case 4:
            rows([lut](const uint8_t* s, int n, uint32_t* d) { MappedRow<Row4>(s, n, d, lut); });
            break;
        default:
            rows([lut](const uint8_t* s, int n, uint32_t* d) {
                for (int x = 0; x < n; ++x)
                    d[x] = lut[s[x]];
            });
            break;
        }
    }
}

void Decode24(const DibInfo& info, const uint8_t* bits, size_t avail, uint32_t* out) {
    const int w = info.width, h = info.height;
    DecodeRows(bits, avail, w, h, RowBytes(w, 24), uint64_t(w) * 3, out, uint32_t(0), Row24);
}

} // namespace

bool Decode(const DibInfo& info, const uint8_t* bits, size_t avail, Decoded& out,
            uint64_t maxPixels) {
    out = Decoded{};
    uint64_t pixels = 0;
    if (!Checked(info, maxPixels, pixels)) return false;
    if (!bits) avail = 0;
    out.width = info.width;
    out.height = info.height;
    out.indexed = info.bitCount <= 8;
    if (!out.indexed) {
        out.rgb.resize(size_t(pixels)); // every pixel written
        Decode24(info, bits, avail, out.rgb.data());
        return true;
    }
    out.index.resize(size_t(pixels));
    DecodeIndexed(info, bits, avail, out.index.data(), SameIndex{}, uint8_t(0));
    return true;
}

bool Decodable(const DibInfo& info, uint64_t maxPixels) {
    uint64_t pixels = 0;
    return Checked(info, maxPixels, pixels);
}

bool DecodePixels(const DibInfo& info, const uint8_t* bits, size_t avail,
                  const std::array<uint32_t, 256>& lut, uint32_t background, uint32_t* out,
                  uint64_t maxPixels) {
    uint64_t pixels = 0;
    if (!out || !Checked(info, maxPixels, pixels)) return false;
    if (!bits) avail = 0;
    if (info.bitCount == 24)
        Decode24(info, bits, avail, out);
    else
        DecodeIndexed(info, bits, avail, out, ThroughLut{lut.data()}, background);
    return true;
}

} // namespace vst::dib
