// Helpers of the printing tests: a recording printer driver that the tests put
// behind CreateDC, WIN.INI's device line, a program with one image open, and
// the image record's print settings.
#pragma once
#include "gdi/gdi_internal.h"
#include "print/print.h"
#include "program_kit.h"
#include <functional>
#include <set>

namespace printkit {

// What the program asked of the printer, in order: escapes and drawing calls
// ("STARTDOC ScrnGrab", "NEXTBAND", "StretchDIBits 0,0,2400,300 <- 0,400,640,80" ...).
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A banding driver that records every escape. Its bands are real surfaces, so
// the drawing lands somewhere; the abort procedure is asked before every band
// but the first, as the platform's driver asks it.
struct Recorder : vst::gdi::DeviceDriver {
    int horzRes = 2400, vertRes = 3150, dpi = 300, bandRows = 300;
    bool nextBand = true, bandInfo = true;
    std::set<int> textOnlyBands;          // BANDINFO says "no graphics" for these
    std::function<void(int band)> onBand; // runs on the program's thread at each NEXTBAND
    int startDocResult = 1, setAbortResult = 1, endDocResult = 1, endPageResult = 1;
    int bandInfoResult = 1; // what BANDINFO answers
    bool noSurface = false; // the bands have no pixels to draw into: every drawing fails
    int abortCode = 0;      // the code the abort procedure is asked with

    ABORTPROC abort = nullptr;
    int bandNo = -1;
    bool aborted = false;
    vst::Surface surf;

    int escape(uint16_t hdc, int esc, int countIn, const void* in, void* out) override {
        switch (esc) {
        case QUERYESCSUPPORT: {
            int16_t which;
            std::memcpy(&which, in, 2);
            Log().push_back("QUERYESCSUPPORT " + std::to_string(which));
            if (which == NEXTBAND) return nextBand;
            if (which == BANDINFO) return bandInfo;
            return which == STARTDOC || which == ENDDOC || which == NEWFRAME ||
                   which == SETABORTPROC;
        }
        case SETABORTPROC:
            Log().push_back("SETABORTPROC");
            abort = reinterpret_cast<ABORTPROC>(const_cast<void*>(in));
            return setAbortResult;
        case STARTDOC:
            Log().push_back("STARTDOC " +
                            std::string(static_cast<const char*>(in), size_t(countIn)));
            return startDocResult;
        case NEXTBAND: {
            notePercent();
            Log().push_back("NEXTBAND");
            RECT* r = static_cast<RECT*>(out);
            *r = RECT{0, 0, 0, 0};
            if (onBand) onBand(bandNo + 1);
            if (bandNo >= 0 && abort && !abort(hdc, abortCode)) aborted = true;
            if (aborted) return SP_APPABORT;
            ++bandNo;
            int top = bandNo * bandRows;
            if (top >= vertRes) {
                bandNo = -1;
                surf = vst::Surface();
                return 1;
            }
            int bottom = std::min(vertRes, top + bandRows);
            *r = RECT{0, int16_t(top), int16_t(horzRes), int16_t(bottom)};
            surf = vst::Surface(horzRes, bottom - top, 24, 0xFFFFFF);
            return 1;
        }
        case BANDINFO: {
            Log().push_back("BANDINFO");
            BANDINFOSTRUCT b;
            std::memcpy(&b, in, sizeof b);
            b.fGraphics = textOnlyBands.count(bandNo) ? 0 : 1;
            std::memcpy(out, &b, sizeof b);
            return bandInfoResult;
        }
        case NEWFRAME:
            notePercent();
            Log().push_back("NEWFRAME");
            return aborted ? SP_APPABORT : endPageResult;
        case ENDDOC: Log().push_back("ENDDOC"); return aborted ? SP_APPABORT : endDocResult;
        case GETPHYSPAGESIZE: return 0; // PrintDlg asks for the paper
        default: Log().push_back("ESCAPE " + std::to_string(esc)); return 0;
        }
    }
    int deviceCaps(int index) const override {
        switch (index) {
        case HORZRES: return horzRes;
        case VERTRES: return vertRes;
        case LOGPIXELSX:
        case LOGPIXELSY: return dpi;
        default: return 0;
        }
    }
    vst::Surface* band(vst::Point& org) override {
        if (noSurface) return nullptr;
        if (bandNo >= 0) {
            org = vst::Point{0, bandNo * bandRows};
            return &surf;
        }
        // One pass: the whole page.
        if (surf.pixels.empty()) surf = vst::Surface(horzRes, vertRes, 24, 0xFFFFFF);
        org = vst::Point{0, 0};
        return &surf;
    }
    // The progress line as the dialog shows it, logged when it changed.
    std::string lastPercent;
    void notePercent() {
        char text[32] = "";
        if (hwndAbortDlg) GetDlgItemText(hwndAbortDlg, IDD_PRINTPERCENT, text, sizeof text);
        if (text != lastPercent) Log().push_back("PERCENT " + std::string(text));
        lastPercent = text;
    }
};

// The recorder the next CreateDC("REC", ...) hands out; the test keeps a pointer.
inline Recorder*& Current() {
    static Recorder* r = nullptr;
    return r;
}

inline void InstallRecorder(std::function<void(Recorder&)> setup = {}) {
    vst::gdi::SetDeviceDriverFactory([setup](const char* driver, const char*, const char*,
                                             bool) -> std::unique_ptr<vst::gdi::DeviceDriver> {
        if (std::string(driver) != "REC") return nullptr;
        auto r = std::make_unique<Recorder>();
        if (setup) setup(*r);
        Current() = r.get();
        return r;
    });
}

inline void WriteIni(const vst::test::Scenario& sc, const std::string& text) {
    kit::WriteBytes(sc.windowsDir() + "/WIN.INI", text);
}

// The record's print settings, changed as no command of the program can.
inline void SetPrintSettings(HWND image, WORD wSize, int16_t sx = 1, int16_t sy = 1,
                             int16_t banding = 1, int16_t docCalls = 0) {
    HGLOBAL h = (HGLOBAL)GetWindowWord(image, 0);
    auto* d = static_cast<LPIMAGEDATA>(GlobalLock(h));
    d->wPrintSize = wSize;
    d->nPrintScaleX = sx;
    d->nPrintScaleY = sy;
    d->fPrintBanding = banding;
    d->fPrintDocCalls = docCalls;
    GlobalUnlock(h);
}

inline std::vector<std::string> Matching(const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& l : Log())
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

inline std::vector<std::string> Escapes() {
    std::vector<std::string> out;
    for (auto& l : Log())
        if (l.rfind("StretchDIBits", 0) != 0 && l.rfind("SetDIBitsToDevice", 0) != 0 &&
            l.rfind("PERCENT", 0) != 0)
            out.push_back(l);
    return out;
}

// A key event for the display queue (from inside the job, on the program's thread).
inline vst::display::Event KeyEvent(vst::display::EventType type, uint16_t vk) {
    vst::display::Event e;
    e.type = type;
    e.vk = vk;
    return e;
}

} // namespace printkit

