// The print job against a recording driver: the worked example, the placement
// modes, one-to-one bands, bands outside the image, printing in one pass, a
// driver without NEXTBAND or BANDINFO, Cancel, the Windows 3.0 GDI, the error
// report, a second job and closing while a job runs; and the document calls.
#include "print_kit.h"
#include "gdi/gdi_internal.h"
#include "printer/banddriver.h"
#include "user/core/user_internal.h"
#include <unistd.h>

using printkit::Log;
using printkit::Recorder;
using vst::test::Scenario;

// Every test of this binary sees the DIB drawing calls in the recorder's log.
[[maybe_unused]] static const bool gDrawLogOn = [] {
    vst::gdi::SetDibDrawLog(&Log());
    return true;
}();

namespace {

// A program with one image open (640 x 480 unless told) and the recorder as
// the default printer.
class PrintJob : public ::testing::Test {
  protected:
    void SetUp() override {
        Log().clear();
        printkit::Current() = nullptr;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    HWND Open(Scenario& sc, int w = 640, int h = 480, const std::string& ini = "",
              std::function<void(Recorder&)> setup = {}) {
        kit::WriteBytes(dir_ / "img.bmp", kit::MakeBmp(w, h, 24, {}, kit::Pattern));
        printkit::WriteIni(sc, "[windows]\ndevice=Recorder,REC,LPT1:\n" + ini);
        printkit::InstallRecorder(std::move(setup));
        sc.start(WinMain, "img.bmp");
        std::vector<HWND> images = kit::ImageWindows(sc);
        return images.empty() ? 0 : images[0];
    }
    void Print(Scenario& sc) { sc.key('P', vst::display::ModCtrl); }
    // With the images closed the program holds nothing of the job.
    void CloseAllAndExpectClean(Scenario& sc) {
        PostMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
        sc.runUntilIdle();
        kit::ExpectLedgerClean(sc);
    }
    // Answers every message box, returning their texts in order.
    std::vector<std::string> Boxes(Scenario& sc) {
        std::vector<std::string> texts;
        while (auto mb = sc.messageBox()) {
            texts.push_back(mb->text);
            sc.answerMessageBox(IDOK);
        }
        return texts;
    }
    kit::TempDir dir_;
};

TEST_F(PrintJob, TheWorkedExampleFitsTheWidthInBands) {
    kit::Session sc;
    HWND image = Open(sc);
    ASSERT_NE(image, 0);
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty()); // a job that succeeds says nothing
    std::vector<std::string> draws = printkit::Matching("StretchDIBits");
    ASSERT_EQ(draws.size(), 6u); // 1800 rows of 3150: six bands of 300
    EXPECT_EQ(draws[0], "StretchDIBits 0,0,2400,300 <- 0,400,640,80");
    EXPECT_EQ(draws[1], "StretchDIBits 0,300,2400,300 <- 0,320,640,80");
    EXPECT_EQ(draws[5], "StretchDIBits 0,1500,2400,300 <- 0,0,640,80");
    EXPECT_TRUE(printkit::Matching("SetDIBitsToDevice").empty());
    // The progress after each band that meets the image, and none after.
    std::vector<std::string> percents = printkit::Matching("PERCENT");
    ASSERT_EQ(percents.size(), 6u);
    EXPECT_EQ(percents[0], "PERCENT  17% done");
    EXPECT_EQ(percents[1], "PERCENT  33% done");
    EXPECT_EQ(percents[5], "PERCENT 100% done");

