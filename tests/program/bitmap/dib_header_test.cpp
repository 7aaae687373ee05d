// The packed DIB's header queries on blocks from the global heap: header kinds
// told apart by the size field, colour counts, table sizes, where the bits
// start, widths and heights, row sizes and the rounding of a fresh header.
#include "bmp_bytes.h"
#include "bitmap/dib.h"
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A movable block holding the given header bytes and room behind them.
class DibBlock {
  public:
    // The block stays locked for the object's whole life, so get() is valid until the destructor,
    // which unlocks before it frees. The `extra` bytes are zero, which gives the queries a colour
    // table area to point past.
    explicit DibBlock(const std::vector<uint8_t>& bytes, DWORD extra = 1024) {
        h_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size() + extra);
        p_ = (BYTE*)GlobalLock(h_);
        std::memcpy(p_, bytes.data(), bytes.size());
    }
    ~DibBlock() {
        GlobalUnlock(h_);
        GlobalFree(h_);
    }
    BYTE* get() const { return p_; }

  private:
    HGLOBAL h_;
    BYTE* p_;
};

// biSize stays at the default of BmpFields; the expected offsets below count on it being 40.
std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t clrUsed = 0) {
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = bits;
    f.biClrUsed = clrUsed;
    return vst::test::DibHeaderBytes(f);
}

// A core header of `size` bytes (12, or more: any size but 40 reads as core).
std::vector<uint8_t> CoreHeader(uint32_t size, uint16_t w, uint16_t h, uint16_t bits) {
    vst::test::BmpFields f;
    f.biSize = size;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = bits;
    return vst::test::DibHeaderBytes(f);
}

// What each query must answer for one header. bitsOffset is the header's size plus tableSize, with
// 4 bytes to a colour behind an info header and 3 behind a core header: Info4 gives 40 + 16 * 4 =
// 104, Core8 gives 12 + 256 * 3 = 780.
struct HeaderCase {
    const char* name;
    std::vector<uint8_t> header;
    WORD colors;
    WORD tableSize;
    size_t bitsOffset;
    LONG width;
    LONG height;
};

class DibHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DibHeader, CountsSizesAndOffsets) {
    const HeaderCase& c = GetParam();
    DibBlock block(c.header);
    EXPECT_EQ(DibColorCount(block.get()), c.colors);
    EXPECT_EQ(DibColorTableSize(block.get()), c.tableSize);
    // The bits pointer is checked as a distance from the block's start, as the address itself
    // differs from run to run.
    EXPECT_EQ((size_t)(DibBitsPointer(block.get()) - block.get()), c.bitsOffset);
    EXPECT_EQ(DibWidth(block.get()), c.width);
    EXPECT_EQ(DibHeight(block.get()), c.height);
}

// The odd rows: a biClrUsed of 65536 is 0x10000, whose low 16 bits are 0, so an 8-bit header ends
// up with no table. A core height of 32768 is 0x8000, which reads as -32768 in a signed 16-bit
// field. The 64-byte header puts its bits at 64 + 16 * 3 = 112.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DibHeader,
    ::testing::Values(
        HeaderCase{"Info24NoTable", InfoHeader(100, 50, 24), 0, 0, 40, 100, 50},
        HeaderCase{"Info1", InfoHeader(3, 2, 1), 2, 8, 48, 3, 2},
        HeaderCase{"Info4", InfoHeader(640, 480, 4), 16, 64, 104, 640, 480},
        HeaderCase{"Info8", InfoHeader(1, 1, 8), 256, 1024, 1064, 1, 1},
        HeaderCase{"Info8ClrUsed20", InfoHeader(5, 5, 8, 20), 20, 80, 120, 5, 5},
        HeaderCase{"ClrUsed65536CountsLow16Bits", InfoHeader(5, 5, 8, 65536), 0, 0, 40, 5, 5},
        HeaderCase{"Info16BitsNoTable", InfoHeader(5, 5, 16), 0, 0, 40, 5, 5},
        HeaderCase{"Info2BitsNoTable", InfoHeader(5, 5, 2), 0, 0, 40, 5, 5},
        HeaderCase{"NegativeInfoHeight", InfoHeader(7, -9, 24), 0, 0, 40, 7, -9},
        HeaderCase{"Core1", CoreHeader(12, 10, 20, 1), 2, 6, 18, 10, 20},
        HeaderCase{"Core8", CoreHeader(12, 10, 20, 8), 256, 768, 780, 10, 20},
        HeaderCase{"CoreHeight32768IsNegative", CoreHeader(12, 1, 32768, 24), 0, 0, 12, 1, -32768},
        // A size field that is neither 12 nor 40 is read at the core offsets.
        HeaderCase{"Size64ReadAsCore", CoreHeader(64, 33, 44, 4), 16, 48, 112, 33, 44}),
    [](const auto& info) { return std::string(info.param.name); });

// A row's bits are rounded up to a multiple of 32: 33 pixels at 1 bit need two dwords, so 8 bytes,
// and 3 pixels at 24 bits are 72 bits, so 12 bytes. A width of 0 gives 0.
TEST(DibRowSize, RoundsToWholeDwords) {
    struct {
        DWORD width;
        WORD bits;
        DWORD bytes;
    } cases[] = {{1, 1, 4},      {32, 1, 4},  {33, 1, 8}, {640, 4, 320},
                 {100, 24, 300}, {3, 24, 12}, {5, 8, 8},  {0, 24, 0}};
    for (auto& c : cases)
        EXPECT_EQ(DibRowSize(c.width, c.bits), c.bytes) << c.width << " x " << c.bits;
}

TEST(DibInitInfoHeader, RoundsTheDepthAndSizesTheImage) {
    struct {
        int16_t bitsIn;
        WORD bitsOut;
    } depths[] = {{-3, 1}, {0, 1}, {1, 1},   {2, 4},   {3, 4},   {4, 4},
                  {5, 8},  {8, 8}, {15, 24}, {16, 24}, {24, 24}, {32, 24}};
    for (auto& d : depths) {
        BITMAPINFOHEADER bi;
        // Filled with a non-zero pattern so that a field the call fails to set shows up in the
        // checks for 0 below.
        std::memset(&bi, 0xEE, sizeof(bi));
        DibInitInfoHeader(&bi, 10, 3, d.bitsIn);
        EXPECT_EQ(bi.biBitCount, d.bitsOut) << d.bitsIn;
        EXPECT_EQ(bi.biSize, 40u);
        EXPECT_EQ(bi.biPlanes, 1);
        EXPECT_EQ(bi.biCompression, (DWORD)BI_RGB);
        // The image size follows the rounded depth and not the one asked for: 15 becomes 24, so 10
        // pixels take 30 bytes, rounded to 32, and three rows take 96.
        EXPECT_EQ(bi.biSizeImage, DibRowSize(10, d.bitsOut) * 3);
        EXPECT_EQ(bi.biXPelsPerMeter, 0);
        EXPECT_EQ(bi.biYPelsPerMeter, 0);
        EXPECT_EQ(bi.biClrUsed, 0u);
        EXPECT_EQ(bi.biClrImportant, 0u);
    }
    BITMAPINFOHEADER bi;
    DibInitInfoHeader(&bi, 33, 10, 1);
    // 33 pixels at 1 bit make an 8-byte row, and ten rows make 80.
    EXPECT_EQ(bi.biSizeImage, 80u);
    EXPECT_EQ(bi.biWidth, 33);
    EXPECT_EQ(bi.biHeight, 10);
}

} // namespace
