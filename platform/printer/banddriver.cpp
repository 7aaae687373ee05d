// The band printer driver: hands out the page in bands through NEXTBAND (an
// empty band ends the page), keeps a whole page only for drawing made outside
// the bands (one pass, ended by NEWFRAME), answers the document escapes, and
// calls the abort procedure between bands and while the output is written. A
// FALSE from the abort procedure cancels the job: the output is thrown away and
// later escapes fail with SP_APPABORT.
#include "printer/banddriver.h"
#include <algorithm>
#include <cstring>

namespace vst::printer {

namespace {
constexpr uint32_t kPaper = 0xFFFFFF;

bool Supported(int escape) {
    switch (escape) {
    case NEWFRAME:
    case ABORTDOC:
    case NEXTBAND:
    case QUERYESCSUPPORT:
    case SETABORTPROC:
    case STARTDOC:
    case ENDDOC:
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
    case BANDINFO: return true;
    default: return false;
    }
}
} // namespace

BandDriver::BandDriver(const PageFormat& page, std::unique_ptr<PageOutput> output)
    : page_(page), output_(std::move(output)) {}

BandDriver::~BandDriver() {
    // A DC deleted in the middle of a document leaves nothing behind.
    if (state_ == State::Document) output_->discard();
}

int BandDriver::deviceCaps(int index) const {
    int w = page_.printableWidth(), h = page_.printableHeight();
    switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return int(w * 254L / (PageFormat::kDpi * 10L));
    case VERTSIZE: return int(h * 254L / (PageFormat::kDpi * 10L));
    case HORZRES: return w;
    case VERTRES: return h;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
        return RC_BANDING | RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return PageFormat::kDpi;
    case ASPECTXY: return 424; // the diagonal of a 300 x 300 pixel square
    case LOGPIXELSX:
    case LOGPIXELSY: return PageFormat::kDpi;
    case COLORRES: return 24;
    default: return 0;
    }
}

Surface* BandDriver::band(Point& pageOrigin) {
    if (state_ != State::Document) return nullptr;
    if (bandTop_ >= 0) {
        pageOrigin = Point{0, bandTop_};
        return &band_;
    }
    if (wholePage_.pixels.empty())
        wholePage_ = Surface(page_.printableWidth(), page_.printableHeight(), 24, kPaper);
    pageOrigin = Point{0, 0};
    return &wholePage_;
}

bool BandDriver::askAbortProc() {
    if (!cancelled_ && abortProc_ && !abortProc_(hdc_, 0)) cancelled_ = true;
    return !cancelled_;
}

void BandDriver::dropPages() {
    bandTop_ = -1;
    band_ = Surface();
    wholePage_ = Surface();
}

// After a step failed or the abort procedure said stop: nothing of the document
// is left, and a cancelled job refuses what follows.
int BandDriver::stop(int code) {
    if (state_ == State::Document) output_->discard();
    dropPages();
    bool cancelled = cancelled_ || code == SP_APPABORT;
    state_ = cancelled ? State::Aborted : State::Idle;
    return cancelled ? SP_APPABORT : code;
}

bool BandDriver::flushBand() {
    if (bandTop_ < 0) return true;
    bool ok = output_->band(band_, bandTop_);
    bandTop_ = -1;
    band_ = Surface();
    return ok;
}

// A page drawn in one pass goes out in bands too, with the abort procedure
// asked between them.
bool BandDriver::sendPage(const Surface& page) {
    for (int top = 0; top < page.height; top += kBandRows) {
        if (top > 0 && !askAbortProc()) return false;
        int rows = std::min(kBandRows, page.height - top);
        Surface slice(page.width, rows, 24);
        std::memcpy(slice.pixels.data(), &page.pixels[size_t(top) * size_t(page.width)],
                    slice.pixels.size() * sizeof(uint32_t));
        if (!output_->band(slice, top)) return false;
    }
    return true;
}

