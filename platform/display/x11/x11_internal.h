// The X11 backend's own declarations: the backend class shared by its source
// files (start and end, images, the screen, surfaces, the band, cursors, windows
// of other programs, events, keyboard, clipboard), the pixel converter of the
// visual, the trapped-error guard and the small pure helpers the tests reach
// directly.
// Only the X11 headers and the platform's core headers are included here.
#pragma once
#include "core/backend.h"
#include "display/x11/clipimage.h"
#include "core/region.h"

namespace vst::display::x11 {
// Xlib defines FocusIn, FocusOut and Expose as macros: name those events before it.
constexpr EventType kEventFocusIn = EventType::FocusIn;
constexpr EventType kEventFocusOut = EventType::FocusOut;
constexpr EventType kEventExpose = EventType::Expose;
} // namespace vst::display::x11

#include <X11/Xlib.h>
#include "display/x11/x11_selection.h"
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vst::display::x11 {

// ---- pure helpers (x11_keys.cpp) ----

// Windows virtual-key code of a key press: `base` is the keysym of the key
// without modifiers, `effective` the keysym after Shift and Num Lock.
uint16_t VirtualKeyOf(unsigned long base, unsigned long effective);
// True for keys whose Windows scan code carries the extended bit.
bool IsExtendedKey(unsigned long keysym);
// Windows-1252 code of a keysym that XLookupString leaves without a Latin-1 byte; 0 if none.
uint32_t Cp1252OfKeysym(unsigned long keysym);

// An X cursor's two bitmaps (XBM rows, lowest bit leftmost): source 1 = black,
// 0 = white, where mask is 1. Inverting pixels become black with a white rim.
struct CursorBits {
    int width = 0, height = 0;
    std::vector<uint8_t> source, mask;
};
CursorBits MakeCursorBits(const CursorImage& image);

// Xft.dpi of a resource database string (XResourceManagerString); 0 when it
// holds none (x11_dpi.cpp).
int DpiOfResources(const char* resources);

// The part of `r` inside a w x h area at the origin.
inline Rect ClipTo(const Rect& r, int w, int h) {
    return r.intersect(Rect{0, 0, w, h});
}

// ---- trapped X errors ----

// Makes X errors reported on stderr, or recorded while an ErrorTrap lives;
// never fatal. Called once the display is open.
void InstallErrorHandler();

// While one lives, X errors are recorded instead of ending the program.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* dpy);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Syncs with the server and tells whether any request since the trap failed.
    bool failed();

  private:
    Display* dpy_;
    int (*previous_)(Display*, XErrorEvent*);
};

// While one lives, the errors of the requests made since it began are kept
// from stderr; nothing is synced. For requests with a reply, whose call says
// when the error came in its place.
class ReplyTrap {
  public:
    explicit ReplyTrap(Display* dpy);
    ~ReplyTrap();
    ReplyTrap(const ReplyTrap&) = delete;
    ReplyTrap& operator=(const ReplyTrap&) = delete;
};

// ---- pixels between vst::Surface (0x00RRGGBB) and the visual's format ----

struct PixelFormat {
    unsigned long redMask = 0xff0000, greenMask = 0xff00, blueMask = 0xff;
    int redShift = 16, greenShift = 8, blueShift = 0;
    int redBits = 8, greenBits = 8, blueBits = 8;
    static PixelFormat FromVisual(const Visual* v);
    unsigned long toPixel(uint32_t rgb) const;
    uint32_t toRgb(unsigned long pixel) const;
};

