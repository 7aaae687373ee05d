// System metrics and system colours: the classic Windows 3.1 values, with the
// caption, menu bar, caption buttons, scroll bars and frames grown with the
// System font on a screen with large fonts (in whole pixels, as the font grows).
#include "gdi/gdi_internal.h"
#include "user/core/user_internal.h"

using namespace vst;
using namespace vst::user;

namespace {
// The default colour scheme, in COLOR_ index order.
const COLORREF kSysColors[21] = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(192, 192, 192), // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(255, 255, 255), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(192, 192, 192), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
};
} // namespace

COLORREF GetSysColor(int index) {
    if (index < 0 || index > COLOR_BTNHIGHLIGHT) return 0;
    return kSysColors[index];
}

int GetSystemMetrics(int index) {
    const display::ScreenInfo& scr = WindowManager().screen;
    // The System font's height: 16 with small fonts, where these are 3.1's own.
    int k = gdi::SystemFontHeight();
    int frame = (4 * k + 8) / 16;
    switch (index) {
    case SM_CXSCREEN: return scr.width;
    case SM_CYSCREEN: return scr.height;
    case SM_CXVSCROLL: return k + 1;
    case SM_CYHSCROLL: return k + 1;
    case SM_CYCAPTION: return k + 4;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return frame;
    case SM_CYDLGFRAME: return frame;
    case SM_CYVTHUMB: return k + 1;
    case SM_CXHTHUMB: return k + 1;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return k + 2;
    case SM_CXFULLSCREEN: return scr.width;
    case SM_CYFULLSCREEN: return scr.height - (k + 4);
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return k + 1;
    case SM_CXHSCROLL: return k + 1;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 100 * k / 16;
    case SM_CYMIN: return k + 11;
    case SM_CXSIZE: return k + 2;
    case SM_CYSIZE: return k + 2;
    case SM_CXFRAME: return frame;
    case SM_CYFRAME: return frame;
    case SM_CXMINTRACK: return 100 * k / 16;
    case SM_CYMINTRACK: return k + 11;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 75;
    case SM_CYICONSPACING: return 72;
    case SM_MENUDROPALIGNMENT: return 0;
    default: return 0;
    }
}
