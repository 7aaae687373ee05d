// The X11 backend: Vistrel's windows as real X windows on the user's display.
#pragma once
#include "core/backend.h"
#include <memory>

namespace vst::display {
// Opens the display; nullptr when it cannot be opened.
std::unique_ptr<Backend> OpenX11Backend(const char* displayName);
} // namespace vst::display