    // Abort procedure, document, the bands (the empty one ends the page), end of document.
    std::vector<std::string> esc = printkit::Escapes();
    std::vector<std::string> want = {"SETABORTPROC", "STARTDOC img.bmp", "QUERYESCSUPPORT 3",
                                     "QUERYESCSUPPORT 24"};
    for (int i = 0; i < 11; ++i) {
        want.push_back("NEXTBAND");
        want.push_back("BANDINFO");
    }
    want.push_back("NEXTBAND");
    want.push_back("ENDDOC");
    EXPECT_EQ(esc, want);
    // The DC, the dialog, the procedure instances, the printer's blocks and the
    // DIB's lock are all gone.
    EXPECT_EQ(sc.findWindow(nullptr, "Print"), 0);
    EXPECT_TRUE(IsWindow(image));
    CloseAllAndExpectClean(sc);
}

struct Placement {
    const char* name;
    WORD wSize;
    int16_t sx, sy;
    const char* firstCall; // the first band's drawing
    int calls;             // bands that meet the destination
};

class PlacementModes : public PrintJob, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementModes, PutTheImageWhereTheModeSays) {
    const Placement& p = GetParam();
    kit::Session sc;
    HWND image = Open(sc);
    printkit::SetPrintSettings(image, p.wSize, p.sx, p.sy);
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty());
    std::vector<std::string> draws;
    for (auto& l : Log())
        if (l.rfind("StretchDIBits", 0) == 0 || l.rfind("SetDIBitsToDevice", 0) == 0)
            draws.push_back(l);
    ASSERT_EQ(int(draws.size()), p.calls);
    EXPECT_EQ(draws[0], p.firstCall);
}

INSTANTIATE_TEST_SUITE_P(
    , PlacementModes,
    ::testing::Values(
        // The whole printable area, whatever the proportions: 11 bands.
        Placement{"FullPage", PSO_FULLPAGE, 1, 1, "StretchDIBits 0,0,2400,300 <- 0,434,640,46", 11},
        // Twice the width and three times the height: 1280 x 1440, five bands.
        Placement{"Scaled2x3", PSO_SCALED, 2, 3, "StretchDIBits 0,0,1280,300 <- 0,380,640,100", 5},
        // One printer pixel per image pixel: SetDIBitsToDevice with the whole DIB's lines.
        Placement{"Scaled1x1", PSO_SCALED, 1, 1,
                  "SetDIBitsToDevice 0,0,640,300 <- 0,180 lines 0+480", 2},
        Placement{"AsIs", 0, 1, 1, "SetDIBitsToDevice 0,0,640,300 <- 0,180 lines 0+480", 2}),
    [](const ::testing::TestParamInfo<Placement>& i) { return std::string(i.param.name); });

TEST_F(PrintJob, OnePassDrawsOnceAndEndsThePage) {
    kit::Session sc;
    HWND image = Open(sc);
    printkit::SetPrintSettings(image, PSO_FITWIDTH, 1, 1, /*banding*/ 0);
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty());
    std::vector<std::string> want = {
        "SETABORTPROC",      "STARTDOC img.bmp", "StretchDIBits 0,0,2400,1800 <- 0,0,640,480",
        "PERCENT 100% done", "NEWFRAME",         "ENDDOC"};
    EXPECT_EQ(Log(), want);
}

TEST_F(PrintJob, ADriverWithoutNextBandPrintsNothingButEndsTheDocument) {
    kit::Session sc;
    Open(sc, 640, 480, "", [](Recorder& r) { r.nextBand = false; });
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{"Printer Driver Error!"});
    std::vector<std::string> want = {"SETABORTPROC", "STARTDOC img.bmp", "QUERYESCSUPPORT 3",
                                     "ENDDOC"};
    EXPECT_EQ(Log(), want);
}

TEST_F(PrintJob, BandInfoSaysWhichBandsGetGraphics) {
    {
        kit::Session sc;
        Open(sc, 640, 480, "", [](Recorder& r) { r.bandInfo = false; });
        Print(sc);
        EXPECT_TRUE(Boxes(sc).empty());
        EXPECT_EQ(printkit::Matching("StretchDIBits").size(), 6u);
        EXPECT_TRUE(printkit::Matching("BANDINFO").empty());
    }
}

TEST_F(PrintJob, ATextOnlyBandGetsNothingDrawn) {
    kit::Session sc;
    Open(sc, 640, 480, "", [](Recorder& r) { r.textOnlyBands = {1}; });
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty());
    std::vector<std::string> draws = printkit::Matching("StretchDIBits");
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[1], "StretchDIBits 0,600,2400,300 <- 0,240,640,80");
}

enum class CancelBy { Button, Enter, Escape, SystemClose };

class CancelJob : public PrintJob, public ::testing::WithParamInterface<CancelBy> {};

