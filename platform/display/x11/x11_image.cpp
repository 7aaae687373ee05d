// The X11 backend's drawing ground: trapped X errors, pixels between our
// surfaces (0x00RRGGBB) and the visual's layout, and XImages in shared memory
// where the server has it.
#include "display/x11/x11_internal.h"
#include "core/parallel.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace vst::display::x11 {

namespace {

// X errors: recorded while a trap is set, reported on stderr otherwise; never fatal.
int gTrapDepth = 0;
// Shared by nested traps and cleared when the outermost one starts, so an error seen within an
// inner trap counts for the outer one as well.
bool gTrapped = false;
// A ReplyTrap's first request: its errors and those of later requests are its.
int gReplyTrapDepth = 0;
// Serial number of the first request made under the outermost ReplyTrap.
unsigned long gReplyTrapFrom = 0;

// Replaces Xlib's default handler, which ends the program; returning lets it go on. An open
// ErrorTrap takes the error before any ReplyTrap is considered.
int OnXError(Display* dpy, XErrorEvent* e) {
    if (gTrapDepth > 0) {
        gTrapped = true;
        return 0;
    }
    // Errors arrive late, so one from before the trap may turn up while it is open. With
    // gReplyTrapFrom = 500, serial 498 is still printed and 500 is swallowed.
    if (gReplyTrapDepth > 0 && e->serial >= gReplyTrapFrom) return 0;
    char text[160] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "vistrel: X error %s (request %d.%d)\n", text, e->request_code,
                 e->minor_code);
    return 0;
}

// Position of the mask's lowest set bit: 0xff00 gives 8. An empty mask gives 0, and testing for it
// keeps the loop from running forever.
int Shift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the set bits, which is the channel's width: 0xf800 gives 5 and 0x07e0 gives 6.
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

} // namespace

// ---- errors ----

void InstallErrorHandler() {
    // Xlib has one error handler for the whole process, so this covers every display connection in
    // it.
    XSetErrorHandler(OnXError);
}

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy), previous_(nullptr) {
    // Brings in the errors of earlier requests before the trap counts, so that they are reported
    // as usual and not blamed on the trapped code.
    XSync(dpy_, False);
    if (gTrapDepth++ == 0) gTrapped = false;
}

ErrorTrap::~ErrorTrap() {
    // Errors of the trapped requests must arrive while the depth still includes this trap, or they
    // would be printed.
    XSync(dpy_, False);
    --gTrapDepth;
}

// Requests without a reply fail silently until the server is asked, hence the sync. Each call
// therefore costs a round trip.
bool ErrorTrap::failed() {
    XSync(dpy_, False);
    return gTrapped;
}

// Needs no sync, since it notes the serial the next request will get. It suits calls that wait for
// a reply, whose errors arrive before they return; a nested trap keeps the outer one's start.
ReplyTrap::ReplyTrap(Display* dpy) {
    if (gReplyTrapDepth++ == 0) gReplyTrapFrom = NextRequest(dpy);
}

ReplyTrap::~ReplyTrap() {
    --gReplyTrapDepth;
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
    // Capped at 8 so that the shifts by 8 - bits in the conversions never go negative.
    pf.redBits = std::min(8, Bits(pf.redMask));
    pf.greenBits = std::min(8, Bits(pf.greenMask));
    pf.blueBits = std::min(8, Bits(pf.blueMask));
    return pf;
}

unsigned long PixelFormat::toPixel(uint32_t rgb) const {
    unsigned long r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    // The low bits of a narrow channel are dropped. With a 5-6-5 layout 0xff8040 becomes 31 << 11
    // | 32 << 5 | 8 = 0xfc08.
    return ((r >> (8 - redBits)) << redShift) | ((g >> (8 - greenBits)) << greenShift) |
           ((b >> (8 - blueBits)) << blueShift);
}