int BandDriver::startDoc(uint16_t hdc, int countIn, const void* in) {
    if (state_ == State::Document) return SP_ERROR;
    std::string name;
    if (in && countIn > 0) name.assign(static_cast<const char*>(in), size_t(countIn));
    name = name.substr(0, name.find('\0'));
    hdc_ = hdc;
    cancelled_ = false;
    dropPages();
    if (!output_->begin(name, page_, [this] { return askAbortProc(); })) return SP_ERROR;
    state_ = State::Document;
    return 1;
}

int BandDriver::nextBand(RECT* out) {
    if (out) *out = RECT{0, 0, 0, 0};
    if (state_ == State::Aborted) return SP_APPABORT;
    if (state_ != State::Document || !out) return SP_ERROR;
    int next = 0;
    if (bandTop_ >= 0) {
        next = bandTop_ + kBandRows;
        if (!flushBand() || !askAbortProc()) return stop(SP_ERROR);
    }
    wholePage_ = Surface();
    int h = page_.printableHeight(), w = page_.printableWidth();
    if (next >= h) {
        // The empty band: the page is done.
        if (!output_->endPage()) return stop(SP_ERROR);
        return 1;
    }
    int rows = std::min(kBandRows, h - next);
    bandTop_ = next;
    band_ = Surface(w, rows, 24, kPaper);
    *out = RECT{0, int16_t(next), int16_t(w), int16_t(next + rows)};
    return 1;
}

int BandDriver::endPage() {
    if (state_ == State::Aborted) return SP_APPABORT;
    if (state_ != State::Document) return SP_ERROR;
    bool ok = true;
    if (bandTop_ >= 0) {
        ok = flushBand();
    } else if (!wholePage_.pixels.empty()) {
        Surface page = std::move(wholePage_);
        wholePage_ = Surface();
        ok = sendPage(page);
    }
    if (!ok || !output_->endPage()) return stop(SP_ERROR);
    return 1;
}

int BandDriver::endDoc() {
    if (state_ == State::Aborted) return SP_APPABORT;
    if (state_ != State::Document) return SP_ERROR;
    if (bandTop_ >= 0 || !wholePage_.pixels.empty()) {
        int r = endPage();
        if (r < 0) return r;
    }
    if (!output_->finish()) return stop(SP_ERROR);
    state_ = State::Idle;
    return 1;
}

int BandDriver::escape(uint16_t hdc, int escape, int countIn, const void* in, void* out) {
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!in || countIn < 2) return 0;
        int16_t which;
        std::memcpy(&which, in, sizeof which);
        return Supported(which) ? 1 : 0;
    }
    case SETABORTPROC:
        // The input is the procedure itself.
        abortProc_ = reinterpret_cast<ABORTPROC>(const_cast<void*>(in));
        hdc_ = hdc;
        return 1;
    case STARTDOC: return startDoc(hdc, countIn, in);
    case NEXTBAND: return nextBand(static_cast<RECT*>(out));
    case BANDINFO: {
        if (state_ == State::Aborted) return SP_APPABORT;
        if (!out) return 0;
        // Every band may hold graphics and text; the whole band is drawable.
        BANDINFOSTRUCT info{};
        info.fGraphics = 1;
        info.fText = 1;
        if (bandTop_ >= 0)
            info.rcGraphics =
                RECT{0, int16_t(bandTop_), int16_t(band_.width), int16_t(bandTop_ + band_.height)};
        std::memcpy(out, &info, sizeof info);
        return 1;
    }
    case NEWFRAME: return endPage();
    case ENDDOC: return endDoc();
    case ABORTDOC:
        if (state_ == State::Document) output_->discard();
        state_ = State::Idle;
        dropPages();
        return 1;
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET: {
        if (!out) return 0;
        POINT p = escape == GETPHYSPAGESIZE
                      ? POINT{int16_t(page_.paperWidth), int16_t(page_.paperHeight)}
                      : POINT{int16_t(PageFormat::kMargin), int16_t(PageFormat::kMargin)};
        std::memcpy(out, &p, sizeof p);
        return 1;
    }
    default: return 0;
    }
}

} // namespace vst::printer
