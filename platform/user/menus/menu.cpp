// Menus: the HMENU objects and their items (LoadMenu, CreateMenu, AppendMenu,
// ChangeMenu, EnableMenuItem ...), the per-window system menus, and
// TrackPopupMenu, and the menus' start. The bar is drawn by menu_bar.cpp, the
// menu loop is menu_track.cpp.
#include "core/handles.h"
#include "kernel/kernel_internal.h"
#include "kernel/resources.h"
#include "user/menus/mdi_internal.h"
#include "user/menus/menu_internal.h"
#include "user/core/classspec.h"
#include "user/core/upcalls.h"
#include <cctype>
#include <cstring>

namespace vst::user {

namespace {

// Keeps menus as objects behind handles, each with a vector of items, where a popup item holds the
// handle of its submenu. Templates and the API calls both create menus through NewMenu and add
// items through InsertAt, while the calls that change or query an item first find it with
// LocateItem, by position or by command. An ItemRef points into the live vector, so it is good
// only until that vector changes. Destruction walks the tree through the handles, and a system
// menu is also tied to its window's WindowMenus state. InitMenus must run before the window
// manager can reach menus through the upcall table.
constexpr UINT kKeptBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR |
                           MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP | MF_BITMAP;

HandleSpace& Handles() {
    return HandleSpace::Get();
}

// The handle space takes ownership of the object; it lives until DestroyMenuTree removes the
// handle.
HMENU NewMenu(bool popup) {
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    return Handles().add(HandleKind::Menu, std::move(m));
}

// Builds an item from the arguments of AppendMenu/InsertMenu/ModifyMenu.
MenuItem MakeItem(UINT flags, UINT idNew, LPCSTR newItem) {
    MenuItem it;
    // Mode bits such as MF_BYPOSITION or MF_APPEND steer the call and must not be stored with the
    // item. MF_HILITE is dropped too, so a new item starts without highlight.
    it.flags = flags & kKeptBits;
    if (flags & MF_SEPARATOR) {
        it.id = idNew;
        return it;
    }
    if (flags & MF_POPUP) {
        it.popup = HMENU(idNew);
        it.id = idNew;
        // Attaching a menu turns it into a popup, even one made by CreateMenu. A handle that is no
        // live menu is still stored in the item.
        if (Menu* sub = static_cast<Menu*>(Handles().peek(HandleKind::Menu, it.popup)))
            sub->popup = true;
    } else {
        it.id = idNew;
    }
    if (flags & MF_BITMAP) {
        // A bitmap item names its bitmap in the low word of the pointer; we keep
        // no picture for it and show it as an empty cell.
        return it;
    }
    if (newItem) it.text = newItem;
    return it;
}

bool InsertAt(HMENU menu, int pos, const MenuItem& it) {
    Menu* m = FindMenu(menu, "InsertMenu");
    if (!m) return false;
    // Anything out of range appends: with 3 items, both -1 and 7 become 3. Callers use -1 to mean
    // the end.
    if (pos < 0 || size_t(pos) > m->items.size()) pos = int(m->items.size());
    m->items.insert(m->items.begin() + pos, it);
    return true;
}

// Reads an item's zero-terminated text and steps past it; false when the data
// runs out before the terminator.
bool ReadText(const uint8_t*& p, const uint8_t* end, std::string& text) {
    // "File" plus its terminator takes 5 bytes: the text gets 4 characters and `p` moves by 5. A
    // lone zero byte gives an empty text and still succeeds.
    const uint8_t* s = p;
    while (p < end && *p)
        ++p;
    if (p >= end) return false;
    text.assign(reinterpret_cast<const char*>(s), size_t(p - s));
    ++p;
    return true;
}

// Parses one level of a menu template into `menu`; false when the data runs out.
bool ParseLevel(const uint8_t*& p, const uint8_t* end, HMENU menu, int depth) {
    // The depth limit stops a malformed template from recursing without bound; the top level is 0,
    // so level 16 is the deepest one read.
    if (depth > 16) return false;
    for (;;) {
        if (end - p < 2) return false;
        // Words are little-endian and read bytewise, so the data needs no alignment: bytes 10 00
        // give 0x0010.
        UINT flags = UINT(p[0] | (p[1] << 8));
        p += 2;
        MenuItem it;
        if (flags & MF_POPUP) {
            if (!ReadText(p, end, it.text)) return false;
            HMENU sub = NewMenu(true);
            if (!sub) return false;
            it.flags = (flags & kKeptBits) | MF_POPUP;
            it.popup = sub;
            it.id = sub;
            // The submenu is attached before its own items are parsed, so when parsing fails
            // later, destroying the top menu frees it as well.
            if (!InsertAt(menu, -1, it)) return false;
            if (!ParseLevel(p, end, sub, depth + 1)) return false;
        } else {
            if (end - p < 2) return false;
            it.id = UINT(p[0] | (p[1] << 8));
            p += 2;
            if (!ReadText(p, end, it.text)) return false;
            it.flags = flags & kKeptBits;
            // An item with no text and id 0 is how a template writes a separator.
            if (it.text.empty() && it.id == 0) it.flags |= MF_SEPARATOR;
            if (!InsertAt(menu, -1, it)) return false;
        }
        // Tests the raw flags, since MF_END is not kept in the item. For a popup this comes after
        // its nested level, whose own MF_END ended only that level.
        if (flags & MF_END) return true;
    }
}

bool ItemMatchesCommand(const MenuItem& it, UINT id) {
    // A popup item answers to its submenu's handle, not to a command id.
    if (it.flags & MF_POPUP) return it.popup == id;
    return it.id == id;
}

ItemRef LocateByCommand(HMENU hmenu, UINT id, int depth) {
    Menu* m = static_cast<Menu*>(Handles().peek(HandleKind::Menu, hmenu));
    if (!m || depth > 16) return {};
    // The level's own items are all tested before any popup is entered, so a direct match wins
    // over one nested in an earlier popup.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (ItemMatchesCommand(m->items[i], id)) return ItemRef{m, hmenu, int(i)};
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (!(m->items[i].flags & MF_POPUP)) continue;
        ItemRef r = LocateByCommand(m->items[i].popup, id, depth + 1);
        if (r.menu) return r;
    }
    return {};
}

void DestroyMenuTree(HMENU h, int depth) {
    Menu* m = static_cast<Menu*>(Handles().peek(HandleKind::Menu, h));
    if (!m || depth > 16) return;
    // Removing the handle ends the menu object, so the submenu handles are copied out first.
    // Removal also comes before the recursion, so a menu that contains itself is not found a
    // second time.
    std::vector<HMENU> subs;
    for (const MenuItem& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.popup);
    if (m->system) {
        WindowMenus* of = StateOf<WindowMenus>(m->systemOf);
        // The window must forget the handle, or GetSystemMenu would go on returning a dead menu.
        // The comparison leaves a newer system menu alone.
        if (of && of->systemMenu == h) of->systemMenu = 0;
    }
    Handles().remove(HandleKind::Menu, h, "DestroyMenu");
    for (HMENU s : subs)
        DestroyMenuTree(s, depth + 1);
}

} // namespace

