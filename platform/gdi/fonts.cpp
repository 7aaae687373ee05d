// Font realization with fontconfig and FreeType. The classic face names map as
// Windows 3.1 mapped them onto the era's bitmap faces (the Windows 3.x font files
// at VGA resolution, read through a fontconfig configuration of our own): "Helv"
// and "MS Sans Serif" to MS Sans Serif, "Tms Rmn" and "MS Serif" to MS Serif,
// "System" to the System font, "Courier" to Courier, "Terminal" and "Fixedsys" to
// the fixed faces, "Small Fonts"; a height snaps to the largest strike, or whole
// multiple of one, not above it (else the smallest strike), and the metrics are
// the strike's own. Without those files, and for every other name, installed
// scalable faces stand in, sized to the height asked. Heights are cell heights (positive) or
// character heights (negative); glyphs are crisp monochrome bitmaps of the Windows-1252 characters.
#include "gdi/fonts.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace vst::gdi {

namespace {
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

// ---- The era's bitmap faces ----------------------------------------------------

// One strike (one size) of a bitmap face.
struct Strike {
    std::string family; // as the file names it
    std::string file;
    int index = 0;
    int height = 0;     // the cell (tmHeight)
    int charHeight = 0; // the cell without the internal leading
};

// The font files of the VGA resolution and the Windows (ANSI) character set.
const char* const kBitmapFiles[] = {"sserife.fon", "serife.fon", "vgasys.fon", "vgafix.fon",
                                    "vgaoem.fon",  "coure.fon",  "smalle.fon"};

// Where the files are: $VST_BITMAP_FONT_DIR, else where Debian's fonts-wine puts them.
std::string BitmapFontDir() {
    const char* d = std::getenv("VST_BITMAP_FONT_DIR");
    return d ? std::string(d) : std::string("/usr/share/wine/fonts");
}

// Lower-case family -> its strikes, smallest first. The files go into a
// fontconfig configuration of our own (the system's may reject bitmap fonts)
// and fontconfig lists their faces; FreeType reads each strike's header.
std::map<std::string, std::vector<Strike>> LoadBitmapFaces(FT_Library lib) {
    std::map<std::string, std::vector<Strike>> faces;
    FcConfig* cfg = FcConfigCreate();
    if (!cfg) return faces;
    std::string dir = BitmapFontDir();
    for (const char* name : kBitmapFiles) {
        std::string path = dir + "/" + name;
        if (access(path.c_str(), R_OK) == 0)
            FcConfigAppFontAddFile(cfg, reinterpret_cast<const FcChar8*>(path.c_str()));
    }
    if (FcFontSet* set = FcConfigGetFonts(cfg, FcSetApplication)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            Strike k;
            k.family = reinterpret_cast<const char*>(fam);
            k.file = reinterpret_cast<const char*>(file);
            k.index = index;
            FT_Face face = nullptr;
            if (!lib || FT_New_Face(lib, k.file.c_str(), index, &face) != 0) continue;
            FT_WinFNT_HeaderRec h{};
            if (FT_Get_WinFNT_Header(face, &h) == 0 && h.charset == 0 /* ANSI */) {
                k.height = h.pixel_height;
                k.charHeight = h.pixel_height - h.internal_leading;
                faces[Lower(reinterpret_cast<const char*>(fam))].push_back(k);
            }
            FT_Done_Face(face);
        }
    }
    FcConfigDestroy(cfg);
    for (auto& [family, strikes] : faces)
        std::sort(strikes.begin(), strikes.end(),
                  [](const Strike& a, const Strike& b) { return a.height < b.height; });
    return faces;
}

// The bitmap family a logical font maps onto, best first ("" when a scalable
// face is meant).
std::vector<std::string> BitmapFamilies(const LOGFONT& lf) {
    std::string name = Lower(lf.lfFaceName);
    int pitch = lf.lfPitchAndFamily & 3, family = lf.lfPitchAndFamily & 0xF0;
    if (name == "helv" || name == "ms sans serif") return {"ms sans serif"};
    if (name == "tms rmn" || name == "ms serif") return {"ms serif"};
    if (name == "system") return {"system"};
    if (name == "courier") return {"courier"};
    if (name == "terminal") return {"terminal", "fixedsys", "courier"};
    if (name == "fixedsys" || name == "system fixed") return {"fixedsys", "courier"};
    if (name == "small fonts") return {"small fonts"};
    if (!name.empty()) return {};
    if (pitch == FIXED_PITCH || family == FF_MODERN) return {"courier"};
    if (family == FF_ROMAN) return {"ms serif"};
    return {"ms sans serif"};
}

