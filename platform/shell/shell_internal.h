// SHELL's start, and what its tests may ask of it.
#pragma once
#include <cstddef>

namespace vst::shell {

// Called once at start-up after USER: takes the drop events USER hands up and
// answers the backend's question whether a window takes files at a point.
void InitShell();
// Drops handed to a window whose WM_DROPFILES has not been dispatched yet.
size_t PendingDrops();

} // namespace vst::shell
