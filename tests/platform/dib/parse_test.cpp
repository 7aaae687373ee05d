// Header parsing and the uncompressed decoders.
#include "dib_test_util.h"
#include <gtest/gtest.h>

using namespace vst;
using namespace vst::dib;
using namespace dibtest;

namespace {

// One row of the header table. The two counts are compared only when the parse succeeds, so the
// rows for refusals leave them at zero.
struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    ParseError want;
    uint32_t colorCount = 0;
    // Bytes the table takes up in the block, which can be more than the colours kept account for:
    // 20 entries of 4 bytes at 4 bits give 80 here but a colorCount of 16.
    uint32_t tableBytes = 0;
};

TEST(DibParse, AcceptsTheSupportedFormsAndRefusesTheRest) {
    // Headers of the later, longer forms (their size is all that is read of them).
    auto longer = [](uint32_t size) {
        vst::test::BmpFields f;
        f.biSize = size;
        f.biWidth = 4;
        f.biHeight = 4;
        f.biBitCount = 8;
        return vst::test::DibHeaderBytes(f);
    };
    std::vector<uint8_t> v64 = longer(64), v108 = longer(108);
    // A 24 bit header carries no table, so taking its last byte away can only cut the header
    // itself.
    std::vector<uint8_t> cut = InfoHeader(4, 4, 24);
    cut.pop_back();
    // In the InfoHeader calls the fifth argument is biClrUsed and the sixth is how many table
    // entries really follow; a row makes them differ to get a short table. A biClrUsed of 0 stands
    // for the full 2^bits. Entries are 4 bytes after an info header and 3 after a core header,
    // hence 1024 against 768 bytes for 256 colours.
    const HeaderCase cases[] = {
        {"info 1 bit", InfoHeader(4, 4, 1, 0, 0, 2), ParseError::Ok, 2, 8},
        {"info 4 bit", InfoHeader(4, 4, 4, 0, 0, 16), ParseError::Ok, 16, 64},
        {"info 8 bit", InfoHeader(4, 4, 8, 0, 0, 256), ParseError::Ok, 256, 1024},
        {"info 24 bit", InfoHeader(4, 4, 24), ParseError::Ok, 0, 0},
        {"info rle8", InfoHeader(4, 4, 8, kBiRle8, 0, 256), ParseError::Ok, 256, 1024},
        {"info rle4", InfoHeader(4, 4, 4, kBiRle4, 0, 16), ParseError::Ok, 16, 64},
        {"core 1 bit", CoreHeader(4, 4, 1, 2), ParseError::Ok, 2, 6},
        {"core 8 bit", CoreHeader(4, 4, 8, 256), ParseError::Ok, 256, 768},
        {"core 24 bit", CoreHeader(4, 4, 24), ParseError::Ok, 0, 0},
        {"biClrUsed 20", InfoHeader(4, 4, 8, 0, 20, 20), ParseError::Ok, 20, 80},
        {"biClrUsed past 2^bits: all laid out, 2^bits used", InfoHeader(4, 4, 4, 0, 20, 20),
         ParseError::Ok, 16, 80},
        {"24 bit with a table", InfoHeader(4, 4, 24, 0, 256, 256), ParseError::Ok, 0, 1024},
        {"biClrUsed 65536 without the table", InfoHeader(4, 4, 8, 0, 65536, 256),
         ParseError::ShortTable},
        {"table cut short", InfoHeader(4, 4, 8, 0, 0, 255), ParseError::ShortTable},
        {"header cut short", cut, ParseError::ShortHeader},
        {"header size 64", v64, ParseError::HeaderSize},
        {"header size 108", v108, ParseError::HeaderSize},
        {"bit count 0", InfoHeader(4, 4, 0), ParseError::BitCount},
        {"bit count 2", InfoHeader(4, 4, 2, 0, 0, 4), ParseError::BitCount},
        {"bit count 16", InfoHeader(4, 4, 16), ParseError::BitCount},
        {"bit count 32", InfoHeader(4, 4, 32), ParseError::BitCount},
        {"planes 2", InfoHeader(4, 4, 8, 0, 0, 256, 2), ParseError::Planes},
        {"width 0", InfoHeader(0, 4, 24), ParseError::Width},
        {"width negative", InfoHeader(-4, 4, 24), ParseError::Width},
        {"height 0", InfoHeader(4, 0, 24), ParseError::Height},
        {"top-down", InfoHeader(4, -4, 24), ParseError::Height},
        {"rle8 at 4 bits", InfoHeader(4, 4, 4, kBiRle8, 0, 16), ParseError::Compression},
        {"rle4 at 8 bits", InfoHeader(4, 4, 8, kBiRle4, 0, 256), ParseError::Compression},
        {"rle8 at 24 bits", InfoHeader(4, 4, 24, kBiRle8), ParseError::Compression},
        {"bitfields", InfoHeader(4, 4, 24, 3), ParseError::Compression},
        {"core height 32768 (negative)", CoreHeader(4, int16_t(0x8000), 24), ParseError::Height},
    };
    for (const auto& c : cases) {
        DibInfo info;
        ParseError got = ParseHeader(c.bytes.data(), c.bytes.size(), false, info);
        EXPECT_EQ(got, c.want) << c.name << ": " << ParseErrorName(got);
        if (got != ParseError::Ok) {
            // The planes and bit count rows carry a width of 4, so a parser that filled in the
            // result before it had checked everything would show up here.
            EXPECT_EQ(info.width, 0) << c.name << ": a refused header leaves nothing behind";
            continue;
        }
        // Reached with a header that was taken but should have been refused. The mismatch is
        // already reported above, and the row has no counts to compare.
        if (c.want != ParseError::Ok) continue;
        EXPECT_EQ(info.colorCount, c.colorCount) << c.name;
        EXPECT_EQ(info.colors.size(), c.colorCount) << c.name;
        EXPECT_EQ(info.tableBytes, c.tableBytes) << c.name;
    }
}

