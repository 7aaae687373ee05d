// Dialog templates: reading the 16-bit RT_DIALOG layout into a value, writing
// one back (message boxes and the built-in file dialog build theirs in memory),
// and the dialog-unit arithmetic every dialog uses.
#pragma once
#include "windows.h"
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vst::user {

struct DialogItem {
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t id = 0;
    DWORD style = 0;
    std::string className; // "button", "edit", ... for the predefined atoms
    std::string text;      // an ordinal text (0xFF + WORD) reads as "#n"
    std::vector<uint8_t> extra;
};

struct DialogTemplate {
    DWORD style = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;      // "" = none; an ordinal reads as "#n"
    std::string className; // "" = the standard dialog class
    std::string caption;
    uint16_t pointSize = 0; // with DS_SETFONT
    std::string faceName;
    std::vector<DialogItem> items;
};

// Reads a template; nullopt when the data ends early or holds nonsense.
std::optional<DialogTemplate> ParseDialogTemplate(const uint8_t* data, size_t size);
// Reads a template whose size is unknown (DialogBoxIndirectParam): stops at the
// end of its last item. A generous bound guards against runaway data.
std::optional<DialogTemplate> ParseDialogTemplateUnbounded(const void* data);
// Writes the binary form (the predefined class names become their atoms).
std::vector<uint8_t> BuildDialogTemplate(const DialogTemplate& t);

// Dialog units to pixels with the font's base units (x = units * baseX / 4,
// y = units * baseY / 8).
inline int DluToPixelsX(int units, int baseX) {
    return units * baseX / 4;
}
inline int DluToPixelsY(int units, int baseY) {
    return units * baseY / 8;
}
inline int PixelsToDluX(int px, int baseX) {
    return baseX ? (px * 4 + baseX - 1) / baseX : 0;
}
inline int PixelsToDluY(int px, int baseY) {
    return baseY ? (px * 8 + baseY - 1) / baseY : 0;
}

// The font height (negative: character height) for a point size on a screen of
// `dpi` dots per inch, rounded as MulDiv rounds.
int PointsToFontHeight(int points, int dpi);

} // namespace vst::user
