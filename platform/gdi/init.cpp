// GDI start-up: reads the display's format, sets up the system palette and the
// stock objects, and registers the GDI module's exports.
#include "gdi/gdi_private.h"

namespace vst::gdi {

void RegisterDocExports(); // docfuncs.cpp

void InitGdi() {
    ReadDeviceFormat();
    InitSystemPalette();
    InitStockObjects();
    ResetOverlay();
    RegisterDocExports();
}

} // namespace vst::gdi
