// The two printers behind the band driver and the choice of the default one:
// the PDF printer writes each finished document as a file named after it into
// its folder (never over an existing file), and a CUPS queue receives the
// finished PDF through libcups with the document's name as the job's title. A
// cancelled or failed job leaves neither a file nor a queued job.
#include "printer/printer.h"
#include "kernel/kernel_internal.h"
#include "printer/banddriver.h"
#include "printer/pdfwriter.h"
#include "printer/printnames.h"
#include "windows.h"
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <cups/pwg.h>
#include <fcntl.h>
#include <fstream>
#include <langinfo.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vst::printer {

namespace {

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Home() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/";
}

// XDG's documents folder (user-dirs.dirs), else the home folder.
std::string DocumentsFolder() {
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    std::string dirs = (cfg && *cfg ? std::string(cfg) : Home() + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::stringstream text;
    text << in.rdbuf();
    std::string docs = DocumentsDirOf(text.str(), Home());
    return IsDirectory(docs) ? docs : Home();
}

// The PDF printer's port: a folder; empty or "FILE:" is the documents folder.
std::string FolderOfPort(const std::string& port) {
    if (port.empty() || kernel::EqualNoCase(port, "FILE:")) return DocumentsFolder();
    std::string f = port;
    if (f.rfind("~/", 0) == 0) f = Home() + f.substr(1);
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    return f;
}

int HundredthsMmToPixels(int v) {
    return int((long(v) * PageFormat::kDpi + 1270) / 2540);
}

// A paper name as CUPS knows it ("Letter", "A4", "iso_a4_210x297mm" ...).
bool PaperByName(const std::string& name, PageFormat& page) {
    pwg_media_t* m = pwgMediaForLegacy(name.c_str());
    if (!m) m = pwgMediaForPWG(name.c_str());
    if (!m) m = pwgMediaForPPD(name.c_str());
    if (!m || m->width <= 0 || m->length <= 0) return false;
    page.paperWidth = HundredthsMmToPixels(m->width);
    page.paperHeight = HundredthsMmToPixels(m->length);
    // The printable area must stay inside what a RECT holds.
    return page.printableWidth() > 0 && page.printableHeight() > 0 && page.paperWidth < 32000 &&
           page.paperHeight < 32000;
}

// Asks whether to go on once a megabyte more has been written.
class WriteProgress {
  public:
    void reset(KeepGoing keepGoing) {
        keepGoing_ = std::move(keepGoing);
        since_ = 0;
    }
    bool wrote(size_t n) {
        since_ += n;
        if (since_ < kEvery) return true;
        since_ = 0;
        return !keepGoing_ || keepGoing_();
    }
    bool ask() const { return !keepGoing_ || keepGoing_(); }

  private:
    static constexpr size_t kEvery = size_t(1) << 20;
    KeepGoing keepGoing_;
    size_t since_ = 0;
};

// A file of the job's bytes that is removed unless it is kept under a name.
class TempFile {
  public:
    ~TempFile() { remove(); }
    bool create(const std::string& folder) {
        remove();
        std::string tmpl = folder + "/.vistrel-print-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        fd_ = mkstemp(buf.data());
        if (fd_ < 0) return false;
        path_ = buf.data();
        error_ = 0;
        return true;
    }
    bool write(const unsigned char* p, size_t n) {
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error_ = w < 0 ? errno : ENOSPC;
                return false;
            }
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    // Puts the bytes on the disk and closes the file.
    bool seal() {
        if (fd_ < 0) return false;
        bool ok = fsync(fd_) == 0;
        if (!ok) error_ = errno;
        if (close(fd_) != 0 && ok) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
        return ok;
    }
    // Gives the sealed file its name, never replacing another; false if it could not.
    bool keepAs(const std::string& name) {
        if (path_.empty()) return false;
        if (link(path_.c_str(), name.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        unlink(path_.c_str());
        path_.clear();
        return true;
    }
    void remove() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (!path_.empty()) unlink(path_.c_str());
        path_.clear();
    }
    int fd() const { return fd_; }
    int error() const { return error_; }

  private:
    int fd_ = -1;
    std::string path_;
    int error_ = 0;
};

// What both printers share: the document's PDF made into a temporary file in
// spoolFolder(), asking whether to go on every megabyte written.
class SpooledPdf : public PageOutput {
  public:
    bool begin(const std::string& docName, const PageFormat& page, KeepGoing keepGoing) override {
        docName_ = docName;
        progress_.reset(std::move(keepGoing));
        if (!file_.create(spoolFolder())) {
            std::fprintf(stderr, "vistrel: cannot print \"%s\" into %s: %s\n", docName.c_str(),
                         spoolFolder().c_str(), std::strerror(errno));
            return false;
        }
        return pdf_.open(page, docName, [this](const unsigned char* p, size_t n) {
            return file_.write(p, n) && progress_.wrote(n);
        });
    }
    bool band(const Surface& pixels, int top) override { return pdf_.band(pixels, top); }
    bool endPage() override { return pdf_.endPage(); }
    void discard() override {
        pdf_.abandon();
        file_.remove();
    }

  protected:
    virtual std::string spoolFolder() const = 0;

    std::string docName_;
    WriteProgress progress_;
    TempFile file_;
    PdfWriter pdf_;
};

// The PDF printer: the document becomes <folder>/<name>.pdf, or "<name> (2).pdf"
// and so on when that exists.
class PdfFileOutput : public SpooledPdf {
  public:
    explicit PdfFileOutput(std::string folder) : folder_(std::move(folder)) {}

    bool finish() override {
        if (!pdf_.close() || !file_.seal()) return report();
        if (!progress_.ask()) return false;
        std::string base = folder_ + "/" + DocumentFileBase(docName_);
        for (int n = 1; n < 10000; ++n) {
            std::string name = base + (n > 1 ? " (" + std::to_string(n) + ")" : "") + ".pdf";
            if (file_.keepAs(name)) {
                std::fprintf(stderr, "vistrel: printed \"%s\" to %s\n", docName_.c_str(),
                             name.c_str());
                return true;
            }
            if (file_.error() != EEXIST) return report();
        }
        return report();
    }

  private:
    std::string spoolFolder() const override { return folder_; }
    bool report() {
        std::fprintf(stderr, "vistrel: cannot write the PDF of \"%s\" into %s: %s\n",
                     docName_.c_str(), folder_.c_str(),
                     std::strerror(file_.error() ? file_.error() : EIO));
        discard();
        return false;
    }

    std::string folder_;
};

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && IsDirectory(t) ? t : "/tmp";
}

// A CUPS queue: the finished PDF is sent as one job; the abort procedure is
// asked between the pieces it is sent in, and a job cancelled on the way is
// purged from the queue.
class CupsOutput : public SpooledPdf {
  public:
    // media: the paper the pages are laid out for, as the queue names it.
    CupsOutput(std::string queue, std::string media)
        : queue_(std::move(queue)), media_(std::move(media)) {}

    bool finish() override {
        title_ = TitleUtf8(docName_);
        if (!pdf_.close() || !progress_.ask()) return done(false);
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 30000, nullptr);
        if (!http) return done(Fail("cannot reach the print server"));
        // The pages are laid out for the queue's paper already: no scaling.
        cups_option_t* options = nullptr;
        int nOptions = cupsAddOption("print-scaling", "none", 0, &options);
        if (!media_.empty())
            nOptions = cupsAddOption(CUPS_MEDIA, media_.c_str(), nOptions, &options);
        int job = cupsCreateJob(http, queue_.c_str(), title_.c_str(), nOptions, options);
        cupsFreeOptions(nOptions, options);
        if (job <= 0) {
            httpClose(http);
            return done(Fail(cupsLastErrorString()));
        }
        bool sent = send(http, job);
        httpClose(http);
        if (!sent) cupsCancelJob2(CUPS_HTTP_DEFAULT, queue_.c_str(), job, 1);
        return done(sent);
    }

  private:
    std::string spoolFolder() const override { return TempFolder(); }
    bool Fail(const char* why) {
        std::fprintf(stderr, "vistrel: cannot print \"%s\" on %s: %s\n", title_.c_str(),
                     queue_.c_str(), why);
        return false;
    }
    bool done(bool ok) {
        discard();
        return ok;
    }
    bool send(http_t* http, int job) {
        if (cupsStartDocument(http, queue_.c_str(), job, title_.c_str(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE)
            return Fail(cupsLastErrorString());
        if (lseek(file_.fd(), 0, SEEK_SET) != 0) return Fail(std::strerror(errno));
        std::vector<char> buf(64 * 1024);
        for (;;) {
            ssize_t n = read(file_.fd(), buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(std::strerror(errno));
            if (n == 0) break;
            if (!progress_.ask()) return false;
            if (cupsWriteRequestData(http, buf.data(), size_t(n)) != HTTP_STATUS_CONTINUE)
                return Fail(cupsLastErrorString());
        }
        if (cupsFinishDocument(http, queue_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            return Fail(cupsLastErrorString());
        std::fprintf(stderr, "vistrel: printed \"%s\" on %s as job %d\n", title_.c_str(),
                     queue_.c_str(), job);
        return true;
    }

    std::string queue_, media_, title_;
};

bool PaperOfSize(int width, int length, PageFormat& page) {
    if (width <= 0 || length <= 0) return false;
    PageFormat p;
    p.paperWidth = HundredthsMmToPixels(width);
    p.paperHeight = HundredthsMmToPixels(length);
    if (p.printableWidth() <= 0 || p.printableHeight() <= 0 || p.paperWidth >= 32000 ||
        p.paperHeight >= 32000)
        return false;
    page = p;
    return true;
}

// The paper of the user's locale (LC_PAPER), by its PWG name; Letter when the
// locale says nothing.
std::string LocalePaper() {
    std::string name = "na_letter_8.5x11in";
    if (locale_t loc = newlocale(LC_PAPER_MASK, "", locale_t(0))) {
        int w = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
        int h = int(reinterpret_cast<intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
        if (pwg_media_t* m = w > 0 && h > 0 ? pwgMediaForSize(w * 100, h * 100) : nullptr)
            if (m->pwg) name = m->pwg;
        freelocale(loc);
    }
    return name;
}

// The size a queue's media-col-default gives (hundredths of a millimetre).
bool DefaultMediaSize(cups_dest_t* dest, cups_dinfo_t* info, int& width, int& length) {
    ipp_attribute_t* col = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media-col");
    ipp_t* c = col ? ippGetCollection(col, 0) : nullptr;
    ipp_attribute_t* size =
        c ? ippFindAttribute(c, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
    ipp_t* sz = size ? ippGetCollection(size, 0) : nullptr;
    ipp_attribute_t* x = sz ? ippFindAttribute(sz, "x-dimension", IPP_TAG_INTEGER) : nullptr;
    ipp_attribute_t* y = sz ? ippFindAttribute(sz, "y-dimension", IPP_TAG_INTEGER) : nullptr;
    if (!x || !y) return false;
    width = ippGetInteger(x, 0);
    length = ippGetInteger(y, 0);
    return width > 0 && length > 0;
}

// The queue's own default paper: the user's media option for the queue, else
// the queue's media-default or media-col-default (which a PPD's default
// PageSize gives), looked up among the media the queue offers; the locale's
// paper only when the queue names none. `media` is the PWG name the job is
// handed. False when CUPS does not know the queue.
bool CupsQueue(const std::string& name, PageFormat& page, std::string& media) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return false;
    std::string want;
    if (const char* m = cupsGetOption(CUPS_MEDIA, dest->num_options, dest->options)) want = m;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (want.empty() && info)
        if (ipp_attribute_t* def = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA))
            if (const char* m = ippGetString(def, 0, nullptr)) want = m;
    cups_size_t size{};
    int width = 0, length = 0;
    bool found = false;
    if (!want.empty()) {
        if (info && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, want.c_str(), 0, &size))
            found = PaperOfSize(width = size.width, length = size.length, page);
        if (!found && (found = PaperByName(want, page))) {
            pwg_media_t* m = pwgMediaForPWG(want.c_str());
            if (!m) m = pwgMediaForLegacy(want.c_str());
            if (!m) m = pwgMediaForPPD(want.c_str());
            if (m) width = m->width, length = m->length;
        }
    } else if (info && DefaultMediaSize(dest, info, width, length)) {
        // The matching entry of the queue's media, else the size as it is.
        if (cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest, info, width, length, 0, &size))
            width = size.width, length = size.length;
        found = PaperOfSize(width, length, page);
    }
    if (!found && want.empty()) {
        want = LocalePaper();
        found = PaperByName(want, page);
        if (pwg_media_t* m = pwgMediaForPWG(want.c_str())) width = m->width, length = m->length;
    }
    if (!found) {
        std::fprintf(stderr, "vistrel: the queue's paper \"%s\" is unknown; printing on Letter\n",
                     want.c_str());
        page = PageFormat{};
        width = 21590, length = 27940;
    }
    pwg_media_t* pwg = pwgMediaForSize(width, length);
    media = pwg && pwg->pwg ? pwg->pwg : want;
    if (info) cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return true;
}

std::unique_ptr<gdi::DeviceDriver> MakeDriver(const char* driver, const char* device,
                                              const char* output, bool) {
    std::string drv = driver ? driver : "", dev = device ? device : "", port = output ? output : "";
    PageFormat page;
    if (kernel::EqualNoCase(drv, "PDF")) {
        std::string folder = FolderOfPort(port);
        if (!IsDirectory(folder)) {
            std::fprintf(stderr, "vistrel: the PDF printer's folder %s does not exist\n",
                         folder.c_str());
            return nullptr;
        }
        // The paper comes from the printer's own section of WIN.INI.
        char paper[64];
        GetProfileString(dev.c_str(), "paper", "Letter", paper, sizeof paper);
        if (!PaperByName(paper, page)) {
            std::fprintf(stderr, "vistrel: unknown paper \"%s\"; printing on Letter\n", paper);
            page = PageFormat{};
        }
        return std::make_unique<BandDriver>(page, std::make_unique<PdfFileOutput>(folder));
    }
    if (kernel::EqualNoCase(drv, "CUPS")) {
        std::string media;
        if (dev.empty() || !CupsQueue(dev, page, media)) {
            std::fprintf(stderr, "vistrel: no CUPS queue named \"%s\"\n", dev.c_str());
            return nullptr;
        }
        return std::make_unique<BandDriver>(page, std::make_unique<CupsOutput>(dev, media));
    }
    return nullptr;
}

} // namespace

PrinterName DefaultPrinter() {
    char buf[512];
    GetProfileString("windows", "device", "", buf, sizeof buf);
    PrinterName p;
    if (ParseDeviceLine(buf, p)) return p;
    if (buf[0]) return PrinterName{}; // a line that names no printer: there is none
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
        p = PrinterName{dest->name, "CUPS", ""};
        cupsFreeDests(1, dest);
        return p;
    }
    return PrinterName{"PDF", "PDF", ""};
}

void InitPrinters() {
    gdi::SetDeviceDriverFactory(MakeDriver);
}

} // namespace vst::printer