// The strike GDI's mapper chose for a raster face, and the whole multiple it
// drew it at (1 to 8): the largest size not above the height asked (cell or
// character height), the strike's own size before a multiple of a smaller one;
// the smallest strike when every one is above it.
struct Snapped {
    const Strike* strike = nullptr;
    int scale = 1;
};
Snapped SnapToStrike(const std::vector<Strike>& strikes, int lfHeight) {
    bool character = lfHeight < 0;
    int want = character ? -lfHeight : (lfHeight == 0 ? 16 : lfHeight);
    Snapped best{&strikes.front(), 1};
    int bestSize = 0;
    for (int n = 1; n <= 8; ++n)
        for (const Strike& k : strikes) {
            int size = n * (character ? k.charHeight : k.height);
            if (size <= want && size > bestSize) {
                best = Snapped{&k, n};
                bestSize = size;
            }
        }
    return best;
}

struct FontSystem {
    FT_Library lib = nullptr;
    bool tried = false;
    std::map<std::string, std::vector<Strike>> bitmapFaces; // by lower-case family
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
        fs.bitmapFaces = LoadBitmapFaces(fs.lib);
        if (!fs.bitmapFaces.count("ms sans serif") || !fs.bitmapFaces.count("system"))
            std::fprintf(stderr,
                         "%s: the Windows 3.1 bitmap fonts (MS Sans Serif, System) are not in %s "
                         "(Debian package fonts-wine); text is drawn in scalable faces\n",
                         program_invocation_short_name, BitmapFontDir().c_str());
    }
    return fs;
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

// Average and widest advance of a scalable face at its size: the letters' mean
// for a proportional face (a bitmap face's header states its own).
void MeasureWidths(RealFont& f) {
    int sum = 0;
    for (char c = 'a'; c <= 'z'; ++c)
        sum += f.glyph(uint8_t(c)).advance;
    for (char c = 'A'; c <= 'Z'; ++c)
        sum += f.glyph(uint8_t(c)).advance;
    f.avgWidth = f.fixed ? f.glyph('x').advance : (sum + 26) / 52;
    for (int c = 32; c < 256; ++c)
        f.maxWidth = std::max(f.maxWidth, f.glyph(uint8_t(c)).advance);
}

std::string StyleKey(const LOGFONT& lf, bool bold, bool italic) {
    return std::string(bold ? "b" : "") + (italic ? "i" : "") + (lf.lfUnderline ? "u" : "") +
           (lf.lfStrikeOut ? "s" : "");
}

