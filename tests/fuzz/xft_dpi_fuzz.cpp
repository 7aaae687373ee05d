// Fuzzes the X server's resource database as the X11 backend reads Xft.dpi
// from it (x11_dpi.cpp): any text gives 0 or a dpi from 48 to 480.
#include "display/x11/x11_internal.h"
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size); // up to its first NUL, as Xlib's
    int dpi = vst::display::x11::DpiOfResources(text.c_str());
    if (dpi != 0 && (dpi < 48 || dpi > 480)) std::abort();
    return 0;
}
