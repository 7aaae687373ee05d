// DIB encoding: colour reduction to a palette by nearest match (with a small
// cache of recent answers), uncompressed rows at 1, 4, 8 and 24 bits, and our
// BI_RLE8 and BI_RLE4 encoders (encoded runs for repeats, absolute runs for
// varied stretches, end of line per row, end of bitmap at the end).
#include "dibcodec/dibcodec.h"
#include "dibcodec/dibio.h"
#include "core/parallel.h"
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vst::dib {

namespace {

// 0x??RRGGBB pixels to 24-bit DIB pixels (blue, green, red), four at a time
// as one 8-byte and one 4-byte word built in registers, the rest one by one.
void PackRow24Plain(const uint32_t* src, size_t n, uint8_t* d) {
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        uint64_t a = src[x] & 0xFFFFFF, b = src[x + 1] & 0xFFFFFF, c = src[x + 2] & 0xFFFFFF;
        uint32_t e = src[x + 3] & 0xFFFFFF;
        uint64_t low = a | (b << 24) | (c << 48);
        uint32_t high = uint32_t(c >> 16) | (e << 8);
        std::memcpy(d + 3 * x, &low, 8);
        std::memcpy(d + 3 * x + 8, &high, 4);
    }
    for (; x < n; ++x) {
        uint32_t v = src[x];
        d[3 * x] = uint8_t(v);
        d[3 * x + 1] = uint8_t(v >> 8);
        d[3 * x + 2] = uint8_t(v >> 16);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same sixteen pixels a step: each four squeezed into twelve bytes by one
// byte shuffle, the four results joined into three full 16-byte stores, so no
// byte is written twice and none past the pixels.
__attribute__((target("ssse3"))) void PackRow24Shuffled(const uint32_t* src, size_t n, uint8_t* d) {
    const __m128i squeeze =
        _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    size_t x = 0;
    for (; x + 16 <= n; x += 16, d += 48) {
        const __m128i* s = reinterpret_cast<const __m128i*>(src + x);
        __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(s), squeeze);
        __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(s + 1), squeeze);
        __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(s + 2), squeeze);
        __m128i e = _mm_shuffle_epi8(_mm_loadu_si128(s + 3), squeeze);
        __m128i* o = reinterpret_cast<__m128i*>(d);
        _mm_storeu_si128(o, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
    }
    PackRow24Plain(src + x, n - x, d);
}
#endif

} // namespace

void PackRow24(const uint32_t* rgb, size_t n, uint8_t* out) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        PackRow24Shuffled(rgb, n, out);
        return;
    }
#endif
    PackRow24Plain(rgb, n, out);
}

static_assert(sizeof(Rgb) == 3, "palettes are compared as bytes");

void NearestMatcher::Load(const std::vector<Rgb>& palette) {
    size_t n = std::min<size_t>(palette.size(), 256);
    palette_.assign(palette.begin(), palette.begin() + long(n));
    // A colour repeated later in the palette never wins (ties go to the lower
    // index): only the first of each takes part.
    distinct_.clear();
    for (size_t i = 0; i < n; ++i) {
        bool seen = false;
        for (uint8_t j : distinct_)
            seen = seen || palette_[j] == palette_[i];
        if (!seen) distinct_.push_back(uint8_t(i));
    }
    for (size_t k = 0; k < distinct_.size(); ++k) {
        const Rgb& e = palette_[distinct_[k]];
        channels_[k] = e.r;
        channels_[256 + k] = e.g;
        channels_[512 + k] = e.b;
    }
    cells_.assign(size_t(kSide) * kSide * kSide, kUnbuilt);
    cand_.clear();
    maps_.assign(size_t(kSide) * kSide * kSide, kNoMap);
    answers_.clear();
    // Every entry starts as a true answer: black's.
    uint8_t black = Search(0);
    cache_.fill(uint32_t(black) << 24);
}

