// Cursors and icons: the standard cursors of the backend, cursors and icons
// from the program's resources, the platform-drawn stock icons, SetCursor,
// ShowCursor's display count, the cursor position and DrawIcon.
#include "gdi/gdi_internal.h"
#include "kernel/resources.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <map>
#include <string>
#include <strings.h>

namespace vst::user {

namespace {

// Turns stock ids and resource data into cursor and icon objects, and puts them on the screen.
// LoadCursor and LoadIcon build a key, look in the Loaded cache, and otherwise create an object,
// add it to the handle space and remember its handle. SetCursor and ShowCursor change the window
// manager's state first and then call ApplyCursor, which passes the result to the backend. Icons
// are brought to one form, 32 by 32 colours with a one-bit mask, which the drawing routines and
// IconMaskRects read.
struct CursorObj : HandleObject {
    display::CursorId id = 0;
    bool shared = true; // stock and resource cursors stay loaded
};

struct IconObj : HandleObject {
    Surface rgb{32, 32, 24};
    // Pixel (x, y) is bit 0x80 >> (x % 8) of byte y * 4 + x / 8; for (10, 2) that is bit 0x20 of
    // byte 9.
    std::vector<uint8_t> andMask; // rows of 4 bytes, 1 = transparent
    bool shared = true;
};

// Maps a Key string to the handle made for it, so that loading the same thing again returns the
// same handle.
std::map<std::string, HANDLE>& Loaded() {
    static std::map<std::string, HANDLE> m;
    return m;
}

// The kind keeps a cursor and an icon of the same number apart, and upper-casing makes names match
// in any case. Stock cursor 32512 becomes "cursor:0:#32512". The integer test must come before the
// loop, since such a name is not a readable pointer.
std::string Key(const char* kind, HINSTANCE inst, LPCSTR name) {
    std::string k = kind;
    k += ':' + std::to_string(inst) + ':';
    if (IS_INTRESOURCE(name))
        k += "#" + std::to_string(uintptr_t(name));
    else
        for (const char* p = name; *p; ++p)
            k += char(std::toupper((unsigned char)*p));
    return k;
}

// Reads byte by byte, so resource data needs no alignment and the host's byte order does not
// matter.
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// ---- Stock icons, drawn by the platform ------------------------------------------

struct Glyph {
    // Ten characters to a row, 'X' for ink; DrawStock reads exactly that many, so a shorter string
    // would be overrun.
    const char* rows[12];
};

void DrawStock(IconObj& ic, int which) {
    Surface& s = ic.rgb;
    // Everything starts transparent; set() clears a pixel's mask bit as it colours it, so only
    // what is drawn shows.
    ic.andMask.assign(32 * 4, 0xFF);
    auto set = [&](int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
        s.at(x, y) = PackRgb(c);
        ic.andMask[size_t(y * 4 + x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
    };
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    if (which == 32512) { // the application: a small window
        for (int y = 4; y < 28; ++y)
            for (int x = 2; x < 30; ++x) {
                bool edge = x == 2 || x == 29 || y == 4 || y == 27 || y == 9;
                set(x, y, edge ? black : (y < 9 ? Rgb{0, 0, 128} : white));
            }
        return;
    }
    Rgb disc = which == 32513 ? Rgb{255, 0, 0} : which == 32515 ? Rgb{255, 255, 0} : white;
    Rgb ink = which == 32513 ? white : which == 32516 ? Rgb{0, 0, 255} : black;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Coordinates are doubled because the centre lies between pixels 15 and 16. The limit
            // 30 is thus a radius of 15, with a black ring from 27 outwards: (1, 16) gives 29² +
            // 1² = 842, inside 729 to 900, so it is black, while (0, 16) gives 962 and stays
            // transparent.
            int dx = 2 * x - 31, dy = 2 * y - 31;
            int d = dx * dx + dy * dy;
            if (d <= 30 * 30) set(x, y, d >= 27 * 27 ? black : disc);
        }
    static const Glyph hand = {{"X........X", ".X......X.", "..X....X..", "...X..X...",
                                "....XX....", "....XX....", "...X..X...", "..X....X..",
                                ".X......X.", "X........X", "..........", ".........."}};
    static const Glyph question = {{"..XXXXXX..", ".XX....XX.", ".......XX.", "......XX..",
                                    "....XX....", "....XX....", "....XX....", "..........",
                                    "....XX....", "....XX....", "..........", ".........."}};
    static const Glyph bang = {{"....XX....", "....XX....", "....XX....", "....XX....",
                                "....XX....", "....XX....", "....XX....", "..........",
                                "....XX....", "....XX....", "..........", ".........."}};
    static const Glyph info = {{"....XX....", "....XX....", "..........", "...XXX....",
                                "....XX....", "....XX....", "....XX....", "....XX....",
                                "...XXXX...", "..........", "..........", ".........."}};
    const Glyph& g = which == 32513   ? hand
                     : which == 32514 ? question
                     : which == 32515 ? bang
                                      : info;
    // Each 'X' becomes a 2 by 2 block, so the glyph covers x 6 to 25 and y 5 to 28, within the
    // icon.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 10; ++c)
            if (g.rows[r][c] == 'X')
                for (int k = 0; k < 4; ++k)
                    set(6 + c * 2 + (k & 1), 5 + r * 2 + (k >> 1), ink);
}

display::StdCursor StdFor(uintptr_t id) {
    switch (id) {
    case 32513: return display::StdCursor::IBeam;
    case 32514: return display::StdCursor::Wait;
    case 32515: return display::StdCursor::Cross;
    case 32640: return display::StdCursor::SizeAll;
    case 32642: return display::StdCursor::SizeNWSE;
    case 32643: return display::StdCursor::SizeNESW;
    case 32644: return display::StdCursor::SizeWE;
    case 32645: return display::StdCursor::SizeNS;
    // These ids share the arrow with the default; LoadCursor lets them through, so they need a
    // shape.
    case 32512:
    case 32516:
    case 32641:
    default: return display::StdCursor::Arrow;
    }
}

CursorObj* CursorOf(HCURSOR h) {
    return static_cast<CursorObj*>(HandleSpace::Get().peek(HandleKind::Cursor, h));
}

} // namespace

// The object belongs to the handle space and the pointer is only borrowed; callers test it for
// null.
const IconObj* IconOfHandle(HICON h) {
    return static_cast<IconObj*>(HandleSpace::Get().peek(HandleKind::Icon, h));
}

// Sends id 0 when the display count is below zero or no valid cursor is set. It has to run after
// each change to either of them.
void ApplyCursor() {
    if (!display::HasBackend()) return;
    display::CursorId id = 0;
    if (WindowManager().cursorCount >= 0)
        if (CursorObj* c = CursorOf(WindowManager().cursor)) id = c->id;
    display::CurrentBackend().setCursor(id);
}

// Paints straight into the window's backing surface, with p in that surface's coordinates.
// SettleAheadOver comes before the first pixel changes and AddDamage after the last, both for the
// full 32 by 32 square even where the clip leaves pixels out.
void DrawIconAt(Window* top, Point p, HICON icon, const Region& clip) {
    const IconObj* ic = IconOfHandle(icon);
    if (!ic || !top) return;
    int bpp = top->backing.bpp;
    SettleAheadOver(top, Rect{p.x, p.y, p.x + 32, p.y + 32});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (ic->andMask[size_t(y * 4 + x / 8)] & (0x80 >> (x % 8))) continue;
            int tx = p.x + x, ty = p.y + y;
            // The bounds test guards the write below, as an icon may hang over the edge of the
            // surface.
            if (!top->backing.inside(tx, ty) || !clip.contains(tx, ty)) continue;
            Rgb c = UnpackRgb(ic->rgb.at(x, y));
            top->backing.at(tx, ty) = gdi::ColorToPixel(0, RGB(c.r, c.g, c.b), bpp);
        }
    AddDamage(top, Rect{p.x, p.y, p.x + 32, p.y + 32});
}

// Gives the opaque part of the icon as rectangles one pixel high, one for each unbroken run in a
// row. A row opaque from x 2 to 29 yields a single rectangle from p.x + 2 to p.x + 30, the right
// edge exclusive.
std::vector<Rect> IconMaskRects(HICON icon, Point p) {
    std::vector<Rect> out;
    const IconObj* ic = IconOfHandle(icon);
    if (!ic) return out;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32;) {
            auto clear = [&](int i) {
                return (ic->andMask[size_t(y * 4 + i / 8)] & (0x80 >> (i % 8))) != 0;
            };
            if (clear(x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < 32 && !clear(end))
                ++end;
            out.push_back(Rect{p.x + x, p.y + y, p.x + end, p.y + y + 1});
            x = end;
        }
    return out;
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
    if (!name) return 0;
    std::string key = Key("cursor", IS_INTRESOURCE(name) && !inst ? 0 : inst, name);
    auto it = Loaded().find(key);
    // A cached handle counts only while it still names a cursor; otherwise a new one is made and
    // replaces the entry.
    if (it != Loaded().end() && CursorOf(it->second)) return it->second;
    auto obj = std::make_unique<CursorObj>();
    if (!inst) {
        if (!IS_INTRESOURCE(name)) return 0;
        uintptr_t id = uintptr_t(name);
        // Accepts 32512 to 32516 and 32640 to 32645; 32517 or 32646 is refused before StdFor could
        // turn it into an arrow.
        if (id < 32512 || (id > 32516 && (id < 32640 || id > 32645))) return 0;
        obj->id = display::CurrentBackend().standardCursor(StdFor(id));
    } else {
        const VstResource* r = kernel::FindResourceEntry(name, RT_CURSOR);
        if (!r || r->size < 8) return 0;
        display::CursorImage img;
        img.width = Le16(r->data);
        img.height = Le16(r->data + 2);
        img.hotX = Le16(r->data + 4);
        img.hotY = Le16(r->data + 6);
        // Mask rows are padded to whole bytes. A 32 by 32 cursor has 4 bytes a row and 128 a mask,
        // so with the 8-byte header and two masks the resource needs at least 264 bytes.
        size_t row = size_t(img.width + 7) / 8, mask = row * size_t(img.height);
        if (img.width <= 0 || img.height <= 0 || img.width > 256 || img.height > 256 ||
            r->size < 8 + 2 * mask)
            return 0;
        img.andMask.assign(r->data + 8, r->data + 8 + mask);
        img.xorMask.assign(r->data + 8 + mask, r->data + 8 + 2 * mask);
        obj->id = display::CurrentBackend().defineCursor(img);
    }
    HCURSOR h = HandleSpace::Get().add(HandleKind::Cursor, std::move(obj));
    // A failed add is not remembered, so a later call tries again.
    if (h) Loaded()[key] = h;
    return h;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = WindowManager().cursor;
    // Handle 0 is accepted and leaves no cursor showing; an invalid handle changes nothing and
    // returns the current one.
    if (cursor && !HandleSpace::Get().find(HandleKind::Cursor, cursor, "SetCursor")) return old;
    WindowManager().cursor = cursor;
    ApplyCursor();
    return old;
}

HCURSOR GetCursor(void) {
    return WindowManager().cursor;
}

// Hides and shows are counted: from 0, two hides give -2, and one show then gives -1, which is
// still hidden.
int ShowCursor(BOOL show) {
    WindowManager().cursorCount += show ? 1 : -1;
    ApplyCursor();
    return WindowManager().cursorCount;
}

void GetCursorPos(POINT* pt) {
    if (!pt) return;
    pt->x = int16_t(WindowManager().cursorPos.x);
    pt->y = int16_t(WindowManager().cursorPos.y);
}

void SetCursorPos(int x, int y) {
    // The inner max keeps the upper bound from falling below 0 on an empty screen, which
    // std::clamp does not allow. On a screen 640 wide, x = 700 becomes 639.
    x = std::clamp(x, 0, std::max(0, WindowManager().screen.width - 1));
    y = std::clamp(y, 0, std::max(0, WindowManager().screen.height - 1));
    WindowManager().cursorPos = Point{x, y};
}

// Only reports whether the handle is a cursor, so handles held in Loaded stay usable.
BOOL DestroyCursor(HCURSOR cursor) {
    // Stock and resource cursors are shared and stay loaded.
    return HandleSpace::Get().find(HandleKind::Cursor, cursor, "DestroyCursor") != nullptr;
}

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
    if (!name) return 0;
    std::string key = Key("icon", IS_INTRESOURCE(name) && !inst ? 0 : inst, name);
    auto it = Loaded().find(key);
    if (it != Loaded().end() && IconOfHandle(it->second)) return it->second;
    auto obj = std::make_unique<IconObj>();
    if (!inst) {
        if (!IS_INTRESOURCE(name)) return 0;
        uintptr_t id = uintptr_t(name);
        if (id < 32512 || id > 32516) return 0;
        DrawStock(*obj, int(id));
    } else {
        const VstResource* r = kernel::FindResourceEntry(name, RT_ICON);
        if (!r || r->size < 6) return 0;
        int w = Le16(r->data), h = Le16(r->data + 2);
        if (w <= 0 || h <= 0 || w > 256 || h > 256) return 0;
        // Mask rows take one bit a pixel and colour rows four, both padded to whole bytes. At 32
        // by 32 that is 4 and 16 bytes a row, so the resource needs 6 + 128 + 512 = 646 bytes.
        size_t maskRow = size_t(w + 7) / 8, pixRow = size_t(w + 1) / 2;
        if (r->size < 6 + maskRow * size_t(h) + pixRow * size_t(h)) return 0;
        const uint8_t* mask = r->data + 6;
        const uint8_t* pix = mask + maskRow * size_t(h);
        obj->andMask.assign(32 * 4, 0xFF);
        // Nothing is scaled: a larger icon is cut to its top left 32 by 32 pixels, and a smaller
        // one leaves the rest transparent.
        for (int y = 0; y < 32 && y < h; ++y)
            for (int x = 0; x < 32 && x < w; ++x) {
                bool transparent = mask[size_t(y) * maskRow + size_t(x / 8)] & (0x80 >> (x % 8));
                uint8_t b = pix[size_t(y) * pixRow + size_t(x / 2)];
                // The even pixel is in the high half of the byte: 0x3C gives colour 3, then 12.
                int idx = (x & 1) ? (b & 15) : (b >> 4);
                obj->rgb.at(x, y) = PackRgb(kVga16[idx]);
                if (!transparent)
                    obj->andMask[size_t(y * 4 + x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
            }
    }
    HICON h = HandleSpace::Get().add(HandleKind::Icon, std::move(obj));
    if (h) Loaded()[key] = h;
    return h;
}

// Draws through a device context, where DrawIconAt writes to a window's surface; a null context or
// a bad icon gives FALSE.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    const IconObj* ic =
        static_cast<const IconObj*>(HandleSpace::Get().find(HandleKind::Icon, icon, "DrawIcon"));
    if (!ic || !hdc) return FALSE;
    gdi::DrawMaskedImage(hdc, x, y, ic->rgb, &ic->andMask);
    return TRUE;
}

// Frees nothing, as with DestroyCursor: LoadIcon may hand the same handle to several callers.
BOOL DestroyIcon(HICON icon) {
    return HandleSpace::Get().find(HandleKind::Icon, icon, "DestroyIcon") != nullptr;
}
