// Colour matching: COLORREF (RGB, PALETTEINDEX, PALETTERGB) to device pixels of
// every format and back, nearest-colour search, and GetNearestColor.
#include "gdi/gdi_private.h"

namespace vst::gdi {

// The 20 colours a palette device always shows: ten at the bottom of the system
// palette and ten at the top, so that inverting an index inverts the colour.
const Rgb kStaticColors[20] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Squared distance, enough for comparing and free of a square root. Its maximum is 3 * 255 * 255 =
// 195075, well below the 1 << 30 that the searches start from.
static inline int Dist(Rgb a, Rgb b) {
    int dr = int(a.r) - b.r, dg = int(a.g) - b.g, db = int(a.b) - b.b;
    return dr * dr + dg * dg + db * db;
}

// The index of the entry nearest to `c` (lowest on ties).
static uint32_t NearestOf(const Rgb* table, int count, Rgb c) {
    // With a count of 0 the result is still 0, so a caller must rule out an empty table before
    // using it as an index.
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < count; ++i) {
        int d = Dist(table[i], c);
        if (d < bestD) {
            bestD = d;
            best = i;
            if (d == 0) break;
        }
    }
    return uint32_t(best);
}

// Looks only at the ten entries at each end of the system palette and at the slots the DC's own
// mapped palette uses. Any other slot is left out even if its colour is nearer. A null dc leaves
// just the twenty.
static uint32_t NearestSystem(const DcObj* dc, Rgb c) {
    const std::vector<Rgb>& sys = SysColors();
    int best = 0, bestD = 1 << 30;
    auto consider = [&](int i) {
        int d = Dist(sys[size_t(i)], c);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    };
    for (int i = 0; i < 10; ++i)
        consider(i);
    for (int i = 246; i < 256; ++i)
        consider(i);
    if (dc) {
        PaletteObj* pal = SelectedPalette(*dc);
        if (pal && pal->mapped && !pal->stock)
            for (uint8_t slot : pal->map)
                consider(slot);
    }
    return uint32_t(best);
}

uint32_t RgbToPixel(const DcObj* dc, Rgb c, int bpp) {
    switch (bpp) {
    // A tie goes to white. Grey 127 is nearer to black and gives 0; grey 128 is nearer to white
    // and gives 1.
    case 1: return Dist(c, Rgb{0, 0, 0}) < Dist(c, Rgb{255, 255, 255}) ? 0u : 1u;
    case 4: return NearestOf(kVga16, 16, c);
    case 8: return NearestSystem(dc, c);
    default: return PackRgb(c);
    }
}

// The top byte selects the kind: 1 is a palette index in the low word, 2 an RGB to be matched
// within the DC's palette, and the rest plain RGB. So 0x01000005 means entry 5.
static uint32_t ColorToPixelOn(const DcObj* dc, uint32_t colorref, int bpp) {
    uint32_t kind = colorref >> 24;
    Rgb rgb = ColorrefRgb(colorref & 0xFFFFFF);
    PaletteObj* pal = dc ? SelectedPalette(*dc) : nullptr;
    if (kind == 1 || kind == 2) {
        if (!pal) return RgbToPixel(dc, rgb, bpp);
        size_t index = 0;
        if (kind == 1) {
            index = colorref & 0xFFFF;
            // An index past the end falls back to entry 0; the next line keeps an empty palette
            // from being indexed at all.
            if (index >= pal->entries.size()) index = 0;
            if (pal->entries.empty()) return RgbToPixel(dc, Rgb{}, bpp);
        } else {
            if (pal->entries.empty()) return RgbToPixel(dc, rgb, bpp);
            std::vector<Rgb> colors;
            colors.reserve(pal->entries.size());
            for (const PALETTEENTRY& e : pal->entries)
                colors.push_back(Rgb{e.peRed, e.peGreen, e.peBlue});
            // The match yields an index into the logical palette, so from here on both kinds share
            // one path.
            index = NearestOf(colors.data(), int(colors.size()), rgb);
        }
        const PALETTEENTRY& e = pal->entries[index];
        if (e.peFlags & PC_EXPLICIT) {
            // An index of the display's own: as it is on the display's format.
            int dev = Device().pixelBpp;
            // An explicit entry holds a number, not a colour: red is its low byte, green its high
            // byte.
            uint32_t slot = uint32_t(e.peRed | (e.peGreen << 8));
            if (dev > 8) return RgbToPixel(dc, Rgb{e.peRed, e.peGreen, e.peBlue}, bpp);
            slot &= PixelMask(dev);
            return bpp == dev ? slot : RgbToPixel(dc, PixelToRgb(slot, dev), bpp);
        }
        // The mapped slot is used directly, without a new colour search, so two entries of equal
        // colour keep their own slots. Unmapped palettes and other depths go by colour.
        if (bpp == 8 && pal->mapped && index < pal->map.size()) return pal->map[index];
        return RgbToPixel(dc, Rgb{e.peRed, e.peGreen, e.peBlue}, bpp);
    }
    return RgbToPixel(dc, rgb, bpp);
}

// An hdc of 0 is allowed and means matching without any DC's palette.
uint32_t ColorToPixel(uint16_t hdc, uint32_t colorref, int bpp) {
    const DcObj* dc = hdc ? FindDc(hdc, "ColorToPixel") : nullptr;
    return ColorToPixelOn(dc, colorref, bpp);
}

uint32_t DcPixel(const DcObj& dc, COLORREF c) {
    return ColorToPixelOn(&dc, c, DcBpp(dc));
}

// The masks keep an index inside its table whatever the upper bits of the pixel hold.
Rgb PixelToRgb(uint32_t pixel, int bpp) {
    switch (bpp) {
    case 1: return (pixel & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    case 4: return kVga16[pixel & 15];
    case 8: return SysColors()[pixel & 255];
    default: return UnpackRgb(pixel);
    }
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DcObj* dc = FindDc(hdc, "GetNearestColor");
    if (!dc) return 0xFFFFFFFF;
    int bpp = DcBpp(*dc);
    // Going to a pixel and back yields what the DC can really show: on a 1-bit DC the answer is
    // black or white.
    return RgbColorref(PixelToRgb(DcPixel(*dc, color), bpp));
}
