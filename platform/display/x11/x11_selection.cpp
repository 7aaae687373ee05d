// The owner's side of the CLIPBOARD selection and the keeper process that
// keeps our image on the clipboard after the program has ended (see
// x11_selection.h).
#include "display/x11/x11_internal.h"
#include "core/limits.h"
#include "display/x11/cliptext.h"
#include <X11/Xatom.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vst::display::x11 {

namespace {

// Waits until the display has an event or `ms` have passed.
void WaitForDisplay(Display* dpy, int ms) {
    // XPending also flushes our output and reads what has arrived. Events already in Xlib's queue
    // no longer make the socket readable, so polling without this check could sleep the full time
    // on top of them.
    if (XPending(dpy)) return;
    pollfd p{ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, ms);
}

} // namespace

// `win` must have PropertyChangeMask selected, because own() waits for a PropertyNotify on it. The
// two callbacks may be empty; serve() checks them before it calls.
SelectionServer::SelectionServer(Display* dpy, Window win, std::function<void()> askData,
                                 std::function<void()> askText)
    : dpy_(dpy), win_(win), askData_(std::move(askData)), askText_(std::move(askText)) {
    auto a = [dpy](const char* n) { return XInternAtom(dpy, n, False); };
    clipboard_ = a("CLIPBOARD");
    targets_ = a("TARGETS");
    multiple_ = a("MULTIPLE");
    timestamp_ = a("TIMESTAMP");
    incr_ = a("INCR");
    png_ = a("image/png");
    bmp_ = a("image/bmp");
    atomPair_ = a("ATOM_PAIR");
    manager_ = a("CLIPBOARD_MANAGER");
    saveTargets_ = a("SAVE_TARGETS");
    saveProperty_ = a("VST_SAVE_TARGETS");
    utf8_ = a("UTF8_STRING");
    text_ = a("TEXT");
    plainUtf8_ = a("text/plain;charset=utf-8");
}