uint32_t PixelFormat::toRgb(unsigned long pixel) const {
    auto widen = [](unsigned long v, int bits) -> uint32_t {
        if (bits <= 0) return 0;
        uint32_t x = uint32_t(v) << (8 - bits);
        // Repeats the channel's bits downwards so that full intensity stays full: the 5-bit value
        // 31 starts as 0xf8 and becomes 0xff, and 16 becomes 0x84.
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
    // Neither X images nor memory segments can have size zero, so an empty image gets one pixel.
    width = std::max(1, width);
    height = std::max(1, height);
    if (useShm) {
        img_ = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &shmInfo_,
                               unsigned(width), unsigned(height));
        if (img_) {
            // Sized by the bytes_per_line Xlib chose, which may include padding at the end of a
            // row.
            shmInfo_.shmid = shmget(IPC_PRIVATE, size_t(img_->bytes_per_line) * size_t(height),
                                    IPC_CREAT | 0600);
            void* addr = shmInfo_.shmid >= 0 ? shmat(shmInfo_.shmid, nullptr, 0) : (void*)-1;
            if (addr != (void*)-1) {
                shmInfo_.shmaddr = img_->data = static_cast<char*>(addr);
                shmInfo_.readOnly = False;
                // XShmAttach has no reply, and a server on another machine cannot reach the
                // segment. The sync in failed() settles that here, while falling back to plain
                // memory is still possible.
                ErrorTrap trap(dpy);
                XShmAttach(dpy, &shmInfo_);
                shmAttached_ = !trap.failed();
            }
            // Done after the server has attached or refused. The memory then goes away with the
            // last detach, even if the program dies without cleaning up.
            if (shmInfo_.shmid >= 0) shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
            if (!shmAttached_) {
                if (addr != (void*)-1) shmdt(addr);
                // XDestroyImage would free the data pointer, and this memory did not come from
                // malloc.
                img_->data = nullptr;
                XDestroyImage(img_);
                img_ = nullptr;
            }
        }
    }
    if (!img_) {
        // Created without data first, because the buffer's size depends on the bytes_per_line that
        // Xlib works out.
        img_ = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                            unsigned(height), 32, 0);
        if (!img_) return;
        plain_.resize(size_t(img_->bytes_per_line) * size_t(height));
        img_->data = plain_.data();
    }
    // True when the image has the host's byte order, be it little or big endian, so that a
    // uint32_t can be copied whole.
    bool lsb = (img_->byte_order == LSBFirst) == HostLittleEndian();
    fastRgb_ = img_->bits_per_pixel == 32 && lsb && img_->red_mask == 0xff0000 &&
               img_->green_mask == 0xff00 && img_->blue_mask == 0xff;
}

Image::~Image() {
    if (!img_) return;
    // The server lets go of the segment first, then it is unmapped here. The data pointer is
    // cleared because the pixels belong to the segment or to plain_, not to XDestroyImage.
    orphan();
    if (shmAttached_) shmdt(shmInfo_.shmaddr);
    img_->data = nullptr;
    XDestroyImage(img_);
}

// Cuts the image off from its display and has to run while that is still open. A second call does
// nothing. fill and read work on without a display, but put and get need one.
void Image::orphan() {
    if (dpy_ && shmAttached_) {
        XShmDetach(dpy_, &shmInfo_);
        XSync(dpy_, False);
    }
    dpy_ = nullptr;
}

// Image and surface share coordinates here, so the rect is clipped to both.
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

// The corner of the clipped rect lands on (dx, dy) in dst: a rect starting at -5 is clipped to
// start at 0, and column 0 then goes to dx.
void Image::read(const Rect& rect, Surface& dst, int dx, int dy, const PixelFormat& pf) const {
    Rect r = ClipTo(rect, width(), height());
    if (r.empty()) return;
    // A whole screen is several megapixels: its rows go to a few threads.
    ForRowBands(r.height(), size_t(r.width()) * size_t(r.height()), [&](int first, int last) {
        // first and last count from r.top. Each source row has its own row in dst, so the bands
        // write to separate memory and need no lock.
        for (int y = r.top + first; y < r.top + last; ++y) {
            int ty = y - r.top + dy;
            if (ty < 0 || ty >= dst.height) continue;
            int x0 = r.left, x1 = r.right;
            // Columns that would fall left of dst are skipped: r.left = 10 and dx = -3 start at x
            // = 13, which lands on column 0. The next line does the same on the right, so
            // dst.width = 100 and dx = 20 leave room for 80 columns.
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
                    // Both halves of the mask are alike, so either byte order works, and memcpy
                    // spares us any alignment rule.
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
    });
}

void Image::put(Drawable d, GC gc, const Rect& rect) const {
    Rect r = ClipTo(rect, width(), height());
    if (r.empty()) return;
    if (shmAttached_) {
        XShmPutImage(dpy_, d, gc, img_, r.left, r.top, r.left, r.top, unsigned(r.width()),
                     unsigned(r.height()), False);
        XSync(dpy_, False); // the segment may be written again as soon as we return
    } else {
        // The pixels travel inside the request, so the image may be changed right afterwards
        // without a sync.
        XPutImage(dpy_, d, gc, img_, r.left, r.top, r.left, r.top, unsigned(r.width()),
                  unsigned(r.height()));
    }
}

// Fills the whole image from the drawable, starting at (x, y). An area reaching outside the
// drawable is an error on the server and gives false.
bool Image::get(Drawable d, int x, int y) {
    // Both requests have a reply, and an error comes in its place: the call's
    // result says it, without a sync of its own.
    ReplyTrap trap(dpy_);
    if (shmAttached_) return XShmGetImage(dpy_, d, img_, x, y, AllPlanes) != 0;
    return XGetSubImage(dpy_, d, x, y, unsigned(img_->width), unsigned(img_->height), AllPlanes,
                        ZPixmap, img_, 0, 0) != nullptr;
}
} // namespace vst::display::x11

