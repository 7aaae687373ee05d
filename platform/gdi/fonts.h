// Realized fonts: a logical font resolved through fontconfig to an installed face
// at a pixel size, its metrics and its cache of monochrome glyphs; and the text
// runs that TextOut, ExtTextOut and DrawText paint and measure.
#pragma once
#include "gdi/gdi_private.h"
#include <string>
#include <unordered_map>

namespace vst::gdi {

struct Glyph {
    int width = 0, rows = 0, pitch = 0;
    int left = 0, top = 0; // bitmap origin relative to the pen on the baseline
    int advance = 0;
    std::vector<uint8_t> bits; // rows of `pitch` bytes, high bit leftmost
};

struct RealFont {
    std::string family;     // what fontconfig gave
    bool bitmap = false;    // one strike of a Windows 3.x bitmap face, glyphs by Windows-1252 code
    bool synthBold = false; // bold asked of a face that is not: glyphs widened by a pixel
    int scale = 1;          // a bitmap strike drawn at this whole multiple
    int em = 12;
    int ascent = 0, descent = 0, height = 0, internalLeading = 0, externalLeading = 0;
    int avgWidth = 0, maxWidth = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false, fixed = false;
    void* face = nullptr; // FT_Face
    std::unordered_map<uint8_t, Glyph> glyphs;
    const Glyph& glyph(uint8_t ch);
    ~RealFont();
};

// The realized font of a DC's selected font (never null: falls back to the system font).
RealFont& DcFont(const DcObj& dc);

// Whether the Windows 3.x bitmap faces (MS Sans Serif, System ...) were found; without
// them every face is a scalable one (said once on stderr).
bool BitmapFacesInstalled();

// A run of Windows-1252 text.
struct TextRun {
    const uint8_t* text = nullptr;
    int count = 0;
    const int* dx = nullptr; // per-character advances, or null
    bool expandTabs = false;
    int tabWidth = 0;        // pixels between tab stops
    int underlineIndex = -1; // a mnemonic's character
};
int RunWidth(RealFont& f, const TextRun& run);
// Paints the glyphs with the DC's text colour; `top` is the cell's top, device coordinates.
void PaintRun(DcObj& dc, RealFont& f, int x, int top, const TextRun& run, const Rect* clipDev);
// Fills a device rectangle with a colour (opaque text backgrounds).
void FillDeviceColor(DcObj& dc, const Rect& devRect, COLORREF color, const Rect* clipDev);

} // namespace vst::gdi