// An XImage, in shared memory where the server has it, that owns its pixels.
class Image {
  public:
    Image(Display* dpy, Visual* visual, int depth, int width, int height, bool useShm);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    bool ok() const { return img_ != nullptr; }
    bool shm() const { return shmAttached_; }
    // Its pixels are 0x00RRGGBB in host order, 32 bits each: a Surface's rows.
    bool surfaceLayout() const { return fastRgb_; }
    int width() const { return img_ ? img_->width : 0; }
    int height() const { return img_ ? img_->height : 0; }
    XImage* get() const { return img_; }
    // Copies a rectangle of `src` (0x00RRGGBB) to the same place in the image.
    void fill(const Surface& src, const Rect& r, const PixelFormat& pf);
    // Copies a rectangle of the image to `dst` at (dx, dy).
    void read(const Rect& r, Surface& dst, int dx, int dy, const PixelFormat& pf) const;
    // Draws a rectangle of the image on a drawable; waits until the server read it.
    void put(Drawable d, GC gc, const Rect& r) const;
    // Fills the whole image from a drawable (the root window); false on failure.
    bool get(Drawable d, int x, int y);
    // The pixels as words of 0x??RRGGBB, wordsPerRow() apart, where the visual
    // has that layout; null otherwise.
    const uint32_t* rgbWords() const {
        return fastRgb_ ? reinterpret_cast<const uint32_t*>(img_->data) : nullptr;
    }
    size_t wordsPerRow() const { return img_ ? size_t(img_->bytes_per_line) / 4 : 0; }
    // The connection is about to close: the server lets go of the segment now;
    // the pixels stay readable here until the image goes.
    void orphan();

  private:
    Display* dpy_;
    XImage* img_ = nullptr;
    XShmSegmentInfo shmInfo_{};
    bool shmAttached_ = false;
    std::vector<char> plain_;
    bool fastRgb_ = false;
};

// Backing pixels of our surfaces in shared memory segments the server has
// attached: presenting a surface whose pixels live in one is a put with no copy
// (X11Backend::makeBacking hands them out where the visual's ZPixmap is a
// Surface's layout). A segment is removed from the system once attached, so it
// goes with the last of us and the server; it is detached when given back.
class ShmBacking final : public BlockSource {
  public:
    ShmBacking(Display* dpy, Visual* visual, int depth)
        : dpy_(dpy), visual_(visual), depth_(depth) {}
    ~ShmBacking() override;
    void* allocate(size_t bytes) override;
    bool deallocate(void* p, size_t bytes) noexcept override;
    // Draws rectangle `r` of `px` on `d` straight from its segment and waits
    // until the server has read it (with `wait` false: sends it only, and the
    // caller syncs before it writes those pixels again); false (nothing drawn)
    // when the pixels are not in a segment of ours.
    bool put(Drawable d, GC gc, const Surface& px, const Rect& r, bool wait = true) const;
    bool holds(const Surface& px) const { return segmentOf(px) != nullptr; }
    // The display goes: every segment is detached; blocks stay until given back.
    void close();

  private:
    struct Segment {
        XShmSegmentInfo info{};
        size_t bytes = 0;
    };
    const Segment* segmentOf(const Surface& px) const;
    Display* dpy_;
    Visual* visual_;
    int depth_;
    std::map<const void*, std::unique_ptr<Segment>> segments_; // by the block's address
};

// ---- the backend ----

class X11Backend final : public Backend {
  public:
    static std::unique_ptr<X11Backend> Open(const char* displayName, std::string* why = nullptr);
    ~X11Backend() override;

    ScreenInfo screen() const override;
    void setSystemPalette(const std::vector<Rgb>& entries) override;

