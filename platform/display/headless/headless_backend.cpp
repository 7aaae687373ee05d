// The headless display: virtual screen, pretend foreign windows, scripted input,
// virtual clock and the foreign clipboard (see headless_backend.h).
#include "display/headless/headless_backend.h"
#include <algorithm>
#include <unordered_map>

namespace vst::display {

// The 20 static colours a palette device starts with (0-9 and 246-255).
static const Rgb kStaticColours[20] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Unusable settings are replaced instead of rejected: sizes of zero or less become 640 by 480, an
// unknown depth becomes 24. cfg_ then stays the reference for pixel values, while info_ is what
// the device reports about itself.
HeadlessBackend::HeadlessBackend(HeadlessConfig cfg) : cfg_(cfg) {
    if (cfg_.width <= 0) cfg_.width = 640;
    if (cfg_.height <= 0) cfg_.height = 480;
    if (cfg_.bpp != 1 && cfg_.bpp != 4 && cfg_.bpp != 8 && cfg_.bpp != 24 && cfg_.bpp != 32)
        cfg_.bpp = 24;
    info_.width = cfg_.width;
    info_.height = cfg_.height;
    info_.bpp = cfg_.bpp;
    info_.planes = 1;
    // A planar 16-colour device reports 1 bit on 4 planes, but cfg_.bpp stays 4, so surfaces and
    // colour conversion here still work with whole 4-bit pixel values.
    if (cfg_.planar && cfg_.bpp == 4) {
        info_.bpp = 1;
        info_.planes = 4;
    }
    info_.paletteSettable = cfg_.bpp == 8;
    // All 256 entries exist from the start, so pixelToRgb can index with any masked byte. The
    // static colours go to both ends: i = 3 fills entry 3 with {128, 128, 0} and entry 249 with
    // {255, 0, 0}; entries 10 to 245 start black.
    palette_.assign(256, Rgb{});
    for (int i = 0; i < 10; ++i) {
        palette_[size_t(i)] = kStaticColours[i];
        palette_[size_t(246 + i)] = kStaticColours[10 + i];
    }
    desktop_ = Surface(1, 1, 24, PackRgb(Rgb{192, 192, 192}));
}

// Replaces entries from index 0 up; a short list leaves the rest as they were and anything past
// 256 is ignored. Stored pixels keep their indices, so the same screen shows in new colours at the
// next screenRgb().
void HeadlessBackend::setSystemPalette(const std::vector<Rgb>& entries) {
    if (cfg_.bpp != 8) return;
    for (size_t i = 0; i < entries.size() && i < 256; ++i)
        palette_[i] = entries[i];
}

// ---- Colour ------------------------------------------------------------------

static int Dist(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

Rgb HeadlessBackend::pixelToRgb(uint32_t pixel) const {
    switch (cfg_.bpp) {
    case 1: return (pixel & 1) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    case 4: return kVga16[pixel & 15];
    case 8: return palette_[pixel & 255];
    default: return UnpackRgb(pixel);
    }
}

// Inverse of pixelToRgb as far as the depth allows: below 24 bits it picks the closest colour the
// device can show.
uint32_t HeadlessBackend::rgbToPixel(Rgb c) const {
    switch (cfg_.bpp) {
    // The weights add up to 100, so the threshold is brightness 128 scaled by 100. Pure green
    // gives 255 * 59 = 15045, above 12800, and turns white; pure red gives 7650 and turns black.
    case 1: return (c.r * 30 + c.g * 59 + c.b * 11) >= 128 * 100 ? 1u : 0u;
    case 4:
    case 8: {
        const Rgb* table = cfg_.bpp == 4 ? kVga16 : palette_.data();
        int n = cfg_.bpp == 4 ? 16 : 256;
        // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always beats
        // the starting value. The strict comparison lets the lowest index win a tie: black maps to
        // 0 in the starting palette, not to one of the black entries from 10 on.
        int best = 0, bestD = 1 << 30;
        for (int i = 0; i < n; ++i) {
            int d = Dist(table[i], c);
            if (d < bestD) bestD = d, best = i;
        }
        return uint32_t(best);
    }
    default: return PackRgb(c);
    }
}

// ---- Surfaces ------------------------------------------------------------------

void HeadlessBackend::raiseLayer(bool ours, uint64_t id) {
    // Removing the old entry first keeps one entry per window, so raising a window moves it. The
    // end of layers_ is the top of the stack.
    dropLayer(ours, id);
    layers_.push_back(Layer{ours, id});
}

// The ours flag is part of the key because surfaces and foreign windows are numbered by separate
// counters and may share a number.
void HeadlessBackend::dropLayer(bool ours, uint64_t id) {
    layers_.erase(std::remove_if(layers_.begin(), layers_.end(),
                                 [&](const Layer& l) { return l.ours == ours && l.id == id; }),
                  layers_.end());
}

SurfaceId HeadlessBackend::createSurface(const SurfaceDesc& desc) {
    SurfaceId id = nextSurface_++;
    SurfaceState& s = surfaces_[id];
    s.desc = desc;
    raiseLayer(true, id);
    return id;
}

// Frames still waiting in ahead_ go too, uncompared, so they add nothing to aheadOverwrites_. An
// unknown id is harmless.
void HeadlessBackend::destroySurface(SurfaceId id) {
    surfaces_.erase(id);
    ahead_.erase(id);
    dropLayer(true, id);
}

void HeadlessBackend::setSurfaceRect(SurfaceId id, const Rect& rect) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    it->second.desc.rect = rect;
}

void HeadlessBackend::setSurfaceTitle(SurfaceId id, const std::string& title) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.desc.title = title;
}

