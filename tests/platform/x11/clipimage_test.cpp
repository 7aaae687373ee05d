// The bytes the X11 clipboard serves of our packed DIB (no X server needed): the
// PNG, made a band of rows at a time, is byte for byte the PNG of the whole
// decoded picture at zlib level 1 (libpng's defaults otherwise), and the bitmap
// file is the DIB behind its file header, for every DIB form, cut-short bits
// and pictures of several bands among them; the piece buffer a PNG is kept in
// reads back what went in at any offset.
#include <gtest/gtest.h>
#include "display/x11/clipimage.h"
#include "dibcodec/dibcodec.h"
#include "display/x11/x11_selection.h" // Xlib after gtest: its macros clash with C++ names
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

using namespace vst;
using vst::display::x11::DibToBmpFile;
using vst::display::x11::DibToPng;

namespace {

// An RGB PNG of w x h written by libpng at zlib level 1 (its defaults
// otherwise): the whole picture from `rows`, or without rows only what comes
// before the first data chunk.
std::vector<uint8_t> RgbPng(uint32_t w, uint32_t h, png_bytep* rows) {
    static std::vector<uint8_t> out;
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pi = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        ADD_FAILURE() << "libpng failed";
        return {};
    }
    png_set_write_fn(
        png, nullptr,
        [](png_structp, png_bytep d, png_size_t k) { out.insert(out.end(), d, d + k); },
        [](png_structp) {});
    png_set_IHDR(png, pi, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, pi);
    if (rows) {
        png_write_image(png, rows);
        png_write_end(png, pi);
    }
    png_destroy_write_struct(&png, &pi);
    return out;
}

// The PNG of the whole decoded picture, rows handed to libpng all at once.
std::vector<uint8_t> WholePicturePng(const std::vector<uint8_t>& dibBlock) {
    dib::DibInfo info;
    EXPECT_EQ(dib::ParseHeader(dibBlock.data(), dibBlock.size(), false, info), dib::ParseError::Ok);
    size_t at = size_t(info.headerSize) + info.tableBytes;
    dib::Decoded img;
    EXPECT_TRUE(dib::Decode(info, dibBlock.data() + at, dibBlock.size() - at, img));
    size_t n = size_t(img.width) * size_t(img.height);
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = 0;
        if (img.indexed) {
            if (img.index[i] < info.colors.size()) c = PackRgb(info.colors[img.index[i]]);
        } else {
            c = img.rgb[i];
        }
        rgb[i * 3] = uint8_t(c >> 16);
        rgb[i * 3 + 1] = uint8_t(c >> 8);
        rgb[i * 3 + 2] = uint8_t(c);
    }
    std::vector<png_bytep> rows(size_t(img.height));
    for (int y = 0; y < img.height; ++y)
        rows[size_t(y)] = &rgb[size_t(y) * size_t(img.width) * 3];
    return RgbPng(uint32_t(img.width), uint32_t(img.height), rows.data());
}

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A packed DIB: info header, `colors` table entries (used as biClrUsed) and bits.
std::vector<uint8_t> MakeDib(int w, int h, int bits, uint32_t compression, int colors,
                             const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> d(40 + size_t(colors) * 4);
    Put32(d, 0, 40);
    Put32(d, 4, uint32_t(w));
    Put32(d, 8, uint32_t(h));
    d[12] = 1;
    d[14] = uint8_t(bits);
    Put32(d, 16, compression);
    Put32(d, 20, uint32_t(pixels.size()));
    Put32(d, 32, uint32_t(colors));
    for (int i = 0; i < colors; ++i) {
        d[40 + size_t(i) * 4] = uint8_t(i * 37);
        d[41 + size_t(i) * 4] = uint8_t(255 - i * 11);
        d[42 + size_t(i) * 4] = uint8_t(i * 5 + 3);
    }
    size_t at = d.size();
    d.resize(at + pixels.size());
    if (!pixels.empty()) std::memcpy(d.data() + at, pixels.data(), pixels.size());
    return d;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return v;
}