TEST(DibParse, ReadsFieldsAndTableColours) {
    // Core table entries are 3 bytes and start right after the 12 byte header, so entry 5 begins
    // at byte 27. The three values differ to show the order: blue comes first in the data, red
    // first in Rgb.
    auto core = CoreHeader(640, 480, 4, 16);
    core[12 + 3 * 5 + 0] = 0x11; // blue
    core[12 + 3 * 5 + 1] = 0x22; // green
    core[12 + 3 * 5 + 2] = 0x33; // red
    DibInfo info;
    ASSERT_EQ(ParseHeader(core.data(), core.size(), false, info), ParseError::Ok);
    EXPECT_TRUE(info.core);
    EXPECT_EQ(info.headerSize, 12u);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.bitCount, 4);
    EXPECT_EQ(info.colors[5], (Rgb{0x33, 0x22, 0x11}));

    auto hdr = InfoHeader(7, 9, 8, kBiRle8, 3, 3);
    // Entry 2 begins at 40 + 8 = 48 and its red is the third byte, 50. Only that byte changes, so
    // green and blue keep the 2 that InfoHeader put there.
    hdr[40 + 4 * 2 + 2] = 0xAB;
    DibInfo rle;
    ASSERT_EQ(ParseHeader(hdr.data(), hdr.size(), false, rle), ParseError::Ok);
    EXPECT_FALSE(rle.core);
    EXPECT_EQ(rle.compression, kBiRle8);
    EXPECT_EQ(rle.colors[2], (Rgb{0xAB, 2, 2}));
}

TEST(DibParse, PaletteIndexTablesAreSixteenBitEntries) {
    // No table is asked for here; the loop appends sixteen 2-byte entries instead. Values from 300
    // up do not fit in one byte, so both bytes of an entry have to be read to get them back.
    auto hdr = InfoHeader(4, 4, 4);
    for (int i = 0; i < 16; ++i)
        vst::test::PutLe(hdr, uint32_t(300 + i), 2);
    DibInfo info;
    ASSERT_EQ(ParseHeader(hdr.data(), hdr.size(), true, info), ParseError::Ok);
    EXPECT_EQ(info.tableBytes, 32u);
    ASSERT_EQ(info.indices.size(), 16u);
    EXPECT_EQ(info.indices[0], 300);
    EXPECT_EQ(info.indices[15], 315);
    EXPECT_TRUE(info.colors.empty());
    // 4-byte entries would need 64 bytes: the same block is too short for them.
    EXPECT_EQ(ParseHeader(hdr.data(), hdr.size(), false, info), ParseError::ShortTable);
}

