// What USER and the other rooms need of GDI beyond the public API: device
// contexts on window surfaces, the screen, colour conversion to device pixels,
// and the palette hooks. GDI owns the DCs, objects, the system palette and the
// overlay band of the screen.
#pragma once
#include "core/region.h"
#include "core/surface.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vst::gdi {

// Called once at start-up, after the backend is set: reads the screen's format,
// sets up the system palette (palette devices: 20 static colours) and stock objects.
void InitGdi();

// The System font's cell height (fontsize.cpp): 16 pixels for small fonts,
// more in whole pixels from 120 dpi on; what the screen's chrome grows by.
int SystemFontHeight();

// Where a window DC draws: a top-level window's backing surface, owned by USER.
// GDI calls onDamage with every rectangle (surface coordinates) it changed.
// A large copy may instead hand each band of rows it finished to showAhead,
// which presents it at once (true) while the copy goes on, or declines (false:
// the band is reported to onDamage); having handed any, the copy calls settle
// before it returns, so the pixels are free to change again. Without them
// everything goes to onDamage. beforeDraw, where given, hears of each drawing
// or reading on the DC before it touches the surface, with the region
// (surface coordinates) it may touch: pixels the display may still be reading
// are settled first.
struct DrawTarget {
    Surface* surface = nullptr;
    std::function<void(const Rect&)> onDamage;
    std::function<bool(const Rect&)> showAhead = {};
    std::function<void()> settle = {};
    std::function<void(const Region&)> beforeDraw = {};
};

// A DC that draws on a window. `origin` is where the DC's (0, 0) lies on the
// surface; `clip` is the visible region in surface coordinates (already clipped
// to the window, its children when WS_CLIPCHILDREN, and overlapping siblings).
uint16_t CreateWindowDc(uint16_t hwnd, const DrawTarget& target, Point origin, const Region& clip);
// USER updates a DC it keeps while the window moves or its visibility changes.
void SetWindowDcGeometry(uint16_t hdc, Point origin, const Region& clip);
// Frees a DC made by CreateWindowDc (what ReleaseDC / EndPaint do).
bool ReleaseWindowDc(uint16_t hdc);
uint16_t WindowOfDc(uint16_t hdc);

// The screen DC (GetDC(NULL), CreateDC("DISPLAY")): reads come from the backend's
// readScreen; InvertRect/PatBlt(DSTINVERT) on it toggle the overlay band.
uint16_t CreateScreenDc();
// A window of ours appeared, went or moved: the screen under the band changed, so
// whatever was inverted on it so far is painted over (the band goes, and the next
// inversion shows it again over the screen as it is now).
void ScreenChangedUnderOverlay();

// Device pixel for a COLORREF (RGB, PALETTEINDEX, PALETTERGB) on a device of
// `bpp` bits, through the DC's selected palette where it has one (hdc may be 0).
uint32_t ColorToPixel(uint16_t hdc, uint32_t colorref, int bpp);
// RGB of a device pixel (indices through the system palette / VGA / mono table).
Rgb PixelToRgb(uint32_t pixel, int bpp);

// The system palette of a palette device (256 entries), for presenting pixels.
const std::vector<Rgb>& SystemPalette();
// Called with the window whose realization changed the system palette; USER
// sends WM_PALETTECHANGED to every top-level window from it.
void SetPaletteChangedHook(std::function<void(uint16_t hwndRealizer)> hook);

// Draws an image of RGB pixels with an optional AND mask (icons, cursors drawn
// into windows): mask rows as in CursorImage (1 = keep the screen).
void DrawMaskedImage(uint16_t hdc, int x, int y, const Surface& rgb,
                     const std::vector<uint8_t>* andMask);

// The surface a memory bitmap holds (tests and the clipboard read it); nullptr if none.
Surface* BitmapSurface(uint16_t hbitmap);

// Stock objects are not the program's: the ledger leaves them out.
bool IsStockObject(uint16_t hobj);

// Devices other than the display (the printer room's band driver). CreateDC and
// CreateIC with a driver other than DISPLAY ask the factory (0 when it gives
// nothing); the DC draws on the driver's current band and answers Escape and
// GetDeviceCaps through it. The driver lives as long as its DC.
class DeviceDriver {
  public:
    virtual ~DeviceDriver() = default;
    virtual int escape(uint16_t hdc, int escape, int countIn, const void* in, void* out) = 0;
    virtual int deviceCaps(int index) const = 0;
    // The band being drawn (pixels in its own format) and the page coordinate of
    // its (0, 0); nullptr while there is none.
    virtual Surface* band(Point& pageOrigin) = 0;
};
using DeviceDriverFactory = std::function<std::unique_ptr<DeviceDriver>(
    const char* driver, const char* device, const char* output, bool infoOnly)>;
void SetDeviceDriverFactory(DeviceDriverFactory factory);

// For tests: while on, GetDIBits asked for the size only (no bits) leaves
// biSizeImage 0, as some display drivers do, so a caller must estimate it.
void SetDibSizeUnreported(bool on);
// For tests: while a log is set, every StretchDIBits appends
// "StretchDIBits x,y,cx,cy <- xs,ys,cxs,cys" and every SetDIBitsToDevice
// "SetDIBitsToDevice x,y,cx,cy <- xs,ys lines start+count"; nullptr ends it.
void SetDibDrawLog(std::vector<std::string>* log);

} // namespace vst::gdi