TEST_P(CancelJob, SkipsTheEndOfTheDocument) {
    kit::Session sc;
    CancelBy how = GetParam();
    Open(sc, 640, 480, "", [&sc, how](Recorder& r) {
        r.onBand = [&sc, how](int band) {
            if (band != 2) return;
            HWND cancel = GetDlgItem(hwndAbortDlg, IDCANCEL);
            ASSERT_NE(cancel, 0);
            using vst::display::EventType;
            switch (how) {
            case CancelBy::Button:
                // A click on the button, as the user makes it.
                PostMessage(cancel, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                PostMessage(cancel, WM_LBUTTONUP, 0, 0);
                break;
            case CancelBy::Enter:
            case CancelBy::Escape: {
                uint16_t vk = how == CancelBy::Enter ? VK_RETURN : VK_ESCAPE;
                sc.queue(printkit::KeyEvent(EventType::KeyDown, vk));
                sc.queue(printkit::KeyEvent(EventType::KeyUp, vk));
                break;
            }
            case CancelBy::SystemClose:
                PostMessage(hwndAbortDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            }
        };
    });
    Print(sc);
    // The job stops at the next band; the driver then refuses it.
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{"Error Printing Bitmap."});
    EXPECT_EQ(printkit::Matching("StretchDIBits").size(), 2u);
    EXPECT_TRUE(printkit::Matching("ENDDOC").empty());
    EXPECT_EQ(sc.findWindow(nullptr, "Print"), 0);
    CloseAllAndExpectClean(sc);
}

INSTANTIATE_TEST_SUITE_P(, CancelJob,
                         ::testing::Values(CancelBy::Button, CancelBy::Enter, CancelBy::Escape,
                                           CancelBy::SystemClose));

TEST_F(PrintJob, WhileAJobRunsPrintAndClosingWaitForIt) {
    kit::Session sc;
    HWND image = 0;
    Open(sc, 640, 480, "", [&](Recorder& r) {
        r.onBand = [&](int band) {
            if (band != 2) return;
            // The frame's menu works during the job; these must not disturb it.
            PostMessage(hwndFrame, WM_COMMAND, IDM_PRINT, 0);
            PostMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
            PostMessage(image, WM_SYSCOMMAND, SC_CLOSE, 0);
            PostMessage(hwndFrame, WM_CLOSE, 0, 0);
        };
    });
    image = kit::ImageWindows(sc)[0];
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty());
    EXPECT_EQ(printkit::Matching("STARTDOC").size(), 1u);
    EXPECT_EQ(printkit::Matching("StretchDIBits").size(), 6u);
    EXPECT_EQ(printkit::Matching("ENDDOC").size(), 1u);
    EXPECT_TRUE(IsWindow(image));
    EXPECT_TRUE(IsWindow(hwndFrame));
    // Once the job has ended the same commands work again.
    PostMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    EXPECT_FALSE(IsWindow(image));
}

TEST_F(PrintJob, NoActiveImageMeansNoJob) {
    kit::Session sc;
    Open(sc);
    PostMessage(hwndFrame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    PostMessage(hwndFrame, WM_COMMAND, IDM_PRINT, 0);
    sc.runUntilIdle();
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_EQ(printkit::Current(), nullptr); // no printer DC was made
    EXPECT_TRUE(Log().empty());
}

TEST_F(PrintJob, NoPrinterIsReported) {
    kit::Session sc;
    Open(sc, 640, 480);
    printkit::WriteIni(sc, "[windows]\ndevice=Nothing,NOSUCHDRIVER,LPT1:\n");
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{"Unable To Locate Printer."});
    EXPECT_TRUE(Log().empty());
    CloseAllAndExpectClean(sc);
}

TEST_F(PrintJob, DocumentFunctionsOnWindows30StopBeforeTheDocument) {
    kit::Session sc;
    HWND image = Open(sc, 640, 480, "[vistrel]\ngdiversion=3.0\n");
    printkit::SetPrintSettings(image, PSO_FITWIDTH, 1, 1, 1, /*docCalls*/ 1);
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{"Error Accessing GDI Function."});
    EXPECT_TRUE(Log().empty()); // no escape was tried in the function's place
    EXPECT_EQ(sc.findWindow(nullptr, "Print"), 0);
}

