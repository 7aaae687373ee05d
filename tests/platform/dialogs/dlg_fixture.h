// Small helpers of the dialog scenarios: templates built in memory, a log of
// what the dialog procedures saw, and item positions of list boxes.
#pragma once
#include "hostmain/runtime.h"
#include "vstcntrl/vstcntrl.h"
#include "harness.h"
#include "user/dialogs/dialog_internal.h"
#include "user/dialogs/controls_internal.h"
#include "user/core/draw31.h"
#include "user/dialogs/dlg_template.h"
#include "windows.h"
#include <string>
#include <vector>

namespace dlgtest {

using vst::user::DialogItem;
using vst::user::DialogTemplate;

inline DialogTemplate Dialog(const char* caption, int16_t cx, int16_t cy, const char* cls = "") {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 20;
    t.y = 20;
    t.cx = cx;
    t.cy = cy;
    t.className = cls;
    t.caption = caption;
    t.pointSize = 8;
    t.faceName = "Helv";
    return t;
}

inline void Add(DialogTemplate& t, const char* cls, const char* text, int id, DWORD style,
                int16_t x, int16_t y, int16_t cx, int16_t cy) {
    t.items.push_back(DialogItem{
        x, y, cx, cy, uint16_t(id), DWORD(WS_CHILD | WS_VISIBLE | style), cls, text, {}});
}

// A WM_COMMAND as the log keeps it: "id:code".
inline std::string Cmd(int id, int code) {
    return std::to_string(id) + ":" + std::to_string(code);
}

// The centre of item `i` of a list box (screen coordinates), while it is the top one or below.
inline POINT ListItemPoint(const vst::test::Scenario& s, HWND list, int i) {
    HFONT font = HFONT(SendMessage(list, WM_GETFONT, 0, 0));
    int h = vst::user::FontMetrics(font).tmHeight;
    int top = int(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    POINT p = s.clientToScreen(list, 8, (i - top) * h + h / 2);
    return p;
}

} // namespace dlgtest