// Uncompressed bits of w x h at `bits`, cut to `keep` of them (1: all).
std::vector<uint8_t> Uncompressed(int w, int h, int bits, int colors, double keep) {
    size_t rows = size_t(dib::RowBytes(w, bits)) * size_t(h);
    std::vector<uint8_t> px = Noise(size_t(double(rows) * keep), uint32_t(w * 31 + h + bits));
    return MakeDib(w, h, bits, 0, colors, px);
}

std::vector<uint8_t> Rle(int w, int h, int bits, double keep) {
    std::vector<uint8_t> index(size_t(w) * size_t(h));
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = uint8_t((i / 7 + (i % 13 == 0 ? 5 : 0)) % (bits == 8 ? 40 : 16));
    std::vector<uint8_t> out;
    EXPECT_TRUE(
        dib::EncodeIndices(index.data(), w, h, bits, bits == 8 ? dib::kBiRle8 : dib::kBiRle4, out));
    out.resize(size_t(double(out.size()) * keep));
    return MakeDib(w, h, bits, bits == 8 ? dib::kBiRle8 : dib::kBiRle4, bits == 8 ? 40 : 16, out);
}

struct Form {
    std::string name;
    std::vector<uint8_t> dib;
};

std::vector<Form> Forms() {
    return {
        {"24 bits, odd width", Uncompressed(37, 23, 24, 0, 1)},
        {"8 bits, indices past a short table", Uncompressed(41, 19, 8, 20, 1)},
        {"4 bits", Uncompressed(33, 17, 4, 16, 1)},
        {"1 bit", Uncompressed(45, 11, 1, 2, 1)},
        {"RLE8", Rle(50, 30, 8, 1)},
        {"RLE4, cut short", Rle(50, 30, 4, 0.6)},
        // About a million pixels a band: three bands, the bits ending inside the
        // second (a row cut short, the rest of the band and the third empty).
        {"24 bits, three bands, cut short", Uncompressed(1500, 1500, 24, 0, 0.45)},
        {"8 bits, three bands, whole", Uncompressed(1501, 1500, 8, 256, 1)},
        {"8 bits, three bands, cut after the first", Uncompressed(1500, 1500, 8, 256, 0.2)},
    };
}

} // namespace

TEST(ClipboardFiles, ThePngMadeInBandsIsTheWholePicturesPngAndTheBmpTheDibBehindItsHeader) {
    for (const Form& f : Forms()) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> png = DibToPng(f.dib);
        ASSERT_FALSE(png.empty());
        EXPECT_TRUE(png == WholePicturePng(f.dib)) << png.size() << " bytes";
        // Through a sink that takes a few bytes at a time, the same bytes.
        std::vector<uint8_t> streamed;
        ASSERT_TRUE(
            display::x11::WritePng(f.dib.data(), f.dib.size(), [&](const uint8_t* p, size_t n) {
                streamed.insert(streamed.end(), p, p + n);
                return true;
            }));
        EXPECT_TRUE(streamed == png);
        std::vector<uint8_t> bmp = DibToBmpFile(f.dib);
        ASSERT_EQ(bmp.size(), f.dib.size() + 14);
        EXPECT_EQ(std::memcmp(bmp.data() + 14, f.dib.data(), f.dib.size()), 0);
        dib::DibInfo info;
        ASSERT_EQ(dib::ParseHeader(f.dib.data(), f.dib.size(), false, info), dib::ParseError::Ok);
        uint8_t head[14];
        ASSERT_TRUE(display::x11::BmpFileHeader(f.dib.data(), f.dib.size(), head));
        EXPECT_EQ(std::memcmp(head, bmp.data(), 14), 0);
        uint32_t size = 0, offBits = 0;
        std::memcpy(&size, bmp.data() + 2, 4);
        std::memcpy(&offBits, bmp.data() + 10, 4);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(size, bmp.size());
        EXPECT_EQ(offBits, 14 + info.headerSize + info.tableBytes);
    }
}

