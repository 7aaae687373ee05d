// The desktop's screenshot portal, the second source of the screen's pixels
// where the X server cannot read its root (a Wayland desktop under XWayland):
// one non-interactive Screenshot request over the session bus (x11_portal.cpp,
// with sd-bus), and the PNG file it names decoded into a surface
// (x11_portal_png.cpp, with libpng). Nothing here speaks to the X server.
#pragma once
#include "display/x11/x11_urilist.h"
#include "core/limits.h"
#include "core/surface.h"
#include <cstdint>
#include <string>
#include <vector>

namespace vst::display::x11 {

// The largest screenshot taken (pixels, and each side), the largest file read,
// and how long the desktop may take to answer (core/limits.h).
constexpr uint64_t kMaxPortalPixels = limits::kMaxImagePixels;
constexpr uint32_t kMaxPortalSide = limits::kMaxPngSide;
constexpr uint64_t kMaxPortalFileBytes = limits::kMaxPictureFileBytes;
constexpr int kPortalTimeoutMs = int(limits::kPortalAnswer.count());

// The picture of a PNG file (0x00RRGGBB, bpp 24; any alpha dropped, as a
// screenshot is opaque). False, and `out` untouched, when the bytes are no PNG
// that decodes within the limits above.
bool PortalPngToSurface(const std::vector<uint8_t>& file, Surface& out);

// The reply's file: URI becomes a path through FileUriPath (x11_urilist.h).

// One screenshot of the whole screen from the portal on the session bus.
// False with `error` set to one sentence for the user: no session bus, no
// portal, no Screenshot interface, a refused or cancelled request, no answer in
// time, or a file that cannot be read or decoded. The file is the portal's: it
// is read and left where it is.
bool PortalScreenshot(Surface& out, std::string& error, int timeoutMs = kPortalTimeoutMs);

} // namespace vst::display::x11
