// The desktop: InitUser (screen, desktop window, the platform's own classes),
// desktop icons of minimized top-level windows, icon-title windows of
// minimized child windows, and proxy windows for the windows of other programs.
#include "gdi/gdi_internal.h"
#include "user/user_hooks.h"
#include "user/user_internal.h"
#include <algorithm>
#include <map>

namespace vst::user {

namespace {

// InitUserState registers these three names before anything looks them up: FindClass needs the
// desktop and proxy classes, and CreateIconTitle creates windows of the title class.
const char kIconTitleClass[] = "#32772";
const char kProxyClass[] = "#32774";
const char kDesktopClass[] = "#32769";

// The size of an icon title: wrapped at word breaks to the icon spacing.
Point TitleSize(const std::string& text) {
    int maxW = GetSystemMetrics(SM_CXICONSPACING) - 4;
    HDC hdc = gdi::CreateScreenDc();
    if (!hdc) return Point{std::min(maxW, int(text.size()) * 8), 16};
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    RECT rc{0, 0, int16_t(maxW), 0};
    DrawText(hdc, text.c_str(), int(text.size()), &rc,
             DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    if (old) SelectObject(hdc, old);
    DeleteDC(hdc);
    Point p{std::max(1, int(rc.right - rc.left)), std::max(1, int(rc.bottom - rc.top))};
    return p;
}

void DrawTitle(HDC hdc, const std::string& text, const RECT& box, bool active) {
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT rc = box;
    DrawText(hdc, text.c_str(), int(text.size()), &rc, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    if (old) SelectObject(hdc, old);
}

// Both messages stop here, so DefWindowProc never fills the desktop with its class brush.
LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
    case WM_ERASEBKGND: return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT IconTitleProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc) {
            Window* w = PeekWnd(hwnd);
            Window* icon = PeekWnd(w->owner);
            // The colours follow the icon's active state, not the title's own; NcActivate
            // invalidates this window when that state changes.
            bool active = icon && icon->ncActive;
            RECT rc;
            GetClientRect(hwnd, &rc);
            EraseBrush bg(HBRUSH((active ? COLOR_HIGHLIGHT : COLOR_APPWORKSPACE) + 1));
            if (bg.brush) FillRect(hdc, &rc, bg.brush);
            RECT box{2, 1, int16_t(rc.right - 2), rc.bottom};
            DrawTitle(hdc, w->text, box, active);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the background as erased because WM_PAINT fills the whole client area in a colour
    // that depends on the icon's state.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        // The layout measures the icon's text, not this window's. StoreText sets the icon's text
        // before passing it on to the title, so the new size is right by now.
        if (Window* w = PeekWnd(hwnd))
            if (Window* icon = PeekWnd(w->owner)) LayoutIconTitle(icon);
        return r;
    }
    // Reporting the client area everywhere makes presses arrive as the client button messages
    // handled below.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A press on the title is a press on its icon.
        Window* w = PeekWnd(hwnd);
        if (!w || !w->owner) return 0;
        // Client coordinates become screen coordinates, which non-client messages carry. With
        // HTCAPTION on a minimized owner, the default handling drags the icon or opens its menu,
        // and a double click restores it.
        POINT pt = MakePointFromLong(DWORD(lp));
        ClientToScreen(hwnd, &pt);
        SendMessage(w->owner, msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK,
                    HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT ProxyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = PeekWnd(hwnd);
    switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        display::Backend::ForeignInfo info;
        // The title is fetched again for each query, since the other program may change it at any
        // time. If the fetch fails, the last known title is answered.
        if (w && display::CurrentBackend().foreignInfo(w->foreign, info)) w->text = info.title;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    default: return 0; // another program's window: nothing of ours happens to it
    }
}

std::map<display::ForeignId, HWND>& Proxies() {
    static std::map<display::ForeignId, HWND> m;
    return m;
}

} // namespace

// One proxy per foreign window: a live one is reused, and an entry whose window is gone is
// replaced.
HWND ProxyFor(display::ForeignId id) {
    auto it = Proxies().find(id);
    if (it != Proxies().end() && PeekWnd(it->second)) return it->second;
    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    w->cls = FindClass(kProxyClass, 0);
    w->proc = ProxyProc;
    w->style = WS_VISIBLE | WS_OVERLAPPED | WS_CAPTION;
    w->foreign = id;
    // The move hands over ownership but leaves the object where it is, so `w` stays usable after
    // it.
    HWND h = HandleSpace::Get().add(HandleKind::Window, std::move(obj));
    if (!h) return 0;
    w->hwnd = h;
    Proxies()[id] = h;
    return h;
}

bool ForeignRects(const Window* w, Rect& outer, Rect& client) {
    display::Backend::ForeignInfo info;
    if (!display::CurrentBackend().foreignInfo(w->foreign, info)) {
        outer = client = Rect{};
        return false;
    }
    outer = info.outer;
    client = info.client;
    return true;
}

// ---- Desktop icons -------------------------------------------------------------------

Point NextDesktopIconPos(Window* w) {
    int sp = GetSystemMetrics(SM_CXICONSPACING);
    int y = S().screen.height - GetSystemMetrics(SM_CYICONSPACING) + 6;
    for (int slot = 0; slot < 64; ++slot) {
        Point pos{slot * sp + (sp - 32) / 2, y};
        bool used = false;
        for (HWND h : S().topLevels) {
            Window* o = PeekWnd(h);
            if (o && o != w && (o->style & WS_MINIMIZE) && o->rc.left == pos.x &&
                o->rc.top == pos.y)
                used = true;
        }
        if (!used) return pos;
    }
    return Point{0, y};
}

Rect DesktopIconSurfaceRect(Window* w, Point iconPos) {
    Point t = TitleSize(w->text);
    int width = std::max(32, t.x + 6);
    int left = iconPos.x + 16 - width / 2;
    return Rect{left, iconPos.y, left + width, iconPos.y + 32 + 3 + t.y + 2};
}

void PaintDesktopIcon(Window* w) {
    if (!w->surface) return;
    Region all(w->backing.bounds());
    FillSurface(w, w->backing.bounds(), SysPixel(COLOR_BACKGROUND), &all);
    Point o{w->rc.left - w->rcSurface.left, w->rc.top - w->rcSurface.top};
    HICON icon = w->cls->wc.hIcon ? w->cls->wc.hIcon : LoadIcon(0, IDI_APPLICATION);
    DrawIconAt(w, o, icon, all);
    if (w->text.empty()) return;
    Point t = TitleSize(w->text);
    Rect tr{0, 35, w->backing.width, std::min(w->backing.height, 35 + t.y + 2)};
    bool active = w->ncActive;
    if (active) FillSurface(w, tr, SysPixel(COLOR_HIGHLIGHT), &all);
    gdi::DrawTarget target{&w->backing, [h = w->hwnd](const Rect& r) { AddDamage(PeekWnd(h), r); }};
    HDC hdc = gdi::CreateWindowDc(w->hwnd, target, Point{0, 0}, all);
    if (!hdc) return;
    RECT box{3, 36, int16_t(w->backing.width - 3), int16_t(w->backing.height)};
    DrawTitle(hdc, w->text, box, active);
    gdi::ReleaseWindowDc(hdc);
}

// Where the title of a minimized child goes: centred under its icon, kept
// inside the parent's client area.
static Rect IconTitleRect(Window* icon) {
    Point t = TitleSize(icon->text);
    int cx = std::max(8, t.x + 4), cy = t.y + 2;
    int x = icon->rc.left + 16 - cx / 2, y = icon->rc.bottom + 2;
    // The inner max keeps the upper bound from going below 0, as std::clamp requires; a title
    // wider than the parent starts at 0.
    if (Window* p = PeekWnd(icon->parent))
        x = std::clamp(x, 0, std::max(0, p->rcClient.width() - cx));
    return Rect{x, y, x + cx, y + cy};
}

void LayoutIconTitle(Window* icon) {
    if (!icon->iconTitle) return;
    Rect r = IconTitleRect(icon);
    MoveWindow(icon->iconTitle, r.left, r.top, r.width(), r.height(), TRUE);
}

void CreateIconTitle(Window* icon) {
    if (icon->iconTitle && IsWindow(icon->iconTitle)) return;
    HWND ih = icon->hwnd;
    Rect r = IconTitleRect(icon);
    int x = r.left, y = r.top, cx = r.width(), cy = r.height();
    DWORD vis = (icon->style & WS_VISIBLE) ? WS_VISIBLE : 0;
    HWND title =
        CreateWindowEx(WS_EX_NOPARENTNOTIFY, kIconTitleClass, icon->text.c_str(),
                       WS_CHILD | WS_CLIPSIBLINGS | vis, x, y, cx, cy, icon->parent, 0, 0, nullptr);
    if (!title) return;
    SetWindowOwner(title, ih);
    if (Window* w = PeekWnd(ih)) w->iconTitle = title;
}

void InitUserState() {
    // A fresh start: what an earlier start in this process left is forgotten.
    S() = UserState();
    ForgetWindowDcs();
    Proxies().clear();
    UserState& s = S();
    s.screen = display::CurrentBackend().screen();
    s.cursorPos = display::CurrentBackend().pointerPos();
    RegisterSystemClass(kDesktopClass, DesktopProc, 0, HBRUSH(COLOR_BACKGROUND + 1), 0);
    RegisterSystemClass(kIconTitleClass, IconTitleProc, 0, 0, 0);
    RegisterSystemClass(kProxyClass, ProxyProc, 0, 0, 0);
    auto obj = std::make_unique<Window>();
    Window* d = obj.get();
    d->cls = FindClass(kDesktopClass, 0);
    d->proc = DesktopProc;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
    d->rc = d->rcClient = Rect{0, 0, s.screen.width, s.screen.height};
    s.desktop = HandleSpace::Get().add(HandleKind::Window, std::move(obj));
    d->hwnd = s.desktop;
    s.cursor = LoadCursor(0, IDC_ARROW);
    ApplyCursor();
    gdi::SetPaletteChangedHook([](uint16_t realizer) {
        std::vector<HWND> tops = S().topLevels;
        for (HWND h : tops)
            if (IsWindow(h)) SendMessage(h, WM_PALETTECHANGED, realizer, 0);
    });
}

void InitUser() {
    InitUserState();
}

} // namespace vst::user
