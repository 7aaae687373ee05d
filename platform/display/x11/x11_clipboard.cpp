// The X11 backend's clipboard bridge: while the platform's clipboard holds our
// data we own the CLIPBOARD selection and offer image/bmp and image/png, asking
// the platform for the packed DIB (ClipboardRequest) only when another program
// wants it, and sending large data in INCR pieces. The other way, an image/bmp
// or image/png of another program becomes a packed DIB.
#include "display/x11/x11_internal.h"
#include "gdi/dib/dibcodec.h"
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <png.h>
#include <sys/select.h>

namespace vst::display::x11 {

namespace {

constexpr uint16_t kCfDib = 8;
constexpr auto kFetchTimeout = std::chrono::milliseconds(2000);

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

} // namespace

// ---- DIB <-> image files ----

// A bitmap file of a packed DIB: the 14-byte file header in front. Empty if the
// DIB's header cannot be read.
std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib) {
    dib::DibInfo info;
    if (!dib::ParseHeader(dib.data(), dib.size(), false, info)) return {};
    std::vector<uint8_t> out;
    out.reserve(dib.size() + 14);
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(dib.size() + 14));
    Put32(out, 0);
    Put32(out, 14 + info.headerSize + info.tableBytes);
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// The packed DIB of a bitmap file (its file header removed); empty if it is none.
std::vector<uint8_t> BmpFileToDib(const std::vector<uint8_t>& file) {
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return {};
    std::vector<uint8_t> dib(file.begin() + 14, file.end());
    dib::DibInfo info;
    if (!dib::ParseHeader(dib.data(), dib.size(), false, info)) return {};
    // A file whose bits do not follow the table directly: close the gap.
    uint32_t off = Le32(&file[10]);
    size_t packed = 14 + info.headerSize + info.tableBytes;
    if (off > packed && off <= file.size()) {
        std::vector<uint8_t> fixed(file.begin() + 14, file.begin() + ptrdiff_t(packed));
        fixed.insert(fixed.end(), file.begin() + off, file.end());
        return fixed;
    }
    return dib;
}

namespace {

// libpng reports through these: quietly back to the caller's setjmp.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngWriter {
    std::vector<uint8_t>* out;
    static void Write(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        self->out->insert(self->out->end(), data, data + n);
    }
    static void Flush(png_structp) {}
};

struct PngReader {
    const std::vector<uint8_t>* in;
    size_t at = 0;
    static void Read(png_structp png, png_bytep data, png_size_t n) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (self->at + n > self->in->size()) png_error(png, "short");
        std::memcpy(data, self->in->data() + self->at, n);
        self->at += n;
    }
};

// Tells a requestor that its selection request is answered: the data is in
// `property`, or None for a refusal.
void SendSelectionNotify(Display* dpy, Window requestor, Atom selection, Atom target, Atom property,
                         Time time) {
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = requestor;
    e.xselection.selection = selection;
    e.xselection.target = target;
    e.xselection.property = property;
    e.xselection.time = time;
    XSendEvent(dpy, requestor, False, NoEventMask, &e);
}

} // namespace

// A PNG of a packed DIB (RGB, 8 bits a channel); empty if it cannot be decoded.
std::vector<uint8_t> DibToPng(const std::vector<uint8_t>& dibBlock) {
    dib::DibInfo info;
    if (!dib::ParseHeader(dibBlock.data(), dibBlock.size(), false, info)) return {};
    size_t bitsAt = size_t(info.headerSize) + info.tableBytes;
    if (bitsAt > dibBlock.size()) return {};
    dib::Decoded img;
    if (!dib::Decode(info, dibBlock.data() + bitsAt, dibBlock.size() - bitsAt, img)) return {};
    std::vector<uint8_t> rgb(size_t(img.width) * size_t(img.height) * 3);
    for (size_t i = 0; i < size_t(img.width) * size_t(img.height); ++i) {
        uint32_t c = 0;
        if (img.indexed) {
            uint8_t k = img.index[i];
            if (k < info.colors.size()) c = PackRgb(info.colors[k]);
        } else {
            c = img.rgb[i];
        }
        rgb[i * 3] = uint8_t(c >> 16);
        rgb[i * 3 + 1] = uint8_t(c >> 8);
        rgb[i * 3 + 2] = uint8_t(c);
    }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    PngWriter writer{&out};
    std::vector<png_bytep> rows(size_t(img.height));
    for (int y = 0; y < img.height; ++y)
        rows[size_t(y)] = &rgb[size_t(y) * size_t(img.width) * 3];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        return {};
    }
    png_set_write_fn(png, &writer, PngWriter::Write, PngWriter::Flush);
    png_set_IHDR(png, pi, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, pi);
    png_write_image(png, rows.data());
    png_write_end(png, pi);
    png_destroy_write_struct(&png, &pi);
    return out;
}