namespace {

// Each of the n entries' (channels in er, eg, eb) smallest squared distance to
// the cell of 8 x 8 x 8 colours from (r0, g0, b0), into dmin; returns the
// smallest over the entries of their largest distance to it. Built for AVX2
// as well, chosen when the processor has it.
__attribute__((target_clones("avx2", "default"))) int32_t
CellDistances(const int32_t* er, const int32_t* eg, const int32_t* eb, int n, int r0, int g0,
              int b0, int32_t* dmin) {
    constexpr int kSpan = 7;
    int32_t limit = INT32_MAX;
    for (int k = 0; k < n; ++k) {
        // Below the cell, inside it, or above it, per channel; the farthest
        // colour of the cell is at whichever end is farther.
        int32_t nr = std::max(r0 - er[k], 0) + std::max(er[k] - (r0 + kSpan), 0);
        int32_t ng = std::max(g0 - eg[k], 0) + std::max(eg[k] - (g0 + kSpan), 0);
        int32_t nb = std::max(b0 - eb[k], 0) + std::max(eb[k] - (b0 + kSpan), 0);
        int32_t fr = std::max(er[k] - r0, r0 + kSpan - er[k]);
        int32_t fg = std::max(eg[k] - g0, g0 + kSpan - eg[k]);
        int32_t fb = std::max(eb[k] - b0, b0 + kSpan - eb[k]);
        dmin[k] = nr * nr + ng * ng + nb * nb;
        limit = std::min(limit, fr * fr + fg * fg + fb * fb);
    }
    return limit;
}

} // namespace

// The entries that can be nearest to some colour of the cell: those whose
// smallest distance to the cell is at most the smallest over all entries of the
// largest distance to it (the nearest entry of any colour inside is within
// that, and so is every entry tying with it).
uint32_t NearestMatcher::BuildCell(uint32_t cell) {
    static_assert(kCellBits == 3, "CellDistances takes cells 8 values wide");
    const int n = int(distinct_.size());
    int32_t dmin[256];
    int32_t limit =
        CellDistances(channels_.data(), channels_.data() + 256, channels_.data() + 512, n,
                      int(cell >> 10) << kCellBits, int((cell >> 5) & 31) << kCellBits,
                      int(cell & 31) << kCellBits, dmin);
    uint32_t offset = uint32_t(cand_.size());
    for (int k = 0; k < n; ++k)
        if (dmin[k] <= limit) cand_.push_back(distinct_[size_t(k)]);
    uint32_t count = uint32_t(cand_.size()) - offset;
    return cells_[cell] = (offset << 8) | (count - 1);
}

uint8_t NearestMatcher::Search(uint32_t key) {
    if (distinct_.empty()) return 0;
    const int r = int(key >> 16) & 255, g = int(key >> 8) & 255, b = int(key) & 255;
    uint32_t cell = (uint32_t(r >> kCellBits) << 10) | (uint32_t(g >> kCellBits) << 5) |
                    uint32_t(b >> kCellBits);
    uint32_t entry = cells_[cell];
    if (entry == kUnbuilt) entry = BuildCell(cell);
    const uint8_t* c = cand_.data() + (entry >> 8);
    size_t count = (entry & 255) + 1;
    uint8_t best = c[0];
    int32_t bestDist = INT32_MAX;
    for (size_t k = 0; k < count; ++k) {
        const Rgb& e = palette_[c[k]];
        int32_t dr = e.r - r, dg = e.g - g, db = e.b - b;
        int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = c[k];
        }
    }
    return best;
}

namespace {

// The answers for the 8 x 8 x 8 colours of a cell from (r0, g0, b0), in
// LocalOf order, out of the n candidates (colour, index): each colour's
// squared distance to a candidate shifted up 8 bits with the index below it,
// so the smallest is the nearest entry and the lowest index among equally
// near ones. Built for AVX2 as well, chosen when the processor has it.
__attribute__((target_clones("avx2", "default"))) void FillMap(const int32_t* er, const int32_t* eg,
                                                               const int32_t* eb,
                                                               const int32_t* tag, int n, int r0,
                                                               int g0, int b0, uint8_t* out) {
    int32_t best[512];
    for (int32_t& v : best)
        v = INT32_MAX;
    for (int k = 0; k < n; ++k) {
        int32_t dg[8], db[8];
        for (int j = 0; j < 8; ++j) {
            int32_t g = g0 + j - eg[k], b = b0 + j - eb[k];
            dg[j] = (g * g) << 8;
            db[j] = ((b * b) << 8) | tag[k];
        }
        for (int ri = 0; ri < 8; ++ri) {
            int32_t r = r0 + ri - er[k], dr = (r * r) << 8;
            for (int gi = 0; gi < 8; ++gi) {
                int32_t drg = dr + dg[gi];
                int32_t* row = best + ri * 64 + gi * 8;
                for (int bi = 0; bi < 8; ++bi)
                    row[bi] = std::min(row[bi], drg + db[bi]);
            }
        }
    }
    for (int i = 0; i < 512; ++i)
        out[i] = uint8_t(best[i]);
}

} // namespace

