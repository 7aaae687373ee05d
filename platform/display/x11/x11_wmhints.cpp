// What the X11 backend tells the window manager about a surface: the size
// hints (the place and size we ask for; a desktop icon's size fixed, so that
// tiling managers float it at its own size instead of stretching it into a
// tile) and the window type (an icon is a utility window, which they float
// too, with the plain type behind it for the others).
#include "display/x11/x11_internal.h"
#include <X11/Xatom.h>
#include <algorithm>

namespace vst::display::x11 {

void X11Backend::setNormalHints(const Surf& s) {
    XSizeHints* size = XAllocSizeHints();
    if (!size) return;
    size->flags = USPosition | PPosition | USSize | PSize;
    size->x = s.rect.left;
    size->y = s.rect.top;
    size->width = std::max(1, s.rect.width());
    size->height = std::max(1, s.rect.height());
    if (s.kind == SurfaceKind::Icon) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = size->width;
        size->min_height = size->max_height = size->height;
    }
    XSetWMNormalHints(dpy_, s.win, size);
    XFree(size);
}

void X11Backend::setWindowType(const Surf& s) {
    Atom types[2] = {atoms_->netTypeNormal, 0};
    int n = 1;
    switch (s.kind) {
    case SurfaceKind::Normal: break;
    case SurfaceKind::Dialog: types[0] = atoms_->netTypeDialog; break;
    case SurfaceKind::Popup: types[0] = atoms_->netTypePopupMenu; break;
    case SurfaceKind::Icon:
        types[0] = atoms_->netTypeUtility;
        types[1] = atoms_->netTypeNormal;
        n = 2;
        break;
    }
    XChangeProperty(dpy_, s.win, atoms_->netWmType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types), n);
}

} // namespace vst::display::x11
