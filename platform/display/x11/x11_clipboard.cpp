// The X11 backend's clipboard bridge: while the platform's clipboard holds our
// data we own the CLIPBOARD selection (through a SelectionServer) and ask the
// platform for the packed DIB (ClipboardRequest) only when another program
// wants it (and our text, CF_TEXT, likewise, as UTF-8 or ISO 8859-1); at the
// end the picture goes to a clipboard manager or to our keeper. The
// other way, an image/png or image/bmp of another program becomes a packed DIB,
// and its text (UTF8_STRING, STRING, TEXT, text/plain) CF_TEXT.
#include "display/x11/x11_internal.h"
#include "core/limits.h"
#include "display/x11/cliptext.h"
#include "dibcodec/dibcodec.h"
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/select.h>

namespace vst::display::x11 {

namespace {

constexpr uint16_t kCfText = 1;
constexpr uint16_t kCfDib = 8;
constexpr const char* kBmpTargets[] = {"image/bmp", "image/x-bmp", "image/x-MS-bmp"};

} // namespace

// ---- the selection ----

void X11Backend::clipboardInit() {
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    clip_.win = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                              CWEventMask, &a);
    XStoreName(dpy_, clip_.win, "vistrel clipboard");
    // Ask the platform to render; the answer comes through clipboardAnswer.
    auto ask = [this](uint16_t format, uint32_t& pending) {
        Event ev;
        ev.type = EventType::ClipboardRequest;
        ev.format = format;
        ev.requestId = pending = clip_.nextRequest++;
        queue_.push_back(ev);
    };
    clip_.server = std::make_unique<SelectionServer>(
        dpy_, clip_.win, [this, ask] { ask(kCfDib, clip_.pending); },
        [this, ask] { ask(kCfText, clip_.pendingText); });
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
    bool text = std::find(formats.begin(), formats.end(), kCfText) != formats.end();
    clip_.pending = clip_.pendingText = 0;
    clip_.server->own(image, text);
}

void X11Backend::clipboardDisown() {
    clip_.pending = clip_.pendingText = 0;
    clip_.server->disown();
}

void X11Backend::clipboardAnswer(uint32_t requestId, const std::vector<uint8_t>& data) {
    clipboardAnswerBytes(requestId, data.data(), data.size());
}

void X11Backend::clipboardAnswerBytes(uint32_t requestId, const uint8_t* data, size_t size) {
    if (requestId && requestId == clip_.pendingText) {
        clip_.pendingText = 0;
        clip_.server->provideText(std::vector<uint8_t>(data, data + size));
        return;
    }
    if (requestId != clip_.pending) return;
    clip_.pending = 0;
    clip_.server->provide(data, size);
}

void X11Backend::clipboardAnswerLent(uint32_t requestId, const uint8_t* data, size_t size) {
    if (!requestId || requestId == clip_.pendingText || requestId != clip_.pending)
        return clipboardAnswerBytes(requestId, data, size);
    clip_.pending = 0;
    clip_.server->provideLent(data, size);
}

void X11Backend::clipboardUnlend() {
    if (clip_.server) clip_.server->unlend();
}

void X11Backend::clipboardPersist(const std::vector<uint8_t>& dib) {
    SelectionServer& server = *clip_.server;
    if (!server.owning() || !server.offersImage() || dib.empty()) return;
    server.provide(dib);
    if (server.saveToManager(std::chrono::milliseconds(3000))) return;
    StartClipboardKeeper(DisplayString(dpy_), dib);
}

void X11Backend::clipboardEvent(const XEvent& xe) {
    if (xe.type == SelectionNotify && xdndSelectionNotify(xe.xselection)) return;
    bool lost = false;
    if (!clip_.server->handle(xe, lost) || !lost) return;
    clip_.pending = clip_.pendingText = 0;
    Event ev;
    ev.type = EventType::ClipboardLost;
    ev.time = uint32_t(xe.xselectionclear.time);
    queue_.push_back(ev);
}

// Drops the requestors of ours that stalled; the milliseconds until the next
// could have, or -1 when no transfer is under way.
int X11Backend::clipboardIdle() {
    if (!clip_.server) return -1;
    std::chrono::steady_clock::time_point next;
    if (!clip_.server->transferring(&next)) return -1;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  next - std::chrono::steady_clock::now())
                  .count();
    return int(std::clamp<long long>(ms + 1, 1, 60000));
}

// ---- other programs' clipboard ----

// A fetch whose transfer was dropped leaves the owner stuck before its next
// piece; the next fetch lands in another property, so that nothing the dropped
// owner still writes is read as the new answer.
void X11Backend::dropFetch() {
    clip_.silent = true;
    ++clip_.dropped;
    char name[32];
    std::snprintf(name, sizeof name, "VST_SELECTION_%u", clip_.dropped % 8);
    clip_.property = XInternAtom(dpy_, name, False);
}

