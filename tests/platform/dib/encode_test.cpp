// The encoders: exact streams for the run choices, round trips through our
// decoder at every depth and compression, colour reduction, and the files we
// write judged by independent decoders.
#include "dib_test_util.h"
#include <gtest/gtest.h>
#include <climits>
#include <array>
#include <random>

using namespace vst;
using namespace vst::dib;
using namespace dibtest;

namespace {

std::vector<uint8_t> EncodeRow(const std::vector<uint8_t>& row, int bits, uint32_t comp) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeIndices(row.data(), int(row.size()), 1, bits, comp, out));
    return out;
}

TEST(DibEncode, RunChoicesOfTheRleEncoders) {
    struct Case {
        const char* name;
        int bits;
        uint32_t comp;
        std::vector<uint8_t> row;
        std::vector<uint8_t> want;
    };
    std::vector<uint8_t> long8(600, 9), long4(300, 3), alt4(20);
    for (size_t i = 0; i < alt4.size(); ++i)
        alt4[i] = i & 1 ? 2 : 1;
    const Case cases[] = {
        {"rle8 long repeat: runs of 255", 8, kBiRle8, long8, {255, 9, 255, 9, 90, 9, 0, 0, 0, 1}},
        {"rle8 varied stretch: one absolute run with its pad",
         8,
         kBiRle8,
         {1, 2, 3, 4, 5},
         {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 0, 1}},
        {"rle8 varied, repeat, short tail",
         8,
         kBiRle8,
         {1, 2, 3, 7, 7, 7, 7, 7, 4, 5},
         {0, 3, 1, 2, 3, 0, 5, 7, 1, 4, 1, 5, 0, 0, 0, 1}},
        {"rle8 a pair inside a varied stretch stays absolute",
         8,
         kBiRle8,
         {1, 2, 2, 3},
         {0, 4, 1, 2, 2, 3, 0, 0, 0, 1}},
        {"rle8 one pixel", 8, kBiRle8, {6}, {1, 6, 0, 0, 0, 1}},
        {"rle8 two different pixels", 8, kBiRle8, {6, 7}, {1, 6, 1, 7, 0, 0, 0, 1}},
        {"rle4 long repeat", 4, kBiRle4, long4, {255, 0x33, 45, 0x33, 0, 0, 0, 1}},
        {"rle4 alternating pair is one encoded run", 4, kBiRle4, alt4, {20, 0x12, 0, 0, 0, 1}},
        {"rle4 odd varied stretch",
         4,
         kBiRle4,
         {1, 2, 3, 4, 5},
         {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 1}},
        {"rle4 varied stretch of 4: two bytes, no pad",
         4,
         kBiRle4,
         {1, 2, 3, 4},
         {0, 4, 0x12, 0x34, 0, 0, 0, 1}},
        {"rle4 two pixels", 4, kBiRle4, {1, 2}, {2, 0x12, 0, 0, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeRow(c.row, c.bits, c.comp), c.want) << c.name;
}

TEST(DibEncode, RefusesFormsThatDoNotGoTogether) {
    std::vector<uint8_t> idx(16, 1), out;
    std::vector<uint32_t> rgb(16, 0xFF0000);
    const std::vector<Rgb> pal = {Rgb{0, 0, 0}, Rgb{255, 0, 0}};
    EXPECT_FALSE(EncodeIndices(idx.data(), 4, 4, 4, kBiRle8, out));
    EXPECT_FALSE(EncodeIndices(idx.data(), 4, 4, 8, kBiRle4, out));
    EXPECT_FALSE(EncodeIndices(idx.data(), 4, 4, 24, kBiRgb, out));
    EXPECT_FALSE(EncodeIndices(idx.data(), 4, 4, 2, kBiRgb, out));
    EXPECT_FALSE(EncodeIndices(idx.data(), 0, 4, 8, kBiRgb, out));
    EXPECT_FALSE(EncodeIndices(idx.data(), 4, -1, 8, kBiRgb, out));
    EXPECT_FALSE(Encode(rgb.data(), 4, 4, pal, 1, kBiRle8, out));
    EXPECT_FALSE(Encode(rgb.data(), 4, 4, pal, 24, kBiRle8, out));
    EXPECT_FALSE(Encode(rgb.data(), 4, 4, {}, 8, kBiRgb, out));
    EXPECT_FALSE(Encode(rgb.data(), 4, 4, pal, 16, kBiRgb, out));
    EXPECT_TRUE(out.empty());
}

TEST(DibEncode, NearestColour) {
    std::vector<Rgb> pal = {{0, 0, 0}, {255, 255, 255}, {250, 0, 0}, {250, 0, 0}};
    EXPECT_EQ(NearestIndex(pal, Rgb{10, 10, 10}), 0);
    EXPECT_EQ(NearestIndex(pal, Rgb{200, 200, 200}), 1);
    EXPECT_EQ(NearestIndex(pal, Rgb{255, 0, 0}), 2); // tie: the lower index
    EXPECT_EQ(NearestIndex(pal, Rgb{140, 140, 140}), 1);
    // The same palette object changed between calls: no stale answer.
    std::swap(pal[0], pal[1]);
    EXPECT_EQ(NearestIndex(pal, Rgb{10, 10, 10}), 1);
    EXPECT_EQ(NearestIndex({}, Rgb{1, 2, 3}), 0);

    NearestMatcher m(pal);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m(Rgb{240, 20, 10}), 2);
}

// The nearest entry by a search of every entry (lowest index on ties).
uint8_t FullSearch(const std::vector<Rgb>& pal, Rgb c) {
    int best = 0, bestDist = INT32_MAX;
    for (size_t i = 0; i < pal.size() && i < 256; ++i) {
        int dr = pal[i].r - c.r, dg = pal[i].g - c.g, db = pal[i].b - c.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

// The matcher gives exactly what a search of every entry gives (lowest index on
// ties), for palettes of every size, with repeated and clustered entries and
// entries at equal distances, on random colours, on the corners of the grid's
// cells, and on every colour of some whole cells, swept until the cells are
// looked up in maps of their own (one at a time and a row at a time).
TEST(DibEncode, NearestColourMatchesAFullSearch) {
    std::mt19937 rng(5);
    for (int size : {1, 2, 3, 16, 20, 255, 256, 300}) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<Rgb> pal;
            for (int i = 0; i < size; ++i) {
                uint8_t base = uint8_t(rng() % 256);
                switch (kind) {
                case 0: pal.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())}); break;
                case 1: // clustered: many entries close together and equidistant ones
                    pal.push_back({uint8_t(100 + rng() % 8), uint8_t(100 + rng() % 8),
                                   uint8_t(base % 2 ? 0 : 255)});
                    break;
                case 2: // the static colours and black repeated, as a 24-bit display gives
                    pal.push_back(i < 10 || i >= size - 10 ? Rgb{base, uint8_t(base * 3), 7}
                                                           : Rgb{});
                    break;
                default: // a lattice 2 apart (later entries first), so colours between tie
                    pal.push_back({uint8_t(120 - 2 * (i % 4)), uint8_t(120 - 2 * (i / 4 % 4)),
                                   uint8_t(120 - 2 * (i / 16 % 16))});
                    break;
                }
            }
            NearestMatcher m(pal);
            std::vector<Rgb> probes;
            for (int i = 0; i < 3000; ++i)
                probes.push_back({uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
            for (int r = 0; r < 256; r += 7)
                for (int g = 0; g < 256; g += 8)
                    probes.push_back({uint8_t(r), uint8_t(g), uint8_t(255 - r)});
            // Whole cells 8 wide: the first, the last, the one the lattice and
            // clusters sit in, and a random one, each swept twice.
            for (Rgb lo :
                 {Rgb{0, 0, 0}, Rgb{248, 248, 248}, Rgb{112, 112, 112}, Rgb{104, 96, 0},
                  Rgb{uint8_t(rng() & 0xF8), uint8_t(rng() & 0xF8), uint8_t(rng() & 0xF8)}})
                for (int pass = 0; pass < 2; ++pass)
                    for (int i = 0; i < 512; ++i)
                        probes.push_back({uint8_t(lo.r + (i >> 6)), uint8_t(lo.g + ((i >> 3) & 7)),
                                          uint8_t(lo.b + (i & 7))});
            for (const Rgb& c : probes)
                ASSERT_EQ(m(c), FullSearch(pal, c))
                    << "palette " << size << " kind " << kind << " colour " << int(c.r) << ","
                    << int(c.g) << "," << int(c.b);
            std::vector<uint32_t> row;
            for (const Rgb& c : probes)
                row.push_back(PackRgb(c) | 0xAB000000); // bits above the colour are ignored
            std::vector<uint8_t> got(row.size());
            NearestMatcher fresh(pal);
            for (int pass = 0; pass < 2; ++pass) {
                fresh.MatchRow(row.data(), row.size(), got.data());
                for (size_t i = 0; i < row.size(); ++i)
                    ASSERT_EQ(got[i], FullSearch(pal, probes[i]))
                        << "row, palette " << size << " kind " << kind << " pass " << pass;
            }
        }
    }
}

