// The look of menu items, shared by the menu bar (menu_bar.cpp) and the popups
// of the menu loop (menu_track.cpp).
#pragma once
#include "user/menus/menu_internal.h"
#include "windows.h"
#include <string>
#include <vector>

namespace vst::user {

// The menu of a live handle without recording a bad one (the program may destroy
// a menu while it is open), else nullptr.
Menu* PeekMenu(HMENU h);

// An item's text: the label without its '&' marks, the mnemonic's place, and the
// accelerator text after '\t'.
struct ItemText {
    std::string label;    // without the '&' marks
    int mnemonicPos = -1; // index in label of the underlined character
    std::string accel;    // the part after '\t'
};
ItemText SplitText(const std::string& text);

// A DC for measuring text in the system font when none is at hand.
class MeasureDc {
  public:
    MeasureDc() : dc_(CreateCompatibleDC(0)) {
        if (dc_) old_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    }
    ~MeasureDc() {
        if (dc_) {
            if (old_) SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_ = 0;
    HGDIOBJ old_ = 0;
};

// The system font's average character width and height in `hdc` (8 and 16 when
// it cannot tell); a menu row's height (SM_CYMENU); a picture item's width.
int CharWidth(HDC hdc);
int TextHeight(HDC hdc);
int MenuRowHeight();
int PictureWidth();
// Draws a label at (x, y) with its mnemonic underlined, in `color`.
void DrawLabel(HDC hdc, int x, int y, const ItemText& t, COLORREF color);
// A picture item (the maximized MDI child's system-menu box or restore button) in rc.
void DrawPicture(HDC hdc, const RECT& rc, const MenuItem& it);
// Item cells of a bar `cxBar` wide, relative to the bar's top-left corner.
std::vector<RECT> LayoutBar(HMENU bar, int cxBar, HDC hdc);
// Not grayed or disabled.
bool ItemEnabled(const MenuItem& it);

} // namespace vst::user