// ---- backing pixels in shared memory ----

namespace vst::display::x11 {

ShmBacking::~ShmBacking() {
    // Lets the server go first. Blocks that were never given back are then unmapped too, so no
    // pixels in them may be used afterwards.
    close();
    for (auto& [addr, seg] : segments_)
        shmdt(seg->info.shmaddr);
}

// Returns null for zero bytes, without a display or when any step fails, and leaves no segment
// behind in that case. The caller then has to find its memory elsewhere.
void* ShmBacking::allocate(size_t bytes) {
    if (!dpy_ || bytes == 0) return nullptr;
    auto seg = std::make_unique<Segment>();
    seg->bytes = bytes;
    seg->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (seg->info.shmid < 0) return nullptr;
    void* addr = shmat(seg->info.shmid, nullptr, 0);
    bool attached = false;
    if (addr != (void*)-1) {
        seg->info.shmaddr = static_cast<char*>(addr);
        seg->info.readOnly = True; // the server only reads our backing
        ErrorTrap trap(dpy_);
        XShmAttach(dpy_, &seg->info);
        attached = !trap.failed();
    }
    // Gone from the system's list now: the segment lives while we or the server have it.
    shmctl(seg->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (addr != (void*)-1) shmdt(addr);
        return nullptr;
    }
    // Keyed by the address handed out, which is how deallocate and segmentOf find the segment
    // again.
    segments_.emplace(addr, std::move(seg));
    return addr;
}

// Returns false for memory that did not come from allocate, which the caller must then free in its
// own way.
bool ShmBacking::deallocate(void* p, size_t bytes) noexcept {
    (void)bytes;
    auto it = segments_.find(p);
    if (it == segments_.end()) return false;
    if (dpy_) {
        // A flush is enough: the server has a mapping of its own, which keeps the memory alive
        // until it handles the detach. After close() the server has already let go, and just the
        // local mapping remains.
        XShmDetach(dpy_, &it->second->info);
        XFlush(dpy_);
    }
    shmdt(it->second->info.shmaddr);
    segments_.erase(it);
    return true;
}

// Ends the server's use of the segments but keeps them mapped here, so surfaces living in them
// stay usable. From then on allocate returns null and put returns false.
void ShmBacking::close() {
    if (!dpy_) return;
    for (auto& [addr, seg] : segments_)
        XShmDetach(dpy_, &seg->info);
    XSync(dpy_, False);
    dpy_ = nullptr;
}

// Matches when the surface's pixels start exactly at a block we handed out and the block is big
// enough: 1920 by 1080 needs 8294400 bytes.
const ShmBacking::Segment* ShmBacking::segmentOf(const Surface& px) const {
    auto it = segments_.find(px.pixels.data());
    if (it == segments_.end() || px.width <= 0 || px.height <= 0) return nullptr;
    size_t need = size_t(px.width) * size_t(px.height) * 4;
    return it->second->bytes >= need ? it->second.get() : nullptr;
}

// False means nothing was drawn and the caller must use another way; an empty rect counts as done.
bool ShmBacking::put(Drawable d, GC gc, const Surface& px, const Rect& rect, bool wait) const {
    const Segment* seg = dpy_ ? segmentOf(px) : nullptr;
    if (!seg) return false;
    Rect r = ClipTo(rect, px.width, px.height);
    if (r.empty()) return true;
    // A header over the surface's rows as they are: a ZPixmap of 32 bits a pixel.
    XImage img{};
    img.width = px.width;
    img.height = px.height;
    img.format = ZPixmap;
    img.data = seg->info.shmaddr;
    img.byte_order = HostLittleEndian() ? LSBFirst : MSBFirst;
    img.bitmap_unit = 32;
    img.bitmap_bit_order = img.byte_order;
    img.bitmap_pad = 32;
    img.depth = depth_;
    img.bytes_per_line = px.width * 4;
    img.bits_per_pixel = 32;
    img.red_mask = visual_->red_mask;
    img.green_mask = visual_->green_mask;
    img.blue_mask = visual_->blue_mask;
    // XShmPutImage takes the segment from obdata and works out the offset of the pixels from
    // shmaddr, which is 0 here.
    img.obdata = reinterpret_cast<XPointer>(const_cast<XShmSegmentInfo*>(&seg->info));
    // Checks the fields set by hand and fills in the image's function pointers. No XDestroyImage
    // follows, as the header is on the stack and the pixels are the segment's.
    if (!XInitImage(&img)) return false;
    XShmPutImage(dpy_, d, gc, &img, r.left, r.top, r.left, r.top, unsigned(r.width()),
                 unsigned(r.height()), False);
    if (wait)
        XSync(dpy_, False); // the backing may be drawn into again as soon as we return
    else
        XFlush(dpy_); // the server reads it while the caller draws on
    return true;
}

} // namespace vst::display::x11
