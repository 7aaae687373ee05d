// GetDeviceCaps: the display's capabilities from the backend's ScreenInfo; memory
// and information DCs answer like the display.
#include "gdi/gdi_private.h"

using namespace vst;
using namespace vst::gdi;

int GetDeviceCaps(HDC hdc, int index) {
    DcObj* dc = FindDc(hdc, "GetDeviceCaps");
    if (!dc) return 0;
    // A device DC leaves every index to its driver; the values below describe the display for all
    // other kinds.
    if (dc->kind == DcKind::Device && dc->driver) return dc->driver->deviceCaps(index);
    const DeviceFormat& d = Device();
    const display::ScreenInfo& s = d.info;
    // A resolution that is zero or negative becomes 96, which also keeps the divisions below away
    // from zero.
    int dpiX = s.dpiX > 0 ? s.dpiX : 96, dpiY = s.dpiY > 0 ? s.dpiY : 96;
    switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // An inch is 254 tenths of a millimetre: 1920 pixels at 96 dpi give 1920 * 254 / 960 = 508 mm.
    case HORZSIZE: return int(s.width * 254L / (dpiX * 10L));
    case VERTSIZE: return int(s.height * 254L / (dpiY * 10L));
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case BITSPIXEL: return d.reportBits;
    case PLANES: return d.reportPlanes;
    // Counted from pixelBpp, not reportBits, so a planar screen gives 16. The test for 24 also
    // keeps a 32-bit depth from reaching the shift.
    case NUMBRUSHES: return d.pixelBpp >= 24 ? -1 : (1 << d.pixelBpp);
    case NUMPENS: return d.pixelBpp >= 24 ? -1 : (1 << d.pixelBpp);
    case NUMMARKERS: return 0;
    case NUMFONTS: return 0;
    case NUMCOLORS:
        switch (d.pixelBpp) {
        case 1: return 2;
        case 4: return 16;
        // Matches NUMRESERVED rather than the 256 entries of SIZEPALETTE.
        case 8: return 20;
        default: return -1;
        }
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0;
    case LINECAPS: return 0;
    case POLYGONALCAPS: return 0;
    case TEXTCAPS: return 0;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB | (d.palette ? RC_PALETTE : 0);
    case ASPECTX: return 10;
    case ASPECTY: return 10;
    // The diagonal of the two values above: the root of 10² + 10² is about 14.
    case ASPECTXY: return 14;
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case SIZEPALETTE: return d.palette ? 256 : 0;
    case NUMRESERVED: return 20;
    case COLORRES: return d.palette ? 18 : (d.pixelBpp >= 24 ? 24 : 0);
    default: return 0;
    }
}