void HeadlessBackend::showSurface(SurfaceId id, bool visible) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.visible = visible;
}

void HeadlessBackend::setSurfaceShape(SurfaceId id, const std::vector<Rect>& shape) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.shape = shape;
}

void HeadlessBackend::raiseSurface(SurfaceId id, bool) {
    // No focus to give on this screen: only the stacking changes.
    if (!surfaces_.count(id)) return;
    raiseLayer(true, id);
}

void HeadlessBackend::present(SurfaceId id, const Surface& pixels, const Rect& damage) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    SurfaceState& s = it->second;
    // Only the address is kept, so the caller's Surface must stay alive and in place while this
    // surface can still be composed or compared. Later changes to its pixels show up in
    // composeNative() without another present.
    s.pixels = &pixels; // shown from here on: nothing to copy
    ++s.presents;
    // The optional copy records what was really announced through damage. Since the screen reads
    // the caller's pixels directly, this copy is what lets unpresentedPixels() find changes that
    // were never presented.
    if (!keepPresented_) return;
    if (s.presented.width != pixels.width || s.presented.height != pixels.height)
        s.presented = Surface(pixels.width, pixels.height, cfg_.bpp);
    // Pixels are stored row by row without padding, so both surfaces share the same offsets. With
    // width 10, row 3 and damage from 2 to 5, the copied range is 32 up to but not including 35.
    Rect d = damage.intersect(pixels.bounds());
    for (int y = d.top; y < d.bottom; ++y)
        std::copy(pixels.pixels.begin() + long(size_t(y) * size_t(pixels.width) + size_t(d.left)),
                  pixels.pixels.begin() + long(size_t(y) * size_t(pixels.width) + size_t(d.right)),
                  s.presented.pixels.begin() +
                      long(size_t(y) * size_t(pixels.width) + size_t(d.left)));
}

// Presents as usual and, when copies are kept, also stores the damaged pixels as they were at this
// moment. presentSettle() later checks whether the caller changed them in the meantime. False
// means the surface is unknown and nothing was shown.
bool HeadlessBackend::presentAhead(SurfaceId id, const Surface& pixels, const Rect& damage) {
    if (!surfaces_.count(id)) return false;
    present(id, pixels, damage);
    if (keepPresented_) {
        Ahead a{damage.intersect(pixels.bounds()), {}};
        for (int y = a.rect.top; y < a.rect.bottom; ++y) {
            const uint32_t* row = pixels.pixels.data() + size_t(y) * size_t(pixels.width);
            a.sent.insert(a.sent.end(), row + a.rect.left, row + a.rect.right);
        }
        ahead_[id].push_back(std::move(a));
    }
    return true;
}

