// The clipboard: one opener at a time, the owner and its formats (data given at
// once or rendered on demand through WM_RENDERFORMAT), registered format names,
// the viewer chain, and the bridge to the clipboard of other programs through the
// display backend (we announce what we own; their formats and data are fetched
// when asked for).
//
// Data given to the clipboard becomes the clipboard's: it moves the bytes of a
// memory block into its own (the block freed as they go), keeps a copy of the
// pixels of a bitmap and the entries of a palette and frees the program's
// object at once. The backend serves other programs from the clipboard's
// bytes, lent until they go or change. GetClipboardData hands out an object
// made from that copy, valid until the clipboard is closed or emptied, so that
// nothing the program sees outlives its use of the clipboard. Another program's
// data is fetched straight into a memory block, which is kept and lent as it
// is; TakeClipboardData hands that block over to the caller (a copy when the
// data is ours), so that a paste holds one copy of a picture.
#include "core/blockmem.h"
#include "core/handles.h"
#include "core/limits.h"
#include "gdi/gdi_internal.h"
#include "kernel/kernel_internal.h"
#include "core/backend.h"
#include "user/clipboard/clipboard_internal.h"
#include "user/core/upcalls.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vst::user {

namespace {

// What the clipboard keeps of one format.
struct ClipFormat {
    UINT format = 0;
    bool present = false; // false while the owner renders it on demand
    // A memory block's contents, a large one in pages of its own (given back
    // when it goes, so that one offer after another does not grow the heap).
    std::vector<uint8_t, BlockAllocator<uint8_t>> bytes;
    bool isBitmap = false; // a bitmap's pixels and format
    Surface pixels;
    UINT planes = 1, bitsPixel = 1;
    bool isPalette = false; // a palette's entries
    std::vector<PALETTEENTRY> entries;
    HANDLE kept = 0; // an object that could not be copied (kept as given)
    HANDLE lent = 0; // what GetClipboardData handed out while open
};

ClipFormat Blank(UINT format) {
    ClipFormat f;
    f.format = format;
    return f;
}

struct ClipState {
    bool open = false;
    HWND opener = 0;
    HWND owner = 0;
    bool ours = false;          // the contents are ours (set by a program of this platform)
    bool changed = false;       // changed since the clipboard was opened
    bool lentToBackend = false; // the backend serves from a format's bytes (clipboardAnswerLent)
    std::vector<ClipFormat> formats;
    HWND viewer = 0;
    int rendering = 0;              // inside WM_RENDERFORMAT: SetClipboardData is allowed
    std::vector<std::string> names; // registered formats from 0xC000
};

ClipState& C() {
    static ClipState s;
    return s;
}

bool IsGdiHandle(HANDLE h) {
    switch (HandleSpace::Get().kindOf(h)) {
    case HandleKind::Bitmap:
    case HandleKind::Palette:
    case HandleKind::Brush:
    case HandleKind::Pen:
    case HandleKind::Font:
    case HandleKind::Region: return true;
    default: return false;
    }
}

void FreeHandle(HANDLE h) {
    if (!h) return;
    if (IsGdiHandle(h)) {
        if (!gdi::IsStockObject(h)) DeleteObject(h);
    } else if (HandleSpace::Get().peek(HandleKind::Global, h)) {
        GlobalFree(h);
    }
}

// Takes the program's data into the entry (and frees the program's object).
void TakeData(ClipFormat& f, HANDLE h) {
    f = Blank(f.format);
    f.present = true;
    HandleSpace& hs = HandleSpace::Get();
    if (hs.peek(HandleKind::Global, h)) {
        DWORD n = GlobalSize(h);
        // Moved over a piece at a time, the program's block shrinking as the
        // copy grows: a large picture is never held twice here.
        bool moved = false;
        try {
            f.bytes.resize(n);
            moved = kernel::MoveGlobalInto(uint16_t(h), f.bytes.data());
        } catch (const std::bad_alloc&) {
        }
        if (moved) return;
        f.bytes.clear();
        if (const void* p = GlobalLock(h)) {
            f.bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
            GlobalUnlock(h);
        }
        if (GlobalFree(h)) {
            f.bytes.clear();
            f.kept = h; // still locked by the program: kept as it is
        }
        return;
    }
    if (hs.peek(HandleKind::Bitmap, h)) {
        BITMAP bm{};
        Surface* surf = gdi::BitmapSurface(h);
        if (surf && GetObject(h, sizeof bm, &bm)) {
            f.isBitmap = true;
            f.pixels = *surf;
            f.planes = bm.bmPlanes;
            f.bitsPixel = bm.bmBitsPixel;
            if (DeleteObject(h)) return;
            f.isBitmap = false; // selected into a DC: kept as it is
        }
        f.kept = h;
        return;
    }
    if (hs.peek(HandleKind::Palette, h) && !gdi::IsStockObject(h)) {
        WORD n = 0;
        if (GetObject(h, sizeof n, &n) == int(sizeof n)) {
            f.isPalette = true;
            f.entries.resize(n);
            if (n) GetPaletteEntries(h, 0, n, f.entries.data());
            if (DeleteObject(h)) return;
            f.isPalette = false;
        }
        f.kept = h;
        return;
    }
    f.kept = h;
}

// An object made from the entry, lent until the clipboard closes.
HANDLE Lend(ClipFormat& f) {
    if (!f.present) return 0;
    if (f.kept) return f.kept;
    if (f.lent) return f.lent;
    if (f.isBitmap) {
        HBITMAP h = CreateBitmap(f.pixels.width, f.pixels.height, f.planes, f.bitsPixel, nullptr);
        Surface* s = h ? gdi::BitmapSurface(h) : nullptr;
        if (s && s->width == f.pixels.width && s->height == f.pixels.height &&
            s->bpp == f.pixels.bpp)
            s->pixels = f.pixels.pixels;
        f.lent = h;
    } else if (f.isPalette) {
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + f.entries.size() * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = WORD(f.entries.size());
        std::copy(f.entries.begin(), f.entries.end(), lp->palPalEntry);
        f.lent = CreatePalette(lp);
    } else {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(std::max<size_t>(f.bytes.size(), 1)));
        if (h && !f.bytes.empty()) {
            if (void* p = GlobalLock(h)) {
                std::memcpy(p, f.bytes.data(), f.bytes.size());
                GlobalUnlock(h);
            }
        }
        f.lent = h;
    }
    return f.lent;
}

