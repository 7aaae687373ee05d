// Escape on the display and memory DCs: no escape is supported there, so
// QUERYESCSUPPORT answers 0 for every escape and the others return 0.
#include "gdi/gdi_private.h"

using namespace vst;
using namespace vst::gdi;

int Escape(HDC hdc, int escape, int countIn, const void* in, void* out) {
    (void)escape;
    (void)countIn;
    (void)in;
    (void)out;
    if (!FindDc(hdc, "Escape")) return 0;
    return 0;
}
