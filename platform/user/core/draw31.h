// The drawing kit of the Windows 3.1 look (draw31.cpp) that controls, menus,
// the non-client area, message boxes and help share: solid fills and frames,
// 3-D edges, push-button faces, arrows, focus dots, fonts and text widths.
#pragma once
#include "windows.h"
#include <string>

namespace vst::user {

// A solid brush of a colour: a stock brush when one matches, else its own.
class SolidBrush {
  public:
    explicit SolidBrush(COLORREF c);
    ~SolidBrush();
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    HBRUSH get() const { return brush_; }

  private:
    HBRUSH brush_ = 0;
    bool own_ = false;
};
// The window brush (stock white by default), for WM_CTLCOLOR answers.
HBRUSH WindowBrush();

// Selects a font into a DC for a scope (0 = leave the DC's font).
class FontScope {
  public:
    FontScope(HDC hdc, HFONT font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

  private:
    HDC hdc_;
    HGDIOBJ old_ = 0;
};

void FillSolid(HDC hdc, const RECT& rc, COLORREF c);
void FillSolid(HDC hdc, int x, int y, int cx, int cy, COLORREF c);
void FrameSolid(HDC hdc, const RECT& rc, COLORREF c);
// The caption of a group frame in rc: the text one line high from 8 pixels in,
// over the frame's top edge, which is cleared with bk two pixels before it;
// grey when the window is disabled. Returns the cleared rectangle.
RECT DrawFrameCaption(HWND h, HDC hdc, const RECT& rc, int lineH, const std::string& text,
                      HBRUSH bk);
// A dotted focus rectangle (every other pixel, black).
void DrawFocusDots(HDC hdc, const RECT& rc);
// A 3-D edge: raised (light top-left, shadow bottom-right) or sunken.
void DrawEdge3d(HDC hdc, const RECT& rc, bool raised, int depth);
// A grey push-button face of the 3.1 look in rc (frame, bevel).
void DrawPushFace(HDC hdc, const RECT& rc, bool pushed, bool isDefault);
// A small solid triangle pointing down, centred in rc (combo and scroll arrows),
// or up/left/right.
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(HDC hdc, const RECT& rc, Arrow dir, COLORREF c);
// Text metrics of a font (0 = system font).
TEXTMETRIC FontMetrics(HFONT font);
// The dialog base units of a font (0 = system font): its height, and for a
// proportional font the average width of the 52 letters (rounded), which is
// wider than the face's stated average; a fixed font's own average width.
struct BaseUnits {
    int x = 8, y = 16;
};
BaseUnits DialogBaseUnitsOf(HFONT font);
int TextWidth(HDC hdc, const std::string& s);
// The window text as a std::string.
std::string WindowText(HWND hwnd);
} // namespace vst::user
