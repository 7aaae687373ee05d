// GDI's own records: the objects behind GDI handles (bitmaps, brushes, pens,
// fonts, palettes, regions), the device context and its saved states, and the
// helpers the GDI files share (handle lookups, device formats, canvases with
// their clip regions, colour matching, the blit engine's entry points).
#pragma once
#include "core/handles.h"
#include "core/limits.h"
#include "core/region.h"
#include "core/surface.h"
#include "core/backend.h"
#include "gdi/gdi_internal.h"
#include "windows.h"
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst::gdi {

// ---- Objects ---------------------------------------------------------------------
struct GdiObject : HandleObject {
    int selectCount = 0; // DCs that have it selected now
    bool stock = false;
};

// The largest bitmap GDI makes, in pixels (core/limits.h). Decoding DIBs stops
// at the same limit, checked before anything of that size is allocated.
constexpr long long kMaxBitmapPixels = (long long)limits::kMaxImagePixels;

struct BitmapObj : GdiObject {
    // While `lent` holds a screen read copied into the whole bitmap, the pixels
    // are still in the display's buffer and only surf's size and format count:
    // Pixels() brings them over before anything touches them.
    Surface surf;
    display::ScreenPixels lent;
    int planes = 1; // as GetObject reports them
    int bitsPixel = 1;
    uint16_t selectedIn = 0;
};

// A bitmap's pixels, a lent screen read brought over first.
Surface& Pixels(BitmapObj& b);

struct BrushObj : GdiObject {
    LOGBRUSH lb{};
    Surface pattern; // BS_PATTERN: up to 8x8 pixels of the bitmap, its own format
};

struct PenObj : GdiObject {
    LOGPEN lp{};
};

struct FontObj : GdiObject {
    LOGFONT lf{};
};

struct PaletteObj : GdiObject {
    std::vector<PALETTEENTRY> entries;
    std::vector<uint8_t> map;     // system palette slot of each entry once realized
    std::vector<uint8_t> prevMap; // the mapping before the last realization (UpdateColors)
    bool mapped = false;
};

struct RegionObj : GdiObject {
    Region rgn;
};

// ---- Device contexts -------------------------------------------------------------
enum class DcKind { Memory, Window, Screen, Info, Device };

struct DcState {
    uint16_t brush = 0, pen = 0, font = 0, palette = 0, bitmap = 0;
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_LEFT | TA_TOP;
    Point windowOrg, viewportOrg, curPos, brushOrg;
    std::optional<Region> clip; // the application's clip region, device coordinates
    bool paletteBackground = false;
};

struct DcObj : HandleObject {
    DcKind kind = DcKind::Memory;
    uint16_t self = 0;
    uint16_t hwnd = 0;
    DrawTarget target; // window DCs
    Point origin;      // window DCs: where device (0, 0) lies on the surface
    Region vis;        // window DCs: the visible region in surface coordinates
    DcState st;
    std::vector<DcState> saved;
    std::unique_ptr<DeviceDriver> driver; // Device DCs
    ~DcObj() override;
};

// Where drawing on a DC lands: a surface, the offset from device to surface
// coordinates, and the region (surface coordinates) it may change.
struct Canvas {
    Surface* surf = nullptr;
    Point origin;
    Region clip;
    DcObj* dc = nullptr;
    void damage(const Rect& r) const;
    // A band of rows a large copy has finished, shown at once where the DC's
    // target takes it (true); false: report it as damage. settle() after the
    // last band handed over, before anything writes those pixels again.
    bool showAhead(const Rect& r) const;
    void settle() const;
};

// ---- Lookups ---------------------------------------------------------------------
inline HandleSpace& Handles() {
    return HandleSpace::Get();
}
DcObj* FindDc(uint16_t hdc, const char* who);
BitmapObj* FindBitmap(uint16_t h, const char* who);
BrushObj* FindBrush(uint16_t h, const char* who);
PaletteObj* FindPalette(uint16_t h, const char* who);
RegionObj* FindRegion(uint16_t h, const char* who);

// ---- The device ------------------------------------------------------------------
struct DeviceFormat {
    display::ScreenInfo info;
    int pixelBpp = 24;   // the format of surface pixels (planar 4 x 1 is 4)
    int reportBits = 24; // BITSPIXEL
    int reportPlanes = 1;
    bool palette = false; // 8 bits of system palette index
};
const DeviceFormat& Device();
// The dpi the user chose for the screen's fonts (0: the display's own).
int ChosenFontDpi();
void ReadDeviceFormat();

// Pixel format of what a DC draws on.
int DcBpp(const DcObj& dc);
inline uint32_t PixelMask(int bpp) {
    return bpp >= 24 ? 0xFFFFFFu : ((1u << bpp) - 1u);
}

// Canvas of a DC; false when it has nothing to draw on (the screen, an IC).
bool GetCanvas(DcObj& dc, Canvas& out);
// The region, device coordinates, that bounds everything drawable on the DC.
Rect DeviceExtent(const DcObj& dc);
// Logical to device, and device to surface.
inline Point LpToDp(const DcObj& dc, int x, int y) {
    return Point{x - dc.st.windowOrg.x + dc.st.viewportOrg.x,
                 y - dc.st.windowOrg.y + dc.st.viewportOrg.y};
}
Rect LogicalRectToDevice(const DcObj& dc, int l, int t, int r, int b);

// ---- Colour ----------------------------------------------------------------------
inline Rgb ColorrefRgb(COLORREF c) {
    return Rgb{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}
inline COLORREF RgbColorref(Rgb c) {
    return RGB(c.r, c.g, c.b);
}
// Pixel of a DC's format for a colour.
uint32_t DcPixel(const DcObj& dc, COLORREF c);
// Nearest pixel of a format for an RGB, through the DC's palette where it matters.
uint32_t RgbToPixel(const DcObj* dc, Rgb c, int bpp);
extern const Rgb kStaticColors[20];
PaletteObj* SelectedPalette(const DcObj& dc);
std::vector<Rgb>& SysColors();

// ---- Selection and stock objects -------------------------------------------------
uint16_t StockObject(int index);
uint16_t StockMonoBitmap();
void InitStockObjects();
void ReleaseSelections(DcObj& dc);
void SelectIntoState(DcObj& dc, DcState& st, uint16_t obj); // low-level, keeps counts

// ---- Blitting --------------------------------------------------------------------
// A realized brush: 8x8 pixels in the destination format (or none).
struct Pattern {
    bool none = true;
    bool solid = true;
    uint32_t pixel = 0;
    std::array<uint32_t, 64> cells{};
};

// A source of pixels for a blit, in its own format; srcX = dstX + dx (surface coordinates).
struct BlitSource {
    const Surface* surf = nullptr;
    int dx = 0, dy = 0;
    COLORREF bkColor = 0xFFFFFF; // the source DC's background (colour to mono)
    const DcObj* dc = nullptr;
};
// The engine: applies rop over dstRect (surface coordinates) on the canvas.
bool BlitRect(Canvas& cv, const Rect& dstRect, const BlitSource* src, const Pattern& pat,
              uint32_t rop);
// PatBlt-like fill of a device rectangle with a brush; handles the screen overlay.
bool FillDeviceRect(DcObj& dc, const Rect& devRect, uint16_t brush, uint32_t rop);

// ---- Screen ----------------------------------------------------------------------
// Inverts a rectangle of the band on behalf of the screen DC `hdc`; DropOverlayOf
// takes back what a screen DC inverted when it goes.
void ToggleOverlay(const Rect& screenRect, uint16_t hdc);
void DropOverlayOf(uint16_t hdc);
void ResetOverlay();

// ---- Palettes --------------------------------------------------------------------
void InitSystemPalette();

// ---- Fonts -----------------------------------------------------------------------
void FontObjectDeleted(uint16_t hfont);

} // namespace vst::gdi