void NearestMatcher::MapCell(uint32_t cell) {
    static_assert(kCellColours == 512, "FillMap makes maps of 8 x 8 x 8 colours");
    uint32_t entry = cells_[cell];
    if (entry == kUnbuilt) entry = BuildCell(cell);
    const uint8_t* c = cand_.data() + (entry >> 8);
    int n = int(entry & 255) + 1;
    int32_t er[256], eg[256], eb[256], tag[256];
    for (int k = 0; k < n; ++k) {
        const Rgb& e = palette_[c[k]];
        er[k] = e.r;
        eg[k] = e.g;
        eb[k] = e.b;
        tag[k] = c[k];
    }
    uint32_t offset = uint32_t(answers_.size());
    answers_.resize(answers_.size() + kCellColours);
    FillMap(er, eg, eb, tag, n, int(cell >> 10) << kCellBits, int((cell >> 5) & 31) << kCellBits,
            int(cell & 31) << kCellBits, answers_.data() + offset);
    maps_[cell] = offset;
}

uint8_t NearestMatcher::Missed(uint32_t key, uint32_t cell) {
    uint8_t answer = Search(key);
    uint32_t& m = maps_[cell];
    if (m - kNoMap < kMapAfter) ++m;
    if (m - kNoMap >= kMapAfter && answers_.size() < kMostMaps * kCellColours && !distinct_.empty())
        MapCell(cell);
    return answer;
}

void NearestMatcher::MatchRow(const uint32_t* rgb, size_t n, uint8_t* index) {
    // The tables are held in locals (the stores to index could otherwise be
    // them), taken again after a miss, which may add a map. `last` and `answer`
    // are the pixel before and its answer. The pixels go in stretches: where
    // most of the stretch before repeated its neighbour (flat areas), a repeat
    // takes the answer before without a look-up; elsewhere (photographs) every
    // pixel is looked up in its cell's map, without a test that mostly fails.
    const uint32_t* maps = maps_.data();
    const uint8_t* answers = answers_.data();
    uint32_t last = n ? ~rgb[0] : 0;
    uint8_t answer = 0;
    constexpr size_t kStretch = 256;
    bool flat = true;
    for (size_t i = 0; i < n;) {
        size_t end = std::min(n, i + kStretch), repeats = 0;
        if (flat) {
            for (; i < end; ++i) {
                uint32_t px = rgb[i];
                if (px != last) {
                    uint32_t cell = CellOf(px), m = maps[cell];
                    if (!(m & kNoMap)) {
                        answer = answers[m + LocalOf(px)];
                    } else {
                        answer = Cached(px & 0xFFFFFF, cell);
                        maps = maps_.data();
                        answers = answers_.data();
                    }
                    last = px;
                } else {
                    ++repeats;
                }
                index[i] = answer;
            }
        } else {
            for (; i < end; ++i) {
                uint32_t px = rgb[i], cell = CellOf(px), m = maps[cell];
                repeats += px == last;
                if (!(m & kNoMap)) {
                    answer = answers[m + LocalOf(px)];
                } else if (px != last) {
                    answer = Cached(px & 0xFFFFFF, cell);
                    maps = maps_.data();
                    answers = answers_.data();
                }
                last = px;
                index[i] = answer;
            }
        }
        flat = repeats * 2 > kStretch;
    }
}

NearestMatcher::NearestMatcher(const std::vector<Rgb>& palette) {
    Load(palette);
}

void NearestMatcher::Reset(const std::vector<Rgb>& palette) {
    Load(palette);
}

uint8_t NearestIndex(const std::vector<Rgb>& palette, Rgb c) {
    // One matcher per thread, kept while callers pass the same palette.
    thread_local NearestMatcher matcher{std::vector<Rgb>{}};
    const size_t n = std::min<size_t>(palette.size(), 256);
    const auto& cur = matcher.palette();
    if (cur.size() != n || (n && std::memcmp(cur.data(), palette.data(), n * sizeof(Rgb)) != 0))
        matcher.Reset(palette);
    return matcher(c);
}

