// Logical palettes and the system palette of a palette device: creation, entry
// access, selection, realization in the foreground and background (with the
// count of changed system entries and the palette-changed hook), UpdateColors
// and the system palette's static colours.
#include "gdi/gdi_private.h"
#include <algorithm>

namespace vst::gdi {

namespace {
// Keeps one 256-entry system palette for the process and maps logical palettes onto it. Each slot
// is free, static, owned by a realized colour that others may share, or reserved for an entry that
// may be animated. RealizePalette assigns slots and records both the old and new map in the
// logical palette; UpdateColors then uses those maps to translate pixels already drawn, and
// AnimatePalette recolours reserved slots in place. InitSystemPalette has to run first, because
// the static slots it sets are what the nearest-colour search can always fall back on.
enum SlotState : uint8_t { SlotFree = 0, SlotStatic = 1, SlotOwned = 2, SlotReserved = 3 };
struct SystemPaletteState {
    std::vector<Rgb> colors = std::vector<Rgb>(256);
    // The colours as they were before the last realization that changed any; UpdateColors reads it
    // to learn what a pixel value used to show.
    std::vector<Rgb> previous = std::vector<Rgb>(256);
    std::vector<uint8_t> state = std::vector<uint8_t>(256, SlotFree);
    std::function<void(uint16_t)> hook;
};
SystemPaletteState& Sys() {
    static SystemPaletteState s;
    return s;
}
// Squared distance in RGB, at most 3 * 255 * 255 = 195075, so a starting best of 1 << 30 loses to
// any real colour.
inline int Dist(Rgb a, Rgb b) {
    int dr = int(a.r) - b.r, dg = int(a.g) - b.g, db = int(a.b) - b.b;
    return dr * dr + dg * dg + db * db;
}
void Publish() {
    // On a device without a palette, or before a backend exists, the table changes only in memory.
    if (Device().palette && display::HasBackend())
        display::CurrentBackend().setSystemPalette(Sys().colors);
}
} // namespace

std::vector<Rgb>& SysColors() {
    return Sys().colors;
}

void InitSystemPalette() {
    SystemPaletteState& s = Sys();
    std::fill(s.colors.begin(), s.colors.end(), Rgb{});
    std::fill(s.state.begin(), s.state.end(), uint8_t(SlotFree));
    for (int i = 0; i < 10; ++i) {
        s.colors[size_t(i)] = kStaticColors[i];
        // The second ten static colours fill the top of the table, slots 246 to 255, leaving 10 to
        // 245 for realized palettes.
        s.colors[size_t(246 + i)] = kStaticColors[10 + i];
        s.state[size_t(i)] = s.state[size_t(246 + i)] = SlotStatic;
    }
    // With both tables equal, UpdateColors sees no colour as changed until a realization changes
    // one.
    s.previous = s.colors;
    Publish();
}

const std::vector<Rgb>& SystemPalette() {
    return Sys().colors;
}

void SetPaletteChangedHook(std::function<void(uint16_t)> hook) {
    Sys().hook = std::move(hook);
}

// Maps a logical palette onto the system palette. Foreground realizations may take
// every non-static entry; background ones only the entries nobody holds.
static UINT Realize(PaletteObj& pal, bool foreground) {
    SystemPaletteState& s = Sys();
    std::vector<Rgb> before = s.colors;
    // Frees the slots but keeps their colours, so realizing the same palette again can find its
    // old slots and report few or no changes.
    if (foreground)
        for (uint8_t& st : s.state)
            if (st == SlotOwned || st == SlotReserved) st = SlotFree;
    // Saved before the new map is written, since UpdateColors needs both. A palette that was not
    // mapped gets an empty one.
    pal.prevMap = pal.mapped ? pal.map : std::vector<uint8_t>{};
    pal.map.assign(pal.entries.size(), 0);
    for (size_t i = 0; i < pal.entries.size(); ++i) {
        const PALETTEENTRY& e = pal.entries[i];
        Rgb c{e.peRed, e.peGreen, e.peBlue};
        // An explicit entry names a system slot rather than a colour: its peRed is used as the
        // index and no slot is claimed.
        if (e.peFlags & PC_EXPLICIT) {
            pal.map[i] = uint8_t(e.peRed);
            continue;
        }
        // Such entries want a slot of their own, so they skip the search for a colour already
        // present.
        bool own = (e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) != 0;
        int found = -1;
        if (!own)
            for (int j = 0; j < 256 && found < 0; ++j)
                if ((s.state[size_t(j)] == SlotStatic || s.state[size_t(j)] == SlotOwned) &&
                    s.colors[size_t(j)] == c)
                    found = j;
        if (found < 0) {
            // A free slot, preferring one that already shows the colour.
            int firstFree = -1;
            // Only the 236 slots between the static colours can be claimed. In the foreground, 300
            // distinct plain colours that match no static one fill all 236, and the last 64 take
            // the nearest match below.
            for (int j = 10; j < 246; ++j) {
                if (s.state[size_t(j)] != SlotFree) continue;
                if (firstFree < 0) firstFree = j;
                if (s.colors[size_t(j)] == c) {
                    found = j;
                    break;
                }
            }
            if (found < 0) found = firstFree;
            if (found >= 0) {
                s.colors[size_t(found)] = c;
                // A no-collapse entry ends as an owned slot, so later plain entries of the same
                // colour may still share it.
                s.state[size_t(found)] = (e.peFlags & PC_RESERVED) ? SlotReserved : SlotOwned;
            }
        }
        // No slot was left, so the entry takes the closest static or owned colour; free and
        // reserved slots are passed over because their colours may change.
        if (found < 0) {
            int bestD = 1 << 30;
            for (int j = 0; j < 256; ++j) {
                uint8_t st = s.state[size_t(j)];
                if (st != SlotStatic && st != SlotOwned) continue;
                int d = Dist(s.colors[size_t(j)], c);
                if (d < bestD) {
                    bestD = d;
                    found = j;
                }
            }
        }
        pal.map[i] = uint8_t(std::max(found, 0));
    }
    pal.mapped = true;
    UINT changed = 0;
    // Counts slots whose colour differs, not slots claimed: a free slot taken because it already
    // showed the colour adds nothing.
    for (int j = 0; j < 256; ++j)
        if (!(before[size_t(j)] == s.colors[size_t(j)])) ++changed;
    if (changed) {
        // Kept only when something changed, so a realization without effect does not wipe out the
        // colours UpdateColors compares with.
        s.previous = before;
        Publish();
    }
    return changed;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    // Zero entries and more than 1024 are both refused, the same limits as in ResizePalette.
    if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return 0;
    auto p = std::make_unique<PaletteObj>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Handles().add(HandleKind::Palette, std::move(p));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background) {
    DcObj* dc = FindDc(hdc, "SelectPalette");
    if (!dc || !FindPalette(pal, "SelectPalette")) return 0;
    uint16_t old = dc->st.palette;
    SelectIntoState(*dc, dc->st, pal);
    // Set even when the same palette is selected again, so a DC can switch between foreground and
    // background. It takes effect at the next RealizePalette.
    dc->st.paletteBackground = background != 0;
    return old;
}

UINT RealizePalette(HDC hdc) {
    DcObj* dc = FindDc(hdc, "RealizePalette");
    if (!dc) return 0;
    PaletteObj* pal = SelectedPalette(*dc);
    // The default palette is mapped to the static slots for good, so there is nothing to realize.
    if (!pal || pal->stock) return 0;
    if (!Device().palette) {
        pal->mapped = false; // colours go straight to the device
        return 0;
    }
    UINT changed = Realize(*pal, !dc->st.paletteBackground);
    // Runs after the new colours are published, and only if some changed; it gets the window of
    // the DC that realized.
    if (changed && Sys().hook) Sys().hook(dc->hwnd);
    return changed;
}

// Builds a table from old to new pixel values and runs the clipped part of the surface through it.
// Without a palette device or an 8-bit surface there is nothing to translate, and it still reports
// success.
int UpdateColors(HDC hdc) {
    DcObj* dc = FindDc(hdc, "UpdateColors");
    if (!dc) return 0;
    if (!Device().palette) return TRUE;
    Canvas cv;
    if (!GetCanvas(*dc, cv) || cv.surf->bpp != 8) return TRUE;
    const SystemPaletteState& s = Sys();
    // Pixels drawn with the palette's old mapping go to its new mapping; others
    // keep the colour they were drawn with, matched to the current entries.
    std::array<uint32_t, 256> lut{};
    std::array<int, 256> entryOf;
    entryOf.fill(-1);
    PaletteObj* pal = SelectedPalette(*dc);
    if (pal && !pal->stock)
        for (size_t k = 0; k < pal->prevMap.size() && k < pal->map.size(); ++k)
            if (s.state[pal->prevMap[k]] != SlotStatic && entryOf[pal->prevMap[k]] < 0)
                entryOf[pal->prevMap[k]] = int(k);
    for (int i = 0; i < 256; ++i) {
        if (entryOf[size_t(i)] >= 0) {
            lut[size_t(i)] = pal->map[size_t(entryOf[size_t(i)])];
            continue;
        }
        Rgb want = s.previous[size_t(i)];
        // The slot still shows the colour the pixel was drawn with, so the value can stay.
        if (s.colors[size_t(i)] == want) {
            lut[size_t(i)] = uint32_t(i);
            continue;
        }
        int best = 0, bestD = 1 << 30;
        for (int j = 0; j < 256; ++j) {
            // Free slots may be claimed with another colour at any time, so they are no lasting
            // match.
            if (s.state[size_t(j)] == SlotFree) continue;
            int d = Dist(s.colors[size_t(j)], want);
            if (d < bestD) {
                bestD = d;
                best = j;
            }
        }
        lut[size_t(i)] = uint32_t(best);
    }
    for (const Rect& r : cv.clip.rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* row = &cv.surf->at(r.left, y);
            // Pixels are replaced in place, so each must be visited once; this relies on the clip
            // rectangles not overlapping.
            for (int x = 0; x < r.width(); ++x)
                row[x] = lut[row[x] & 255];
        }
        cv.damage(r);
    }
    return TRUE;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT start, UINT count, PALETTEENTRY* entries) {
    PaletteObj* p = FindPalette(hpal, "GetPaletteEntries");
    if (!p) return 0;
    // Without a buffer, start and count are ignored and the total number of entries is returned.
    if (!entries) return UINT(p->entries.size());
    if (start >= p->entries.size()) return 0;
    // Cut to what is left: 16 entries with start 10 and count 20 give 6.
    UINT n = std::min<UINT>(count, UINT(p->entries.size() - start));
    std::copy_n(p->entries.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
    PaletteObj* p = FindPalette(hpal, "SetPaletteEntries");
    if (!p || !entries || p->stock || start >= p->entries.size()) return 0;
    UINT n = std::min<UINT>(count, UINT(p->entries.size() - start));
    // Changes only the logical colours. The map and the system palette stay as they are until the
    // palette is realized again.
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE hpal, COLORREF color) {
    PaletteObj* p = FindPalette(hpal, "GetNearestPaletteIndex");
    if (!p || p->entries.empty()) return 0;
    // The top byte of a COLORREF is a type flag and not part of the colour, so it is masked off.
    Rgb c = ColorrefRgb(color & 0xFFFFFF);
    UINT best = 0;
    int bestD = 1 << 30;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        int d = Dist(Rgb{e.peRed, e.peGreen, e.peBlue}, c);
        // The strict comparison gives equal distances to the lowest index.
        if (d < bestD) {
            bestD = d;
            best = UINT(i);
        }
    }
    return best;
}