// The owner's clipboard counts as empty until it changes.
void X11Backend::foreignEmpty(Window owner) {
    clip_.foreignOwner = owner;
    clip_.foreign.clear();
    clip_.foreignTargets.clear();
    clip_.foreignKnown = true;
}

// Fetches one target of the CLIPBOARD's owner: at most `limit` bytes (an INCR
// transfer also no more than it announced), each answer within the silence the
// owner is allowed (core/limits.h) and the whole `within` the given time.
// False, with nothing kept, past any of them or when memory runs out.
bool X11Backend::fetchTarget(Atom target, size_t limit, std::chrono::milliseconds within,
                             std::vector<uint8_t>& data, Atom* typeOut) {
    data.clear();
    if (typeOut) *typeOut = None;
    clip_.silent = false;
    if (!clip_.property) clip_.property = atoms_->property;
    const Atom prop = clip_.property;
    const auto deadline = std::chrono::steady_clock::now() + within;
    XDeleteProperty(dpy_, clip_.win, prop);
    XConvertSelection(dpy_, atoms_->clipboard, target, prop, clip_.win, CurrentTime);
    XFlush(dpy_);
    auto waitFor = [&](int type, XEvent& out) {
        auto end = std::min(deadline, std::chrono::steady_clock::now() + limits::kClipboardSilence);
        while (true) {
            if (XCheckTypedWindowEvent(dpy_, clip_.win, type, &out)) {
                if (type == SelectionNotify
                        ? out.xselection.target == target
                        : out.xproperty.atom == prop && out.xproperty.state == PropertyNewValue)
                    return true;
                continue; // an answer to an earlier fetch, or our own deletion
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
    // Reads (and deletes) the property, only when it holds at most `room` bytes;
    // type None when there is none (yet).
    auto readProperty = [&](size_t room, Atom& type, std::vector<uint8_t>& out) {
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* bytes = nullptr;
        out.clear();
        while (true) {
            // Its type and size first: another program can make a property of any size.
            if (XGetWindowProperty(dpy_, clip_.win, prop, 0, 0, False, AnyPropertyType, &type,
                                   &format, &n, &after, &bytes) != Success)
                return false;
            if (bytes) XFree(bytes);
            bytes = nullptr;
            if (type == None) return true;
            if (after > room) return false;
            if (XGetWindowProperty(dpy_, clip_.win, prop, 0, long((after + 3) / 4), True,
                                   AnyPropertyType, &type, &format, &n, &after, &bytes) != Success)
                return false;
            if (after == 0 && type != None) break;
            // It changed between the two looks (left in place when more remains):
            // look again.
            if (bytes) XFree(bytes);
            bytes = nullptr;
            if (std::chrono::steady_clock::now() >= deadline) return false;
        }
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        bool ok = true;
        try {
            if (bytes) out.assign(bytes, bytes + n * unit);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (bytes) XFree(bytes);
        return ok;
    };
    auto fail = [&] {
        dropFetch();
        data = std::vector<uint8_t>();
        return false;
    };
    XEvent e;
    if (!waitFor(SelectionNotify, e)) return fail();
    if (e.xselection.property == None) return false; // refused: nothing of that kind
    Atom type = None;
    std::vector<uint8_t> chunk;
    if (!readProperty(limit, type, chunk)) return fail();
    if (type != atoms_->incr) {
        data = std::move(chunk);
        if (typeOut) *typeOut = type;
        return true;
    }
    // INCR: the owner writes piece after piece; each read (and delete) asks for
    // the next. It announced its size: no more is taken.
    size_t announced =
        chunk.size() >= sizeof(long) ? size_t(*reinterpret_cast<long*>(chunk.data())) : 0;
    size_t cap = announced > 0 ? std::min(announced, limit) : limit;
    try {
        data.reserve(cap);
        while (true) {
            if (std::chrono::steady_clock::now() >= deadline || !waitFor(PropertyNotify, e))
                return fail();
            if (!readProperty(cap - data.size(), type, chunk)) return fail();
            if (type == None) continue; // a notice from before this piece: nothing there yet
            if (typeOut && *typeOut == None) *typeOut = type;
            if (chunk.empty()) return true; // the empty piece ends the transfer
            data.insert(data.end(), chunk.begin(), chunk.end());
        }
    } catch (const std::bad_alloc&) {
        return fail();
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
    std::vector<uint8_t> raw;
    std::vector<std::string> names; // the targets it lists that stand for a format
    std::vector<Atom> listed;
    if (fetchTarget(atoms_->targets, limits::kMaxFormatListBytes, limits::kFormatListFetch, raw)) {
        std::vector<std::pair<Atom, const char*>> known;
        for (const char* name : kImageTargets)
            known.emplace_back(XInternAtom(dpy_, name, False), name);
        for (const char* name : kTextTargets)
            known.emplace_back(XInternAtom(dpy_, name, False), name);
        size_t n = raw.size() / sizeof(Atom);
        const Atom* targets = reinterpret_cast<const Atom*>(raw.data());
        for (size_t i = 0; i < n; ++i)
            for (const auto& [atom, name] : known)
                if (targets[i] == atom &&
                    std::find(listed.begin(), listed.end(), atom) == listed.end()) {
                    listed.push_back(atom);
                    names.push_back(name);
                }
    }
    foreignEmpty(owner);
    clip_.foreign = FormatsOfTargets(names);
    clip_.foreignTargets = std::move(listed);
    return clip_.foreign;
}

// The owner's text, from the first of its text targets that gives some, as
// CF_TEXT. Each fetch has the deadline and the silence of a picture's and the
// text's own size limit.
bool X11Backend::fetchText(Window owner, std::vector<uint8_t>& data) {
    Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    for (const char* name : kTextTargets) {
        Atom target = XInternAtom(dpy_, name, False);
        if (std::find(clip_.foreignTargets.begin(), clip_.foreignTargets.end(), target) ==
            clip_.foreignTargets.end())
            continue;
        std::vector<uint8_t> bytes;
        Atom type = None;
        if (fetchTarget(target, limits::kMaxClipboardTextBytes, limits::kClipboardFetch, bytes,
                        &type)) {
            // The answer's type says its encoding where it names one (TEXT's does).
            TextEncoding enc = type == utf8        ? TextEncoding::Utf8
                               : type == XA_STRING ? TextEncoding::Latin1
                                                   : EncodingOfTarget(name);
            data = TextToCfText(bytes.data(), bytes.size(), enc);
            if (!data.empty()) return true;
        }
        if (clip_.silent) break; // an owner that let one request go is not asked again
    }
    data.clear();
    // No text could be had: an owner that fell silent has an empty clipboard
    // until it changes; one that only refused keeps its other formats.
    if (clip_.silent) {
        foreignEmpty(owner);
    } else {
        clip_.foreign.erase(std::remove(clip_.foreign.begin(), clip_.foreign.end(), kCfText),
                            clip_.foreign.end());
    }
    return false;
}

bool X11Backend::clipboardFetch(uint16_t format, std::vector<uint8_t>& data) {
    data.clear();
    bool ok = clipboardFetchInto(format, [&](size_t n) {
        data.assign(n, 0);
        return data.data();
    });
    if (!ok) data = std::vector<uint8_t>();
    return ok;
}

// The owner's picture decoded straight into the caller's block: at most the
// fetched file and the DIB at once. Text, which is small, is copied in.
bool X11Backend::clipboardFetchInto(uint16_t format, const BlockFn& block) {
    if (format != kCfDib && format != kCfText) return false;
    Window owner = XGetSelectionOwner(dpy_, atoms_->clipboard);
    if (owner == None || owner == clip_.win) return false;
    // What the owner does not offer is not asked for (nor its silence counted).
    if (clip_.foreignKnown && clip_.foreignOwner == owner &&
        std::find(clip_.foreign.begin(), clip_.foreign.end(), format) == clip_.foreign.end())
        return false;
    if (format == kCfText) {
        std::vector<uint8_t> text;
        if (!fetchText(owner, text) || text.empty()) return false;
        uint8_t* p = block(text.size());
        if (!p) return false;
        std::memcpy(p, text.data(), text.size());
        return true;
    }
    bool tooLarge = false;
    try {
        // PNG first: what most programs offer, and it keeps every pixel.
        std::vector<uint8_t> file;
        if (fetchTarget(atoms_->imagePng, limits::kMaxClipboardBytes, limits::kClipboardFetch,
                        file) &&
            PngToDibBlock(file, block, &tooLarge))
            return true;
        // An owner that let one request go unanswered is not asked again, nor
        // one whose picture is too large in any form.
        for (const char* name : kBmpTargets) {
            if (clip_.silent || tooLarge) break;
            if (fetchTarget(XInternAtom(dpy_, name, False), limits::kMaxClipboardBytes,
                            limits::kClipboardFetch, file) &&
                BmpFileToDibBlock(file, block, &tooLarge))
                return true;
        }
    } catch (const std::bad_alloc&) {
    }
    // Nothing could be had: the clipboard counts as empty until its owner
    // changes. A picture too large to take stays offered, and each paste is
    // refused again from its header.
    if (!tooLarge) foreignEmpty(owner);
    return false;
}

} // namespace vst::display::x11
