// CUPS queues for real: the test starts its own cupsd on a private socket with a
// cups-pdf queue, prints to it as WIN.INI's device line names it, and finds the
// job under the image's name and its PDF with the image on the page; a job
// cancelled while printing leaves no job and no file. The server runs the PDF
// backend as root only, so the tests need root (CI has it) and skip otherwise.
#include "print_kit.h"
#include <chrono>
#include <csignal>
#include <cups/cups.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

// A cupsd of the test's own, with one cups-pdf queue writing into out/, made
// with the lpadmin options given ("-o PageSize=Letter": the PPD's default paper).
class PrivateCups {
  public:
    explicit PrivateCups(const std::string& options = "") {
        char tmpl[] = "/tmp/vstcups-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        root_ = tmpl;
        chmod(root_.c_str(), 0755);
        queue_ = "VstTest" + std::to_string(getpid());
        for (const char* d : {"spool", "tmp", "cache", "state", "log", "out", "pdfspool"})
            mkdir((root_ + "/" + d).c_str(), 0755);
        chmod((root_ + "/tmp").c_str(), 01777); // the filters run as lp
        kit::WriteBytes(root_ + "/cupsd.conf", "Listen " + socket() +
                                                   "\nLogLevel info\nBrowsing No\n"
                                                   "DefaultAuthType None\nErrorPolicy abort-job\n"
                                                   "<Location />\nOrder allow,deny\nAllow all\n"
                                                   "</Location>\n<Policy default>\n<Limit All>\n"
                                                   "Order deny,allow\n</Limit>\n</Policy>\n");
        kit::WriteBytes(root_ + "/cups-files.conf",
                        "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nTempDir " +
                            root_ + "/tmp\nCacheDir " + root_ + "/cache\nStateDir " + root_ +
                            "/state\nErrorLog " + root_ + "/log/error_log\nAccessLog " + root_ +
                            "/log/access_log\nPageLog " + root_ +
                            "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                            "User lp\nGroup lp\nSystemGroup root\n");
        // cups-pdf reads the settings of a queue from the system's folder only.
        pdfConf_ = "/etc/cups/cups-pdf-" + queue_ + ".conf";
        kit::WriteBytes(pdfConf_, "Out " + out() + "\nAnonDirName " + out() + "\nSpool " + root_ +
                                      "/pdfspool\nGrp root\n");
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root_ + "/cupsd.conf").c_str(), "-s",
                  (root_ + "/cups-files.conf").c_str(), (char*)nullptr);
            _exit(127);
        }
        setenv("CUPS_SERVER", socket().c_str(), 1);
        cupsSetServer(socket().c_str()); // the library keeps the server it first used
        for (int i = 0; i < 100 && !fs::exists(socket()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string add = "lpadmin -p " + queue_ + " -v cups-pdf:/" + queue_ + " -P " + kPpd + " " +
                          options + " -E 2>/dev/null";
        ready_ = fs::exists(socket()) && std::system(add.c_str()) == 0;
    }
    ~PrivateCups() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!pdfConf_.empty()) std::remove(pdfConf_.c_str());
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    bool ready() const { return ready_; }
    bool makeDefault() const {
        return std::system(("lpadmin -d " + queue_ + " 2>/dev/null").c_str()) == 0;
    }
    const std::string& queue() const { return queue_; }
    std::string socket() const { return root_ + "/cups.sock"; }
    std::string out() const { return root_ + "/out"; }
    // The titles of every job the queue has had.
    std::vector<std::string> jobTitles() const {
        cups_job_t* jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_.c_str(), 0, CUPS_WHICHJOBS_ALL);
        std::vector<std::string> titles;
        for (int i = 0; i < n; ++i)
            titles.push_back(jobs[i].title ? jobs[i].title : "");
        cupsFreeJobs(n, jobs);
        return titles;
    }
    // The media a job was handed ("iso_a4_210x297mm"), as the server keeps it.
    std::string jobMedia(int job) const {
        ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "media");
        ipp_t* resp = cupsDoRequest(CUPS_HTTP_DEFAULT, req, "/");
        std::string media;
        if (ipp_attribute_t* a = resp ? ippFindAttribute(resp, "media", IPP_TAG_ZERO) : nullptr)
            if (const char* m = ippGetString(a, 0, nullptr)) media = m;
        ippDelete(resp);
        return media;
    }
    // The id of the queue's last job.
    int lastJob() const {
        cups_job_t* jobs = nullptr;
        int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_.c_str(), 0, CUPS_WHICHJOBS_ALL);
        int id = 0;
        for (int i = 0; i < n; ++i)
            id = std::max(id, jobs[i].id);
        cupsFreeJobs(n, jobs);
        return id;
    }
    // Waits for the queue to have finished everything.
    bool idle() const {
        for (int i = 0; i < 300; ++i) {
            cups_job_t* jobs = nullptr;
            int n =
                cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue_.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, jobs);
            if (n == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

  private:
    std::string root_, queue_, pdfConf_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

class CupsQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0 || !fs::exists("/usr/sbin/cupsd") ||
            !fs::exists("/usr/lib/cups/backend/cups-pdf") || !fs::exists(kPpd))
            GTEST_SKIP() << "needs root, cupsd and cups-pdf";
        ASSERT_EQ(chdir(work_.path().c_str()), 0);
        cups_ = std::make_unique<PrivateCups>(Options());
        ASSERT_TRUE(cups_->ready()) << "the private cupsd did not come up";
    }
    virtual std::string Options() const { return ""; }
    void Open(kit::Session& sc) {
        kit::WriteBytes(work_ / "img.bmp", kit::MakeBmp(600, 450, 24, {}, [](int x, int y) {
                            return kit::Pattern(x / 50, y / 50); // large blocks of one colour
                        }));
        printkit::WriteIni(sc, "[windows]\ndevice=" + cups_->queue() + ",CUPS,\n");
        sc.start(WinMain, "img.bmp");
    }
    kit::TempDir work_;
    std::unique_ptr<PrivateCups> cups_;
};