// Takes the clipboard and forgets the earlier contents, even when the server refuses. The data has
// to be given after this call, since anything provided before it is dropped here.
bool SelectionServer::own(bool offerImage, bool offerText) {
    // A fresh server time: the time of our last input may be older than the current
    // owner's, and the server ignores an owner change that comes from the past.
    Atom stamp = XInternAtom(dpy_, "VST_TIMESTAMP", False);
    // Appending zero bytes changes nothing in the property, yet the server still sends a
    // PropertyNotify that carries its current time.
    XChangeProperty(dpy_, win_, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    // Blocks until that event comes. Notifies for other properties of our window that arrive first
    // are taken off the queue and discarded.
    do {
        XWindowEvent(dpy_, win_, PropertyChangeMask, &e);
    } while (e.xproperty.atom != stamp);
    // This time is kept as the start of our ownership: serve() refuses requests stamped earlier,
    // TIMESTAMP is answered with it, and disown() gives the selection up with it.
    since_ = e.xproperty.time;
    XSetSelectionOwner(dpy_, clipboard_, win_, since_);
    // XSetSelectionOwner reports no result, so asking the server who owns the selection now is the
    // way to learn whether it took us.
    owning_ = XGetSelectionOwner(dpy_, clipboard_) == win_;
    offerImage_ = offerImage;
    offerText_ = offerText;
    refuseAll();
    // Has to come before dib_ is reset: transfers that still read lent bytes get their copy
    // through dib_.
    unlend();
    haveDib_ = false;
    asked_ = false;
    haveText_ = askedText_ = false;
    dib_.reset();
    pngFile_.reset();
    utf8Text_.reset();
    latin1Text_.reset();
    return owning_;
}

void SelectionServer::disown() {
    // Another program may have become the owner while its SelectionClear is still on the way to
    // us, so the server is asked before the selection is cleared.
    if (owning_ && XGetSelectionOwner(dpy_, clipboard_) == win_)
        XSetSelectionOwner(dpy_, clipboard_, None, since_);
    owning_ = false;
    offerImage_ = false;
    offerText_ = haveText_ = askedText_ = false;
    refuseAll();
    unlend();
    haveDib_ = false;
    dib_.reset();
    pngFile_.reset();
    utf8Text_.reset();
    latin1Text_.reset();
    XFlush(dpy_);
}

void SelectionServer::provide(const uint8_t* dib, size_t size) {
    offerDib(dib, size, false);
}

// Nothing is copied here, so the caller must keep the bytes in place and unchanged until unlend()
// has run. A later offer, own() and disown() run it too.
void SelectionServer::provideLent(const uint8_t* dib, size_t size) {
    offerDib(dib, size, true);
}

// The DIB to serve from now on, copied or lent; the last one and its PNG go.
void SelectionServer::offerDib(const uint8_t* dib, size_t size, bool lent) {
    // Cleared even when no data came: answerReady() then finds nothing being asked for, and the
    // image requests that waited are refused instead of waiting on.
    asked_ = false;
    unlend();
    dib_.reset();
    pngFile_.reset();
    try {
        if (size > 0 && dib) {
            auto d = std::make_shared<Dib>();
            if (!lent) d->own.assign(dib, dib + size);
            d->data = lent ? dib : d->own.data();
            d->size = size;
            dib_ = std::move(d);
            dibLent_ = lent;
        }
    } catch (const std::bad_alloc&) {
        dib_.reset();
    }
    // Null or empty input and a failed allocation all end here as "no data", which convert() turns
    // into a refusal.
    haveDib_ = dib_ != nullptr;
    answerReady();
}

// Ends the loan of the caller's bytes. After it returns, nothing here reads them any more, whether
// or not transfers were running.
void SelectionServer::unlend() {
    if (!dibLent_) return;
    dibLent_ = false;
    if (!dib_) return;
    // One reference is dib_ itself; any more belong to the read functions of bitmap transfers
    // under way. PNG transfers hold the encoded file instead and do not need the DIB.
    if (dib_.use_count() > 1) {
        // Transfers under way finish with what they started.
        try {
            // The copy goes into the same Dib object that the transfers share, so changing its
            // data pointer moves them all to the copy at their current offsets.
            dib_->own.assign(dib_->data, dib_->data + dib_->size);
            dib_->data = dib_->own.data();
        } catch (const std::bad_alloc&) {
            dib_->data = nullptr;
            dib_->size = 0;
            transfers_.clear(); // nothing left to serve them from
        }
    }
    dib_.reset();
    haveDib_ = false;
}

// Both encodings are made at once, so that later requests for either can be answered without
// asking again. Empty input leaves no text, and the requests waiting for it are refused.
void SelectionServer::provideText(const std::vector<uint8_t>& cfText) {
    askedText_ = false;
    utf8Text_.reset();
    latin1Text_.reset();
    try {
        if (!cfText.empty()) {
            utf8Text_ =
                std::make_shared<const std::string>(CfTextToUtf8(cfText.data(), cfText.size()));
            latin1Text_ =
                std::make_shared<const std::string>(CfTextToLatin1(cfText.data(), cfText.size()));
        }
    } catch (const std::bad_alloc&) {
        utf8Text_.reset();
        latin1Text_.reset();
    }
    haveText_ = utf8Text_ && latin1Text_;
    answerReady();
}

// Everyone who asked meanwhile for what has come is answered now; a request
// that also waits on what is still being asked for goes on waiting.
void SelectionServer::answerReady() {
    // The list is moved out first because requests that go on waiting are put back into waiting_
    // during the loop.
    std::vector<Request> all = std::move(waiting_);
    waiting_.clear();
    for (const Request& r : all) {
        // Example: a MULTIPLE for image/png and UTF8_STRING has asked for both. When the image
        // comes, askedText_ is still set and the request stays; provideText() clears that flag and
        // the request is answered whole.
        if ((asked_ && waitsFor(r, true)) || (askedText_ && waitsFor(r, false)))
            waiting_.push_back(r);
        else
            answer(r);
    }
    XFlush(dpy_);
}

// A SelectionNotify whose property is None is the protocol's refusal. Without it the requestors
// would wait until their own timeouts.
void SelectionServer::refuseAll() {
    std::vector<Request> all = std::move(waiting_);
    waiting_.clear();
    for (const Request& r : all)
        notify(r, None);
}

void SelectionServer::notify(const Request& r, Atom property) {
    // The requestor's window belongs to another program and may be gone by now; the resulting X
    // error must not reach Xlib's default handler, which ends the process.
    ErrorTrap trap(dpy_);
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.requestor = r.requestor;
    e.xselection.selection = clipboard_;
    e.xselection.target = r.target;
    e.xselection.property = property;
    e.xselection.time = r.time;
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &e);
}

// True while an image is offered but not yet here. A target that is not offered gives false, so
// that it goes straight to convert() and is refused rather than queued.
bool SelectionServer::needsData(Atom target) const {
    return offerImage_ && !haveDib_ && (target == png_ || target == bmp_);
}

