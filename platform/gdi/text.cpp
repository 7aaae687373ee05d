// Text output and metrics: CreateFont, TextOut, ExtTextOut (opaque and clipped),
// GetTextExtent, GetTextMetrics, GetTextFace, and the painting of glyph runs in the
// DC's text colour through its clip region.
#include "gdi/fonts.h"
#include <algorithm>
#include <cstring>

namespace vst::gdi {

// Measures and paints runs of 8-bit characters and creates and describes fonts. TextOut and
// ExtTextOut look up the DC and pass the run to TextOutImpl, which measures it, shifts its origin
// for the alignment, converts that to device coordinates, fills the backgrounds and has PaintRun
// set the glyph pixels. Measuring and painting both take their steps from Advance, with x counted
// from the start of the run, so extent, background and pen stay in agreement.
static int Advance(RealFont& f, const TextRun& run, int i, int x) {
    uint8_t c = run.text[i];
    // Spacing given by the caller wins over the font and over tabs, so dx must hold run.count
    // entries.
    if (run.dx) return run.dx[i];
    // A tab runs to the next multiple of tabWidth: with tabWidth 40, x = 50 advances 30, and x =
    // 40 advances a full 40.
    if (c == '\t' && run.expandTabs && run.tabWidth > 0) return run.tabWidth - (x % run.tabWidth);
    return f.glyph(c).advance;
}

// The sum so far goes back into Advance because a tab's width depends on the position reached; an
// empty run measures 0.
int RunWidth(RealFont& f, const TextRun& run) {
    int x = 0;
    for (int i = 0; i < run.count; ++i)
        x += Advance(f, run, i, x);
    return x;
}

// Both rectangles are in the DC's device coordinates; the canvas origin is added only at the blit,
// after clipping.
void FillDeviceColor(DcObj& dc, const Rect& devRect, COLORREF color, const Rect* clipDev) {
    Canvas cv;
    if (!GetCanvas(dc, cv)) return;
    Rect r = devRect;
    if (clipDev) r = r.intersect(*clipDev);
    if (r.empty()) return;
    Pattern p;
    p.none = false;
    p.pixel = ColorToPixel(dc.self, color, cv.surf->bpp);
    BlitRect(cv, r.offset(cv.origin.x, cv.origin.y), nullptr, p, PATCOPY);
}

void PaintRun(DcObj& dc, RealFont& f, int x, int top, const TextRun& run, const Rect* clipDev) {
    Canvas cv;
    if (!GetCanvas(dc, cv)) return;
    // The rectangle must move to surface coordinates first, because the canvas clip is already in
    // them.
    if (clipDev) cv.clip.intersect(clipDev->offset(cv.origin.x, cv.origin.y));
    if (cv.clip.empty()) return;
    Surface& s = *cv.surf;
    uint32_t pix = ColorToPixel(dc.self, dc.st.textColor, s.bpp);
    int baseline = top + f.ascent + cv.origin.y;
    int penX = x + cv.origin.x;
    // Stays put while penX moves: tab stops and the full-length underline and strike-out are
    // measured from it.
    int startX = penX;
    Rect dirty;
    // Grows one bounding box over what is painted; the first rectangle is taken whole, since there
    // is nothing yet to unite it with.
    auto addDirty = [&](const Rect& r) {
        if (r.empty()) return;
        if (dirty.empty())
            dirty = r;
        else
            dirty = Rect{std::min(dirty.left, r.left), std::min(dirty.top, r.top),
                         std::max(dirty.right, r.right), std::max(dirty.bottom, r.bottom)};
    };
    // Paints row y from x0 up to but not including x1, cut to each clip rectangle that crosses the
    // row.
    auto hline = [&](int x0, int x1, int y) {
        for (const Rect& c : cv.clip.rects()) {
            if (y < c.top || y >= c.bottom) continue;
            int a = std::max(x0, c.left), b = std::min(x1, c.right);
            for (int xx = a; xx < b; ++xx)
                s.at(xx, y) = pix;
            if (b > a) addDirty(Rect{a, y, b, y + 1});
        }
    };
    for (int i = 0; i < run.count; ++i) {
        uint8_t c = run.text[i];
        int adv = Advance(f, run, i, penX - startX);
        bool isTab = c == '\t' && run.expandTabs;
        const Glyph& g = f.glyph(c);
        // An expanded tab only moves the pen, and a glyph without width has no bits to paint.
        if (!isTab && g.width > 0) {
            // The glyph box hangs from the baseline: baseline 20, top 9 and 11 rows give rows 11
            // to 21.
            Rect gr{penX + g.left, baseline - g.top, penX + g.left + g.width,
                    baseline - g.top + g.rows};
            for (const Rect& cr : cv.clip.rects()) {
                Rect w = cr.intersect(gr);
                if (w.empty()) continue;
                for (int y = w.top; y < w.bottom; ++y) {
                    // Rows count from the unclipped box gr, so a glyph cut off at the top still
                    // starts at the matching row of its bitmap.
                    const uint8_t* row = &g.bits[size_t(y - gr.top) * size_t(g.pitch)];
                    uint32_t* d = &s.at(0, y);
                    for (int xx = w.left; xx < w.right; ++xx) {
                        int bx = xx - gr.left;
                        // One bit per pixel, leftmost in the high bit: bx = 10 tests byte 1 with
                        // 0x80 >> 2 = 0x20.
                        if (row[bx >> 3] & (0x80 >> (bx & 7))) d[xx] = pix;
                    }
                }
                addDirty(w);
            }
        }
        // Uses the glyph's own advance, not adv, so the mark keeps the character's width when dx
        // spreads the run.
        if (i == run.underlineIndex) hline(penX, penX + g.advance, baseline + 1);
        penX += adv;
    }
    if (f.underline) hline(startX, penX, baseline + 1);
    // A third of the ascent above the baseline, but at least one pixel: ascent 12 gives 4, ascent
    // 2 gives 1.
    if (f.strikeOut) hline(startX, penX, baseline - std::max(1, f.ascent / 3));
    cv.damage(dirty);
}

// Where a string's cell starts for the DC's text alignment.
static Point AlignedOrigin(const DcObj& dc, RealFont& f, int x, int y, int width) {
    UINT a = dc.st.textAlign;
    // The masked field must be compared as a whole, since TA_CENTER (6) contains the bit of
    // TA_RIGHT (2); likewise TA_BASELINE (24) contains TA_BOTTOM (8) below.
    if ((a & 6) == TA_CENTER)
        x -= width / 2;
    else if ((a & 6) == TA_RIGHT)
        x -= width;
    if ((a & 24) == TA_BASELINE)
        y -= f.ascent;
    else if ((a & 24) == TA_BOTTOM)
        y -= f.height;
    return Point{x, y};
}

// Paints from back to front: the opaque rectangle, the text's background cell, then the glyphs.
// With a count of 0 the opaque rectangle is still filled.
static BOOL TextOutImpl(DcObj& dc, int x, int y, UINT options, const RECT* rc, const uint8_t* text,
                        int count, const int* dx) {
    RealFont& f = DcFont(dc);
    bool updateCp = (dc.st.textAlign & 1) != 0;
    // In this mode the current position replaces the caller's x and y, and is moved past the text
    // at the end.
    if (updateCp) {
        x = dc.st.curPos.x;
        y = dc.st.curPos.y;
    }
    TextRun run;
    run.text = text;
    run.count = count;
    run.dx = dx;
    int width = RunWidth(f, run);
    Point o = AlignedOrigin(dc, f, x, y, width);
    Point d = LpToDp(dc, o.x, o.y);
    Rect clipRect;
    bool haveRect = rc != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (haveRect) clipRect = LogicalRectToDevice(dc, rc->left, rc->top, rc->right, rc->bottom);
    if ((options & ETO_OPAQUE) && haveRect) FillDeviceColor(dc, clipRect, dc.st.bkColor, nullptr);
    const Rect* clip = (options & ETO_CLIPPED) && haveRect ? &clipRect : nullptr;
    if (dc.st.bkMode == OPAQUE && count > 0)
        FillDeviceColor(dc, Rect{d.x, d.y, d.x + width, d.y + f.height}, dc.st.bkColor, clip);
    if (count > 0) PaintRun(dc, f, d.x, d.y, run, clip);
    if (updateCp) {
        // Counts from the unaligned x: at 100 with width 30, left-aligned text leaves 130 and
        // right-aligned text 70. Centred text leaves the position alone.
        if ((dc.st.textAlign & 6) == TA_LEFT)
            dc.st.curPos.x = x + width;
        else if ((dc.st.textAlign & 6) == TA_RIGHT)
            dc.st.curPos.x = x - width;
    }
    return TRUE;
}

} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf) return 0;
    auto f = std::make_unique<FontObj>();
    f->lf = *lf;
    // Forces a terminator, as a caller may have filled the whole array; GetTextFace reads the name
    // as a C string.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return Handles().add(HandleKind::Font, std::move(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face) {
    LOGFONT lf{};
    lf.lfHeight = int16_t(height);
    lf.lfWidth = int16_t(width);
    lf.lfEscapement = int16_t(escapement);
    lf.lfOrientation = int16_t(orientation);
    lf.lfWeight = int16_t(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    // Copies at most 31 characters into the zeroed record, so the name stays terminated; a null
    // face leaves it empty.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    DcObj* dc = FindDc(hdc, "TextOut");
    if (!dc || (!text && count > 0)) return FALSE;
    // A negative count asks for the length of the zero-terminated string; null text then counts as
    // empty.
    if (count < 0) count = text ? int(std::strlen(text)) : 0;
    return TextOutImpl(*dc, x, y, 0, nullptr, reinterpret_cast<const uint8_t*>(text), count,
                       nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count,
                const int* dx) {
    DcObj* dc = FindDc(hdc, "ExtTextOut");
    if (!dc || (!text && count > 0)) return FALSE;
    return TextOutImpl(*dc, x, y, options, rc, reinterpret_cast<const uint8_t*>(text), int(count),
                       dx);
}

// Packs the width in the low word and the height in the high word: 120 by 16 gives 0x00100078.
// Null text has width 0 but still reports the font's height.
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
    DcObj* dc = FindDc(hdc, "GetTextExtent");
    if (!dc) return 0;
    RealFont& f = DcFont(*dc);
    if (count < 0) count = text ? int(std::strlen(text)) : 0;
    TextRun run;
    run.text = reinterpret_cast<const uint8_t*>(text);
    run.count = text ? count : 0;
    return DWORD(MAKELONG(RunWidth(f, run), f.height));
}

