// DIB encoding: colour reduction to a palette by nearest match (with a small
// cache of recent answers), uncompressed rows at 1, 4, 8 and 24 bits, and our
// BI_RLE8 and BI_RLE4 encoders (encoded runs for repeats, absolute runs for
// varied stretches, end of line per row, end of bitmap at the end).
#include "gdi/dib/dibcodec.h"
#include "gdi/dib/dibio.h"
#include <algorithm>
#include <climits>
#include <cstring>

namespace vst::dib {

static_assert(sizeof(Rgb) == 3, "palettes are compared as bytes");

// The palette as separate channel arrays, padded to whole blocks with entries
// no colour is near, so the distance loop has a fixed shape the compiler
// turns into vector code.
void NearestMatcher::Load(const std::vector<Rgb>& palette) {
    size_t n = std::min<size_t>(palette.size(), 256);
    palette_.assign(palette.begin(), palette.begin() + long(n));
    size_t padded = (n + kBlock - 1) / kBlock * kBlock;
    r_.assign(padded, 1 << 12);
    g_.assign(padded, 1 << 12);
    b_.assign(padded, 1 << 12);
    for (size_t i = 0; i < n; ++i) {
        r_[i] = palette_[i].r;
        g_[i] = palette_[i].g;
        b_[i] = palette_[i].b;
    }
    // Every entry starts as a true answer: black's.
    cache_.fill(uint32_t(Search(Rgb{})) << 24);
}

uint8_t NearestMatcher::Search(Rgb c) const {
    const size_t padded = r_.size();
    if (padded == 0) return 0;
    const int32_t* __restrict r = r_.data();
    const int32_t* __restrict g = g_.data();
    const int32_t* __restrict b = b_.data();
    const int32_t cr = c.r, cg = c.g, cb = c.b;
    auto dist = [&](size_t i) {
        int32_t dr = r[i] - cr, dg = g[i] - cg, db = b[i] - cb;
        return dr * dr + dg * dg + db * db;
    };
    // First the smallest distance and the first block that has it (a plain
    // reduction per block), then its lowest index inside that block.
    int32_t best = INT32_MAX;
    size_t bestBlock = 0;
    for (size_t i = 0; i < padded; i += kBlock) {
        int32_t blockBest = INT32_MAX;
        for (size_t k = 0; k < kBlock; ++k) {
            int32_t d = dist(i + k);
            blockBest = d < blockBest ? d : blockBest;
        }
        if (blockBest < best) {
            best = blockBest;
            bestBlock = i;
        }
    }
    size_t i = bestBlock;
    while (dist(i) != best)
        ++i;
    return uint8_t(i);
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
            uint8_t* d = out.data() + start + size_t(r) * size_t(rowBytes);
            for (int x = 0; x < width; ++x, d += 3) {
                d[0] = uint8_t(src[x]);
                d[1] = uint8_t(src[x] >> 8);
                d[2] = uint8_t(src[x] >> 16);
            }
        }
        return true;
    }
    if (palette.empty()) return false;
    std::vector<Rgb> usable(
        palette.begin(), palette.begin() + std::min<size_t>(palette.size(), size_t(1) << bitCount));
    NearestMatcher match(usable);
    std::vector<uint8_t> index(size_t(width) * size_t(height));
    // Neighbours are often alike: a pixel equal to the one before takes its answer.
    uint32_t prev = rgbTopDown[0];
    uint8_t prevIndex = match(UnpackRgb(prev));
    for (size_t i = 0; i < index.size(); ++i) {
        uint32_t px = rgbTopDown[i];
        if (px != prev) {
            prev = px;
            prevIndex = match(UnpackRgb(px));
        }
        index[i] = prevIndex;
    }
    return EncodeIndices(index.data(), width, height, bitCount, compression, out);
}

} // namespace vst::dib