bool SelectionServer::isText(Atom target) const {
    return target == utf8_ || target == XA_STRING || target == text_ || target == plainUtf8_;
}

bool SelectionServer::needsText(Atom target) const {
    return offerText_ && !haveText_ && isText(target);
}

// A MULTIPLE waits as soon as one of its pairs does, since its pairs are answered together.
bool SelectionServer::waitsFor(const Request& r, bool image) const {
    auto needs = [&](Atom t) { return image ? needsData(t) : needsText(t); };
    if (r.target != multiple_) return needs(r.target);
    return std::any_of(r.pairs.begin(), r.pairs.end(),
                       [&](const Pair& p) { return needs(p.target); });
}

// Growing by whole pieces means that bytes already stored are not moved for a large file. False
// means out of memory, and part of the input may have been stored by then.
bool PieceBuffer::append(const uint8_t* p, size_t n) {
    try {
        while (n > 0) {
            if (pieces_.empty() || pieces_.back().size() == kPiece) {
                pieces_.emplace_back();
                pieces_.back().reserve(kPiece);
            }
            std::vector<uint8_t>& last = pieces_.back();
            // Example: with 10 bytes free in the last piece and n = 25, the first round stores 10
            // and the second opens a new piece for the other 15.
            size_t take = std::min(n, kPiece - last.size());
            last.insert(last.end(), p, p + take);
            p += take;
            n -= take;
            size_ += take;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The range must lie within the stored size; it is not checked here. Since append() fills a piece
// before it opens the next, a division finds the right one: at = kPiece + 5 is byte 5 of piece 1.
void PieceBuffer::read(size_t at, size_t n, uint8_t* out) const {
    while (n > 0) {
        const std::vector<uint8_t>& piece = pieces_[at / kPiece];
        size_t from = at % kPiece, take = std::min(n, piece.size() - from);
        std::memcpy(out, piece.data() + from, take);
        out += take;
        at += take;
        n -= take;
    }
}

// What a target serves of the DIB: its bitmap file (the file header, then the
// DIB's own bytes) or its PNG (made once); nothing when it cannot be made.
Served SelectionServer::encoded(Atom target) {
    // Returned as it is, with size 0, this tells convert() to refuse the request.
    Served out;
    if (!dib_) return out;
    if (target == png_) {
        if (!pngFile_) {
            auto file = std::make_shared<PieceBuffer>();
            if (WritePng(dib_->data, dib_->size,
                         [&](const uint8_t* p, size_t n) { return file->append(p, n); }))
                pngFile_ = std::move(file);
        }
        if (!pngFile_) return out;
        out.size = pngFile_->size();
        // The function holds its own reference to the file, so a transfer can go on after a new
        // offer has reset pngFile_.
        out.read = [file = pngFile_](size_t at, size_t n, uint8_t* to) { file->read(at, n, to); };
        return out;
    }
    std::array<uint8_t, 14> head;
    if (!BmpFileHeader(dib_->data, dib_->size, head.data())) return out;
    out.size = head.size() + dib_->size;
    out.read = [dib = dib_, head](size_t at, size_t n, uint8_t* to) {
        // Example: at = 10, n = 20 takes header bytes 10 to 13, which leaves at = 14 and n = 16,
        // so the copy below starts at byte 0 of the DIB.
        for (; n > 0 && at < head.size(); --n)
            *to++ = head[at++];
        if (n > 0 && dib->data) std::memcpy(to, dib->data + (at - head.size()), n);
    };
    return out;
}

// Answers a request at once when its data is here or will not come; otherwise queues it and asks
// the program for the data, with one question however many requests wait.
void SelectionServer::serve(const XSelectionRequestEvent& rq) {
    Request r;
    r.requestor = rq.requestor;
    r.property = rq.property != None ? rq.property : rq.target; // old clients give none
    r.target = rq.target;
    r.time = rq.time;
    if (!owning_ || rq.selection != clipboard_ || rq.owner != win_ ||
        (rq.time != CurrentTime && rq.time < since_))
        return notify(r, None);
    if (rq.target == multiple_) {
        // For MULTIPLE the property holds the list of target and property pairs, so the fallback
        // used for old clients cannot stand in for it.
        if (rq.property == None) return notify(r, None);
        ErrorTrap trap(dpy_);
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* bytes = nullptr;
        // The length counts 32-bit units, so at most 512 pairs are read. A property that does not
        // exist comes back with format 0 and is refused like an odd count.
        if (XGetWindowProperty(dpy_, r.requestor, r.property, 0, 1024, False, AnyPropertyType,
                               &type, &format, &n, &after, &bytes) != Success ||
            format != 32 || n % 2) {
            if (bytes) XFree(bytes);
            return notify(r, None);
        }
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits. The
        // lists written elsewhere in this file are vectors of long for the same reason.
        const long* atoms = reinterpret_cast<const long*>(bytes);
        for (unsigned long i = 0; i + 1 < n; i += 2) {
            r.pairs.push_back(Pair{Atom(atoms[i]), Atom(atoms[i + 1])});
        }
        XFree(bytes);
    }
    bool image = waitsFor(r, true), text = waitsFor(r, false);
    if (!image && !text) return answer(r);
    // Queued before the callbacks run, and asked_ set before askData_, because a callback may
    // provide the data at once: the answer must find the request, and the flag it clears must not
    // be set again afterwards.
    waiting_.push_back(r);
    if (image && !asked_ && askData_) {
        asked_ = true;
        askData_();
    }
    if (text && !askedText_ && askText_) {
        askedText_ = true;
        askText_();
    }
}

void SelectionServer::answer(const Request& r) {
    if (r.target != multiple_)
        return notify(r, convert(r.requestor, r.target, r.property) ? r.property : None);
    // Each conversion of a MULTIPLE that fails has its property replaced by None.
    std::vector<long> pairs;
    for (const Pair& p : r.pairs) {
        // A MULTIPLE inside a MULTIPLE is refused, so answering cannot recurse.
        bool ok = p.target != multiple_ && convert(r.requestor, p.target, p.property);
        pairs.push_back(long(p.target));
        pairs.push_back(ok ? long(p.property) : long(None));
    }
    ErrorTrap trap(dpy_);
    XChangeProperty(dpy_, r.requestor, r.property, atomPair_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
    // The request as a whole counts as answered even if some pairs failed; the requestor learns
    // which from the list written back above.
    notify(r, r.property);
}

// Puts the target's data, or the start of an INCR transfer, into the requestor's property. False
// means not offered, not available, or an X error such as a window that has gone.
bool SelectionServer::convert(Window requestor, Atom target, Atom property) {
    ErrorTrap trap(dpy_);
    if (target == targets_) {
        std::vector<long> list{long(targets_), long(multiple_), long(timestamp_)};
        // What is offered is listed whether or not its data is here yet. The program is asked for
        // the data when a requestor wants it, not when one looks at the list.
        if (offerImage_) {
            list.push_back(long(png_)); // PNG first, as other programs offer it
            list.push_back(long(bmp_));
        }
        if (offerText_)
            for (Atom t : {utf8_, plainUtf8_, Atom(XA_STRING), text_})
                list.push_back(long(t));
        XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
        return !trap.failed();
    }
    if (target == timestamp_) {
        long t = long(since_);
        XChangeProperty(dpy_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&t), 1);
        return !trap.failed();
    }
    if (isText(target)) {
        if (!offerText_ || !haveText_) return false;
        // TEXT is answered in UTF-8, with its type saying so.
        std::shared_ptr<const std::string> text = target == XA_STRING ? latin1Text_ : utf8Text_;
        Served data;
        data.size = text->size();
        // The captured pointer keeps the text alive for a transfer that outlasts it here. Empty
        // text is served as an empty property; n is then 0 and `to` may be null, which memcpy must
        // not be given.
        data.read = [text](size_t at, size_t n, uint8_t* to) {
            if (n) std::memcpy(to, text->data() + at, n);
        };
        sendData(requestor, property, target == text_ ? utf8_ : target, data);
        return !trap.failed();
    }
    if (!offerImage_ || !haveDib_ || (target != png_ && target != bmp_)) return false;
    Served data = encoded(target);
    if (data.size == 0) return false;
    sendData(requestor, property, target, data);
    return !trap.failed();
}

size_t SelectionServer::pieceBytes() const {
    // Both limits count units of 4 bytes, and the extended one is 0 without big requests, hence
    // the larger. The 1024 leaves room for the request's own header. Example: 65535 units give
    // 262140 - 1024 = 261116 bytes, just under the cap below.
    size_t limit = std::max<long>(XExtendedMaxRequestSize(dpy_), XMaxRequestSize(dpy_)) * 4 - 1024;
    return std::min<size_t>(limit, 256 * 1024);
}

void SelectionServer::sendData(Window requestor, Atom property, Atom type, const Served& data) {
    if (data.size <= pieceBytes()) {
        scratch_.resize(data.size);
        data.read(0, data.size, scratch_.data());
        XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace, scratch_.data(),
                        int(data.size));
        return;
    }
    // INCR: announce the size, then one piece each time the requestor deletes the
    // last; told when the requestor's window goes, so that its transfer is dropped.
    XSelectInput(dpy_, requestor, PropertyChangeMask | StructureNotifyMask);
    long size = long(data.size);
    XChangeProperty(dpy_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    Transfer t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    // Copies the read function and with it the reference to the data. No bytes go out yet; the
    // first piece follows in onPropertyDelete().
    t.data = data;
    t.last = std::chrono::steady_clock::now();
    transfers_.push_back(std::move(t));
}

void SelectionServer::dropTransfers(Window requestor) {
    transfers_.erase(std::remove_if(transfers_.begin(), transfers_.end(),
                                    [&](const Transfer& t) { return t.requestor == requestor; }),
                     transfers_.end());
    ErrorTrap trap(dpy_);
    XSelectInput(dpy_, requestor, NoEventMask);
}

// Sends the next piece of the transfer whose property was deleted. Example: 614400 bytes in pieces
// of 262144 go as 262144, 262144 and 90112, then an empty piece.
void SelectionServer::onPropertyDelete(const XPropertyEvent& pe) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if (it->requestor != pe.window || it->property != pe.atom) continue;
        ErrorTrap trap(dpy_);
        size_t piece = std::min<size_t>(pieceBytes(), it->data.size - it->offset);
        scratch_.resize(piece);
        if (piece > 0) it->data.read(it->offset, piece, scratch_.data());
        XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                        scratch_.data(), int(piece));
        it->offset += piece;
        it->last = std::chrono::steady_clock::now();
        bool done = piece == 0 || trap.failed(); // the empty piece ends the transfer
        if (done) {
            Window w = it->requestor;
            transfers_.erase(it);
            // Other transfers to the same window still depend on its events, so they are
            // deselected with the last one. The window was copied above because erasing ends the
            // use of `it`.
            bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                    [&](const Transfer& t) { return t.requestor == w; });
            if (!more) XSelectInput(dpy_, w, NoEventMask);
        }
        return;
    }
}

