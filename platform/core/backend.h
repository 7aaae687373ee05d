// The display backend interface: everything the window manager, GDI and the
// clipboard need of a real or virtual screen. Two implementations: display/headless/
// (a virtual screen with scripted input, for tests) and display/x11/ (Xlib with MIT-SHM).
//
// Coordinates are screen pixels. Pixels travel as vst::Surface in the device's
// own format (see core/surface.h). All calls happen on the program's one thread.
#pragma once
#include "core/surface.h"
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vst::display {

using SurfaceId = uint32_t; // a top-level surface of ours; 0 = none
using ForeignId = uint64_t; // a window of another program; 0 = none
using CursorId = uint32_t;  // a cursor shape the backend knows; 0 = none (hidden)

// What the screen is and can do; GetDeviceCaps answers from it.
struct ScreenInfo {
    int width = 640;
    int height = 480;
    int bpp = 24;                 // 1, 4, 8, 24 or 32
    int planes = 1;               // 4 with bpp 1 for a planar 16-colour device
    bool paletteSettable = false; // true: an 8-bit device with a system palette
    int dpiX = 96, dpiY = 96;
};

// One monitor of the screen: where it lies (screen pixels), the part of it
// that panels and docks leave to windows, and whether it is the primary one.
struct Monitor {
    Rect rect;
    Rect work;
    bool primary = false;
};

enum class SurfaceKind {
    Normal, // a top-level window (the frame, a viewer): managed, undecorated
    Dialog, // a dialog or message box: transient for its owner
    Popup,  // a menu or a drop-down list: unmanaged, above everything
    Icon,   // a minimized top-level window shown as a desktop icon
};

struct SurfaceDesc {
    SurfaceKind kind = SurfaceKind::Normal;
    Rect rect; // outer rectangle on the screen
    std::string title;
    SurfaceId owner = 0;       // stacked above this one (dialogs, popups)
    bool acceptsDrops = false; // a window of it takes files dragged from other programs
};

// Standard cursor shapes; resource cursors are registered with defineCursor.
enum class StdCursor {
    Arrow = 1,
    Wait,
    Cross,
    IBeam,
    SizeNS,
    SizeWE,
    SizeNWSE,
    SizeNESW,
    SizeAll,
    No
};

struct CursorImage {
    int width = 32, height = 32;
    int hotX = 0, hotY = 0;
    // Top-down rows of (width + 7) / 8 bytes each, high bit leftmost.
    // Screen = (screen AND and) XOR xor: and 1 xor 0 transparent, and 0 xor 0 black,
    // and 0 xor 1 white, and 1 xor 1 inverted.
    std::vector<uint8_t> andMask, xorMask;
};

enum class EventType {
    None,
    MouseMove,
    ButtonDown,
    ButtonUp,
    KeyDown,
    KeyUp,
    Char,         // a typed character (after keyboard layout and modifiers)
    CloseRequest, // the window manager asks a surface to close
    FocusIn,      // a surface got the keyboard focus from the system
    FocusOut,
    Expose,           // part of a surface must be presented again (backend lost it)
    SurfaceMoved,     // the window manager moved or resized a surface: rect holds it
    ClipboardRequest, // another program asks for clipboard data: format, requestId
    ClipboardLost,    // another program took the clipboard
    ClipboardChanged, // the clipboard of other programs changed
    Drop,             // files dropped by another program: surface, pos, paths, requestId
};

// The name of an event type ("MouseMove", "ClipboardRequest"), for traces.
const char* EventTypeName(EventType type);

enum Modifiers : uint32_t { ModShift = 1, ModCtrl = 2, ModAlt = 4, ModNumLock = 8 };

struct Event {
    EventType type = EventType::None;
    SurfaceId surface = 0;          // the surface the event belongs to, if any
    Point pos;                      // pointer position on the screen
    int button = 0;                 // 1 left, 2 middle, 3 right
    uint16_t vk = 0;                // virtual-key code (KeyDown, KeyUp)
    uint16_t scan = 0;              // scan code, bit 8 set for extended keys
    uint32_t ch = 0;                // character code (Char), Windows-1252
    uint32_t mods = 0;              // Modifiers at the time of the event
    uint32_t time = 0;              // milliseconds, for double clicks
    Rect rect;                      // Expose, SurfaceMoved
    uint16_t format = 0;            // ClipboardRequest: CF_ format
    uint32_t requestId = 0;         // ClipboardRequest; Drop: answered with dropFinished
    std::vector<std::string> paths; // Drop: the files, as host paths
};

// Asked by a backend while another program drags files over one of our
// surfaces: would a window there take them (pos on the screen)?
using DropProbe = bool (*)(SurfaceId surface, Point pos);

// A read of the screen left where the read put it, in the backend's own buffer
// (the shared-memory image the server wrote it into), lent for as long as
// `keep` holds it: the backend reads into another buffer meanwhile. `height`
// rows of `width` pixels, `stride` pixels apart, each 0x??RRGGBB (the top byte
// is not set: mask it). Empty (`first` null) when nothing is lent.
struct ScreenPixels {
    int width = 0, height = 0;
    const uint32_t* first = nullptr; // the top row
    size_t stride = 0;
    std::shared_ptr<const void> keep;
    const uint32_t* row(int y) const { return first + size_t(y) * stride; }
    // Copies the pixels into `out` (width x height), 0x00RRGGBB; large reads in
    // row bands on a few threads.
    void copyTo(Surface& out) const;
};

class Backend {
  public:
    virtual ~Backend() = default;

    virtual ScreenInfo screen() const = 0;
    // The system palette of a palette device (256 entries); ignored elsewhere.
    virtual void setSystemPalette(const std::vector<Rgb>& entries) = 0;

    // Top-level surfaces.
    virtual SurfaceId createSurface(const SurfaceDesc& desc) = 0;
    virtual void destroySurface(SurfaceId id) = 0;
    virtual void setSurfaceRect(SurfaceId id, const Rect& rect) = 0;
    virtual void setSurfaceTitle(SurfaceId id, const std::string& title) = 0;
    virtual void showSurface(SurfaceId id, bool visible) = 0;
    // The parts of a surface that show (surface coordinates); elsewhere what
    // lies beneath shows through. Empty: all of it (the default).
    virtual void setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) {
        (void)id;
        (void)shape;
    }
    // Raise above every other surface of ours (and activate it with the window manager).
    virtual void raiseSurface(SurfaceId id, bool activate) = 0;
    // The backing pixels of a surface, width x height of `bpp`, each `fill`: what
    // the caller draws into and gives to present and scrollSurface. A backend may
    // put them where the display reads them without a copy (the X server's
    // shared memory); by default plain memory. The caller keeps the surface it
    // got in one place while the surface lives (a new one replaces it on a
    // resize), and it goes before or after destroySurface.
    virtual Surface makeBacking(SurfaceId id, int width, int height, int bpp, uint32_t fill) {
        (void)id;
        return Surface(width, height, bpp, fill);
    }
    // Pixels of a surface: `pixels` is the whole surface in the screen's format;
    // only `damage` (surface coordinates) has changed since the last present.
    // They are the surface's own, as the caller keeps them (the same object at
    // each present, living as long as the surface), so a backend may show them
    // from there without a copy of its own.
    virtual void present(SurfaceId id, const Surface& pixels, const Rect& damage) = 0;
    // The same for several rectangles that changed, which a backend may send
    // together and wait for once. By default one present each.
    virtual void presentRects(SurfaceId id, const Surface& pixels,
                              const std::vector<Rect>& damage) {
        for (const Rect& r : damage)
            present(id, pixels, r);
    }
    // A present while the drawing goes on: a large copy hands over each band of
    // rows it has finished, so the display shows one band while the next is
    // drawn. Like present, except that the backend may still be reading the
    // rectangle when it returns; the caller writes none of its pixels again
    // before presentSettle, which returns once all of it has been read. False:
    // not taken (a backend that reads the pixels only on a present anyway, a
    // surface not shown): the caller presents the rectangle later as usual.
    virtual bool presentAhead(SurfaceId id, const Surface& pixels, const Rect& damage) {
        (void)id;
        (void)pixels;
        (void)damage;
        return false;
    }
    virtual void presentSettle(SurfaceId id) { (void)id; }
    // Moves presented pixels within a surface (scrolling): each rectangle of
    // `moved` (surface coordinates, not overlapping, each one's source dx, dy
    // away from it and inside the surface) shows what its source showed. False:
    // not done, and the caller presents those rectangles instead. `pixels` are
    // the surface's own, as the caller keeps them (it moves them likewise right
    // after): they live as long as the surface and are kept up to date, and the
    // backend may read them later to draw what it did not keep itself.
    virtual bool scrollSurface(SurfaceId id, const Surface& pixels, const std::vector<Rect>& moved,
                               int dx, int dy) {
        (void)id;
        (void)pixels;
        (void)moved;
        (void)dx;
        (void)dy;
        return false;
    }

    // The screen.
    // Reads a rectangle of what the screen shows (clipped to the screen; the rest of
    // `out` is 0). The overlay band is never part of it. False: the screen could not
    // be read (the desktop refused, or no way to read it is left); `out` is then
    // nothing to show, and screenReadError says why.
    virtual bool readScreen(const Rect& rect, Surface& out) = 0;
    // The same for a rectangle wholly on the screen, read into a buffer of the
    // backend's that it lends, saving the copy into a surface. Empty when this
    // backend cannot lend this read, or the read failed: readScreen then reads
    // it (and says why it failed).
    virtual ScreenPixels readScreenKept(const Rect& rect) {
        (void)rect;
        return {};
    }
    // Why the last failed readScreen failed, one sentence for the user.
    virtual std::string screenReadError() const { return {}; }
    // True when the screen is read as whole pictures the desktop takes for us (a
    // Wayland session's screenshot portal): each read asks for a new one, the
    // pointer does not reach us over other programs' windows, and a grab that needs
    // the user to point shows one picture, frozen, in a window of its own.
    virtual bool screenReadsAreSnapshots() const { return false; }
    // The overlay band: the union-by-parity (XOR) of these rectangles is shown
    // inverted on the screen, above everything. An empty list removes it.
    virtual void setOverlay(const std::vector<Rect>& inverted) = 0;

    // Cursors and the pointer.
    virtual CursorId standardCursor(StdCursor shape) = 0;
    virtual CursorId defineCursor(const CursorImage& image) = 0;
    virtual void setCursor(CursorId cursor) = 0; // 0 hides it
    // While grabbed, every pointer event comes to us wherever the pointer is.
    virtual void grabPointer(bool grab) = 0;
    virtual Point pointerPos() = 0;

    // Windows of other programs (and of other copies of this program).
    struct ForeignInfo {
        Rect outer;  // with the window manager's frame
        Rect client; // the client window
        std::string title;
    };
    // What is at a screen point: one of our surfaces, a foreign window, or neither
    // (the desktop background). Exactly one of the two results is nonzero, or neither.
    virtual void hitTest(Point p, SurfaceId& ours, ForeignId& foreign) = 0;
    virtual bool foreignInfo(ForeignId id, ForeignInfo& info) = 0; // false when gone
    virtual bool raiseForeign(ForeignId id) = 0;
    // The desktop icons other programs on this platform show (other copies of
    // this program among them), in screen coordinates: a new icon of ours goes
    // beside them, never on one of them.
    virtual std::vector<Rect> foreignDesktopIcons() { return {}; }
    // The monitors as they are now, the primary one marked. Empty: the whole
    // screen is one monitor.
    virtual std::vector<Monitor> monitors() { return {}; }

    // The clipboard of other programs. Formats are CF_ numbers (CF_DIB, CF_BITMAP ...).
    virtual void clipboardOwn(const std::vector<uint16_t>& formats) = 0;
    virtual void clipboardDisown() = 0;
    virtual void clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) = 0;
    // The same answer from bytes the caller keeps (the backend copies what it
    // keeps before returning). By default clipboardAnswer with a vector of them.
    virtual void clipboardAnswerBytes(uint32_t requestId, const uint8_t* data, size_t size) {
        clipboardAnswer(requestId, std::vector<uint8_t>(data, data + size));
    }
    // The same answer from bytes the caller keeps where they are, unchanged,
    // until it calls clipboardUnlend (before they go or change): a backend may
    // serve from them without a copy. By default clipboardAnswerBytes.
    virtual void clipboardAnswerLent(uint32_t requestId, const uint8_t* data, size_t size) {
        clipboardAnswerBytes(requestId, data, size);
    }
    // The bytes of the last lent answer go: what still reads them copies them now.
    virtual void clipboardUnlend() {}
    virtual std::vector<uint16_t> clipboardForeignFormats() = 0;
    virtual bool clipboardFetch(uint16_t format, std::vector<uint8_t>& data) = 0;
    // The same fetch written straight into a block of the caller's: `block(bytes)`
    // is asked once the size is known (nullptr: none to be had, the fetch fails),
    // again when a first form turned out unreadable (the earlier block is then the
    // caller's to drop); the backend keeps nothing. By default clipboardFetch's
    // bytes, copied.
    using BlockFn = std::function<uint8_t*(size_t bytes)>;
    virtual bool clipboardFetchInto(uint16_t format, const BlockFn& block) {
        std::vector<uint8_t> data;
        if (!clipboardFetch(format, data) || data.empty()) return false;
        uint8_t* p = block(data.size());
        if (!p) return false;
        std::memcpy(p, data.data(), data.size());
        return true;
    }
    // The program ends while we own the clipboard: keep its packed DIB available
    // to other programs after we are gone (nothing where there are none).
    virtual void clipboardPersist(const std::vector<uint8_t>& dib) { (void)dib; }

    // Files dragged from other programs. A surface says whether a window of it
    // takes files at all; the probe (set once by the platform) tells where; a
    // Drop event is answered once with whether its files were taken.
    virtual void setSurfaceAcceptsDrops(SurfaceId id, bool accepts) {
        (void)id;
        (void)accepts;
    }
    virtual void dropFinished(uint32_t requestId, bool taken) {
        (void)requestId;
        (void)taken;
    }
    void setDropProbe(DropProbe probe) { dropProbe_ = probe; }

    // Events. pollEvent never blocks; waitEvent blocks until an event is there.
    virtual bool pollEvent(Event& ev) = 0;
    virtual void waitEvent() = 0;
    // Waits as waitEvent does, but no longer than `ms` milliseconds (for timers).
    virtual void waitEventFor(uint32_t ms) {
        (void)ms;
        waitEvent();
    }
    // The clock timers run on, in milliseconds (a virtual one where time is scripted).
    virtual uint32_t clockMs();

  protected:
    bool dropWanted(SurfaceId surface, Point pos) const {
        return dropProbe_ && dropProbe_(surface, pos);
    }

  private:
    DropProbe dropProbe_ = nullptr;
};

// The backend the platform runs on; set once at start-up.
Backend& CurrentBackend();
void SetBackend(std::unique_ptr<Backend> backend);
bool HasBackend();

} // namespace vst::display
