// Device contexts: creation of memory, window, screen and information DCs,
// their attributes (colours, modes, origins), SaveDC/RestoreDC, the canvas a DC
// draws on and the device format all DCs share.
#include "gdi/gdi_private.h"
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace vst::gdi {

// ---- Lookups -------------------------------------------------------------------------
DcObj* FindDc(uint16_t hdc, const char* who) {
    // The table checks the kind as well as the handle, and `who` names the calling function.
    // Callers treat null as failure. The table owns the object, so the pointer must not be used
    // once the handle has been removed.
    return Handles().get<DcObj>(HandleKind::Dc, hdc, who);
}
BitmapObj* FindBitmap(uint16_t h, const char* who) {
    return Handles().get<BitmapObj>(HandleKind::Bitmap, h, who);
}
BrushObj* FindBrush(uint16_t h, const char* who) {
    return Handles().get<BrushObj>(HandleKind::Brush, h, who);
}
PaletteObj* FindPalette(uint16_t h, const char* who) {
    return Handles().get<PaletteObj>(HandleKind::Palette, h, who);
}
RegionObj* FindRegion(uint16_t h, const char* who) {
    return Handles().get<RegionObj>(HandleKind::Region, h, who);
}

// ---- The device ------------------------------------------------------------------------
static DeviceFormat& DeviceSlot() {
    static DeviceFormat dev;
    return dev;
}

const DeviceFormat& Device() {
    return DeviceSlot();
}

// Starts again from the defaults, so nothing of an earlier reading survives, then takes the
// backend's screen if there is one. The chosen font dpi comes last, since the backend's data would
// otherwise overwrite it.
void ReadDeviceFormat() {
    DeviceFormat& d = DeviceSlot();
    d = DeviceFormat{};
    if (display::HasBackend()) d.info = display::CurrentBackend().screen();
    // Fonts (and what USER sizes by them) made for another dpi than the display's.
    if (int dpi = ChosenFontDpi()) d.info.dpiX = d.info.dpiY = dpi;
    const display::ScreenInfo& s = d.info;
    // Four planes are handled as packed 4-bit pixels internally but reported as 1 bit on 4 planes;
    // both come to 4 bits per pixel.
    if (s.planes == 4) {
        d.pixelBpp = 4;
        d.reportBits = 1;
        d.reportPlanes = 4;
    } else {
        // A depth that the pixel conversions have no case for becomes 24: a 16-bit display is
        // drawn in 24.
        d.pixelBpp =
            (s.bpp == 1 || s.bpp == 4 || s.bpp == 8 || s.bpp == 24 || s.bpp == 32) ? s.bpp : 24;
        d.reportBits = d.pixelBpp;
        d.reportPlanes = 1;
    }
    d.palette = d.pixelBpp == 8;
}

// Asks whatever the DC draws on, not the display: the selected bitmap, the window's surface or the
// driver's current band. The answer can therefore change when another bitmap is selected, and must
// be read anew before pixels are made with it.
int DcBpp(const DcObj& dc) {
    switch (dc.kind) {
    case DcKind::Memory:
        if (const BitmapObj* b =
                static_cast<const BitmapObj*>(Handles().peek(HandleKind::Bitmap, dc.st.bitmap)))
            return b->surf.bpp;
        return 1;
    case DcKind::Window:
        if (dc.target.surface) return dc.target.surface->bpp;
        return Device().pixelBpp;
    case DcKind::Device: {
        Point org;
        Surface* band = dc.driver ? dc.driver->band(org) : nullptr;
        return band ? band->bpp : 24;
    }
    default: return Device().pixelBpp;
    }
}

// The result is in the DC's device coordinates, not those of the surface. It is the starting
// region for a clip, so a driver without a band gives an empty rectangle, where nothing is
// visible.
Rect DeviceExtent(const DcObj& dc) {
    switch (dc.kind) {
    case DcKind::Memory:
        if (const BitmapObj* b =
                static_cast<const BitmapObj*>(Handles().peek(HandleKind::Bitmap, dc.st.bitmap)))
            return b->surf.bounds();
        return Rect{0, 0, 1, 1};
    case DcKind::Window: return dc.vis.bounds().offset(-dc.origin.x, -dc.origin.y);
    case DcKind::Device: {
        Point org;
        Surface* band = dc.driver ? dc.driver->band(org) : nullptr;
        // A band is a slice of the page: at org.y 200 with a height of 100 it covers device rows
        // 200 to 300.
        return band ? band->bounds().offset(org.x, org.y) : Rect{};
    }
    default: return Rect{0, 0, Device().info.width, Device().info.height};
    }
}

// Both corners go through LpToDp, so the result can be combined with dc.st.clip directly. For use
// on a surface the canvas origin still has to be added.
Rect LogicalRectToDevice(const DcObj& dc, int l, int t, int r, int b) {
    Point a = LpToDp(dc, l, t), z = LpToDp(dc, r, b);
    return Rect{a.x, a.y, z.x, z.y};
}

// Passes the changed rectangle to the window's target. DCs of other kinds, and targets without a
// callback, need no notice, so callers can call it after any drawing.
void Canvas::damage(const Rect& r) const {
    if (r.empty() || !dc) return;
    if (dc->kind == DcKind::Window && dc->target.onDamage) dc->target.onDamage(r);
}

// False also covers the cases with nobody to ask: no DC, not a window, or no callback.
bool Canvas::showAhead(const Rect& r) const {
    return dc && dc->kind == DcKind::Window && dc->target.showAhead && dc->target.showAhead(r);
}

void Canvas::settle() const {
    if (dc && dc->kind == DcKind::Window && dc->target.settle) dc->target.settle();
}

// Resolves a DC to a surface, the offset from device to surface coordinates, and a clip in surface
// coordinates. Returns false when there is nothing to draw on: a missing bitmap, surface or band,
// or a Screen or Info DC, which end in the default case. `out` is reset first, so nothing of an
// earlier canvas remains.
bool GetCanvas(DcObj& dc, Canvas& out) {
    out = Canvas{};
    out.dc = &dc;
    switch (dc.kind) {
    case DcKind::Memory: {
        BitmapObj* b = static_cast<BitmapObj*>(Handles().peek(HandleKind::Bitmap, dc.st.bitmap));
        if (!b) return false;
        out.surf = &Pixels(*b);
        out.clip = Region(b->surf.bounds());
        break;
    }
    case DcKind::Window:
        if (!dc.target.surface) return false;
        out.surf = dc.target.surface;
        out.origin = dc.origin;
        out.clip = dc.vis;
        // The visible region may reach past the surface; cutting it to the bounds keeps drawing
        // within the pixels that exist.
        out.clip.intersect(dc.target.surface->bounds());
        // The target is told before any pixel changes, and not at all when nothing is visible. It
        // gets the region before the application's clip is applied, so it may be larger than what
        // is then drawn.
        if (dc.target.beforeDraw && !out.clip.empty()) dc.target.beforeDraw(out.clip);
        break;
    case DcKind::Device: {
        Point org;
        Surface* band = dc.driver ? dc.driver->band(org) : nullptr;
        if (!band) return false;
        out.surf = band;
        // The opposite sign of the shift in DeviceExtent: with org.y 200, device row 250 lands on
        // row 50 of the band.
        out.origin = Point{-org.x, -org.y};
        out.clip = Region(band->bounds());
        break;
    }
    default: return false;
    }
    if (dc.st.clip) {
        // The stored clip stays in device coordinates; a copy is shifted, or each call would move
        // the DC's clip further.
        Region c = *dc.st.clip;
        c.offset(out.origin.x, out.origin.y);
        out.clip.intersect(c);
    }
    return true;
}

// ---- Creation ----------------------------------------------------------------------------
// At exit the handle table may already be going away: objects are not released then.
static bool& Exiting() {
    static bool exiting = false;
    return exiting;
}

// Runs when the table drops the DC, and gives its selected objects back. During exit it does
// nothing, because both calls below may need a table that is being torn down.
DcObj::~DcObj() {
    if (Exiting()) return;
    ReleaseSelections(*this);
    if (kind == DcKind::Screen) DropOverlayOf(self);
}

static DeviceDriverFactory& DriverFactory() {
    static DeviceDriverFactory factory;
    return factory;
}

// Affects only DCs created afterwards; existing ones keep the driver they own. While no factory is
// set, CreateDeviceDc returns 0.
void SetDeviceDriverFactory(DeviceDriverFactory factory) {
    DriverFactory() = std::move(factory);
}

// Common end of all DC creation. The object goes into the table first, as it needs its handle, and
// then receives its default objects. Returns 0 when the table takes no more.
static uint16_t NewDc(DcKind kind, std::unique_ptr<DeviceDriver> driver = nullptr) {
    // The initialiser runs once, on the first DC. Exit handlers run in reverse order of
    // registration, so touching the table before atexit makes the flag go up before the table is
    // destroyed.
    static bool hooked = [] {
        Handles(); // the table outlives the flag set at exit
        std::atexit([] { Exiting() = true; });
        return true;
    }();
    (void)hooked;
    auto dc = std::make_unique<DcObj>();
    dc->driver = std::move(driver);
    dc->kind = kind;
    // The raw pointer is taken before ownership moves to the table. It may be used only if add
    // returns a handle.
    DcObj* p = dc.get();
    uint16_t h = Handles().add(HandleKind::Dc, std::move(dc));
    if (!h) return 0;
    p->self = h;
    // Defaults are selected like any other object, so that ~DcObj can release all selections
    // alike. Only a memory DC gets a bitmap, since DCs of the other kinds don't draw on one.
    SelectIntoState(*p, p->st, StockObject(WHITE_BRUSH));
    SelectIntoState(*p, p->st, StockObject(BLACK_PEN));
    SelectIntoState(*p, p->st, StockObject(SYSTEM_FONT));
    SelectIntoState(*p, p->st, StockObject(DEFAULT_PALETTE));
    if (kind == DcKind::Memory) SelectIntoState(*p, p->st, StockMonoBitmap());
    return h;
}

// `origin` is where the DC's (0, 0) lies on the target surface, and `clip` is the visible region
// in surface coordinates. If creation failed, the lookup finds nothing and 0 is returned.
uint16_t CreateWindowDc(uint16_t hwnd, const DrawTarget& target, Point origin, const Region& clip) {
    uint16_t h = NewDc(DcKind::Window);
    if (DcObj* dc = FindDc(h, "CreateWindowDc")) {
        dc->hwnd = hwnd;
        dc->target = target;
        dc->origin = origin;
        dc->vis = clip;
    }
    return h;
}

// Used when the window moves or its visible part changes. The application's clip is relative to
// the DC, so it follows the new origin without being touched.
void SetWindowDcGeometry(uint16_t hdc, Point origin, const Region& clip) {
    DcObj* dc = FindDc(hdc, "SetWindowDcGeometry");
    if (!dc || dc->kind != DcKind::Window) return;
    dc->origin = origin;
    dc->vis = clip;
}

// Memory, driver and information DCs are refused here and stay in the table; they go through
// DeleteDC.
bool ReleaseWindowDc(uint16_t hdc) {
    DcObj* dc = FindDc(hdc, "ReleaseWindowDc");
    if (!dc || (dc->kind != DcKind::Window && dc->kind != DcKind::Screen)) return false;
    return Handles().remove(HandleKind::Dc, hdc, "ReleaseWindowDc");
}

uint16_t WindowOfDc(uint16_t hdc) {
    DcObj* dc = FindDc(hdc, "WindowOfDc");
    return dc ? dc->hwnd : 0;
}

uint16_t CreateScreenDc() {
    return NewDc(DcKind::Screen);
}

// Case is ignored. The device name counts only when no driver is given, so another driver name
// with the device "DISPLAY" is not the screen.
static bool IsDisplayName(LPCSTR driver, LPCSTR device) {
    if (driver && strcasecmp(driver, "DISPLAY") == 0) return true;
    if (!driver && device && strcasecmp(device, "DISPLAY") == 0) return true;
    return false;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

// The factory may decline by returning null, and then no DC is made. Otherwise the DC owns the
// driver and keeps it for its whole life.
static HDC CreateDeviceDc(LPCSTR driver, LPCSTR device, LPCSTR output, bool infoOnly) {
    if (!DriverFactory()) return 0;
    std::unique_ptr<DeviceDriver> d = DriverFactory()(driver, device, output, infoOnly);
    if (!d) return 0;
    return NewDc(DcKind::Device, std::move(d));
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void*) {
    if (!IsDisplayName(driver, device)) return CreateDeviceDc(driver, device, output, false);
    return NewDc(DcKind::Screen);
}

// Differs from CreateDC in the kind and in the infoOnly flag handed to the factory. An Info DC
// answers questions about the display, but GetCanvas gives it nothing to draw on.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void*) {
    if (!IsDisplayName(driver, device)) return CreateDeviceDc(driver, device, output, true);
    return NewDc(DcKind::Info);
}

// hdc is only checked, and 0 is accepted. Nothing is copied from it: the new DC starts with the
// stock monochrome bitmap, so it has 1 bit per pixel until another bitmap is selected.
HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !FindDc(hdc, "CreateCompatibleDC")) return 0;
    return NewDc(DcKind::Memory);
}

