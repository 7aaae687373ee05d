// The conformance files: read as the program's loader hands them over (the whole
// file after its 14-byte file header is the block; the bits follow the table),
// the good files decode to ImageMagick's pixels, the rest are refused or decode
// without harm.
#include "dib_test_util.h"
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace vst;
using namespace vst::dib;
using namespace dibtest;

namespace {

const std::filesystem::path kSuite = std::filesystem::path(VST_TESTDATA_DIR) / "bmpsuite";

// The good files the program reads; the other g/ files use forms outside it.
const std::set<std::string> kInScope = {
    "pal1",     "pal1bg",   "pal1wb",   "pal4",          "pal4gs",  "pal4rle",
    "pal8",     "pal8-0",   "pal8gs",   "pal8nonsquare", "pal8os2", "pal8rle",
    "pal8w124", "pal8w125", "pal8w126", "rgb24",         "rgb24pal"};

struct Loaded {
    std::vector<uint8_t> block; // the file after its file header
    DibInfo info;
    ParseError why = ParseError::ShortHeader; // why the header was refused, or None
    bool parsed = false;
    bool decoded = false;
    Decoded image;
};

Loaded Load(const std::filesystem::path& file) {
    Loaded l;
    auto bytes = ReadFile(file.string());
    if (bytes.size() < 14) return l;
    // An exact-size heap copy, so the sanitizer sees any read past the block.
    l.block.assign(bytes.begin() + 14, bytes.end());
    l.block.shrink_to_fit();
    l.why = ParseHeader(l.block.data(), l.block.size(), false, l.info);
    l.parsed = l.why == ParseError::Ok;
    if (!l.parsed) return l;
    size_t start = l.info.headerSize + l.info.tableBytes;
    l.decoded = Decode(l.info, l.block.data() + start, l.block.size() - start, l.image);
    return l;
}

std::vector<std::filesystem::path> Files(const char* dir) {
    std::vector<std::filesystem::path> v;
    for (auto& e : std::filesystem::directory_iterator(kSuite / dir))
        if (e.path().extension() == ".bmp") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

TEST(DibConformance, GoodFilesDecodeToImageMagicksPixels) {
    auto files = Files("g");
    ASSERT_FALSE(files.empty()) << kSuite;
    std::set<std::string> seen;
    for (const auto& f : files) {
        std::string stem = f.stem().string();
        Loaded l = Load(f);
        if (!kInScope.count(stem)) {
            // Outside what the program reads: refused, or at most decoded without harm.
            EXPECT_FALSE(l.parsed && !l.decoded) << stem;
            continue;
        }
        seen.insert(stem);
        ASSERT_TRUE(l.parsed) << stem;
        ASSERT_TRUE(l.decoded) << stem;
        // The loader ignores bfOffBits; these files put their bits where it looks.
        auto file = ReadFile(f.string());
        uint32_t offBits = uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 |
                           uint32_t(file[13]) << 24;
        EXPECT_EQ(offBits, 14 + l.info.headerSize + l.info.tableBytes) << stem;
        auto want = MagickRgb(f);
        ASSERT_EQ(want.size(), size_t(l.info.width) * size_t(l.info.height) * 3) << stem;
        auto got = ToRgb(l.image, l.info.colors);
        size_t bad = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i] && bad++ == 0) first = i / 3;
        EXPECT_EQ(bad, 0u) << stem << ": first differing pixel at x " << first % l.info.width
                           << ", row " << first / l.info.width;
    }
    EXPECT_EQ(seen, kInScope);
}

TEST(DibConformance, BadFilesAreRefusedOrDecodedWithinTheirData) {
    auto files = Files("b");
    ASSERT_FALSE(files.empty()) << kSuite;
    for (const auto& f : files) {
        std::string stem = f.stem().string();
        Loaded l = Load(f);
        if (!l.decoded) continue;
        size_t n = size_t(l.image.width) * size_t(l.image.height);
        EXPECT_EQ(l.image.indexed ? l.image.index.size() : l.image.rgb.size(), n) << stem;
    }
    // The dimensions of these say gigabytes, or make no sense: never decoded, and
    // those the header parser refuses are refused for what is wrong with them.
    const std::pair<const char*, ParseError> refused[] = {
        {"reallybig", ParseError::Ok}, // a valid header; the decoder's pixel limit stops it
        {"badwidth", ParseError::Width},
        {"badbitcount", ParseError::BitCount},
        {"badplanes", ParseError::Planes},
        {"rletopdown", ParseError::Height},
        {"badpalettesize", ParseError::ShortTable},
        {"badheadersize", ParseError::HeaderSize},
    };
    for (const auto& [stem, why] : refused) {
        Loaded l = Load(kSuite / "b" / (std::string(stem) + ".bmp"));
        EXPECT_EQ(l.why, why) << stem << ": " << ParseErrorName(l.why);
        EXPECT_FALSE(l.decoded) << stem;
    }
}

} // namespace

