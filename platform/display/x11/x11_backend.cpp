// The X11 backend: our top-level surfaces as undecorated X windows, presenting
// their pixels (MIT-SHM where the server has it), input events, cursors and the
// pointer grab, reading the root window, the overlay band, and the windows of
// other programs. The clipboard bridge lives in x11_clipboard.cpp, the key
// tables in x11_keys.cpp.
#include "display/x11/x11_backend.h"
#include "display/x11/x11_internal.h"
#include "core/cp1252.h"
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <thread>
#include <unistd.h>

namespace vst::display {

std::unique_ptr<Backend> OpenX11Backend(const char* displayName) {
    return x11::X11Backend::Open(displayName);
}

} // namespace vst::display

namespace vst::display::x11 {

namespace {

// How long other programs get to repaint what our hidden windows uncovered.
constexpr auto kSettleTime = std::chrono::milliseconds(200);
// With the Damage extension the wait ends once nothing has been drawn on the
// screen for this long (the uncovered windows have repainted).
constexpr auto kQuietTime = std::chrono::milliseconds(50);

// X errors: recorded while a trap is set, reported on stderr otherwise; never fatal.
int gTrapDepth = 0;
bool gTrapped = false;

int OnXError(Display* dpy, XErrorEvent* e) {
    if (gTrapDepth > 0) {
        gTrapped = true;
        return 0;
    }
    char text[160] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "vistrel: X error %s (request %d.%d)\n", text, e->request_code,
                 e->minor_code);
    return 0;
}

int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int Bits(unsigned long mask) {
    int b = 0;
    for (; mask; mask >>= 1)
        b += int(mask & 1);
    return b;
}

bool HostLittleEndian() {
    const uint16_t one = 1;
    return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

Rect ClipTo(const Rect& r, int w, int h) {
    return r.intersect(Rect{0, 0, w, h});
}

} // namespace

// ---- errors ----

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy), previous_(nullptr) {
    XSync(dpy_, False);
    if (gTrapDepth++ == 0) gTrapped = false;
}

ErrorTrap::~ErrorTrap() {
    XSync(dpy_, False);
    --gTrapDepth;
}

bool ErrorTrap::failed() {
    XSync(dpy_, False);
    return gTrapped;
}

// ---- pixel format ----

PixelFormat PixelFormat::FromVisual(const Visual* v) {
    PixelFormat pf;
    pf.redMask = v->red_mask;
    pf.greenMask = v->green_mask;
    pf.blueMask = v->blue_mask;
    pf.redShift = Shift(pf.redMask);
    pf.greenShift = Shift(pf.greenMask);
    pf.blueShift = Shift(pf.blueMask);
    pf.redBits = std::min(8, Bits(pf.redMask));
    pf.greenBits = std::min(8, Bits(pf.greenMask));
    pf.blueBits = std::min(8, Bits(pf.blueMask));
    return pf;
}

unsigned long PixelFormat::toPixel(uint32_t rgb) const {
    unsigned long r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    return ((r >> (8 - redBits)) << redShift) | ((g >> (8 - greenBits)) << greenShift) |
           ((b >> (8 - blueBits)) << blueShift);
}

uint32_t PixelFormat::toRgb(unsigned long pixel) const {
    auto widen = [](unsigned long v, int bits) -> uint32_t {
        if (bits <= 0) return 0;
        uint32_t x = uint32_t(v) << (8 - bits);
        for (int have = bits; have < 8; have *= 2)
            x |= x >> have;
        return x & 0xff;
    };
    return (widen((pixel & redMask) >> redShift, redBits) << 16) |
           (widen((pixel & greenMask) >> greenShift, greenBits) << 8) |
           widen((pixel & blueMask) >> blueShift, blueBits);
}

// ---- images ----

Image::Image(Display* dpy, Visual* visual, int depth, int width, int height, bool useShm)
    : dpy_(dpy) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (useShm) {
        img_ = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &shmInfo_,
                               unsigned(width), unsigned(height));
        if (img_) {
            shmInfo_.shmid = shmget(IPC_PRIVATE, size_t(img_->bytes_per_line) * size_t(height),
                                    IPC_CREAT | 0600);
            void* addr = shmInfo_.shmid >= 0 ? shmat(shmInfo_.shmid, nullptr, 0) : (void*)-1;
            if (addr != (void*)-1) {
                shmInfo_.shmaddr = img_->data = static_cast<char*>(addr);
                shmInfo_.readOnly = False;
                ErrorTrap trap(dpy);
                XShmAttach(dpy, &shmInfo_);
                shmAttached_ = !trap.failed();
            }
            if (shmInfo_.shmid >= 0) shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
            if (!shmAttached_) {
                if (addr != (void*)-1) shmdt(addr);
                img_->data = nullptr;
                XDestroyImage(img_);
                img_ = nullptr;
            }
        }
    }
    if (!img_) {
        img_ = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                            unsigned(height), 32, 0);
        if (!img_) return;
        plain_.resize(size_t(img_->bytes_per_line) * size_t(height));
        img_->data = plain_.data();
    }
    bool lsb = (img_->byte_order == LSBFirst) == HostLittleEndian();
    fastRgb_ = img_->bits_per_pixel == 32 && lsb && img_->red_mask == 0xff0000 &&
               img_->green_mask == 0xff00 && img_->blue_mask == 0xff;
}

Image::~Image() {
    if (!img_) return;
    if (shmAttached_) {
        XShmDetach(dpy_, &shmInfo_);
        XSync(dpy_, False);
        shmdt(shmInfo_.shmaddr);
    }
    img_->data = nullptr;
    XDestroyImage(img_);
}

void Image::fill(const Surface& src, const Rect& rect, const PixelFormat& pf) {
    Rect r = ClipTo(ClipTo(rect, width(), height()), src.width, src.height);
    if (r.empty()) return;
    for (int y = r.top; y < r.bottom; ++y) {
        const uint32_t* from = &src.pixels[size_t(y) * size_t(src.width) + size_t(r.left)];
        if (fastRgb_) {
            char* to = img_->data + size_t(y) * size_t(img_->bytes_per_line) + size_t(r.left) * 4;
            std::memcpy(to, from, size_t(r.width()) * 4);
        } else {
            for (int x = r.left; x < r.right; ++x)
                XPutPixel(img_, x, y, pf.toPixel(from[x - r.left]));
        }
    }
}

void Image::read(const Rect& rect, Surface& dst, int dx, int dy, const PixelFormat& pf) const {
    Rect r = ClipTo(rect, width(), height());
    for (int y = r.top; y < r.bottom; ++y) {
        int ty = y - r.top + dy;
        if (ty < 0 || ty >= dst.height) continue;
        int x0 = r.left, x1 = r.right;
        if (dx < 0) x0 = std::max(x0, r.left - dx);
        x1 = std::min(x1, r.left + (dst.width - dx));
        if (x1 <= x0) continue;
        uint32_t* to = &dst.pixels[size_t(ty) * size_t(dst.width) + size_t(x0 - r.left + dx)];
        if (fastRgb_) {
            // Two pixels at a time, clearing the unused top bytes on the way.
            const char* from =
                img_->data + size_t(y) * size_t(img_->bytes_per_line) + size_t(x0) * 4;
            size_t n = size_t(x1 - x0), i = 0;
            for (; i + 1 < n; i += 2) {
                uint64_t two;
                std::memcpy(&two, from + i * 4, 8);
                two &= 0x00ffffff00ffffffull;
                std::memcpy(to + i, &two, 8);
            }
            if (i < n) {
                uint32_t one;
                std::memcpy(&one, from + i * 4, 4);
                to[i] = one & 0xffffffu;
            }
        } else {
            for (int x = x0; x < x1; ++x)
                to[x - x0] = pf.toRgb(XGetPixel(img_, x, y));
        }
    }
}

