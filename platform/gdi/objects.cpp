// GDI objects: the stock objects, brushes and pens, selection into DCs with
// the counts that keep a selected object alive, GetObject and DeleteObject.
#include "gdi/gdi_private.h"
#include <algorithm>
#include <cstring>

namespace vst::gdi {

namespace {
// Builds the stock objects, creates brushes and pens, and keeps the selection counts that decide
// when an object may be deleted. Objects live in the table behind Handles(), and a DC's state
// stores only their 16-bit handles. A selection goes through SelectIntoState, which moves the
// count from the old object to the new one, and DeleteObject refuses an object whose count is
// above zero. Stock objects carry a flag that makes DeleteObject leave them in place. The stock
// table is filled once per process, either by InitStockObjects at start-up or by the first
// StockObject call.
struct StockTable {
    std::array<uint16_t, 17> objects{};
    uint16_t monoBitmap = 0;
    bool made = false;
};
StockTable& Stock() {
    static StockTable t;
    return t;
}

// The stock flag has to be set before the move, because afterwards the handle table owns the
// object and obj is empty.
template <class T> uint16_t AddStock(HandleKind kind, std::unique_ptr<T> obj) {
    obj->stock = true;
    return Handles().add(kind, std::move(obj));
}

uint16_t MakeBrush(const LOGBRUSH& lb, bool stock) {
    auto b = std::make_unique<BrushObj>();
    b->lb = lb;
    if (stock) return AddStock(HandleKind::Brush, std::move(b));
    return Handles().add(HandleKind::Brush, std::move(b));
}

uint16_t MakePen(const LOGPEN& lp, bool stock) {
    auto p = std::make_unique<PenObj>();
    p->lp = lp;
    // A negative width is stored as its magnitude, so -3 becomes 3.
    if (p->lp.lopnWidth.x < 0) p->lp.lopnWidth.x = int16_t(-p->lp.lopnWidth.x);
    if (stock) return AddStock(HandleKind::Pen, std::move(p));
    return Handles().add(HandleKind::Pen, std::move(p));
}

uint16_t MakeStockFont(int height, int weight, BYTE pitchFamily, const char* face) {
    auto f = std::make_unique<FontObj>();
    f->lf.lfHeight = int16_t(height);
    f->lf.lfWeight = int16_t(weight);
    f->lf.lfCharSet = ANSI_CHARSET;
    f->lf.lfPitchAndFamily = pitchFamily;
    // Copies at most LF_FACESIZE - 1 characters and never writes the last byte, so a face name
    // that long needs that byte to be zero already.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    return AddStock(HandleKind::Font, std::move(f));
}
} // namespace

void InitStockObjects() {
    StockTable& t = Stock();
    if (t.made) {
        // A later start of the platform in the same process (another screen,
        // another choice of font size): the stock objects stay, the System
        // fonts take the size the screen's fonts have now.
        for (int i : {SYSTEM_FONT, DEVICE_DEFAULT_FONT})
            if (auto* f = static_cast<FontObj*>(Handles().peek(HandleKind::Font, t.objects[i]))) {
                f->lf.lfHeight = int16_t(SystemFontHeight());
                // Must follow the new height: the handle stays the same, so a face realized
                // earlier under it has to be dropped for the new size to show.
                FontObjectDeleted(t.objects[i]); // its realized face was for the old size
            }
        return;
    }
    // Set before anything is built, so a StockObject call made during the building reads the table
    // as it stands and does not start over.
    t.made = true;
    auto solid = [](COLORREF c) { return MakeBrush(LOGBRUSH{BS_SOLID, c, 0}, true); };
    t.objects[WHITE_BRUSH] = solid(RGB(255, 255, 255));
    t.objects[LTGRAY_BRUSH] = solid(RGB(192, 192, 192));
    t.objects[GRAY_BRUSH] = solid(RGB(128, 128, 128));
    t.objects[DKGRAY_BRUSH] = solid(RGB(64, 64, 64));
    t.objects[BLACK_BRUSH] = solid(RGB(0, 0, 0));
    // The NULL brush and NULL pen are real objects with handles of their own, so selecting one
    // returns the old handle as usual.
    t.objects[NULL_BRUSH] = MakeBrush(LOGBRUSH{BS_NULL, 0, 0}, true);
    t.objects[WHITE_PEN] = MakePen(LOGPEN{PS_SOLID, {1, 0}, RGB(255, 255, 255)}, true);
    t.objects[BLACK_PEN] = MakePen(LOGPEN{PS_SOLID, {1, 0}, RGB(0, 0, 0)}, true);
    t.objects[NULL_PEN] = MakePen(LOGPEN{PS_NULL, {1, 0}, 0}, true);
    t.objects[OEM_FIXED_FONT] = MakeStockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    t.objects[ANSI_FIXED_FONT] = MakeStockFont(13, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    t.objects[ANSI_VAR_FONT] = MakeStockFont(13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "Helv");
    // The System font as large as the screen's fonts are.
    int system = SystemFontHeight();
    t.objects[SYSTEM_FONT] = MakeStockFont(system, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    t.objects[DEVICE_DEFAULT_FONT] =
        MakeStockFont(system, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    t.objects[SYSTEM_FIXED_FONT] =
        MakeStockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    {
        auto p = std::make_unique<PaletteObj>();
        for (int i = 0; i < 20; ++i) {
            Rgb c = kStaticColors[i];
            p->entries.push_back(PALETTEENTRY{c.r, c.g, c.b, 0});
            // The 20 static colours sit at both ends of the system palette: entries 0 to 9 map to
            // slots 0 to 9, and entries 10 to 19 to slots 246 to 255 (236 + 10 = 246). This must
            // agree with InitSystemPalette.
            p->map.push_back(uint8_t(i < 10 ? i : 236 + i));
        }
        // Marked as mapped here because RealizePalette skips stock palettes and would never fill
        // in the map.
        p->mapped = true;
        t.objects[DEFAULT_PALETTE] = AddStock(HandleKind::Palette, std::move(p));
    }
    {
        auto b = std::make_unique<BitmapObj>();
        // A bitmap of one pixel at one bit per pixel. It has no stock index, so its handle is kept
        // apart from the array.
        b->surf = Surface(1, 1, 1, 0);
        t.monoBitmap = AddStock(HandleKind::Bitmap, std::move(b));
    }
}

uint16_t StockObject(int index) {
    // Serves callers that run before InitGdi, with the same order of steps: device format, system
    // palette, stock objects. An InitGdi after that finds the table made and only refreshes the
    // System fonts.
    if (!Stock().made) {
        ReadDeviceFormat();
        InitSystemPalette();
        InitStockObjects();
    }
    if (index < 0 || index >= int(Stock().objects.size())) return 0;
    return Stock().objects[size_t(index)];
}

uint16_t StockMonoBitmap() {
    // Called only to have the stock objects made; the returned handle is not needed.
    StockObject(0);
    return Stock().monoBitmap;
}

// Gives the common base of whatever GDI object the handle names, so counts and the stock flag can
// be read without knowing the kind. Handles of other kinds give null.
static GdiObject* AnyObject(uint16_t h) {
    HandleKind k = Handles().kindOf(h);
    switch (k) {
    case HandleKind::Bitmap:
    case HandleKind::Brush:
    case HandleKind::Pen:
    case HandleKind::Font:
    case HandleKind::Palette:
    case HandleKind::Region: return static_cast<GdiObject*>(Handles().peek(k, h));
    default: return nullptr;
    }
}

bool IsStockObject(uint16_t hobj) {
    GdiObject* o = hobj ? AnyObject(hobj) : nullptr;
    return o && o->stock;
}

// Regions have no field here, since SelectObject passes them to SelectClipRgn instead.
static uint16_t* FieldFor(DcState& st, HandleKind k) {
    switch (k) {
    case HandleKind::Brush: return &st.brush;
    case HandleKind::Pen: return &st.pen;
    case HandleKind::Font: return &st.font;
    case HandleKind::Palette: return &st.palette;
    case HandleKind::Bitmap: return &st.bitmap;
    default: return nullptr;
    }
}

// Puts obj in the field of its kind and moves the selection count along. Unknown handles and kinds
// without a field change nothing. The caller checks whether the selection is allowed, as
// SelectObject does for bitmaps.
void SelectIntoState(DcObj& dc, DcState& st, uint16_t obj) {
    HandleKind k = Handles().kindOf(obj);
    uint16_t* field = FieldFor(st, k);
    GdiObject* o = AnyObject(obj);
    if (!field || !o) return;
    // Selecting the same object again must not touch the count, which stands for one selection per
    // field.
    if (*field == obj) return;
    if (GdiObject* old = AnyObject(*field)) {
        old->selectCount = std::max(0, old->selectCount - 1);
        // selectedIn holds the DC a bitmap is selected into, with 0 for none; SelectObject reads
        // it to keep a bitmap out of a second DC.
        if (k == HandleKind::Bitmap) static_cast<BitmapObj*>(old)->selectedIn = 0;
    }
    *field = obj;
    o->selectCount++;
    if (k == HandleKind::Bitmap) static_cast<BitmapObj*>(o)->selectedIn = dc.self;
}

// Takes back every count held by the DC's current state, so its objects can be deleted again. The
// fields end at 0, so a second call finds nothing to release.
void ReleaseSelections(DcObj& dc) {
    for (uint16_t* f : {&dc.st.brush, &dc.st.pen, &dc.st.font, &dc.st.palette, &dc.st.bitmap}) {
        if (GdiObject* o = AnyObject(*f)) {
            o->selectCount = std::max(0, o->selectCount - 1);
            if (Handles().kindOf(*f) == HandleKind::Bitmap)
                static_cast<BitmapObj*>(o)->selectedIn = 0;
        }
        *f = 0;
    }
}

PaletteObj* SelectedPalette(const DcObj& dc) {
    if (auto* p = static_cast<PaletteObj*>(Handles().peek(HandleKind::Palette, dc.st.palette)))
        return p;
    // The DC's palette handle may be 0 or no longer name a palette; drawing then falls back to the
    // default palette.
    return static_cast<PaletteObj*>(
        Handles().peek(HandleKind::Palette, StockObject(DEFAULT_PALETTE)));
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HGDIOBJ GetStockObject(int index) {
    if (index == 9) return 0; // no stock object has that number
    return StockObject(index);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return MakeBrush(LOGBRUSH{BS_SOLID, color, 0}, false);
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
    if (style < 0 || style > 5) return 0;
    return MakeBrush(LOGBRUSH{BS_HATCHED, color, int16_t(style)}, false);
}

// Copies the pattern into an 8 by 8 tile at once, so later changes to the bitmap do not reach the
// brush. A smaller bitmap repeats: with width 3, column 7 takes source column 1. Of a larger one
// only the top left 8 by 8 pixels are used.
HBRUSH CreatePatternBrush(HBITMAP bmp) {
    BitmapObj* b = FindBitmap(bmp, "CreatePatternBrush");
    if (!b || b->surf.width <= 0 || b->surf.height <= 0) return 0;
    const Surface& s = Pixels(*b);
    auto br = std::make_unique<BrushObj>();
    // The bitmap's handle travels in lbHatch, which is where CreateBrushIndirect looks for it with
    // BS_PATTERN.
    br->lb = LOGBRUSH{BS_PATTERN, 0, int16_t(bmp)};
    br->pattern = Surface(8, 8, s.bpp);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            br->pattern.at(x, y) = s.at(x % s.width, y % s.height);
    return Handles().add(HandleKind::Brush, std::move(br));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return 0;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return MakeBrush(LOGBRUSH{BS_NULL, 0, 0}, false);
    case BS_HATCHED: return CreateHatchBrush(lb->lbHatch, lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(HBITMAP(lb->lbHatch));
    default: return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
    return MakePen(LOGPEN{UINT(style), {int16_t(width), 0}, color}, false);
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) return 0;
    // Only the x part of the width point counts; y is ignored.
    return CreatePen(lp->lopnStyle, lp->lopnWidth.x, lp->lopnColor);
}

// Returns the handle that was selected before, so the caller can put it back, or 0 on failure. For
// a region the result is that of SelectClipRgn.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DcObj* dc = FindDc(hdc, "SelectObject");
    if (!dc) return 0;
    HandleKind k = Handles().kindOf(obj);
    switch (k) {
    case HandleKind::Region: return HGDIOBJ(SelectClipRgn(hdc, obj));
    case HandleKind::Bitmap: {
        BitmapObj* b = FindBitmap(obj, "SelectObject");
        if (!b || dc->kind != DcKind::Memory) return 0;
        // A bitmap may be in one DC at a time. The stock bitmap is exempt, as many memory DCs can
        // hold it at once.
        if (b->selectedIn && b->selectedIn != hdc && !b->stock) return 0;
        break;
    }
    case HandleKind::Brush:
    case HandleKind::Pen:
    case HandleKind::Font: break;
    default:
        // Palettes end up here too and are refused: they go through SelectPalette, which also
        // takes the background flag.
        if (obj) Handles().recordBad("SelectObject", HandleKind::Brush, obj);
        return 0;
    }
    uint16_t* field = FieldFor(dc->st, k);
    // Read before SelectIntoState overwrites the field. The field is not null, since only bitmaps,
    // brushes, pens and fonts get this far.
    uint16_t old = *field;
    SelectIntoState(*dc, dc->st, obj);
    return old;
}

BOOL DeleteObject(HGDIOBJ obj) {
    GdiObject* o = obj ? AnyObject(obj) : nullptr;
    if (!o) {
        if (obj) Handles().recordBad("DeleteObject", HandleKind::Bitmap, obj); // 0 is "none"
        return FALSE;
    }
    // Reports success but keeps the object, so a program that deletes a stock handle does no harm
    // to its other users.
    if (o->stock) return TRUE;
    // Removing a selected object would leave its handle dangling in a DC's state, so it has to be
    // deselected first.
    if (o->selectCount > 0) return FALSE;
    HandleKind k = Handles().kindOf(obj);
    // Drops the realized face while the handle still names this font.
    if (k == HandleKind::Font) FontObjectDeleted(obj);
    return Handles().remove(k, obj, "DeleteObject");
}

BOOL UnrealizeObject(HGDIOBJ obj) {
    HandleKind k = Handles().kindOf(obj);
    if (k == HandleKind::Palette) {
        if (PaletteObj* p = FindPalette(obj, "UnrealizeObject")) {
            // Clearing mapped makes the next realization start without a previous map, so
            // UpdateColors will not translate pixels from the old one.
            if (!p->stock) p->mapped = false;
            return TRUE;
        }
        return FALSE;
    }
    return AnyObject(obj) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ obj, int size, void* buf) {
    GdiObject* o = obj ? AnyObject(obj) : nullptr;
    if (!o) {
        if (obj) Handles().recordBad("GetObject", HandleKind::Bitmap, obj);
        return 0;
    }
    // Without a buffer, returns the size needed; otherwise copies as much as fits and returns the
    // bytes written, which is 0 for a size of zero or less.
    auto copy = [&](const void* src, int n) {
        if (!buf) return n;
        int c = std::min(size, n);
        if (c <= 0) return 0;
        std::memcpy(buf, src, size_t(c));
        return c;
    };
    switch (Handles().kindOf(obj)) {
    case HandleKind::Bitmap: {
        auto* b = static_cast<BitmapObj*>(o);
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = int16_t(b->surf.width);
        bm.bmHeight = int16_t(b->surf.height);
        // Rows are padded to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 = 2 words,
        // or 4 bytes.
        bm.bmWidthBytes = int16_t(((b->surf.width * b->bitsPixel + 15) / 16) * 2);
        bm.bmPlanes = BYTE(b->planes);
        bm.bmBitsPixel = BYTE(b->bitsPixel);
        bm.bmBits = nullptr;
        if (!buf) return int(sizeof(BITMAP));
        // Callers with room for the native struct get it whole; a smaller size means the 14-byte
        // record, cut short if even that does not fit.
        if (size >= int(sizeof(BITMAP))) return copy(&bm, int(sizeof(BITMAP)));
        // The 16-bit record: ten bytes of fields and a four-byte pointer.
        uint8_t rec[14] = {};
        std::memcpy(rec, &bm, 10);
        return copy(rec, 14);
    }
    case HandleKind::Palette: {
        // For a palette the data is only its entry count as a 16-bit word; the colours come from
        // GetPaletteEntries.
        WORD n = WORD(static_cast<PaletteObj*>(o)->entries.size());
        return copy(&n, 2);
    }
    case HandleKind::Brush: return copy(&static_cast<BrushObj*>(o)->lb, int(sizeof(LOGBRUSH)));
    case HandleKind::Pen: return copy(&static_cast<PenObj*>(o)->lp, int(sizeof(LOGPEN)));
    case HandleKind::Font: return copy(&static_cast<FontObj*>(o)->lf, int(sizeof(LOGFONT)));
    default: return 0;
    }
}