namespace {

// A test picture of at most `colours` distinct colours (0: any colour), top-down RGB,
// with stretches of one colour (so RLE has runs) and of varied ones.
std::vector<uint8_t> Picture(int w, int h, int colours, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Rgb> table;
    for (int i = 0; i < std::max(colours, 1); ++i)
        table.push_back(Rgb{uint8_t(i * 53 + 7), uint8_t(i * 101 + 30), uint8_t(250 - i * 17)});
    auto pick = [&] {
        if (colours == 0) return Rgb{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
        return table[rng() % table.size()];
    };
    std::vector<uint8_t> v;
    while (v.size() < size_t(w) * size_t(h) * 3) {
        Rgb c = pick();
        int n = 1 + int(rng() % 40);
        bool varied = rng() % 3 == 0;
        for (int k = 0; k < n && v.size() < size_t(w) * size_t(h) * 3; ++k) {
            Rgb p = varied ? pick() : c;
            v.insert(v.end(), {p.r, p.g, p.b});
        }
    }
    return v;
}

TEST(DibConformance, FilesOtherToolsWriteDecodeToTheirPixels) {
    struct Case {
        const char* name;
        int colours;
        const char* command; // {in} the source picture, {out} the .bmp written
        uint16_t bitCount;
        uint32_t compression;
        bool core;
    };
    const Case cases[] = {
        {"netpbm windows 1 bit", 2, "ppmtobmp -windows -bpp=1 {in} > {out}", 1, kBiRgb, false},
        {"netpbm os2 1 bit", 2, "ppmtobmp -os2 -bpp=1 {in} > {out}", 1, kBiRgb, true},
        {"netpbm windows 4 bit", 16, "ppmtobmp -windows -bpp=4 {in} > {out}", 4, kBiRgb, false},
        {"netpbm os2 4 bit", 16, "ppmtobmp -os2 -bpp=4 {in} > {out}", 4, kBiRgb, true},
        {"netpbm windows 8 bit", 40, "ppmtobmp -windows -bpp=8 {in} > {out}", 8, kBiRgb, false},
        {"netpbm os2 8 bit", 40, "ppmtobmp -os2 -bpp=8 {in} > {out}", 8, kBiRgb, true},
        {"netpbm windows 24 bit", 0, "ppmtobmp -windows -bpp=24 {in} > {out}", 24, kBiRgb, false},
        {"netpbm os2 24 bit", 0, "ppmtobmp -os2 -bpp=24 {in} > {out}", 24, kBiRgb, true},
        {"magick 8 bit", 40, "convert {in} -type Palette -compress None BMP3:{out}", 8, kBiRgb,
         false},
        {"magick rle8", 40, "convert {in} -type Palette -compress RLE BMP3:{out}", 8, kBiRle8,
         false},
        {"magick 24 bit", 0, "convert {in} -type TrueColor BMP3:{out}", 24, kBiRgb, false},
        {"magick core 24 bit", 0, "convert {in} -type TrueColor BMP2:{out}", 24, kBiRgb, true},
    };
    // Odd widths: rows need padding, and RLE rows end off a word boundary.
    const int w = 53, h = 17;
    for (const auto& c : cases) {
        auto rgb = Picture(w, h, c.colours, uint32_t(c.colours + 1));
        auto dir = TempDir();
        auto in = dir / "src.ppm";
        std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        std::vector<uint8_t> ppm(header.begin(), header.end());
        ppm.insert(ppm.end(), rgb.begin(), rgb.end());
        WriteFile(in.string(), ppm);
        auto out = dir / "other.bmp";
        std::filesystem::remove(out);
        std::string cmd = c.command;
        cmd.replace(cmd.find("{in}"), 4, "'" + in.string() + "'");
        cmd.replace(cmd.find("{out}"), 5, "'" + out.string() + "'");
        ASSERT_EQ(std::system(("(/usr/bin/" + cmd + ") 2>/dev/null").c_str()), 0) << c.name;
        Loaded l = Load(out);
        ASSERT_TRUE(l.parsed) << c.name;
        EXPECT_EQ(l.info.bitCount, c.bitCount) << c.name;
        EXPECT_EQ(l.info.compression, c.compression) << c.name;
        EXPECT_EQ(l.info.core, c.core) << c.name;
        ASSERT_TRUE(l.decoded) << c.name;
        EXPECT_EQ(ToRgb(l.image, l.info.colors), rgb) << c.name;
    }
}

} // namespace
