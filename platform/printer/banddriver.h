// The band printer driver: a page of 300-dpi pixels handed out in bands of a
// few hundred rows through NEXTBAND, the document escapes, the abort procedure,
// and the output that takes each finished band (a PDF file, a CUPS queue, or a
// test's recorder).
#pragma once
#include "gdi/gdi_internal.h"
#include "windows.h"
#include <functional>
#include <memory>
#include <string>

namespace vst::printer {

// The paper, in 300-dpi pixels; the printable area lies a quarter inch in from
// each edge.
struct PageFormat {
    int paperWidth = 2550; // US Letter
    int paperHeight = 3300;
    static constexpr int kDpi = 300;
    static constexpr int kMargin = 75;
    int printableWidth() const { return paperWidth - 2 * kMargin; }
    int printableHeight() const { return paperHeight - 2 * kMargin; }
};

// Asks the job's abort procedure whether to go on; false means stop now. It
// only asks: the driver cleans up once the output's call has returned.
using KeepGoing = std::function<bool()>;

// Where the driver's pages go. Bands arrive top to bottom, in printable-area
// coordinates; a failed call fails the job.
class PageOutput {
  public:
    virtual ~PageOutput() = default;
    // keepGoing is to be asked now and then while output is written.
    virtual bool begin(const std::string& docName, const PageFormat& page, KeepGoing keepGoing) = 0;
    virtual bool band(const Surface& pixels, int top) = 0;
    virtual bool endPage() = 0;
    // Delivers the document; false when it failed or keepGoing said stop.
    virtual bool finish() = 0;
    // Throws away everything of the document: no file, no queued job.
    virtual void discard() = 0;
};

class BandDriver : public gdi::DeviceDriver {
  public:
    static constexpr int kBandRows = 300;

    BandDriver(const PageFormat& page, std::unique_ptr<PageOutput> output);
    ~BandDriver() override;

    int escape(uint16_t hdc, int escape, int countIn, const void* in, void* out) override;
    int deviceCaps(int index) const override;
    Surface* band(Point& pageOrigin) override;

  private:
    enum class State { Idle, Document, Aborted };
    int startDoc(uint16_t hdc, int countIn, const void* in);
    int nextBand(RECT* out);
    int endPage();
    int endDoc();
    int stop(int code);
    bool askAbortProc();
    void dropPages();
    bool flushBand();
    bool sendPage(const Surface& page);

    PageFormat page_;
    std::unique_ptr<PageOutput> output_;
    State state_ = State::Idle;
    ABORTPROC abortProc_ = nullptr;
    uint16_t hdc_ = 0;
    bool cancelled_ = false; // the abort procedure said stop
    int bandTop_ = -1;       // the band being drawn, -1 between bands
    Surface band_;
    Surface wholePage_; // drawing outside a band (one pass, then NEWFRAME)
};

} // namespace vst::printer
