// The palette utilities: the system palette of explicit entries, entry
// counts, and copies with one flag value on every entry.
#include "program_kit.h"
#include "palette/palette.h"
#include "gdi/gdi_internal.h"
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using vst::test::Scenario;
using vst::test::ScreenConfig;

namespace {

// Each case pairs a display depth with the entry count expected there: 2 to the power bpp for 1, 4
// and 8 bits, so 2, 16 and 256. At 24 bits the expected 0 also means a null palette handle.
struct SystemCase {
    const char* name;
    int bpp;
    int entries; // 0: no palette
};

class SystemPalette : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemPalette, OneExplicitEntryPerDisplayColour) {
    const SystemCase& c = GetParam();
    kit::Session sc(ScreenConfig{640, 480, c.bpp});
    // Static, so the captureless lambda can reach them. They outlive a single case, and the vector
    // is therefore cleared before the next depth runs.
    static std::vector<PALETTEENTRY> entries;
    static WORD count;
    static HPALETTE hPal;
    entries.clear();
    kit::Body() = [] {
        hPal = MakeSystemPalette();
        count = PaletteEntryCount(hPal);
        entries.resize(count);
        // At 24 bits count is 0 and the handle null, so neither the read nor the delete is made.
        if (count) GetPaletteEntries(hPal, 0, count, entries.data());
        if (hPal) DeleteObject(hPal);
        return 0;
    };
    sc.start(kit::BareMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_EQ(count, c.entries);
    // The palette is already deleted here; only the value of the handle is compared.
    EXPECT_EQ(hPal != 0, c.entries != 0);
    // An explicit entry carries a hardware palette index in its low word, red being the low byte
    // and green the high one. Entry 200 is therefore red 200, green 0.
    for (int i = 0; i < (int)entries.size(); ++i) {
        EXPECT_EQ(entries[i].peRed, i & 0xFF) << i;
        EXPECT_EQ(entries[i].peGreen, i >> 8) << i;
        EXPECT_EQ(entries[i].peBlue, 0) << i;
        EXPECT_EQ(entries[i].peFlags, PC_EXPLICIT) << i;
    }
    if (c.entries == 256) {
        EXPECT_EQ(entries[200].peRed, 200);
        EXPECT_EQ(entries[255].peRed, 255);
    }
    EXPECT_EQ(sc.ledger().gdiObjects, 0u);
    EXPECT_EQ(sc.ledger().globalBlocks, 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, SystemPalette,
                         ::testing::Values(SystemCase{"Palette256", 8, 256},
                                           SystemCase{"Vga16", 4, 16}, SystemCase{"Mono", 1, 2},
                                           SystemCase{"TrueColourHasNone", 24, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClonePalette, KeepsColoursAndOrderAndSetsEveryFlag) {
    kit::Session sc;
    static std::vector<PALETTEENTRY> before, after;
    static HPALETTE hNull, hClone;
    static WORD nullCount;
    kit::Body() = [] {
        // LOGPALETTE declares room for one entry, so this struct repeats its layout with five. The
        // count field must match the array. The flags are mixed, one of them already 0 and one
        // with two bits, so that replacing flags differs from clearing a single bit.
        struct {
            WORD version, count;
            PALETTEENTRY e[5];
        } lp = {0x300,
                5,
                {{10, 20, 30, PC_RESERVED},
                 {1, 2, 3, PC_EXPLICIT},
                 {255, 0, 0, PC_NOCOLLAPSE},
                 {0, 255, 0, 0},
                 {9, 9, 9, PC_RESERVED | PC_NOCOLLAPSE}}};
        HPALETTE hPal = CreatePalette((LOGPALETTE*)&lp);
        hClone = ClonePaletteWithFlags(hPal, 0);
        before.resize(5);
        after.resize(PaletteEntryCount(hClone));
        // Read after the clone was made, so the later flag check on before[0] shows that cloning
        // left the source alone.
        GetPaletteEntries(hPal, 0, 5, before.data());
        GetPaletteEntries(hClone, 0, (UINT)after.size(), after.data());
        hNull = ClonePaletteWithFlags(0, 0);
        nullCount = PaletteEntryCount(0);
        DeleteObject(hPal);
        DeleteObject(hClone);
        return 0;
    };
    sc.start(kit::BareMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_NE(hClone, 0);
    // Fatal on a mismatch, because the loop below indexes five entries.
    ASSERT_EQ(after.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(after[i].peRed, before[i].peRed);
        EXPECT_EQ(after[i].peGreen, before[i].peGreen);
        EXPECT_EQ(after[i].peBlue, before[i].peBlue);
        EXPECT_EQ(after[i].peFlags, 0);
    }
    EXPECT_NE(before[0].peFlags, 0) << "the source keeps its flags";
    EXPECT_EQ(hNull, 0);
    EXPECT_EQ(nullCount, 0);
    EXPECT_EQ(sc.ledger().gdiObjects, 0u);
}

} // namespace

namespace {

// A device that reports no colours at all: neither a palette size nor a count.
class ColourlessDevice : public vst::gdi::DeviceDriver {
  public:
    int escape(uint16_t, int, int, const void*, void*) override { return 0; }
    int deviceCaps(int) const override { return 0; }
    vst::Surface* band(vst::Point&) override { return nullptr; }
};

TEST(PaletteAssertion, ADeviceWithoutColoursEndsTheProgram) {
    // In this style the child runs the binary again and repeats the test from its start. It
    // inherits the TMPDIR set below, so its own folder lands inside the parent's and goes with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The program ends inside the child before its session can remove the
    // folder it made: the child makes it in one of ours, removed here.
    const char* was = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the pointer from getenv.
    std::string keep = was ? was : "";
    std::string tmpl = (keep.empty() ? std::string("/tmp") : keep) + "/vistrel-death-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer ending in a zero.
    std::vector<char> dir(tmpl.begin(), tmpl.end());
    dir.push_back(0);
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    setenv("TMPDIR", dir.data(), 1);
    struct Restore {
        std::string dir, keep;
        // Tells an unset TMPDIR from an empty one, as keep is "" for both.
        bool had;
        ~Restore() {
            std::filesystem::remove_all(dir);
            if (had)
                setenv("TMPDIR", keep.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
    } restore{dir.data(), keep, was != nullptr};
    // Passing takes both exit code 3 and the line on stderr, which is written only when the box
    // has the exact caption and text. A program that survives the answer reaches _Exit(0) and
    // fails the test.
    EXPECT_EXIT(
        {
            kit::Session sc;
            vst::gdi::SetDeviceDriverFactory([](const char*, const char*, const char*,
                                                bool) -> std::unique_ptr<vst::gdi::DeviceDriver> {
                return std::make_unique<ColourlessDevice>();
            });
            kit::Body() = [] {
                HDC hdc = CreateDC("COLOURLESS", NULL, NULL, NULL);
                DeviceColorCount(hdc);
                return 0;
            };
            sc.start(kit::BareMain);
            auto box = sc.messageBox();
            if (box && box->caption == "ASSERTION FAILED" &&
                box->text == "Expression nColors, File palette, Line 956\n")
                std::fprintf(stderr, "the assertion box\n");
            std::fflush(stderr);
            sc.answerMessageBox(IDOK);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "the assertion box");
}

} // namespace