void Image::put(Drawable d, GC gc, const Rect& rect) const {
    Rect r = ClipTo(rect, width(), height());
    if (r.empty()) return;
    if (shmAttached_) {
        XShmPutImage(dpy_, d, gc, img_, r.left, r.top, r.left, r.top, unsigned(r.width()),
                     unsigned(r.height()), False);
        XSync(dpy_, False); // the segment may be written again as soon as we return
    } else {
        XPutImage(dpy_, d, gc, img_, r.left, r.top, r.left, r.top, unsigned(r.width()),
                  unsigned(r.height()));
    }
}

bool Image::get(Drawable d, int x, int y) {
    ErrorTrap trap(dpy_);
    if (shmAttached_) {
        if (!XShmGetImage(dpy_, d, img_, x, y, AllPlanes)) return false;
    } else {
        if (!XGetSubImage(dpy_, d, x, y, unsigned(img_->width), unsigned(img_->height), AllPlanes,
                          ZPixmap, img_, 0, 0))
            return false;
    }
    return !trap.failed();
}

// ---- atoms ----

X11Backend::Atoms::Atoms(Display* d, int screenNo) {
    auto a = [d](const char* n) { return XInternAtom(d, n, False); };
    wmProtocols = a("WM_PROTOCOLS");
    wmDeleteWindow = a("WM_DELETE_WINDOW");
    wmState = a("WM_STATE");
    netWmName = a("_NET_WM_NAME");
    netWmIconName = a("_NET_WM_ICON_NAME");
    utf8String = a("UTF8_STRING");
    netWmPid = a("_NET_WM_PID");
    motifHints = a("_MOTIF_WM_HINTS");
    netActiveWindow = a("_NET_ACTIVE_WINDOW");
    netSupportingWmCheck = a("_NET_SUPPORTING_WM_CHECK");
    netWmState = a("_NET_WM_STATE");
    netSkipTaskbar = a("_NET_WM_STATE_SKIP_TASKBAR");
    netSkipPager = a("_NET_WM_STATE_SKIP_PAGER");
    netWmType = a("_NET_WM_WINDOW_TYPE");
    netTypeDialog = a("_NET_WM_WINDOW_TYPE_DIALOG");
    netTypeNormal = a("_NET_WM_WINDOW_TYPE_NORMAL");
    netTypeDesktop = a("_NET_WM_WINDOW_TYPE_DESKTOP");
    netTypePopupMenu = a("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    netWmPing = a("_NET_WM_PING");
    netWmUserTime = a("_NET_WM_USER_TIME");
    wmWindowRole = a("WM_WINDOW_ROLE");
    char sel[32];
    std::snprintf(sel, sizeof sel, "WM_S%d", screenNo);
    wmS0 = a(sel);
    clipboard = a("CLIPBOARD");
    targets = a("TARGETS");
    incr = a("INCR");
    imageBmp = a("image/bmp");
    imagePng = a("image/png");
    timestamp = a("TIMESTAMP");
    multiple = a("MULTIPLE");
    property = a("VST_SELECTION");
    atomPair = a("ATOM_PAIR");
}

// ---- start and end ----

std::unique_ptr<X11Backend> X11Backend::Open(const char* displayName) {
    std::unique_ptr<X11Backend> b(new X11Backend());
    if (!b->init(displayName)) return nullptr;
    return b;
}

bool X11Backend::init(const char* displayName) {
    dpy_ = XOpenDisplay(displayName);
    if (!dpy_) return false;
    XSetErrorHandler(OnXError);
    screenNo_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screenNo_);
    visual_ = DefaultVisual(dpy_, screenNo_);
    depth_ = DefaultDepth(dpy_, screenNo_);
    colormap_ = DefaultColormap(dpy_, screenNo_);
    if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
        std::fprintf(stderr, "vistrel: the X display's default visual is not TrueColor\n");
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        return false;
    }
    pf_ = PixelFormat::FromVisual(visual_);
    const char* trace = std::getenv("VST_X11_TRACE");
    trace_ = trace && *trace && *trace != '0';
    const char* noShm = std::getenv("VST_X11_NOSHM");
    if (XShmQueryExtension(dpy_) && !(noShm && *noShm && *noShm != '0')) {
        Image probe(dpy_, visual_, depth_, 1, 1, true);
        shmAvailable_ = probe.shm();
    }
    gc_ = XCreateGC(dpy_, root_, 0, nullptr);
    XSetGraphicsExposures(dpy_, gc_, False);
    scrollGc_ = XCreateGC(dpy_, root_, 0, nullptr);
    atoms_ = std::make_unique<Atoms>(dpy_, screenNo_);
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(dpy_, True, &detectable);
    XModifierKeymap* map = XGetModifierMapping(dpy_);
    KeyCode numLock = XKeysymToKeycode(dpy_, XK_Num_Lock);
    for (int m = 0; map && numLock && m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == numLock) numLockMask_ = 1u << m;
    if (map) XFreeModifiermap(map);
    current_ = standardCursor(StdCursor::Arrow);
    clipboardInit();
    int damageError = 0;
    haveDamage_ = XDamageQueryExtension(dpy_, &damageEvent_, &damageError);
    return true;
}

X11Backend::~X11Backend() {
    if (!dpy_) return;
    if (grabbed_) XUngrabPointer(dpy_, CurrentTime);
    for (auto& [id, s] : surfaces_) {
        s.image.reset();
        XDestroyWindow(dpy_, s.win);
    }
    surfaces_.clear();
    setOverlay({});
    readImage_.reset();
    clip_.server.reset();
    if (clip_.win) XDestroyWindow(dpy_, clip_.win);
    for (Cursor c : cursors_)
        XFreeCursor(dpy_, c);
    if (blank_) XFreeCursor(dpy_, blank_);
    if (damage_) XDamageDestroy(dpy_, damage_);
    XFreeGC(dpy_, gc_);
    if (scrollGc_) XFreeGC(dpy_, scrollGc_);
    XCloseDisplay(dpy_);
}

// ---- the screen ----

ScreenInfo X11Backend::screen() const {
    ScreenInfo si;
    si.width = DisplayWidth(dpy_, screenNo_);
    si.height = DisplayHeight(dpy_, screenNo_);
    si.bpp = 24; // surfaces hold 0x00RRGGBB whatever the visual's own layout
    si.planes = 1;
    si.paletteSettable = false;
    int mmw = DisplayWidthMM(dpy_, screenNo_), mmh = DisplayHeightMM(dpy_, screenNo_);
    if (mmw > 0) si.dpiX = int(si.width * 25.4 / mmw + 0.5);
    if (mmh > 0) si.dpiY = int(si.height * 25.4 / mmh + 0.5);
    return si;
}