// The bytes of a memory-block format (empty for a bitmap or a palette).
std::vector<uint8_t> BlockBytes(const ClipFormat& f) {
    if (f.isBitmap || f.isPalette) return {};
    if (!f.kept) return std::vector<uint8_t>(f.bytes.begin(), f.bytes.end());
    std::vector<uint8_t> bytes;
    if (IsGdiHandle(f.kept)) return bytes;
    DWORD n = GlobalSize(f.kept);
    if (const void* p = GlobalLock(f.kept)) {
        bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        GlobalUnlock(f.kept);
    }
    return bytes;
}

void ReturnLent() {
    for (ClipFormat& f : C().formats) {
        FreeHandle(f.lent);
        f.lent = 0;
    }
}

ClipFormat* Find(UINT format) {
    for (ClipFormat& f : C().formats)
        if (f.format == format) return &f;
    return nullptr;
}

// Takes back what the backend serves from the clipboard's bytes, before they
// go or change.
void Unlend() {
    if (!C().lentToBackend) return;
    C().lentToBackend = false;
    if (display::HasBackend()) display::CurrentBackend().clipboardUnlend();
}

void DropContents() {
    Unlend();
    for (ClipFormat& f : C().formats) {
        FreeHandle(f.lent);
        FreeHandle(f.kept);
    }
    C().formats.clear();
}

std::vector<uint16_t> ForeignFormats() {
    if (!display::HasBackend()) return {};
    return display::CurrentBackend().clipboardForeignFormats();
}

