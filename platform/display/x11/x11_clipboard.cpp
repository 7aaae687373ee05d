// The X11 backend's clipboard bridge: while the platform's clipboard holds our
// data we own the CLIPBOARD selection (through a SelectionServer) and ask the
// platform for the packed DIB (ClipboardRequest) only when another program
// wants it; at the end it goes to a clipboard manager or to our keeper. The
// other way, an image/png or image/bmp of another program becomes a packed DIB.
#include "display/x11/x11_internal.h"
#include "dibcodec/dibcodec.h"
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/select.h>

namespace vst::display::x11 {

namespace {

constexpr uint16_t kCfDib = 8;
constexpr auto kFetchTimeout = std::chrono::milliseconds(2000);
constexpr const char* kBmpTargets[] = {"image/bmp", "image/x-bmp", "image/x-MS-bmp"};

} // namespace

// ---- the selection ----

void X11Backend::clipboardInit() {
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    clip_.win = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                              CWEventMask, &a);
    XStoreName(dpy_, clip_.win, "vistrel clipboard");
    clip_.server = std::make_unique<SelectionServer>(dpy_, clip_.win, [this] {
        // Ask the platform to render; the answer comes through clipboardAnswer.
        Event ev;
        ev.type = EventType::ClipboardRequest;
        ev.format = kCfDib;
        ev.requestId = clip_.pending = clip_.nextRequest++;
        queue_.push_back(ev);
    });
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
    if (n.selection == atoms_->clipboard) clip_.foreignKnown = false;
    if (n.selection == atoms_->clipboard && n.owner != clip_.win) {
        Event ev;
        ev.type = EventType::ClipboardChanged;
        ev.time = uint32_t(n.timestamp);
        queue_.push_back(ev);
    }
    return true;
}

void X11Backend::clipboardOwn(const std::vector<uint16_t>& formats) {
    bool image = std::find(formats.begin(), formats.end(), kCfDib) != formats.end();
    clip_.pending = 0;
    clip_.server->own(image);
}

void X11Backend::clipboardDisown() {
    clip_.pending = 0;
    clip_.server->disown();
}

void X11Backend::clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) {
    if (requestId != clip_.pending) return;
    clip_.pending = 0;
    clip_.server->provide(data);
}

void X11Backend::clipboardPersist(const std::vector<uint8_t>& dib) {
    SelectionServer& server = *clip_.server;
    if (!server.owning() || !server.offersImage() || dib.empty()) return;
    server.provide(dib);
    if (server.saveToManager(std::chrono::milliseconds(3000))) return;
    StartClipboardKeeper(DisplayString(dpy_), dib);
}

void X11Backend::clipboardEvent(const XEvent& xe) {
    bool lost = false;
    if (!clip_.server->handle(xe, lost) || !lost) return;
    clip_.pending = 0;
    Event ev;
    ev.type = EventType::ClipboardLost;
    ev.time = uint32_t(xe.xselectionclear.time);
    queue_.push_back(ev);
}

// ---- other programs' clipboard ----

bool X11Backend::fetchTarget(Atom target, std::vector<uint8_t>& data) {
    data.clear();
    clip_.silent = false;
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
            if (left <= std::chrono::steady_clock::duration::zero()) {
                clip_.silent = true; // the owner did not answer in time
                return false;
            }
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
    // Asked often (every menu and every paste): the owner's answer is kept until
    // the server says the owner changed.
    if (clip_.fixes) {
        XEvent e;
        XEventsQueued(dpy_, QueuedAfterReading);
        while (XCheckTypedEvent(dpy_, clip_.fixesEvent + XFixesSelectionNotify, &e))
            clipboardOwnerEvent(e);
        if (clip_.foreignKnown && clip_.foreignOwner == owner) return clip_.foreign;
    }
    std::vector<uint16_t> found;
    std::vector<uint8_t> raw;
    if (fetchTarget(atoms_->targets, raw)) {
        size_t n = raw.size() / sizeof(Atom);
        const Atom* targets = reinterpret_cast<const Atom*>(raw.data());
        std::vector<Atom> images{atoms_->imagePng};
        for (const char* name : kBmpTargets)
            images.push_back(XInternAtom(dpy_, name, False));
        for (size_t i = 0; i < n && found.empty(); ++i)
            if (std::find(images.begin(), images.end(), targets[i]) != images.end())
                found.push_back(kCfDib);
    }
    clip_.foreignOwner = owner;
    clip_.foreign = found;
    clip_.foreignKnown = true;
    return found;
}

bool X11Backend::clipboardFetch(uint16_t format, std::vector<uint8_t>& data) {
    data.clear();
    if (format != kCfDib) return false;
    Window owner = XGetSelectionOwner(dpy_, atoms_->clipboard);
    if (owner == None || owner == clip_.win) return false;
    // PNG first: what most programs offer, and it keeps every pixel.
    std::vector<uint8_t> file;
    if (fetchTarget(atoms_->imagePng, file)) {
        data = PngToDib(file);
        if (!data.empty()) return true;
    }
    // An owner that let one request go unanswered is not asked again.
    for (const char* name : kBmpTargets) {
        if (clip_.silent) return false;
        if (fetchTarget(XInternAtom(dpy_, name, False), file)) {
            data = BmpFileToDib(file);
            if (!data.empty()) return true;
        }
    }
    return false;
}

} // namespace vst::display::x11