// Drops requestors that have been silent too long, then tells whether transfers remain. `next`
// receives the time at which the earliest of them goes stale, or the clock's maximum when there
// are none.
bool SelectionServer::transferring(std::chrono::steady_clock::time_point* next) {
    auto now = std::chrono::steady_clock::now();
    // Collected first because dropTransfers() erases from the list being walked. It drops a
    // window's other transfers along with the stale one.
    std::vector<Window> stale;
    for (const Transfer& t : transfers_)
        if (now - t.last >= limits::kStaleRequestor) stale.push_back(t.requestor);
    for (Window w : stale)
        dropTransfers(w);
    if (next) {
        *next = std::chrono::steady_clock::time_point::max();
        for (const Transfer& t : transfers_)
            *next = std::min(*next, t.last + limits::kStaleRequestor);
    }
    return !transfers_.empty();
}

// True when the event was the selection's own business; false leaves it to the caller. `lost` is
// set but not cleared here, so one variable can serve a whole loop of events.
bool SelectionServer::handle(const XEvent& xe, bool& lost) {
    switch (xe.type) {
    case SelectionRequest:
        if (xe.xselectionrequest.owner != win_) return false;
        serve(xe.xselectionrequest);
        return true;
    case SelectionClear:
        if (xe.xselectionclear.window != win_ || xe.xselectionclear.selection != clipboard_)
            return false;
        if (owning_) lost = true;
        // Transfers and their data are left alone: a requestor that began while we were the owner
        // still gets the rest.
        owning_ = false;
        refuseAll();
        return true;
    case PropertyNotify:
        // Changes on our own window are not a requestor's, own()'s time stamp among them. A new
        // value is not a deletion and moves no transfer on.
        if (xe.xproperty.window == win_ || xe.xproperty.state != PropertyDelete) return false;
        onPropertyDelete(xe.xproperty);
        return true;
    case DestroyNotify:
        if (xe.xdestroywindow.window == win_) return false;
        dropTransfers(xe.xdestroywindow.window);
        return true;
    default: return false;
    }
}

