// The PDF printer for real: File Print writes a PDF that pdftoppm renders back
// at 300 dpi with the image where and as large as the placement says, pixel for
// pixel; files are named after the image and never overwritten; the paper comes
// from the printer's section of WIN.INI; the documents folder is the default;
// a cancelled job and a missing folder leave nothing behind.
#include "print_kit.h"
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMargin = 75; // a quarter inch at 300 dpi

class PdfPrinter : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chdir(work_.path().c_str()), 0);
        mkdir(out_.c_str(), 0755);
        // No CUPS server is asked anything here.
        setenv("CUPS_SERVER", (work_ / "no-cups.sock").c_str(), 1);
    }
    HWND Open(kit::Session& sc, int w, int h, const std::string& ini) {
        kit::WriteBytes(work_ / "img.bmp", kit::MakeBmp(w, h, 24, {}, Blocks));
        printkit::WriteIni(sc, ini);
        sc.start(WinMain, "img.bmp");
        auto images = kit::ImageWindows(sc);
        return images.empty() ? 0 : images[0];
    }
    std::string Device() const { return "[windows]\ndevice=PDF,PDF," + out_ + "/\n"; }
    // Checks the rendered page: ink exactly over the image's place (pdftoppm
    // may widen an image by one pixel where its far edge falls between pixels)
    // and, at the centre of every block of the image, the block's colour.
    // pdftoppm's renderer blends a little of the neighbouring pixel into the
    // first row and column of each image pixel, so those are not compared.
    void ExpectImageAt(const printkit::Picture& page, int w, int h, int scale) {
        vst::Rect ink = printkit::InkBox(page);
        EXPECT_EQ(ink.left, kMargin);
        EXPECT_EQ(ink.top, kMargin);
        EXPECT_NEAR(ink.right, kMargin + w * scale, 1);
        EXPECT_NEAR(ink.bottom, kMargin + h * scale, 1);
        int bad = 0;
        for (int by = 0; by < h / kBlock; ++by)
            for (int bx = 0; bx < w / kBlock; ++bx) {
                int x = kMargin + bx * kBlock * scale + kBlock * scale / 2;
                int y = kMargin + by * kBlock * scale + kBlock * scale / 2;
                uint32_t want = kit::Pattern(bx, by);
                if (!printkit::SameColour(page.at(x, y), want) && bad++ < 5)
                    ADD_FAILURE() << "block " << bx << "," << by << " is " << std::hex
                                  << page.at(x, y) << " not " << want;
            }
        EXPECT_EQ(bad, 0);
    }
    static constexpr int kBlock = 4; // the image is made of 4 x 4 blocks of one colour
    static uint32_t Blocks(int x, int y) { return kit::Pattern(x / kBlock, y / kBlock); }
    kit::TempDir work_;
    std::string out_ = work_ / "out";
};

TEST_F(PdfPrinter, FitWidthAndAsIsComeBackWhereAndAsLargeAsPlaced) {
    kit::Session sc;
    HWND image = Open(sc, 600, 450, Device());
    ASSERT_NE(image, 0);
    testing::internal::CaptureStderr();
    sc.key('P', vst::display::ModCtrl);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sc.messageBox().has_value());
    ASSERT_EQ(printkit::FilesIn(out_), std::vector<std::string>{"img.pdf"});
    EXPECT_NE(said.find(out_ + "/img.pdf"), std::string::npos) << said;
    printkit::Picture page = printkit::RenderPdf(out_ + "/img.pdf");
    ASSERT_EQ(page.width, 2550); // US Letter
    ASSERT_EQ(page.height, 3300);
    ExpectImageAt(page, 600, 450, 4); // 2400 x 1800: four printer pixels per pixel

    // A second job never overwrites the first.
    printkit::SetPrintSettings(image, 0); // as is: one printer pixel per image pixel
    sc.key('P', vst::display::ModCtrl);
    ASSERT_EQ(printkit::FilesIn(out_), (std::vector<std::string>{"img (2).pdf", "img.pdf"}));
    page = printkit::RenderPdf(out_ + "/img (2).pdf");
    ExpectImageAt(page, 600, 450, 1);
}