// Compares every frame sent ahead for this surface with the caller's current pixels, then forgets
// them. Each frame with at least one differing pixel adds one to aheadOverwrites_, however many
// pixels differ.
void HeadlessBackend::presentSettle(SurfaceId id) {
    auto a = ahead_.find(id);
    if (a == ahead_.end()) return;
    auto it = surfaces_.find(id);
    if (it != surfaces_.end() && it->second.pixels) {
        const Surface& now = *it->second.pixels;
        for (const Ahead& k : a->second) {
            const Rect& r = k.rect;
            if (r.intersect(now.bounds()) != r) continue; // resized since: nothing to compare
            const uint32_t* sent = k.sent.data();
            bool same = true;
            // The stored pixels are packed to the width of the rectangle, so sent advances by
            // r.width() per row while the surface side steps by its full width.
            for (int y = r.top; y < r.bottom && same; ++y, sent += r.width())
                same = std::equal(sent, sent + r.width(),
                                  now.pixels.data() + size_t(y) * size_t(now.width) + r.left);
            if (!same) ++aheadOverwrites_;
        }
    }
    ahead_.erase(a);
}

bool HeadlessBackend::scrollSurface(SurfaceId id, const Surface& pixels,
                                    const std::vector<Rect>& moved, int dx, int dy) {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return false;
    SurfaceState& s = it->second;
    // The screen shows the caller's pixels, which the caller moves itself
    // right after; a surface not presented yet at this size shows nothing of
    // them, and the caller presents the rectangles instead.
    if (!s.pixels || s.pixels != &pixels) return false;
    // Both ends of each move must lie fully inside the surface: r is where pixels arrive, and r
    // shifted back by dx, dy is where they come from. With dy = -10, {0, 0, 100, 90} is filled
    // from {0, 10, 100, 100}, which needs a surface at least 100 high. One bad rectangle refuses
    // the whole scroll before anything is moved.
    for (const Rect& r : moved)
        if (r.intersect(pixels.bounds()) != r ||
            r.offset(-dx, -dy).intersect(pixels.bounds()) != r.offset(-dx, -dy))
            return false;
    // The copy has to follow the scroll, or unpresentedPixels() would report the moved area as
    // never presented.
    if (keepPresented_) {
        if (s.presented.width != pixels.width || s.presented.height != pixels.height) return false;
        MovePixelRects(s.presented, moved, dx, dy);
    }
    return true;
}

// Returns the smallest box around all pixels that differ from the kept copy, empty when none do or
// nothing was presented. If the copy has another size, the two cannot be compared and the whole
// surface counts.
Rect HeadlessBackend::unpresentedPixels(SurfaceId id) const {
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || !it->second.pixels) return Rect{};
    const Surface& now = *it->second.pixels;
    const Surface& sent = it->second.presented;
    if (now.width != sent.width || now.height != sent.height) return now.bounds();
    Rect box;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x)
            if (now.at(x, y) != sent.at(x, y)) {
                // Right and bottom are exclusive, hence the + 1. Differences at (3, 2) and (7, 5)
                // give {3, 2, 8, 6}.
                Rect p{x, y, x + 1, y + 1};
                box = box.empty() ? p
                                  : Rect{std::min(box.left, x), std::min(box.top, y),
                                         std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            }
    return box;
}

