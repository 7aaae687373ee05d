// A tiny display for GDI tests: a screen surface that readScreen copies from, and
// records of the overlay band and the system palette GDI sets.
#pragma once
#include "core/backend.h"
#include "gdi/gdi_internal.h"
#include <memory>

namespace vst::test {

// Stands in for the display while GDI runs. What GDI asks of the screen is answered from info and
// screenPixels, which a test may change at any time; what GDI sets is kept as the latest value
// plus a call count, so a repeated call with equal contents still shows. The remaining calls do
// nothing or give fixed answers: every surface gets id 1, and no window, foreign clipboard format
// or event is ever reported.
class FakeBackend : public display::Backend {
  public:
    display::ScreenInfo info;
    Surface screenPixels;
    std::vector<Rect> overlay;
    std::vector<Rgb> palette;
    int paletteSets = 0;
    int overlaySets = 0;
    bool readsFail = false; // every read of the screen fails

    display::ScreenInfo screen() const override { return info; }
    void setSystemPalette(const std::vector<Rgb>& e) override {
        palette = e;
        ++paletteSets;
    }
    display::SurfaceId createSurface(const display::SurfaceDesc&) override { return 1; }
    void destroySurface(display::SurfaceId) override {}
    void setSurfaceRect(display::SurfaceId, const Rect&) override {}
    void setSurfaceTitle(display::SurfaceId, const std::string&) override {}
    void showSurface(display::SurfaceId, bool) override {}
    void raiseSurface(display::SurfaceId, bool) override {}
    void present(display::SurfaceId, const Surface&, const Rect&) override {}
    // The result takes the size of r and the depth of screenPixels, zero filled. Pixels of r
    // beyond the screen stay 0 and the read still succeeds: on a 64 wide screen, r from 60 to 70
    // copies columns 0 to 3 and leaves 4 to 9 at 0.
    bool readScreen(const Rect& r, Surface& out) override {
        if (readsFail) return false;
        out = Surface(r.width(), r.height(), screenPixels.bpp, 0);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                if (screenPixels.inside(r.left + x, r.top + y))
                    out.at(x, y) = screenPixels.at(r.left + x, r.top + y);
        return true;
    }
    std::string screenReadError() const override { return "The screen cannot be read."; }
    void setOverlay(const std::vector<Rect>& inverted) override {
        overlay = inverted;
        ++overlaySets;
    }
    display::CursorId standardCursor(display::StdCursor) override { return 1; }
    display::CursorId defineCursor(const display::CursorImage&) override { return 2; }
    void setCursor(display::CursorId) override {}
    void grabPointer(bool) override {}
    Point pointerPos() override { return {}; }
    void hitTest(Point, display::SurfaceId& ours, display::ForeignId& foreign) override {
        ours = 0;
        foreign = 0;
    }
    bool foreignInfo(display::ForeignId, ForeignInfo&) override { return false; }
    bool raiseForeign(display::ForeignId) override { return false; }
    void clipboardOwn(const std::vector<uint16_t>&) override {}
    void clipboardDisown() override {}
    void clipboardAnswer(uint32_t, const std::vector<uint8_t>&) override {}
    std::vector<uint16_t> clipboardForeignFormats() override { return {}; }
    bool clipboardFetch(uint16_t, std::vector<uint8_t>&) override { return false; }
    bool pollEvent(display::Event&) override { return false; }
    // Returns at once although no event is there, so a loop that waits for one would spin instead
    // of blocking.
    void waitEvent() override {}
};

// Installs a fake screen of the given depth and brings GDI up on it.
inline FakeBackend& StartGdi(int bpp, int width = 64, int height = 48, int planes = 1) {
    auto b = std::make_unique<FakeBackend>();
    b->info.width = width;
    b->info.height = height;
    b->info.bpp = bpp;
    b->info.planes = planes;
    b->info.paletteSettable = bpp == 8;
    // A four-plane screen stores its pixels as 4-bit values whatever bpp says, since each pixel
    // takes one bit from each plane.
    b->screenPixels = Surface(width, height, planes == 4 ? 4 : bpp, 0);
    // The reference is taken before the move, which leaves b null. It is good for as long as the
    // installed backend lives, so a test must not use it after a later StartGdi.
    FakeBackend& ref = *b;
    display::SetBackend(std::move(b));
    gdi::InitGdi();
    return ref;
}

} // namespace vst::test
