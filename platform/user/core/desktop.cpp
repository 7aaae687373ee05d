// The desktop: InitUserCore (screen, desktop window and its classes, the empty
// table of calls upward),
// desktop icons of minimized top-level windows, icon-title windows of
// minimized child windows, and proxy windows for the windows of other programs.
#include "gdi/gdi_internal.h"
#include "user/core/upcalls.h"
#include "user/core/user_internal.h"
#include "user/core/monitors.h"
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vst::user {

namespace {

// Builds the window manager's starting state and its desktop window, and places and draws what
// stands for minimized windows and for windows of other programs. Title text takes one path:
// LayOutTitle breaks and measures it, TitleSize hands the size to the functions that compute
// rectangles, and DrawTitle lays the same text out again, so box and drawing agree. InitUserState
// has to run first, because CreateIconTitle and ProxyFor name classes that it registers. It also
// resets the state they share, behind WindowManager() and Proxies().
const char kIconTitleClass[] = "#32772";
const char kProxyClass[] = "#32774";
const char kDesktopClass[] = "#32769";

// An icon title: the title's words in at most two lines no wider than the
// icon spacing, so that neighbouring titles never meet. A line breaks between
// words; what does not fit in two lines ends in "...", and a single word too
// wide for a line is cut with "..." too.
constexpr int kTitleLines = 2;

int TitleMaxWidth() {
    return GetSystemMetrics(SM_CXICONSPACING) - 4;
}

HGDIOBJ TitleFont() {
    return GetStockObject(ANSI_VAR_FONT);
}

int TextCx(HDC hdc, const std::string& s) {
    return LOWORD(GetTextExtent(hdc, s.c_str(), int(s.size())));
}

// `s` shortened from its end until it fits `maxW` with "..." behind it.
std::string WithEllipsis(HDC hdc, std::string s, int maxW) {
    // The dots are measured together with the text, with one character less per round. If not even
    // the dots fit, `s` runs empty and the result is "..." alone, wider than `maxW`.
    while (!s.empty() && TextCx(hdc, s + "...") > maxW)
        s.pop_back();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s + "...";
}

std::vector<std::string> TitleLinesOn(HDC hdc, const std::string& text, int maxW) {
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    std::vector<std::string> lines;
    size_t w = 0;
    while (w < words.size() && int(lines.size()) < kTitleLines) {
        // The first word of a line is taken without measuring, so each round uses up a word and
        // the loop ends even when that word is too wide.
        std::string line = words[w++];
        while (w < words.size() && TextCx(hdc, line + " " + words[w]) <= maxW)
            line += " " + words[w++];
        if (TextCx(hdc, line) > maxW) line = WithEllipsis(hdc, line, maxW);
        lines.push_back(line);
    }
    // Words are left over once both lines are full. With room for 8 equal characters, "Read Me
    // First Now" gives "Read Me" and "First"; "First Now" is then shortened to "First...".
    if (w < words.size() && !lines.empty()) {
        std::string& last = lines.back();
        if (last.size() < 3 || last.compare(last.size() - 3, 3, "...") != 0)
            last = WithEllipsis(hdc, last + " " + words[w], maxW);
    }
    return lines;
}

struct TitleLayout {
    std::vector<std::string> lines;
    int lineHeight = 13;
    Point size{1, 1};
};

// Measures on a DC of its own, so it works outside painting too. Without a DC, or for empty text,
// the result has no lines and a size of 1 by 1, from which a rectangle can still be built.
TitleLayout LayOutTitle(const std::string& text) {
    TitleLayout t;
    HDC hdc = gdi::CreateScreenDc();
    if (!hdc) return t;
    HGDIOBJ old = SelectObject(hdc, TitleFont());
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    if (tm.tmHeight > 0) t.lineHeight = tm.tmHeight;
    t.lines = TitleLinesOn(hdc, text, TitleMaxWidth());
    int cx = 1;
    for (const std::string& l : t.lines)
        cx = std::max(cx, TextCx(hdc, l));
    t.size = Point{cx, std::max(1, int(t.lines.size()) * t.lineHeight)};
    if (old) SelectObject(hdc, old);
    DeleteDC(hdc);
    return t;
}

Point TitleSize(const std::string& text) {
    return LayOutTitle(text).size;
}

// Lays the text out afresh with the font and width that TitleSize used, so the line breaks match
// the measured box. Each line is centred in a strip one line high, counted from the top of `box`.
void DrawTitle(HDC hdc, const std::string& text, const RECT& box, bool active) {
    TitleLayout t = LayOutTitle(text);
    HGDIOBJ old = SelectObject(hdc, TitleFont());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(active ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    for (size_t i = 0; i < t.lines.size(); ++i) {
        RECT rc = box;
        rc.top = int16_t(box.top + int(i) * t.lineHeight);
        rc.bottom = int16_t(rc.top + t.lineHeight);
        DrawText(hdc, t.lines[i].c_str(), int(t.lines[i].size()), &rc,
                 DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    }
    if (old) SelectObject(hdc, old);
}

LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
    case WM_ERASEBKGND: return 0;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// The `owner` of a title window is the minimized child it belongs to. CreateIconTitle sets it only
// after the window exists, so the handlers allow for an owner that isn't there yet.
LRESULT IconTitleProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (hdc) {
            Window* w = PeekWnd(hwnd);
            Window* icon = PeekWnd(w->owner);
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
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // The new text is stored first. LayoutIconTitle measures the text of the icon and not of
        // this window, so the icon must already hold the new text when this message arrives.
        LRESULT r = DefWindowProc(hwnd, msg, wp, lp);
        if (Window* w = PeekWnd(hwnd))
            if (Window* icon = PeekWnd(w->owner)) LayoutIconTitle(icon);
        return r;
    }
    case WM_NCHITTEST: return HTCLIENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A press on the title is a press on its icon.
        Window* w = PeekWnd(hwnd);
        if (!w || !w->owner) return 0;
        POINT pt = MakePointFromLong(DWORD(lp));
        // Client messages carry client coordinates and the WM_NC ones screen coordinates, so the
        // point is converted before it goes to the icon.
        ClientToScreen(hwnd, &pt);
        SendMessage(w->owner, msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK,
                    HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// The title is fetched from the backend at each query, because the other program can change it
// without a message here. If the backend can't tell, the last text stays in place.
LRESULT ProxyProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = PeekWnd(hwnd);
    switch (msg) {
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        display::Backend::ForeignInfo info;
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

HWND ProxyFor(display::ForeignId id) {
    auto it = Proxies().find(id);
    // A remembered handle counts only while it still leads to a window; otherwise a new proxy is
    // made and takes over the entry for this id.
    if (it != Proxies().end() && PeekWnd(it->second)) return it->second;
    auto obj = std::make_unique<Window>();
    Window* w = obj.get();
    w->cls = FindClass(kProxyClass, 0);
    w->proc = ProxyProc;
    w->style = WS_VISIBLE | WS_OVERLAPPED | WS_CAPTION;
    w->foreign = id;
    // The handle space takes ownership here; `w` stays usable because moving the unique_ptr leaves
    // the object where it is.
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

Point IconSlotPos(int slot, Point area) {
    int spX = GetSystemMetrics(SM_CXICONSPACING), spY = GetSystemMetrics(SM_CYICONSPACING);
    int cxIcon = GetSystemMetrics(SM_CXICON);
    // Slots run from the bottom left to the right, then row by row upward. In a 640 by 480 area
    // with spacing 75 and icons 32 wide, a row holds 8, so slot 9 is column 1, row 1, at x 75 + 21
    // = 96 and y 480 - 150 + 6 = 336. The bound of 1 keeps an area narrower than one slot from
    // giving a division by zero.
    int perRow = std::max(1, area.x / spX);
    int col = slot % perRow, row = slot / perRow;
    return Point{col * spX + (spX - cxIcon) / 2, area.y - (row + 1) * spY + 6};
}

// Returns the first slot whose icon cell meets no other icon. `siblings` and `others` are compared
// in the coordinates that `origin` shifts the slots into. When the slots are all taken, slot 0 is
// given out again and icons overlap.
Point FreeIconSlot(const Window* w, const std::vector<HWND>& siblings, Point area,
                   const std::vector<Rect>& others, Point origin) {
    int cxIcon = GetSystemMetrics(SM_CXICON), cyIcon = GetSystemMetrics(SM_CYICON);
    int spX = GetSystemMetrics(SM_CXICONSPACING), spY = GetSystemMetrics(SM_CYICONSPACING);
    int slots = std::max(1, area.x / spX) * std::max(1, area.y / spY);
    for (int slot = 0; slot < slots; ++slot) {
        Point pos = IconSlotPos(slot, area);
        pos = Point{pos.x + origin.x, pos.y + origin.y};
        Rect cell{pos.x, pos.y, pos.x + cxIcon, pos.y + cyIcon};
        bool used = false;
        for (HWND h : siblings) {
            const Window* o = PeekWnd(h);
            // `w` itself is left out, so its present place counts as free; hidden windows and open
            // ones block nothing.
            if (o && o != w && (o->style & WS_MINIMIZE) && (o->style & WS_VISIBLE) &&
                !o->rc.intersect(cell).empty())
                used = true;
        }
        for (const Rect& o : others)
            if (!o.intersect(cell).empty()) used = true;
        if (!used) return pos;
    }
    Point first = IconSlotPos(0, area);
    return Point{first.x + origin.x, first.y + origin.y};
}

Point NextDesktopIconPos(Window* w) {
    // The rows of icons fill the primary monitor's work area from its bottom
    // left. Icons of other programs on this platform (other copies of this
    // one) keep their places too.
    Rect work = PrimaryMonitor().work;
    return FreeIconSlot(w, WindowManager().topLevels, Point{work.width(), work.height()},
                        display::CurrentBackend().foreignDesktopIcons(),
                        Point{work.left, work.top});
}

// Icon and title share one surface, centred on the middle of a 32-pixel icon. A title 50 by 26
// gives a width of 56, a left edge 12 pixels before the icon and a height of 32 + 3 + 26 + 2 = 63.
// PaintDesktopIcon draws by the same offsets, so the two change together.
Rect DesktopIconSurfaceRect(Window* w, Point iconPos) {
    Point t = TitleSize(w->text);
    int width = std::min(GetSystemMetrics(SM_CXICONSPACING), std::max(32, t.x + 6));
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
    // The desktop shows through the icon's transparent pixels; the title keeps
    // its box.
    std::vector<Rect> shape = IconMaskRects(icon, o);
    Point t = TitleSize(w->text);
    Rect tr{0, 35, w->backing.width, std::min(w->backing.height, 35 + t.y + 2)};
    if (!w->text.empty()) shape.push_back(tr);
    // With neither title nor mask rectangles, one pixel keeps the shape from being empty.
    if (shape.empty()) shape.push_back(Rect{o.x, o.y, o.x + 1, o.y + 1});
    display::CurrentBackend().setSurfaceShape(w->surface, shape);
    if (w->text.empty()) return;
    bool active = w->ncActive;
    if (active) FillSurface(w, tr, SysPixel(COLOR_HIGHLIGHT), &all);
    // The callback holds the handle and not `w`, so the window is looked up again when damage is
    // reported.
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
    // In a client area 200 wide, a title of 60 can start from 0 to 140. For a title wider than the
    // parent the inner max makes both bounds 0, since std::clamp needs an upper bound not below
    // the lower.
    if (Window* p = PeekWnd(icon->parent))
        x = std::clamp(x, 0, std::max(0, p->rcClient.width() - cx));
    return Rect{x, y, x + cx, y + cy};
}

void KeepTitleWithIcon(Window* icon) {
    Window* t = icon->iconTitle ? PeekWnd(icon->iconTitle) : nullptr;
    Window* p = PeekWnd(icon->parent);
    if (!t || !p || t->parent != icon->parent) return;
    std::vector<HWND>& sib = p->children;
    auto ti = std::find(sib.begin(), sib.end(), t->hwnd);
    auto ii = std::find(sib.begin(), sib.end(), icon->hwnd);
    if (ti == sib.end() || ii == sib.end() || ti + 1 == ii) return;
    sib.erase(ti);
    // The erase has shifted the list, so the icon's place is searched again instead of using `ii`.
    sib.insert(std::find(sib.begin(), sib.end(), icon->hwnd), t->hwnd);
    if (IsReallyVisible(t)) InvalidateAll(t, true);
    RefreshDcs();
}

void LayoutIconTitle(Window* icon) {
    if (!icon->iconTitle) return;
    Rect r = IconTitleRect(icon);
    MoveWindow(icon->iconTitle, r.left, r.top, r.width(), r.height(), TRUE);
}

void CreateIconTitle(Window* icon) {
    if (icon->iconTitle && IsWindow(icon->iconTitle)) return;
    // Creating the window sends messages whose handlers may destroy the icon, so its handle is
    // kept and `icon` is not used after the call.
    HWND ih = icon->hwnd;
    Rect r = IconTitleRect(icon);
    int x = r.left, y = r.top, cx = r.width(), cy = r.height();
    DWORD vis = (icon->style & WS_VISIBLE) ? WS_VISIBLE : 0;
    HWND title =
        CreateWindowEx(WS_EX_NOPARENTNOTIFY, kIconTitleClass, icon->text.c_str(),
                       WS_CHILD | WS_CLIPSIBLINGS | vis, x, y, cx, cy, icon->parent, 0, 0, nullptr);
    if (!title) return;
    SetWindowOwner(title, ih);
    if (Window* w = PeekWnd(ih)) {
        w->iconTitle = title;
        KeepTitleWithIcon(w);
    }
}

void InitUserState() {
    // A fresh start: what an earlier start in this process left is forgotten.
    WindowManager() = UserState();
    ForgetWindowDcs();
    Proxies().clear();
    UserState& s = WindowManager();
    s.screen = display::CurrentBackend().screen();
    s.cursorPos = display::CurrentBackend().pointerPos();
    // The classes come before the desktop window, which looks its own class up by name below.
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
        // A copy of the list is walked because a handler may create or destroy windows meanwhile;
        // the check skips those that are gone.
        std::vector<HWND> tops = WindowManager().topLevels;
        for (HWND h : tops)
            if (IsWindow(h)) SendMessage(h, WM_PALETTECHANGED, realizer, 0);
    });
}

// The table of calls upward is emptied last, so whoever fills it must do so after this call.
void InitUserCore() {
    InitUserState();
    UpperParts() = Upcalls{};
}

} // namespace vst::user
