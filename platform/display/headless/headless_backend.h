// The headless display: a virtual screen for tests. It composes, on demand, a
// desktop background, windows of pretend other programs and our own top-level
// surfaces in z-order; input is scripted by the test; time is a virtual clock.
// It keeps no pixels of our surfaces: each shows the caller's own (the pixels
// handed to present and scrollSurface, which live as long as the surface), so
// a present or a scroll moves nothing here. A test may ask for a copy of what
// was presented as well (keepPresentedCopies), to find pixels drawn and never
// presented.
// Nothing here looks at the wall clock, so every run is the same.
//
// The baton: when the program waits for input and nothing is queued, waitEvent
// calls the idle hook (the harness hands control to the test there and blocks
// the program until the test has queued more input).
#pragma once
#include "core/backend.h"
#include <deque>
#include <functional>
#include <map>

namespace vst::display {

struct HeadlessConfig {
    int width = 640;
    int height = 480;
    int bpp = 24;        // 1, 4, 8 or 24
    bool planar = false; // with bpp 4: 4 planes of 1 bit
    // The monitors (empty: the whole screen is one); setMonitors changes them.
    std::vector<Monitor> monitors;
};

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(HeadlessConfig cfg = {});

    // ---- Backend -------------------------------------------------------------
    ScreenInfo screen() const override { return info_; }
    void setSystemPalette(const std::vector<Rgb>& entries) override;
    SurfaceId createSurface(const SurfaceDesc& desc) override;
    void destroySurface(SurfaceId id) override;
    void setSurfaceRect(SurfaceId id, const Rect& rect) override;
    void setSurfaceTitle(SurfaceId id, const std::string& title) override;
    void showSurface(SurfaceId id, bool visible) override;
    void setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) override;
    void raiseSurface(SurfaceId id, bool activate) override;
    void present(SurfaceId id, const Surface& pixels, const Rect& damage) override;
    // Taken as a present, so that the tests draw the way X11 does.
    bool presentAhead(SurfaceId id, const Surface& pixels, const Rect& damage) override;
    void presentSettle(SurfaceId id) override;
    bool scrollSurface(SurfaceId id, const Surface& pixels, const std::vector<Rect>& moved, int dx,
                       int dy) override;
    bool readScreen(const Rect& rect, Surface& out) override;
    std::string screenReadError() const override { return readFailure_; }
    bool screenReadsAreSnapshots() const override { return snapshots_; }
    void setOverlay(const std::vector<Rect>& inverted) override;
    CursorId standardCursor(StdCursor shape) override;
    CursorId defineCursor(const CursorImage& image) override;
    void setCursor(CursorId cursor) override { cursor_ = cursor; }
    void grabPointer(bool grab) override { grabbed_ = grab; }
    Point pointerPos() override { return pointer_; }
    void hitTest(Point p, SurfaceId& ours, ForeignId& foreign) override;
    bool foreignInfo(ForeignId id, ForeignInfo& info) override;
    bool raiseForeign(ForeignId id) override;
    void clipboardOwn(const std::vector<uint16_t>& formats) override;
    void clipboardDisown() override;
    void clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) override;
    std::vector<uint16_t> clipboardForeignFormats() override;
    bool clipboardFetch(uint16_t format, std::vector<uint8_t>& data) override;
    void clipboardPersist(const std::vector<uint8_t>& dib) override { persisted_ = dib; }
    std::vector<Monitor> monitors() override { return cfg_.monitors; }
    void setSurfaceAcceptsDrops(SurfaceId id, bool accepts) override;
    void dropFinished(uint32_t requestId, bool taken) override;
    bool pollEvent(Event& ev) override;
    void waitEvent() override;
    uint32_t clockMs() override { return clock_; }

    // ---- Test hooks ------------------------------------------------------------
    // Queues an input event; pointer events move the pointer when taken, and
    // every event gets the virtual time unless it carries one.
    void queueEvent(Event ev);
    void setIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }
    uint32_t clock() const { return clock_; }
    void advanceClock(uint32_t ms) { clock_ += ms; }
    // Where the pointer is before any input moved it.
    void setPointer(Point p) { pointer_ = p; }
    // Another program (a window manager) moves or sizes one of our surfaces:
    // it lies there at once, and the program hears of it.
    void moveSurfaceByOthers(SurfaceId id, const Rect& rect);
    // Monitors plugged in or taken away.
    void setMonitors(const std::vector<Monitor>& monitors) { cfg_.monitors = monitors; }

    void setDesktop(const Surface& rgb); // any size; tiled from (0, 0)
    ForeignId addForeign(const Rect& outer, const Rect& client, const Surface& rgb,
                         const std::string& title);
    void removeForeign(ForeignId id);
    // How the screen is read: as whole snapshots the desktop takes (as under
    // Wayland), and whether reads fail, with the reason they give (empty: they work).
    void setSnapshotReads(bool on) { snapshots_ = on; }
    void failScreenReads(std::string reason) { readFailure_ = std::move(reason); }
    int screenReads() const { return screenReads_; } // every readScreen, failed or not

    // What the screen shows, as RGB (bpp 24), the overlay band included.
    Surface screenRgb() const;
    Rgb pixelToRgb(uint32_t pixel) const;

    // Our surfaces, for tests: title, rect, kind, visibility, stacking.
    struct SurfaceState {
        SurfaceDesc desc;
        bool visible = false;
        // The caller's pixels, from its first present on (black until then).
        const Surface* pixels = nullptr;
        int presents = 0;
        std::vector<Rect> shape; // empty: the whole surface shows
        Surface presented;       // only with keepPresentedCopies
    };
    const SurfaceState* surfaceState(SurfaceId id) const;
    std::vector<SurfaceId> stackingOrder() const; // bottom first, ours only
    CursorId currentCursor() const { return cursor_; }
    bool pointerGrabbed() const { return grabbed_; }
    const std::vector<Rect>& overlay() const { return overlay_; }
    // From now on each present and scroll also goes into a copy of its own, as
    // a display that keeps what it was sent would hold it; unpresentedPixels
    // gives the bounds of the pixels where the caller's differ from that copy
    // (empty: everything drawn was presented).
    void keepPresentedCopies(bool on) { keepPresented_ = on; }
    Rect unpresentedPixels(SurfaceId id) const;
    // With those copies: how many times pixels sent ahead were drawn over
    // before they were settled (a display reading them late would have shown
    // the later ones, torn). Each settle compares them with what was sent.
    int aheadOverwrites() const { return aheadOverwrites_; }

    // The clipboard of pretend other programs (a format without bytes is
    // offered and never delivered).
    void setForeignClipboard(const std::map<uint16_t, std::vector<uint8_t>>& data);
    const std::vector<uint16_t>& offeredFormats() const { return offered_; }
    bool weOwnClipboard() const { return owned_; }
    // Another program asks for a format we offer: queues a ClipboardRequest and
    // returns its id; the answer arrives through clipboardAnswer.
    uint32_t requestClipboard(uint16_t format);
    bool answerFor(uint32_t requestId, std::vector<uint8_t>& data) const;
    void takeClipboard(); // another program becomes the owner
    // The packed DIB handed over when the program ended (empty when none).
    const std::vector<uint8_t>& persistedClipboard() const { return persisted_; }

    // Another program drops files at a screen point: queues a Drop event on the
    // surface there and returns its id; the program's answer (taken or not)
    // arrives through dropFinished. dragOver asks, as a drag's source would,
    // whether a window of ours at the point takes files.
    uint32_t dropFiles(Point pos, const std::vector<std::string>& paths);
    bool dragOver(Point pos) const;
    // The answer to a drop: 1 taken, 0 refused, -1 none yet.
    int dropAnswer(uint32_t requestId) const;
    bool surfaceAcceptsDrops(SurfaceId id) const;

  private:
    struct Foreign {
        Rect outer, client;
        Surface rgb;
        std::string title;
    };
    struct Layer { // one entry of the stacking order
        bool ours;
        uint64_t id;
    };
    void raiseLayer(bool ours, uint64_t id);
    void dropLayer(bool ours, uint64_t id);
    // The screen in the device's own format, without the overlay band.
    Surface composeNative() const;
    uint32_t rgbToPixel(Rgb c) const;

    HeadlessConfig cfg_;
    ScreenInfo info_;
    std::vector<Rgb> palette_;
    Surface desktop_; // RGB
    std::map<SurfaceId, SurfaceState> surfaces_;
    std::map<ForeignId, Foreign> foreign_;
    std::vector<Layer> layers_; // bottom first
    SurfaceId nextSurface_ = 1;
    ForeignId nextForeign_ = 0x1000;
    std::vector<Rect> overlay_;
    std::vector<CursorImage> cursors_;
    CursorId cursor_ = 0;
    bool grabbed_ = false;
    Point pointer_;
    std::deque<Event> events_;
    std::function<void()> idle_;
    uint32_t clock_ = 1000;
    std::map<uint16_t, std::vector<uint8_t>> foreignClip_;
    std::vector<uint16_t> offered_;
    bool owned_ = false;
    uint32_t nextRequest_ = 1;
    std::map<uint32_t, std::vector<uint8_t>> answers_;
    std::vector<uint8_t> persisted_;
    bool snapshots_ = false;
    std::string readFailure_;
    int screenReads_ = 0;
    bool keepPresented_ = false;
    struct Ahead {
        Rect rect;
        std::vector<uint32_t> sent;
    };
    std::map<SurfaceId, std::vector<Ahead>> ahead_; // sent ahead, not yet settled
    int aheadOverwrites_ = 0;
    std::map<uint32_t, bool> dropAnswers_;
};

} // namespace vst::display
