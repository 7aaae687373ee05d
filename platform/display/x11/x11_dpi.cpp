// The dots per inch the desktop asks fonts to be drawn for: Xft.dpi in the
// server's resource database (what desktops set for a high-dpi screen), when
// it is there and sane.
#include "display/x11/x11_internal.h"
#include <cstdlib>
#include <cstring>

namespace vst::display::x11 {

int DpiOfResources(const char* resources) {
    if (!resources) return 0;
    for (const char* p = resources; *p;) {
        const char* end = std::strchr(p, '\n');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        static const char kKey[] = "Xft.dpi:";
        if (len > sizeof kKey - 1 && std::strncmp(p, kKey, sizeof kKey - 1) == 0) {
            double v = std::atof(p + sizeof kKey - 1);
            if (v >= 48 && v <= 480) return int(v + 0.5);
        }
        if (!end) break;
        p = end + 1;
    }
    return 0;
}

} // namespace vst::display::x11