WindowMenus::~WindowMenus() {
    if (systemMenu) DestroyMenuTree(systemMenu, 0);
}

Menu* FindMenu(HMENU h, const char* who) {
    return Handles().get<Menu>(HandleKind::Menu, h, who);
}

ItemRef LocateItem(HMENU menu, UINT idOrPos, UINT flags) {
    // A position counts only in `menu` itself, whereas a command is also searched for in its
    // popups.
    if (flags & MF_BYPOSITION) {
        Menu* m = static_cast<Menu*>(Handles().peek(HandleKind::Menu, menu));
        if (!m || idOrPos >= m->items.size()) return {};
        return ItemRef{m, menu, int(idOrPos)};
    }
    return LocateByCommand(menu, idOrPos, 0);
}

ItemRef LocateTopPopupOf(HMENU bar, UINT id) {
    Menu* m = static_cast<Menu*>(Handles().peek(HandleKind::Menu, bar));
    if (!m) return {};
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP)) continue;
        // Only popups are searched, so a command placed directly on the bar gives an empty result.
        if (LocateByCommand(it.popup, id, 0).menu) return ItemRef{m, bar, int(i)};
    }
    return {};
}

// Makes a new menu on each call and does not store it in the window's state; GetSystemMenu does
// that. The owner is recorded in the menu so that destroying it can clear the window's reference.
HMENU BuildSystemMenu(HWND hwnd, bool mdiChild) {
    HMENU h = NewMenu(true);
    Menu* m = FindMenu(h, "GetSystemMenu");
    if (!m) return 0;
    m->system = true;
    m->systemOf = hwnd;
    auto add = [&](UINT id, const char* text) { AppendMenu(h, MF_STRING, id, text); };
    add(SC_RESTORE, "&Restore");
    add(SC_MOVE, "&Move");
    add(SC_SIZE, "&Size");
    add(SC_MINIMIZE, "Mi&nimize");
    add(SC_MAXIMIZE, "Ma&ximize");
    AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    if (mdiChild) {
        add(SC_CLOSE, "&Close\tCtrl+F4");
        AppendMenu(h, MF_SEPARATOR, 0, nullptr);
        add(SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    } else {
        add(SC_CLOSE, "&Close\tAlt+F4");
    }
    UpdateSystemMenuState(hwnd, h);
    return h;
}

// Works from the window's current state, so it has to run again after that changes. A maximized
// window with both boxes gets Restore and Minimize enabled, and Move, Size and Maximize grayed; a
// minimized one keeps Restore and Move.
void UpdateSystemMenuState(HWND hwnd, HMENU sysMenu) {
    if (!IsWindow(hwnd)) return;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd);
    auto set = [&](UINT id, bool enabled) {
        EnableMenuItem(sysMenu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    };
    set(SC_RESTORE, iconic || zoomed);
    set(SC_MOVE, !zoomed);
    set(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME));
    set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
    set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

// ---- The menu API ------------------------------------------------------------

HMENU LoadMenu(HINSTANCE, LPCSTR name) {
    const VstResource* res = kernel::FindResourceEntry(name, RT_MENU);
    // The first 4 bytes are the template header, which is skipped. A resource of exactly 4 bytes
    // loads as an empty menu.
    if (!res || res->size < 4) return 0;
    HMENU bar = NewMenu(false);
    if (!bar) return 0;
    const uint8_t* p = res->data + 4;
    const uint8_t* end = res->data + res->size;
    if (p < end && !ParseLevel(p, end, bar, 0)) {
        DestroyMenu(bar);
        return 0;
    }
    return bar;
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
    if (!menuTemplate) return 0;
    // A template passed by pointer carries no size: when it lies in a memory block
    // (a loaded resource, a block the program filled) that block bounds it;
    // otherwise it is read up to its last item.
    const uint8_t* start = static_cast<const uint8_t*>(menuTemplate);
    size_t avail = kernel::BytesAvailable(start);
    if (avail && avail < 4) return 0;
    const uint8_t* p = start + 4;
    // With no known block size, reading is capped at 65536 bytes past the header, so a template
    // without an end mark cannot run on forever.
    const uint8_t* end = avail ? start + avail : p + (1u << 16);
    HMENU bar = NewMenu(false);
    if (!bar) return 0;
    if (!ParseLevel(p, end, bar, 0)) {
        DestroyMenu(bar);
        return 0;
    }
    return bar;
}

HMENU CreateMenu(void) {
    return NewMenu(false);
}
HMENU CreatePopupMenu(void) {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    if (!FindMenu(menu, "DestroyMenu")) return FALSE;
    // Takes the submenus along; to keep one, detach it first with RemoveMenu.
    DestroyMenuTree(menu, 0);
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int pos) {
    Menu* m = FindMenu(menu, "GetSubMenu");
    if (!m || pos < 0 || size_t(pos) >= m->items.size()) return 0;
    const MenuItem& it = m->items[size_t(pos)];
    return (it.flags & MF_POPUP) ? it.popup : HMENU(0);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return 0;
    WindowMenus* st = StateOf<WindowMenus>(hwnd);
    HMENU have = st ? st->systemMenu : HMENU(0);
    if (revert) {
        if (have) {
            // Cleared before the destruction, so the state never names a dying menu. The next call
            // without `revert` builds a fresh standard menu.
            st->systemMenu = 0;
            DestroyMenu(have);
        }
        return 0;
    }
    if (have) return have;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (!(style & WS_SYSMENU)) return 0;
    // A child window with a system menu is treated as an MDI child and gets the Ctrl+F4 and
    // Ctrl+F6 items.
    HMENU h = BuildSystemMenu(hwnd, (style & WS_CHILD) != 0);
    if (h) {
        if (!st) st = MakeState<WindowMenus>(hwnd);
        if (st) st->systemMenu = h;
    }
    return h;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idNew, LPCSTR newItem) {
    // Checked here as well as in InsertAt, so that a bad handle is recorded under this call's name
    // and MakeItem does not touch a submenu in vain.
    if (!FindMenu(menu, "AppendMenu")) return FALSE;
    return InsertAt(menu, -1, MakeItem(flags, idNew, newItem));
}

BOOL InsertMenu(HMENU menu, UINT pos, UINT flags, UINT idNew, LPCSTR newItem) {
    if (!FindMenu(menu, "InsertMenu")) return FALSE;
    MenuItem it = MakeItem(flags, idNew, newItem);
    if (flags & MF_BYPOSITION) return InsertAt(menu, pos == 0xFFFF ? -1 : int(pos), it);
    ItemRef r = LocateItem(menu, pos, MF_BYCOMMAND);
    if (!r.menu) return InsertAt(menu, -1, it); // an unknown command appends, as Windows does
    // The match may lie in a nested popup; the new item then goes in front of it there, not into
    // `menu`.
    return InsertAt(r.hmenu, r.pos, it);
}

BOOL ModifyMenu(HMENU menu, UINT pos, UINT flags, UINT idNew, LPCSTR newItem) {
    if (!FindMenu(menu, "ModifyMenu")) return FALSE;
    ItemRef r = LocateItem(menu, pos, flags);
    if (!r.menu) return FALSE;
    MenuItem& it = *r.item();
    MenuItem repl = MakeItem(flags, idNew, newItem);
    // MakeItem knows nothing of pictures, so without these copies a changed item would lose its
    // MDI picture and the child it stands for.
    repl.picture = it.picture;
    repl.pictureOf = it.pictureOf;
    it = repl;
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags) {
    if (!FindMenu(menu, "DeleteMenu")) return FALSE;
    ItemRef r = LocateItem(menu, pos, flags);
    if (!r.menu) return FALSE;
    // A copy, because the erase below invalidates the reference, and the popup handle is needed
    // afterwards.
    MenuItem it = *r.item();
    r.menu->items.erase(r.menu->items.begin() + r.pos);
    if (it.flags & MF_POPUP) DestroyMenu(it.popup);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags) {
    if (!FindMenu(menu, "RemoveMenu")) return FALSE;
    ItemRef r = LocateItem(menu, pos, flags);
    if (!r.menu) return FALSE;
    // Unlike DeleteMenu, this leaves the popup alive, so the caller can attach it elsewhere or
    // destroy it.
    r.menu->items.erase(r.menu->items.begin() + r.pos);
    return TRUE;
}

BOOL ChangeMenu(HMENU menu, UINT cmd, LPCSTR newItem, UINT idNew, UINT flags) {
    // The old all-in-one call: the mode bit says which of the newer calls it is.
    if (flags & MF_APPEND) return AppendMenu(menu, flags & ~MF_APPEND, idNew, newItem);
    if (flags & MF_DELETE) return DeleteMenu(menu, cmd, flags & ~MF_DELETE);
    if (flags & MF_REMOVE) return RemoveMenu(menu, cmd, flags & ~MF_REMOVE);
    if (flags & MF_CHANGE) return ModifyMenu(menu, cmd, flags & ~MF_CHANGE, idNew, newItem);
    return InsertMenu(menu, cmd, flags, idNew, newItem);
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    if (!FindMenu(menu, "EnableMenuItem")) return -1;
    ItemRef r = LocateItem(menu, id, enable);
    if (!r.menu) return -1;
    MenuItem& it = *r.item();
    // The old state is the result: an item that was only grayed returns MF_GRAYED, and one that
    // was enabled returns 0. That is why a missing item has to give -1. Nothing is repainted here.
    UINT prev = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return BOOL(prev);
}

BOOL CheckMenuItem(HMENU menu, UINT id, UINT check) {
    if (!FindMenu(menu, "CheckMenuItem")) return -1;
    ItemRef r = LocateItem(menu, id, check);
    if (!r.menu) return -1;
    MenuItem& it = *r.item();
    UINT prev = it.flags & MF_CHECKED;
    // Just the check bit changes; `check` also carries the lookup mode, which must not leak into
    // the item.
    it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return BOOL(prev);
}

void DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd) || !GetMenu(hwnd)) return;
    // The bar may have changed height: let the window manager lay the frame out again.
    SetWindowPos(hwnd, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenu(menu, "GetMenuItemCount");
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    Menu* m = FindMenu(menu, "GetMenuItemID");
    if (!m || pos < 0 || size_t(pos) >= m->items.size()) return UINT(-1);
    const MenuItem& it = m->items[size_t(pos)];
    // A popup item has no command, and its stored id is a menu handle, so it gives the same -1 as
    // a bad position.
    if (it.flags & MF_POPUP) return UINT(-1);
    return it.id;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    if (!FindMenu(menu, "GetMenuState")) return UINT(-1);
    ItemRef r = LocateItem(menu, id, flags);
    if (!r.menu) return UINT(-1);
    const MenuItem& it = *r.item();
    UINT state = it.flags & (kKeptBits | MF_HILITE);
    if (it.flags & MF_POPUP) {
        Menu* sub = static_cast<Menu*>(Handles().peek(HandleKind::Menu, it.popup));
        size_t n = sub ? sub->items.size() : 0;
        // The low byte holds the flags and the high byte the item count: a plain popup (0x10) with
        // 3 items gives 0x0310. The count stops at 255 to fit its byte, and flags above 0xFF are
        // lost.
        return UINT(MAKEWORD(state & 0xFF, n > 255 ? 255 : n));
    }
    return state;
}