namespace {

bool Dimensions(int width, int height, int bitCount, uint64_t& rowBytes) {
    if (width <= 0 || height <= 0) return false;
    rowBytes = RowBytes(width, bitCount);
    return rowBytes != 0 && rowBytes * uint64_t(height) < (uint64_t(1) << 40);
}

void PackRow(const uint8_t* src, int w, int bitCount, uint8_t* dst) {
    switch (bitCount) {
    case 1:
        for (int x = 0; x < w; x += 8) {
            uint8_t b = 0;
            int n = std::min(8, w - x);
            for (int k = 0; k < n; ++k)
                b |= uint8_t((src[x + k] & 1) << (7 - k));
            dst[x >> 3] = b;
        }
        break;
    case 4:
        for (int x = 0; x + 1 < w; x += 2)
            dst[x >> 1] = uint8_t(((src[x] & 15) << 4) | (src[x + 1] & 15));
        if (w & 1) dst[w >> 1] = uint8_t((src[w - 1] & 15) << 4);
        break;
    default: std::memcpy(dst, src, size_t(w)); break;
    }
}

// One row of BI_RLE8 (kFour false) or BI_RLE4 pixels, without its end of line.
template <bool kFour> class RleRow {
  public:
    RleRow(const uint8_t* p, int w, std::vector<uint8_t>& out) : p_(p), w_(w), out_(out) {}

    void Encode() {
        // A repeat shorter than this stays inside a varied stretch: breaking the
        // stretch for it would cost more than it saves.
        constexpr int kMinRun = kFour ? 6 : 3;
        int i = 0;
        while (i < w_) {
            int k = RunAt(i, 255);
            if (k >= kMinRun) {
                Run(i, k);
                i += k;
                continue;
            }
            int j = i;
            while (j < w_ && j - i < 255 && RunAt(j, kMinRun) < kMinRun)
                ++j;
            if (j - i >= 3) {
                Absolute(i, j - i);
            } else {
                // Too short for an absolute run (it needs 3 pixels): encoded runs.
                for (int t = i; t < j;) {
                    int kk = kFour ? j - t : RunAt(t, j - t);
                    Run(t, kk);
                    t += kk;
                }
            }
            i = j;
        }
    }

  private:
    // Pixels from i that one encoded run can give (RLE4: the two nibbles of the
    // run alternate, so a repeated pair counts), at most `cap`.
    int RunAt(int i, int cap) const {
        int limit = std::min(cap, w_ - i);
        int k = 1;
        if (!kFour)
            while (k < limit && p_[i + k] == p_[i])
                ++k;
        else
            while (k < limit && p_[i + k] == p_[i + (k & 1)])
                ++k;
        return k;
    }

    void Run(int i, int k) {
        uint8_t v = p_[i];
        if (kFour) v = uint8_t(((p_[i] & 15) << 4) | (k > 1 ? (p_[i + 1] & 15) : 0));
        out_.push_back(uint8_t(k));
        out_.push_back(v);
    }

    void Absolute(int i, int n) {
        out_.push_back(0);
        out_.push_back(uint8_t(n));
        size_t bytes;
        if (!kFour) {
            out_.insert(out_.end(), p_ + i, p_ + i + n);
            bytes = size_t(n);
        } else {
            for (int t = 0; t < n; t += 2) {
                uint8_t hi = p_[i + t] & 15;
                uint8_t lo = t + 1 < n ? (p_[i + t + 1] & 15) : 0;
                out_.push_back(uint8_t((hi << 4) | lo));
            }
            bytes = size_t(n + 1) / 2;
        }
        if (bytes & 1) out_.push_back(0); // absolute runs end on a 16-bit boundary
    }

    const uint8_t* p_;
    int w_;
    std::vector<uint8_t>& out_;
};

template <bool kFour>
void EncodeRle(const uint8_t* index, int w, int h, std::vector<uint8_t>& out) {
    for (int r = 0; r < h; ++r) {
        RleRow<kFour>(index + size_t(h - 1 - r) * size_t(w), w, out).Encode();
        out.push_back(0); // end of line
        out.push_back(0);
    }
    out.push_back(0); // end of bitmap
    out.push_back(1);
}

bool ValidForm(int bitCount, uint32_t compression) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
    if (compression == kBiRgb) return true;
    return (compression == kBiRle8 && bitCount == 8) || (compression == kBiRle4 && bitCount == 4);
}

} // namespace

