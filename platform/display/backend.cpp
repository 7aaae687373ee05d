// Holds the one backend that the platform runs on.
#include "display/backend.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vst::display {

uint32_t Backend::clockMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Created on first call, so the functions below work even from static initialisers in other files.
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

void SetBackend(std::unique_ptr<Backend> backend) {
    // Assigning destroys the previous backend, so references taken earlier from CurrentBackend()
    // dangle. After a null one, HasBackend() is false and CurrentBackend() aborts.
    Slot() = std::move(backend);
}
bool HasBackend() {
    return Slot() != nullptr;
}

} // namespace vst::display