void X11Backend::setSystemPalette(const std::vector<Rgb>&) {}

// ---- surfaces ----

X11Backend::Surf* X11Backend::find(SurfaceId id) {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId X11Backend::surfaceOf(Window w) const {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? 0 : it->second;
}

SurfaceId X11Backend::createSurface(const SurfaceDesc& desc) {
    Surf s;
    s.kind = desc.kind;
    s.rect = desc.rect;
    int w = std::max(1, desc.rect.width()), h = std::max(1, desc.rect.height());
    XSetWindowAttributes a{};
    a.background_pixmap = None; // no flash of a background before the first present
    a.border_pixel = 0;
    a.colormap = colormap_;
    a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
    a.override_redirect = desc.kind == SurfaceKind::Popup;
    a.save_under = desc.kind == SurfaceKind::Popup;
    a.cursor = xcursor(current_);
    s.win = XCreateWindow(dpy_, root_, desc.rect.left, desc.rect.top, unsigned(w), unsigned(h), 0,
                          depth_, InputOutput, visual_,
                          CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask |
                              CWOverrideRedirect | CWSaveUnder | CWCursor,
                          &a);

    XSizeHints* size = XAllocSizeHints();
    size->flags = USPosition | PPosition | USSize | PSize;
    size->x = desc.rect.left;
    size->y = desc.rect.top;
    size->width = w;
    size->height = h;
    XWMHints* hints = XAllocWMHints();
    hints->flags = InputHint | StateHint;
    hints->input = True;
    hints->initial_state = NormalState;
    XClassHint* cls = XAllocClassHint();
    char resName[] = "vistrel", resClass[] = "Vistrel";
    cls->res_name = resName;
    cls->res_class = resClass;
    XSetWMProperties(dpy_, s.win, nullptr, nullptr, nullptr, 0, size, hints, cls);
    XFree(size);
    XFree(hints);
    XFree(cls);

    Atom protocols[] = {atoms_->wmDeleteWindow, atoms_->netWmPing};
    XSetWMProtocols(dpy_, s.win, protocols, 2);
    long pid = long(getpid());
    XChangeProperty(dpy_, s.win, atoms_->netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    long motif[5] = {2 /* decorations */, 0, 0 /* none */, 0, 0};
    XChangeProperty(dpy_, s.win, atoms_->motifHints, atoms_->motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    Atom type = atoms_->netTypeNormal;
    if (desc.kind == SurfaceKind::Dialog) type = atoms_->netTypeDialog;
    if (desc.kind == SurfaceKind::Popup) type = atoms_->netTypePopupMenu;
    XChangeProperty(dpy_, s.win, atoms_->netWmType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    if (Surf* owner = find(desc.owner); owner && desc.kind != SurfaceKind::Normal)
        XSetTransientForHint(dpy_, s.win, owner->win);
    if (desc.kind == SurfaceKind::Icon) {
        Atom states[] = {atoms_->netSkipTaskbar, atoms_->netSkipPager};
        XChangeProperty(dpy_, s.win, atoms_->netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states), 2);
        // How another program on this platform knows it for a desktop icon.
        static const char role[] = "vst-desktop-icon";
        XChangeProperty(dpy_, s.win, atoms_->wmWindowRole, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(role), int(sizeof role - 1));
    }
    SurfaceId id = nextSurface_++;
    byWindow_[s.win] = id;
    surfaces_.emplace(id, std::move(s));
    setSurfaceTitle(id, desc.title);
    return id;
}

void X11Backend::destroySurface(SurfaceId id) {
    Surf* s = find(id);
    if (!s) return;
    if (s->visible) noteHidden();
    if (id == active_) activeGone_ = true;
    byWindow_.erase(s->win);
    s->image.reset();
    XDestroyWindow(dpy_, s->win);
    XFlush(dpy_);
    surfaces_.erase(id);
    std::erase_if(queue_, [id](const Event& e) { return e.surface == id; });
}

void X11Backend::setSurfaceRect(SurfaceId id, const Rect& rect) {
    Surf* s = find(id);
    if (!s || rect == s->rect) return;
    if (s->visible) noteHidden();
    s->rect = rect;
    s->asked.push_back(rect);
    if (s->asked.size() > 16) s->asked.pop_front();
    XMoveResizeWindow(dpy_, s->win, rect.left, rect.top, unsigned(std::max(1, rect.width())),
                      unsigned(std::max(1, rect.height())));
    XFlush(dpy_);
}

void X11Backend::setSurfaceTitle(SurfaceId id, const std::string& title) {
    Surf* s = find(id);
    if (!s) return;
    std::string latin = title; // WM_NAME is Latin-1: the characters 0x80-0x9F are not there
    for (char& c : latin)
        if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xA0) c = '?';
    XStoreName(dpy_, s->win, latin.c_str());
    XSetIconName(dpy_, s->win, latin.c_str());
    std::string utf8 = Cp1252ToUtf8(title);
    for (Atom prop : {atoms_->netWmName, atoms_->netWmIconName})
        XChangeProperty(dpy_, s->win, prop, atoms_->utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
    XFlush(dpy_);
}

void X11Backend::setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) {
    Surf* s = find(id);
    int event = 0, error = 0;
    if (!s || shape == s->shape || !XShapeQueryExtension(dpy_, &event, &error)) return;
    s->shape = shape;
    if (shape.empty()) {
        XShapeCombineMask(dpy_, s->win, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        for (const Rect& r : shape)
            if (!r.empty())
                rects.push_back(XRectangle{short(r.left), short(r.top),
                                           static_cast<unsigned short>(r.width()),
                                           static_cast<unsigned short>(r.height())});
        XShapeCombineRectangles(dpy_, s->win, ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                ShapeSet, Unsorted);
    }
    XFlush(dpy_);
}

void X11Backend::showSurface(SurfaceId id, bool visible) {
    Surf* s = find(id);
    if (!s || s->visible == visible) return;
    s->visible = visible;
    if (visible) {
        // A window manager may have moved the withdrawn window: put it back first.
        XSizeHints* size = XAllocSizeHints();
        size->flags = USPosition | PPosition | USSize | PSize;
        size->x = s->rect.left;
        size->y = s->rect.top;
        size->width = std::max(1, s->rect.width());
        size->height = std::max(1, s->rect.height());
        XSetWMNormalHints(dpy_, s->win, size);
        XMoveResizeWindow(dpy_, s->win, s->rect.left, s->rect.top, unsigned(size->width),
                          unsigned(size->height));
        XFree(size);
        s->asked.clear();
        // The active window of ours went away and this one takes its place (a
        // minimized window's icon giving way to the restored window): it gets the focus.
        if (activeGone_ && s->kind != SurfaceKind::Popup) {
            activeGone_ = false;
            active_ = id;
            s->focusWhenMapped = true;
        }
        // The window manager focuses a new window only for a user's action: the
        // time of the last press, or 0 (not at all) before there was one, so that
        // the icon we start as leaves the focus where it was.
        if (s->kind != SurfaceKind::Popup) setUserTime(s->win, userTime_);
        XMapRaised(dpy_, s->win);
        if (s->focusWhenMapped && !windowManagerRunning()) {
            s->focusWhenMapped = false;
            ErrorTrap trap(dpy_);
            XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
        }
    } else {
        noteHidden();
        if (id == active_) activeGone_ = true;
        s->viewable = false;
        s->focusWhenMapped = false;
        if (s->kind == SurfaceKind::Popup)
            XUnmapWindow(dpy_, s->win);
        else
            XWithdrawWindow(dpy_, s->win, screenNo_);
    }
    XFlush(dpy_);
}

bool X11Backend::windowManagerRunning() {
    if (XGetSelectionOwner(dpy_, atoms_->wmS0) != None) return true;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool running = false;
    ErrorTrap trap(dpy_);
    if (XGetWindowProperty(dpy_, root_, atoms_->netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                           &format, &n, &after, &data) == Success &&
        data && n == 1) {
        Window check = *reinterpret_cast<Window*>(data);
        XWindowAttributes wa;
        running = XGetWindowAttributes(dpy_, check, &wa) != 0;
    }
    if (data) XFree(data);
    return running && !trap.failed();
}

void X11Backend::sendNetActive(Window w, Time t) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atoms_->netActiveWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // asked for by the user through us
    e.xclient.data.l[1] = long(t);
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void X11Backend::setUserTime(Window w, Time t) {
    long v = long(t);
    XChangeProperty(dpy_, w, atoms_->netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
}

void X11Backend::raiseSurface(SurfaceId id, bool activate) {
    Surf* s = find(id);
    if (!s) return;
    XRaiseWindow(dpy_, s->win);
    if (overlay_.win) XRaiseWindow(dpy_, overlay_.win);
    if (activate && s->kind != SurfaceKind::Popup) {
        active_ = id;
        activeGone_ = false;
        if (windowManagerRunning()) {
            // The window manager maps the window in its own time: ask once it is there.
            if (s->viewable)
                sendNetActive(s->win, lastTime_);
            else
                s->focusWhenMapped = true;
        } else if (s->visible) {
            // Without one the server has mapped it before it reads this request, so
            // the focus follows at once, with no gap for keys to go elsewhere.
            ErrorTrap trap(dpy_);
            XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
        } else {
            s->focusWhenMapped = true;
        }
    }
    XFlush(dpy_);
}

void X11Backend::present(SurfaceId id, const Surface& pixels, const Rect& damage) {
    Surf* s = find(id);
    if (!s || pixels.width <= 0 || pixels.height <= 0) return;
    Rect r = damage.intersect(pixels.bounds());
    if (!s->image || s->image->width() != pixels.width || s->image->height() != pixels.height) {
        s->image = std::make_unique<Image>(dpy_, visual_, depth_, pixels.width, pixels.height,
                                           shmAvailable_);
        r = pixels.bounds();
        s->stale.clear();
        s->pixels = nullptr;
    }
    if (!s->image->ok() || r.empty()) return;
    s->image->fill(pixels, r, pf_);
    if (!s->stale.empty()) s->stale.subtract(r);
    if (s->visible) s->image->put(s->win, gc_, r);
    XFlush(dpy_);
}

bool X11Backend::scrollSurface(SurfaceId id, const Surface& pixels, const std::vector<Rect>& moved,
                               int dx, int dy) {
    Surf* s = find(id);
    if (!s || !s->image || !s->image->ok() || moved.empty()) return false;
    Rect all{0, 0, s->image->width(), s->image->height()};
    for (const Rect& r : moved)
        if (r.intersect(all) != r || r.offset(-dx, -dy).intersect(all) != r.offset(-dx, -dy))
            return false; // not presented at this size yet
    if (pixels.width != s->image->width() || pixels.height != s->image->height()) return false;
    // The image is not moved: where the window moved it no longer holds what
    // shows, and an exposure there is drawn from the caller's pixels.
    s->pixels = &pixels;
    for (const Rect& r : moved)
        s->stale.add(r);
    if (!s->visible) return true;
    // One copy within the window, clipped to the rectangles that move. The
    // server does it while we go on; what it could not copy (its source off the
    // screen or under another window) comes back as GraphicsExpose.
    std::vector<XRectangle> clip;
    Rect box = moved[0];
    for (const Rect& r : moved) {
        clip.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)r.width(),
                                  (unsigned short)r.height()});
        box = Rect{std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    XSetClipRectangles(dpy_, scrollGc_, 0, 0, clip.data(), int(clip.size()), Unsorted);
    XCopyArea(dpy_, s->win, s->win, scrollGc_, box.left - dx, box.top - dy, unsigned(box.width()),
              unsigned(box.height()), box.left, box.top);
    s->copies.push_back(Surf::Copy{NextRequest(dpy_) - 1, moved, dx, dy}); // the copy's serial
    XFlush(dpy_);
    return true;
}

void X11Backend::redrawLost(Surf& s, const Rect& r, unsigned long serial) {
    std::vector<Rect> lost{r};
    for (const Surf::Copy& c : s.copies) {
        if (c.serial <= serial) continue; // done before the pixels were lost
        size_t n = lost.size();
        for (size_t i = 0; i < n; ++i)
            for (const Rect& d : c.dest) {
                Rect t = lost[i].offset(c.dx, c.dy).intersect(d);
                if (!t.empty()) lost.push_back(t);
            }
    }
    for (const Rect& l : lost)
        redraw(s, l);
}

void X11Backend::redraw(Surf& s, const Rect& r) {
    if (!s.stale.empty() && s.pixels && s.pixels->width == s.image->width() &&
        s.pixels->height == s.image->height()) {
        Region old = s.stale;
        old.intersect(r);
        for (const Rect& k : old.rects())
            s.image->fill(*s.pixels, k, pf_);
        if (!old.empty()) s.stale.subtract(r);
    }
    s.image->put(s.win, gc_, r);
}

void X11Backend::onCopyExposure(const XEvent& xe) {
    Drawable d = xe.type == GraphicsExpose ? xe.xgraphicsexpose.drawable : xe.xnoexpose.drawable;
    Surf* s = find(surfaceOf(d));
    if (!s) return;
    unsigned long serial = xe.xany.serial;
    if (xe.type == GraphicsExpose && s->image && s->image->ok()) {
        const XGraphicsExposeEvent& g = xe.xgraphicsexpose;
        redrawLost(*s, Rect{g.x, g.y, g.x + g.width, g.y + g.height}, serial);
        if (g.count > 0) return;
    }
    // That copy's exposures are all in: it and those before it are done.
    while (!s->copies.empty() && s->copies.front().serial <= serial)
        s->copies.pop_front();
}

// ---- reading the screen ----

void X11Backend::noteHidden() {
    lastHide_ = std::chrono::steady_clock::now();
    if (!haveDamage_) return;
    // From now on every drawing on the screen is reported (once, until the
    // damage is taken away again), so a read can tell when the uncovered
    // windows have repainted.
    if (!damage_)
        damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
    else
        XDamageSubtract(dpy_, damage_, None, None);
}

void X11Backend::settle() {
    // Our own windows repaint from their kept pixels as their Expose events come
    // in; other programs get the rest of the settling time to do the same. With
    // the Damage extension the wait ends as soon as the screen has been quiet
    // for kQuietTime; at most it lasts kSettleTime after the last hide.
    using Clock = std::chrono::steady_clock;
    auto lastDrawn = lastHide_;
    auto pump = [&] {
        XSync(dpy_, False);
        while (XPending(dpy_) > 0) {
            XEvent xe;
            XNextEvent(dpy_, &xe);
            if (damage_ && xe.type == damageEvent_ + XDamageNotify) {
                lastDrawn = Clock::now();
                XDamageSubtract(dpy_, damage_, None, None); // report the next drawing too
                continue;
            }
            translate(xe);
        }
        XSync(dpy_, False);
    };
    pump();
    auto deadline = lastHide_ + kSettleTime;
    if (!damage_) {
        auto now = Clock::now();
        if (now < deadline) {
            std::this_thread::sleep_for(deadline - now);
            pump();
        }
        return;
    }
    for (;;) {
        auto now = Clock::now();
        auto until = std::min(deadline, lastDrawn + kQuietTime);
        if (now >= until) break;
        pollfd pfd{ConnectionNumber(dpy_), POLLIN, 0};
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        poll(&pfd, 1, int(ms) + 1);
        pump();
    }
}

bool X11Backend::rawRead(const Rect& r, Surface& out, int dx, int dy) {
    if (!readImage_ || readImage_->width() != r.width() || readImage_->height() != r.height())
        readImage_ =
            std::make_unique<Image>(dpy_, visual_, depth_, r.width(), r.height(), shmAvailable_);
    if (!readImage_->ok()) return false;
    if (!readImage_->get(root_, r.left, r.top)) {
        // The shared segment failed us: read through the connection instead.
        readImage_ = std::make_unique<Image>(dpy_, visual_, depth_, r.width(), r.height(), false);
        if (!readImage_->ok() || !readImage_->get(root_, r.left, r.top)) return false;
    }
    readImage_->read(Rect{0, 0, r.width(), r.height()}, out, dx, dy, pf_);
    return true;
}

bool X11Backend::readScreen(const Rect& rect, Surface& out) {
    int w = std::max(0, rect.width()), h = std::max(0, rect.height());
    ScreenInfo si = screen();
    Rect r = ClipTo(rect, si.width, si.height);
    if (out.width != w || out.height != h || out.bpp != 24)
        out = Surface(w, h, 24, 0);
    else if (r != rect)
        std::fill(out.pixels.begin(), out.pixels.end(), 0u); // what lies off the screen
    if (r.empty()) return true;
    if (overlay_.win) {
        // The band is up: the screen under it is the snapshot it shows.
        const Surface& snap = overlay_.snapshot;
        for (int y = r.top; y < r.bottom; ++y)
            std::copy_n(&snap.pixels[size_t(y) * size_t(snap.width) + size_t(r.left)], r.width(),
                        &out.pixels[size_t(y - rect.top) * size_t(w) + size_t(r.left - rect.left)]);
        return true;
    }
    settle();
    if (rawRead(r, out, r.left - rect.left, r.top - rect.top)) return true;
    readError_ = "The X server does not let Vistrel read the screen.";
    return false;
}

// ---- the overlay band ----

void X11Backend::setOverlay(const std::vector<Rect>& inverted) {
    std::vector<Rect> rects;
    for (const Rect& r : inverted)
        if (!r.empty()) rects.push_back(r);
    if (rects.empty()) {
        if (!overlay_.win) return;
        XDestroyWindow(dpy_, overlay_.win);
        XFreePixmap(dpy_, overlay_.base);
        XFreePixmap(dpy_, overlay_.work);
        overlay_ = Overlay{};
        noteHidden(); // what it covered repaints now
        XFlush(dpy_);
        return;
    }
    if (!overlay_.win) {
        ScreenInfo si = screen();
        Surface snap;
        readScreen(Rect{0, 0, si.width, si.height}, snap);
        overlay_.base =
            XCreatePixmap(dpy_, root_, unsigned(si.width), unsigned(si.height), unsigned(depth_));
        overlay_.work =
            XCreatePixmap(dpy_, root_, unsigned(si.width), unsigned(si.height), unsigned(depth_));
        {
            Image img(dpy_, visual_, depth_, si.width, si.height, shmAvailable_);
            img.fill(snap, snap.bounds(), pf_);
            img.put(overlay_.base, gc_, snap.bounds());
        }
        XCopyArea(dpy_, overlay_.base, overlay_.work, gc_, 0, 0, unsigned(si.width),
                  unsigned(si.height), 0, 0);
        overlay_.snapshot = std::move(snap);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.background_pixmap = overlay_.work;
        a.event_mask = ExposureMask;
        a.cursor = xcursor(current_);
        a.colormap = colormap_;
        a.border_pixel = 0;
        overlay_.win = XCreateWindow(dpy_, root_, 0, 0, unsigned(si.width), unsigned(si.height), 0,
                                     depth_, InputOutput, visual_,
                                     CWOverrideRedirect | CWBackPixmap | CWEventMask | CWCursor |
                                         CWColormap | CWBorderPixel,
                                     &a);
        // The pointer passes through the band to whatever is below it.
        XShapeCombineRectangles(dpy_, overlay_.win, ShapeInput, 0, 0, nullptr, 0, ShapeSet,
                                Unsorted);
        XStoreName(dpy_, overlay_.win, "vistrel band");
        XMapRaised(dpy_, overlay_.win);
    }
    overlayUpdate(rects);
    XRaiseWindow(dpy_, overlay_.win);
    XFlush(dpy_);
}

void X11Backend::overlayUpdate(const std::vector<Rect>& rects) {
    // work = base with the old rectangles inverted; put it back to base where they were,
    // invert the new ones (parity falls out of inverting each in turn), show the change.
    Rect changed;
    auto grow = [&changed](const Rect& r) {
        if (changed.empty()) {
            changed = r;
        } else {
            changed = Rect{std::min(changed.left, r.left), std::min(changed.top, r.top),
                           std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
        }
    };
    for (const Rect& r : overlay_.rects) {
        XCopyArea(dpy_, overlay_.base, overlay_.work, gc_, r.left, r.top, unsigned(r.width()),
                  unsigned(r.height()), r.left, r.top);
        grow(r);
    }
    XSetFunction(dpy_, gc_, GXinvert);
    for (const Rect& r : rects) {
        XFillRectangle(dpy_, overlay_.work, gc_, r.left, r.top, unsigned(r.width()),
                       unsigned(r.height()));
        grow(r);
    }
    XSetFunction(dpy_, gc_, GXcopy);
    overlay_.rects = rects;
    if (!changed.empty()) overlayExpose(changed);
}

void X11Backend::overlayExpose(const Rect& r) {
    ScreenInfo si = screen();
    Rect c = ClipTo(r, si.width, si.height);
    if (c.empty()) return;
    XCopyArea(dpy_, overlay_.work, overlay_.win, gc_, c.left, c.top, unsigned(c.width()),
              unsigned(c.height()), c.left, c.top);
}

// ---- cursors and the pointer ----

Cursor X11Backend::xcursor(CursorId id) const {
    if (id == 0 || id > cursors_.size()) return blank_;
    return cursors_[id - 1];
}

CursorId X11Backend::standardCursor(StdCursor shape) {
    if (auto it = stdCursors_.find(shape); it != stdCursors_.end()) return it->second;
    unsigned int glyph = XC_left_ptr;
    switch (shape) {
    case StdCursor::Arrow: glyph = XC_left_ptr; break;
    case StdCursor::Wait: glyph = XC_watch; break;
    case StdCursor::Cross: glyph = XC_crosshair; break;
    case StdCursor::IBeam: glyph = XC_xterm; break;
    case StdCursor::SizeNS: glyph = XC_sb_v_double_arrow; break;
    case StdCursor::SizeWE: glyph = XC_sb_h_double_arrow; break;
    case StdCursor::SizeNWSE: glyph = XC_bottom_right_corner; break;
    case StdCursor::SizeNESW: glyph = XC_bottom_left_corner; break;
    case StdCursor::SizeAll: glyph = XC_fleur; break;
    case StdCursor::No: glyph = XC_X_cursor; break;
    }
    cursors_.push_back(XCreateFontCursor(dpy_, glyph));
    CursorId id = CursorId(cursors_.size());
    stdCursors_[shape] = id;
    return id;
}

CursorBits MakeCursorBits(const CursorImage& im) {
    CursorBits out;
    int w = im.width, h = im.height;
    size_t row = size_t(std::max(0, w) + 7) / 8;
    if (w <= 0 || h <= 0 || im.andMask.size() < row * size_t(h) ||
        im.xorMask.size() < row * size_t(h))
        return out;
    auto bit = [&](const std::vector<uint8_t>& m, int x, int y) {
        return (m[size_t(y) * row + size_t(x / 8)] >> (7 - x % 8)) & 1;
    };
    // X cursors show two colours or nothing: black where the screen would be
    // inverted, with a white rim around it so that it stays visible on dark ground.
    enum : uint8_t { Clear, Black, White };
    std::vector<uint8_t> px(size_t(w) * size_t(h), Clear);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int a = bit(im.andMask, x, y), o = bit(im.xorMask, x, y);
            px[size_t(y) * size_t(w) + size_t(x)] = a ? (o ? Black : Clear) : (o ? White : Black);
        }
    std::vector<uint8_t> rim = px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!(bit(im.andMask, x, y) && bit(im.xorMask, x, y))) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if (px[size_t(ny) * size_t(w) + size_t(nx)] == Clear)
                        rim[size_t(ny) * size_t(w) + size_t(nx)] = White;
                }
        }
    // XBM data: rows of (w + 7) / 8 bytes, lowest bit leftmost.
    out.width = w;
    out.height = h;
    out.source.assign(row * size_t(h), 0);
    out.mask.assign(row * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p = rim[size_t(y) * size_t(w) + size_t(x)];
            size_t i = size_t(y) * row + size_t(x / 8);
            if (p != Clear) out.mask[i] = uint8_t(out.mask[i] | (1 << (x % 8)));
            if (p == Black) out.source[i] = uint8_t(out.source[i] | (1 << (x % 8)));
        }
    return out;
}

