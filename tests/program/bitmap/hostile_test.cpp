// Hostile bitmap files opened through the program: headers with no bits, RLE
// streams with no data, colour tables whose size wraps, headers too short for
// themselves and a huge image in a tiny file. Each gives a clear message or a
// picture made only of the file's own data, and costs little memory. Also files
// whose bits lie after a gap (bfOffBits) or inside a short core-header table.
#include "program_kit.h"
#include <fstream>
#include <unistd.h>

using vst::test::Scenario;

namespace {

// The process's peak resident size in kB since the last ResetPeak.
long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// An info header whose bfOffBits points right after it, then `tableAndBits`.
std::string InfoFile(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t clrUsed,
                     const std::string& tableAndBits) {
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = bits;
    f.biCompression = compression;
    f.biClrUsed = clrUsed;
    f.bfOffBits = 14 + 40;
    return kit::BmpFile(f, tableAndBits);
}

// A core header of 8 x 8 at `bits` and its size field, then `rest`.
std::string CoreFile(uint32_t headerSize, uint16_t bits, const std::string& rest,
                     uint32_t offBits = 0) {
    vst::test::BmpFields f;
    f.biSize = headerSize;
    f.biWidth = 8;
    f.biHeight = 8;
    f.biBitCount = bits;
    f.bfOffBits = offBits;
    return kit::BmpFile(f, rest);
}

// A table of `n` RGBQUADs whose first entry is red and the others green.
std::string Table(int n) {
    std::string t;
    for (int i = 0; i < n; ++i)
        t += i == 0 ? std::string("\0\0\xFF\0", 4) : std::string("\0\xFF\0\0", 4);
    return t;
}

struct Hostile {
    const char* name;
    std::string bytes;
    const char* message; // nullptr: opens without one
    COLORREF onlyColour; // the colour of every pixel of the picture that opens
};

class HostileFiles : public ::testing::TestWithParam<Hostile> {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
    kit::TempDir dir_;
};

// Every pixel of a bitmap, through GetDIBits at 24 bits.
std::vector<COLORREF> Pixels(HBITMAP hbm) {
    BITMAP bm;
    GetObject(hbm, sizeof bm, &bm);
    BITMAPINFOHEADER bi{40, bm.bmWidth, bm.bmHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    DWORD row = DibRowSize(DWORD(bm.bmWidth), 24);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + row * DWORD(bm.bmHeight));
    BYTE* p = (BYTE*)GlobalLock(h);
    std::memcpy(p, &bi, sizeof bi);
    HDC hdc = GetDC(0);
    GetDIBits(hdc, hbm, 0, UINT(bm.bmHeight), p + 40, (BITMAPINFO*)p, DIB_RGB_COLORS);
    ReleaseDC(0, hdc);
    std::vector<COLORREF> out;
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const BYTE* q = p + 40 + row * DWORD(y) + 3 * DWORD(x);
            out.push_back(RGB(q[2], q[1], q[0]));
        }
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}