// Hands the image to a running clipboard manager, and blocks for up to `timeout`. The data must
// already be here, as nothing in the loop waits for the program to make it.
bool SelectionServer::saveToManager(std::chrono::milliseconds timeout) {
    if (!owning_ || !haveDib_ || XGetSelectionOwner(dpy_, manager_) == None) return false;
    std::vector<long> list{long(png_), long(bmp_)};
    XChangeProperty(dpy_, win_, saveProperty_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
    XConvertSelection(dpy_, manager_, saveTargets_, saveProperty_, win_, since_);
    XFlush(dpy_);
    auto end = std::chrono::steady_clock::now() + timeout;
    bool answered = false, saved = false, lost = false;
    // The manager asks us for the targets, then answers; pieces of a large one
    // may still be on their way when it does.
    while (std::chrono::steady_clock::now() < end && (!answered || transferring())) {
        // Short waits let the loop look at the deadline and let transferring() drop a silent
        // requestor even when no event comes.
        WaitForDisplay(dpy_, 100);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == SelectionNotify && e.xselection.selection == manager_) {
                answered = true;
                // The manager reports a refusal or failure with None.
                saved = e.xselection.property != None;
            } else {
                handle(e, lost);
            }
        }
    }
    return saved;
}

// Lets running transfers end before the program goes. Requests that arrive meanwhile are handled
// as usual, and may add transfers of their own.
void SelectionServer::finishTransfers(std::chrono::milliseconds within) {
    auto end = std::chrono::steady_clock::now() + within;
    bool lost = false;
    while (std::chrono::steady_clock::now() < end && transferring()) {
        WaitForDisplay(dpy_, 100);
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            handle(e, lost);
        }
    }
}