namespace printkit {

// An RGB picture read back from a PPM (P6, 8 bits).
struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    uint32_t at(int x, int y) const {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 |
               uint8_t(rgb[i + 2]);
    }
};

// pdftoppm's renderer may take an 8-bit sample one step down on its way through
// its colour space: the pictures are compared with that much room per channel.
inline bool SameColour(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 1 || d < -1) return false;
    }
    return true;
}

inline Picture ReadPpm(const std::string& path) {
    Picture p;
    std::string bytes = kit::ReadBytes(path);
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    if (magic != "P6" || maxval != 255) return Picture{};
    in.get();
    p.rgb = bytes.substr(size_t(in.tellg()));
    if (p.rgb.size() < size_t(p.width) * size_t(p.height) * 3) return Picture{};
    return p;
}

// The bounding box of what is not white paper.
inline vst::Rect InkBox(const Picture& page) {
    vst::Rect ink{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) != 0xFFFFFF) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

// The first page of a PDF as pdftoppm renders it at 300 dpi.
inline Picture RenderPdf(const std::string& pdf) {
    std::string prefix = pdf + ".render";
    std::string cmd = "pdftoppm -r 300 -f 1 -l 1 -singlefile '" + pdf + "' '" + prefix + "'";
    if (std::system(cmd.c_str()) != 0) return Picture{};
    Picture p = ReadPpm(prefix + ".ppm");
    std::remove((prefix + ".ppm").c_str());
    return p;
}

// The first page's size in points as pdfinfo reports it ("595 x 842"), rounded.
inline std::string PdfPageSize(const std::string& pdf) {
    std::string cmd = "pdfinfo '" + pdf + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    size_t at = out.find("Page size:");
    if (at == std::string::npos) return "";
    double w = 0, h = 0;
    if (std::sscanf(out.c_str() + at, "Page size: %lf x %lf", &w, &h) != 2) return "";
    return std::to_string(int(w + 0.5)) + " x " + std::to_string(int(h + 0.5));
}

// The files of a folder, hidden ones too, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Ctrl+P and, when asked, Esc right after it, queued at once so that the Esc
// reaches the job's dialog while the job runs.
inline void QueuePrint(vst::test::Scenario& sc, bool thenEscape) {
    using vst::display::EventType;
    auto key = [&](EventType t, uint16_t vk, uint32_t mods) {
        vst::display::Event e = KeyEvent(t, vk);
        e.mods = mods;
        sc.queue(e);
    };
    key(EventType::KeyDown, VK_CONTROL, 0);
    key(EventType::KeyDown, 'P', vst::display::ModCtrl);
    key(EventType::KeyUp, 'P', vst::display::ModCtrl);
    key(EventType::KeyUp, VK_CONTROL, vst::display::ModCtrl);
    if (thenEscape) {
        key(EventType::KeyDown, VK_ESCAPE, 0);
        key(EventType::KeyUp, VK_ESCAPE, 0);
    }
    sc.runUntilIdle();
}

} // namespace printkit