// A 24-bit packed DIB of a PNG (alpha dropped over white); empty if it is none.
std::vector<uint8_t> PngToDib(const std::vector<uint8_t>& file) {
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8)) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop pi = png ? png_create_info_struct(png) : nullptr;
    if (!pi) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    PngReader reader{&file};
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> dibOut;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pi, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, PngReader::Read);
    png_set_user_limits(png, 30000, 30000);
    png_read_info(png, pi);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, pi);
    png_uint_32 w = png_get_image_width(png, pi), h = png_get_image_height(png, pi);
    if (w == 0 || h == 0 || uint64_t(w) * h > (uint64_t(1) << 28)) png_error(png, "size");
    pixels.resize(size_t(w) * size_t(h) * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = &pixels[size_t(y) * size_t(w) * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pi, nullptr);

    size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    Put32(dibOut, 40);
    Put32(dibOut, w);
    Put32(dibOut, h);
    Put16(dibOut, 1);
    Put16(dibOut, 24);
    Put32(dibOut, 0);
    Put32(dibOut, uint32_t(stride * h));
    Put32(dibOut, 2835);
    Put32(dibOut, 2835);
    Put32(dibOut, 0);
    Put32(dibOut, 0);
    dibOut.resize(40 + stride * h, 0);
    for (png_uint_32 y = 0; y < h; ++y) {
        const uint8_t* src = &pixels[size_t(y) * size_t(w) * 4];
        uint8_t* dst = &dibOut[40 + size_t(h - 1 - y) * stride]; // bottom-up
        for (png_uint_32 x = 0; x < w; ++x) {
            unsigned a = src[x * 4 + 3];
            for (int c = 0; c < 3; ++c) {
                unsigned v = (src[x * 4 + c] * a + 255 * (255 - a) + 127) / 255;
                dst[x * 3 + 2 - c] = uint8_t(v); // B, G, R
            }
        }
    }
    return dibOut;
}

// ---- the selection ----

void X11Backend::clipboardInit() {
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    clip_.win = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                              CWEventMask, &a);
    XStoreName(dpy_, clip_.win, "vistrel clipboard");
    // Told of every change of the CLIPBOARD's owner, so that copies fetched from
    // another program's clipboard are dropped when it changes.
    int error = 0;
    if (XFixesQueryExtension(dpy_, &clip_.fixesEvent, &error)) {
        XFixesSelectSelectionInput(dpy_, root_, atoms_->clipboard,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        clip_.fixes = true;
    }
}

bool X11Backend::clipboardOwnerEvent(const XEvent& xe) {
    if (!clip_.fixes || xe.type != clip_.fixesEvent + XFixesSelectionNotify) return false;
    const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(xe);
    if (n.selection == atoms_->clipboard && n.owner != clip_.win) {
        Event ev;
        ev.type = EventType::ClipboardChanged;
        ev.time = uint32_t(n.timestamp);
        queue_.push_back(ev);
    }
    return true;
}

void X11Backend::clipboardOwn(const std::vector<uint16_t>& formats) {
    // A fresh server time: the time of our last input may be older than the current
    // owner's, and the server ignores an owner change that comes from the past.
    Atom stamp = XInternAtom(dpy_, "VST_TIMESTAMP", False);
    XChangeProperty(dpy_, clip_.win, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    do {
        XWindowEvent(dpy_, clip_.win, PropertyChangeMask, &e);
    } while (e.xproperty.atom != stamp);
    Time t = e.xproperty.time;
    XSetSelectionOwner(dpy_, atoms_->clipboard, clip_.win, t);
    clip_.owning = XGetSelectionOwner(dpy_, atoms_->clipboard) == clip_.win;
    clip_.since = t;
    clip_.formats = formats;
    clip_.dib.clear();
    clip_.haveDib = false;
    for (auto& [id, w] : clip_.waiting)
        refuse(w);
    clip_.waiting.clear();
}

void X11Backend::clipboardDisown() {
    if (clip_.owning && XGetSelectionOwner(dpy_, atoms_->clipboard) == clip_.win)
        XSetSelectionOwner(dpy_, atoms_->clipboard, None, clip_.since);
    clip_.owning = false;
    clip_.formats.clear();
    clip_.dib.clear();
    clip_.haveDib = false;
    for (auto& [id, w] : clip_.waiting)
        refuse(w);
    clip_.waiting.clear();
    XFlush(dpy_);
}

void X11Backend::clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) {
    if (!data.empty()) {
        clip_.dib = data;
        clip_.haveDib = true;
    }
    if (!clip_.waiting.count(requestId)) return;
    // Everyone who asked for the data meanwhile waits for this one answer.
    auto all = std::move(clip_.waiting);
    clip_.waiting.clear();
    for (auto& [id, w] : all)
        answerWaiting(w, w.target);
    XFlush(dpy_);
}

