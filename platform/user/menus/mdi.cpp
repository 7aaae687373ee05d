// MDI: the "MDIClient" window class and its messages (WM_MDICREATE, WM_MDIDESTROY,
// WM_MDIACTIVATE ...), the window list in the frame's Window menu, a maximized
// child's pictures in the frame's menu bar, tiling, cascading and icon
// arrangement, DefFrameProc, DefMDIChildProc and TranslateMDISysAccel.
#include "core/handles.h"
#include "core/surface.h"
#include "user/core/draw31.h"
#include "user/dialogs/controls_internal.h"
#include "user/menus/mdi_internal.h"
#include "user/menus/menu_internal.h"
#include "user/core/user_internal.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace vst::user {

namespace {

// What an MDI client keeps with its window.
struct MdiClient : WindowState {
    static constexpr WindowSlot kSlot = WindowSlot::Mdi;
    HWND frame = 0;
    HMENU windowMenu = 0;
    UINT idFirst = 0;
    std::vector<HWND> children; // in the order of the window list
    HWND active = 0;
    HWND maximized = 0;     // the child shown maximized, 0 when none
    bool listShown = false; // the separator and items are in the window menu
    size_t listCount = 0;
    std::string frameTitle; // the frame's own title while a child is maximized
    bool picturesShown = false;
    HMENU picturesIn = 0;
    bool scrollsH = false, scrollsV = false; // made with WS_HSCROLL, WS_VSCROLL
    bool scrollPending = false;              // a recount of the scroll bars is posted
    bool scrollCounting = false;
};

// Posted to the MDI client to count its scroll bars again once the children
// have stopped moving (private to the class).
constexpr UINT kCalcChildScroll = 0x003F;

MdiClient* ClientOf(HWND client) {
    return StateOf<MdiClient>(client);
}

// The MDI client a child belongs to.
MdiClient* ClientOfChild(HWND child, HWND* clientOut = nullptr) {
    HWND parent = GetParent(child);
    MdiClient* c = ClientOf(parent);
    if (c && clientOut) *clientOut = parent;
    return c;
}

bool g_settingFrameTitle = false;
// Set while the client itself moves activation around, so that the focus and
// activation messages this causes do not activate anything again.
bool g_activating = false;

bool IsMenu(HMENU h) {
    return HandleSpace::Get().peek(HandleKind::Menu, h) != nullptr;
}

void SetFrameTitle(HWND frame, const std::string& text) {
    g_settingFrameTitle = true;
    SetWindowText(frame, text.c_str());
    g_settingFrameTitle = false;
}

// ---- The window list ---------------------------------------------------------

void RemoveWindowList(MdiClient& c) {
    if (!c.listShown || !IsMenu(c.windowMenu)) {
        c.listShown = false;
        c.listCount = 0;
        return;
    }
    for (size_t i = 0; i < c.listCount; ++i)
        DeleteMenu(c.windowMenu, UINT(c.idFirst + i), MF_BYCOMMAND);
    int n = GetMenuItemCount(c.windowMenu);
    if (n > 0 && (GetMenuState(c.windowMenu, UINT(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(c.windowMenu, UINT(n - 1), MF_BYPOSITION);
    c.listShown = false;
    c.listCount = 0;
}

std::string ListText(size_t i, HWND child) {
    std::string title;
    for (char ch : WindowText(child)) {
        if (ch == '&') title += '&';
        title += ch;
    }
    return "&" + std::to_string(i + 1) + " " + title;
}

// The window list names the first nine children; with more, "More Windows..."
// (the tenth command) opens a list of them all.
constexpr size_t kListedWindows = 9;

void RebuildWindowList(MdiClient& c) {
    RemoveWindowList(c);
    if (!IsMenu(c.windowMenu) || c.children.empty()) return;
    AppendMenu(c.windowMenu, MF_SEPARATOR, 0, nullptr);
    size_t shown = std::min(c.children.size(), kListedWindows);
    for (size_t i = 0; i < shown; ++i) {
        UINT flags = MF_STRING | (c.children[i] == c.active ? MF_CHECKED : MF_UNCHECKED);
        AppendMenu(c.windowMenu, flags, UINT(c.idFirst + i), ListText(i, c.children[i]).c_str());
    }
    if (c.children.size() > kListedWindows) {
        AppendMenu(c.windowMenu, MF_STRING, UINT(c.idFirst + kListedWindows), "&More Windows...");
        ++shown;
    }
    c.listShown = true;
    c.listCount = shown;
}

void RenumberChildren(MdiClient& c) {
    for (size_t i = 0; i < c.children.size(); ++i)
        SetWindowWord(c.children[i], GWW_ID, WORD(c.idFirst + i));
}

// ---- A maximized child in the frame's menu bar -------------------------------------

void RemovePictures(MdiClient& c) {
    if (!c.picturesShown) return;
    c.picturesShown = false;
    // Quietly: while the frame is being destroyed its menu may already be gone.
    if (Menu* m = static_cast<Menu*>(HandleSpace::Get().peek(HandleKind::Menu, c.picturesIn))) {
        auto& items = m->items;
        items.erase(
            std::remove_if(items.begin(), items.end(),
                           [](const MenuItem& it) { return it.picture != MenuPicture::None; }),
            items.end());
    }
    if (IsWindow(c.frame)) DrawMenuBar(c.frame);
}

void ShowPictures(MdiClient& c, HWND child) {
    RemovePictures(c);
    HMENU bar = GetMenu(c.frame);
    Menu* m = static_cast<Menu*>(HandleSpace::Get().peek(HandleKind::Menu, bar));
    if (!m) return;
    HMENU sys = GetSystemMenu(child, FALSE);
    MenuItem box;
    box.flags = MF_POPUP | MF_BITMAP;
    box.popup = sys;
    box.id = sys;
    box.picture = MenuPicture::ChildSysBox;
    box.pictureOf = child;
    MenuItem restore;
    restore.flags = MF_BITMAP | MF_HELP;
    restore.id = SC_RESTORE;
    restore.picture = MenuPicture::ChildRestore;
    restore.pictureOf = child;
    if (sys) m->items.insert(m->items.begin(), box);
    m->items.push_back(restore);
    c.picturesShown = true;
    c.picturesIn = bar;
    DrawMenuBar(c.frame);
}

void EnterMaximized(MdiClient& c, HWND child) {
    if (c.maximized == child) {
        return;
    }
    if (!c.maximized) c.frameTitle = WindowText(c.frame);
    c.maximized = child;
    ShowPictures(c, child);
    SetFrameTitle(c.frame, c.frameTitle + " - [" + WindowText(child) + "]");
}

void LeaveMaximized(MdiClient& c, HWND child) {
    if (c.maximized != child) return;
    c.maximized = 0;
    RemovePictures(c);
    if (IsWindow(c.frame)) SetFrameTitle(c.frame, c.frameTitle);
}

// The outer rectangle of a child whose client area fills the MDI client.
RECT MaximizedRect(HWND client, HWND child) {
    RECT rc;
    GetClientRect(client, &rc);
    LONG style = GetWindowLong(child, GWL_STYLE) & ~(WS_MAXIMIZE | WS_MINIMIZE);
    AdjustWindowRect(&rc, style & ~(WS_HSCROLL | WS_VSCROLL), FALSE);
    return rc;
}

// ---- Activation --------------------------------------------------------------------

void Activate(HWND client, MdiClient& c, HWND child) {
    if (child && std::find(c.children.begin(), c.children.end(), child) == c.children.end()) return;
    HWND old = c.active;
    if (child == old) {
        if (child)
            SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
    bool outer = !g_activating;
    g_activating = true;
    // A maximized child hands its state on to the one that takes over.
    bool keepMax = old && c.maximized == old && child && !IsIconic(child);
    c.active = child;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_MDIACTIVATE, FALSE, MAKELPARAM(child, old));
    }
    if (child && IsWindow(child)) {
        if (keepMax) {
            if (IsWindow(old)) ShowWindow(old, SW_SHOWNOACTIVATE);
            ShowWindow(child, SW_SHOWMAXIMIZED);
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        SendMessage(child, WM_MDIACTIVATE, TRUE, MAKELPARAM(child, old));
        HWND top = GetParent(client);
        if (top && GetActiveWindow() == top && !IsIconic(top)) {
            // An icon takes no keys: the client holds them for it.
            HWND focus = GetFocus();
            if (IsIconic(child)) {
                if (focus != client) SetFocus(client);
            } else if (focus != child && !IsChild(child, focus))
                SetFocus(child);
        }
    }
    if (outer) g_activating = false;
    if (MdiClient* cc = ClientOf(client)) RebuildWindowList(*cc);
}

// "More Windows...": the user picks any child from a list. One beyond the
// first nine takes the ninth place in the window list, so that the menu shows
// the active child.
void MoreWindows(HWND client, MdiClient& c) {
    HWND chosen = ChooseMdiWindow(c.frame, c.children, c.active);
    MdiClient* cc = ClientOf(client);
    if (!chosen || !cc || !IsWindow(chosen)) return;
    auto it = std::find(cc->children.begin(), cc->children.end(), chosen);
    if (it == cc->children.end()) return;
    size_t at = size_t(it - cc->children.begin());
    if (at >= kListedWindows) {
        std::swap(cc->children[at], cc->children[kListedWindows - 1]);
        RenumberChildren(*cc);
        RebuildWindowList(*cc);
    }
    if (IsIconic(chosen)) ShowWindow(chosen, SW_RESTORE);
    if ((cc = ClientOf(client))) Activate(client, *cc, chosen);
}

// The child that takes over when `gone` goes: the next one in the z-order that is
// a real MDI child.
HWND NextAfter(HWND client, MdiClient& c, HWND gone) {
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == gone) continue;
        if (std::find(c.children.begin(), c.children.end(), h) != c.children.end()) return h;
    }
    return 0;
}

// The height the client has to cascade in: while the frame is an icon (as it
// starts), the one it will have when the frame is restored.
int CascadeHeight(HWND client) {
    RECT rc;
    GetClientRect(client, &rc);
    HWND frame = GetParent(client);
    WINDOWPLACEMENT wp;
    if (!frame || !IsIconic(frame) || !GetWindowPlacement(frame, &wp)) return rc.bottom - rc.top;
    RECT nc{0, 0, 0, 0};
    AdjustWindowRect(&nc, GetWindowLong(frame, GWL_STYLE) & ~WS_MINIMIZE, GetMenu(frame) != 0);
    return (wp.rcNormalPosition.bottom - wp.rcNormalPosition.top) - (nc.bottom - nc.top);
}

void CascadePosition(HWND client, MdiClient& c, int& x, int& y) {
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    if (step <= 0) step = 24;
    int n = 0;
    for (HWND h : c.children)
        if (!IsIconic(h)) ++n;
    int slots = std::max(1, CascadeHeight(client) / 2 / step);
    x = (n % slots) * step;
    y = (n % slots) * step;
}

// ---- Scrolling the children ------------------------------------------------------------

void ScheduleChildScroll(HWND client, MdiClient& c) {
    if (c.scrollPending || c.scrollCounting || !(c.scrollsH || c.scrollsV)) return;
    c.scrollPending = true;
    PostMessage(client, kCalcChildScroll, 0, 0);
}

// The scroll bars show where the children (icons included, their titles not)
// reach past the client area; position 0 is the view as it is, the range covers every child.
// A maximized child fills the client: no bars then.
void CalcChildScroll(HWND client, MdiClient& c) {
    c.scrollPending = false;
    RECT whole;
    GetWindowRect(client, &whole);
    int cx = whole.right - whole.left, cy = whole.bottom - whole.top;
    vst::Rect reach;
    if (!c.maximized)
        for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
            if (!IsWindowVisible(h) || GetWindow(h, GW_OWNER)) continue; // not icon titles
            RECT r;
            GetWindowRect(h, &r);
            POINT a{r.left, r.top}, b{r.right, r.bottom};
            ScreenToClient(client, &a);
            ScreenToClient(client, &b);
            vst::Rect rr{a.x, a.y, b.x, b.y};
            reach =
                reach.empty()
                    ? rr
                    : vst::Rect{std::min(reach.left, rr.left), std::min(reach.top, rr.top),
                                std::max(reach.right, rr.right), std::max(reach.bottom, rr.bottom)};
        }
    // A bar takes room from the other direction: two rounds settle it.
    bool horz = false, vert = false;
    for (int round = 0; round < 2 && !reach.empty(); ++round) {
        int w = cx - (vert ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        int h = cy - (horz ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        horz = c.scrollsH && (reach.left < 0 || reach.right > w);
        vert = c.scrollsV && (reach.top < 0 || reach.bottom > h);
    }
    int w = cx - (vert ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int h = cy - (horz ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    c.scrollCounting = true;
    SetScrollPos(client, SB_HORZ, 0, FALSE);
    SetScrollPos(client, SB_VERT, 0, FALSE);
    // A range of 0 to 0 hides a bar; the client may go while a bar changes its size.
    const struct {
        int bar;
        bool shown;
        int lo, hi;
    } bars[] = {{SB_HORZ, horz, std::min(0, reach.left), std::max(0, reach.right - w)},
                {SB_VERT, vert, std::min(0, reach.top), std::max(0, reach.bottom - h)}};
    for (const auto& b : bars) {
        SetScrollRange(client, b.bar, b.shown ? b.lo : 0, b.shown ? b.hi : 0, TRUE);
        if (ClientOf(client) != &c) return;
    }
    SetScrollPos(client, SB_HORZ, 0, TRUE);
    SetScrollPos(client, SB_VERT, 0, TRUE);
    c.scrollCounting = false;
}

} // namespace
} // namespace vst::user

// Scrolls the children of a window (an MDI client) for a WM_HSCROLL or
// WM_VSCROLL it got: lines of a caption's height, pages of the client area, the
// thumb's position at its release. The bars are counted again at the end.
void ScrollChildren(HWND hwnd, UINT msg, WPARAM code, LPARAM lParam) {
    using namespace vst::user;
    int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    if (code == SB_ENDSCROLL) {
        if (MdiClient* c = ClientOf(hwnd)) CalcChildScroll(hwnd, *c);
        return;
    }
    int lo = 0, hi = 0;
    GetScrollRange(hwnd, bar, &lo, &hi);
    int pos = GetScrollPos(hwnd, bar);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int page = std::max(1, int(bar == SB_VERT ? rc.bottom : rc.right));
    int line = std::max(1, GetSystemMetrics(SM_CYCAPTION));
    int want = pos;
    switch (code) {
    case SB_LINEUP: want = pos - line; break;
    case SB_LINEDOWN: want = pos + line; break;
    case SB_PAGEUP: want = pos - page; break;
    case SB_PAGEDOWN: want = pos + page; break;
    case SB_THUMBPOSITION: want = int16_t(LOWORD(lParam)); break;
    case SB_TOP: want = lo; break;
    case SB_BOTTOM: want = hi; break;
    default: return;
    }
    want = std::clamp(want, lo, hi);
    if (want == pos) return;
    SetScrollPos(hwnd, bar, want, TRUE);
    if (bar == SB_HORZ)
        ScrollWindow(hwnd, pos - want, 0, nullptr, nullptr);
    else
        ScrollWindow(hwnd, 0, pos - want, nullptr, nullptr);
    UpdateWindow(hwnd);
}

namespace vst::user {
namespace {

// ---- Messages of the MDI client --------------------------------------------------------

LRESULT MdiCreate(HWND client, MdiClient& c, const MDICREATESTRUCT* cs) {
    if (!cs || !cs->szClass) return 0;
    LONG want = cs->style;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME |
                  WS_MINIMIZEBOX | WS_MAXIMIZEBOX | (want & (WS_HSCROLL | WS_VSCROLL));
    RECT rc;
    GetClientRect(client, &rc);
    int x = cs->x, y = cs->y, cx = cs->cx, cy = cs->cy;
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) CascadePosition(client, c, x, y);
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
        cx = std::max(rc.right * 3 / 4, 100);
        cy = std::max(rc.bottom * 3 / 4, 60);
    }
    bool maximize = (want & WS_MAXIMIZE) || (c.maximized && c.maximized == c.active);
    UINT id = UINT(c.idFirst + c.children.size());
    HWND child = CreateWindow(cs->szClass, cs->szTitle, style, x, y, cx, cy, client, HMENU(id),
                              cs->hOwner, const_cast<MDICREATESTRUCT*>(cs));
    if (!child) return 0;
    if (!ClientOf(client)) return LRESULT(child); // the client went away meanwhile
    MdiClient& cc = *ClientOf(client);
    cc.children.push_back(child);
    RenumberChildren(cc);
    if (want & WS_MINIMIZE) {
        ShowWindow(child, SW_SHOWMINNOACTIVE);
    } else if (maximize) {
        ShowWindow(child, SW_SHOWMAXIMIZED);
    } else {
        ShowWindow(child, SW_SHOW);
    }
    Activate(client, cc, child);
    RebuildWindowList(cc);
    ScheduleChildScroll(client, cc);
    return LRESULT(child);
}

LRESULT MdiDestroy(HWND client, MdiClient& c, HWND child) {
    auto it = std::find(c.children.begin(), c.children.end(), child);
    if (it == c.children.end()) return 0;
    bool wasMax = c.maximized == child;
    if (wasMax) LeaveMaximized(c, child);
    if (c.active == child) {
        HWND next = NextAfter(client, c, child);
        if (next) {
            Activate(client, c, next);
            if (wasMax && !IsIconic(next)) ShowWindow(next, SW_SHOWMAXIMIZED);
        } else {
            c.active = 0;
            SendMessage(child, WM_MDIACTIVATE, FALSE, MAKELPARAM(0, child));
        }
    }
    MdiClient* cp = ClientOf(client);
    if (!cp) return 0;
    cp->children.erase(std::remove(cp->children.begin(), cp->children.end(), child),
                       cp->children.end());
    RenumberChildren(*cp);
    RebuildWindowList(*cp);
    DestroyWindow(child);
    if ((cp = ClientOf(client)) && !cp->active && GetParent(client) &&
        GetActiveWindow() == GetParent(client))
        SetFocus(client);
    if ((cp = ClientOf(client))) ScheduleChildScroll(client, *cp);
    return 0;
}

// The children that tile and cascade, from the back of the z-order to the front,
// with the active child last.
std::vector<HWND> ArrangeableChildren(HWND client, MdiClient& c) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (std::find(c.children.begin(), c.children.end(), h) != c.children.end() &&
            IsWindowVisible(h) && !IsIconic(h))
            out.insert(out.begin(), h);
    auto act = std::find(out.begin(), out.end(), c.active);
    if (act != out.end()) std::rotate(act, act + 1, out.end());
    return out;
}

// Tile and Cascade arrange within the whole client: a maximized child is
// restored and the scroll bars go first (the children placed inside the client
// need none), so no strip is left where they were.
void MakeRoomToArrange(HWND client, MdiClient& c) {
    if (c.maximized && IsWindow(c.maximized)) ShowWindow(c.maximized, SW_RESTORE);
    ShowScrollBar(client, SB_BOTH, FALSE);
}

int IconAreaHeight(HWND client, MdiClient& c) {
    for (HWND h : c.children)
        if (IsWindow(h) && IsIconic(h)) {
            int sp = GetSystemMetrics(SM_CYICONSPACING);
            return sp > 0 ? sp : 72;
        }
    (void)client;
    return 0;
}

// Tiles side by side (up to three; more make a grid of columns), or with
// MDITILE_HORIZONTAL one above the other (and a grid of rows).
LRESULT MdiTile(HWND client, MdiClient& c, bool horizontal) {
    MakeRoomToArrange(client, c);
    std::vector<HWND> wins = ArrangeableChildren(client, c);
    if (wins.empty()) return 0;
    std::reverse(wins.begin(), wins.end()); // the active child takes the first tile
    RECT rc;
    GetClientRect(client, &rc);
    int width = rc.right, height = rc.bottom - IconAreaHeight(client, c);
    if (height < 20) height = rc.bottom;
    int n = int(wins.size());
    int lanes = n <= 3 ? n : std::max(1, int(std::sqrt(double(n))));
    int along = horizontal ? height : width, across = horizontal ? width : height;
    int k = 0;
    for (int lane = 0; lane < lanes; ++lane) {
        // The last lanes take one more window when they do not divide evenly.
        int cells = n / lanes + (lane >= lanes - n % lanes ? 1 : 0);
        int a0 = along * lane / lanes, a1 = along * (lane + 1) / lanes;
        for (int cell = 0; cell < cells && k < n; ++cell, ++k) {
            int b0 = across * cell / cells, b1 = across * (cell + 1) / cells;
            if (horizontal)
                MoveWindow(wins[size_t(k)], b0, a0, b1 - b0, a1 - a0, TRUE);
            else
                MoveWindow(wins[size_t(k)], a0, b0, a1 - a0, b1 - b0, TRUE);
        }
    }
    return 0;
}

LRESULT MdiCascade(HWND client, MdiClient& c) {
    MakeRoomToArrange(client, c);
    std::vector<HWND> wins = ArrangeableChildren(client, c);
    if (wins.empty()) return 0;
    RECT rc;
    GetClientRect(client, &rc);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    if (step <= 0) step = 24;
    int n = int(wins.size());
    int height = rc.bottom - IconAreaHeight(client, c);
    int cx = std::max(rc.right - step * (n - 1), rc.right / 2);
    int cy = std::max(height - step * (n - 1), height / 2);
    // As many steps as fit inside the client; the next one starts again at
    // the top left.
    int slots = std::max(1, std::min((rc.right - cx) / step, (height - cy) / step) + 1);
    // Each one placed goes on top: the active child, placed last, ends in front.
    for (int i = 0; i < n; ++i) {
        HWND h = wins[size_t(i)];
        int at = (i % slots) * step;
        MoveWindow(h, at, at, cx, cy, TRUE);
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT MdiNext(HWND client, MdiClient& c, HWND from, bool previous) {
    if (c.children.size() < 2) return 0;
    if (!from) from = c.active;
    auto it = std::find(c.children.begin(), c.children.end(), from);
    if (it == c.children.end()) return 0;
    size_t n = c.children.size(), i = size_t(it - c.children.begin());
    size_t next = previous ? (i + n - 1) % n : (i + 1) % n;
    HWND target = c.children[next];
    Activate(client, c, target);
    return 0;
}

// ---- The MDI client's messages, one routine each --------------------------------------
// Those that work on the client's state are not called without it (before
// WM_CREATE made it, after WM_DESTROY dropped it): they answer 0 then.

LRESULT ClientCreate(HWND hwnd, const CREATESTRUCT* cs) {
    auto st = std::make_unique<MdiClient>();
    st->frame = GetParent(hwnd);
    st->scrollsH = cs && (cs->style & WS_HSCROLL);
    st->scrollsV = cs && (cs->style & WS_VSCROLL);
    if (cs && cs->lpCreateParams) {
        auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        st->windowMenu = ccs->hWindowMenu;
        st->idFirst = ccs->idFirstChild;
    }
    AttachState(hwnd, std::move(st));
    ShowScrollBar(hwnd, SB_BOTH, FALSE);
    return 0;
}

LRESULT ClientDestroy(HWND hwnd, MdiClient* c) {
    if (c) {
        RemovePictures(*c);
        RemoveWindowList(*c);
    }
    // The client keeps no list from here on: its children go after it.
    DropState<MdiClient>(hwnd);
    return 0;
}

LRESULT MdiActivate(HWND hwnd, MdiClient& c, HWND child) {
    Activate(hwnd, c, child);
    return 0;
}

// The active child in the low word, 1 in the high word when it is maximized.
LRESULT MdiGetActive(const MdiClient& c) {
    return MAKELONG(c.active, c.active && c.maximized == c.active ? 1 : 0);
}

// WM_MDIMAXIMIZE and WM_MDIRESTORE.
LRESULT ShowChild(HWND child, int how) {
    if (IsWindow(child)) ShowWindow(child, how);
    return 0;
}

LRESULT ArrangeIcons(HWND hwnd) {
    ArrangeIconicWindows(hwnd);
    return 0;
}

// The recount posted by ScheduleChildScroll, unless one ran meanwhile.
LRESULT PendingChildScroll(HWND hwnd, MdiClient& c) {
    if (c.scrollPending) CalcChildScroll(hwnd, c);
    return 0;
}

LRESULT ScrollMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollChildren(hwnd, msg, wParam, lParam);
    return 0;
}

// A new frame menu (low word) and window menu (high word), either 0 to keep
// it; the frame's menu before.
LRESULT MdiSetMenu(MdiClient& c, WPARAM redraw, LPARAM lParam) {
    HMENU old = GetMenu(c.frame);
    HMENU frameMenu = LOWORD(lParam), windowMenu = HIWORD(lParam);
    if (windowMenu && windowMenu != c.windowMenu) {
        RemoveWindowList(c);
        c.windowMenu = windowMenu;
        RebuildWindowList(c);
    }
    if (frameMenu && frameMenu != old) {
        RemovePictures(c);
        SetMenu(c.frame, frameMenu);
        if (c.maximized) ShowPictures(c, c.maximized);
    }
    if (redraw) DrawMenuBar(c.frame);
    return old;
}

// The focus goes on to the active child, unless it is an icon.
LRESULT ClientSetFocus(MdiClient& c) {
    if (c.active && IsWindow(c.active) && !IsIconic(c.active)) SetFocus(c.active);
    return 0;
}

// A maximized child keeps filling the client, the icons keep to the bottom,
// the scroll bars are counted again.
LRESULT ClientSize(HWND hwnd, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c && c->maximized && IsWindow(c->maximized)) {
        RECT r = MaximizedRect(hwnd, c->maximized);
        MoveWindow(c->maximized, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    if (c && IconAreaHeight(hwnd, *c)) ArrangeIconicWindows(hwnd);
    if ((c = ClientOf(hwnd))) ScheduleChildScroll(hwnd, *c);
    return DefWindowProc(hwnd, WM_SIZE, wParam, lParam);
}

} // namespace

LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MdiClient* c = ClientOf(hwnd);
    switch (msg) {
    case WM_CREATE: return ClientCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY: return ClientDestroy(hwnd, c);
    case WM_MDICREATE:
        return c ? MdiCreate(hwnd, *c, reinterpret_cast<const MDICREATESTRUCT*>(lParam)) : 0;
    case WM_MDIDESTROY: return c ? MdiDestroy(hwnd, *c, HWND(wParam)) : 0;
    case WM_MDIACTIVATE: return c ? MdiActivate(hwnd, *c, HWND(wParam)) : 0;
    case WM_MDIGETACTIVE: return c ? MdiGetActive(*c) : 0;
    case WM_MDINEXT: return c ? MdiNext(hwnd, *c, HWND(wParam), lParam != 0) : 0;
    case WM_MDIMAXIMIZE: return c ? ShowChild(HWND(wParam), SW_SHOWMAXIMIZED) : 0;
    case WM_MDIRESTORE: return c ? ShowChild(HWND(wParam), SW_RESTORE) : 0;
    case WM_MDITILE: return c ? MdiTile(hwnd, *c, (wParam & MDITILE_HORIZONTAL) != 0) : 0;
    case WM_MDICASCADE: return c ? MdiCascade(hwnd, *c) : 0;
    case WM_MDIICONARRANGE: return ArrangeIcons(hwnd);
    case kCalcChildScroll: return c ? PendingChildScroll(hwnd, *c) : 0;
    case WM_HSCROLL:
    case WM_VSCROLL: return ScrollMessage(hwnd, msg, wParam, lParam);
    case WM_MDISETMENU: return c ? MdiSetMenu(*c, wParam, lParam) : 0;
    case WM_SETFOCUS: return c ? ClientSetFocus(*c) : 0;
    case WM_SIZE: return ClientSize(hwnd, c, wParam, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

HWND MdiActiveChild(HWND client) {
    MdiClient* c = ClientOf(client);
    return c ? c->active : HWND(0);
}

std::vector<HWND> MdiChildren(HWND client) {
    MdiClient* c = ClientOf(client);
    return c ? c->children : std::vector<HWND>{};
}

void MdiWindowDestroyed(HWND hwnd) {
    // A child destroyed without WM_MDIDESTROY (its frame is going, or DestroyWindow).
    MdiClient* c = ClientOfChild(hwnd);
    if (!c) return;
    auto it = std::find(c->children.begin(), c->children.end(), hwnd);
    if (it == c->children.end()) return;
    c->children.erase(it);
    if (c->maximized == hwnd) LeaveMaximized(*c, hwnd);
    if (c->active == hwnd) c->active = 0;
    RenumberChildren(*c);
    RebuildWindowList(*c);
}

} // namespace vst::user

using namespace vst::user;

namespace vst::user {
namespace {

// ---- The frame's messages, one routine each ----------------------------------------------

// The window list's commands activate their child ("More Windows..." asks
// which); system commands from a maximized child's pictures go to that child.
LRESULT FrameCommand(HWND mdiClient, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c) {
        UINT id = wParam;
        if (id == c->idFirst + kListedWindows && c->children.size() > kListedWindows) {
            MoreWindows(mdiClient, *c);
            return 0;
        }
        if (id >= c->idFirst && id < c->idFirst + c->children.size()) {
            HWND child = c->children[id - c->idFirst];
            if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
            Activate(mdiClient, *c, child);
            return 0;
        }
        // System commands of a maximized child chosen in the frame's menu bar.
        if (id >= 0xF000 && c->active && IsWindow(c->active)) {
            SendMessage(c->active, WM_SYSCOMMAND, id, lParam);
            return 0;
        }
    }
    return 0;
}

// The active child's caption is drawn active with the frame's.
LRESULT FrameNcActivate(HWND hwnd, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c && c->active && IsWindow(c->active)) SendMessage(c->active, WM_NCACTIVATE, wParam, 0);
    return DefWindowProc(hwnd, WM_NCACTIVATE, wParam, lParam);
}

// The focus goes on to the MDI client (and from there to the active child).
LRESULT FrameSetFocus(HWND hwnd, HWND mdiClient, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c && IsWindow(mdiClient) && !IsIconic(hwnd)) {
        SetFocus(mdiClient);
        return 0;
    }
    return DefWindowProc(hwnd, WM_SETFOCUS, wParam, lParam);
}

// The MDI client fills the frame's client area.
LRESULT FrameSize(HWND hwnd, HWND mdiClient, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c && IsWindow(mdiClient) && wParam != SIZE_MINIMIZED)
        MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return DefWindowProc(hwnd, WM_SIZE, wParam, lParam);
}

LRESULT FrameMenuChar(HWND hwnd, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    // Alt+- in the frame's menu opens the system menu of a maximized child.
    if (c && c->maximized && c->picturesShown && wParam == '-') return MAKELONG(0, 2);
    return DefWindowProc(hwnd, WM_MENUCHAR, wParam, lParam);
}

// While a child is maximized the frame's title is kept apart and shown with the
// child's after it.
LRESULT FrameSetText(HWND hwnd, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c && c->maximized && !g_settingFrameTitle) {
        c->frameTitle = lParam ? reinterpret_cast<const char*>(lParam) : "";
        std::string full = c->frameTitle + " - [" + WindowText(c->maximized) + "]";
        return DefWindowProc(hwnd, WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(full.c_str()));
    }
    return DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
}

// ---- An MDI child's messages, one routine each ----------------------------------------------

// The window list and a maximized child's part of the frame's title follow the
// new text.
LRESULT ChildSetText(HWND hwnd, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    LRESULT r = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    if (c) {
        RebuildWindowList(*c);
        if (c->maximized == hwnd)
            SetFrameTitle(c->frame, c->frameTitle + " - [" + WindowText(hwnd) + "]");
    }
    return r;
}

// The client destroys the child (WM_MDIDESTROY).
LRESULT ChildClose(HWND hwnd, HWND client, MdiClient* c) {
    if (c) SendMessage(client, WM_MDIDESTROY, hwnd, 0);
    return 0;
}

// A press, the focus or WM_CHILDACTIVATE makes the child the active one.
LRESULT ChildActivates(HWND hwnd, HWND client, MdiClient* c, UINT msg, WPARAM wParam,
                       LPARAM lParam) {
    if (c && c->active != hwnd && !g_activating) Activate(client, *c, hwnd);
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Maximized, the child's client area fills the MDI client.
LRESULT ChildMinMaxInfo(HWND hwnd, HWND client, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    LRESULT r = DefWindowProc(hwnd, WM_GETMINMAXINFO, wParam, lParam);
    if (c && lParam) {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT m = MaximizedRect(client, hwnd);
        mmi->ptMaxPosition.x = m.left;
        mmi->ptMaxPosition.y = m.top;
        mmi->ptMaxSize.x = int16_t(m.right - m.left);
        mmi->ptMaxSize.y = int16_t(m.bottom - m.top);
        if (mmi->ptMaxTrackSize.x < mmi->ptMaxSize.x) mmi->ptMaxTrackSize.x = mmi->ptMaxSize.x;
        if (mmi->ptMaxTrackSize.y < mmi->ptMaxSize.y) mmi->ptMaxTrackSize.y = mmi->ptMaxSize.y;
    }
    return r;
}

// The client's scroll bars are counted again once the children stop moving.
LRESULT ChildMove(HWND hwnd, HWND client, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    if (c) ScheduleChildScroll(client, *c);
    return DefWindowProc(hwnd, WM_MOVE, wParam, lParam);
}

// Maximized, the child takes over from one maximized before and shows itself in
// the frame's menu bar and title; restored or minimized it leaves them.
LRESULT ChildSize(HWND hwnd, HWND client, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    LRESULT r = DefWindowProc(hwnd, WM_SIZE, wParam, lParam);
    if (!c) return r;
    ScheduleChildScroll(client, *c);
    if (wParam == SIZE_MAXIMIZED) {
        if (c->maximized && c->maximized != hwnd && IsWindow(c->maximized)) {
            HWND other = c->maximized;
            LeaveMaximized(*c, other);
            ShowWindow(other, SW_RESTORE);
            if (!(c = ClientOf(client))) return r;
        }
        EnterMaximized(*c, hwnd);
    } else {
        LeaveMaximized(*c, hwnd);
    }
    return r;
}

// The next and previous window commands (Ctrl+F6, Ctrl+Shift+F6) go to the
// client; the menu keys belong to the frame's menu bar.
LRESULT ChildSysCommand(HWND hwnd, HWND client, MdiClient* c, WPARAM wParam, LPARAM lParam) {
    switch (wParam & 0xFFF0) {
    case SC_NEXTWINDOW:
        if (c) SendMessage(client, WM_MDINEXT, hwnd, 0);
        return 0;
    case SC_PREVWINDOW:
        if (c) SendMessage(client, WM_MDINEXT, hwnd, 1);
        return 0;
    case SC_KEYMENU:
        // Alt+- opens this child's system menu; every other menu key belongs to
        // the frame's menu bar.
        if (c && LOWORD(lParam) != '-') {
            SendMessage(c->frame, WM_SYSCOMMAND, wParam, lParam);
            return 0;
        }
        return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    default: return DefWindowProc(hwnd, WM_SYSCOMMAND, wParam, lParam);
    }
}

LRESULT ChildMenuChar(MdiClient* c, WPARAM wParam) {
    // A letter typed in the child's system menu goes to the frame's menu bar.
    if (c && wParam != '-') {
        PostMessage(c->frame, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
        return MAKELONG(0, 1);
    }
    return 0;
}

} // namespace
} // namespace vst::user

// ---- DefFrameProc ---------------------------------------------------------------

LRESULT DefFrameProc(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
    MdiClient* c = ClientOf(mdiClient);
    switch (msg) {
    case WM_COMMAND: return FrameCommand(mdiClient, c, wParam, lParam);
    case WM_NCACTIVATE: return FrameNcActivate(hwnd, c, wParam, lParam);
    case WM_SETFOCUS: return FrameSetFocus(hwnd, mdiClient, c, wParam, lParam);
    case WM_SIZE: return FrameSize(hwnd, mdiClient, c, wParam, lParam);
    case WM_MENUCHAR: return FrameMenuChar(hwnd, c, wParam, lParam);
    case WM_SETTEXT: return FrameSetText(hwnd, c, wParam, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- DefMDIChildProc -----------------------------------------------------------------

LRESULT DefMDIChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND client = 0;
    MdiClient* c = ClientOfChild(hwnd, &client);
    switch (msg) {
    case WM_SETTEXT: return ChildSetText(hwnd, c, wParam, lParam);
    case WM_CLOSE: return ChildClose(hwnd, client, c);
    case WM_MOUSEACTIVATE:
    case WM_CHILDACTIVATE:
    case WM_NCLBUTTONDOWN:
    case WM_SETFOCUS: return ChildActivates(hwnd, client, c, msg, wParam, lParam);
    case WM_GETMINMAXINFO: return ChildMinMaxInfo(hwnd, client, c, wParam, lParam);
    case WM_MOVE: return ChildMove(hwnd, client, c, wParam, lParam);
    case WM_SIZE: return ChildSize(hwnd, client, c, wParam, lParam);
    case WM_SYSCOMMAND: return ChildSysCommand(hwnd, client, c, wParam, lParam);
    case WM_MENUCHAR: return ChildMenuChar(c, wParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- TranslateMDISysAccel --------------------------------------------------------------

BOOL TranslateMDISysAccel(HWND mdiClient, MSG* msg) {
    MdiClient* c = ClientOf(mdiClient);
    if (!c || !msg || !c->active || !IsWindow(c->active)) return FALSE;
    if (msg->hwnd != mdiClient && !IsChild(mdiClient, msg->hwnd)) return FALSE;
    if (!IsWindowEnabled(c->active)) return FALSE;
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        if (!ctrl || alt) return FALSE;
        UINT cmd = 0;
        if (msg->wParam == VK_F4)
            cmd = SC_CLOSE;
        else if (msg->wParam == VK_F6 || msg->wParam == VK_TAB)
            cmd = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
        if (!cmd) return FALSE;
        SendMessage(c->active, WM_SYSCOMMAND, cmd, 0);
        return TRUE;
    }
    if (msg->message == WM_SYSCHAR && msg->wParam == '-') {
        SendMessage(c->active, WM_SYSCOMMAND, SC_KEYMENU, '-');
        return TRUE;
    }
    return FALSE;
}

UINT ArrangeIconicWindows(HWND hwnd) {
    if (!IsWindow(hwnd)) return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    std::vector<HWND> icons;
    MdiClient* c = ClientOf(hwnd);
    if (c) {
        for (HWND h : c->children)
            if (IsWindow(h) && IsIconic(h)) icons.push_back(h);
    } else {
        for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (IsIconic(h) && !GetWindow(h, GW_OWNER)) icons.push_back(h);
    }
    if (icons.empty()) return 0;
    // Row by row from the bottom, each icon in a cell of its own.
    for (size_t i = 0; i < icons.size(); ++i) {
        vst::Point pos = IconSlotPos(int(i), vst::Point{rc.right, rc.bottom});
        SetWindowPos(icons[i], 0, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return UINT(GetSystemMetrics(SM_CYICONSPACING));
}