// Sizes and style come from the real font in use, while family and character set come from the
// LOGFONT the program asked for, when there is one.
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DcObj* dc = FindDc(hdc, "GetTextMetrics");
    if (!dc || !tm) return FALSE;
    RealFont& f = DcFont(*dc);
    const FontObj* fo = static_cast<const FontObj*>(Handles().peek(HandleKind::Font, dc->st.font));
    *tm = TEXTMETRIC{};
    tm->tmHeight = int16_t(f.height);
    tm->tmAscent = int16_t(f.ascent);
    tm->tmDescent = int16_t(f.descent);
    tm->tmInternalLeading = int16_t(f.internalLeading);
    tm->tmExternalLeading = int16_t(f.externalLeading);
    tm->tmAveCharWidth = int16_t(f.avgWidth);
    tm->tmMaxCharWidth = int16_t(f.maxWidth);
    tm->tmWeight = int16_t(f.bold ? FW_BOLD : FW_NORMAL);
    tm->tmItalic = f.italic;
    tm->tmUnderlined = f.underline;
    tm->tmStruckOut = f.strikeOut;
    tm->tmFirstChar = 32;
    tm->tmLastChar = 255;
    tm->tmDefaultChar = 128;
    tm->tmBreakChar = 32;
    BYTE family = fo ? BYTE(fo->lf.lfPitchAndFamily & 0xF0) : BYTE(FF_SWISS);
    // A request that left the family open is answered from the real font's pitch.
    if (family == FF_DONTCARE) family = f.fixed ? FF_MODERN : FF_SWISS;
    // Bit 0 set means a variable-pitch font.
    tm->tmPitchAndFamily = BYTE(family | (f.fixed ? 0 : 1));
    tm->tmCharSet = fo ? fo->lf.lfCharSet : ANSI_CHARSET;
    tm->tmOverhang = 0;
    tm->tmDigitizedAspectX = int16_t(Device().info.dpiX);
    tm->tmDigitizedAspectY = int16_t(Device().info.dpiY);
    return TRUE;
}

// Prefers the name the program asked for over the real font's family. The result excludes the
// terminator: size 5 cuts a longer name to four characters and returns 4.
int GetTextFace(HDC hdc, int size, LPSTR face) {
    DcObj* dc = FindDc(hdc, "GetTextFace");
    if (!dc || !face || size <= 0) return 0;
    const FontObj* fo = static_cast<const FontObj*>(Handles().peek(HandleKind::Font, dc->st.font));
    std::string name =
        fo && fo->lf.lfFaceName[0] ? std::string(fo->lf.lfFaceName) : DcFont(*dc).family;
    int n = std::min<int>(size - 1, int(name.size()));
    std::memcpy(face, name.data(), size_t(n));
    face[n] = '\0';
    return n;
}
