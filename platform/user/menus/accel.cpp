// Accelerator tables: LoadAccelerators and TranslateAccelerator. A key that
// matches an entry becomes WM_COMMAND (or WM_SYSCOMMAND for a system-menu
// command) for the window; a command whose menu item is grayed is swallowed.
#include "core/handles.h"
#include "kernel/resources.h"
#include "user/menus/accel_internal.h"
#include "user/menus/menu_internal.h"
#include <cctype>

namespace vst::user {

struct AccelTable : HandleObject {
    std::vector<AccelEntry> entries;
};

std::vector<AccelEntry> ParseAccelerators(const uint8_t* data, size_t size) {
    std::vector<AccelEntry> out;
    for (size_t off = 0; off + 5 <= size; off += 5) {
        AccelEntry e;
        e.flags = data[off];
        e.key = uint16_t(data[off + 1] | (data[off + 2] << 8));
        e.cmd = uint16_t(data[off + 3] | (data[off + 4] << 8));
        out.push_back(e);
        if (e.flags & 0x80) break;
    }
    return out;
}

const AccelEntry* MatchAccelerator(const std::vector<AccelEntry>& table, UINT message, WPARAM key,
                                   bool shift, bool ctrl, bool alt) {
    bool keyMsg = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool charMsg = message == WM_CHAR || message == WM_SYSCHAR;
    if (!keyMsg && !charMsg) return nullptr;
    for (const AccelEntry& e : table) {
        if (e.flags & FVIRTKEY) {
            if (!keyMsg) continue;
            // The key is a virtual-key code as it stands (0x61-0x7A are the
            // keypad and function keys, not lower-case letters).
            if (e.key != key) continue;
            if (bool(e.flags & FSHIFT) != shift) continue;
            if (bool(e.flags & FCONTROL) != ctrl) continue;
            if (bool(e.flags & FALT) != alt) continue;
            return &e;
        }
        // A character entry: the character itself (with Ctrl letters as control
        // codes, as the keyboard produces them); Alt must match.
        if (!charMsg) continue;
        if (e.key != key) continue;
        if (bool(e.flags & FALT) != alt) continue;
        return &e;
    }
    return nullptr;
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

HACCEL LoadAccelerators(HINSTANCE, LPCSTR name) {
    const VstResource* res = kernel::FindResourceEntry(name, RT_ACCELERATOR);
    if (!res) return 0;
    auto t = std::make_unique<AccelTable>();
    t->entries = ParseAccelerators(res->data, res->size);
    if (t->entries.empty()) return 0;
    return HandleSpace::Get().add(HandleKind::Accel, std::move(t));
}

namespace {

// Whether the command may run: looks the command up in the window's menu bar (and
// then its system menu), telling the window first that its menu is being used so
// that it can bring the items' state up to date. Sets `system` when the command
// belongs to the system menu.
bool CommandAllowed(HWND hwnd, UINT cmd, bool& system) {
    system = false;
    bool notify = IsWindowEnabled(hwnd) && GetCapture() == 0;
    HMENU bar = GetMenu(hwnd);
    if (bar && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        ItemRef top = LocateTopPopupOf(bar, cmd);
        ItemRef item = LocateItem(bar, cmd, MF_BYCOMMAND);
        if (item.menu) {
            if (notify) {
                SendMessage(hwnd, WM_INITMENU, bar, 0);
                if (top.menu)
                    SendMessage(hwnd, WM_INITMENUPOPUP, GetSubMenu(bar, top.pos),
                                MAKELPARAM(top.pos, 0));
                item = LocateItem(bar, cmd, MF_BYCOMMAND);
                top = LocateTopPopupOf(bar, cmd);
            }
            if (!item.menu) return true;
            if (item.item()->flags & (MF_GRAYED | MF_DISABLED)) return false;
            // A grayed popup grays every command inside it.
            if (top.menu && (top.item()->flags & (MF_GRAYED | MF_DISABLED))) return false;
            return true;
        }
    }
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    if (sys) {
        ItemRef item = LocateItem(sys, cmd, MF_BYCOMMAND);
        if (item.menu) {
            system = true;
            if (notify) {
                UpdateSystemMenuState(hwnd, sys);
                SendMessage(hwnd, WM_INITMENU, sys, 0);
                SendMessage(hwnd, WM_INITMENUPOPUP, sys, MAKELPARAM(0, 1));
                item = LocateItem(sys, cmd, MF_BYCOMMAND);
                if (!item.menu) return true;
            }
            return !(item.item()->flags & (MF_GRAYED | MF_DISABLED));
        }
    }
    return true;
}

} // namespace

int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg) {
    if (!msg || !IsWindow(hwnd)) return 0;
    AccelTable* t =
        HandleSpace::Get().get<AccelTable>(HandleKind::Accel, accel, "TranslateAccelerator");
    if (!t) return 0;
    if (InMenuLoop()) return 0;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR) return 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 ||
               ((m == WM_SYSKEYDOWN || m == WM_SYSCHAR) && (msg->lParam & (1L << 29)));
    const AccelEntry* e = MatchAccelerator(t->entries, m, msg->wParam, shift, ctrl, alt);
    if (!e) return 0;
    bool system = false;
    if (!CommandAllowed(hwnd, e->cmd, system)) return 1; // taken, but nothing happens
    if (system)
        SendMessage(hwnd, WM_SYSCOMMAND, e->cmd, 0);
    else
        SendMessage(hwnd, WM_COMMAND, e->cmd, MAKELPARAM(0, 1));
    return 1;
}
