// The program end to end on a real X server (a private Xvfb, without and with
// openbox): the vistrel binary driven by xdotool as a user drives it, judged by
// what ImageMagick's `import` sees on the screen and by independent decoders of
// the files it writes (ImageMagick, Pillow).
//   - images opened from the command line show pixel for pixel;
//   - a file opened through the Open dialog and saved through the Save dialog
//     with its Options frames;
//   - the four grabs (Desktop, Entire Window, Client Area, Selected Area) of a
//     patterned desktop and a real X client, with the frame hidden while it grabs.
#include "e2e_util.h"
#include <X11/Xutil.h>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

// An RLE8 file by ImageMagick (it pads its rows with runs past the row's end):
// runs of varied lengths for the encoded mode and stretches of single pixels
// for the absolute mode, out of 200 colours.
std::string MakeRle8File(const std::string& name, int w, int h) {
    std::vector<uint32_t> colors;
    for (int i = 0; i < 200; ++i)
        colors.push_back(Noise(i, 0, 7));
    Surface s(w, h, 24);
    for (int y = 0; y < h; ++y) {
        int x = 0, k = 0;
        while (x < w) {
            int len = 1 + int(Noise(k, y, 3) % 23);
            bool single = Noise(k, y, 4) % 3 == 0;
            for (int i = 0; i < len && x < w; ++i, ++x)
                s.at(x, y) = colors[(single ? Noise(x, y, 5) : Noise(k, y, 6)) % colors.size()];
            ++k;
        }
    }
    std::string ppm = Dir() + "/" + name + ".ppm", bmp = Dir() + "/" + name;
    if (!WritePpm(s, ppm) || Sh("convert " + ppm + " -type Palette -compress RLE BMP3:" + bmp) != 0)
        return "";
    // The file really is RLE8: compression 1 at offset 30 of the file.
    std::ifstream f(bmp, std::ios::binary);
    char head[34] = {};
    f.read(head, sizeof head);
    if (head[28] != 8 || head[30] != 1) return "";
    return bmp;
}

// The screen as `import -window root` sees it; `keep` names a PNG to leave
// beside the run for a person to look at.
Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

// Waits until `want` shows whole on the screen; its place, or (-1, -1).
Point WaitOnScreen(const Surface& want, const std::string& keep) {
    Point at{-1, -1};
    WaitFor(
        [&] {
            at = FindOnScreen(Screen(), want);
            return at.x >= 0;
        },
        8000);
    Screen(keep);
    return at;
}

// ---- images from the command line ----

struct CommandLineCase {
    const char* name;
    std::string (*make)(const std::string&, int, int);
};

class CommandLineImage : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineImage, ShowsPixelForPixel) {
    const CommandLineCase& c = GetParam();
    std::string file = c.make(std::string("cmdline-") + c.name + ".bmp", 203, 151);
    ASSERT_FALSE(file.empty()) << "could not make the test file";
    Surface want = DecodeWithMagick(file);
    ASSERT_EQ(want.width, 203);

    Program vistrel(Quote(file));
    ASSERT_NE(vistrel.Restore(), 0u) << "the frame did not come back from its icon";
    Point at = WaitOnScreen(want, std::string("cmdline-") + c.name + ".png");
    EXPECT_GE(at.x, 0) << "the image is not on the screen pixel for pixel (see the PNG beside "
                       << file << ")";
}

