// The RLE8 and RLE4 decoders on hand-built streams: every escape, odd absolute
// runs, deltas and runs leaving the image, missing ends, truncation at every byte.
#include "dib_test_util.h"
#include <gtest/gtest.h>
#include <array>

using namespace vst;
using namespace vst::dib;
using namespace dibtest;

namespace {

DibInfo RleInfo(uint32_t comp, int w, int h) {
    DibInfo info;
    info.width = w;
    info.height = h;
    info.bitCount = comp == kBiRle8 ? 8 : 4;
    info.compression = comp;
    info.headerSize = 40;
    return info;
}

// A pixel value no index maps to: what DecodePixels writes where the stream
// leaves a pixel alone.
constexpr uint32_t kUnset = 0xFFFFFFFF;

// Both decoders on one stream: the indices, and the pixels through an identity
// table with kUnset for pixels the stream leaves alone.
struct Decodes {
    Decoded d;
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    bool defined(size_t i) const { return px[i] != kUnset; }
};

// Decodes from an exact-size heap copy, so the sanitizer sees any over-read.
Decodes DecodeStream(uint32_t comp, int w, int h, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> exact(stream);
    exact.shrink_to_fit();
    const uint8_t* bits = exact.empty() ? nullptr : exact.data();
    Decodes r;
    r.width = w;
    r.height = h;
    EXPECT_TRUE(Decode(RleInfo(comp, w, h), bits, exact.size(), r.d));
    std::array<uint32_t, 256> same{};
    for (uint32_t i = 0; i < 256; ++i)
        same[i] = i;
    r.px.assign(size_t(w) * size_t(h), 0x12345678);
    EXPECT_TRUE(DecodePixels(RleInfo(comp, w, h), bits, exact.size(), same, kUnset, r.px.data()));
    // Both agree: the index decoder leaves those pixels index 0.
    for (size_t i = 0; i < r.px.size(); ++i)
        EXPECT_EQ(r.defined(i) ? r.px[i] : 0u, r.d.index[i]) << "pixel " << i;
    return r;
}

// The image as rows of text, top row first: a hex digit for a pixel the stream
// set, '.' for one it left alone (which must be index 0).
std::vector<std::string> Picture(const Decodes& r) {
    std::vector<std::string> rows;
    for (int y = 0; y < r.height; ++y) {
        std::string row;
        for (int x = 0; x < r.width; ++x) {
            size_t i = size_t(y) * size_t(r.width) + size_t(x);
            if (!r.defined(i)) {
                row += r.d.index[i] == 0 ? '.' : '!';
            } else {
                row += "0123456789abcdef"[r.d.index[i] & 15];
                if (r.d.index[i] > 15) row.back() = '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

struct RleCase {
    const char* name;
    uint32_t comp;
    std::vector<uint8_t> stream;
    std::vector<std::string> picture; // top row first, 6 pixels wide
};

const RleCase kCases[] = {
    {"rle8 encoded runs, end of line, end of bitmap",
     kBiRle8,
     {3, 5, 2, 7, 0, 0, 6, 1, 0, 0, 1, 2, 0, 1},
     {"2.....", "111111", "55577."}},
    {"rle8 odd absolute run keeps its pad",
     kBiRle8,
     {0, 3, 1, 2, 3, 0xEE, 2, 9, 0, 1},
     {"......", "......", "12399."}},
    {"rle8 even absolute run",
     kBiRle8,
     {0, 4, 1, 2, 3, 4, 1, 5, 0, 1},
     {"......", "......", "12345."}},
    {"rle8 delta right and up",
     kBiRle8,
     {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
     {"......", "...2..", "1....."}},
    {"rle8 delta past the right edge, then end of line",
     kBiRle8,
     {0, 2, 10, 0, 1, 3, 0, 0, 1, 4, 0, 1},
     {"......", "4.....", "......"}},
    {"rle8 delta past the top ends the image",
     kBiRle8,
     {1, 6, 0, 2, 0, 5, 1, 3, 0, 1},
     {"......", "......", "6....."}},
    {"rle8 run past the row end is clipped, not wrapped",
     kBiRle8,
     {8, 5, 0, 0, 1, 1, 0, 1},
     {"......", "1.....", "555555"}},
    {"rle8 absolute run past the row end is clipped",
     kBiRle8,
     {0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 9, 0, 0, 2, 1, 0, 1},
     {"......", "11....", "123456"}},
    {"rle8 runs after a full row without end of line stay clipped",
     kBiRle8,
     {6, 2, 3, 4, 0, 0, 1, 5, 0, 1},
     {"......", "5.....", "222222"}},
    {"rle8 missing end of bitmap", kBiRle8, {2, 3, 0, 0, 1, 4}, {"......", "4.....", "33...."}},
    {"rle8 end of line beyond the top stops",
     kBiRle8,
     {0, 0, 0, 0, 0, 0, 1, 5, 0, 1},
     {"......", "......", "......"}},
    {"rle8 empty stream", kBiRle8, {}, {"......", "......", "......"}},
    {"rle8 end of bitmap first", kBiRle8, {0, 1, 3, 3}, {"......", "......", "......"}},
    {"rle4 encoded runs alternate the nibbles",
     kBiRle4,
     {5, 0x12, 0, 0, 4, 0x33, 1, 0x45, 0, 1},
     {"......", "33334.", "12121."}},
    {"rle4 odd absolute run keeps its last pixel",
     kBiRle4,
     {0, 3, 0x12, 0x30, 2, 0x45, 0, 1},
     {"......", "......", "12345."}},
    {"rle4 absolute run of 5 takes 3 bytes and a pad",
     kBiRle4,
     {0, 5, 0x12, 0x34, 0x50, 0xEE, 1, 0x60, 0, 1},
     {"......", "......", "123456"}},
    {"rle4 absolute run of 4 takes 2 bytes, no pad",
     kBiRle4,
     {0, 4, 0x12, 0x34, 2, 0x56, 0, 1},
     {"......", "......", "123456"}},
    {"rle4 runs and absolute runs past the row end are clipped",
     kBiRle4,
     {9, 0x78, 0, 0, 0, 7, 0x12, 0x34, 0x56, 0x70, 0, 0, 1, 0x90, 0, 1},
     {"9.....", "123456", "787878"}},
    {"rle4 delta", kBiRle4, {0, 2, 4, 2, 2, 0xab, 0, 1}, {"....ab", "......", "......"}},
};

TEST(DibRle, HandBuiltStreams) {
    for (const auto& c : kCases) {
        Decodes d = DecodeStream(c.comp, 6, 3, c.stream);
        ASSERT_EQ(d.d.index.size(), 18u) << c.name;
        EXPECT_EQ(Picture(d), c.picture) << c.name;
    }
}

TEST(DibRle, EveryTruncationDecodesTheDefinedPixelsRight) {
    struct Stream {
        uint32_t comp;
        std::vector<uint8_t> bytes;
    };
    const Stream streams[] = {
        {kBiRle8,
         {3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 0, 4, 9, 8, 7, 6, 2, 4, 0, 0, 9, 1, 0, 1}},
        {kBiRle4, {3, 0x56, 0, 5,    0x12, 0x34, 0x50, 0, 0, 0, 0,    2, 1,
                   1, 0,    3, 0xab, 0xc0, 2,    0xde, 0, 0, 7, 0x11, 0, 1}},
    };
    for (const auto& s : streams) {
        Decodes full = DecodeStream(s.comp, 7, 4, s.bytes);
        size_t lastDefined = 0;
        for (size_t len = 0; len <= s.bytes.size(); ++len) {
            Decodes part = DecodeStream(
                s.comp, 7, 4, std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + long(len)));
            size_t defined = 0;
            for (size_t i = 0; i < part.d.index.size(); ++i) {
                if (!part.defined(i)) {
                    EXPECT_EQ(part.d.index[i], 0) << "len " << len << " pixel " << i;
                    continue;
                }
                ++defined;
                EXPECT_TRUE(full.defined(i)) << "len " << len << " pixel " << i;
                EXPECT_EQ(part.d.index[i], full.d.index[i]) << "len " << len << " pixel " << i;
            }
            EXPECT_GE(defined, lastDefined) << "len " << len;
            lastDefined = defined;
        }
    }
}

TEST(DibRle, AHugeImageFromATinyStreamStaysBounded) {
    // 4000 x 4000 with a stream that jumps around: only the pixels it sets change.
    std::vector<uint8_t> s = {255, 7, 0, 2, 255, 255, 3, 8};
    for (int i = 0; i < 100; ++i)
        s.insert(s.end(), {0, 0});
    s.insert(s.end(), {0, 1});
    Decodes d = DecodeStream(kBiRle8, 4000, 4000, s);
    size_t set = 0;
    for (size_t i = 0; i < d.px.size(); ++i)
        set += d.defined(i);
    EXPECT_EQ(set, 255u + 3u);
    EXPECT_EQ(d.d.index[size_t(3999) * 4000], 7);             // bottom row, first pixel
    EXPECT_EQ(d.d.index[size_t(3999 - 255) * 4000 + 510], 8); // after the delta
}

} // namespace
