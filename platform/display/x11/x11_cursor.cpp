// The X11 backend's cursors and the pointer: the standard shapes from the
// cursor font, cursors made from AND/XOR masks, the pointer grab and position.
#include "display/x11/x11_internal.h"
#include <X11/cursorfont.h>
#include <algorithm>
#include <cstdio>
#include <thread>

namespace vst::display::x11 {

// Turns cursor shapes and mask images into server cursors and keeps them in one growing list,
// where an id is the index plus one. Standard shapes are made on first request and found again by
// shape; images are first converted to XBM bits. Setting a cursor looks up its id and defines it
// on the surfaces, the overlay and a running grab, and a new grab starts with the current cursor.
// Id 0 and ids past the end of the list give the blank cursor, which setCursor makes when 0 is
// first set.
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
    // Taken after the push, so the first cursor gets id 1 and xcursor finds it at index 0.
    CursorId id = CursorId(cursors_.size());
    stdCursors_[shape] = id;
    return id;
}

// A bad size or a mask shorter than its rows need gives the default CursorBits back, which
// defineCursor recognises by its width of 0.
CursorBits MakeCursorBits(const CursorImage& im) {
    CursorBits out;
    int w = im.width, h = im.height;
    // Mask rows are padded to whole bytes: a width of 17 needs (17 + 7) / 8 = 3. The max keeps a
    // negative width from wrapping to a huge size before the check below turns it away.
    size_t row = size_t(std::max(0, w) + 7) / 8;
    if (w <= 0 || h <= 0 || im.andMask.size() < row * size_t(h) ||
        im.xorMask.size() < row * size_t(h))
        return out;
    // The highest bit is the leftmost pixel here: x = 10 reads byte 1 of the row, shifted right by
    // 7 - 2 = 5.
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
            // AND 1 with XOR 0 leaves the screen as it is, AND 1 with XOR 1 inverts it and becomes
            // black; with AND 0 the XOR bit picks white (1) or black (0).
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
                    // The image's own black and white pixels keep their colour: only clear
                    // neighbours turn white. A lone inverting pixel on clear ground gets a ring of
                    // eight.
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
            // The mask says which pixels are drawn, the source which of those are black, so a
            // white pixel has its mask bit alone. For x = 10 the bit is 1 << 2 in byte 1, the
            // mirror of the input's order.
            if (p != Clear) out.mask[i] = uint8_t(out.mask[i] | (1 << (x % 8)));
            if (p == Black) out.source[i] = uint8_t(out.source[i] | (1 << (x % 8)));
        }
    return out;
}

// Returns 0 for an unusable image, which is also the id of the blank cursor.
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
    // The server refuses a hot spot outside the source bitmap, so it is clamped: hotX = 40 in a
    // cursor 32 wide becomes 31.
    Cursor c =
        XCreatePixmapCursor(dpy_, ps, pm, &black, &white, unsigned(std::clamp(im.hotX, 0, w - 1)),
                            unsigned(std::clamp(im.hotY, 0, h - 1)));
    // The cursor does not depend on the pixmaps once it is made, so they can go at once.
    XFreePixmap(dpy_, ps);
    XFreePixmap(dpy_, pm);
    cursors_.push_back(c);
    return CursorId(cursors_.size());
}

void X11Backend::setCursor(CursorId cursor) {
    if (cursor == 0 && !blank_) {
        // One bitmap serves as source and mask; its single mask bit is 0, so nothing is drawn.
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
    // A grab shows the cursor it was given, whatever the window under the pointer defines, so it
    // has to be changed separately.
    if (grabbed_)
        XChangeActivePointerGrab(dpy_, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, c,
                                 CurrentTime);
    XFlush(dpy_);
}

// Grabs are not counted: a second grab does nothing and one release ends it. A failing grab blocks
// for about half a second (50 tries, 10 ms apart) and leaves grabbed_ false.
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
        // With owner events on, events over our own windows still name those windows; the rest are
        // reported against the root.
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

// Asks the server, which costs a round trip, and keeps the position relative to the root alone.
Point X11Backend::pointerPos() {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(dpy_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return Point{rx, ry};
}
} // namespace vst::display::x11