CursorId X11Backend::defineCursor(const CursorImage& im) {
    CursorBits bits = MakeCursorBits(im);
    if (bits.width == 0) return 0;
    int w = bits.width, h = bits.height;
    std::vector<char> src(bits.source.begin(), bits.source.end());
    std::vector<char> mask(bits.mask.begin(), bits.mask.end());
    Pixmap ps = XCreateBitmapFromData(dpy_, root_, src.data(), unsigned(w), unsigned(h));
    Pixmap pm = XCreateBitmapFromData(dpy_, root_, mask.data(), unsigned(w), unsigned(h));
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xffff;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    Cursor c =
        XCreatePixmapCursor(dpy_, ps, pm, &black, &white, unsigned(std::clamp(im.hotX, 0, w - 1)),
                            unsigned(std::clamp(im.hotY, 0, h - 1)));
    XFreePixmap(dpy_, ps);
    XFreePixmap(dpy_, pm);
    cursors_.push_back(c);
    return CursorId(cursors_.size());
}

void X11Backend::setCursor(CursorId cursor) {
    if (cursor == 0 && !blank_) {
        char empty[1] = {0};
        Pixmap p = XCreateBitmapFromData(dpy_, root_, empty, 1, 1);
        XColor black{};
        blank_ = XCreatePixmapCursor(dpy_, p, p, &black, &black, 0, 0);
        XFreePixmap(dpy_, p);
    }
    if (cursor == current_) return;
    current_ = cursor;
    Cursor c = xcursor(cursor);
    for (auto& [id, s] : surfaces_)
        XDefineCursor(dpy_, s.win, c);
    if (overlay_.win) XDefineCursor(dpy_, overlay_.win, c);
    if (grabbed_)
        XChangeActivePointerGrab(dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c,
                                 CurrentTime);
    XFlush(dpy_);
}

