// USER as a whole: the window-manager core (core/) and the parts above it, menus
// with MDI and accelerators (menus/), dialogs, controls and message boxes
// (dialogs/), the clipboard (clipboard/) and help (help/).
#pragma once

namespace vst::user {

// Called once at start-up after GDI: the core first (the screen, the desktop,
// input), then each part above it, which registers its window classes and fills
// the core's table of upward calls.
void InitUser();

} // namespace vst::user