// Another program's data of a memory format, fetched into a fresh block that is
// the caller's; 0 when there is none to be had.
HGLOBAL FetchForeign(UINT format) {
    if (C().ours || !display::HasBackend()) return 0;
    if (format == CF_BITMAP || format == CF_PALETTE || format == CF_DSPBITMAP) return 0;
    std::vector<uint16_t> foreign = ForeignFormats();
    if (std::find(foreign.begin(), foreign.end(), format) == foreign.end()) return 0;
    HGLOBAL h = 0;
    auto drop = [&] {
        if (!h) return;
        GlobalUnlock(h);
        GlobalFree(h);
        h = 0;
    };
    bool ok = display::CurrentBackend().clipboardFetchInto(
        uint16_t(format), [&](size_t bytes) -> uint8_t* {
            drop(); // a first form that could not be read
            if (bytes == 0 || bytes > limits::kMaxBlockBytes) return nullptr;
            h = GlobalAlloc(GMEM_MOVEABLE, DWORD(bytes));
            return h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
        });
    if (!ok) {
        drop();
        return 0;
    }
    if (h) GlobalUnlock(h);
    return h;
}

// The formats that the clipboard holds as a whole: ours, or another program's.
std::vector<UINT> AllFormats() {
    std::vector<UINT> out;
    if (C().ours) {
        for (const ClipFormat& f : C().formats)
            out.push_back(f.format);
    } else {
        // In the order the other program offers them; a copy already fetched
        // keeps its place.
        for (uint16_t f : ForeignFormats())
            out.push_back(f);
        for (const ClipFormat& f : C().formats)
            if (std::find(out.begin(), out.end(), f.format) == out.end()) out.push_back(f.format);
    }
    return out;
}

void NotifyViewers() {
    HWND v = C().viewer;
    if (v && IsWindow(v)) SendMessage(v, WM_DRAWCLIPBOARD, 0, 0);
}

void Announce() {
    if (!display::HasBackend()) return;
    std::vector<uint16_t> fmts;
    for (const ClipFormat& f : C().formats)
        fmts.push_back(uint16_t(f.format));
    if (fmts.empty())
        display::CurrentBackend().clipboardDisown();
    else
        display::CurrentBackend().clipboardOwn(fmts);
}

// Asks the owner to render a delayed format; false when it is still not there.
bool Render(UINT format) {
    ClipFormat* f = Find(format);
    if (!f) return false;
    if (f->present) return true;
    HWND owner = C().owner;
    if (!owner || !IsWindow(owner)) return false;
    ++C().rendering;
    SendMessage(owner, WM_RENDERFORMAT, WPARAM(format), 0);
    --C().rendering;
    f = Find(format);
    return f && f->present;
}

} // namespace

void InitClipboard() {
    C() = ClipState{};
    Upcalls& up = UpperParts();
    up.clipboardOwnerDestroying = ClipboardOwnerDestroying;
    up.clipboardWindowGone = ClipboardWindowDestroyed;
    up.clipboardEvent = ClipboardEvent;
}

void ClipboardWindowDestroyed(HWND hwnd) {
    ClipState& s = C();
    if (s.open && s.opener == hwnd) {
        s.open = false;
        s.opener = 0;
        ReturnLent();
    }
    if (s.owner == hwnd) {
        // The data stays; what was offered but never rendered can no longer be made.
        s.owner = 0;
        size_t before = s.formats.size();
        s.formats.erase(std::remove_if(s.formats.begin(), s.formats.end(),
                                       [](const ClipFormat& f) { return !f.present; }),
                        s.formats.end());
        if (s.ours && s.formats.size() != before) Announce();
    }
    if (s.viewer == hwnd) s.viewer = 0;
}

void RenderAllBeforeLoss(HWND hwnd) {
    ClipState& s = C();
    if (!hwnd || s.owner != hwnd || !s.ours || !IsWindow(hwnd)) return;
    bool delayed = std::any_of(s.formats.begin(), s.formats.end(),
                               [](const ClipFormat& f) { return !f.present; });
    if (delayed) SendMessage(hwnd, WM_RENDERALLFORMATS, 0, 0);
}

