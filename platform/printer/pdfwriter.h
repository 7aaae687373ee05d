// A PDF document made with cairo from the driver's bands: each band becomes an
// image on the page at 300 dpi (nearest-neighbour, so the pixels stay as drawn),
// white parts of the paper are left out, and the bytes go to a sink as cairo
// writes them.
#pragma once
#include "printer/banddriver.h"
#include <functional>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace vst::printer {

class PdfWriter {
  public:
    // Receives the document's bytes in order; false is a write error.
    using Sink = std::function<bool(const unsigned char* data, size_t size)>;

    PdfWriter() = default;
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    bool open(const PageFormat& page, const std::string& title, Sink sink);
    bool band(const Surface& pixels, int top);
    bool endPage();
    // Writes the end of the document; false when anything failed on the way.
    bool close();
    // Stops without caring for the bytes (the caller throws them away).
    void abandon();
    // cairo's write callback comes here.
    bool write(const unsigned char* data, size_t size);

  private:
    bool ok() const;

    cairo_surface_t* surface_ = nullptr;
    PageFormat page_;
    Sink sink_;
    bool writeFailed_ = false;
};

// Windows-1252 text as UTF-8 (titles of PDF files and CUPS jobs).
std::string TitleUtf8(const std::string& cp1252);

} // namespace vst::printer