INSTANTIATE_TEST_SUITE_P(Files, CommandLineImage,
                         ::testing::Values(CommandLineCase{"24bit", Make24BitFile},
                                           CommandLineCase{"rle8", MakeRle8File}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name with blanks, quotes and a non-ASCII letter is one argument: the
// program opens that very file.
TEST(CommandLineName, WithBlanksAndQuotesOpensThatFile) {
    std::string made = Make24BitFile("cmdline-plain.bmp", 97, 61);
    ASSERT_FALSE(made.empty()) << "could not make the test file";
    std::string file = Dir() + "/cmdline my \"quoted\" pic \xC3\xA9.bmp";
    ASSERT_EQ(std::rename(made.c_str(), file.c_str()), 0);
    Surface want = DecodeWithMagick(file);
    ASSERT_EQ(want.width, 97);
    Program vistrel(Quote(file));
    ASSERT_NE(vistrel.Restore(), 0u) << "the frame did not come back from its icon";
    EXPECT_GE(WaitOnScreen(want, "cmdline-name.png").x, 0)
        << "the image is not on the screen (see cmdline-name.png beside " << file << ")";
}

// ---- the Open and Save dialogs ----

// What Pillow makes of a bitmap file: "mode width height header-size bit-count
// compression", and its pixels as RGB in `rgbOut`.
std::string PillowReads(const std::string& file, const std::string& rgbOut) {
    std::string py =
        "import struct,sys\n"
        "from PIL import Image\n"
        "im=Image.open(sys.argv[1]); im.load()\n"
        "h=open(sys.argv[1],'rb').read(34)\n"
        "hs=struct.unpack('<I',h[14:18])[0]\n"
        "bc=struct.unpack('<H',h[24:26])[0] if hs==12 else struct.unpack('<H',h[28:30])[0]\n"
        "cp=0 if hs==12 else struct.unpack('<I',h[30:34])[0]\n"
        "open(sys.argv[2],'wb').write(im.convert('RGB').tobytes())\n"
        "print(im.mode,im.size[0],im.size[1],hs,bc,cp)\n";
    std::string script = Dir() + "/pillow_reads.py";
    std::ofstream(script) << py;
    return ShOut("/usr/bin/python3 " + script + " " + Quote(file) + " " + Quote(rgbOut) + " 2>&1");
}

TEST(FileDialogs, OpenThroughTheDialogAndSaveWithTheOptions) {
    // An 8-bit image of 200 colours: both saves below keep every colour.
    std::string file = MakeRle8File("dialog-source.bmp", 120, 90);
    ASSERT_FALSE(file.empty());
    Surface want = DecodeWithMagick(file);
    ASSERT_EQ(want.width, 120);

    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    Key("ctrl+o");
    ASSERT_NE(WaitFocusedWindow("Open A Bitmap"), 0u) << "no Open dialog with the focus";
    Screen("open-dialog.png");
    // Into the file's folder first (the dialog stays, showing it), then its name.
    Type(Dir());
    Key("Return");
    Type("dialog-source.bmp");
    Key("Return");
    EXPECT_TRUE(WaitGone("Open A Bitmap"));
    EXPECT_GE(WaitOnScreen(want, "opened.png").x, 0) << "the opened image is not on the screen";

    struct SaveCase {
        const char* name;
        const char* keys;   // the format's and the depth's mnemonics
        const char* pillow; // mode, size, header size, bit count, compression
    };
    const SaveCase cases[] = {
        {"windows-8bit.bmp", "alt+w alt+5", "P 120 90 40 8 0"},
        {"os2-24bit.bmp", "alt+s alt+4", "RGB 120 90 12 24 0"},
    };
    for (const SaveCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        std::string out = vistrel.dir() + "/" + sc.name;
        ASSERT_TRUE(vistrel.SaveActive(out, sc.keys)) << "the Save dialog wrote no " << out;
        std::string rgb = out + ".rgb";
        EXPECT_EQ(PillowReads(out, rgb), sc.pillow);
        Surface got = ReadRgbFile(rgb, 120, 90);
        ASSERT_EQ(got.width, 120) << "Pillow could not read " << out;
        EXPECT_EQ(Mismatches(got, want), 0);
    }
}

// ---- the grabs ----

// The root window painted with noise in blocks, xclock showing a fixed text, and
// the program restored from its icon, as every grab test finds them.
class Grabs : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dpy_ = XOpenDisplay(nullptr);
        ASSERT_NE(dpy_, nullptr);
        PaintRoot();
        clock_ = x11test::Spawn("xclock -digital -strftime 'vistrel e2e' -geometry 220x60+700+600");
        ASSERT_TRUE(
            WaitFor([] { return !ShOut("xdotool search --onlyvisible --class xclock").empty(); }));
        clockId_ = std::stoul(ShOut("xdotool search --onlyvisible --class xclock"));
        // Whatever the clock and the window manager draw has settled.
        Surface last;
        WaitFor([&] {
            Surface now = Screen();
            bool same = !now.pixels.empty() && now.pixels == last.pixels;
            last = std::move(now);
            return same;
        });
        reference_ = last;
        Screen("grab-reference.png");
        vistrel_ = new Program("");
        ASSERT_NE(vistrel_->Restore(), 0u);
    }
    static void TearDownTestSuite() {
        delete vistrel_;
        vistrel_ = nullptr;
        x11test::Stop(clock_);
        if (dpy_) XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }

    static void PaintRoot() { PaintNoiseRoot(dpy_, kScreenW, kScreenH, 11); }

    // Waits for the frame to hide for a grab and to come back after it.
    static bool FrameHidesAndReturns() {
        unsigned long f = vistrel_->frame();
        WaitFor([f] { return !Viewable(f); }, 3000);
        return WaitFor([f] { return Viewable(f); }, 8000) && WaitFocus(f);
    }

    // The new image saved as a 24-bit Windows bitmap, as ImageMagick decodes it.
    static Surface SaveGrab(const std::string& name) {
        std::string out = vistrel_->dir() + "/" + name;
        if (!vistrel_->SaveActive(out, "alt+w alt+4")) return {};
        return DecodeWithMagick(out);
    }

    // Starts a pick (Entire Window, Client Area) and clicks at (x, y) once the
    // program holds the pointer.
    static void PickAt(const std::string& accel, int x, int y) {
        Key(accel);
        ASSERT_TRUE(WaitFor(PointerGrabbedElsewhere)) << "no pointer grab for the pick";
        Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    // Starts Selected Area (Ctrl+M) and drags from (x0, y0) to (x1, y1), the
    // button still held.
    static void StartAreaDrag(int x0, int y0, int x1, int y1) {
        Key("ctrl+m");
        ASSERT_TRUE(WaitFor(PointerGrabbedElsewhere)) << "no pointer grab for the drag";
        Sh("xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
        for (int i = 1; i <= 4; ++i)
            Sh("xdotool mousemove " + std::to_string(x0 + (x1 - x0) * i / 4) + " " +
               std::to_string(y0 + (y1 - y0) * i / 4));
    }

    static void ExpectClockGrab(const Surface& got, bool withFrame, const std::string& name);

    static Display* dpy_;
    static pid_t clock_;
    static unsigned long clockId_;
    static Surface reference_;
    static Program* vistrel_;
};
Display* Grabs::dpy_ = nullptr;
pid_t Grabs::clock_ = 0;
unsigned long Grabs::clockId_ = 0;
Surface Grabs::reference_;
Program* Grabs::vistrel_ = nullptr;

TEST_F(Grabs, DesktopEqualsTheScreenWithoutTheFrame) {
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("desktop.bmp");
    ASSERT_EQ(got.width, kScreenW);
    ASSERT_EQ(got.height, kScreenH);
    EXPECT_EQ(Mismatches(got, reference_), 0) << "the desktop grab is not the screen as it was";
}

// The clock's client rectangle, and its outer one: with the window manager's
// frame, or without a window manager with the window's own X border.
void ClockRects(unsigned long id, Geometry& outer, Geometry& client) {
    int ax = 0, ay = 0, w = 0, h = 0, bw = 0;
    for (const std::string& l : ShLines("xwininfo -id " + std::to_string(id))) {
        std::sscanf(l.c_str(), " Absolute upper-left X: %d", &ax);
        std::sscanf(l.c_str(), " Absolute upper-left Y: %d", &ay);
        std::sscanf(l.c_str(), " Width: %d", &w);
        std::sscanf(l.c_str(), " Height: %d", &h);
        std::sscanf(l.c_str(), " Border width: %d", &bw);
    }
    client = Geometry{ax + bw, ay + bw, w, h};
    std::string ext = ShOut("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
    int l = bw, r = bw, t = bw, b = bw;
    if (auto eq = ext.find('='); eq != std::string::npos)
        std::sscanf(ext.c_str() + eq + 1, " %d, %d, %d, %d", &l, &r, &t, &b);
    outer = Geometry{client.x - l, client.y - t, w + l + r, h + t + b};
}

struct PickCase {
    const char* name;
    const char* accel;
    bool withFrame;
};

class PickedWindow : public Grabs, public ::testing::WithParamInterface<PickCase> {};

// Judges a grab of the clock against import's view of it: with its frame where a
// window manager gave it one; without one the window's outer rectangle holds its
// X border, which import leaves out, so that case is judged on the screen.
void Grabs::ExpectClockGrab(const Surface& got, bool withFrame, const std::string& name) {
    Geometry outer, client;
    ClockRects(clockId_, outer, client);
    // The picked window was raised and activated for the grab: show it so again.
    Activate(clockId_);
    std::string shot = Dir() + "/import-" + name + ".png";
    bool onScreen = withFrame && !x11test::WithWindowManager();
    const Geometry& g = withFrame ? outer : client;
    Surface want;
    WaitFor(
        [&] {
            if (onScreen) {
                want = Crop(Screen(), g.x, g.y, g.width, g.height);
            } else {
                Sh(std::string("import ") + (withFrame ? "-frame " : "") + "-window " +
                   std::to_string(clockId_) + " " + shot);
                want = DecodeWithMagick(shot);
            }
            return !want.pixels.empty() && want.pixels == got.pixels;
        },
        2000);
    ASSERT_EQ(got.width, g.width);
    ASSERT_EQ(got.height, g.height);
    EXPECT_EQ(Mismatches(got, want), 0) << "the grab differs from " << shot;
    EXPECT_TRUE(Activate(vistrel_->frame()));
}

TEST_P(PickedWindow, EqualsImportOfTheWindow) {
    const PickCase& c = GetParam();
    Geometry outer, client;
    ClockRects(clockId_, outer, client);
    PickAt(c.accel, client.x + client.width / 2, client.y + client.height / 2);
    ASSERT_TRUE(FrameHidesAndReturns());
    ExpectClockGrab(SaveGrab(std::string(c.name) + ".bmp"), c.withFrame, c.name);
}

INSTANTIATE_TEST_SUITE_P(Modes, PickedWindow,
                         ::testing::Values(PickCase{"entire-window", "ctrl+w", true},
                                           PickCase{"client-area", "ctrl+c", false}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::erase(n, '-');
                             return n;
                         });

TEST_F(Grabs, SelectedAreaIsTheDraggedPixelsWithoutTheBand) {
    // Across the place of the hidden frame, the desktop and the clock.
    const int x0 = 600, y0 = 400, x1 = 850, y1 = 640;
    ASSERT_NO_FATAL_FAILURE(StartAreaDrag(x0, y0, x1, y1));
    // The band shows on the screen while the button is held: the dragged area inverted.
    Surface band;
    Surface inverted = Crop(reference_, x0, y0, x1 - x0, y1 - y0);
    for (uint32_t& p : inverted.pixels)
        p ^= 0xffffff;
    EXPECT_TRUE(WaitFor([&] {
        band = Screen();
        return Mismatches(band, inverted, x0, y0) == 0;
    })) << "the band does not show the dragged area inverted";
    Screen("selected-area-band.png");
    Sh("xdotool mouseup 1");
    ASSERT_TRUE(FrameHidesAndReturns());
    Surface got = SaveGrab("selected-area.bmp");
    ASSERT_EQ(got.width, x1 - x0);
    ASSERT_EQ(got.height, y1 - y0);
    EXPECT_EQ(Mismatches(got, Crop(reference_, x0, y0, x1 - x0, y1 - y0)), 0)
        << "the grab is not the dragged pixels as they were";
}

// A mark left in an image window, then an area grab: the mark's erasing goes
// through the grab's screen DC, in the image window's coordinates. The band shows
// the screen as it is once the frame has hidden, goes with the drag, and later
// grabs copy the live screen again.
TEST_F(Grabs, TheBandAfterAMarkGoesWithItsDrag) {
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    Geometry f = GeometryOf(vistrel_->frame());
    Sh("xdotool mousemove " + std::to_string(f.x + 110) + " " + std::to_string(f.y + 170) +
       " mousedown 1 mousemove " + std::to_string(f.x + 160) + " " + std::to_string(f.y + 220) +
       " mousemove " + std::to_string(f.x + 210) + " " + std::to_string(f.y + 270) + " mouseup 1");
    const int x0 = 600, y0 = 400, x1 = 850, y1 = 640;
    ASSERT_NO_FATAL_FAILURE(StartAreaDrag(x0, y0, x1, y1));
    Surface want = reference_;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            want.at(x, y) ^= 0xffffff;
    EXPECT_TRUE(WaitFor([&] { return Mismatches(Screen(), want) == 0; }))
        << "the band is not the screen without the frame, the dragged area inverted";
    Screen("band-after-mark.png");
    Sh("xdotool mouseup 1");
    ASSERT_TRUE(FrameHidesAndReturns());
    EXPECT_TRUE(WaitFor([] {
        return ShOut("xdotool search --onlyvisible --name '^vistrel band$'").empty();
    })) << "the band outlived its drag";
    Screen("after-band-after-mark.png");
    Surface got = SaveGrab("band-after-mark.bmp");
    ASSERT_EQ(got.width, x1 - x0);
    EXPECT_EQ(Mismatches(got, Crop(reference_, x0, y0, x1 - x0, y1 - y0)), 0);
    Key("ctrl+d");
    ASSERT_TRUE(FrameHidesAndReturns());
    got = SaveGrab("desktop-after-band.bmp");
    ASSERT_EQ(got.width, kScreenW);
    EXPECT_EQ(Mismatches(got, reference_), 0) << "a later desktop grab is not the screen";
}

// With hide-on-grab off (Ctrl+H) the frame stays and is part of the grab: the
// grab is the screen as it was, frame and all.
TEST_F(Grabs, WithHideOnGrabOffTheFrameIsInTheDesktopGrab) {
    Key("ctrl+h");
    Surface before;
    WaitFor([&] {
        Surface now = Screen();
        bool same = !now.pixels.empty() && now.pixels == before.pixels;
        before = std::move(now);
        return same;
    });
    Geometry g = GeometryOf(vistrel_->frame());
    ASSERT_GT(Mismatches(Crop(reference_, g.x, g.y, g.width, g.height),
                         Crop(before, g.x, g.y, g.width, g.height)),
              0)
        << "the frame is not on the screen";
    Key("ctrl+d");
    Surface got = SaveGrab("desktop-frame-shown.bmp");
    Key("ctrl+h");
    ASSERT_EQ(got.width, kScreenW);
    EXPECT_EQ(Mismatches(got, before), 0) << "the grab is not the screen with the frame";
}

// A window partly under another is raised for the grab, and the grab waits for
// what the raise uncovered to be drawn: the whole window, nothing of the other.
TEST_F(Grabs, APartlyCoveredWindowIsRaisedAndGrabbedWhole) {
    Geometry outer, client;
    ClockRects(clockId_, outer, client);
    pid_t cover = x11test::Spawn("xlogo -geometry 150x100+" + std::to_string(client.x - 60) + "+" +
                                 std::to_string(client.y - 60));
    ASSERT_TRUE(
        WaitFor([] { return !ShOut("xdotool search --onlyvisible --class xlogo").empty(); }));
    Surface last;
    WaitFor([&] {
        Surface now = Screen();
        bool same = !now.pixels.empty() && now.pixels == last.pixels;
        last = std::move(now);
        return same;
    });
    Screen("covered-clock.png");
    ASSERT_TRUE(Activate(vistrel_->frame())); // the new window took the focus
    PickAt("ctrl+w", client.x + client.width - 20, client.y + client.height - 10);
    ASSERT_TRUE(FrameHidesAndReturns());
    ExpectClockGrab(SaveGrab("covered-clock.bmp"), true, "covered-clock");
    x11test::Stop(cover);
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