BOOL DeleteDC(HDC hdc) {
    DcObj* dc = FindDc(hdc, "DeleteDC");
    if (!dc) return FALSE;
    return Handles().remove(HandleKind::Dc, hdc, "DeleteDC");
}

// The whole state is copied, clip and origins included. The returned level counts from 1, which
// leaves 0 free to mean failure.
int SaveDC(HDC hdc) {
    DcObj* dc = FindDc(hdc, "SaveDC");
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DcObj* dc = FindDc(hdc, "RestoreDC");
    if (!dc) return FALSE;
    int n = int(dc->saved.size());
    // Positive numbers are levels from SaveDC, negative ones count back from the newest. With
    // three states saved, 1 gives index 0 and -1 gives index 2; 0 gives -1 and fails.
    int index = saved < 0 ? n + saved : saved - 1; // the state to return to
    if (index < 0 || index >= n) return FALSE;
    DcState st = dc->saved[size_t(index)];
    // Drops the restored level and all newer ones, so a level can be restored only once. The state
    // must have been copied out before this.
    dc->saved.resize(size_t(index));
    // Put the saved objects back through the normal selection so counts stay right.
    DcState now = dc->st;
    dc->st = st;
    // The five handles go back to what is really selected now. SelectIntoState must see the
    // current object as the old one; with the saved handle already in place it would release the
    // wrong object.
    dc->st.brush = now.brush;
    dc->st.pen = now.pen;
    dc->st.font = now.font;
    dc->st.palette = now.palette;
    dc->st.bitmap = now.bitmap;
    // An object deleted since SaveDC has a free handle and is skipped, which leaves the current
    // one selected.
    for (uint16_t obj : {st.brush, st.pen, st.font, st.palette, st.bitmap})
        if (obj && Handles().kindOf(obj) != HandleKind::Free) SelectIntoState(*dc, dc->st, obj);
    return TRUE;
}

