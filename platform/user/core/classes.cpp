// Window classes: RegisterClass per instance, the platform's own system classes
// (found from every instance), class words and class information.
#include "user/core/classspec.h"
#include "user/core/user_internal.h"
#include <strings.h>

namespace vst::user {

// Keeps each registered class as a shared WndClass in WindowManager().classes; windows point to
// the same object, so a changed class word reaches every window of that class. Registration ends
// in Register, which copies the caller's structure and strings and asks FindExact about
// duplicates. Names are compared without regard to case, and a null name or an integer in place of
// a string matches nothing. The class-word calls go from a window to its class, then to a WNDCLASS
// field or the extra bytes.
static bool SameName(const std::string& a, LPCSTR b) {
    if (!b) return false;
    if (IS_INTRESOURCE(b)) return false;
    return strcasecmp(a.c_str(), b) == 0;
}

// The first loop does not stop at a system or CS_GLOBALCLASS match, because a class of the asking
// instance may come later in the list and takes precedence. With inst 0, another instance's
// private class is remembered only until a system or global one turns up.
std::shared_ptr<WndClass> FindClass(LPCSTR name, HINSTANCE inst) {
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    std::shared_ptr<WndClass> global;
    for (auto& c : WindowManager().classes) {
        if (!SameName(c->name, name)) continue;
        if (c->wc.hInstance == inst && !c->system) return c;
        if (c->system || (c->wc.style & CS_GLOBALCLASS))
            global = c;
        else if (!global && inst == 0)
            global = c;
    }
    if (global) return global;
    // A class registered by the program is found from its own instance; calls that
    // pass another instance (0, a module handle) still find it.
    for (auto& c : WindowManager().classes)
        if (SameName(c->name, name)) return c;
    return nullptr;
}

// Decides what counts as a duplicate: a system class blocks its name for every instance, while two
// instances may each hold a private class of the same name.
static std::shared_ptr<WndClass> FindExact(LPCSTR name, HINSTANCE inst) {
    for (auto& c : WindowManager().classes)
        if (SameName(c->name, name) && (c->wc.hInstance == inst || c->system)) return c;
    return nullptr;
}

static bool Register(const WNDCLASS* wc, bool system) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName ||
        !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 4096 ||
        wc->cbClsExtra > 4096)
        return false;
    if (FindExact(wc->lpszClassName, wc->hInstance)) return false;
    auto c = std::make_shared<WndClass>();
    c->wc = *wc;
    c->name = wc->lpszClassName;
    // The caller's string may not outlive the call, so the pointer is dropped; GetClassInfo
    // supplies one to the stored copy.
    c->wc.lpszClassName = nullptr;
    if (wc->lpszMenuName) {
        // An integer menu id lives in the pointer value itself and can be kept; a string has to be
        // copied into menuName.
        if (IS_INTRESOURCE(wc->lpszMenuName))
            c->wc.lpszMenuName = wc->lpszMenuName;
        else {
            c->menuName = wc->lpszMenuName;
            c->wc.lpszMenuName = nullptr;
        }
    }
    c->clsExtra.assign(size_t(wc->cbClsExtra), 0);
    c->system = system;
    WindowManager().classes.push_back(std::move(c));
    return true;
}

bool RegisterSystemClass(const char* name, WNDPROC proc, UINT style, HBRUSH brush, int extra) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hbrBackground = brush;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = name;
    return Register(&wc, true);
}

} // namespace vst::user

using namespace vst;
using namespace vst::user;

BOOL RegisterClass(const WNDCLASS* wc) {
    return Register(wc, false);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE inst) {
    auto& cl = WindowManager().classes;
    for (size_t i = 0; i < cl.size(); ++i) {
        // The instance must match exactly here, without the fallbacks of FindClass, and system
        // classes are passed over.
        if (!SameName(cl[i]->name, className) || cl[i]->system || cl[i]->wc.hInstance != inst)
            continue;
        // A class with windows still alive stays registered.
        for (uint16_t h : HandleSpace::Get().live(HandleKind::Window)) {
            Window* w = PeekWnd(h);
            if (w && w->cls == cl[i]) return FALSE;
        }
        cl.erase(cl.begin() + long(i));
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* wc) {
    auto c = FindClass(className, inst);
    if (!c || !wc) return FALSE;
    *wc = c->wc;
    // These pointers lead into the class object, so they hold only as long as the class does.
    wc->lpszClassName = c->name.c_str();
    if (!c->menuName.empty()) wc->lpszMenuName = c->menuName.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buf, int size) {
    Window* w = Wnd(hwnd, "GetClassName");
    if (!w || !buf || size <= 0) return 0;
    // One byte is kept for the terminator: "Button" with size 4 gives "But" and returns 3.
    size_t n = std::min(w->cls->name.size(), size_t(size - 1));
    w->cls->name.copy(buf, n);
    buf[n] = 0;
    return int(n);
}

WORD GetClassWord(HWND hwnd, int index) {
    Window* w = Wnd(hwnd, "GetClassWord");
    if (!w) return 0;
    const WNDCLASS& wc = w->cls->wc;
    switch (index) {
    case GCW_HBRBACKGROUND: return wc.hbrBackground;
    case GCW_HCURSOR: return wc.hCursor;
    case GCW_HICON: return wc.hIcon;
    case GCW_STYLE: return wc.style;
    default:
        // Both bytes must lie inside the extra area, low byte first: with 4 extra bytes, index 2
        // is the last that works and 3 gives 0.
        if (index >= 0 && size_t(index) + 2 <= w->cls->clsExtra.size())
            return WORD(w->cls->clsExtra[size_t(index)] |
                        (w->cls->clsExtra[size_t(index) + 1] << 8));
        return 0;
    }
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
    Window* w = Wnd(hwnd, "SetClassWord");
    if (!w) return 0;
    WNDCLASS& wc = w->cls->wc;
    // Read before the switch below overwrites the value, since the old one is returned.
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND: wc.hbrBackground = value; break;
    case GCW_HCURSOR: wc.hCursor = value; break;
    case GCW_HICON: wc.hIcon = value; break;
    case GCW_STYLE: wc.style = value; break;
    default:
        if (index >= 0 && size_t(index) + 2 <= w->cls->clsExtra.size()) {
            w->cls->clsExtra[size_t(index)] = uint8_t(value);
            w->cls->clsExtra[size_t(index) + 1] = uint8_t(value >> 8);
        } else
            return 0;
    }
    return old;
}

LONG GetClassLong(HWND hwnd, int index) {
    Window* w = Wnd(hwnd, "GetClassLong");
    if (!w) return 0;
    // With fewer than four bytes left from index, the call falls back to GetClassWord, which also
    // serves the GCW_ indexes.
    if (index >= 0 && size_t(index) + 4 <= w->cls->clsExtra.size()) {
        const uint8_t* p = &w->cls->clsExtra[size_t(index)];
        return LONG(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
    }
    return GetClassWord(hwnd, index);
}

// The instance stays 0 and the class is not marked as a system class, so UnregisterClass with
// instance 0 can remove it.
bool vst::user::RegisterClassSpec(const ClassSpec& spec) {
    WNDCLASS wc{};
    wc.style = spec.style;
    wc.lpfnWndProc = spec.proc;
    wc.cbWndExtra = spec.wndExtra;
    wc.hCursor = spec.cursor ? LoadCursor(0, spec.cursor) : HCURSOR(0);
    wc.hbrBackground = HBRUSH(spec.background);
    wc.lpszClassName = spec.name;
    return RegisterClass(&wc) != 0;
}