bool EncodeIndices(const uint8_t* indexTopDown, int width, int height, int bitCount,
                   uint32_t compression, std::vector<uint8_t>& out) {
    uint64_t rowBytes = 0;
    if (!indexTopDown || bitCount > 8 || !ValidForm(bitCount, compression) ||
        !Dimensions(width, height, bitCount, rowBytes))
        return false;
    if (compression == kBiRle8) {
        EncodeRle<false>(indexTopDown, width, height, out);
        return true;
    }
    if (compression == kBiRle4) {
        EncodeRle<true>(indexTopDown, width, height, out);
        return true;
    }
    size_t start = out.size();
    out.resize(start + size_t(rowBytes) * size_t(height), 0);
    for (int r = 0; r < height; ++r)
        PackRow(indexTopDown + size_t(height - 1 - r) * size_t(width), width, bitCount,
                out.data() + start + size_t(r) * size_t(rowBytes));
    return true;
}

bool Encode(const uint32_t* rgbTopDown, int width, int height, const std::vector<Rgb>& palette,
            int bitCount, uint32_t compression, std::vector<uint8_t>& out) {
    uint64_t rowBytes = 0;
    if (!rgbTopDown || !ValidForm(bitCount, compression) ||
        !Dimensions(width, height, bitCount, rowBytes))
        return false;
    if (bitCount == 24) {
        size_t start = out.size();
        out.resize(start + size_t(rowBytes) * size_t(height), 0);
        for (int r = 0; r < height; ++r) {
            const uint32_t* src = rgbTopDown + size_t(height - 1 - r) * size_t(width);
            PackRow24(src, size_t(width), out.data() + start + size_t(r) * size_t(rowBytes));
        }
        return true;
    }
    if (palette.empty()) return false;
    std::vector<Rgb> usable(
        palette.begin(), palette.begin() + std::min<size_t>(palette.size(), size_t(1) << bitCount));
    std::vector<uint8_t> index(size_t(width) * size_t(height));
    // Bands of rows on worker threads when the image is large, each with a
    // matcher of its own (every pixel's answer is the same whoever finds it).
    ForRowBands(height, index.size(), [&](int first, int last) {
        NearestMatcher match(usable);
        size_t from = size_t(first) * size_t(width), to = size_t(last) * size_t(width);
        match.MatchRow(rgbTopDown + from, to - from, index.data() + from);
    });
    return EncodeIndices(index.data(), width, height, bitCount, compression, out);
}

bool ReduceInto(const uint32_t* rgbTopDown, int width, int height, const std::vector<Rgb>& palette,
                int bitCount, uint8_t* bits) {
    uint64_t rowBytes = 0;
    if (!rgbTopDown || !bits || bitCount > 8 || !ValidForm(bitCount, kBiRgb) || palette.empty() ||
        !Dimensions(width, height, bitCount, rowBytes))
        return false;
    std::vector<Rgb> usable(
        palette.begin(), palette.begin() + std::min<size_t>(palette.size(), size_t(1) << bitCount));
    const size_t w = size_t(width), used = (w * size_t(bitCount) + 7) / 8;
    // Bands of rows on worker threads when the image is large, each with a
    // matcher of its own; every row goes straight to its place in the bits.
    ForRowBands(height, w * size_t(height), [&](int first, int last) {
        NearestMatcher match(usable);
        std::vector<uint8_t> row(bitCount == 8 ? 0 : w);
        for (int r = first; r < last; ++r) {
            uint8_t* d = bits + size_t(height - 1 - r) * size_t(rowBytes);
            const uint32_t* src = rgbTopDown + size_t(r) * w;
            if (bitCount == 8) {
                match.MatchRow(src, w, d);
            } else {
                match.MatchRow(src, w, row.data());
                PackRow(row.data(), width, bitCount, d);
            }
            std::memset(d + used, 0, size_t(rowBytes) - used);
        }
    });
    return true;
}

} // namespace vst::dib