    SurfaceId createSurface(const SurfaceDesc& desc) override;
    void destroySurface(SurfaceId id) override;
    void setSurfaceRect(SurfaceId id, const Rect& rect) override;
    void setSurfaceTitle(SurfaceId id, const std::string& title) override;
    void showSurface(SurfaceId id, bool visible) override;
    void setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) override;
    void raiseSurface(SurfaceId id, bool activate) override;
    Surface makeBacking(SurfaceId id, int width, int height, int bpp, uint32_t fill) override;
    void present(SurfaceId id, const Surface& pixels, const Rect& damage) override;
    void presentRects(SurfaceId id, const Surface& pixels,
                      const std::vector<Rect>& damage) override;
    bool presentAhead(SurfaceId id, const Surface& pixels, const Rect& damage) override;
    void presentSettle(SurfaceId id) override;
    bool scrollSurface(SurfaceId id, const Surface& pixels, const std::vector<Rect>& moved, int dx,
                       int dy) override;

    bool readScreen(const Rect& rect, Surface& out) override;
    ScreenPixels readScreenKept(const Rect& rect) override;
    std::string screenReadError() const override { return readError_; }
    bool screenReadsAreSnapshots() const override { return portalNow_; }
    void setOverlay(const std::vector<Rect>& inverted) override;

    CursorId standardCursor(StdCursor shape) override;
    CursorId defineCursor(const CursorImage& image) override;
    void setCursor(CursorId cursor) override;
    void grabPointer(bool grab) override;
    Point pointerPos() override;

    void hitTest(Point p, SurfaceId& ours, ForeignId& foreign) override;
    bool foreignInfo(ForeignId id, ForeignInfo& info) override;
    bool raiseForeign(ForeignId id) override;
    std::vector<Rect> foreignDesktopIcons() override;
    std::vector<Monitor> monitors() override; // x11_monitors.cpp

    void clipboardOwn(const std::vector<uint16_t>& formats) override;
    void clipboardDisown() override;
    void clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) override;
    void clipboardAnswerBytes(uint32_t requestId, const uint8_t* data, size_t size) override;
    void clipboardAnswerLent(uint32_t requestId, const uint8_t* data, size_t size) override;
    void clipboardUnlend() override;
    std::vector<uint16_t> clipboardForeignFormats() override;
    bool clipboardFetch(uint16_t format, std::vector<uint8_t>& data) override;
    bool clipboardFetchInto(uint16_t format, const BlockFn& block) override;
    void clipboardPersist(const std::vector<uint8_t>& dib) override;

    void setSurfaceAcceptsDrops(SurfaceId id, bool accepts) override;
    void dropFinished(uint32_t requestId, bool taken) override;

    bool pollEvent(Event& ev) override;
    void waitEvent() override;
    void waitEventFor(uint32_t ms) override;

    // For the tests and the benchmark: the connection and a surface's window.
    Display* display() const { return dpy_; }
    Window windowOf(SurfaceId id) const {
        auto it = surfaces_.find(id);
        return it == surfaces_.end() ? 0 : it->second.win;
    }

  private:
    struct Surf {
        SurfaceKind kind = SurfaceKind::Normal;
        Window win = 0;
        Rect rect;              // where we believe it is
        std::deque<Rect> asked; // rectangles we asked for and the server may still echo
        bool visible = false;
        bool viewable = false; // mapped by the server (MapNotify seen)
        bool focusWhenMapped = false;
        std::vector<Rect> shape; // the last shape set (empty: rectangular)
        // Its pixels are in a segment of shmBacking_ (`pixels` points to them):
        // presents, scrolls and exposures draw from them, no image between.
        bool direct = false;
        bool ahead = false;           // a put sent by presentAhead, not yet known to be read
        std::unique_ptr<Image> image; // else the last presented pixels (answers Expose)
        // Where the image no longer holds what the window shows (it was
        // scrolled on the server): drawn from the caller's pixels when needed.
        Region stale;
        const Surface* pixels = nullptr; // the caller's, given with a scroll (or direct)
        // Copies within the window (scrolling) whose exposures have not all
        // come back: what was lost before one of them travelled with it.
        struct Copy {
            unsigned long serial; // of the copy request
            std::vector<Rect> dest;
            int dx, dy;
        };
        std::deque<Copy> copies;
    };
    struct Overlay {
        Window win = 0;
        Pixmap base = 0, work = 0;
        Surface snapshot; // the screen as it was when the band appeared
        std::vector<Rect> rects;
    };
    struct Atoms {
        Atom wmProtocols, wmDeleteWindow, wmState, netWmName, utf8String, netWmPid, motifHints;
        Atom netActiveWindow, netSupportingWmCheck, netWmState, netSkipTaskbar, netSkipPager;
        Atom netWmType, netTypeDialog, netTypeNormal, netTypeDesktop, netTypePopupMenu, netWmPing;
        Atom netWmIconName, wmS0, netWmUserTime, wmWindowRole, netTypeUtility;
        Atom clipboard, targets, incr, imageBmp, imagePng, timestamp, multiple, property, atomPair;

        Atoms(Display* d, int screenNo);
    };

    X11Backend() = default;
    bool init(const char* displayName, std::string& why);
    Surf* find(SurfaceId id);
    SurfaceId surfaceOf(Window w) const;
    // Event translation (x11_events.cpp): the handler of each X event type, in a
    // table indexed by the type; types without one (and those of extensions) go
    // to onOtherEvent.
    using Handler = void (X11Backend::*)(const XEvent&);
    static const std::array<Handler, LASTEvent> kHandlers;
    void translate(const XEvent& xe);
    // Keys and buttons: the time of the event, and of the user's last press.
    void noteInputTime(Window w, Time t, bool press);
    void onKeyEvent(const XEvent& xe);
    void onButton(const XEvent& xe);
    void onMotion(const XEvent& xe);
    void onFocus(const XEvent& xe);
    void onExpose(const XEvent& xe);
    void onCopyExposure(const XEvent& xe); // GraphicsExpose, NoExpose
    // Draws a lost rectangle from the kept pixels, and where the copies made
    // after it was lost carried it.
    void redrawLost(Surf& s, const Rect& r, unsigned long serial);
    void redraw(Surf& s, const Rect& r); // from the image, made current there first
    bool drawsExposures(const Surf& s) const { return s.direct || (s.image && s.image->ok()); }
    void onConfigureNotify(const XEvent& xe);
    void onMap(const XEvent& xe);
    void onUnmap(const XEvent& xe);
    void onClientMessage(const XEvent& xe);
    void onMapping(const XEvent& xe); // the keyboard map changed
    void onOtherEvent(const XEvent& xe);
    void onConfigure(SurfaceId id, Surf& s, const XConfigureEvent& ce);
    // What the window manager is told of a surface (x11_wmhints.cpp): its
    // place and size, fixed for a desktop icon, and its window type.
    void setNormalHints(const Surf& s);
    void setWindowType(const Surf& s);
    void onKey(const XKeyEvent& ke, bool down);
    uint32_t modsOf(unsigned int state) const;
    bool windowManagerRunning();
    void sendNetActive(Window w, Time t);
    void setUserTime(Window w, Time t);
    void noteHidden();
    void settle();
    // Handles the events already come in, waiting for none; true when an Expose
    // was among them.
    bool takeQueued();
    Window topLevelOf(Window w);
    Window clientOf(Window top);
    std::string titleOf(Window w);
    Cursor xcursor(CursorId id) const;
    // Reads a rectangle of the root window (on the screen) into readImage_,
    // again while Exposes of ours came with it; false when it could not be read.
    bool readRoot(const Rect& r);
    bool readRootOnce(const Rect& r);
    void overlayUpdate(const std::vector<Rect>& rects);
    void overlayExpose(const Rect& r);
    void clipboardEvent(const XEvent& xe);

    Display* dpy_ = nullptr;
    int screenNo_ = 0;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    Colormap colormap_ = 0;
    PixelFormat pf_;
    bool shmAvailable_ = false;
    std::shared_ptr<ShmBacking> shmBacking_; // where the visual's ZPixmap is a Surface's layout
    bool trace_ = false;                     // VST_X11_TRACE: every event to stderr
    GC gc_ = 0;
    GC scrollGc_ = 0; // copies within a window: reports what it could not copy
    std::unique_ptr<Atoms> atoms_;
    unsigned int numLockMask_ = 0;
    std::map<SurfaceId, Surf> surfaces_;
    std::map<Window, SurfaceId> byWindow_;
    SurfaceId nextSurface_ = 1;
    std::deque<Event> queue_;
    Time lastTime_ = CurrentTime;
    Time userTime_ = 0;       // of the last key or button press: none yet at start
    SurfaceId active_ = 0;    // the surface last activated
    bool activeGone_ = false; // ... and since hidden or destroyed
    std::chrono::steady_clock::time_point lastHide_{};
    bool haveDamage_ = false; // the Damage extension
    int damageEvent_ = 0;     // its first event code
    XID damage_ = 0;          // drawing on the root window since the last hide
    // Cursors: index = CursorId - 1.
    std::vector<Cursor> cursors_;
    std::map<StdCursor, CursorId> stdCursors_;
    CursorId current_ = 0;
    Cursor blank_ = 0;
    bool grabbed_ = false;
    // The image screen reads go into; one lent out (readScreenKept) is left to
    // its holders, and the next read makes another.
    std::shared_ptr<Image> readImage_;
    std::vector<std::weak_ptr<Image>> lent_; // orphaned when the connection closes
    std::string readError_;                  // why the last read of the screen failed
    // The screenshot portal (x11_portal_source.cpp): whether reads may go to it,
    // and whether they do now.
    enum class PortalUse { Never, AfterXFails, Only };
    PortalUse portalUse_ = PortalUse::AfterXFails;
    bool portalNow_ = false;
    bool rootUnreadable_ = false; // XWayland: the root shows nothing of the screen
    void portalInit();
    bool portalRead(const Rect& rect, const Rect& clipped, Surface& out);
    Overlay overlay_;

    // The clipboard bridge (x11_clipboard.cpp).
    struct Clip {
        Window win = 0; // our selection window
        std::unique_ptr<SelectionServer> server;
        uint32_t nextRequest = 1;
        uint32_t pending = 0;     // the ClipboardRequest the platform has still to answer
        uint32_t pendingText = 0; // the same for our text
        bool fixes = false;       // the server tells us of owner changes
        int fixesEvent = 0;
        // What the current foreign owner offers, asked once per owner.
        bool foreignKnown = false;
        Window foreignOwner = 0;
        std::vector<uint16_t> foreign;
        std::vector<Atom> foreignTargets; // its targets that stand for those formats
        bool silent = false;              // the last fetch ran out of time
        Atom property = 0;                // where fetches land; another after a dropped transfer
        unsigned dropped = 0;
    };
    Clip clip_;

    // Files dragged from other programs (x11_xdnd.cpp).
    struct Dnd {
        Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0;
        Atom selection = 0, typeList = 0, actionCopy = 0, uriList = 0, property = 0;
        Window source = 0, target = 0; // the drag under way, and our window under it
        int version = 0;
        bool offered = false;   // text/uri-list is among its types
        bool accepting = false; // the last XdndStatus said yes
        bool fetching = false;  // the list was asked for at the drop
        Point pos;
        SurfaceId surface = 0;
        struct Pending {
            Window source, target;
        };
        std::map<uint32_t, Pending> pending; // drops the platform has still to answer
        uint32_t nextRequest = 1;
    };
    Dnd dnd_;
    void xdndInit();
    void xdndMark(Window w, bool accepts);
    void xdndSend(Window to, Atom type, long l0, long l1, long l2, long l3, long l4);
    bool xdndClientMessage(const XClientMessageEvent& cm);
    bool xdndSelectionNotify(const XSelectionEvent& se);
    void clipboardInit();
    bool clipboardOwnerEvent(const XEvent& xe);
    // `type` (when given) is set to the type of the answer.
    bool fetchTarget(Atom target, size_t limit, std::chrono::milliseconds within,
                     std::vector<uint8_t>& data, Atom* type = nullptr);
    bool fetchText(Window owner, std::vector<uint8_t>& data);
    void dropFetch();
    void foreignEmpty(Window owner);
    int clipboardIdle();
};

} // namespace vst::display::x11
