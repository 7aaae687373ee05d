// The owner's side of the CLIPBOARD selection (x11_selection.cpp): one window
// that owns it, answering TARGETS, MULTIPLE, TIMESTAMP, image/png and image/bmp
// from a packed DIB, and the text targets from our CF_TEXT, in INCR pieces when
// the data is larger than one request. The backend's owner gets the DIB or the
// text from the platform only when a program first asks; the keeper that
// outlives the program has the DIB from the start.
#pragma once
#include "core/blockmem.h"
#include <X11/Xlib.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vst::display::x11 {

// Bytes kept in pieces of one size, so that a file of a length not known ahead
// grows without being copied.
class PieceBuffer {
  public:
    bool append(const uint8_t* p, size_t n); // false (nothing more kept) when memory runs out
    size_t size() const { return size_; }
    void read(size_t at, size_t n, uint8_t* out) const;

  private:
    static constexpr size_t kPiece = 256 * 1024;
    std::vector<std::vector<uint8_t>> pieces_;
    size_t size_ = 0;
};

// Bytes served to a requestor: their size and a reader of any part of them;
// what they are read from lives as long as the reader.
struct Served {
    size_t size = 0;
    std::function<void(size_t at, size_t n, uint8_t* out)> read;
};

class SelectionServer {
  public:
    // `askData` is called (once until answered) when the DIB is needed and not
    // there yet; the answer comes through provide(). `askText` the same for our
    // text (CF_TEXT), answered through provideText().
    SelectionServer(Display* dpy, Window win, std::function<void()> askData,
                    std::function<void()> askText = {});

    // Takes CLIPBOARD with a fresh server time; false when the server refused.
    // Offers image/png and image/bmp, and UTF8_STRING, STRING, TEXT and
    // text/plain;charset=utf-8 with `offerText`.
    bool own(bool offerImage, bool offerText = false);
    void disown();
    bool owning() const { return owning_; }
    bool offersImage() const { return offerImage_; }
    // The DIB to serve (empty: nothing can be made; waiting requests are refused).
    // It is the one copy served from: image/bmp is its bytes behind a file header,
    // image/png is made from it a band of rows at a time when first asked for and
    // kept until the next offer. A transfer holds what it serves until it ends.
    void provide(const uint8_t* dib, size_t size);
    void provide(const std::vector<uint8_t>& dib) { provide(dib.data(), dib.size()); }
    // The same, served from the caller's bytes where they lie (no copy of ours)
    // until unlend(), which the caller calls before they go or change.
    void provideLent(const uint8_t* dib, size_t size);
    // The lent bytes go: a transfer still reading them gets a copy of its own;
    // the next request asks for the data again.
    void unlend();
    // Our CF_TEXT to serve as text (empty: there is none; waiting requests for
    // text are refused).
    void provideText(const std::vector<uint8_t>& cfText);

    // Handles SelectionRequest, SelectionClear, PropertyNotify and DestroyNotify
    // events of the selection; true when the event was one of ours. `lost` is set
    // when another program took the selection.
    bool handle(const XEvent& xe, bool& lost);
    // INCR transfers still under way: a requestor that has taken no piece for
    // the time core/limits.h allows is dropped first. `next` (when given) is set
    // to when the next one would be.
    bool transferring(std::chrono::steady_clock::time_point* next = nullptr);

    // Hands the data to a clipboard manager (SAVE_TARGETS), serving its requests
    // meanwhile; true when it took it.
    bool saveToManager(std::chrono::milliseconds timeout);
    // Serves the transfers under way to their end (or until `within` has
    // passed), for a program that ends while another still reads from it.
    void finishTransfers(std::chrono::milliseconds within);

  private:
    struct Pair {
        Atom target = 0, property = 0;
    };
    struct Request {
        Window requestor = 0;
        Atom property = 0, target = 0;
        Time time = 0;
        std::vector<Pair> pairs; // MULTIPLE: its conversions
    };
    struct Transfer {
        Window requestor = 0;
        Atom property = 0, type = 0;
        Served data;
        size_t offset = 0;
        std::chrono::steady_clock::time_point last;
    };

    void offerDib(const uint8_t* dib, size_t size, bool lent);
    void serve(const XSelectionRequestEvent& rq);
    void answer(const Request& r);
    bool convert(Window requestor, Atom target, Atom property);
    bool needsData(Atom target) const;
    bool isText(Atom target) const;
    bool needsText(Atom target) const;
    // Whether a request waits on the DIB (image) or the text (not image).
    bool waitsFor(const Request& r, bool image) const;
    void answerReady();        // answers the waiting requests that wait on nothing asked
    size_t pieceBytes() const; // the most one property change carries
    void sendData(Window requestor, Atom property, Atom type, const Served& data);
    void notify(const Request& r, Atom property);
    void refuseAll();
    Served encoded(Atom target);
    void onPropertyDelete(const XPropertyEvent& pe);
    void dropTransfers(Window requestor);

    Display* dpy_;
    Window win_;
    std::function<void()> askData_;
    Atom clipboard_, targets_, multiple_, timestamp_, incr_, png_, bmp_, atomPair_;
    Atom manager_, saveTargets_, saveProperty_;
    bool owning_ = false;
    bool offerImage_ = false;
    Time since_ = 0;
    bool haveDib_ = false;
    bool asked_ = false;
    std::function<void()> askText_;
    Atom utf8_, text_, plainUtf8_;
    bool offerText_ = false, haveText_ = false, askedText_ = false;
    std::shared_ptr<const std::string> utf8Text_, latin1Text_;
    // The DIB served from: our own copy, or the caller's bytes while lent.
    struct Dib {
        const uint8_t* data = nullptr;
        size_t size = 0;
        std::vector<uint8_t, BlockAllocator<uint8_t>> own; // pages of their own when large
    };
    std::shared_ptr<Dib> dib_; // shared with the transfers that serve it
    bool dibLent_ = false;
    std::shared_ptr<const PieceBuffer> pngFile_;
    std::vector<uint8_t> scratch_; // one piece on its way
    std::vector<Request> waiting_;
    std::vector<Transfer> transfers_;
};

// The keeper: a process of ours that owns CLIPBOARD with the DIB after the
// program has gone, until another program takes the selection. Returns in the
// program once the keeper owns the selection (true) or could not start.
bool StartClipboardKeeper(const std::string& displayName, const std::vector<uint8_t>& dib);

} // namespace vst::display::x11
