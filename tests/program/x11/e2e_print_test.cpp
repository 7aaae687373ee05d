// Printing end to end on a real X server: Ctrl+P on an open image shows the
// "Print" dialog with its progress line while the PDF printer works, and the
// PDF appears in the printer's folder; Cancel pressed with xdotool during a
// large print leaves no file behind.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// A picture of noise that fills the page (800 x 1050 at three printer pixels
// per pixel), so that the job takes long enough to be watched.
std::string NoisePage() {
    static std::string file = Make24BitFile("print-noise.bmp", 800, 1050);
    return file;
}

class Printing : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(NoisePage().empty()) << "could not make the test file";
        out_ = Dir() + "/pdf" + std::to_string(++runs_);
        Sh("rm -rf " + Quote(out_) + " && mkdir -p " + Quote(out_));
    }
    std::string Ini() const { return "[windows]\ndevice=PDF,PDF," + out_ + "/\n"; }
    std::vector<std::string> Files() const { return ShLines("ls -A " + Quote(out_)); }
    std::string out_;
    static int runs_;
};
int Printing::runs_ = 0;

TEST_F(Printing, CtrlPShowsTheProgressAndWritesThePdf) {
    Program vistrel(NoisePage(), Ini());
    ASSERT_NE(vistrel.Restore(), 0u);
    ASSERT_TRUE(WaitFocus(vistrel.frame())); // the image opened with the frame
    Key("ctrl+p");
    unsigned long dlg = WaitWindow("Print", 100, 8000);
    ASSERT_NE(dlg, 0u) << "the Print dialog did not show";
    // While the job runs, the dialog's progress line (a static of 135 x 9
    // dialog units at 12, 25, under the "Please Wait" line) shows "NN% done":
    // dark text where the line was blank before the first band.
    Geometry g = GeometryOf(dlg);
    int lineX = g.x + 5 + 12 * 6 / 4, lineY = g.y + 24 + 25 * 13 / 8;
    int lineW = 135 * 6 / 4, lineH = 9 * 13 / 8;
    int texts = 0;
    for (int i = 0; i < 200 && texts == 0 && !VisibleWindows("Print").empty(); ++i) {
        Surface shot =
            x11test::ImportRoot(kScreenW, kScreenH, i == 0 ? Dir() + "/print-dialog.png" : "");
        int dark = 0;
        for (int y = lineY; y < lineY + lineH; ++y)
            for (int x = lineX; x < lineX + lineW; ++x)
                if (x >= 0 && y >= 0 && x < shot.width && y < shot.height &&
                    (shot.at(x, y) & 0xFFFFFF) == 0)
                    ++dark;
        if (dark > 20) {
            ++texts;
            x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/print-progress.png");
        }
    }
    EXPECT_GT(texts, 0) << "the progress line showed no text while the job ran";
    EXPECT_TRUE(WaitGone("Print", 30000));
    EXPECT_TRUE(
        WaitFor([&] { return Files() == std::vector<std::string>{"print-noise.pdf"}; }, 10000))
        << "files: " << Files().size();
    EXPECT_TRUE(VisibleWindows("Error").empty()); // a job that succeeds says nothing
    // The PDF holds one page of US Letter.
    EXPECT_EQ(
        ShOut("pdfinfo " + Quote(out_ + "/print-noise.pdf") + " | sed -n 's/^Page size: *//p'"),
        "612 x 792 pts (letter)");
}

TEST_F(Printing, CancelDuringALargePrintLeavesNothing) {
    Program vistrel(NoisePage(), Ini());
    ASSERT_NE(vistrel.Restore(), 0u);
    ASSERT_TRUE(WaitFocus(vistrel.frame())); // the image opened with the frame
    Key("ctrl+p");
    unsigned long dlg = WaitWindow("Print", 100, 8000);
    ASSERT_NE(dlg, 0u);
    ASSERT_TRUE(WaitFocus(dlg));
    Key("Escape");
    // The job stops at the next band; the driver then refuses it.
    ASSERT_TRUE(WaitGone("Print", 10000));
    unsigned long box = WaitWindow("Error", 0, 8000);
    ASSERT_NE(box, 0u) << "no report of the cancelled job";
    WaitFocus(box);
    Key("Return");
    EXPECT_TRUE(WaitGone("Error", 5000));
    EXPECT_TRUE(Files().empty()) << "left: " << (Files().empty() ? "" : Files()[0]);
}

} // namespace

// The run's folder goes when every test passed.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new vst::x11test::TempDirCleanup);