// A large image reduced by Encode (bands of rows on worker threads, more cells
// swept than get maps) gives every pixel the entry a search of every entry
// gives: a half of random colours (channels below 176, so each band sweeps
// ten thousand cells many times), and a half of smooth gradients with repeats.
TEST(DibEncode, ReductionOfALargeImageMatchesAFullSearch) {
    const int w = 2048, h = 1100;
    std::mt19937 rng(9);
    std::vector<uint32_t> rgb(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < h / 2) {
                uint32_t r = rng() % 176, g = rng() % 176, b = rng() % 176;
                rgb[size_t(y) * w + size_t(x)] = r << 16 | g << 8 | b;
            } else {
                rgb[size_t(y) * w + size_t(x)] = uint32_t((x / 3) & 255) << 16 |
                                                 uint32_t(y & 255) << 8 |
                                                 uint32_t((x + y) / 7 & 255);
            }
    std::vector<Rgb> pal;
    for (int i = 0; i < 40; ++i) // a few entries repeated, and two at the same distance
        pal.push_back(i % 9 == 8 ? pal[size_t(i - 8)]
                                 : Rgb{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    pal[0] = {10, 10, 10};
    pal[1] = {12, 10, 10};
    std::vector<uint8_t> bits;
    ASSERT_TRUE(Encode(rgb.data(), w, h, pal, 8, kBiRgb, bits));
    std::vector<uint8_t> want(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
        want[i] = FullSearch(pal, UnpackRgb(rgb[i]));
    std::vector<uint8_t> wantBits;
    ASSERT_TRUE(EncodeIndices(want.data(), w, h, 8, kBiRgb, wantBits));
    ASSERT_EQ(bits.size(), wantBits.size());
    for (size_t i = 0; i < bits.size(); ++i)
        ASSERT_EQ(bits[i], wantBits[i]) << "byte " << i;
    // Reduced straight into a block (its padding bytes set beforehand) the same.
    std::vector<uint8_t> direct(wantBits.size(), 0xEE);
    ASSERT_TRUE(ReduceInto(rgb.data(), w, h, pal, 8, direct.data()));
    for (size_t i = 0; i < direct.size(); ++i)
        ASSERT_EQ(direct[i], wantBits[i]) << "direct, byte " << i;
}

// ReduceInto writes exactly Encode's uncompressed bits at 1, 4 and 8 bits, for
// widths around every padding and packing boundary, and refuses what Encode
// refuses.
TEST(DibEncode, ReduceIntoGivesEncodesBits) {
    std::mt19937 rng(3);
    const std::vector<Rgb> pal = {{0, 0, 0},     {255, 255, 255}, {200, 30, 30}, {30, 200, 30},
                                  {30, 30, 200}, {128, 128, 128}, {0, 0, 0},     {250, 250, 0}};
    for (int bitCount : {1, 4, 8})
        for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33}) {
            const int h = 3;
            std::vector<uint32_t> rgb(size_t(w) * h);
            for (uint32_t& v : rgb)
                v = rng() | 0xFF000000; // bits above the colour are ignored
            std::vector<uint8_t> want;
            ASSERT_TRUE(Encode(rgb.data(), w, h, pal, bitCount, kBiRgb, want));
            std::vector<uint8_t> got(want.size() + 1, 0xEE);
            ASSERT_TRUE(ReduceInto(rgb.data(), w, h, pal, bitCount, got.data()));
            EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end() - 1), want)
                << bitCount << " bits, width " << w;
            EXPECT_EQ(got.back(), 0xEE) << "wrote past the bits";
        }
    std::vector<uint32_t> one(1);
    std::vector<uint8_t> block(4);
    EXPECT_FALSE(ReduceInto(one.data(), 1, 1, {}, 8, block.data()));
    EXPECT_FALSE(ReduceInto(one.data(), 1, 1, pal, 24, block.data()));
    EXPECT_FALSE(ReduceInto(one.data(), 0, 1, pal, 8, block.data()));
}