BOOL ResizePalette(HPALETTE hpal, UINT entries) {
    PaletteObj* p = FindPalette(hpal, "ResizePalette");
    if (!p || p->stock || entries == 0 || entries > 1024) return FALSE;
    p->entries.resize(entries, PALETTEENTRY{0, 0, 0, 0});
    // Keeps the map as long as the entries. Added entries are black and point to slot 0 until the
    // next realization.
    if (p->mapped) p->map.resize(entries, 0);
    return TRUE;
}

// Changes colours without a new mapping: pixels keep their values and the slots under them change,
// so nothing is redrawn. Entries without PC_RESERVED are skipped.
void AnimatePalette(HPALETTE hpal, UINT start, UINT count, const PALETTEENTRY* entries) {
    PaletteObj* p = FindPalette(hpal, "AnimatePalette");
    if (!p || !entries || p->stock || start >= p->entries.size()) return;
    UINT n = std::min<UINT>(count, UINT(p->entries.size() - start));
    bool changed = false;
    for (UINT i = 0; i < n; ++i) {
        PALETTEENTRY& e = p->entries[start + i];
        if (!(e.peFlags & PC_RESERVED)) continue;
        e.peRed = entries[i].peRed;
        e.peGreen = entries[i].peGreen;
        e.peBlue = entries[i].peBlue;
        if (p->mapped && Device().palette && start + i < p->map.size()) {
            uint8_t slot = p->map[start + i];
            // State 3 is SlotReserved. A reserved entry that found no free slot shares a static or
            // owned one, and recolouring that would alter other users' pixels.
            if (Sys().state[slot] == 3) {
                Sys().colors[slot] = Rgb{e.peRed, e.peGreen, e.peBlue};
                changed = true;
            }
        }
    }
    if (changed) Publish();
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!FindDc(hdc, "GetSystemPaletteEntries")) return 0;
    if (!Device().palette) return 0;
    // Without a buffer, returns the size of the system palette.
    if (!entries) return 256;
    if (start >= 256) return 0;
    UINT n = std::min<UINT>(count, UINT(256 - start));
    for (UINT i = 0; i < n; ++i) {
        Rgb c = Sys().colors[start + i];
        entries[i] = PALETTEENTRY{c.r, c.g, c.b, 0};
    }
    return n;
}

// The requested use is ignored: the static colours keep their slots, and a valid DC always gets
// SYSPAL_STATIC back.
UINT SetSystemPaletteUse(HDC hdc, UINT) {
    return FindDc(hdc, "SetSystemPaletteUse") ? SYSPAL_STATIC : 0;
}
UINT GetSystemPaletteUse(HDC hdc) {
    return FindDc(hdc, "GetSystemPaletteUse") ? SYSPAL_STATIC : 0;
}