void X11Backend::grabPointer(bool grab) {
    if (!grab) {
        if (grabbed_) {
            XUngrabPointer(dpy_, CurrentTime);
            XUngrabKeyboard(dpy_, CurrentTime);
        }
        grabbed_ = false;
        XFlush(dpy_);
        return;
    }
    if (grabbed_) return;
    // Another client (the window manager finishing a click) may hold the pointer a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int r =
            XGrabPointer(dpy_, root_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, xcursor(current_), CurrentTime);
        if (r == GrabSuccess) {
            grabbed_ = true;
            // The keys come to us too while the pointer is ours (Escape ends a
            // drag even when no window of ours has the focus).
            XGrabKeyboard(dpy_, root_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "vistrel: the pointer could not be grabbed\n");
}

Point X11Backend::pointerPos() {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return Point{rx, ry};
}

// ---- windows of other programs ----

Window X11Backend::topLevelOf(Window w) {
    for (int depth = 0; depth < 64 && w; ++depth) {
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy_, w, &r, &parent, &kids, &n)) return 0;
        if (kids) XFree(kids);
        if (parent == root_ || parent == 0) return w;
        w = parent;
    }
    return 0;
}

std::vector<Rect> X11Backend::foreignDesktopIcons() {
    std::vector<Rect> out;
    ErrorTrap trap(dpy_);
    Window r = 0, parent = 0, *tops = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &tops, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy_, tops[i], &wa) || wa.map_state != IsViewable) continue;
        Window client = clientOf(tops[i]);
        if (surfaceOf(client)) continue; // one of ours
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool icon = false;
        if (XGetWindowProperty(dpy_, client, atoms_->wmWindowRole, 0, 8, False, XA_STRING, &type,
                               &format, &count, &after, &data) == Success &&
            data && format == 8)
            icon = std::string(reinterpret_cast<char*>(data), count) == "vst-desktop-icon";
        if (data) XFree(data);
        XWindowAttributes ca;
        if (!icon || !XGetWindowAttributes(dpy_, client, &ca)) continue;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, client, root_, 0, 0, &x, &y, &child);
        out.push_back(Rect{x, y, x + ca.width, y + ca.height});
    }
    if (tops) XFree(tops);
    return out;
}