TEST_F(PdfPrinter, ThePaperComesFromThePrintersSection) {
    kit::Session sc;
    HWND image = Open(sc, 600, 450, Device() + "[PDF]\npaper=A4\n");
    printkit::SetPrintSettings(image, PSO_FULLPAGE);
    sc.key('P', vst::display::ModCtrl);
    printkit::Picture page = printkit::RenderPdf(out_ + "/img.pdf");
    ASSERT_EQ(page.width, 2480);
    ASSERT_EQ(page.height, 3508);
    // The image covers the whole printable area, 2330 x 3358: ink at its far
    // corner, paper beyond (pdftoppm may widen an image by one pixel where its
    // edge falls between pixels).
    EXPECT_NE(page.at(2480 - kMargin - 1, 3508 - kMargin - 1), 0xFFFFFFu);
    EXPECT_EQ(page.at(2480 - kMargin + 1, 3508 - kMargin + 1), 0xFFFFFFu);
}

TEST_F(PdfPrinter, ACancelledJobLeavesNoFile) {
    kit::Session sc;
    Open(sc, 600, 450, Device());
    printkit::QueuePrint(sc, /*thenEscape*/ true);
    auto mb = sc.messageBox();
    ASSERT_TRUE(mb.has_value());
    EXPECT_EQ(mb->text, "Error Printing Bitmap.");
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(printkit::FilesIn(out_).empty());
}

TEST_F(PdfPrinter, WithoutADeviceLineTheDocumentsFolderGetsTheFile) {
    std::string home = work_ / "home";
    mkdir(home.c_str(), 0755);
    mkdir((home + "/.config").c_str(), 0755);
    mkdir((home + "/Papers").c_str(), 0755);
    kit::WriteBytes(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    kit::Session sc;
    Open(sc, 60, 45, "");
    sc.key('P', vst::display::ModCtrl);
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_EQ(printkit::FilesIn(home + "/Papers"), std::vector<std::string>{"img.pdf"});
    // WIN.INI is not written for it.
    EXPECT_EQ(kit::ReadBytes(sc.windowsDir() + "/WIN.INI").find("device"), std::string::npos);
}

int gAbortCalls = 0, gAbortAfter = 0;
BOOL CALLBACK CountingAbort(HDC, int) {
    return ++gAbortCalls <= gAbortAfter;
}

int Bare(uint16_t i, uint16_t p, char* c, int s) {
    return kit::BareMain(i, p, c, s);
}

TEST_F(PdfPrinter, CancelledWhileThePageIsWrittenLeavesNoFile) {
    vst::test::Scenario sc;
    int result = 0;
    kit::Body() = [&] {
        HDC hdc = CreateDC("PDF", "PDF", (out_ + "/").c_str(), nullptr);
        Escape(hdc, SETABORTPROC, 0, reinterpret_cast<const void*>(&CountingAbort), nullptr);
        Escape(hdc, STARTDOC, 5, "noise", nullptr);
        // A page of noise, some megabytes of PDF: the abort procedure says
        // stop at its first question after the last band, as the page is written.
        gAbortAfter = 10;
        RECT band;
        while ((result = Escape(hdc, NEXTBAND, 0, nullptr, &band)) > 0 && !IsRectEmpty(&band)) {
            for (int y = band.top; y < band.bottom; y += 2)
                for (int x = 0; x < band.right; x += 2)
                    SetPixel(hdc, x, y, kit::Pattern(x * 7 + y, y * 3 + x) | 0x010101);
            if (!printkit::FilesIn(out_).size()) ADD_FAILURE() << "no file being written";
        }
        DeleteDC(hdc);
        return 0;
    };
    sc.start(Bare);
    ASSERT_TRUE(sc.waitForExit());
    EXPECT_EQ(result, SP_APPABORT);
    EXPECT_GT(gAbortCalls, 10);
    EXPECT_TRUE(printkit::FilesIn(out_).empty());
}

TEST_F(PdfPrinter, AFolderThatIsNotThereIsNoPrinter) {
    kit::Session sc;
    Open(sc, 60, 45, "[windows]\ndevice=PDF,PDF," + work_ / "missing" + "/\n");
    sc.key('P', vst::display::ModCtrl);
    auto mb = sc.messageBox();
    ASSERT_TRUE(mb.has_value());
    EXPECT_EQ(mb->text, "Unable To Locate Printer.");
    sc.answerMessageBox(IDOK);
    EXPECT_FALSE(std::filesystem::exists(work_ / "missing"));
}

} // namespace