// Rows are rounded up to whole 32-bit units: 33 pixels of 1 bit give (33 + 31) / 32 = 2 units, or
// 8 bytes. A width that cannot be handled gives 0.
TEST(DibParse, RowBytes) {
    EXPECT_EQ(RowBytes(1, 1), 4u);
    EXPECT_EQ(RowBytes(33, 1), 8u);
    EXPECT_EQ(RowBytes(640, 4), 320u);
    EXPECT_EQ(RowBytes(100, 24), 300u);
    EXPECT_EQ(RowBytes(127, 8), 128u);
    // The bit count here is far past 32 bits, so the expected value is worked out in 64.
    EXPECT_EQ(RowBytes(0x7FFFFFFF, 24), (uint64_t(0x7FFFFFFF) * 24 + 31) / 32 * 4);
    EXPECT_EQ(RowBytes(-1, 8), 0u);
    // This row would need 6 * 2^64 bits, more than a 64-bit count can hold.
    EXPECT_EQ(RowBytes(int64_t(1) << 62, 24), 0u);
}

// Parses a header that is expected to be good. It returns a value, so it has to use EXPECT: the
// ASSERT macros return nothing and only compile in void functions. After a failure the test
// carries on with whatever info holds.
DibInfo Parsed(const std::vector<uint8_t>& hdr) {
    DibInfo info;
    EXPECT_EQ(ParseHeader(hdr.data(), hdr.size(), false, info), ParseError::Ok);
    return info;
}

TEST(DibDecode, OneBitRowsAreBottomUpHighBitFirstAndPadded) {
    // 10 x 2: rows of 4 bytes; bottom row first in the data.
    DibInfo info = Parsed(InfoHeader(10, 2, 1, 0, 0, 2));
    // Ten pixels take one byte and the top two bits of the next. The last two bytes of each row
    // are padding, set to ones so that reading them as pixels would give wrong indices.
    const uint8_t bits[] = {0b10000000, 0b01000000, 0xFF, 0xFF,  // bottom: x0 and x9 set
                            0b01010101, 0b11000000, 0xFF, 0xFF}; // top
    Decoded d;
    ASSERT_TRUE(Decode(info, bits, sizeof bits, d));
    ASSERT_TRUE(d.indexed);
    ASSERT_EQ(d.index.size(), 20u);
    const std::vector<uint8_t> top = {0, 1, 0, 1, 0, 1, 0, 1, 1, 1};
    const std::vector<uint8_t> bottom = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The decoded image is top row first with no padding, so its first ten entries come from the
    // second row of the data.
    EXPECT_EQ(std::vector<uint8_t>(d.index.begin(), d.index.begin() + 10), top);
    EXPECT_EQ(std::vector<uint8_t>(d.index.begin() + 10, d.index.end()), bottom);
}

TEST(DibDecode, FourAndEightBitRows) {
    DibInfo four = Parsed(InfoHeader(3, 2, 4, 0, 0, 16));
    // Three pixels use a byte and a half, high nibble first. The F in 0x3F is the unused half and
    // must not appear in the result.
    const uint8_t bits4[] = {0x12, 0x3F, 0, 0, 0xAB, 0xCD, 0, 0};
    Decoded d;
    ASSERT_TRUE(Decode(four, bits4, sizeof bits4, d));
    EXPECT_EQ(d.index, (std::vector<uint8_t>{0xA, 0xB, 0xC, 1, 2, 3}));

    DibInfo eight = Parsed(InfoHeader(5, 2, 8, 0, 0, 256));
    const uint8_t bits8[] = {1, 2, 3, 4, 5, 9, 9, 9, 6, 7, 8, 9, 10, 9, 9, 9};
    // The same Decoded is used again, so this also checks that a decode replaces the 6 indices
    // left by the previous one instead of adding to them.
    ASSERT_TRUE(Decode(eight, bits8, sizeof bits8, d));
    EXPECT_EQ(d.index, (std::vector<uint8_t>{6, 7, 8, 9, 10, 1, 2, 3, 4, 5}));
}

TEST(DibDecode, TwentyFourBitRowsAreBlueGreenRed) {
    DibInfo info = Parsed(InfoHeader(2, 2, 24));
    // Two pixels fill 6 bytes and the 0xEE bytes pad the row to 8. The first pixel of the top row,
    // 10 20 30, becomes 0x302010 because the third byte is red and goes highest.
    const uint8_t bits[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xEE, 0xEE, // bottom
                            0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xEE, 0xEE};
    Decoded d;
    ASSERT_TRUE(Decode(info, bits, sizeof bits, d));
    EXPECT_FALSE(d.indexed);
    EXPECT_EQ(d.rgb, (std::vector<uint32_t>{0x302010, 0x605040, 0x030201, 0x060504}));
}