// A test image of indices below `colours`: stretches of repeats, varied
// stretches, alternating pairs, all with random lengths.
std::vector<uint8_t> Pattern(int w, int h, int colours, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(w) * size_t(h));
    size_t i = 0;
    while (i < v.size()) {
        uint32_t cap = rng() % 2 ? 7 : 300;
        size_t len = std::min<size_t>(1 + rng() % cap, v.size() - i);
        uint8_t a = uint8_t(rng() % colours), b = uint8_t(rng() % colours);
        switch (rng() % 3) {
        case 0: std::fill_n(v.begin() + long(i), len, a); break;
        case 1:
            for (size_t k = 0; k < len; ++k)
                v[i + k] = uint8_t(rng() % colours);
            break;
        default:
            for (size_t k = 0; k < len; ++k)
                v[i + k] = k & 1 ? b : a;
            break;
        }
        i += len;
    }
    return v;
}

struct Form {
    int bits;
    uint32_t comp;
};
const Form kForms[] = {{1, kBiRgb}, {4, kBiRgb}, {8, kBiRgb}, {8, kBiRle8}, {4, kBiRle4}};

TEST(DibEncode, RoundTripsAtEveryDepthAndCompression) {
    for (const Form f : kForms) {
        for (int w : {1, 2, 3, 5, 7, 8, 9, 31, 33, 254, 255, 256, 257, 511, 600}) {
            for (int h : {1, 3}) {
                auto idx = Pattern(w, h, 1 << f.bits, uint32_t(w * 31 + h + f.bits));
                std::vector<uint8_t> bits;
                ASSERT_TRUE(EncodeIndices(idx.data(), w, h, f.bits, f.comp, bits));
                DibInfo info;
                info.width = w;
                info.height = h;
                info.bitCount = uint16_t(f.bits);
                info.compression = f.comp;
                info.headerSize = 40;
                Decoded d;
                ASSERT_TRUE(Decode(info, bits.data(), bits.size(), d));
                EXPECT_EQ(d.index, idx) << f.bits << "/" << f.comp << " " << w << "x" << h;
                if (f.comp != kBiRgb) {
                    // The stream sets every pixel: none is left as the background.
                    std::array<uint32_t, 256> same{};
                    for (uint32_t i = 0; i < 256; ++i)
                        same[i] = i;
                    std::vector<uint32_t> px(idx.size());
                    ASSERT_TRUE(
                        DecodePixels(info, bits.data(), bits.size(), same, 0xFFFFFFFF, px.data()));
                    EXPECT_EQ(px, std::vector<uint32_t>(idx.begin(), idx.end()))
                        << f.bits << "/" << f.comp << " " << w << "x" << h;
                } else
                    EXPECT_EQ(bits.size(), RowBytes(w, f.bits) * uint64_t(h));
            }
        }
    }
}