// The pointer leads into surfaces_, so it must not be used after destroySurface() for the same id.
const HeadlessBackend::SurfaceState* HeadlessBackend::surfaceState(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

// Lists the surfaces from bottom to top, hidden ones included.
std::vector<SurfaceId> HeadlessBackend::stackingOrder() const {
    std::vector<SurfaceId> out;
    for (const Layer& l : layers_)
        if (l.ours) out.push_back(SurfaceId(l.id));
    return out;
}

// ---- The screen ------------------------------------------------------------------

Surface HeadlessBackend::composeNative() const {
    // Builds the screen in device pixel values, painting from the desktop up through layers_, so
    // later layers cover earlier ones. The overlay is left out; screenRgb() adds it.
    Surface scr(info_.width, info_.height, cfg_.bpp);
    // Desktop and foreign pixels are RGB: convert each distinct colour once.
    std::unordered_map<uint32_t, uint32_t> cache;
    auto native = [&](uint32_t rgb) {
        // Above 8 bits a pixel value is the packed colour itself, so only the unused top byte is
        // cleared.
        if (cfg_.bpp > 8) return rgb & 0xFFFFFFu;
        auto it = cache.find(rgb);
        if (it != cache.end()) return it->second;
        uint32_t px = rgbToPixel(UnpackRgb(rgb));
        cache.emplace(rgb, px);
        return px;
    };
    // The desktop picture is tiled from the top left corner, and a divisor of zero must not reach
    // the % below.
    int dw = std::max(1, desktop_.width), dh = std::max(1, desktop_.height);
    for (int y = 0; y < scr.height; ++y)
        for (int x = 0; x < scr.width; ++x)
            scr.at(x, y) = native(desktop_.at(x % dw, y % dh));
    for (const Layer& l : layers_) {
        if (l.ours) {
            auto it = surfaces_.find(SurfaceId(l.id));
            if (it == surfaces_.end() || !it->second.visible) continue;
            const SurfaceState& s = it->second;
            static const Surface kNothingYet;
            const Surface& px = s.pixels ? *s.pixels : kNothingYet; // black till presented
            Rect r = s.desc.rect.intersect(scr.bounds());
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    // Position within the surface, which may start off screen: with the left edge
                    // at -20, screen column 0 shows surface column 20.
                    int sx = x - s.desc.rect.left, sy = y - s.desc.rect.top;
                    // An empty shape means the full rectangle. Otherwise a pixel outside every
                    // shape rectangle is skipped, so whatever lies beneath stays visible.
                    if (!s.shape.empty() &&
                        std::none_of(s.shape.begin(), s.shape.end(),
                                     [&](const Rect& k) { return k.contains(sx, sy); }))
                        continue;
                    // Our surfaces already hold device pixels and are copied without conversion.
                    // Where the rectangle is larger than the presented picture, the pixel is 0.
                    scr.at(x, y) = px.inside(sx, sy) ? px.at(sx, sy) : 0;
                }
        } else {
            auto it = foreign_.find(l.id);
            if (it == foreign_.end()) continue;
            const Foreign& f = it->second;
            Rect r = f.outer.intersect(scr.bounds());
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) {
                    int sx = x - f.outer.left, sy = y - f.outer.top;
                    // Foreign pictures are RGB and need converting. Parts of the outer rectangle
                    // that the picture does not reach are painted mid grey.
                    scr.at(x, y) = native(f.rgb.inside(sx, sy) ? f.rgb.at(sx, sy) : 0x808080u);
                }
        }
    }
    return scr;
}

bool HeadlessBackend::readScreen(const Rect& rect, Surface& out) {
    // Failed attempts count as well. A failure leaves out untouched.
    ++screenReads_;
    if (!readFailure_.empty()) return false;
    int w = std::max(0, rect.width()), h = std::max(0, rect.height());
    // out has the size asked for, even if the rectangle reaches past the screen; the parts outside
    // stay 0. A negative width or height counts as 0.
    out = Surface(w, h, cfg_.bpp, 0);
    Surface scr = composeNative();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (scr.inside(rect.left + x, rect.top + y))
                out.at(x, y) = scr.at(rect.left + x, rect.top + y);
    return true;
}

Surface HeadlessBackend::screenRgb() const {
    Surface scr = composeNative();
    // The overlay band: each pixel inside an odd number of rectangles is inverted.
    if (!overlay_.empty()) {
        // Inversion flips the bits of the device pixel, not of its colour, so the mask covers the
        // pixel's depth. At 8 bits, index 0 becomes 255, which is black to white in the starting
        // palette.
        uint32_t mask = cfg_.bpp == 1 ? 1u : cfg_.bpp == 4 ? 15u : cfg_.bpp == 8 ? 255u : 0xFFFFFFu;
        for (int y = 0; y < scr.height; ++y)
            for (int x = 0; x < scr.width; ++x) {
                int n = 0;
                for (const Rect& r : overlay_)
                    n += r.contains(x, y) ? 1 : 0;
                // Inverting twice restores the pixel, so overlapping rectangles cancel out: in two
                // of them n is 2 and nothing changes, in three it is inverted.
                if (n & 1) scr.at(x, y) ^= mask;
            }
    }
    Surface out(scr.width, scr.height, 24);
    for (size_t i = 0; i < scr.pixels.size(); ++i)
        out.pixels[i] = PackRgb(pixelToRgb(scr.pixels[i]));
    return out;
}

void HeadlessBackend::setOverlay(const std::vector<Rect>& inverted) {
    overlay_ = inverted;
}

void HeadlessBackend::setDesktop(const Surface& rgb) {
    // An empty picture is ignored and the previous desktop stays.
    if (rgb.width > 0 && rgb.height > 0) desktop_ = rgb;
}