TEST(ClipboardFiles, ADibThatCannotBeDecodedGivesNoFileAndASinkThatRefusesEndsThePng) {
    std::vector<uint8_t> bad = Uncompressed(8, 8, 24, 0, 1);
    bad[14] = 7; // no such bit count
    EXPECT_TRUE(DibToPng(bad).empty());
    EXPECT_TRUE(DibToBmpFile(bad).empty());
    std::vector<uint8_t> good = Uncompressed(300, 300, 24, 0, 1);
    int calls = 0;
    EXPECT_FALSE(display::x11::WritePng(good.data(), good.size(),
                                        [&](const uint8_t*, size_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3) << "nothing is written after the sink refused";
}

TEST(ClipboardFiles, APieceBufferReadsBackWhatWentInAtAnyOffset) {
    std::vector<uint8_t> src = Noise(3 * 256 * 1024 + 777, 5);
    display::x11::PieceBuffer buf;
    for (size_t at = 0, n = 1; at < src.size(); at += n, n = n * 3 + 1) {
        n = std::min(n, src.size() - at);
        ASSERT_TRUE(buf.append(src.data() + at, n));
    }
    ASSERT_EQ(buf.size(), src.size());
    for (size_t at : {size_t(0), size_t(1), size_t(256 * 1024 - 3), size_t(256 * 1024),
                      size_t(2 * 256 * 1024 + 5), src.size() - 700}) {
        for (size_t n : {size_t(1), size_t(10), size_t(256 * 1024 + 9), src.size()}) {
            n = std::min(n, src.size() - at);
            std::vector<uint8_t> got(n);
            buf.read(at, n, got.data());
            ASSERT_EQ(std::memcmp(got.data(), src.data() + at, n), 0) << at << " + " << n;
        }
    }
}

namespace {

// The start of a PNG of w x h (its header and the start of its first data
// chunk): all a reader sees before it would have to make the picture.
std::vector<uint8_t> PngStart(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = RgbPng(w, h, nullptr);
    for (uint8_t b : std::initializer_list<uint8_t>{0, 0, 0x10, 0, 'I', 'D', 'A', 'T', 0x78, 1})
        out.push_back(b);
    return out;
}

// A bitmap file's headers claiming w x h at 24 bits, and a few bytes of bits.
std::vector<uint8_t> BmpStart(uint32_t w, uint32_t h) {
    std::vector<uint8_t> f(14 + 40 + 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 10, 54);
    Put32(f, 14, 40);
    Put32(f, 18, w);
    Put32(f, 22, h);
    f[26] = 1;
    f[28] = 24;
    return f;
}

} // namespace

// The paste's way in: a picture above the image limit is refused from its
// header, said to be too large, before any block is asked for; one within it
// asks once, for exactly its packed DIB.
TEST(ClipboardFiles, APictureAboveTheLimitIsRefusedFromItsHeaderBeforeAnyBlock) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool png, tooLarge;
        size_t dibBytes;
    };
    const Case cases[] = {
        {"PNG of 9000 x 9000", PngStart(9000, 9000), true, true, 0},
        {"PNG of 8193 x 8193, just above", PngStart(8193, 8193), true, true, 0},
        {"bitmap file of 16384 x 16384", BmpStart(16384, 16384), false, true, 0},
        {"bitmap file of 8193 x 8193", BmpStart(8193, 8193), false, true, 0},
        {"bitmap file of 3 x 1, within", BmpStart(3, 1), false, false, 40 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> asked;
        std::vector<uint8_t> block;
        auto give = [&](size_t n) {
            asked.push_back(n);
            block.assign(n, 0);
            return block.data();
        };
        bool tooLarge = false;
        bool ok = c.png ? display::x11::PngToDibBlock(c.file, give, &tooLarge)
                        : display::x11::BmpFileToDibBlock(c.file, give, &tooLarge);
        EXPECT_EQ(tooLarge, c.tooLarge);
        EXPECT_EQ(ok, c.dibBytes > 0);
        if (c.dibBytes)
            EXPECT_EQ(asked, std::vector<size_t>{c.dibBytes});
        else
            EXPECT_TRUE(asked.empty()) << "a block of " << asked.front() << " bytes";
    }
}