TEST_F(PrintJob, DocumentFunctionsOnWindows31PrintTheSameBands) {
    kit::Session sc;
    HWND image = Open(sc);
    printkit::SetPrintSettings(image, PSO_FITWIDTH, 1, 1, 1, 1);
    Print(sc);
    EXPECT_TRUE(Boxes(sc).empty());
    EXPECT_EQ(printkit::Matching("StretchDIBits").size(), 6u);
    EXPECT_EQ(printkit::Escapes().front(), "SETABORTPROC");
    EXPECT_EQ(printkit::Escapes()[1], "STARTDOC img.bmp");
    EXPECT_EQ(printkit::Escapes().back(), "ENDDOC");
}

TEST_F(PrintJob, RefusedStartOfDocumentGoesStraightToTheEnd) {
    kit::Session sc;
    Open(sc, 640, 480, "", [](Recorder& r) { r.startDocResult = SP_ERROR; });
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{"Error Initializing Printer.."});
    std::vector<std::string> want = {"SETABORTPROC", "STARTDOC img.bmp"};
    EXPECT_EQ(Log(), want);
}

// The band driver itself, its pages going to a recording output: what reaches
// it, and in what order.
class BandLog : public vst::printer::PageOutput {
  public:
    explicit BandLog(std::vector<std::string>* log) : log_(log) {}
    bool begin(const std::string& doc, const vst::printer::PageFormat&,
               vst::printer::KeepGoing) override {
        log_->push_back("begin " + doc);
        return true;
    }
    bool band(const vst::Surface& pixels, int top) override {
        log_->push_back("band " + std::to_string(top) + "+" + std::to_string(pixels.height));
        return true;
    }
    bool endPage() override {
        log_->push_back("endPage");
        return true;
    }
    bool finish() override {
        log_->push_back("finish");
        return true;
    }
    void discard() override { log_->push_back("discard"); }

  private:
    std::vector<std::string>* log_;
};

TEST_F(PrintJob, ARealDriverGetsItsBandsTopToBottomOnce) {
    std::vector<std::string> got;
    kit::Session sc;
    vst::gdi::SetDeviceDriverFactory([&](const char* driver, const char*, const char*,
                                         bool) -> std::unique_ptr<vst::gdi::DeviceDriver> {
        if (std::string(driver) != "REC") return nullptr;
        return std::make_unique<vst::printer::BandDriver>(vst::printer::PageFormat{},
                                                          std::make_unique<BandLog>(&got));
    });
    kit::WriteBytes(dir_ / "img.bmp", kit::MakeBmp(640, 480, 24, {}, kit::Pattern));
    printkit::WriteIni(sc, "[windows]\ndevice=Recorder,REC,LPT1:\n");
    sc.start(WinMain, "img.bmp");
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{});
    // Letter's printable 3150 rows: ten bands of 300 and one of 150, in order.
    std::vector<std::string> want = {"begin img.bmp"};
    for (int top = 0; top < 3150; top += 300)
        want.push_back("band " + std::to_string(top) + "+" +
                       std::to_string(std::min(300, 3150 - top)));
    want.push_back("endPage");
    want.push_back("finish");
    EXPECT_EQ(got, want);
    CloseAllAndExpectClean(sc);
}

// ---- Pieces of the job called directly inside the program -------------------------

int BodyMain(uint16_t hInstance, uint16_t p, char* c, int s) {
    return kit::KitMain(hInstance, p, c, s);
}

TEST_F(PrintJob, TheErrorReportShowsOneBoxPerBitLowestFirst) {
    Scenario sc;
    unsigned beepsBefore = vst::user::BeepCount();
    kit::Body() = [] {
        ReportPrintErrors(hwndFrame, 0x00842);
        ReportPrintErrors(hwndFrame, 0);
        ReportPrintErrors(hwndFrame, 0x20000); // no string 818: a beep
        return 0;
    };
    sc.start(BodyMain);
    std::vector<std::string> want = {"Unable To Locate Printer.", "Error Initializing Printer..",
                                     "Error Printing Bitmap.", "Print Job Finished"};
    EXPECT_EQ(Boxes(sc), want);
    ASSERT_TRUE(sc.waitForExit());
    // Every box beeps as it opens; the bit without a string beeps once more.
    EXPECT_EQ(vst::user::BeepCount() - beepsBefore, want.size() + 1);
}