Window X11Backend::clientOf(Window top) {
    // The window the window manager manages carries WM_STATE; a bare server has none.
    std::vector<Window> level{top};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (Window w : level) {
            Atom type = None;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(dpy_, w, atoms_->wmState, 0, 0, False, AnyPropertyType, &type,
                               &format, &n, &after, &data);
            if (data) XFree(data);
            if (type != None) return w;
            Window r, parent, *kids = nullptr;
            unsigned int count = 0;
            if (XQueryTree(dpy_, w, &r, &parent, &kids, &count) && kids) {
                next.insert(next.end(), kids, kids + count);
                XFree(kids);
            }
        }
        level = std::move(next);
    }
    return top;
}

std::string X11Backend::titleOf(Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy_, w, atoms_->netWmName, 0, 1024, False, atoms_->utf8String, &type,
                           &format, &n, &after, &data) == Success &&
        data && type == atoms_->utf8String) {
        title = Utf8ToCp1252(std::string(reinterpret_cast<char*>(data), n));
    } else {
        char* name = nullptr;
        if (XFetchName(dpy_, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data) XFree(data);
    return title;
}

void X11Backend::hitTest(Point p, SurfaceId& ours, ForeignId& foreign) {
    ours = 0;
    foreign = 0;
    ErrorTrap trap(dpy_);
    Window r, parent, *kids = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, root_, &r, &parent, &kids, &n)) return;
    Window top = 0;
    for (unsigned int i = n; i-- > 0 && !top;) { // topmost first
        Window w = kids[i];
        if (w == overlay_.win || w == clip_.win) continue;
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy_, w, &wa)) continue;
        if (wa.map_state != IsViewable || wa.c_class == InputOnly) continue;
        Rect box{wa.x, wa.y, wa.x + wa.width + 2 * wa.border_width,
                 wa.y + wa.height + 2 * wa.border_width};
        if (box.contains(p.x, p.y)) top = w;
    }
    if (kids) XFree(kids);
    if (!top) return;
    if (SurfaceId id = surfaceOf(top)) {
        ours = id;
        return;
    }
    Window client = clientOf(top);
    if (SurfaceId id = surfaceOf(client)) {
        ours = id;
        return;
    }
    // A desktop program's window is the desktop itself.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool desktop = false;
    if (XGetWindowProperty(dpy_, client, atoms_->netWmType, 0, 16, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const Atom* types = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            desktop |= types[i] == atoms_->netTypeDesktop;
    }
    if (data) XFree(data);
    if (trap.failed() || desktop) return;
    foreign = ForeignId(client);
}

