// Font realization with fontconfig and FreeType: classic face names (Helv, MS Sans
// Serif, System, Courier, Tms Rmn ...) mapped onto installed faces, heights as cell
// heights (positive) or character heights (negative), metrics in whole pixels, and
// a per-font cache of crisp monochrome glyphs of the Windows-1252 characters.
#include "gdi/fonts.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace vst::gdi {

namespace {
struct FontSystem {
    FT_Library lib = nullptr;
    bool tried = false;
    std::map<std::string, std::shared_ptr<RealFont>> byKey;
    std::map<uint16_t, std::shared_ptr<RealFont>> byHandle;
    ~FontSystem() {
        byHandle.clear();
        byKey.clear();
        if (lib) FT_Done_FreeType(lib);
        FcFini(); // fontconfig's caches, so leak checkers see a clean exit
    }
};
FontSystem& Fonts() {
    static FontSystem fs;
    if (!fs.tried) {
        fs.tried = true;
        if (FT_Init_FreeType(&fs.lib) != 0) fs.lib = nullptr;
    }
    return fs;
}

// Windows-1252 characters 0x80..0x9F; the rest are Latin-1.
const uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
uint32_t ToUnicode(uint8_t c) {
    return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c;
}

std::string Lower(const char* s) {
    std::string out;
    for (; s && *s; ++s)
        out += char(std::tolower(uint8_t(*s)));
    return out;
}

// Installed families to ask fontconfig for, best first.
std::vector<std::string> Families(const LOGFONT& lf, bool& mono) {
    std::string name = Lower(lf.lfFaceName);
    int pitch = lf.lfPitchAndFamily & 3, family = lf.lfPitchAndFamily & 0xF0;
    static const char* kMono[] = {"courier",      "courier new",    "fixedsys", "terminal",
                                  "system fixed", "lucida console", "monospace"};
    static const char* kSans[] = {"helv",  "ms sans serif", "system",
                                  "arial", "helvetica",     "ms shell dlg",
                                  "sans",  "sans-serif",    "small fonts"};
    static const char* kSerif[] = {"tms rmn", "times new roman", "ms serif",
                                   "roman",   "times",           "serif"};
    mono = false;
    for (const char* n : kMono)
        if (name == n) mono = true;
    if (name.empty() && (pitch == FIXED_PITCH || family == FF_MODERN)) mono = true;
    if (mono) return {"Liberation Mono", "DejaVu Sans Mono", "monospace"};
    for (const char* n : kSerif)
        if (name == n) return {"Liberation Serif", "DejaVu Serif", "serif"};
    if (name.empty() && family == FF_ROMAN) return {"Liberation Serif", "DejaVu Serif", "serif"};
    for (const char* n : kSans)
        if (name == n) return {"Liberation Sans", "DejaVu Sans", "sans-serif"};
    if (name.empty()) return {"Liberation Sans", "DejaVu Sans", "sans-serif"};
    return {lf.lfFaceName, "DejaVu Sans", "sans-serif"};
}

bool Match(const std::vector<std::string>& families, bool bold, bool italic, std::string& file,
           int& index, std::string& family) {
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    for (const std::string& f : families)
        FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)f.c_str());
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return false;
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch;
    if (ok) file = (const char*)f;
    index = 0;
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    if (FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch) family = (const char*)fam;
    FcPatternDestroy(m);
    return ok;
}

int Ceil26(long v) {
    return int((v + 63) >> 6);
}

void SetMetrics(RealFont& f) {
    FT_Face face = static_cast<FT_Face>(f.face);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(f.em));
    const FT_Size_Metrics& m = face->size->metrics;
    f.ascent = Ceil26(m.ascender);
    f.descent = Ceil26(-m.descender);
    f.height = f.ascent + f.descent;
    f.internalLeading = std::max(0, f.height - f.em);
    f.externalLeading = std::max(0, Ceil26(m.height) - f.height);
}