// ---- Attributes ------------------------------------------------------------------------
#define DC_ATTR(getter, setter, type, field, who)                                                  \
    type setter(HDC hdc, type v) {                                                                 \
        DcObj* dc = FindDc(hdc, who);                                                              \
        if (!dc) return 0;                                                                         \
        type old = dc->st.field;                                                                   \
        dc->st.field = v;                                                                          \
        return old;                                                                                \
    }                                                                                              \
    type getter(HDC hdc) {                                                                         \
        DcObj* dc = FindDc(hdc, who);                                                              \
        return dc ? dc->st.field : 0;                                                              \
    }

// Colours are stored as given and not matched here, so a palette index keeps its meaning until a
// pixel is needed. For a bad DC both functions return 0, which is also the value of black.
DC_ATTR(GetTextColor, SetTextColor, COLORREF, textColor, "SetTextColor")
DC_ATTR(GetBkColor, SetBkColor, COLORREF, bkColor, "SetBkColor")

// The modes of a DC: a setter takes only the modes from lo to hi and returns the
// old one; both return 0 for a bad DC.
static int SetDcMode(HDC hdc, int mode, int lo, int hi, int DcState::*field, const char* who) {
    // A mode out of range leaves the old one in force. The ranges passed in start at 1, so 0 can't
    // be mistaken for an old mode.
    DcObj* dc = FindDc(hdc, who);
    if (!dc || mode < lo || mode > hi) return 0;
    int old = dc->st.*field;
    dc->st.*field = mode;
    return old;
}
static int GetDcMode(HDC hdc, int DcState::*field, const char* who) {
    DcObj* dc = FindDc(hdc, who);
    return dc ? dc->st.*field : 0;
}

