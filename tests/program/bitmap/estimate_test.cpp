// Saving when the platform says nothing of the size beforehand: GDI's sizing
// call of GetDIBits leaves biSizeImage 0 (SetDibSizeUnreported), and the block
// is then sized by the estimate (one and a half times the rows for a
// compressed form) and written whole.
#include "program_kit.h"
#include "bitmap/dibfile.h"
#include "gdi/gdi_internal.h"

namespace {

struct EstimateCase {
    const char* name;
    DWORD format;
    WORD bits;
    DWORD blockSize; // for a 37 x 21 image
};

class Estimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimate, SizesTheBlockWhenThePlatformGivesNoSize) {
    const EstimateCase& c = GetParam();
    kit::TempDir dir;
    static std::string path, file;
    static DWORD size;
    static int written;
    path = dir / "e.bmp";
    kit::Session sc;
    static DWORD format;
    static WORD bits;
    format = c.format;
    bits = c.bits;
    kit::Body() = [] {
        std::string src = kit::MakeBmp(37, 21, 24, {}, [](int x, int y) {
            return vst::PackRgb(vst::kVga16[(x / 3 + y) % 16]);
        });
        HGLOBAL hSrc = GlobalAlloc(GHND, src.size() - 14);
        std::memcpy(GlobalLock(hSrc), src.data() + 14, src.size() - 14);
        GlobalUnlock(hSrc);
        HBITMAP hbm = DibToBitmap(hSrc, 0);
        vst::gdi::SetDibSizeUnreported(true);
        HGLOBAL hDib = BitmapToDibFormat(hbm, format, bits, 0);
        vst::gdi::SetDibSizeUnreported(false);
        size = hDib ? GlobalSize(hDib) : 0;
        written = WriteDibFile(path.c_str(), hDib);
        if (hDib) GlobalFree(hDib);
        DeleteObject(hbm);
        GlobalFree(hSrc);
        return 0;
    };
    sc.start(kit::BareMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(size, c.blockSize);
    ASSERT_EQ(written, 1);
    file = kit::ReadBytes(path);
    EXPECT_EQ(file.size(), c.blockSize + 14);
    EXPECT_EQ(kit::Get32(file, 2), c.blockSize + 14);
    EXPECT_EQ(kit::Get32(file, 14 + 16), c.format);
    // The file still decodes to the picture, whatever follows the encoded bits.
    ASSERT_EQ(std::system(("/usr/bin/convert '" + path + "' -depth 8 rgb:'" + (dir / "e.rgb") +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    std::string rgb = kit::ReadBytes(dir / "e.rgb");
    ASSERT_EQ(rgb.size(), size_t(37 * 21 * 3));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            vst::Rgb want = vst::kVga16[(x / 3 + y) % 16];
            size_t at = size_t(y * 37 + x) * 3;
            ASSERT_EQ(vst::Rgb({uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])}),
                      want)
                << x << "," << y;
        }
    EXPECT_EQ(sc.ledger().globalBlocks, 0u);
    EXPECT_EQ(sc.ledger().gdiObjects, 0u);
}

// Rows of 37 pixels: 20 bytes at 4 bits, 40 at 8, 112 at 24; 21 rows.
INSTANTIATE_TEST_SUITE_P(
    Forms, Estimate,
    ::testing::Values(EstimateCase{"Rle4", BI_RLE4, 4, 40 + 64 + (20 * 21 * 3) / 2},
                      EstimateCase{"Rle8", BI_RLE8, 8, 40 + 1024 + (40 * 21 * 3) / 2},
                      EstimateCase{"Rgb24", BI_RGB, 24, 40 + 112 * 21}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