bool X11Backend::foreignInfo(ForeignId id, ForeignInfo& info) {
    Window w = Window(id);
    if (!w || surfaceOf(w)) return false;
    ErrorTrap trap(dpy_);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa)) return false;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child)) return false;
    Window top = topLevelOf(w);
    XWindowAttributes ta;
    if (!top || !XGetWindowAttributes(dpy_, top, &ta)) return false;
    info.client = Rect{x, y, x + wa.width, y + wa.height};
    info.outer = Rect{ta.x, ta.y, ta.x + ta.width + 2 * ta.border_width,
                      ta.y + ta.height + 2 * ta.border_width};
    info.title = titleOf(w);
    return !trap.failed();
}

bool X11Backend::raiseForeign(ForeignId id) {
    Window w = Window(id);
    if (!w || surfaceOf(w)) return false;
    ErrorTrap trap(dpy_);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(dpy_, w, &wa)) return false;
    Window top = topLevelOf(w);
    if (!top) return false;
    XRaiseWindow(dpy_, top);
    if (windowManagerRunning())
        sendNetActive(w, lastTime_);
    else if (wa.map_state == IsViewable)
        XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    return !trap.failed();
}

// ---- events ----

uint32_t X11Backend::modsOf(unsigned int state) const {
    uint32_t m = 0;
    if (state & ShiftMask) m |= ModShift;
    if (state & ControlMask) m |= ModCtrl;
    if (state & Mod1Mask) m |= ModAlt;
    if (numLockMask_ && (state & numLockMask_)) m |= ModNumLock;
    return m;
}

void X11Backend::onKey(const XKeyEvent& ke, bool down) {
    XKeyEvent copy = ke;
    char buf[32];
    KeySym effective = NoSymbol;
    int n = XLookupString(&copy, buf, sizeof buf, &effective, nullptr);
    KeySym base = XLookupKeysym(&copy, 0);
    uint16_t vk = VirtualKeyOf(base, effective);
    if (!vk && n <= 0) return;
    Event ev;
    ev.type = down ? EventType::KeyDown : EventType::KeyUp;
    ev.surface = surfaceOf(ke.window);
    ev.pos = Point{ke.x_root, ke.y_root};
    ev.vk = vk;
    ev.scan = uint16_t(((ke.keycode - 8) & 0xff) | (IsExtendedKey(effective) ? 0x100 : 0));
    ev.mods = modsOf(ke.state);
    ev.time = uint32_t(ke.time);
    if (vk) queue_.push_back(ev);
    if (!down) return;
    ev.type = EventType::Char;
    ev.vk = 0;
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            ev.ch = static_cast<unsigned char>(buf[i]);
            if (ev.ch == 0x7F && (effective == XK_Delete || effective == XK_KP_Delete)) continue;
            queue_.push_back(ev);
        }
    } else if (uint32_t c = Cp1252OfKeysym(effective)) {
        ev.ch = c;
        queue_.push_back(ev);
    }
}

void X11Backend::onConfigure(SurfaceId id, Surf& s, const XConfigureEvent& ce) {
    int x = ce.x, y = ce.y;
    if (!ce.send_event) {
        // Real events give the position in the parent, which is a frame under a
        // reparenting window manager: ask where that is on the screen.
        Window child;
        ErrorTrap trap(dpy_);
        if (!XTranslateCoordinates(dpy_, s.win, root_, 0, 0, &x, &y, &child) || trap.failed())
            return;
    }
    Rect actual{x, y, x + ce.width, y + ce.height};
    if (actual == s.rect) {
        s.asked.clear();
        return;
    }
    // An echo of an earlier request of ours while a later one is on its way.
    if (std::find(s.asked.begin(), s.asked.end(), actual) != s.asked.end()) return;
    if (s.rect.width() <= 0 || s.rect.height() <= 0) {
        // We asked for an empty size that X cannot make; only the position counts.
        if (actual.left == s.rect.left && actual.top == s.rect.top) return;
    }
    s.rect = actual;
    s.asked.clear();
    noteHidden();
    Event ev;
    ev.type = EventType::SurfaceMoved;
    ev.surface = id;
    ev.rect = actual;
    ev.time = uint32_t(lastTime_);
    queue_.push_back(ev);
}

