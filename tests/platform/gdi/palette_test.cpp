// Palettes on an 8-bit palette device: realization counts in the foreground and
// background, explicit entries, the palette-changed hook, COLORREF matching and
// UpdateColors; and palettes on a true-colour device.
#include "fake_backend.h"
#include "windows.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vst;

namespace {

// Builds a logical palette from a plain list and deletes it at the end of the scope. A selected
// palette cannot be deleted, so tests select the default palette again before a Pal goes away.
struct Pal {
    HPALETTE h = 0;
    explicit Pal(const std::vector<PALETTEENTRY>& e) {
        // The header (version and count) takes 4 bytes and each entry 4 more, so the buffer fits
        // the variable-length structure exactly.
        std::vector<uint8_t> buf(4 + e.size() * 4);
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(e.size());
        for (size_t i = 0; i < e.size(); ++i)
            lp->palPalEntry[i] = e[i];
        h = CreatePalette(lp);
    }
    ~Pal() { DeleteObject(h); }
};

// Entry i is (base + i, 3i + 1, 77), with red and green wrapping at 256. Red alone keeps the
// entries distinct as long as base + n does not exceed 256.
std::vector<PALETTEENTRY> Ramp(int n, BYTE base, BYTE flags = 0) {
    std::vector<PALETTEENTRY> e;
    for (int i = 0; i < n; ++i)
        e.push_back(PALETTEENTRY{BYTE(base + i), BYTE(i * 3 + 1), 77, flags});
    return e;
}

class Palette8 : public ::testing::Test {
  protected:
    test::FakeBackend* fb = nullptr;
    std::vector<uint16_t> hookCalls;
    Surface surf{16, 16, 8, 0};
    HDC win = 0;
    void SetUp() override {
        fb = &test::StartGdi(8);
        // The hook holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed.
        gdi::SetPaletteChangedHook([this](uint16_t hwnd) { hookCalls.push_back(hwnd); });
        // The DC draws on surf, and 0x42 is the window number the hook is expected to report.
        win = gdi::CreateWindowDc(0x42, gdi::DrawTarget{&surf, nullptr}, Point{},
                                  Region(surf.bounds()));
    }
    void TearDown() override {
        gdi::ReleaseWindowDc(win);
        gdi::SetPaletteChangedHook(nullptr);
    }
};

TEST_F(Palette8, StaticColoursAtBothEnds) {
    PALETTEENTRY e[256];
    // The 20 static colours sit at the two ends, slots 0 to 9 and 246 to 255; the 236 between them
    // are free for palettes.
    EXPECT_EQ(GetSystemPaletteEntries(win, 0, 256, e), 256u);
    EXPECT_EQ(e[0].peRed, 0);
    EXPECT_EQ(e[7].peRed, 192);
    EXPECT_EQ(e[249].peRed, 255);
    EXPECT_EQ(e[249].peGreen, 0);
    EXPECT_EQ(e[255].peBlue, 255);
    ASSERT_EQ(fb->palette.size(), 256u);
    EXPECT_EQ(fb->palette[246], (Rgb{255, 251, 240}));
    // Without a realized palette, RGB goes to the nearest static colour.
    EXPECT_EQ(gdi::ColorToPixel(win, RGB(250, 250, 250), 8), 255u);
    EXPECT_EQ(gdi::ColorToPixel(win, RGB(120, 0, 0), 8), 1u);
}

TEST_F(Palette8, ForegroundRealizationCountsAndHook) {
    Pal p(Ramp(5, 10));
    EXPECT_EQ(SelectPalette(win, p.h, FALSE), GetStockObject(DEFAULT_PALETTE));
    // The result counts the system entries that had to change. Repeating the call changes none,
    // returns 0 and must not fire the hook again.
    EXPECT_EQ(RealizePalette(win), 5u);
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0], 0x42);
    EXPECT_EQ(RealizePalette(win), 0u); // already there
    EXPECT_EQ(hookCalls.size(), 1u);
    // Its entries map to system slots showing their colours.
    for (int i = 0; i < 5; ++i) {
        uint32_t slot = gdi::ColorToPixel(win, PALETTEINDEX(i), 8);
        EXPECT_EQ(gdi::PixelToRgb(slot, 8), (Rgb{BYTE(10 + i), BYTE(i * 3 + 1), 77}));
        EXPECT_EQ(fb->palette[slot], gdi::PixelToRgb(slot, 8));
    }
    // PALETTERGB picks the closest entry of the logical palette. Entry 2 is (12, 7, 77), off by 0,
    // 1 and 7; its neighbours (11, 4, 77) and (13, 10, 77) are farther away.
    EXPECT_EQ(gdi::ColorToPixel(win, PALETTERGB(12, 8, 70), 8),
              gdi::ColorToPixel(win, PALETTEINDEX(2), 8));
    // RGB may now land on a realized colour too.
    EXPECT_EQ(gdi::ColorToPixel(win, RGB(11, 4, 77), 8),
              gdi::ColorToPixel(win, PALETTEINDEX(1), 8));
    // Colours equal to static ones take no new entry.
    Pal statics({{0, 0, 0, 0}, {255, 255, 255, 0}, {1, 1, 1, 0}});
    SelectPalette(win, statics.h, FALSE);
    // Black and white reuse their static slots, but (1, 1, 1) is not an exact match for black and
    // takes the one new entry.
    EXPECT_EQ(RealizePalette(win), 1u);
    SelectPalette(win, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

TEST_F(Palette8, BackgroundOnlyTakesFreeEntries) {
    std::vector<PALETTEENTRY> ramp = Ramp(200, 0);
    // bg repeats entries 100 to 199 of the foreground ramp, so each of its colours already has a
    // slot.
    Pal fg(ramp), bg(std::vector<PALETTEENTRY>(ramp.begin() + 100, ramp.end()));
    SelectPalette(win, fg.h, FALSE);
    EXPECT_EQ(RealizePalette(win), 200u);
    HDC other = CreateCompatibleDC(win);
    SelectPalette(other, bg.h, TRUE);
    // 236 free slots, 200 taken; bg's colours are all there already.
    EXPECT_EQ(RealizePalette(other), 0u);
    // PC_NOCOLLAPSE stops entries from sharing a slot that already shows their colour, so all 60
    // ask for their own and only 236 - 200 = 36 get one.
    Pal bg2(Ramp(60, 50, PC_NOCOLLAPSE));
    SelectPalette(other, bg2.h, TRUE);
    EXPECT_EQ(RealizePalette(other), 36u); // only the free ones
    // The foreground palette keeps its colours.
    for (int i = 0; i < 200; i += 37)
        EXPECT_EQ(gdi::PixelToRgb(gdi::ColorToPixel(win, PALETTEINDEX(i), 8), 8),
                  (Rgb{BYTE(i), BYTE(i * 3 + 1), 77}));
    SelectPalette(other, HPALETTE(GetStockObject(DEFAULT_PALETTE)), TRUE);
    DeleteDC(other);
    SelectPalette(win, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

TEST_F(Palette8, ExplicitEntriesNameSlotsAndChangeNothing) {
    std::vector<PALETTEENTRY> e;
    // With PC_EXPLICIT the entry holds a slot number instead of a colour. Entry i names slot i, so
    // there is nothing to realize and PALETTEINDEX(249) is slot 249.
    for (int i = 0; i < 256; ++i)
        e.push_back(PALETTEENTRY{BYTE(i), 0, 0, PC_EXPLICIT});
    Pal p(e);
    SelectPalette(win, p.h, FALSE);
    EXPECT_EQ(RealizePalette(win), 0u);
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ(gdi::ColorToPixel(win, PALETTEINDEX(249), 8), 249u);
    SelectPalette(win, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    // The double negative asserts that deleting the stock palette does not return FALSE.
    EXPECT_FALSE(DeleteObject(GetStockObject(DEFAULT_PALETTE)) == FALSE);
}

TEST_F(Palette8, UpdateColorsRemapsPixelsToTheNewSystemPalette) {
    Pal a(Ramp(3, 40));
    SelectPalette(win, a.h, FALSE);
    RealizePalette(win);
    uint32_t slot = gdi::ColorToPixel(win, PALETTEINDEX(1), 8);
    // The surface stores slot numbers, not colours, so whatever it shows changes when the system
    // palette is rewritten under it.
    std::fill(surf.pixels.begin(), surf.pixels.end(), slot);
    surf.at(0, 0) = 249; // a static red
    // Another window takes the slots in the foreground with different colours.
    Surface other(4, 4, 8, 0);
    HDC odc = gdi::CreateWindowDc(0x43, gdi::DrawTarget{&other, nullptr}, Point{},
                                  Region(other.bounds()));
    Pal b(Ramp(3, 200));
    SelectPalette(odc, b.h, FALSE);
    EXPECT_EQ(RealizePalette(odc), 3u);
    EXPECT_EQ(hookCalls.back(), 0x43);
    // Our window realizes in the background and remaps what it shows.
    SelectPalette(win, a.h, TRUE);
    EXPECT_EQ(RealizePalette(win), 3u);
    // This must follow the realization: it needs the new slots to find where each pixel's former
    // colour now lives. The filled pixels show (41, 4, 77) again, and static slot 249 never moves.
    EXPECT_TRUE(UpdateColors(win));
    EXPECT_EQ(gdi::PixelToRgb(surf.at(5, 5), 8), (Rgb{41, 4, 77}));
    EXPECT_EQ(surf.at(0, 0), 249u);
    SelectPalette(odc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    // The DC draws on the local surface, so it is released before that surface goes out of scope.
    gdi::ReleaseWindowDc(odc);
    SelectPalette(win, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
}

TEST_F(Palette8, EntriesAndResize) {
    Pal p(Ramp(4, 1));
    WORD n = 0;
    EXPECT_EQ(GetObject(p.h, 2, &n), 2);
    EXPECT_EQ(n, 4);
    PALETTEENTRY e[4];
    // Ten entries are requested from index 2 of 4, so the count is cut to the 2 that exist. The
    // first is entry 2, with red 1 + 2 = 3.
    EXPECT_EQ(GetPaletteEntries(p.h, 2, 10, e), 2u);
    EXPECT_EQ(e[0].peRed, 3);
    PALETTEENTRY w{9, 9, 9, 0};
    EXPECT_EQ(SetPaletteEntries(p.h, 3, 1, &w), 1u);
    // Entry 3 was just set to (9, 9, 9); the other entries have blue 77 and are much farther from
    // the grey asked for.
    EXPECT_EQ(GetNearestPaletteIndex(p.h, RGB(10, 10, 10)), 3u);
    EXPECT_TRUE(ResizePalette(p.h, 8));
    GetObject(p.h, 2, &n);
    EXPECT_EQ(n, 8);
    EXPECT_FALSE(ResizePalette(p.h, 0));
    EXPECT_EQ(CreatePalette(nullptr), 0);
}

TEST(PaletteTrueColour, NoSystemPaletteButIndexesWork) {
    test::StartGdi(24);
    HDC dc = CreateCompatibleDC(0);
    Pal p({{10, 20, 30, 0}, {200, 100, 50, 0}});
    SelectPalette(dc, p.h, FALSE);
    // Pixels hold their colours directly here, so there is no system palette to change and the
    // count is 0.
    EXPECT_EQ(RealizePalette(dc), 0u);
    // Entry 1 is (200, 100, 50). The pixel has red in the high byte, unlike a COLORREF, which
    // keeps it in the low one.
    EXPECT_EQ(gdi::ColorToPixel(dc, PALETTEINDEX(1), 24), 0xC86432u);
    // The pixel gets the colour of the nearest entry, (10, 20, 30), not the one asked for.
    EXPECT_EQ(gdi::ColorToPixel(dc, PALETTERGB(9, 21, 33), 24), 0x0A141Eu);
    PALETTEENTRY e[4];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 4, e), 0u);
    EXPECT_FALSE(DeleteObject(p.h)); // selected
    SelectPalette(dc, HPALETTE(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
}

} // namespace