// One strike of a bitmap face, with the metrics its header gives.
std::shared_ptr<RealFont> RealizeBitmap(const LOGFONT& lf, const Snapped& snap) {
    FontSystem& fs = Fonts();
    const Strike& k = *snap.strike;
    int n = snap.scale;
    bool bold = lf.lfWeight >= 600;
    std::string key = k.file + "#" + std::to_string(k.index) + "#bitmap" + std::to_string(n) +
                      StyleKey(lf, bold, false);
    auto it = fs.byKey.find(key);
    if (it != fs.byKey.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(fs.lib, k.file.c_str(), k.index, &face) != 0) return nullptr;
    FT_WinFNT_HeaderRec h{};
    if (face->num_fixed_sizes < 1 || face->num_charmaps < 1 || FT_Select_Size(face, 0) != 0 ||
        FT_Set_Charmap(face, face->charmaps[0]) != 0 || FT_Get_WinFNT_Header(face, &h) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto f = std::make_shared<RealFont>();
    f->face = face;
    f->bitmap = true;
    f->family = k.family;
    bool nativeBold = h.weight >= 600;
    f->bold = bold || nativeBold;
    f->synthBold = bold && !nativeBold;
    f->italic = lf.lfItalic != 0; // reported; bitmap strikes are drawn upright
    f->underline = lf.lfUnderline != 0;
    f->strikeOut = lf.lfStrikeOut != 0;
    f->fixed = (h.pitch_and_family & 1) == 0 || FT_IS_FIXED_WIDTH(face);
    f->scale = n;
    f->height = n * h.pixel_height;
    f->ascent = n * h.ascent;
    f->descent = n * (h.pixel_height - h.ascent);
    f->internalLeading = n * h.internal_leading;
    f->externalLeading = n * h.external_leading;
    f->em = n * (h.pixel_height - h.internal_leading);
    f->avgWidth = n * h.avg_width;
    f->maxWidth = n * h.max_width + (f->synthBold ? 1 : 0);
    fs.byKey[key] = f;
    return f;
}

std::shared_ptr<RealFont> Realize(const LOGFONT& lf) {
    FontSystem& fs = Fonts();
    for (const std::string& family : BitmapFamilies(lf)) {
        auto it = fs.bitmapFaces.find(family);
        if (it == fs.bitmapFaces.end() || it->second.empty()) continue;
        Snapped snap = SnapToStrike(it->second, lf.lfHeight);
        // A System font larger than its largest strike (the large fonts of a
        // high-dpi screen) is drawn at its size by a scalable face, unless a
        // whole multiple of a strike is that size.
        if (family == "system" && lf.lfHeight > it->second.back().height &&
            snap.scale * snap.strike->height != lf.lfHeight)
            continue;
        if (auto f = RealizeBitmap(lf, snap)) return f;
    }
    bool mono = false;
    std::vector<std::string> fams = Families(lf, mono);
    bool bold = lf.lfWeight >= 600, italic = lf.lfItalic != 0;
    std::string file, family;
    int index = 0;
    if (!fs.lib || !Match(fams, bold, italic, file, index, family)) return nullptr;
    // The pixel size: negative heights are character heights, positive ones cells.
    int em = 0;
    int h = lf.lfHeight;
    std::string key =
        file + "#" + std::to_string(index) + "#" + std::to_string(h) + StyleKey(lf, bold, italic);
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
    f->synthBold = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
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
    MeasureWidths(*f);
    fs.byKey[key] = f;
    return f;
}
// A bitmap glyph drawn at a whole multiple of its strike: each pixel a block.
void Magnify(Glyph& g, int n) {
    g.advance *= n;
    g.left *= n;
    g.top *= n;
    if (g.width == 0) return;
    int width = g.width * n, rows = g.rows * n, pitch = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(pitch) * size_t(rows), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            int sx = x / n, sy = y / n;
            if (g.bits[size_t(sy) * size_t(g.pitch) + size_t(sx >> 3)] & (0x80 >> (sx & 7)))
                bits[size_t(y) * size_t(pitch) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
        }
    g.width = width;
    g.rows = rows;
    g.pitch = pitch;
    g.bits = std::move(bits);
}

// Bold made from a regular face as GDI made it: every set pixel also sets the
// one to its right; the glyph and its advance grow by a pixel.
void Embolden(Glyph& g) {
    g.advance += 1;
    if (g.width == 0) return;
    int width = g.width + 1, pitch = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(pitch) * size_t(g.rows), 0);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.bits[size_t(y) * size_t(g.pitch) + size_t(x >> 3)] & (0x80 >> (x & 7)))
                for (int d = 0; d < 2; ++d)
                    bits[size_t(y) * size_t(pitch) + size_t((x + d) >> 3)] |=
                        uint8_t(0x80 >> ((x + d) & 7));
    g.width = width;
    g.pitch = pitch;
    g.bits = std::move(bits);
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
    // A bitmap face's own character map is Windows-1252 already.
    uint32_t code = bitmap ? ch : ToUnicode(ch);
    if (f &&
        FT_Load_Char(f, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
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
        if (scale > 1) Magnify(g, scale);
        if (synthBold) Embolden(g);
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

bool BitmapFacesInstalled() {
    const auto& faces = Fonts().bitmapFaces;
    return faces.count("ms sans serif") && faces.count("system");
}

void FontObjectDeleted(uint16_t hfont) {
    Fonts().byHandle.erase(hfont);
}

} // namespace vst::gdi