int GetMenuString(HMENU menu, UINT id, LPSTR buf, int size, UINT flags) {
    if (!FindMenu(menu, "GetMenuString")) return 0;
    ItemRef r = LocateItem(menu, id, flags);
    if (!r.menu) return 0;
    const std::string& t = r.item()->text;
    // Without a usable buffer the result is the full text length, so a caller can ask for the size
    // first.
    if (!buf || size <= 0) return int(t.size());
    return kernel::CopyToBuffer(t, buf, size);
}

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND hwnd, const RECT*) {
    if (!FindMenu(menu, "TrackPopupMenu") || !IsWindow(hwnd)) return FALSE;
    // The narrowing keeps 16-bit coordinates signed: 0xFFF0 becomes -16, a point left of or above
    // the screen's origin.
    POINT pt{int16_t(x), int16_t(y)};
    RunPopupMenu(hwnd, menu, pt, false);
    return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT hilite) {
    if (!FindMenu(menu, "HiliteMenuItem")) return FALSE;
    ItemRef r = LocateItem(menu, id, hilite);
    if (!r.menu) return FALSE;
    MenuItem& it = *r.item();
    it.flags = (it.flags & ~MF_HILITE) | (hilite & MF_HILITE);
    // Passing -1 selects no item, so only those with MF_HILITE are drawn inverted. A menu that is
    // not this window's bar is changed without repainting.
    if (IsWindow(hwnd) && GetMenu(hwnd) == menu) RepaintBar(hwnd, -1);
    return TRUE;
}

// ---- The menus' start ---------------------------------------------------------------

void vst::user::InitMenus() {
    static const ClassSpec kClasses[] = {
        {"MDIClient", MdiClientProc, CS_GLOBALCLASS, IDC_ARROW, COLOR_APPWORKSPACE + 1, 0},
        {kPopupClass, PopupWndProc, CS_SAVEBITS | CS_GLOBALCLASS, IDC_ARROW, 0, 0},
    };
    for (const ClassSpec& spec : kClasses)
        RegisterClassSpec(spec);
    // The core calls menus through this table, which spares it a direct dependency on them.
    Upcalls& up = UpperParts();
    up.menuBarHeight = MenuBarHeight;
    up.paintMenuBar = PaintMenuBar;
    up.trackMenuBarMouse = TrackMenuBarMouse;
    up.trackMenuBarKey = TrackMenuBarKey;
    up.trackSystemMenu = TrackSystemMenu;
    up.loadMenu = LoadMenu;
    up.destroyMenu = DestroyMenu;
    up.menuLoopWindowGone = MenuLoopWindowGone;
    up.mdiWindowGone = MdiWindowDestroyed;
}
