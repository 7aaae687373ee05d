// Grabs started from the command line, end to end on a private Xvfb: the
// vistrel binary run as a key binding or a script runs it, judged by `import`,
// ImageMagick and xclip.
//   - --grab desktop --save writes the screen as import sees it, in the form
//     --format names;
//   - --grab area --save writes the dragged rectangle; Escape cancels it;
//   - --grab desktop --clipboard leaves the screen on the clipboard;
//   - --delay waits before the grab starts;
//   - --grab without --save shows the frame with the new image;
//   - bad options and files that cannot be written: one line, a failing status.
#include "e2e_util.h"
#include <X11/Xutil.h>
#include <chrono>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

struct RunResult {
    int status = -1;
    std::vector<std::string> err; // the lines on standard error
};

std::string VistrelCommand(const std::string& args, const std::string& errFile) {
    const char* exe = std::getenv("VST_VISTREL");
    return "cd " + Quote(Dir()) + " && VISTREL_WINDIR=" + Quote(Dir() + "/windir") + " " +
           Quote(exe ? exe : "vistrel") + " " + args + " >/dev/null 2>" + Quote(errFile);
}

// Runs vistrel to its end.
RunResult Vistrel(const std::string& args) {
    std::string errFile = Dir() + "/stderr";
    RunResult r;
    r.status = Sh(VistrelCommand(args, errFile));
    r.err = ShLines("cat " + Quote(errFile));
    return r;
}

// vistrel in the background, for the grabs that wait for the user.
class Background {
  public:
    explicit Background(const std::string& args)
        : pid_(x11test::Spawn("sh -c " + Quote(VistrelCommand(args, Dir() + "/stderr-bg")))) {}
    ~Background() {
        if (pid_ > 0) x11test::Stop(pid_);
    }
    // Its exit status once it has ended, -1 when it runs on after `ms`.
    int Wait(int ms = 8000) {
        int st = 0;
        if (!WaitFor([&] { return waitpid(pid_, &st, WNOHANG) == pid_; }, ms)) return -1;
        pid_ = 0;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::vector<std::string> Err() const { return ShLines("cat " + Quote(Dir() + "/stderr-bg")); }

  private:
    pid_t pid_;
};

class CommandLine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Sh("mkdir -p " + Quote(Dir() + "/windir"));
        Display* dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        PaintNoiseRoot(dpy, kScreenW, kScreenH, 21); // any pixel out of place shows
        XCloseDisplay(dpy);
        Sh("xdotool mousemove 1000 760");
        screen_ = x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/cmdline-reference.png");
        ASSERT_EQ(screen_.width, kScreenW);
    }
    static Surface screen_;
};
Surface CommandLine::screen_;

// Bytes of a file's header: the DIB header's size, depth and compression.
struct FileForm {
    uint32_t headerSize = 0;
    int bits = 0;
    int compression = -1;
};

FileForm FormOf(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    unsigned char h[34] = {};
    f.read(reinterpret_cast<char*>(h), sizeof h);
    FileForm form;
    if (h[0] != 'B' || h[1] != 'M') return form;
    form.headerSize = uint32_t(h[14]) | uint32_t(h[15]) << 8;
    if (form.headerSize == 12) {
        form.bits = h[24];
        form.compression = 0;
    } else {
        form.bits = h[28];
        form.compression = h[30];
    }
    return form;
}

TEST_F(CommandLine, DesktopSaveIsTheScreenAsImportSeesIt) {
    std::string out = Dir() + "/desktop.bmp";
    RunResult r = Vistrel("--grab desktop --save " + Quote(out));
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err.front());
    EXPECT_TRUE(r.err.empty()) << r.err.front();
    FileForm form = FormOf(out);
    EXPECT_EQ(form.bits, 24);
    EXPECT_EQ(form.compression, 0);
    Surface got = DecodeWithMagick(out);
    ASSERT_EQ(got.width, kScreenW);
    ASSERT_EQ(got.height, kScreenH);
    EXPECT_EQ(Mismatches(got, screen_), 0) << "the file is not the screen";
    // Nothing of the program stayed behind on the screen.
    EXPECT_EQ(Mismatches(x11test::ImportRoot(kScreenW, kScreenH), screen_), 0);
}

struct FormCase {
    const char* format;
    uint32_t headerSize;
    int bits;
    int compression;
};

TEST_F(CommandLine, FormatNamesTheFormWritten) {
    const FormCase cases[] = {
        {"rgb8", 40, 8, 0}, {"rle8", 40, 8, 1},    {"rle4", 40, 4, 2},
        {"rgb1", 40, 1, 0}, {"os2-24", 12, 24, 0}, {"os2-4", 12, 4, 0},
    };
    for (const FormCase& c : cases) {
        std::string out = Dir() + "/form-" + c.format + ".bmp";
        RunResult r =
            Vistrel("--grab desktop --format " + std::string(c.format) + " --save " + Quote(out));
        ASSERT_EQ(r.status, 0) << c.format;
        FileForm form = FormOf(out);
        EXPECT_EQ(form.headerSize, c.headerSize) << c.format;
        EXPECT_EQ(form.bits, c.bits) << c.format;
        EXPECT_EQ(form.compression, c.compression) << c.format;
        Surface got = DecodeWithMagick(out);
        EXPECT_EQ(got.width, kScreenW) << c.format << ": ImageMagick cannot read it";
    }
}

// Starts `vistrel --grab area ...` and waits until it holds the pointer.
void WaitForDrag(Background& v) {
    (void)v;
    ASSERT_TRUE(WaitFor(PointerGrabbedElsewhere, 8000)) << "no pointer grab for the drag";
}

