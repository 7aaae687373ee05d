// Fuzzes what the screenshot portal hands over: the PNG file it names becomes
// the screen's picture through the backend's own decoder, with the limits the
// program reads the screen with, and the file: URI that names it becomes a path.
// A picture that comes out has its every pixel in 0x00RRGGBB, and a path is
// absolute and holds no NUL.
#include "display/x11/x11_portal.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vst;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A header promising more than 1 M pixels decodes within the limits, only slowly
// under the sanitizers, and finds nothing a smaller one would not.
bool HugePng(const std::vector<uint8_t>& b) {
    if (b.size() < 24 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') return false;
    auto be32 = [&](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
               b[at + 3];
    };
    return uint64_t(be32(16)) * be32(20) > (uint64_t(1) << 20);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (!HugePng(bytes)) {
        Surface s;
        if (display::x11::PortalPngToSurface(bytes, s)) {
            Check(s.width > 0 && s.height > 0 && s.bpp == 24);
            Check(uint64_t(s.width) * uint64_t(s.height) <= display::x11::kMaxPortalPixels);
            Check(s.pixels.size() == size_t(s.width) * size_t(s.height));
            for (uint32_t px : s.pixels)
                Check(px <= 0xFFFFFFu);
        }
    }
    std::string uri(reinterpret_cast<const char*>(data), size);
    std::string path = display::x11::FileUriPath(uri);
    if (!path.empty()) {
        Check(path[0] == '/');
        Check(path.find('\0') == std::string::npos);
    }
    return 0;
}