void PersistClipboard() {
    ClipState& s = C();
    if (!s.ours || !display::HasBackend()) return;
    ClipFormat* f = Find(CF_DIB);
    if (!f || !f->present) return;
    std::vector<uint8_t> bytes = BlockBytes(*f);
    if (!bytes.empty()) display::CurrentBackend().clipboardPersist(bytes);
}

void HandleClipboardRequest(uint16_t format, uint32_t requestId) {
    if (!display::HasBackend()) return;
    display::Backend& backend = display::CurrentBackend();
    const ClipFormat* f = C().ours && Render(format) ? Find(format) : nullptr;
    // The bytes are read where they lie; the backend copies what it serves from.
    if (!f || f->isBitmap || f->isPalette || (f->kept && IsGdiHandle(f->kept)))
        return backend.clipboardAnswerBytes(requestId, nullptr, 0);
    if (!f->kept) {
        // Served from the clipboard's own copy while it lasts (SetClipboardData
        // and emptying take it back first).
        C().lentToBackend = true;
        return backend.clipboardAnswerLent(requestId, f->bytes.data(), f->bytes.size());
    }
    const void* p = GlobalLock(f->kept);
    backend.clipboardAnswerBytes(requestId, static_cast<const uint8_t*>(p),
                                 p ? size_t(GlobalSize(f->kept)) : 0);
    if (p) GlobalUnlock(f->kept);
}

void HandleClipboardLost() {
    ClipState& s = C();
    HWND owner = s.owner;
    s.ours = false;
    s.owner = 0;
    if (owner && IsWindow(owner)) SendMessage(owner, WM_DESTROYCLIPBOARD, 0, 0);
    DropContents();
    NotifyViewers();
}

void HandleClipboardChanged() {
    ClipState& s = C();
    if (s.ours) return;
    DropContents(); // copies fetched from the old contents
    NotifyViewers();
}

// ---- What the window manager and start-up tell the clipboard ----------------------

void ClipboardEvent(const display::Event& ev) {
    switch (ev.type) {
    case display::EventType::ClipboardRequest:
        HandleClipboardRequest(ev.format, ev.requestId);
        break;
    case display::EventType::ClipboardLost: HandleClipboardLost(); break;
    case display::EventType::ClipboardChanged: HandleClipboardChanged(); break;
    default: break;
    }
}

void ClipboardOwnerDestroying(HWND hwnd) {
    RenderAllBeforeLoss(hwnd);
}

