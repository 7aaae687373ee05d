// The X11 backend: Vistrel's windows as real X windows on the user's display.
#pragma once
#include "core/backend.h"
#include <memory>
#include <string>

namespace vst::display {
// Opens the display; nullptr when it cannot be opened or is of no use to us,
// with why in `why` ("cannot open the X display :1", "... is not TrueColor").
std::unique_ptr<Backend> OpenX11Backend(const char* displayName, std::string* why = nullptr);
} // namespace vst::display
