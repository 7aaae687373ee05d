// Weak defaults for what the menu and dialog rooms provide, so that the window
// manager links and runs on its own: no menu bar, no menu tracking, no
// clipboard of other programs, no message-box records.
#include "user/msgbox_info.h"
#include "user/user_hooks.h"
#include "user/dialog_internal.h"
#include "user/menu_internal.h"

namespace vst::user {

__attribute__((weak)) int MenuBarHeight(HWND, int) {
    return 0;
}
__attribute__((weak)) void PaintMenuBar(HWND, HDC, const RECT&) {}
__attribute__((weak)) void TrackMenuBarMouse(HWND, POINT) {}
__attribute__((weak)) void TrackMenuBarKey(HWND, WPARAM) {}
__attribute__((weak)) void TrackSystemMenu(HWND, POINT) {}
__attribute__((weak)) void MenuWindowDestroyed(HWND) {}
__attribute__((weak)) void ClipboardEvent(const display::Event&) {}
__attribute__((weak)) void ClipboardOwnerDestroying(HWND) {}
__attribute__((weak)) void ClipboardProgramEnding() {}
__attribute__((weak)) void InitMenus() {}
__attribute__((weak)) void InitDialogs() {}
__attribute__((weak)) const MsgBoxInfo* GetMsgBoxInfo(HWND) {
    return nullptr;
}

} // namespace vst::user