TEST_F(CommandLine, AreaSaveIsTheDraggedRectangle) {
    std::string out = Dir() + "/area dragged.bmp"; // a blank in the name too
    Background v("--grab area --save " + Quote(out));
    ASSERT_NO_FATAL_FAILURE(WaitForDrag(v));
    const int x0 = 130, y0 = 90, x1 = 410, y1 = 300;
    Sh("xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
    for (int i = 1; i <= 4; ++i)
        Sh("xdotool mousemove " + std::to_string(x0 + (x1 - x0) * i / 4) + " " +
           std::to_string(y0 + (y1 - y0) * i / 4));
    Sh("xdotool mouseup 1");
    ASSERT_EQ(v.Wait(), 0);
    Sh("xdotool mousemove 1000 760");
    Surface got = DecodeWithMagick(out);
    ASSERT_EQ(got.width, x1 - x0);
    ASSERT_EQ(got.height, y1 - y0);
    EXPECT_EQ(Mismatches(got, Crop(screen_, x0, y0, x1 - x0, y1 - y0)), 0)
        << "the file is not the dragged pixels (or shows the band)";
}

TEST_F(CommandLine, EscapeCancelsTheAreaAndWritesNothing) {
    // Before the button goes down, and in the middle of a drag.
    for (bool dragging : {false, true}) {
        std::string out = Dir() + "/cancelled.bmp";
        Background v("--grab area --save " + Quote(out));
        ASSERT_NO_FATAL_FAILURE(WaitForDrag(v));
        if (dragging) Sh("xdotool mousemove 200 200 mousedown 1 mousemove 300 300");
        // Not Key(): its --clearmodifiers would let the button go first.
        Sh("xdotool key Escape");
        EXPECT_EQ(v.Wait(), 1) << (dragging ? "while dragging" : "before the drag");
        if (dragging) Sh("xdotool mouseup 1");
        EXPECT_FALSE(FileExists(out));
        EXPECT_EQ(v.Err().size(), 1u);
        EXPECT_FALSE(PointerGrabbedElsewhere());
    }
    Sh("xdotool mousemove 1000 760");
    EXPECT_EQ(Mismatches(x11test::ImportRoot(kScreenW, kScreenH), screen_), 0)
        << "the band stayed on the screen";
}

TEST_F(CommandLine, ClipboardHoldsTheScreenAfterTheProgramEnded) {
    RunResult r = Vistrel("--grab desktop --clipboard");
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err.front());
    std::string png = Dir() + "/clipboard.png";
    ASSERT_TRUE(WaitFor(
        [&] {
            return Sh("xclip -selection clipboard -t image/png -o >" + Quote(png) +
                      " 2>/dev/null") == 0 &&
                   FileExists(png);
        },
        5000));
    Surface got = DecodeWithMagick(png);
    ASSERT_EQ(got.width, kScreenW);
    EXPECT_EQ(Mismatches(got, screen_), 0) << "the clipboard does not hold the screen";
}

TEST_F(CommandLine, DelayWaitsBeforeTheGrabStarts) {
    auto start = std::chrono::steady_clock::now();
    Background v("--grab area --delay 1 --save " + Quote(Dir() + "/delayed.bmp"));
    ASSERT_NO_FATAL_FAILURE(WaitForDrag(v));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    Key("Escape");
    EXPECT_EQ(v.Wait(), 1);
    EXPECT_GE(waited, 1000) << "the grab started before its delay";
}

TEST_F(CommandLine, GrabWithoutSaveShowsTheFrameWithTheImage) {
    Background v("--grab desktop");
    unsigned long frame = WaitWindow("Vistrel", 200);
    ASSERT_NE(frame, 0u) << "the frame did not open";
    // The grab's top-left corner shows in the frame (the screen's own corner
    // left out of the search).
    Surface corner = Crop(screen_, 0, 0, 48, 48);
    Point at{-1, -1};
    EXPECT_TRUE(WaitFor([&] {
        Surface shot = x11test::ImportRoot(kScreenW, kScreenH);
        for (int y = 0; y < 48 && shot.height; ++y)
            for (int x = 0; x < 48; ++x)
                shot.at(x, y) = 0xff000000u;
        at = FindOnScreen(shot, corner);
        return at.x >= 0;
    })) << "the frame does not show the grab";
    x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/grab-shows-frame.png");
    ASSERT_TRUE(RequestClose(frame));
    EXPECT_EQ(v.Wait(), 0);
}

struct BadCase {
    const char* args;
    int status;
};

TEST_F(CommandLine, BadOptionsAndUnwritableFilesSayOneLine) {
    const BadCase cases[] = {
        {"--bogus", 2},
        {"--grab", 2},
        {"--grab screen", 2},
        {"--save x.bmp", 2},
        {"--grab desktop --clipboard --save x.bmp", 2},
        {"--grab desktop --format png --save x.bmp", 2},
        {"--grab desktop --format rle8", 2},
        {"--grab desktop --delay -1", 2},
        {"--grab desktop --delay soon", 2},
        {"--grab desktop some.bmp", 2},
        {"--grab desktop --save /nonexistent-folder/x.bmp", 2},
        // A name the check lets pass (root may write anything) that cannot be written.
        {"--grab desktop --save /proc/version", 1},
    };
    for (const BadCase& c : cases) {
        RunResult r = Vistrel(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        ASSERT_EQ(r.err.size(), 1u) << c.args;
        EXPECT_EQ(r.err.front().rfind("vistrel: ", 0), 0u) << r.err.front();
    }
    EXPECT_FALSE(FileExists(Dir() + "/x.bmp"));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TempDirCleanup);
    return RUN_ALL_TESTS();
}
