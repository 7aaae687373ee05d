// Holds the one backend that the platform runs on.
#include "core/backend.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vst::display {

uint32_t Backend::clockMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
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
    Slot() = std::move(backend);
}
bool HasBackend() {
    return Slot() != nullptr;
}

} // namespace vst::display
