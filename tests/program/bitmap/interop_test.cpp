// Files and other programs: what Vistrel writes is decoded by ImageMagick,
// Pillow and netpbm to the picture it holds, and what they write opens in
// Vistrel with the right pixels on the screen.
#include "program_kit.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

const int W = 37, H = 21; // odd sizes: row padding and odd RLE runs

int Shell(const std::string& cmd) {
    return std::system(("(" + cmd + ") 2>/dev/null").c_str());
}

// The picture a decoder makes of a file, as 0xRRGGBB values top row first.
std::vector<uint32_t> Decoded(const std::string& raw) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i + 2 < raw.size(); i += 3)
        v.push_back(uint32_t(uint8_t(raw[i])) << 16 | uint32_t(uint8_t(raw[i + 1])) << 8 |
                    uint8_t(raw[i + 2]));
    return v;
}

std::vector<uint32_t> ByImageMagick(const std::string& file, const std::string& out) {
    if (Shell("/usr/bin/convert '" + file + "' -depth 8 rgb:'" + out + "'") != 0) return {};
    return Decoded(kit::ReadBytes(out));
}

std::vector<uint32_t> ByPillow(const std::string& file, const std::string& out) {
    std::string py =
        "import sys; from PIL import Image; "
        "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())";
    if (Shell("/usr/bin/python3 -c \"" + py + "\" '" + file + "' '" + out + "'") != 0) return {};
    return Decoded(kit::ReadBytes(out));
}

std::vector<uint32_t> ByNetpbm(const std::string& file, const std::string& out) {
    if (Shell("bmptopnm '" + file + "' | ppmtoppm > '" + out + "'") != 0) return {};
    std::string ppm = kit::ReadBytes(out);
    // P6 header: magic, width, height, maxval, one whitespace.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < ppm.size(); ++fields) {
        while (at < ppm.size() && isspace((unsigned char)ppm[at]))
            ++at;
        while (at < ppm.size() && !isspace((unsigned char)ppm[at]))
            ++at;
    }
    return Decoded(ppm.substr(at + 1));
}

uint32_t BlackWhite(int x, int y) {
    return ((x / 3 + y / 2) % 2 || x == y) ? 0xFFFFFF : 0;
}
uint32_t Vga(int x, int y) {
    return vst::PackRgb(vst::kVga16[(x + 3 * y) % 16]);
}
uint32_t Colours(int x, int y) {
    return kit::Pattern(x, y);
}
// A hundred colours: more than 16, so tools write 8 bits for it.
uint32_t ManyColour(uint32_t i) {
    return (i * 2) << 16 | (255 - i * 2) << 8 | ((i * 37) & 0xFF);
}
uint32_t ManyIndex(int x, int y) {
    return uint32_t(x * 7 + y * 13) % 100;
}
uint32_t Many(int x, int y) {
    return ManyColour(ManyIndex(x, y));
}

std::vector<uint32_t> Picture(uint32_t (*f)(int, int)) {
    std::vector<uint32_t> v;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            v.push_back(f(x, y));
    return v;
}

class Interop : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
    kit::TempDir dir_;
};

struct SaveCase {
    const char* name;
    uint32_t (*picture)(int, int);
    int format, depth;
    bool pillow; // Pillow reads uncompressed files only
};