void ClipboardProgramEnding() {
    RenderAllBeforeLoss(GetClipboardOwner());
    PersistClipboard();
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

BOOL OpenClipboard(HWND hwnd) {
    ClipState& s = C();
    if (s.open && s.opener != hwnd) return FALSE;
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    s.open = true;
    s.opener = hwnd;
    s.changed = false;
    return TRUE;
}

BOOL CloseClipboard(void) {
    ClipState& s = C();
    if (!s.open) return FALSE;
    s.open = false;
    s.opener = 0;
    ReturnLent();
    if (s.changed) {
        s.changed = false;
        if (s.ours) Announce();
        NotifyViewers();
    }
    return TRUE;
}

BOOL EmptyClipboard(void) {
    ClipState& s = C();
    if (!s.open) return FALSE;
    HWND old = s.owner;
    if (old && IsWindow(old)) SendMessage(old, WM_DESTROYCLIPBOARD, 0, 0);
    DropContents();
    s.owner = s.opener;
    s.ours = true;
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipState& s = C();
    if (!s.open && !s.rendering) return 0;
    if (!format) return 0;
    if (!s.ours) {
        // Setting data without emptying first: the contents become ours.
        DropContents();
        s.ours = true;
        if (s.open) s.owner = s.opener;
    }
    ClipFormat* f = Find(format);
    if (!f) {
        s.formats.push_back(Blank(format));
        f = &s.formats.back();
    }
    Unlend();
    FreeHandle(f->lent);
    FreeHandle(f->kept);
    if (data)
        TakeData(*f, data);
    else
        *f = Blank(format);
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    ClipState& s = C();
    if (!s.open) return 0;
    if (ClipFormat* f = Find(format)) {
        if (f->present || (s.ours && Render(format))) return Lend(*Find(format));
    }
    // Another program's data: fetched into a block the clipboard keeps and lends.
    HGLOBAL h = FetchForeign(format);
    if (!h) return 0;
    ClipFormat f = Blank(format);
    f.present = true;
    f.kept = h;
    s.formats.push_back(std::move(f));
    return Lend(s.formats.back());
}

HGLOBAL TakeClipboardData(UINT format) {
    ClipState& s = C();
    if (!s.open) return 0;
    if (!s.ours) {
        // Another program's: the block fetched for it is handed over (fetched now
        // when there is none yet); the clipboard fetches it again when next asked.
        auto it = std::find_if(s.formats.begin(), s.formats.end(), [&](const ClipFormat& f) {
            return f.format == format && f.kept && !IsGdiHandle(f.kept) && !f.lent;
        });
        if (it != s.formats.end()) {
            HGLOBAL h = it->kept;
            s.formats.erase(it);
            return h;
        }
        if (!Find(format)) return FetchForeign(format);
    }
    // Ours: a copy of the block.
    HANDLE h = GetClipboardData(format);
    if (!h || IsGdiHandle(h)) return 0;
    DWORD n = GlobalSize(h);
    HGLOBAL copy = n ? GlobalAlloc(GMEM_MOVEABLE, n) : 0;
    const void* src = copy ? GlobalLock(h) : nullptr;
    void* dst = src ? GlobalLock(copy) : nullptr;
    if (dst) std::memcpy(dst, src, n);
    if (dst) GlobalUnlock(copy);
    if (src) GlobalUnlock(h);
    if (!dst && copy) {
        GlobalFree(copy);
        copy = 0;
    }
    return copy;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    std::vector<UINT> all = AllFormats();
    return std::find(all.begin(), all.end(), format) != all.end();
}

HWND GetClipboardOwner(void) {
    HWND o = C().owner;
    return (o && IsWindow(o)) ? o : HWND(0);
}

HWND GetOpenClipboardWindow(void) {
    return C().open ? C().opener : HWND(0);
}

UINT EnumClipboardFormats(UINT format) {
    if (!C().open) return 0;
    std::vector<UINT> all = AllFormats();
    if (format == 0) return all.empty() ? 0 : all.front();
    auto it = std::find(all.begin(), all.end(), format);
    if (it == all.end() || it + 1 == all.end()) return 0;
    return *(it + 1);
}

int CountClipboardFormats(void) {
    return int(AllFormats().size());
}

UINT RegisterClipboardFormat(LPCSTR name) {
    if (!name || !*name) return 0;
    auto& names = C().names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (kernel::EqualNoCase(names[i], name)) return UINT(0xC000 + i);
    }
    if (names.size() >= 0x3FFF) return 0;
    names.push_back(name);
    return UINT(0xC000 + names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR buf, int size) {
    auto& names = C().names;
    if (format < 0xC000 || size_t(format - 0xC000) >= names.size() || !buf || size <= 0) return 0;
    return kernel::CopyToBuffer(names[format - 0xC000], buf, size);
}

HWND SetClipboardViewer(HWND hwnd) {
    HWND prev = C().viewer;
    C().viewer = hwnd;
    if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_DRAWCLIPBOARD, 0, 0);
    return prev;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
    ClipState& s = C();
    if (s.viewer == remove) {
        s.viewer = next;
        return TRUE;
    }
    if (s.viewer && IsWindow(s.viewer))
        SendMessage(s.viewer, WM_CHANGECBCHAIN, remove, MAKELPARAM(next, 0));
    return TRUE;
}