// Every width up to a few steps of four pixels and some long rows: each pixel
// is its three bytes (blue, green, red) wherever it falls in the row, the last
// ones included; the padding and the next row never leak in. The last row is
// cut short inside its pixels.
TEST(DibDecode, TwentyFourBitRowsOfEveryWidthTakeEachPixelFromItsOwnBytes) {
    // Widths 1 to 4 already give every amount of padding: 1, 2, 3 and 0 bytes.
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 63, 64, 65, 1000, 1003}) {
        const int h = 3;
        const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
        std::vector<uint8_t> bits(row * h);
        // Neighbouring bytes always differ in this pattern, so a pixel taken one byte off does not
        // match.
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = uint8_t(i * 151 + i / 7 + 13);
        // For width 5 a row is 16 bytes and this gives 32 + 15 - 2 = 45. The last pixel starts at
        // byte 44, so only its blue is within reach.
        size_t avail = 2 * row + size_t(w) * 3 - 2; // the top row's last pixel cut in two
        DibInfo info = Parsed(InfoHeader(w, h, 24));
        Decoded d;
        ASSERT_TRUE(Decode(info, bits.data(), avail, d));
        ASSERT_EQ(d.rgb.size(), size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t at = size_t(h - 1 - y) * row + size_t(x) * 3; // bottom-up
                // The buffer really holds bytes past avail, and they are not all zero. The decoder
                // must go by the length it is given and take what lies beyond as 0.
                auto byte = [&](size_t k) { return at + k < avail ? uint32_t(bits[at + k]) : 0u; };
                uint32_t want = byte(2) << 16 | byte(1) << 8 | byte(0);
                ASSERT_EQ(d.rgb[size_t(y) * size_t(w) + size_t(x)], want)
                    << "width " << w << ", pixel " << x << "," << y;
            }
    }
}

TEST(DibDecode, ShortBitsDecodeAsFarAsTheyGo) {
    // 3 x 3 at 24 bits: rows of 12 bytes. Give the bottom row and 4 bytes of the next.
    DibInfo info = Parsed(InfoHeader(3, 3, 24));
    // The bottom row uses 12 bytes, padding included. The 4 left over make one whole pixel and the
    // blue of the next, which is why that one reads 0x000080.
    std::vector<uint8_t> bits(16, 0x80);
    Decoded d;
    ASSERT_TRUE(Decode(info, bits.data(), bits.size(), d));
    const std::vector<uint32_t> want = {0,        0,        0,         // top: no data
                                        0x808080, 0x000080, 0,         // middle: 4 bytes
                                        0x808080, 0x808080, 0x808080}; // bottom
    EXPECT_EQ(d.rgb, want);

    Decoded none;
    // No data at all is still a success and gives an image of full size in black.
    ASSERT_TRUE(Decode(info, nullptr, 0, none));
    EXPECT_EQ(none.rgb, std::vector<uint32_t>(9, 0));
}

TEST(DibDecode, RefusesImagesBeyondThePixelLimitAndInvalidInfo) {
    DibInfo info = Parsed(InfoHeader(1000, 1000, 8, 0, 0, 256));
    Decoded d;
    // The last argument is the most pixels allowed, and the limit itself is still accepted: 1000 x
    // 1000 passes at 1000000 and fails at one less.
    EXPECT_FALSE(Decode(info, nullptr, 0, d, 999999));
    EXPECT_TRUE(Decode(info, nullptr, 0, d, 1000000));

    // Decode is handed the info directly, so fields changed after parsing reach it unchecked by
    // ParseHeader. These sides multiply to 6 * 10^12 pixels, which does not fit in 32 bits, and
    // the default limit has to refuse them.
    DibInfo big = info;
    big.width = 3000000;
    big.height = 2000000;
    EXPECT_FALSE(Decode(big, nullptr, 0, d));
    DibInfo bad = info;
    // ParseHeader refuses this bit count and a negative height as well, but Decode has to do so on
    // its own.
    bad.bitCount = 16;
    EXPECT_FALSE(Decode(bad, nullptr, 0, d));
    bad = info;
    bad.height = -5;
    EXPECT_FALSE(Decode(bad, nullptr, 0, d));
}

} // namespace
