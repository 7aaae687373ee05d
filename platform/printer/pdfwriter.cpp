// The PDF pages of the band driver, through cairo's PDF surface. A band is cut
// to the part that is not white paper and painted as one image at its place on
// the page; cairo keeps the images of the current page until the page is
// written, so memory is bounded by a page.
#include "printer/pdfwriter.h"
#include "core/cp1252.h"
#include <cairo-pdf.h>
#include <cairo.h>
#include <algorithm>
#include <cstring>

namespace vst::printer {

namespace {
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr double kPointsPerPixel = 72.0 / PageFormat::kDpi;

// The bounding box of the pixels that are not paper; empty when all are.
Rect InkBox(const Surface& s) {
    Rect box{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y) {
        const uint32_t* row = &s.pixels[size_t(y) * size_t(s.width)];
        int x0 = 0;
        while (x0 < s.width && (row[x0] & 0xFFFFFF) == kPaper)
            ++x0;
        if (x0 == s.width) continue;
        int x1 = s.width;
        while ((row[x1 - 1] & 0xFFFFFF) == kPaper)
            --x1;
        box.left = std::min(box.left, x0);
        box.right = std::max(box.right, x1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    return box.empty() ? Rect{} : box;
}
} // namespace

std::string TitleUtf8(const std::string& cp1252) {
    std::string text = cp1252;
    for (char& c : text)
        if ((unsigned char)c < 0x20) c = '?';
    return Cp1252ToUtf8(text);
}

PdfWriter::~PdfWriter() {
    abandon();
}

bool PdfWriter::write(const unsigned char* data, size_t size) {
    if (writeFailed_ || !sink_(data, size)) writeFailed_ = true;
    return !writeFailed_;
}

static cairo_status_t WriteToWriter(void* closure, const unsigned char* data, unsigned int size) {
    return static_cast<PdfWriter*>(closure)->write(data, size) ? CAIRO_STATUS_SUCCESS
                                                               : CAIRO_STATUS_WRITE_ERROR;
}

bool PdfWriter::ok() const {
    return surface_ && !writeFailed_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
}

bool PdfWriter::open(const PageFormat& page, const std::string& title, Sink sink) {
    abandon();
    page_ = page;
    sink_ = std::move(sink);
    writeFailed_ = false;
    surface_ = cairo_pdf_surface_create_for_stream(
        WriteToWriter, this, page.paperWidth * kPointsPerPixel, page.paperHeight * kPointsPerPixel);
    if (!ok()) return false;
    std::string utf8 = TitleUtf8(title);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, utf8.c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Vistrel");
    return ok();
}

bool PdfWriter::band(const Surface& pixels, int top) {
    if (!ok()) return false;
    Rect ink = InkBox(pixels);
    if (ink.empty()) return true; // white paper needs no ink
    cairo_surface_t* img =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, ink.width(), ink.height());
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(img);
        return false;
    }
    // RGB24 pixels are 0x00RRGGBB words, the surface's own layout.
    unsigned char* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < ink.height(); ++y)
        std::memcpy(data + size_t(y) * size_t(stride),
                    &pixels.pixels[size_t(ink.top + y) * size_t(pixels.width) + size_t(ink.left)],
                    size_t(ink.width()) * 4);
    cairo_surface_mark_dirty(img);
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
    cairo_translate(cr, PageFormat::kMargin + ink.left, PageFormat::kMargin + top + ink.top);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    bool good = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(img);
    return good && ok();
}

bool PdfWriter::endPage() {
    if (!ok()) return false;
    cairo_surface_show_page(surface_);
    return ok();
}

bool PdfWriter::close() {
    if (!surface_) return false;
    cairo_surface_finish(surface_);
    bool good = ok();
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return good;
}

void PdfWriter::abandon() {
    if (!surface_) return;
    // Nothing more is to reach the sink: cairo may still write while finishing.
    writeFailed_ = true;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

} // namespace vst::printer
