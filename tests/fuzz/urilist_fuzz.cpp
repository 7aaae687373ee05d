// A drop's text/uri-list from another program into local paths: whatever the
// bytes, each path is absolute, holds no NUL, stays within the limits, and no
// more files come out than the limit allows.
#include "display/x11/x11_urilist.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vst::display::x11;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> paths = DecodeUriList(bytes, "here.example");
    if (paths.size() > kUriListMaxFiles) std::abort();
    for (const std::string& p : paths)
        if (p.empty() || p[0] != '/' || p.size() > kUriPathMax || p.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