int SetBkMode(HDC hdc, int mode) {
    return SetDcMode(hdc, mode, TRANSPARENT, OPAQUE, &DcState::bkMode, "SetBkMode");
}
int GetBkMode(HDC hdc) {
    return GetDcMode(hdc, &DcState::bkMode, "GetBkMode");
}

int SetROP2(HDC hdc, int mode) {
    return SetDcMode(hdc, mode, R2_BLACK, R2_WHITE, &DcState::rop2, "SetROP2");
}
int GetROP2(HDC hdc) {
    return GetDcMode(hdc, &DcState::rop2, "GetROP2");
}

int SetStretchBltMode(HDC hdc, int mode) {
    return SetDcMode(hdc, mode, BLACKONWHITE, COLORONCOLOR, &DcState::stretchMode,
                     "SetStretchBltMode");
}
int GetStretchBltMode(HDC hdc) {
    return GetDcMode(hdc, &DcState::stretchMode, "GetStretchBltMode");
}

// Alignment is a set of flags, so no range is checked. A result of 0 may be a bad DC or the
// default left and top alignment.
UINT SetTextAlign(HDC hdc, UINT align) {
    DcObj* dc = FindDc(hdc, "SetTextAlign");
    if (!dc) return 0;
    UINT old = dc->st.textAlign;
    dc->st.textAlign = align;
    return old;
}