TEST_F(CupsQueue, ReceivesTheJobUnderItsTitleAndPrintsThePage) {
    kit::Session sc;
    Open(sc);
    sc.key('P', vst::display::ModCtrl);
    EXPECT_FALSE(sc.messageBox().has_value());
    ASSERT_TRUE(cups_->idle());
    EXPECT_EQ(cups_->jobTitles(), std::vector<std::string>{"img.bmp"});
    std::vector<std::string> files = printkit::FilesIn(cups_->out());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("img", 0), 0u) << files[0];
    printkit::Picture page = printkit::RenderPdf(cups_->out() + "/" + files[0]);
    ASSERT_GT(page.width, 0);
    // The page is laid out for the queue's default paper, the PPD's A4 (2480
    // pixels wide): the image spans its printable width with its proportions
    // kept, in blocks of one colour.
    vst::Rect ink = printkit::InkBox(page);
    EXPECT_NEAR(ink.width(), 2480 - 150, 2);
    EXPECT_NEAR(ink.height() * 4, ink.width() * 3, 8);
    double block = ink.width() / 12.0;
    int bad = 0;
    for (int by = 0; by < 9; ++by)
        for (int bx = 0; bx < 12; ++bx) {
            int x = ink.left + int((bx + 0.5) * block), y = ink.top + int((by + 0.5) * block);
            uint32_t got = page.at(x, y), want = kit::Pattern(bx, by);
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 8) {
                    if (bad++ < 5)
                        ADD_FAILURE() << "block " << bx << "," << by << " " << std::hex << got
                                      << " not " << want;
                    break;
                }
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(CupsQueue, ACancelledJobLeavesNoJobAndNoFile) {
    kit::Session sc;
    Open(sc);
    printkit::QueuePrint(sc, /*thenEscape*/ true);
    auto mb = sc.messageBox();
    ASSERT_TRUE(mb.has_value());
    EXPECT_EQ(mb->text, "Error Printing Bitmap.");
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(cups_->jobTitles().empty());
    EXPECT_TRUE(printkit::FilesIn(cups_->out()).empty());
}