// Every length around the sixteen-pixel steps and their tails, at odd offsets
// of the output: blue, green, red per pixel, the top byte of each word
// ignored, and nothing written past the row.
TEST(DibEncode, PackRow24AtEveryLengthAndOffset) {
    std::mt19937 rng(7);
    std::vector<uint32_t> src(80);
    for (uint32_t& v : src)
        v = rng();
    for (size_t n = 0; n <= src.size(); ++n)
        for (size_t off = 0; off < 4; ++off) {
            std::vector<uint8_t> out(off + 3 * n + 8, 0xA5);
            PackRow24(src.data(), n, out.data() + off);
            for (size_t i = 0; i < out.size(); ++i) {
                size_t x = (i - off) / 3;
                uint8_t want = i < off || i >= off + 3 * n
                                   ? uint8_t(0xA5)
                                   : uint8_t(src[x] >> (8 * ((i - off) % 3)));
                ASSERT_EQ(out[i], want) << "n " << n << " offset " << off << " byte " << i;
            }
        }
}

TEST(DibEncode, TwentyFourBitRoundTripAndReduction) {
    const int w = 5, h = 3;
    std::vector<uint32_t> rgb(w * h);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint32_t(i * 0x0A1B2C + 0x102030) & 0xFFFFFF;
    std::vector<uint8_t> bits;
    ASSERT_TRUE(Encode(rgb.data(), w, h, {}, 24, kBiRgb, bits));
    ASSERT_EQ(bits.size(), 16u * 3);
    DibInfo info;
    info.width = w;
    info.height = h;
    info.bitCount = 24;
    info.headerSize = 40;
    Decoded d;
    ASSERT_TRUE(Decode(info, bits.data(), bits.size(), d));
    EXPECT_EQ(d.rgb, rgb);

    // Reduction to a 4-entry palette at 8 bits: every pixel takes its nearest entry.
    const std::vector<Rgb> pal = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    bits.clear();
    ASSERT_TRUE(Encode(rgb.data(), w, h, pal, 8, kBiRle8, bits));
    info.bitCount = 8;
    info.compression = kBiRle8;
    ASSERT_TRUE(Decode(info, bits.data(), bits.size(), d));
    for (size_t i = 0; i < rgb.size(); ++i)
        EXPECT_EQ(d.index[i], NearestIndex(pal, UnpackRgb(rgb[i]))) << i;

    // A palette longer than the depth allows: only its first 2^bits entries are used.
    const std::vector<Rgb> big = {{0, 0, 0}, {255, 255, 255}, {0, 0, 254}};
    std::vector<uint32_t> blue(8, 0x0000FF);
    bits.clear();
    ASSERT_TRUE(Encode(blue.data(), 8, 1, big, 1, kBiRgb, bits));
    EXPECT_EQ(bits[0], 0x00); // black is nearer than white; entry 2 is out of reach
}