ForeignId HeadlessBackend::addForeign(const Rect& outer, const Rect& client, const Surface& rgb,
                                      const std::string& title) {
    ForeignId id = nextForeign_++;
    foreign_[id] = Foreign{outer, client, rgb, title};
    raiseLayer(false, id);
    return id;
}

void HeadlessBackend::removeForeign(ForeignId id) {
    foreign_.erase(id);
    dropLayer(false, id);
}

// ---- Cursors ------------------------------------------------------------------

CursorId HeadlessBackend::standardCursor(StdCursor shape) {
    return CursorId(shape);
}

CursorId HeadlessBackend::defineCursor(const CursorImage& image) {
    cursors_.push_back(image);
    // Custom ids start at 101, the size after the first push, because standardCursor() uses the
    // plain enum values as ids. The image for an id is therefore at index id - 101.
    return CursorId(100 + cursors_.size());
}

// ---- Windows of other programs ------------------------------------------------

void HeadlessBackend::hitTest(Point p, SurfaceId& ours, ForeignId& foreign) {
    ours = 0;
    foreign = 0;
    // Searches from the top of the stack down and stops at the first hit, so at most one result is
    // set. Hidden surfaces let the point through to what is below; over the bare desktop both
    // results stay 0.
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
        if (it->ours) {
            auto s = surfaces_.find(SurfaceId(it->id));
            if (s != surfaces_.end() && s->second.visible &&
                s->second.desc.rect.contains(p.x, p.y)) {
                ours = SurfaceId(it->id);
                return;
            }
        } else {
            auto f = foreign_.find(it->id);
            if (f != foreign_.end() && f->second.outer.contains(p.x, p.y)) {
                foreign = it->id;
                return;
            }
        }
    }
}

bool HeadlessBackend::foreignInfo(ForeignId id, ForeignInfo& info) {
    auto it = foreign_.find(id);
    if (it == foreign_.end()) return false;
    info.outer = it->second.outer;
    info.client = it->second.client;
    info.title = it->second.title;
    return true;
}

bool HeadlessBackend::raiseForeign(ForeignId id) {
    if (!foreign_.count(id)) return false;
    raiseLayer(false, id);
    return true;
}

// ---- The clipboard of other programs ------------------------------------------

void HeadlessBackend::clipboardOwn(const std::vector<uint16_t>& formats) {
    offered_ = formats;
    owned_ = true;
    foreignClip_.clear();
}

void HeadlessBackend::clipboardDisown() {
    owned_ = false;
    offered_.clear();
}

void HeadlessBackend::clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) {
    // Kept until answerFor() asks for it; a second answer to the same request replaces the first.
    answers_[requestId] = data;
}

std::vector<uint16_t> HeadlessBackend::clipboardForeignFormats() {
    std::vector<uint16_t> out;
    if (owned_) return out;
    for (auto& [f, d] : foreignClip_)
        out.push_back(f);
    return out;
}

bool HeadlessBackend::clipboardFetch(uint16_t format, std::vector<uint8_t>& data) {
    if (owned_) return false;
    auto it = foreignClip_.find(format);
    if (it == foreignClip_.end()) return false;
    if (it->second.empty()) {
        // Offered and never delivered: its clipboard counts as empty from now on,
        // as the X11 backend counts an owner that does not deliver.
        foreignClip_.clear();
        return false;
    }
    data = it->second;
    return true;
}

// Acts as another program taking the clipboard. A format with empty data stands for one that is
// offered but never delivered, which clipboardFetch() handles.
void HeadlessBackend::setForeignClipboard(const std::map<uint16_t, std::vector<uint8_t>>& data) {
    bool wasOwned = owned_;
    foreignClip_ = data;
    owned_ = false;
    offered_.clear();
    Event lost, changed;
    lost.type = EventType::ClipboardLost;
    changed.type = EventType::ClipboardChanged;
    // The loss is reported only if the platform owned the clipboard, and it is queued ahead of the
    // change so that it is seen first.
    if (wasOwned) queueEvent(lost);
    queueEvent(changed);
}

// ---- files dropped by pretend other programs ----

void HeadlessBackend::setSurfaceAcceptsDrops(SurfaceId id, bool accepts) {
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.desc.acceptsDrops = accepts;
}

bool HeadlessBackend::surfaceAcceptsDrops(SurfaceId id) const {
    auto it = surfaces_.find(id);
    return it != surfaces_.end() && it->second.desc.acceptsDrops;
}