class WrittenByVistrel : public Interop, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(WrittenByVistrel, DecodesToThePicture) {
    const SaveCase& c = GetParam();
    // The hundred-colour picture comes as an 8-bit file with its own palette,
    // which the save reduces to; the others are 24-bit files whose colours the
    // default palette holds.
    if (c.picture == Many) {
        std::vector<uint32_t> table;
        for (uint32_t i = 0; i < 100; ++i)
            table.push_back(ManyColour(i));
        kit::WriteBytes(dir_ / "src.bmp", kit::MakeBmp(W, H, 8, table, ManyIndex));
    } else {
        kit::WriteBytes(dir_ / "src.bmp", kit::MakeBmp(W, H, 24, {}, c.picture));
    }
    kit::Session sc;
    sc.start(WinMain, "src.bmp");
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_SAVE, 0);
    sc.runUntilIdle();
    HWND dlg = sc.activeDialog();
    ASSERT_NE(dlg, 0);
    sc.pressDialogButton(dlg, IDC_OPTIONS);
    sc.pressDialogButton(dlg, c.format);
    sc.pressDialogButton(dlg, c.depth);
    SetDlgItemText(dlg, IDC_FD_NAME, "out.bmp");
    sc.pressDialogButton(dlg, IDOK);
    ASSERT_FALSE(sc.messageBox().has_value()) << sc.messageBox()->text;
    std::vector<uint32_t> want = Picture(c.picture);
    EXPECT_EQ(ByImageMagick(dir_ / "out.bmp", dir_ / "im.rgb"), want);
    if (c.pillow) {
        EXPECT_EQ(ByPillow(dir_ / "out.bmp", dir_ / "pil.rgb"), want);
    }
    if (c.format != IDC_FMT_RLE4) { // netpbm's reader knows no RLE4
        EXPECT_EQ(ByNetpbm(dir_ / "out.bmp", dir_ / "pbm.ppm"), want);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, WrittenByVistrel,
    ::testing::Values(SaveCase{"Rgb1", BlackWhite, IDC_FMT_WINDOWS, IDC_BITS_1, true},
                      SaveCase{"Rgb4", Vga, IDC_FMT_WINDOWS, IDC_BITS_4, true},
                      SaveCase{"Rgb8", Many, IDC_FMT_WINDOWS, IDC_BITS_8, true},
                      SaveCase{"Rgb24", Colours, IDC_FMT_WINDOWS, IDC_BITS_24, true},
                      SaveCase{"Rle4", Vga, IDC_FMT_RLE4, IDC_BITS_4, false},
                      SaveCase{"Rle8", Many, IDC_FMT_RLE8, IDC_BITS_8, false},
                      SaveCase{"Rle4BlackWhite", BlackWhite, IDC_FMT_RLE4, IDC_BITS_4, false},
                      SaveCase{"Core1", BlackWhite, IDC_FMT_OS2, IDC_BITS_1, true},
                      SaveCase{"Core4", Vga, IDC_FMT_OS2, IDC_BITS_4, true},
                      SaveCase{"Core8", Many, IDC_FMT_OS2, IDC_BITS_8, true},
                      SaveCase{"Core24", Colours, IDC_FMT_OS2, IDC_BITS_24, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture as a binary PPM for the other programs to start from.
std::string Ppm(uint32_t (*f)(int, int)) {
    std::string s = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t v = f(x, y);
            s += char(v >> 16);
            s += char(v >> 8);
            s += char(v);
        }
    return s;
}

struct ForeignCase {
    const char* name;
    uint32_t (*picture)(int, int);
    const char* command; // %s: the source PPM, %o: the BMP written
    int bits;
    uint32_t headerSize;
    uint32_t compression;
};

class WrittenByOthers : public Interop, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(WrittenByOthers, OpenWithTheRightPixels) {
    const ForeignCase& c = GetParam();
    kit::WriteBytes(dir_ / "src.ppm", Ppm(c.picture));
    std::string cmd = c.command;
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"%s", dir_ / "src.ppm"}, {"%o", dir_ / "f.bmp"}})
        for (size_t at; (at = cmd.find(key)) != std::string::npos;)
            cmd.replace(at, 2, value);
    ASSERT_EQ(Shell(cmd), 0) << cmd;
    std::string f = kit::ReadBytes(dir_ / "f.bmp");
    ASSERT_GT(f.size(), 26u);
    ASSERT_EQ(kit::Get32(f, 14), c.headerSize) << "the tool wrote another form than meant";
    ASSERT_EQ(c.headerSize == 12 ? kit::Get16(f, 24) : kit::Get16(f, 28), c.bits);
    if (c.headerSize == 40) {
        ASSERT_EQ(kit::Get32(f, 30), c.compression);
    }
    std::vector<uint32_t> judge = ByImageMagick(dir_ / "f.bmp", dir_ / "im.rgb");
    ASSERT_EQ(judge.size(), size_t(W * H));

    kit::Session sc;
    sc.start(WinMain, "f.bmp");
    ASSERT_FALSE(sc.messageBox().has_value()) << sc.messageBox()->text;
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(images[0]);
    ASSERT_GE(px.width, W);
    ASSERT_GE(px.height, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(px.at(x, y), judge[size_t(y) * W + x]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, WrittenByOthers,
    ::testing::Values(
        ForeignCase{"Im24", Colours, "/usr/bin/convert %s BMP3:%o", 24, 40, 0},
        ForeignCase{"Im8", Many,
                    "/usr/bin/convert %s -colors 256 -type Palette -compress None BMP3:%o", 8, 40,
                    0},
        ForeignCase{"Im1", BlackWhite, "/usr/bin/convert %s -type Bilevel BMP3:%o", 1, 40, 0},
        ForeignCase{"ImRle8", Many,
                    "/usr/bin/convert %s -colors 200 -type Palette -compress RLE BMP3:%o", 8, 40,
                    1},
        ForeignCase{"ImCore24", Colours, "/usr/bin/convert %s BMP2:%o", 24, 12, 0},
        ForeignCase{"Pbm24", Colours, "ppmtobmp -windows -bpp 24 %s > %o", 24, 40, 0},
        ForeignCase{"Pbm8", Many, "ppmtobmp -windows -bpp 8 %s > %o", 8, 40, 0},
        ForeignCase{"Pbm4", Vga, "ppmtobmp -windows -bpp 4 %s > %o", 4, 40, 0},
        ForeignCase{"Pbm1", BlackWhite, "ppmtobmp -windows -bpp 1 %s > %o", 1, 40, 0},
        ForeignCase{"PbmOs2_24", Colours, "ppmtobmp -os2 -bpp 24 %s > %o", 24, 12, 0},
        ForeignCase{"PbmOs2_8", Many, "ppmtobmp -os2 -bpp 8 %s > %o", 8, 12, 0},
        ForeignCase{"PbmOs2_4", Vga, "ppmtobmp -os2 -bpp 4 %s > %o", 4, 12, 0},
        ForeignCase{"PbmOs2_1", BlackWhite, "ppmtobmp -os2 -bpp 1 %s > %o", 1, 12, 0},
        ForeignCase{"Pillow24", Colours,
                    "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "Image.open(sys.argv[1]).save(sys.argv[2], 'BMP')\" %s %o",
                    24, 40, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// An RLE4 file built by hand (no tool here writes RLE4): encoded runs of two
// alternating colours, an odd absolute run with its word padding, a delta
// and the end of the bitmap.
TEST_F(Interop, AHandBuiltRle4FileOpens) {
    const int w = 11, h = 4;
    std::vector<uint32_t> table(16);
    for (int i = 0; i < 16; ++i)
        table[i] = vst::PackRgb(vst::kVga16[i]);
    std::vector<int> want(w * h, 0); // index per pixel, top row first; a delta leaves 0
    std::string bits;
    // Bottom row (y = 3): 11 pixels alternating 9 and 10.
    bits += std::string{11, char(0x9A)};
    for (int x = 0; x < 11; ++x)
        want[3 * w + x] = x % 2 ? 10 : 9;
    bits += std::string{0, 0};
    // y = 2: an absolute run of 5 pixels 1 2 3 4 5 (3 bytes, padded to 4), then 6 of 12.
    bits += std::string{0, 5, 0x12, 0x34, 0x50, 0};
    for (int x = 0; x < 5; ++x)
        want[2 * w + x] = x + 1;
    bits += std::string{6, char(0xCC)};
    for (int x = 5; x < 11; ++x)
        want[2 * w + x] = 12;
    bits += std::string{0, 0};
    // y = 1: 3 pixels of 15, then a delta of 4 right and one row up.
    bits += std::string{3, char(0xFF)};
    for (int x = 0; x < 3; ++x)
        want[1 * w + x] = 15;
    bits += std::string{0, 2, 4, 1};
    // Now at x 7 of y = 0: 4 pixels of 14, then the end of the bitmap.
    bits += std::string{4, char(0xEE)};
    for (int x = 7; x < 11; ++x)
        want[0 * w + x] = 14;
    bits += std::string{0, 1};

    vst::test::BmpFields fields;
    fields.biWidth = w;
    fields.biHeight = h;
    fields.biBitCount = 4;
    fields.biCompression = 2;
    fields.biSizeImage = uint32_t(bits.size());
    fields.table = table;
    std::string f = kit::BmpFile(fields, bits);
    kit::WriteBytes(dir_ / "r4.bmp", f);

    kit::Session sc;
    sc.start(WinMain, "r4.bmp");
    ASSERT_FALSE(sc.messageBox().has_value());
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(kit::Record(images[0]).wFormat, 2);
    ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
    sc.runUntilIdle();
    vst::Surface px = sc.clientPixels(images[0]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(px.at(x, y), table[want[y * w + x]]) << x << "," << y;
}

} // namespace