// ---- the keeper ----

namespace {

// Called by Xlib when the connection to the server breaks, as at the end of the session. _exit
// skips the exit handlers inherited from the program through fork.
int KeeperIoError(Display*) {
    _exit(0);
}

// Closes every descriptor the program left open except `keep`.
void CloseInherited(int keep) {
    // The numbers are gathered before any is closed, since closing during the walk would also
    // close the directory being read. Its own number is in the list, but closedir() has ended it
    // by then.
    std::vector<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') fds.push_back(atoi(e->d_name));
        closedir(d);
    }
    // An inherited copy of the program's X socket would keep that connection open at the server
    // after the program has ended.
    for (int fd : fds)
        if (fd > 2 && fd != keep) close(fd);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2) close(null);
    }
}

[[noreturn]] void RunKeeper(const std::string& displayName, const std::vector<uint8_t>& dib,
                            int ready) {
    // Must precede XOpenDisplay, or the keeper's new connection would be closed with the rest. The
    // program's Display is not used after the fork, as two processes cannot share one connection.
    CloseInherited(ready);
    XSetIOErrorHandler(KeeperIoError);
    Display* dpy = XOpenDisplay(displayName.c_str());
    if (!dpy) _exit(1);
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    Window win = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, InputOnly,
                               CopyFromParent, CWEventMask, &a);
    XStoreName(dpy, win, "vistrel clipboard keeper");
    SelectionServer server(dpy, win, {});
    if (!server.own(true)) _exit(1);
    // After own(), which clears the data. No event is handled in between, so a request finds the
    // image here, and the empty askData callback is not needed.
    server.provide(dib);
    // Sent after the selection is owned and the image handed over, so the program can take this
    // byte as leave to end.
    char one = 1;
    if (write(ready, &one, 1) != 1) _exit(1);
    close(ready);
    bool lost = false;
    // Runs until another program takes the clipboard and the transfers under way have ended.
    // Waking each second lets transferring() drop a requestor that has stopped reading.
    while (!lost || server.transferring()) {
        WaitForDisplay(dpy, 1000);
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            server.handle(e, lost);
        }
    }
    _exit(0);
}

} // namespace

// True once the keeper has reported that it owns the clipboard. False covers a failed pipe or
// fork, a keeper that ended early, and no report within five seconds.
bool StartClipboardKeeper(const std::string& displayName, const std::vector<uint8_t>& dib) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // A grandchild in a session of its own: nobody waits for it, and it is
        // not ended with the program's process group.
        close(fds[0]);
        setsid();
        // The middle process ends at once, so the waitpid below returns quickly and leaves no
        // zombie.
        if (fork() != 0) _exit(0);
        RunKeeper(displayName, dib, fds[1]);
    }
    // With our copy of the write end closed, a keeper that dies ends the pipe: poll returns at
    // once and read gives 0 bytes, instead of the full five seconds passing.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    pollfd p{fds[0], POLLIN, 0};
    char one = 0;
    bool ready = poll(&p, 1, 5000) == 1 && read(fds[0], &one, 1) == 1 && one == 1;
    close(fds[0]);
    return ready;
}

} // namespace vst::display::x11