// ---- Coordinates ------------------------------------------------------------------------
static DWORD PackPoint(Point p) {
    // x goes in the low word and y in the high one, each as signed 16 bits: (-1, 2) packs to
    // 0x0002FFFF.
    return DWORD(MAKELONG(int16_t(p.x), int16_t(p.y)));
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "SetWindowOrg");
    if (!dc) return 0;
    DWORD old = PackPoint(dc->st.windowOrg);
    // Origins are kept as 16-bit values, so 40000 is stored as -25536. This way the packed old
    // value returns exactly what was stored.
    dc->st.windowOrg = Point{int16_t(x), int16_t(y)};
    return old;
}
DWORD GetWindowOrg(HDC hdc) {
    DcObj* dc = FindDc(hdc, "GetWindowOrg");
    return dc ? PackPoint(dc->st.windowOrg) : 0;
}
DWORD SetViewportOrg(HDC hdc, int x, int y) {
    DcObj* dc = FindDc(hdc, "SetViewportOrg");
    if (!dc) return 0;
    DWORD old = PackPoint(dc->st.viewportOrg);
    dc->st.viewportOrg = Point{int16_t(x), int16_t(y)};
    return old;
}
DWORD GetViewportOrg(HDC hdc) {
    DcObj* dc = FindDc(hdc, "GetViewportOrg");
    return dc ? PackPoint(dc->st.viewportOrg) : 0;
}

int SetMapMode(HDC hdc, int mode) {
    DcObj* dc = FindDc(hdc, "SetMapMode");
    if (!dc) return 0;
    // The DC is not changed. Success returns MM_TEXT as the previous mode, since no other can be
    // in force. Code such as GetClipBox relies on this, as it converts by shifting alone.
    return mode == MM_TEXT ? MM_TEXT : 0; // only text mapping is kept
}
int GetMapMode(HDC hdc) {
    return FindDc(hdc, "GetMapMode") ? MM_TEXT : 0;
}

// Converts in place, undoing the viewport shift and adding the window origin: with windowOrg.x 100
// and viewportOrg.x 10, device 30 becomes logical 120. A count of 0 succeeds, but a null array
// fails even then.
BOOL DPtoLP(HDC hdc, POINT* pts, int count) {
    DcObj* dc = FindDc(hdc, "DPtoLP");
    if (!dc || !pts || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        pts[i].x = int16_t(pts[i].x + dc->st.windowOrg.x - dc->st.viewportOrg.x);
        pts[i].y = int16_t(pts[i].y + dc->st.windowOrg.y - dc->st.viewportOrg.y);
    }
    return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* pts, int count) {
    DcObj* dc = FindDc(hdc, "LPtoDP");
    if (!dc || !pts || count < 0) return FALSE;
    for (int i = 0; i < count; ++i) {
        // The sum is made in int and cut to 16 bits only when stored, so results outside -32768 to
        // 32767 wrap.
        Point p = LpToDp(*dc, pts[i].x, pts[i].y);
        pts[i].x = int16_t(p.x);
        pts[i].y = int16_t(p.y);
    }
    return TRUE;
}
