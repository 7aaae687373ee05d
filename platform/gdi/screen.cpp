// The screen DC's drawing: the overlay band of inverted rectangles that
// InvertRect and PatBlt(DSTINVERT) toggle on the screen (reads of the screen are
// in the blit engine, through the backend's readScreen).
#include "gdi/gdi_private.h"
#include <algorithm>

namespace vst::gdi {

static std::vector<Rect>& Overlay() {
    static std::vector<Rect> rects;
    return rects;
}

void ToggleOverlay(const Rect& screenRect) {
    if (screenRect.empty()) return;
    std::vector<Rect>& list = Overlay();
    auto it = std::find(list.begin(), list.end(), screenRect);
    if (it != list.end())
        list.erase(it);
    else
        list.push_back(screenRect);
    if (display::HasBackend()) display::CurrentBackend().setOverlay(list);
}

void ResetOverlay() {
    Overlay().clear();
    if (display::HasBackend()) display::CurrentBackend().setOverlay({});
}

} // namespace vst::gdi
