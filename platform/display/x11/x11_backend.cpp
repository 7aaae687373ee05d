// The X11 backend's start and end: opening the display, the visual and its
// pixel format, the atoms, the keyboard's Num Lock bit, and closing it all.
// The other parts of the backend live in files of their own: the screen and
// reading it (x11_screen.cpp), surfaces (x11_surface.cpp), the band
// (x11_band.cpp), cursors and the pointer (x11_cursor.cpp), windows of other
// programs (x11_foreign.cpp), events (x11_events.cpp), images and errors
// (x11_image.cpp), the clipboard bridge (x11_clipboard.cpp) and the key tables
// (x11_keys.cpp).
#include "display/x11/x11_backend.h"
#include "display/x11/x11_internal.h"
#include <X11/XKBlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>

namespace vst::display {

// Brings up one connection to the X server and takes it down again. OpenX11Backend hands over to
// Open, which lets init fill a bare object; when init fails dpy_ is null, so the destructor of the
// discarded object returns at once. init goes from display to visual, pixel format and shared
// memory, then to the graphics contexts, the atoms and the parts that build on them. The
// destructor frees what lives on the connection before closing it.
std::unique_ptr<Backend> OpenX11Backend(const char* displayName, std::string* why) {
    return x11::X11Backend::Open(displayName, why);
}

} // namespace vst::display

namespace vst::display::x11 {

// ---- atoms ----

X11Backend::Atoms::Atoms(Display* d, int screenNo) {
    // False makes the server create a name it does not know yet, so a missing atom does not come
    // back as None.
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
    netTypeUtility = a("_NET_WM_WINDOW_TYPE_UTILITY");
    netWmPing = a("_NET_WM_PING");
    netWmUserTime = a("_NET_WM_USER_TIME");
    wmWindowRole = a("WM_WINDOW_ROLE");
    char sel[32];
    // The window manager's selection is named per screen: screen 1 gives WM_S1, whatever the
    // field's name says.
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

std::unique_ptr<X11Backend> X11Backend::Open(const char* displayName, std::string* why) {
    std::unique_ptr<X11Backend> b(new X11Backend());
    std::string reason;
    if (!b->init(displayName, reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    return b;
}

bool X11Backend::init(const char* displayName, std::string& why) {
    dpy_ = XOpenDisplay(displayName);
    if (!dpy_) {
        // XDisplayName turns a null or empty name into the value of DISPLAY, so the message names
        // the display that was tried.
        const char* name = XDisplayName(displayName);
        why = std::string("cannot open the X display ") + (name ? name : "");
        return false;
    }
    // Xlib's default handler ends the process on a protocol error, so ours goes in before the
    // requests below.
    InstallErrorHandler();
    screenNo_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screenNo_);
    visual_ = DefaultVisual(dpy_, screenNo_);
    depth_ = DefaultDepth(dpy_, screenNo_);
    colormap_ = DefaultColormap(dpy_, screenNo_);
    if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
        // The text is built before the close, because DisplayString points into the Display.
        why = std::string("the X display ") + DisplayString(dpy_) +
              " is not TrueColor (its default visual has " + std::to_string(depth_) +
              " bits of indexed colour); a TrueColor display is needed";
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
        return false;
    }
    pf_ = PixelFormat::FromVisual(visual_);
    const char* trace = std::getenv("VST_X11_TRACE");
    // Unset, empty or starting with 0 means off; "1" and "yes" both mean on.
    trace_ = trace && *trace && *trace != '0';
    const char* noShm = std::getenv("VST_X11_NOSHM");
    if (XShmQueryExtension(dpy_) && !(noShm && *noShm && *noShm != '0')) {
        // The extension being there does not prove that memory can be shared (a remote display
        // cannot attach it), so a 1 by 1 image tries it.
        Image probe(dpy_, visual_, depth_, 1, 1, true);
        shmAvailable_ = probe.shm();
        if (shmAvailable_ && probe.surfaceLayout())
            shmBacking_ = std::make_shared<ShmBacking>(dpy_, visual_, depth_);
    }
    gc_ = XCreateGC(dpy_, root_, 0, nullptr);
    // Otherwise each XCopyArea through gc_ would bring back GraphicsExpose or NoExpose events;
    // scrollGc_ keeps them, as is the default.
    XSetGraphicsExposures(dpy_, gc_, False);
    scrollGc_ = XCreateGC(dpy_, root_, 0, nullptr);
    atoms_ = std::make_unique<Atoms>(dpy_, screenNo_);
    Bool detectable = False;
    // A held key then repeats as presses alone, with no release between them.
    XkbSetDetectableAutoRepeat(dpy_, True, &detectable);
    XModifierKeymap* map = XGetModifierMapping(dpy_);
    KeyCode numLock = XKeysymToKeycode(dpy_, XK_Num_Lock);
    // The map has eight rows, one per modifier, of max_keypermod keycodes each. With 4 per row,
    // Num Lock at index 17 is in row 4, so the mask is 1 << 4 = 16 (Mod2). Unused slots hold 0, so
    // a keycode of 0 must not be searched for.
    for (int m = 0; map && numLock && m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == numLock) numLockMask_ = 1u << m;
    if (map) XFreeModifiermap(map);
    current_ = standardCursor(StdCursor::Arrow);
    // Needs atoms_, which it uses to watch the CLIPBOARD's owner.
    clipboardInit();
    xdndInit();
    portalInit();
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
    if (shmBacking_) shmBacking_->close(); // backings still held keep their memory
    // An empty list takes the branch that destroys the band's window and both pixmaps.
    setOverlay({});
    readImage_.reset();
    // Lent images are held weakly: one already gone is skipped, one still in use is orphaned while
    // the connection is open.
    for (const auto& lent : lent_)
        if (auto image = lent.lock()) image->orphan();
    // The server was built on clip_.win, so it goes before that window.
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
} // namespace vst::display::x11
