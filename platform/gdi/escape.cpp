// Escape: on the display and memory DCs no escape is supported, so
// QUERYESCSUPPORT answers 0 for every escape and the others return 0; other
// devices' DCs hand every escape to their driver.
#include "gdi/gdi_private.h"

using namespace vst;
using namespace vst::gdi;

int Escape(HDC hdc, int escape, int countIn, const void* in, void* out) {
    DcObj* dc = FindDc(hdc, "Escape");
    if (!dc) return 0;
    if (dc->kind == DcKind::Device && dc->driver)
        return dc->driver->escape(hdc, escape, countIn, in, out);
    return 0;
}
