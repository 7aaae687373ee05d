// Holds the one backend that the platform runs on.
#include "core/backend.h"
#include "core/parallel.h"
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vst::display {

// Supplies what display backends share: a default clock, the copy out of a lent screen read, event
// names and the slot owning the active backend. SetBackend must come before CurrentBackend, which
// aborts on an empty slot; HasBackend tests without that risk. The clock is cut to 32 bits and
// wraps after about 49.7 days, so use differences, not absolute values.
uint32_t Backend::clockMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ScreenPixels::copyTo(Surface& out) const {
    // With nothing lent, `out` stays untouched. Otherwise only the area common to both sizes is
    // written.
    if (!first) return;
    size_t w = size_t(std::min(width, out.width));
    int rows = std::min(height, out.height);
    ForRowBands(rows, w * size_t(rows), [&](int firstRow, int lastRow) {
        for (int y = firstRow; y < lastRow; ++y) {
            const uint32_t* from = row(y);
            uint32_t* to = &out.pixels[size_t(y) * size_t(out.width)];
            // Two pixels at a time, clearing the unused top bytes on the way.
            size_t i = 0;
            // For w = 5 the pairs start at 0 and 2, and pixel 4 is left to the line after the
            // loop. Writing i + 1 < w avoids underflow when w is 0.
            for (; i + 1 < w; i += 2) {
                uint64_t two;
                std::memcpy(&two, from + i, 8);
                two &= 0x00ffffff00ffffffull;
                std::memcpy(to + i, &two, 8);
            }
            if (i < w) to[i] = from[i] & 0xffffffu;
        }
    });
}

static std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> slot;
    return slot;
}

Backend& CurrentBackend() {
    if (!Slot()) {
        std::fprintf(stderr, "vistrel: no display backend\n");
        std::abort();
    }
    return *Slot();
}

const char* EventTypeName(EventType type) {
    switch (type) {
    case EventType::None: return "None";
    case EventType::MouseMove: return "MouseMove";
    case EventType::ButtonDown: return "ButtonDown";
    case EventType::ButtonUp: return "ButtonUp";
    case EventType::KeyDown: return "KeyDown";
    case EventType::KeyUp: return "KeyUp";
    case EventType::Char: return "Char";
    case EventType::CloseRequest: return "CloseRequest";
    case EventType::FocusIn: return "FocusIn";
    case EventType::FocusOut: return "FocusOut";
    case EventType::Expose: return "Expose";
    case EventType::SurfaceMoved: return "SurfaceMoved";
    case EventType::ClipboardRequest: return "ClipboardRequest";
    case EventType::ClipboardLost: return "ClipboardLost";
    case EventType::ClipboardChanged: return "ClipboardChanged";
    case EventType::Drop: return "Drop";
    }
    return "?";
}

void SetBackend(std::unique_ptr<Backend> backend) {
    // Destroys the previous backend, so references obtained from CurrentBackend before this call
    // dangle. A null pointer empties the slot.
    Slot() = std::move(backend);
}
bool HasBackend() {
    return Slot() != nullptr;
}

} // namespace vst::display