void X11Backend::refuse(const Waiting& w) {
    ErrorTrap trap(dpy_);
    SendSelectionNotify(dpy_, w.requestor, atoms_->clipboard, w.target, None, w.time);
}

bool X11Backend::sendData(const Waiting& w, Atom type, std::vector<uint8_t> data) {
    ErrorTrap trap(dpy_);
    size_t limit = std::max<long>(XExtendedMaxRequestSize(dpy_), XMaxRequestSize(dpy_)) * 4 - 1024;
    limit = std::min<size_t>(limit, 256 * 1024);
    if (data.size() > limit) {
        // INCR: announce the size, then one piece each time the requestor deletes the last.
        XSelectInput(dpy_, w.requestor, PropertyChangeMask);
        long size = long(data.size());
        XChangeProperty(dpy_, w.requestor, w.property, atoms_->incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        Transfer t;
        t.requestor = w.requestor;
        t.property = w.property;
        t.type = type;
        t.data = std::move(data);
        clip_.transfers.push_back(std::move(t));
    } else {
        XChangeProperty(dpy_, w.requestor, w.property, type, 8, PropModeReplace, data.data(),
                        int(data.size()));
    }
    SendSelectionNotify(dpy_, w.requestor, atoms_->clipboard, w.target, w.property, w.time);
    return !trap.failed();
}

void X11Backend::answerWaiting(const Waiting& w, Atom target) {
    if (!clip_.haveDib) return refuse(w);
    std::vector<uint8_t> data =
        target == atoms_->imagePng ? DibToPng(clip_.dib) : DibToBmpFile(clip_.dib);
    if (data.empty()) return refuse(w);
    sendData(w, target, std::move(data));
}

void X11Backend::serveRequest(const XSelectionRequestEvent& rq) {
    Waiting w;
    w.requestor = rq.requestor;
    w.property = rq.property != None ? rq.property : rq.target; // old clients give none
    w.target = rq.target;
    w.time = rq.time;
    bool dib = std::find(clip_.formats.begin(), clip_.formats.end(), kCfDib) != clip_.formats.end();
    if (!clip_.owning || rq.selection != atoms_->clipboard || rq.owner != clip_.win ||
        (rq.time != CurrentTime && rq.time < clip_.since))
        return refuse(w);
    if (rq.target == atoms_->targets) {
        std::vector<Atom> targets{atoms_->targets, atoms_->timestamp};
        if (dib) {
            targets.push_back(atoms_->imageBmp);
            targets.push_back(atoms_->imagePng);
        }
        ErrorTrap trap(dpy_);
        XChangeProperty(dpy_, w.requestor, w.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
        SendSelectionNotify(dpy_, w.requestor, rq.selection, rq.target, w.property, rq.time);
        return;
    }
    if (rq.target == atoms_->timestamp) {
        long t = long(clip_.since);
        ErrorTrap trap(dpy_);
        XChangeProperty(dpy_, w.requestor, w.property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
        SendSelectionNotify(dpy_, w.requestor, rq.selection, rq.target, w.property, rq.time);
        return;
    }
    if (!dib || (rq.target != atoms_->imageBmp && rq.target != atoms_->imagePng)) return refuse(w);
    if (clip_.haveDib) return answerWaiting(w, rq.target);
    // Ask the platform to render; the answer comes through clipboardAnswer.
    bool asked = !clip_.waiting.empty();
    uint32_t id = clip_.nextRequest++;
    clip_.waiting.emplace(id, w);
    if (asked) return;
    Event ev;
    ev.type = EventType::ClipboardRequest;
    ev.format = kCfDib;
    ev.requestId = id;
    ev.time = uint32_t(rq.time);
    queue_.push_back(ev);
}

void X11Backend::clipboardEvent(const XEvent& xe) {
    switch (xe.type) {
    case SelectionRequest: serveRequest(xe.xselectionrequest); break;
    case SelectionClear:
        if (xe.xselectionclear.selection == atoms_->clipboard && clip_.owning) {
            clip_.owning = false;
            clip_.haveDib = false;
            clip_.dib.clear();
            for (auto& [id, w] : clip_.waiting)
                refuse(w);
            clip_.waiting.clear();
            Event ev;
            ev.type = EventType::ClipboardLost;
            ev.time = uint32_t(xe.xselectionclear.time);
            queue_.push_back(ev);
        }
        break;
    case PropertyNotify: {
        const XPropertyEvent& pe = xe.xproperty;
        if (pe.state != PropertyDelete) break;
        for (auto it = clip_.transfers.begin(); it != clip_.transfers.end(); ++it) {
            if (it->requestor != pe.window || it->property != pe.atom) continue;
            ErrorTrap trap(dpy_);
            size_t piece = std::min<size_t>(64 * 1024, it->data.size() - it->offset);
            XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                            it->data.data() + it->offset, int(piece));
            it->offset += piece;
            bool done = piece == 0 || trap.failed(); // the empty piece ends the transfer
            if (done) {
                XSelectInput(dpy_, it->requestor, NoEventMask);
                clip_.transfers.erase(it);
            }
            break;
        }
        break;
    }
    default: break;
    }
}

// ---- other programs' clipboard ----

bool X11Backend::fetchTarget(Atom target, std::vector<uint8_t>& data) {
    data.clear();
    XDeleteProperty(dpy_, clip_.win, atoms_->property);
    XConvertSelection(dpy_, atoms_->clipboard, target, atoms_->property, clip_.win, CurrentTime);
    XFlush(dpy_);
    auto waitFor = [this](int type, XEvent& out) {
        auto end = std::chrono::steady_clock::now() + kFetchTimeout;
        while (true) {
            if (XCheckTypedWindowEvent(dpy_, clip_.win, type, &out)) {
                if (type != PropertyNotify || (out.xproperty.atom == atoms_->property &&
                                               out.xproperty.state == PropertyNewValue))
                    return true;
                continue;
            }
            auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            timeval tv{long(us / 1000000), long(us % 1000000)};
            int fd = ConnectionNumber(dpy_);
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fd, &set);
            select(fd + 1, &set, nullptr, nullptr, &tv);
            XEventsQueued(dpy_, QueuedAfterReading);
        }
    };
    auto readProperty = [this](Atom& type, std::vector<uint8_t>& out) {
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* bytes = nullptr;
        out.clear();
        if (XGetWindowProperty(dpy_, clip_.win, atoms_->property, 0, 0x7fffffff, True,
                               AnyPropertyType, &type, &format, &n, &after, &bytes) != Success)
            return false;
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (bytes) out.assign(bytes, bytes + n * unit);
        if (bytes) XFree(bytes);
        return true;
    };
    XEvent e;
    if (!waitFor(SelectionNotify, e) || e.xselection.property == None) return false;
    Atom type = None;
    std::vector<uint8_t> chunk;
    if (!readProperty(type, chunk)) return false;
    if (type != atoms_->incr) {
        data = std::move(chunk);
        return true;
    }
    // INCR: the owner writes piece after piece; each read (and delete) asks for the next.
    while (true) {
        if (!waitFor(PropertyNotify, e)) return false;
        if (!readProperty(type, chunk)) return false;
        if (type == None) continue;     // a notice from before this piece: nothing there yet
        if (chunk.empty()) return true; // the empty piece ends the transfer
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
}

std::vector<uint16_t> X11Backend::clipboardForeignFormats() {
    Window owner = XGetSelectionOwner(dpy_, atoms_->clipboard);
    if (owner == None || owner == clip_.win) return {};
    std::vector<uint8_t> raw;
    if (!fetchTarget(atoms_->targets, raw)) return {};
    size_t n = raw.size() / sizeof(Atom);
    const Atom* targets = reinterpret_cast<const Atom*>(raw.data());
    Atom bmpX = XInternAtom(dpy_, "image/x-bmp", False);
    Atom bmpMs = XInternAtom(dpy_, "image/x-MS-bmp", False);
    for (size_t i = 0; i < n; ++i) {
        Atom t = targets[i];
        if (t == atoms_->imageBmp || t == atoms_->imagePng || t == bmpX || t == bmpMs)
            return {kCfDib};
    }
    return {};
}

bool X11Backend::clipboardFetch(uint16_t format, std::vector<uint8_t>& data) {
    data.clear();
    if (format != kCfDib) return false;
    Window owner = XGetSelectionOwner(dpy_, atoms_->clipboard);
    if (owner == None || owner == clip_.win) return false;
    std::vector<uint8_t> file;
    for (const char* name : {"image/bmp", "image/x-bmp", "image/x-MS-bmp"}) {
        if (fetchTarget(XInternAtom(dpy_, name, False), file)) {
            data = BmpFileToDib(file);
            if (!data.empty()) return true;
        }
    }
    if (fetchTarget(atoms_->imagePng, file)) data = PngToDib(file);
    return !data.empty();
}

} // namespace vst::display::x11
