// The size of the screen's fonts: the dots per inch they are made for (the
// display's own, or the user's choice: WIN.INI's [windows] FontDpi=, the
// environment's VST_FONT_DPI for tests) and, from it, the System font's cell
// height: 16 pixels below 120 dpi ("small fonts"), and from 120 dpi on ("large
// fonts") as much more as the dpi is, in whole pixels. USER sizes captions,
// menu bars, check marks, scroll bars and frames from that height.
#include "gdi/gdi_private.h"
#include <cstdlib>

namespace vst::gdi {

namespace {
constexpr int kMinDpi = 48, kMaxDpi = 480;

int Sane(int dpi) {
    return dpi >= kMinDpi && dpi <= kMaxDpi ? dpi : 0;
}
} // namespace

int ChosenFontDpi() {
    if (const char* e = std::getenv("VST_FONT_DPI"); e && *e)
        if (int d = Sane(std::atoi(e))) return d;
    return Sane(int(GetProfileInt("windows", "FontDpi", 0)));
}

int SystemFontHeight() {
    int dpi = Device().info.dpiY > 0 ? Device().info.dpiY : 96;
    if (dpi < 120) return 16;
    return (16 * dpi + 48) / 96;
}

} // namespace vst::gdi