TEST_P(HostileFiles, GiveAMessageOrOnlyTheirOwnData) {
    const Hostile& c = GetParam();
    kit::WriteBytes(dir_ / "x.bmp", c.bytes);
    ResetPeak();
    long before = PeakKb();
    kit::Session sc;
    sc.start(WinMain, "x.bmp");
    sc.runUntilIdle();
    auto box = sc.messageBox();
    ASSERT_EQ(box.has_value(), c.message != nullptr) << (box ? box->text : "no message");
    if (box) {
        EXPECT_EQ(box->text, c.message);
        sc.answerMessageBox(IDOK);
        sc.runUntilIdle();
        EXPECT_FALSE(sc.messageBox().has_value());
    } else {
        std::vector<HWND> images = kit::ImageWindows(sc);
        ASSERT_EQ(images.size(), 1u);
        IMAGEDATA d = kit::Record(images[0]);
        ASSERT_NE(d.hBitmap, 0);
        for (COLORREF v : Pixels(d.hBitmap))
            ASSERT_EQ(v, c.onlyColour);
    }
    // An ordinary open of a small picture, whatever the header claims.
    EXPECT_LT(PeakKb() - before, 100 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFiles,
    ::testing::Values(
        Hostile{"HeaderOnly24", InfoFile(200, 150, 24, BI_RGB, 0, ""), nullptr, RGB(0, 0, 0)},
        Hostile{"HeaderOnly24Large", InfoFile(2000, 2000, 24, BI_RGB, 0, ""), nullptr,
                RGB(0, 0, 0)},
        Hostile{"HeaderOnly8", InfoFile(64, 64, 8, BI_RGB, 0, ""), "Not a valid bitmap file!", 0},
        Hostile{"HeaderOnly4", InfoFile(64, 64, 4, BI_RGB, 0, ""), "Not a valid bitmap file!", 0},
        Hostile{"HeaderOnly1", InfoFile(64, 64, 1, BI_RGB, 0, ""), "Not a valid bitmap file!", 0},
        Hostile{"HeaderAndTable8", InfoFile(64, 64, 8, BI_RGB, 0, Table(256)), nullptr,
                RGB(255, 0, 0)},
        Hostile{"Rle8NoData", InfoFile(300, 200, 8, BI_RLE8, 0, Table(256)), nullptr,
                RGB(255, 0, 0)},
        Hostile{"Rle4NoData", InfoFile(300, 200, 4, BI_RLE4, 0, Table(16)), nullptr,
                RGB(255, 0, 0)},
        // 16384 entries of 4 bytes: a 16-bit table size wraps to 0.
        Hostile{"ClrUsed16384", InfoFile(8, 8, 4, BI_RGB, 16384, Table(16)),
                "Not a valid bitmap file!", 0},
        Hostile{"ClrUsed16385", InfoFile(8, 8, 4, BI_RGB, 16385, Table(16)),
                "Not a valid bitmap file!", 0},
        Hostile{"ClrUsed49152", InfoFile(8, 8, 8, BI_RGB, 49152, Table(256)),
                "Not a valid bitmap file!", 0},
        // A size field of 0 is read as a core header, whose table lies at byte 12.
        Hostile{"HeaderSize0", CoreFile(0, 1, ""), "Not a valid bitmap file!", 0},
        // A core table cut short, with bfOffBits past the end of the file.
        Hostile{"CoreTableShortAndOffBitsPastTheEnd", CoreFile(12, 8, std::string(96, '\x40'), 326),
                "Not a valid bitmap file!", 0},
        // A header of size 0 and bfOffBits at the file's end: no header is left.
        Hostile{"OffBitsAtTheEndPastAnEmptyHeader",
                std::string("BM\x1F\0\0\0\0\0\0\0\x1F\0\0\0", 14) +
                    std::string("\0\0\0\0\0\0\0\0\0\0\x0A\0\0\0\0\0\0", 17),
                "Not a valid bitmap file!", 0},
        Hostile{"Huge16384Squared", InfoFile(16384, 16384, 24, BI_RGB, 0, std::string(4, '\x7F')),
                "Error creating Bitmap", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Bits that the file places with bfOffBits ------------------------------------

class PlacedBits : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
    // Opens a file from the command line and hands back its packed DIB.
    std::string Open(kit::Session& sc, const std::string& bytes) {
        kit::WriteBytes(dir_ / "p.bmp", bytes);
        sc.start(WinMain, "p.bmp");
        sc.runUntilIdle();
        EXPECT_FALSE(sc.messageBox().has_value());
        std::vector<HWND> images = kit::ImageWindows(sc);
        if (images.size() != 1) return {};
        return kit::DibBytes(kit::Record(images[0]).hDib);
    }
    kit::TempDir dir_;
};

uint32_t Index(int x, int y) {
    return uint32_t(x * 7 + y * 3) & 0xFF;
}

TEST_F(PlacedBits, AGapBeforeTheBitsIsSkipped) {
    std::string plain = kit::MakeBmp(9, 5, 8, kit::Grays(256), Index);
    vst::test::BmpFields gap = kit::MakeBmpFields(9, 5, 8, kit::Grays(256));
    gap.bfOffBits = 14 + 40 + 1024 + 100;
    std::string f = kit::BmpFile(gap, std::string(100, '\x55') + kit::MakeBmpBits(9, 5, 8, Index));
    kit::Session sc;
    // The packed DIB is the file without its header and without the gap.
    EXPECT_EQ(Open(sc, f), plain.substr(14));
}

TEST_F(PlacedBits, FilesWithoutAGapLoadAsTheyStand) {
    for (std::string f : {kit::MakeBmp(9, 5, 8, kit::Grays(256), Index),
                          kit::MakeBmp(9, 5, 4, kit::Grays(16), Index, true)}) {
        // bfOffBits past the file or 0 changes nothing, nor inside an info
        // header's table.
        bool info = kit::Get32(f, 14) == 40;
        for (uint32_t off : {kit::Get32(f, 10), uint32_t(f.size()) + 1, 0u, info ? 30u : 0u}) {
            std::string g = f;
            kit::Put32(g, 10, off);
            kit::Session sc;
            EXPECT_EQ(Open(sc, g), f.substr(14)) << off;
        }
    }
}

TEST_F(PlacedBits, AShortCoreTableIsFilledWithBlack) {
    // 252 of 256 entries, the bits right after them.
    std::vector<uint32_t> grays = kit::Grays(256);
    std::string full = kit::MakeBmp(
        9, 5, 8, grays, [](int x, int) { return uint32_t(250 + x % 6); }, true);
    vst::test::BmpFields shortTable = kit::MakeBmpFields(
        9, 5, 8, std::vector<uint32_t>(grays.begin(), grays.begin() + 252), true);
    std::string f = kit::BmpFile(shortTable, full.substr(26 + 768));
    kit::Session sc;
    std::string dib = Open(sc, f);
    ASSERT_EQ(dib.size(), full.size() - 14);
    std::string expected = full.substr(14);
    std::memset(&expected[12 + 252 * 3], 0, 4 * 3);
    EXPECT_EQ(dib, expected);
    EXPECT_EQ(kit::DibPixel(dib, 1, 0), grays[251]);
    EXPECT_EQ(kit::DibPixel(dib, 2, 0), 0u); // entry 252: black
}

} // namespace
