// The window classes the parts of USER and the control library bring, as data:
// each part registers its table at its start.
#pragma once
#include "windows.h"

namespace vst::user {

struct ClassSpec {
    const char* name;
    WNDPROC proc;
    UINT style;
    LPCSTR cursor;  // IDC_ARROW, IDC_IBEAM, or nullptr for none
    int background; // COLOR_x + 1, or 0 for none
    int wndExtra;
};
// Registers a class of such a table (classes.cpp); false when RegisterClass
// refuses it.
bool RegisterClassSpec(const ClassSpec& spec);

} // namespace vst::user