std::shared_ptr<RealFont> Realize(const LOGFONT& lf) {
    FontSystem& fs = Fonts();
    bool mono = false;
    std::vector<std::string> fams = Families(lf, mono);
    bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    std::string file, family;
    int index = 0;
    if (!fs.lib || !Match(fams, bold, italic, file, index, family)) return nullptr;
    // The pixel size: negative heights are character heights, positive ones cells.
    int em = 0;
    int h = lf.lfHeight;
    std::string key = file + "#" + std::to_string(index) + "#" + std::to_string(h) +
                      (bold ? "b" : "") + (italic ? "i" : "") + (lf.lfUnderline ? "u" : "") +
                      (lf.lfStrikeOut ? "s" : "");
    auto it = fs.byKey.find(key);
    if (it != fs.byKey.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(fs.lib, file.c_str(), index, &face) != 0) return nullptr;
    auto f = std::make_shared<RealFont>();
    f->face = face;
    f->family = family;
    f->bold = bold;
    f->italic = italic;
    f->underline = lf.lfUnderline != 0;
    f->strikeOut = lf.lfStrikeOut != 0;
    f->fixed = mono || FT_IS_FIXED_WIDTH(face);
    if (h < 0)
        em = -h;
    else {
        int cell = h == 0 ? 16 : h;
        long span = long(face->ascender) - long(face->descender);
        em = span > 0 ? int((long(cell) * face->units_per_EM) / span) : cell;
        em = std::max(em, 1);
        for (;;) {
            f->em = em;
            SetMetrics(*f);
            if (f->height <= cell || em <= 1) break;
            --em;
        }
        // Grow while a larger size still fits the cell.
        while (em < 400) {
            f->em = em + 1;
            SetMetrics(*f);
            if (f->height > cell) {
                f->em = em;
                break;
            }
            ++em;
        }
    }
    f->em = std::clamp(em, 1, 400);
    SetMetrics(*f);
    int sum = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        sum += f->glyph(uint8_t(c)).advance;
    for (char c = 'A'; c <= 'Z'; ++c)
        sum += f->glyph(uint8_t(c)).advance;
    f->avgWidth = f->fixed ? f->glyph('x').advance : (sum + 26) / 52;
    for (int c = 32; c < 256; ++c)
        f->maxWidth = std::max(f->maxWidth, f->glyph(uint8_t(c)).advance);
    fs.byKey[key] = f;
    return f;
}
} // namespace

RealFont::~RealFont() {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
}

const Glyph& RealFont::glyph(uint8_t ch) {
    auto it = glyphs.find(ch);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    FT_Face f = static_cast<FT_Face>(face);
    if (f && FT_Load_Char(f, ToUnicode(ch),
                          FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
        FT_GlyphSlot slot = f->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = int((slot->advance.x + 32) >> 6);
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer && bm.rows > 0 && bm.width > 0) {
            g.width = int(bm.width);
            g.rows = int(bm.rows);
            g.pitch = (g.width + 7) / 8;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.bits.resize(size_t(g.pitch) * size_t(g.rows));
            for (int y = 0; y < g.rows; ++y) {
                const uint8_t* src =
                    bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (g.rows - 1 - y) * -bm.pitch);
                std::memcpy(&g.bits[size_t(y) * size_t(g.pitch)], src, size_t(g.pitch));
            }
        }
        if (bold && !(f->style_flags & FT_STYLE_FLAG_BOLD)) g.advance += 1;
    }
    return glyphs.emplace(ch, std::move(g)).first->second;
}

static RealFont& Fallback() {
    static RealFont empty; // no face: every glyph is blank, metrics of a 16-pixel cell
    if (empty.height == 0) {
        empty.height = 16;
        empty.ascent = 13;
        empty.descent = 3;
        empty.avgWidth = 7;
        empty.maxWidth = 7;
    }
    return empty;
}

RealFont& DcFont(const DcObj& dc) {
    FontSystem& fs = Fonts();
    uint16_t h = dc.st.font ? dc.st.font : StockObject(SYSTEM_FONT);
    auto it = fs.byHandle.find(h);
    if (it != fs.byHandle.end()) return *it->second;
    const FontObj* fo = static_cast<const FontObj*>(Handles().peek(HandleKind::Font, h));
    if (!fo)
        fo =
            static_cast<const FontObj*>(Handles().peek(HandleKind::Font, StockObject(SYSTEM_FONT)));
    std::shared_ptr<RealFont> rf = fo ? Realize(fo->lf) : nullptr;
    if (!rf) return Fallback();
    fs.byHandle[h] = rf;
    return *rf;
}

void FontObjectDeleted(uint16_t hfont) {
    Fonts().byHandle.erase(hfont);
}

} // namespace vst::gdi