void HeadlessBackend::dropFinished(uint32_t requestId, bool taken) {
    dropAnswers_[requestId] = taken;
}

int HeadlessBackend::dropAnswer(uint32_t requestId) const {
    auto it = dropAnswers_.find(requestId);
    // Three results: -1 while no answer has arrived, 1 for files taken, 0 for files refused.
    return it == dropAnswers_.end() ? -1 : it->second ? 1 : 0;
}

bool HeadlessBackend::dragOver(Point pos) const {
    SurfaceId ours = 0;
    ForeignId foreign = 0;
    // hitTest() is not const but writes only to its two output arguments, so the cast changes
    // nothing in this object.
    const_cast<HeadlessBackend*>(this)->hitTest(pos, ours, foreign);
    return ours && surfaceAcceptsDrops(ours) && dropWanted(ours, pos);
}

// Queues the drop and returns the id under which dropAnswer() will find the result. Clipboard
// requests draw from the same counter, so the two kinds never share a number in flight.
uint32_t HeadlessBackend::dropFiles(Point pos, const std::vector<std::string>& paths) {
    uint32_t id = nextRequest_++;
    Event ev;
    ev.type = EventType::Drop;
    ForeignId foreign = 0;
    // The target is fixed now, with the stacking at the time of the drop. Over a foreign window or
    // the desktop the surface is 0, and the event is queued all the same.
    hitTest(pos, ev.surface, foreign);
    ev.pos = pos;
    ev.paths = paths;
    ev.requestId = id;
    queueEvent(ev);
    return id;
}

uint32_t HeadlessBackend::requestClipboard(uint16_t format) {
    uint32_t id = nextRequest_++;
    Event ev;
    ev.type = EventType::ClipboardRequest;
    ev.format = format;
    ev.requestId = id;
    queueEvent(ev);
    return id;
}

// True means that an answer arrived, even one with no data.
bool HeadlessBackend::answerFor(uint32_t requestId, std::vector<uint8_t>& data) const {
    auto it = answers_.find(requestId);
    if (it == answers_.end()) return false;
    data = it->second;
    return true;
}

void HeadlessBackend::takeClipboard() {
    // An empty map ends the platform's ownership and leaves nothing on offer.
    setForeignClipboard({});
}

// ---- Events ------------------------------------------------------------------

void HeadlessBackend::queueEvent(Event ev) {
    // Time 0 means not set and is replaced by the virtual clock; a script can give any other time
    // itself.
    if (ev.time == 0) ev.time = clock_;
    events_.push_back(ev);
}

void HeadlessBackend::moveSurfaceByOthers(SurfaceId id, const Rect& rect) {
    if (!surfaces_.count(id)) return;
    // The rectangle changes at once, while the event waits its turn in the queue, so the surface
    // may already have moved on when the event is read.
    setSurfaceRect(id, rect);
    Event ev;
    ev.type = EventType::SurfaceMoved;
    ev.surface = id;
    ev.rect = rect;
    queueEvent(ev);
}

bool HeadlessBackend::pollEvent(Event& ev) {
    if (events_.empty()) return false;
    ev = events_.front();
    events_.pop_front();
    switch (ev.type) {
    case EventType::MouseMove:
    case EventType::ButtonDown:
    case EventType::ButtonUp:
    case EventType::Drop: pointer_ = ev.pos; break; // a drag ends where the pointer is
    // Events without a position of their own get the last pointer position, replacing whatever pos
    // they were queued with.
    default: ev.pos = pointer_; break;
    }
    // Mouse events queued without a surface get their target on delivery, by the windows as they
    // stand then. A surface named by the script is kept, and 0 remains if a foreign window or the
    // desktop is hit.
    if (ev.surface == 0 && (ev.type == EventType::MouseMove || ev.type == EventType::ButtonDown ||
                            ev.type == EventType::ButtonUp)) {
        ForeignId f = 0;
        hitTest(ev.pos, ev.surface, f);
    }
    return true;
}

// Never sleeps: with an empty queue it runs the idle hook once, which may queue input or do
// nothing. Callers must be ready for pollEvent() to return false afterwards.
void HeadlessBackend::waitEvent() {
    if (!events_.empty()) return;
    if (idle_) idle_();
}

} // namespace vst::display
