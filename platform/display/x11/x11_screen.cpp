// The X11 backend's screen: its size and resolution, and reading it back,
// after the windows our hidden ones uncovered have had time to repaint (the
// Damage extension tells when the screen has gone quiet).
#include "display/x11/x11_internal.h"
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <poll.h>
#include <thread>

namespace vst::display::x11 {

namespace {

// How long other programs get to repaint what our hidden windows uncovered.
constexpr auto kSettleTime = std::chrono::milliseconds(200);
// With the Damage extension the wait ends once nothing has been drawn on the
// screen for this long (the uncovered windows have repainted).
constexpr auto kQuietTime = std::chrono::milliseconds(50);

} // namespace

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
    // The desktop's own choice for fonts, where it made one.
    if (int dpi = DpiOfResources(XResourceManagerString(dpy_))) si.dpiX = si.dpiY = dpi;
    return si;
}

void X11Backend::setSystemPalette(const std::vector<Rgb>&) {}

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
    auto deadline = lastHide_ + kSettleTime;
    // Nothing of ours was hidden lately: the read itself tells whether one of
    // our windows had lost pixels when it was made (readScreen).
    if (Clock::now() >= deadline) return;
    pump();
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

bool X11Backend::takeQueued() {
    bool exposed = false;
    while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent xe;
        XNextEvent(dpy_, &xe);
        if (damage_ && xe.type == damageEvent_ + XDamageNotify) continue; // no settling now
        exposed = exposed || xe.type == Expose;
        translate(xe);
    }
    return exposed;
}

bool X11Backend::readRootOnce(const Rect& r) {
    if (readImage_ && readImage_.use_count() > 1) readImage_.reset(); // lent: left to its holders
    if (!readImage_ || readImage_->width() != r.width() || readImage_->height() != r.height())
        readImage_ =
            std::make_shared<Image>(dpy_, visual_, depth_, r.width(), r.height(), shmAvailable_);
    if (!readImage_->ok()) return false;
    if (readImage_->get(root_, r.left, r.top)) return true;
    // The shared segment failed us: read through the connection instead.
    readImage_ = std::make_shared<Image>(dpy_, visual_, depth_, r.width(), r.height(), false);
    return readImage_->ok() && readImage_->get(root_, r.left, r.top);
}

bool X11Backend::readRoot(const Rect& r) {
    // Every event the server made before the read comes before its reply. An
    // Expose among them means a window of ours showed lost pixels when it was
    // read: those are drawn again from the kept pixels and the screen read
    // again (a few times at most).
    takeQueued();
    bool read = false;
    for (int tries = 0; tries < 3; ++tries) {
        read = readRootOnce(r);
        if (!read || !takeQueued()) break;
    }
    return read;
}

ScreenPixels X11Backend::readScreenKept(const Rect& rect) {
    ScreenInfo si = screen();
    // The band's snapshot, the portal and a partly covered rectangle are
    // readScreen's.
    if (rect.empty() || ClipTo(rect, si.width, si.height) != rect || overlay_.win || portalNow_ ||
        rootUnreadable_)
        return {};
    settle();
    if (portalNow_ || !readRoot(rect) || !readImage_->rgbWords()) return {};
    ScreenPixels px;
    px.width = rect.width();
    px.height = rect.height();
    px.first = readImage_->rgbWords();
    px.stride = readImage_->wordsPerRow();
    px.keep = readImage_;
    lent_.erase(
        std::remove_if(lent_.begin(), lent_.end(), [](const auto& w) { return w.expired(); }),
        lent_.end());
    lent_.push_back(readImage_);
    return px;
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
    if (portalNow_) return portalRead(rect, r, out);
    if (!rootUnreadable_ && readRoot(r)) {
        readImage_->read(Rect{0, 0, r.width(), r.height()}, out, r.left - rect.left,
                         r.top - rect.top, pf_);
        return true;
    }
    if (portalUse_ != PortalUse::Never) return portalRead(rect, r, out);
    readError_ = rootUnreadable_ ? "XWayland does not show Vistrel the screen of this desktop."
                                 : "The X server does not let Vistrel read the screen.";
    return false;
}
} // namespace vst::display::x11