TEST_F(CupsQueue, WithoutADeviceLineTheCupsDefaultPrints) {
    ASSERT_TRUE(cups_->makeDefault());
    setenv("HOME", work_.path().c_str(), 1); // no lpoptions of the user's
    kit::Session sc;
    kit::WriteBytes(work_ / "img.bmp", kit::MakeBmp(8, 8, 24, {}, kit::Pattern));
    sc.start(WinMain, "img.bmp");
    sc.key('P', vst::display::ModCtrl);
    EXPECT_FALSE(sc.messageBox().has_value());
    ASSERT_TRUE(cups_->idle());
    EXPECT_EQ(cups_->jobTitles(), std::vector<std::string>{"img.bmp"});
}

TEST_F(CupsQueue, AQueueCupsDoesNotKnowIsNoPrinter) {
    kit::Session sc;
    kit::WriteBytes(work_ / "img.bmp", kit::MakeBmp(8, 8, 24, {}, kit::Pattern));
    printkit::WriteIni(sc, "[windows]\ndevice=NoSuchQueue,CUPS,\n");
    sc.start(WinMain, "img.bmp");
    sc.key('P', vst::display::ModCtrl);
    auto mb = sc.messageBox();
    ASSERT_TRUE(mb.has_value());
    EXPECT_EQ(mb->text, "Unable To Locate Printer.");
    sc.answerMessageBox(IDOK);
}

struct PaperCase {
    const char* name;
    const char* options; // how the queue is made
    const char* media;   // the PWG name the job is handed
    int widthPt, heightPt;
};

class QueuePaper : public CupsQueue, public ::testing::WithParamInterface<PaperCase> {
  protected:
    std::string Options() const override { return GetParam().options; }
};

// The queue's own default paper, whatever the server's or the locale's: the
// printer's device caps, the media the job is handed and the PDF's page.
TEST_P(QueuePaper, IsWhatTheDeviceTheJobAndThePageSay) {
    const PaperCase& c = GetParam();
    setenv("HOME", work_.path().c_str(), 1); // no lpoptions of the user's
    kit::Session sc;
    Open(sc);
    for (const char* lang : {"C.UTF-8", "en_US.UTF-8", "en_GB.UTF-8"}) {
        setenv("LC_PAPER", lang, 1); // the locale does not decide a queue's paper
        HDC hdc = CreateDC("CUPS", cups_->queue().c_str(), "", nullptr);
        ASSERT_NE(hdc, 0);
        int wantW = (c.widthPt * 300 + 36) / 72 - 150, wantH = (c.heightPt * 300 + 36) / 72 - 150;
        EXPECT_NEAR(GetDeviceCaps(hdc, HORZRES), wantW, 1) << lang;
        EXPECT_NEAR(GetDeviceCaps(hdc, VERTRES), wantH, 1) << lang;
        DeleteDC(hdc);
    }
    unsetenv("LC_PAPER");
    sc.key('P', vst::display::ModCtrl);
    EXPECT_FALSE(sc.messageBox().has_value());
    ASSERT_TRUE(cups_->idle());
    EXPECT_EQ(cups_->jobMedia(cups_->lastJob()), c.media);
    std::vector<std::string> files = printkit::FilesIn(cups_->out());
    ASSERT_EQ(files.size(), 1u);
    std::string info = printkit::PdfPageSize(cups_->out() + "/" + files[0]);
    EXPECT_EQ(info, std::to_string(c.widthPt) + " x " + std::to_string(c.heightPt)) << info;
}

INSTANTIATE_TEST_SUITE_P(
    Queues, QueuePaper,
    ::testing::Values(PaperCase{"A4", "-o PageSize=A4", "iso_a4_210x297mm", 595, 842},
                      PaperCase{"Letter", "-o PageSize=Letter", "na_letter_8.5x11in", 612, 792},
                      PaperCase{"MediaDefaultA4",
                                "-o PageSize=Letter -o media-default=iso_a4_210x297mm",
                                "iso_a4_210x297mm", 595, 842},
                      PaperCase{"MediaDefaultLetter",
                                "-o PageSize=A4 -o media-default=na_letter_8.5x11in",
                                "na_letter_8.5x11in", 612, 792}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