// The files we write, judged by the independent decoders.
class DibEncodeJudges : public ::testing::Test {
  protected:
    static constexpr int kW = 45, kH = 21;

    // The colours of the table: distinct, far apart, sorted by nothing in particular.
    static std::vector<Rgb> Table(int n) {
        std::vector<Rgb> t;
        for (int i = 0; i < n; ++i)
            t.push_back(Rgb{uint8_t(i * 37 + 11), uint8_t(255 - i * 13), uint8_t(i * 91 + 5)});
        if (n == 2) t = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
        return t;
    }

    // Writes the file of one form; returns its path and, in `want`, the RGB pixels.
    static std::filesystem::path Write(const Form& f, std::vector<uint8_t>& want) {
        std::vector<uint8_t> dib;
        std::vector<uint8_t> bits;
        std::vector<Rgb> table;
        if (f.bits == 24) {
            std::vector<uint32_t> rgb(kW * kH);
            std::mt19937 rng(7);
            for (auto& p : rgb)
                p = rng() & 0xFFFFFF;
            for (int i = 0; i < 200; ++i)
                rgb[size_t(i)] = 0x123456; // a stretch of one colour
            EXPECT_TRUE(Encode(rgb.data(), kW, kH, {}, 24, kBiRgb, bits));
            dib = InfoHeader(kW, kH, 24);
            for (uint32_t p : rgb) {
                Rgb c = UnpackRgb(p);
                want.insert(want.end(), {c.r, c.g, c.b});
            }
        } else {
            table = Table(1 << f.bits);
            auto idx = Pattern(kW, kH, 1 << f.bits, 99);
            EXPECT_TRUE(EncodeIndices(idx.data(), kW, kH, f.bits, f.comp, bits));
            dib = InfoHeader(kW, kH, f.bits, f.comp);
            for (const Rgb& c : table)
                dib.insert(dib.end(), {c.b, c.g, c.r, 0});
            for (uint8_t i : idx)
                want.insert(want.end(), {table[i].r, table[i].g, table[i].b});
        }
        // biSizeImage: the size of the bits.
        uint32_t size = uint32_t(bits.size());
        for (int k = 0; k < 4; ++k)
            dib[20 + size_t(k)] = uint8_t(size >> (8 * k));
        uint32_t offBits = uint32_t(dib.size());
        dib.insert(dib.end(), bits.begin(), bits.end());
        auto path =
            TempDir() / ("ours-" + std::to_string(f.bits) + "-" + std::to_string(f.comp) + ".bmp");
        WriteFile(path.string(), BmpFile(dib, offBits));
        return path;
    }
};

TEST_F(DibEncodeJudges, ImageMagickReadsEveryForm) {
    std::vector<Form> forms(std::begin(kForms), std::end(kForms));
    forms.push_back({24, kBiRgb});
    for (const Form& f : forms) {
        std::vector<uint8_t> want;
        auto path = Write(f, want);
        EXPECT_EQ(MagickRgb(path), want) << path;
    }
}

TEST_F(DibEncodeJudges, PillowAndNetpbmReadTheUncompressedForms) {
    for (const Form& f : {Form{1, kBiRgb}, Form{4, kBiRgb}, Form{8, kBiRgb}, Form{24, kBiRgb}}) {
        std::vector<uint8_t> want;
        auto path = Write(f, want);
        EXPECT_EQ(PillowRgb(path), want) << path;
        EXPECT_EQ(NetpbmRgb(path), want) << path;
    }
}

TEST_F(DibEncodeJudges, NetpbmReadsOurRle8) {
    std::vector<uint8_t> want;
    auto path = Write(Form{8, kBiRle8}, want);
    auto got = NetpbmRgb(path);
    if (got.empty()) GTEST_SKIP() << "this bmptopnm does not read RLE8";
    EXPECT_EQ(got, want);
}

} // namespace
