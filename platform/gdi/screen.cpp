// The screen DC's drawing: the overlay band of inverted rectangles that
// InvertRect and PatBlt(DSTINVERT) toggle on the screen (reads of the screen are
// in the blit engine, through the backend's readScreen; what a failed read says
// and whether reads are snapshots is asked of the backend here). Each rectangle belongs
// to the screen DC that inverted it and goes with that DC, so the band never
// outlives the drag that drew it; and when a window of ours changes the screen
// under the band, what was inverted so far counts as painted over.
#include "gdi/gdi_private.h"
#include <algorithm>
#include <cstring>

namespace vst::gdi {

namespace {
struct Inverted {
    Rect rect;
    uint16_t hdc = 0; // the screen DC that inverted it
};
} // namespace

static std::vector<Inverted>& Overlay() {
    static std::vector<Inverted> rects;
    return rects;
}

static void ShowOverlay() {
    if (!display::HasBackend()) return;
    std::vector<Rect> rects;
    for (const Inverted& i : Overlay())
        rects.push_back(i.rect);
    display::CurrentBackend().setOverlay(rects);
}

void ToggleOverlay(const Rect& screenRect, uint16_t hdc) {
    if (screenRect.empty()) return;
    std::vector<Inverted>& list = Overlay();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Inverted& i) { return i.rect == screenRect; });
    if (it != list.end())
        list.erase(it);
    else
        list.push_back(Inverted{screenRect, hdc});
    ShowOverlay();
}

void DropOverlayOf(uint16_t hdc) {
    std::vector<Inverted>& list = Overlay();
    if (std::erase_if(list, [hdc](const Inverted& i) { return i.hdc == hdc; }) > 0) ShowOverlay();
}

void ResetOverlay() {
    Overlay().clear();
    if (display::HasBackend()) display::CurrentBackend().setOverlay({});
}

void ScreenChangedUnderOverlay() {
    if (!Overlay().empty()) ResetOverlay();
}

} // namespace vst::gdi

using namespace vst;

int GetScreenReadError(LPSTR lpszText, int cchMax) {
    if (!lpszText || cchMax <= 0) return 0;
    std::string why = display::HasBackend() ? display::CurrentBackend().screenReadError() : "";
    if (why.empty()) why = "The screen cannot be read.";
    size_t n = std::min(why.size(), size_t(cchMax - 1));
    std::memcpy(lpszText, why.data(), n);
    lpszText[n] = 0;
    return int(n);
}

BOOL IsScreenReadSnapshot(void) {
    return display::HasBackend() && display::CurrentBackend().screenReadsAreSnapshots() ? TRUE
                                                                                        : FALSE;
}