TEST_F(PrintJob, AnImageWithoutPixelsPrintsNothing) {
    Scenario sc;
    printkit::WriteIni(sc, "[windows]\ndevice=Recorder,REC,LPT1:\n");
    printkit::InstallRecorder();
    DWORD masks[2] = {0xDEADBEEF, 0xDEADBEEF}; // neither a mask nor 0: set only by the job
    kit::Body() = [&] {
        for (int i = 0; i < 2; ++i) {
            HGLOBAL h = GlobalAlloc(GHND, 40 + 16);
            DibInitInfoHeader(GlobalLock(h), i ? 8 : 0, i ? 0 : 8, 24);
            GlobalUnlock(h);
            RECT rc{0, 0, 0, 0};
            masks[i] = PrintImageJob(h, &rc, PLACE_FITWIDTH, TRUE, FALSE, "empty");
            GlobalFree(h);
        }
        return 0;
    };
    sc.start(BodyMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(masks[0], PRERR_NOIMAGE);
    EXPECT_EQ(masks[1], PRERR_NOIMAGE);
    EXPECT_EQ(printkit::Current(), nullptr); // the printer was never asked
}

// An image more than about 13 times taller than wide, printed fit-width to the
// PDF printer: the height stops at what a RECT holds and the width shrinks with
// it, so each band of 10 rows is as tall as half the printed width.
// What a driver's failures leave in the job's mask, the job called as File
// Print calls it, over a 64 x 48 picture fitted to the width.
struct FaultCase {
    const char* name;
    std::function<void(Recorder&)> setup;
    WORD wPlacement;
    DWORD must;    // bits the mask holds
    DWORD mustNot; // and bits it does not
    bool endDoc;   // the document was ended
};

class DriverFaults : public PrintJob, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DriverFaults, ShowInTheMask) {
    const FaultCase& c = GetParam();
    Scenario sc;
    printkit::WriteIni(sc, "[windows]\ndevice=Recorder,REC,LPT1:\n");
    printkit::InstallRecorder(c.setup);
    DWORD mask = 0xDEADBEEF;
    kit::Body() = [&] {
        HGLOBAL h = GlobalAlloc(GHND, 40 + 64 * 48 * 3);
        DibInitInfoHeader(GlobalLock(h), 64, 48, 24);
        GlobalUnlock(h);
        RECT rc{1, 1, 0, 0}; // scaled placements read the scale from left and top
        mask = PrintImageJob(h, &rc, c.wPlacement, TRUE, FALSE, "faults");
        GlobalFree(h);
        return 0;
    };
    sc.start(BodyMain);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(mask & c.must, c.must) << std::hex << mask;
    EXPECT_EQ(mask & c.mustNot, 0u) << std::hex << mask;
    EXPECT_EQ(printkit::Matching("ENDDOC").size(), c.endDoc ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , DriverFaults,
    ::testing::Values(FaultCase{"BandInfoRefused", [](Recorder& r) { r.bandInfoResult = 0; },
                                PLACE_FITWIDTH, PRERR_BANDINFO,
                                PRERR_STRETCHDIBITS | PRERR_SETDIBITS, true},
                      // Stretched onto the page, or one to one.
                      FaultCase{"StretchingFails", [](Recorder& r) { r.noSurface = true; },
                                PLACE_FITWIDTH, PRERR_STRETCHDIBITS, PRERR_BANDINFO, true},
                      FaultCase{"SettingBitsFails", [](Recorder& r) { r.noSurface = true; },
                                PLACE_SCALED, PRERR_SETDIBITS, PRERR_BANDINFO, true},
                      // The driver asks its abort procedure with an error (out of disk): the
                      // job stops there and the document is not ended.
                      FaultCase{"AbortAskedWithAnError",
                                [](Recorder& r) { r.abortCode = SP_OUTOFDISK; }, PLACE_FITWIDTH,
                                PRERR_NEXTBAND, 0, false}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(PrintJob, FitWidthOfATallImageKeepsItsProportions) {
    Scenario sc;
    kit::TempDir out;
    kit::WriteBytes(dir_ / "tall.bmp", kit::MakeBmp(20, 1000, 24, {}, [](int, int y) {
                        return (y / 10) % 2 ? 0x0000C0u : 0xC00000u;
                    }));
    printkit::WriteIni(sc, "[windows]\ndevice=PDF,PDF," + out.path() + "/\n");
    sc.start(WinMain, "tall.bmp");
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    printkit::SetPrintSettings(images[0], PSO_FITWIDTH);
    Print(sc);
    EXPECT_EQ(Boxes(sc), std::vector<std::string>{});
    std::vector<std::string> files = printkit::FilesIn(out.path());
    ASSERT_EQ(files.size(), 1u);
    printkit::Picture page = printkit::RenderPdf(out.path() + "/" + files[0]);
    ASSERT_GT(page.width, 0);
    vst::Rect ink = printkit::InkBox(page);
    // 2400 * 32767 / 120000 pixels wide, on a page that shows its first bands.
    EXPECT_NEAR(ink.width(), 655, 2);
    // Where the colour turns from red to blue or back, down the middle; the
    // job maps each band of the page to whole source rows, so a single band may
    // be off by up to one source row (a tenth of a band); their mean is what the
    // width implies.
    int x = (ink.left + ink.right) / 2;
    auto red = [&](int y) { return (page.at(x, y) >> 16 & 0xFF) > (page.at(x, y) & 0xFF); };
    std::vector<int> edges;
    for (int y = ink.top + 1; y < ink.bottom; ++y)
        if (red(y) != red(y - 1)) edges.push_back(y);
    ASSERT_GE(edges.size(), 4u);
    for (size_t k = 1; k < edges.size(); ++k)
        EXPECT_NEAR(edges[k] - edges[k - 1], ink.width() / 2.0, ink.width() / 20.0 + 1)
            << "band " << k;
    double mean = double(edges.back() - edges.front()) / double(edges.size() - 1);
    EXPECT_NEAR(mean, ink.width() / 2.0, 2);
}

// ---- The document calls ----------------------------------------------------------

struct DocCallResults {
    DWORD setAbort, startDoc, startPage, endPage, endDoc;
};

DocCallResults RunDocCalls(Scenario& sc, BOOL escapes, const char* name) {
    DocCallResults r{};
    printkit::WriteIni(sc, std::string("[windows]\ndevice=Recorder,REC,LPT1:\n") +
                               (escapes ? "" : "[vistrel]\ngdiversion=3.0\n"));
    printkit::InstallRecorder([](Recorder& rec) { rec.endPageResult = 0; });
    kit::Body() = [&] {
        HDC hdc = CreateDC("REC", "Recorder", "LPT1:", nullptr);
        fUseEscapes = (int16_t)escapes;
        r.setAbort = JobSetAbortProc(hdc, AS_FARPROC(PRINTABORTPROC));
        r.startDoc = JobStartDoc(hdc, name);
        r.startPage = JobStartPage(hdc);
        r.endPage = JobEndPage(hdc);
        r.endDoc = JobEndDoc(hdc);
        DeleteDC(hdc);
        return 0;
    };
    sc.start(BodyMain);
    EXPECT_TRUE(sc.waitForExit());
    return r;
}

TEST_F(PrintJob, EscapesStartNoPageAndTakeZeroAsSuccess) {
    Scenario sc;
    DocCallResults r = RunDocCalls(sc, TRUE, "");
    EXPECT_EQ(r.setAbort + r.startDoc + r.startPage + r.endPage + r.endDoc, 0u);
    // An empty name gives STARTDOC no bytes; NEWFRAME's 0 is no failure.
    std::vector<std::string> want = {"SETABORTPROC", "STARTDOC ", "NEWFRAME", "ENDDOC"};
    EXPECT_EQ(Log(), want);
}

TEST_F(PrintJob, MissingDocumentFunctionsHaveTheirOwnBits) {
    Scenario sc;
    DocCallResults r = RunDocCalls(sc, FALSE, "doc");
    EXPECT_EQ(r.setAbort, PRERR_NOSETABORTPROC);
    EXPECT_EQ(r.startDoc, PRERR_NOSTARTDOC);
    EXPECT_EQ(r.startPage, PRERR_NOSTARTPAGE);
    EXPECT_EQ(r.endPage, PRERR_NOENDPAGE);
    EXPECT_EQ(r.endDoc, PRERR_NOENDDOC);
    EXPECT_TRUE(Log().empty());
}

} // namespace
