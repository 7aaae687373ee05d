// The X11 backend's clipboard bridge: the CLIPBOARD selection on one side, the
// platform's clipboard (CF_DIB rendered on demand) on the other.
#include "display/x11/x11_internal.h"

namespace vst::display::x11 {

void X11Backend::clipboardInit() {}
void X11Backend::clipboardEvent(const XEvent&) {}
void X11Backend::clipboardOwn(const std::vector<uint16_t>&) {}
void X11Backend::clipboardDisown() {}
void X11Backend::clipboardAnswer(uint32_t, const std::vector<uint8_t>&) {}
std::vector<uint16_t> X11Backend::clipboardForeignFormats() {
    return {};
}
bool X11Backend::clipboardFetch(uint16_t, std::vector<uint8_t>&) {
    return false;
}

} // namespace vst::display::x11