// ---- Event translation: one handler per X event type -------------------------------

void X11Backend::translate(const XEvent& xe) {
    switch (xe.type) {
    case KeyPress:
    case KeyRelease: onKeyEvent(xe.xkey); break;
    case ButtonPress:
    case ButtonRelease: onButton(xe.xbutton); break;
    case MotionNotify: onMotion(xe.xmotion); break;
    case FocusIn:
    case FocusOut: onFocus(xe.xfocus); break;
    case Expose: onExpose(xe.xexpose); break;
    case GraphicsExpose:
    case NoExpose: onCopyExposure(xe); break;
    case ConfigureNotify: onConfigureNotify(xe.xconfigure); break;
    case MapNotify: onMap(xe.xmap); break;
    case UnmapNotify: onUnmap(xe.xunmap); break;
    case ClientMessage: onClientMessage(xe.xclient); break;
    case MappingNotify: XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&xe.xmapping)); break;
    case SelectionRequest:
    case SelectionClear:
    case SelectionNotify:
    case PropertyNotify: clipboardEvent(xe); break;
    default: onOtherEvent(xe); break;
    }
}

void X11Backend::noteInputTime(Window w, Time t, bool press) {
    lastTime_ = t;
    if (!press) return;
    userTime_ = t; // a press is the user's latest action
    if (surfaceOf(w)) setUserTime(w, userTime_);
}

void X11Backend::onKeyEvent(const XKeyEvent& ke) {
    bool down = ke.type == KeyPress;
    noteInputTime(ke.window, ke.time, down);
    onKey(ke, down);
}

void X11Backend::onButton(const XButtonEvent& be) {
    bool down = be.type == ButtonPress;
    noteInputTime(be.window, be.time, down);
    if (be.button < 1 || be.button > 3) return; // wheel and extra buttons
    Event ev;
    ev.type = down ? EventType::ButtonDown : EventType::ButtonUp;
    ev.surface = surfaceOf(be.window);
    ev.pos = Point{be.x_root, be.y_root};
    ev.button = int(be.button);
    ev.mods = modsOf(be.state);
    ev.time = uint32_t(be.time);
    queue_.push_back(ev);
}

void X11Backend::onMotion(const XMotionEvent& first) {
    XMotionEvent m = first;
    // Only the latest of a run of motions matters.
    while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        if (next.type != MotionNotify || next.xmotion.window != m.window) break;
        XNextEvent(dpy_, &next);
        m = next.xmotion;
    }
    lastTime_ = m.time;
    Event ev;
    ev.type = EventType::MouseMove;
    ev.surface = surfaceOf(m.window);
    ev.pos = Point{m.x_root, m.y_root};
    ev.mods = modsOf(m.state);
    ev.time = uint32_t(m.time);
    queue_.push_back(ev);
}

void X11Backend::onFocus(const XFocusChangeEvent& f) {
    if (f.mode == NotifyGrab || f.mode == NotifyUngrab) return;
    if (f.detail == NotifyPointer || f.detail == NotifyInferior) return;
    SurfaceId id = surfaceOf(f.window);
    if (!id) return;
    Event ev;
    ev.type = f.type == FocusIn ? kEventFocusIn : kEventFocusOut;
    ev.surface = id;
    ev.time = uint32_t(lastTime_);
    queue_.push_back(ev);
}

void X11Backend::onExpose(const XExposeEvent& ee) {
    Rect r{ee.x, ee.y, ee.x + ee.width, ee.y + ee.height};
    if (ee.window == overlay_.win && overlay_.win) {
        overlayExpose(r);
    } else if (Surf* s = find(surfaceOf(ee.window))) {
        if (s->image && s->image->ok()) {
            redrawLost(*s, r, ee.serial);
        } else {
            Event ev;
            ev.type = kEventExpose;
            ev.surface = surfaceOf(ee.window);
            ev.rect = r;
            queue_.push_back(ev);
        }
    }
}

void X11Backend::onConfigureNotify(const XConfigureEvent& ce) {
    if (SurfaceId id = surfaceOf(ce.window)) onConfigure(id, *find(id), ce);
}

void X11Backend::onMap(const XMapEvent& me) {
    Surf* s = find(surfaceOf(me.window));
    if (!s) return;
    s->viewable = true;
    if (!s->focusWhenMapped) return;
    s->focusWhenMapped = false;
    if (windowManagerRunning()) {
        sendNetActive(s->win, lastTime_);
    } else {
        ErrorTrap trap(dpy_);
        XSetInputFocus(dpy_, s->win, RevertToParent, CurrentTime);
    }
}

void X11Backend::onUnmap(const XUnmapEvent& ue) {
    if (Surf* s = find(surfaceOf(ue.window))) s->viewable = false;
}

void X11Backend::onClientMessage(const XClientMessageEvent& cm) {
    if (cm.message_type != atoms_->wmProtocols) return;
    Atom what = Atom(cm.data.l[0]);
    if (what == atoms_->wmDeleteWindow) {
        if (SurfaceId id = surfaceOf(cm.window)) {
            Event ev;
            ev.type = EventType::CloseRequest;
            ev.surface = id;
            ev.time = uint32_t(lastTime_);
            queue_.push_back(ev);
        }
    } else if (what == atoms_->netWmPing) {
        XEvent reply{};
        reply.xclient = cm;
        reply.xclient.window = root_;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    }
}

void X11Backend::onOtherEvent(const XEvent& xe) {
    if (!clipboardOwnerEvent(xe)) clipboardEvent(xe); // DestroyNotify of a requestor
}

bool X11Backend::pollEvent(Event& ev) {
    while (queue_.empty() && XPending(dpy_) > 0) {
        XEvent xe;
        XNextEvent(dpy_, &xe);
        translate(xe);
    }
    if (queue_.empty()) return false;
    ev = queue_.front();
    queue_.pop_front();
    if (trace_)
        std::fprintf(stderr,
                     "x11 event %s surface %u pos %d,%d button %d vk 0x%x ch %u mods %u time %u "
                     "rect %d,%d-%d,%d\n",
                     EventTypeName(ev.type), ev.surface, ev.pos.x, ev.pos.y, ev.button, ev.vk,
                     ev.ch, ev.mods, ev.time, ev.rect.left, ev.rect.top, ev.rect.right,
                     ev.rect.bottom);
    return true;
}

void X11Backend::waitEvent() {
    waitEventFor(UINT32_MAX);
}

void X11Backend::waitEventFor(uint32_t ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (queue_.empty()) {
        if (XPending(dpy_) > 0) {
            XEvent xe;
            XNextEvent(dpy_, &xe);
            translate(xe);
            continue;
        }
        int fd = ConnectionNumber(dpy_);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        if (ms == UINT32_MAX) {
            select(fd + 1, &set, nullptr, nullptr, nullptr);
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        timeval tv{long(left.count() / 1000000), long(left.count() % 1000000)};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
}

} // namespace vst::display::x11
