// The clipboard end to end on a real X server: the vistrel binary copies a
// marked area that xclip reads as image/png and image/bmp (decoded by
// ImageMagick and Pillow), pastes what xclip offers, moves a 3840 x 2160 image
// both ways in INCR pieces, keeps its clipboard after it exits (with no
// clipboard manager and with a small one that takes SAVE_TARGETS), and keeps
// working when a requestor vanishes mid-transfer or an owner never answers,
// against the hostile programs of hostile_clipboard.py (endless and trickling
// transfers, a format list without end, pictures too large, a requestor that
// stalls); text goes both ways between an edit field and xclip.
#include "e2e_util.h"
#include <X11/Xatom.h>
#include <fstream>

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

Surface NoiseImage(int w, int h, int seed) {
    Surface s(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.at(x, y) = Noise(x, y, seed);
    return s;
}

// A picture written by ImageMagick in one format ("BMP3:", "PNG24:" ...).
std::string WriteImage(const Surface& s, const std::string& name, const std::string& format) {
    std::string ppm = Dir() + "/" + name + ".ppm", out = Dir() + "/" + name;
    if (!WritePpm(s, ppm) || Sh("convert " + ppm + " " + format + Quote(out) + " 2>/dev/null") != 0)
        return "";
    std::remove(ppm.c_str());
    return out;
}

Point WaitOnScreen(const Surface& want, const std::string& keep) {
    Point at{-1, -1};
    WaitFor(
        [&] {
            at = FindOnScreen(x11test::ImportRoot(kScreenW, kScreenH), want);
            return at.x >= 0;
        },
        8000);
    if (at.x < 0) x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/" + keep);
    return at;
}

// A press at one point of the screen, a drag and a release at another.
void DragOnScreen(int x0, int y0, int x1, int y1) {
    std::string cmd =
        "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1";
    for (int i = 1; i <= 4; ++i)
        cmd += " mousemove " + std::to_string(x0 + (x1 - x0) * i / 4) + " " +
               std::to_string(y0 + (y1 - y0) * i / 4);
    Sh(cmd + " mouseup 1");
}

// The targets xclip lists for the clipboard.
std::vector<std::string> Targets() {
    return ShLines("timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null");
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// What xclip reads of one target, decoded by ImageMagick (empty when nothing).
Surface ReadClipboard(const std::string& target, const std::string& name) {
    std::string file = Dir() + "/" + name;
    std::remove(file.c_str());
    if (Sh("timeout 20 xclip -selection clipboard -t " + target + " -o > " + Quote(file) +
           " 2>/dev/null") != 0)
        return {};
    return DecodeWithMagick(file);
}

// Pillow's reading of a file: its pixels as RGB, or an empty surface.
Surface DecodeWithPillow(const std::string& file, int w, int h) {
    std::string rgb = file + ".pil";
    std::string size =
        ShOut("/usr/bin/python3 -c " +
              Quote("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB')\n"
                    "open(sys.argv[2],'wb').write(im.tobytes())\nprint(im.size[0],im.size[1])") +
              " " + Quote(file) + " " + Quote(rgb) + " 2>/dev/null");
    if (size != std::to_string(w) + " " + std::to_string(h)) return {};
    Surface s = ReadRgbFile(rgb, w, h);
    std::remove(rgb.c_str());
    return s;
}

// Puts a file on the clipboard with xclip (which serves it until another takes it).
void OfferWithXclip(const std::string& file, const std::string& target) {
    ASSERT_EQ(Sh("xclip -selection clipboard -t " + target + " -i " + Quote(file)), 0);
    ASSERT_TRUE(WaitFor([&] { return Has(Targets(), target); }));
}

// The clipboard is someone else's: our keeper, if any, goes.
void TakeClipboardBack() {
    Sh("printf done | xclip -selection clipboard -i");
}

bool KeeperRunning() {
    return Sh("xwininfo -root -tree 2>/dev/null | grep -q 'vistrel clipboard keeper'") == 0;
}

struct Shown {
    Surface image;
    Point at;
};

// Starts vistrel on a noise image of w x h and waits until it shows.
Shown OpenNoise(Program& vistrel, const Surface& image) {
    Shown s{image, {-1, -1}};
    if (!vistrel.Restore()) return s;
    Surface corner = Crop(image, 0, 0, std::min(image.width, 200), std::min(image.height, 150));
    s.at = WaitOnScreen(corner, "open.png");
    return s;
}

TEST(Clipboard, AMarkedAreaIsReadByOtherProgramsAsPngAndBmp) {
    Surface image = NoiseImage(160, 120, 11);
    std::string file = WriteImage(image, "mark.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    Program vistrel(Quote(file));
    Shown s = OpenNoise(vistrel, image);
    ASSERT_GE(s.at.x, 0) << "the image did not show";
    DragOnScreen(s.at.x + 10, s.at.y + 20, s.at.x + 60, s.at.y + 90);
    Surface want = Crop(image, 10, 20, 50, 70);
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/png"); }, 5000));
    std::vector<std::string> targets = Targets();
    for (const char* t : {"TARGETS", "MULTIPLE", "TIMESTAMP", "image/png", "image/bmp"})
        EXPECT_TRUE(Has(targets, t)) << t;
    EXPECT_EQ(targets.at(3), "image/png") << "PNG is offered first";

    Surface png = ReadClipboard("image/png", "area.png");
    ASSERT_EQ(png.width, 50);
    ASSERT_EQ(png.height, 70);
    EXPECT_EQ(Mismatches(png, want), 0);
    Surface bmp = ReadClipboard("image/bmp", "area.bmp");
    EXPECT_EQ(Mismatches(bmp, want), 0) << "ImageMagick";
    Surface pil = DecodeWithPillow(Dir() + "/area.bmp", 50, 70);
    EXPECT_EQ(Mismatches(pil, want), 0) << "Pillow";
    pil = DecodeWithPillow(Dir() + "/area.png", 50, 70);
    EXPECT_EQ(Mismatches(pil, want), 0) << "Pillow, PNG";

    // A menu loop: the clipboard still answers while the Edit menu is open.
    Key("alt+e");
    EXPECT_EQ(Mismatches(ReadClipboard("image/png", "inmenu.png"), want), 0);
    Key("Escape Escape");
    // A modal dialog: and while the About box is up.
    Key("alt+h a");
    ASSERT_TRUE(WaitFor([] {
        return !ShOut("xdotool search --onlyvisible --name 'About Vistrel' 2>/dev/null").empty();
    }));
    EXPECT_EQ(Mismatches(ReadClipboard("image/bmp", "indialog.bmp"), want), 0);
    Key("Escape");

    // Run Clipboard: the viewer, another process, shows the area.
    Key("alt+f r");
    unsigned long viewer = WaitWindow("Clipboard");
    ASSERT_NE(viewer, 0u) << "no clipboard viewer";
    EXPECT_GE(WaitOnScreen(want, "viewer.png").x, 0) << "the viewer does not show the area";
    RequestClose(viewer);
    EXPECT_TRUE(WaitGone("Clipboard"));
    TakeClipboardBack();
}

struct PasteCase {
    const char* name;
    const char* target;
    const char* format; // ImageMagick's output format
};

class PasteFromXclip : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteFromXclip, ShowsAsPastedPixelForPixel) {
    const PasteCase& c = GetParam();
    Surface image = NoiseImage(97, 61, 20);
    std::string file = WriteImage(image, std::string("offer-") + c.name, c.format);
    ASSERT_FALSE(file.empty());
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    OfferWithXclip(file, c.target);
    Key("shift+Insert");
    Point at = WaitOnScreen(image, std::string("pasted-") + c.name + ".png");
    EXPECT_GE(at.x, 0) << "the pasted image is not on the screen pixel for pixel";
    TakeClipboardBack();
}

INSTANTIATE_TEST_SUITE_P(Targets, PasteFromXclip,
                         ::testing::Values(PasteCase{"png", "image/png", "PNG24:"},
                                           PasteCase{"bmp", "image/bmp", "BMP3:"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Clipboard, ALargeImageGoesBothWaysInPieces) {
    Surface image = NoiseImage(3840, 2160, 30);
    std::string file = WriteImage(image, "big.png", "PNG24:");
    ASSERT_FALSE(file.empty());
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    OfferWithXclip(file, "image/png");
    Key("shift+Insert");
    ASSERT_GE(WaitOnScreen(Crop(image, 0, 0, 200, 150), "big-pasted.png").x, 0);
    // The pasted window is the active one: copy it whole and read it back.
    Key("ctrl+Insert");
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "MULTIPLE"); }, 8000));
    Surface back = ReadClipboard("image/png", "big-back.png");
    ASSERT_EQ(back.width, 3840);
    ASSERT_EQ(back.height, 2160);
    EXPECT_EQ(Mismatches(back, image), 0);
    Surface bmp = ReadClipboard("image/bmp", "big-back.bmp");
    EXPECT_EQ(Mismatches(bmp, image), 0);
    TakeClipboardBack();
}

// ---- a requestor that goes away mid-transfer, an owner that never answers ----

// Asks for image/png, takes the INCR announcement and one piece, then closes
// its connection without reading on.
bool VanishMidTransfer() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    Atom prop = XInternAtom(d, "VST_TEST", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "image/png", False),
                      prop, w, CurrentTime);
    XFlush(d);
    bool incr = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (!XPending(d)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionNotify) {
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(d, w, prop, 0, 1, True, AnyPropertyType, &type, &format, &n, &after,
                               &data);
            if (data) XFree(data);
            incr = type == XInternAtom(d, "INCR", False);
            if (!incr) break;
        } else if (incr && e.type == PropertyNotify && e.xproperty.state == PropertyNewValue) {
            break; // the first piece is there: go without reading it
        }
    }
    XCloseDisplay(d);
    return incr;
}

TEST(Clipboard, ARequestorThatVanishesAndAnOwnerThatNeverAnswersLeaveItWorking) {
    Surface image = NoiseImage(1500, 1000, 40);
    std::string file = WriteImage(image, "mid.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    Program vistrel(Quote(file));
    Shown s = OpenNoise(vistrel, image);
    ASSERT_GE(s.at.x, 0);
    Key("ctrl+Insert");
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/png"); }, 5000));
    EXPECT_TRUE(VanishMidTransfer()) << "the transfer was not in pieces";
    Surface png = ReadClipboard("image/png", "after-vanish.png");
    EXPECT_EQ(Mismatches(png, image), 0) << "the next requestor gets it all";

    // An owner that takes the clipboard and never answers anything.
    Display* mute = XOpenDisplay(nullptr);
    ASSERT_NE(mute, nullptr);
    Window mw = XCreateSimpleWindow(mute, DefaultRootWindow(mute), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(mute, XInternAtom(mute, "CLIPBOARD", False), mw, CurrentTime);
    XSync(mute, False);
    Key("shift+Insert");
    Key("alt+e");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Key("Escape Escape");
    XCloseDisplay(mute);
    // One that offers image/png and image/bmp but never sends them.
    Display* teaser = XOpenDisplay(nullptr);
    ASSERT_NE(teaser, nullptr);
    Window tw = XCreateSimpleWindow(teaser, DefaultRootWindow(teaser), 0, 0, 1, 1, 0, 0, 0);
    Atom clip = XInternAtom(teaser, "CLIPBOARD", False);
    XSetSelectionOwner(teaser, clip, tw, CurrentTime);
    XSync(teaser, False);
    std::thread serving([&] {
        Atom targets = XInternAtom(teaser, "TARGETS", False);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        while (std::chrono::steady_clock::now() < end) {
            if (!XPending(teaser)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent e;
            XNextEvent(teaser, &e);
            if (e.type != SelectionRequest || e.xselectionrequest.target != targets) continue;
            const XSelectionRequestEvent& rq = e.xselectionrequest;
            Atom offer[3] = {targets, XInternAtom(teaser, "image/png", False),
                             XInternAtom(teaser, "image/bmp", False)};
            XChangeProperty(teaser, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offer), 3);
            XEvent r{};
            r.xselection.type = SelectionNotify;
            r.xselection.requestor = rq.requestor;
            r.xselection.selection = rq.selection;
            r.xselection.target = rq.target;
            r.xselection.property = rq.property;
            r.xselection.time = rq.time;
            XSendEvent(teaser, rq.requestor, False, NoEventMask, &r);
            XFlush(teaser);
        }
    });
    Key("shift+Insert");
    Key("alt+e");
    Key("Escape Escape");
    serving.join();
    XCloseDisplay(teaser);
    // Still alive and answering: a paste of xclip's picture works.
    Surface small = NoiseImage(41, 33, 41);
    std::string offer = WriteImage(small, "after-mute.png", "PNG24:");
    OfferWithXclip(offer, "image/png");
    Key("shift+Insert");
    EXPECT_GE(WaitOnScreen(small, "after-mute-screen.png").x, 0);
    EXPECT_TRUE(vistrel.running());
    TakeClipboardBack();
}

// Text another program offers pastes into an edit field: a path copied from a
// terminal (a line break after it, and a second line) opens through the Open
// dialog.
TEST(Clipboard, AnotherProgramsTextPastesIntoTheOpenDialog) {
    Surface image = NoiseImage(61, 43, 17);
    std::string file = WriteImage(image, "pasted-path.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    std::string text = Dir() + "/path.txt";
    std::ofstream(text) << file << "\nsecond line\n";
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    OfferWithXclip(text, "UTF8_STRING");
    Key("ctrl+o");
    ASSERT_NE(WaitFocusedWindow("Open A Bitmap"), 0u) << "no Open dialog with the focus";
    Key("shift+Insert");
    Key("Return");
    EXPECT_TRUE(WaitGone("Open A Bitmap"));
    EXPECT_GE(WaitOnScreen(image, "pasted-path.png").x, 0) << "the pasted path did not open";
    TakeClipboardBack();
}

// Text copied from an edit field is other programs' to paste, while the
// dialog is up: xclip reads it as UTF-8.
TEST(Clipboard, TextCopiedInTheOpenDialogPastesInOtherPrograms) {
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    Key("ctrl+o");
    ASSERT_NE(WaitFocusedWindow("Open A Bitmap"), 0u) << "no Open dialog with the focus";
    Key("End");
    Key("shift+Home");
    Type("copied-name.bmp"); // in place of the filter the field starts with
    Key("shift+Home");
    Key("ctrl+Insert");
    std::string got;
    EXPECT_TRUE(WaitFor([&] {
        got = ShOut("timeout 5 xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null");
        return got == "copied-name.bmp";
    })) << "xclip read '"
        << got << "'";
    Key("Escape");
    EXPECT_TRUE(WaitGone("Open A Bitmap"));
    TakeClipboardBack();
}

// ---- hostile other programs (hostile_clipboard.py) ----

// Starts hostile_clipboard.py in one of its modes; its output goes to a log.
class Hostile {
  public:
    Hostile(const std::string& mode, int seconds, const std::string& out = "")
        : log_(Dir() + "/hostile-" + mode + ".log") {
        pid_ = x11test::Spawn("/usr/bin/python3 " + Quote(VST_HOSTILE_CLIPBOARD) + " " + mode +
                              " " + std::to_string(seconds) +
                              (out.empty() ? "" : " " + Quote(out)) + " >" + Quote(log_) + " 2>&1");
    }
    ~Hostile() { x11test::Stop(pid_); }
    bool Says(const std::string& word, int ms) {
        return WaitFor([&] { return log().find(word) != std::string::npos; }, ms);
    }
    std::string log() const {
        std::ifstream f(log_);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

  private:
    std::string log_;
    pid_t pid_ = 0;
};

// The message box that is up, as the screen shows it (empty when none comes).
Surface ErrorBoxShot(int ms) {
    unsigned long box = WaitWindow("Error", 0, ms);
    if (!box) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // painted
    Geometry g = GeometryOf(box);
    return Crop(x11test::ImportRoot(kScreenW, kScreenH), g.x, g.y, g.width, g.height);
}

bool SameBox(const Surface& a, const Surface& b) {
    return a.width > 0 && a.width == b.width && a.height == b.height && Mismatches(a, b) == 0;
}

enum class Answer { Empty, TooLarge, Grayed };

struct HostileCase {
    const char* mode;
    Answer answer; // a paste's message: the empty clipboard's, File Open's for a
                   // picture too large, or none (Paste is grayed: nothing offered)
};

class HostileOwner : public ::testing::TestWithParam<HostileCase> {};

// The About box of the frame opens (the program answers input) within `ms`,
// and closes.
bool Answers(unsigned long frame, int ms) {
    auto about = [] {
        return !ShOut("xdotool search --onlyvisible --name 'About Vistrel' 2>/dev/null").empty();
    };
    Activate(frame);
    Key("alt+h a");
    bool up = WaitFor(about, ms);
    Key("Escape");
    return up && WaitFor([&] { return !about(); });
}

// Whatever another program does with a paste, the paste ends within the fetch's
// deadline with one message box at most (the empty clipboard's, or File Open's
// for a picture too large), the program's memory stays far below the
// picture's size, and afterwards a paste or a menu is immediate.
TEST_P(HostileOwner, APasteEndsInTimeWithOneMessageAndLittleMemory) {
    const HostileCase& c = GetParam();
    // The two messages a paste may give, as they look: File Open's for a
    // picture too large, and a paste of something that is no picture.
    Surface tooLarge, empty;
    {
        std::string huge = Dir() + "/huge.bmp";
        ASSERT_EQ(Sh("/usr/bin/python3 -c " +
                     Quote("import struct,sys\n"
                           "i=struct.pack('<IiiHHIIiiII',40,16384,16384,1,24,0,0,0,0,0,0)\n"
                           "open(sys.argv[1],'wb').write(b'BM'+struct.pack('<IHHI',58,0,0,54)+i)") +
                     " " + Quote(huge)),
                  0);
        Program opener(Quote(huge));
        tooLarge = ErrorBoxShot(8000);
        Key("Return");
        opener.closeThrough(WaitWindow("Vistrel", 0));
    }
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    std::string junk = Dir() + "/junk.png";
    Sh("printf 'no picture' > " + Quote(junk));
    OfferWithXclip(junk, "image/png");
    Key("shift+Insert");
    empty = ErrorBoxShot(8000);
    Key("Return");
    ASSERT_TRUE(WaitGone("Error"));
    ASSERT_GT(tooLarge.width, 0);
    ASSERT_GT(empty.width, 0);
    ASSERT_FALSE(SameBox(tooLarge, empty));

    Hostile owner(c.mode, 60);
    ASSERT_TRUE(owner.Says("ready", 20000)) << owner.log();
    Key("shift+Insert");
    // The deadline is 5 s, and an owner silent for 2 s counts as empty: 15 s
    // is far beyond either and far below a hang.
    if (c.answer != Answer::Grayed) {
        Surface box = ErrorBoxShot(15000);
        ASSERT_GT(box.width, 0) << "no message: the program does not answer";
        EXPECT_TRUE(SameBox(box, c.answer == Answer::TooLarge ? tooLarge : empty))
            << "not the message of " << (c.answer == Answer::TooLarge ? "the size" : "nothing");
        Key("Return");
        EXPECT_TRUE(WaitGone("Error"));
    }
    EXPECT_TRUE(Answers(vistrel.frame(), 15000)) << "the program does not answer";
    EXPECT_TRUE(VisibleWindows("Error").empty()) << "one message";
    EXPECT_LT(vistrel.peakKb(), 600 * 1024) << "the transfer or the picture was taken whole";
    // The owner is known now: a second paste is answered at once, and only a
    // picture too large is still offered.
    Key("shift+Insert");
    if (c.answer == Answer::TooLarge) {
        EXPECT_TRUE(SameBox(ErrorBoxShot(3000), tooLarge)) << "the second paste";
        Key("Return");
        EXPECT_TRUE(WaitGone("Error"));
    }
    EXPECT_TRUE(Answers(vistrel.frame(), 3000)) << "the second paste waited on the owner";
    EXPECT_TRUE(VisibleWindows("Error").empty());
    EXPECT_TRUE(vistrel.running());
    TakeClipboardBack();
}

INSTANTIATE_TEST_SUITE_P(Modes, HostileOwner,
                         ::testing::Values(HostileCase{"endless-incr", Answer::Empty},
                                           HostileCase{"trickle-incr", Answer::Empty},
                                           HostileCase{"targets-incr", Answer::Grayed},
                                           HostileCase{"targets-trickle", Answer::Grayed},
                                           HostileCase{"huge-png", Answer::TooLarge},
                                           HostileCase{"huge-bmp", Answer::TooLarge}),
                         [](const auto& info) {
                             std::string n = info.param.mode;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// A program that reads our clipboard in pieces and stops halfway is dropped
// after 10 s while the program runs on; the next one gets the whole picture.
// An owner that offers both forms, BMP listed first: the paste takes the PNG.
TEST(Clipboard, APasteTakesPngOverBmp) {
    Program vistrel("");
    ASSERT_NE(vistrel.Restore(), 0u);
    Hostile owner("png-and-bmp", 60);
    ASSERT_TRUE(owner.Says("ready", 20000)) << owner.log();
    Key("shift+Insert");
    Surface green(16, 16, 24), red(16, 16, 24);
    for (uint32_t& p : green.pixels)
        p = 0x00C800;
    for (uint32_t& p : red.pixels)
        p = 0xC80000;
    EXPECT_GE(WaitOnScreen(green, "png-over-bmp.png").x, 0) << "the PNG's picture is not pasted";
    EXPECT_LT(FindOnScreen(x11test::ImportRoot(1024, 768), red).x, 0) << "the BMP's was";
    TakeClipboardBack();
}

// A MULTIPLE request one of whose pairs names no property: that pair alone is
// refused (its property None in the answer), the others are served.
TEST(Clipboard, AMultipleRequestRefusesItsPairWithoutAProperty) {
    Surface image = NoiseImage(40, 30, 5);
    std::string file = WriteImage(image, "multiple.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    Program vistrel(Quote(file));
    Shown s = OpenNoise(vistrel, image);
    ASSERT_GE(s.at.x, 0);
    Key("ctrl+Insert");
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "MULTIPLE"); }, 5000));
    Hostile requestor("multiple-none", 0);
    EXPECT_TRUE(requestor.Says("ok", 15000)) << requestor.log();
    TakeClipboardBack();
}

TEST(Clipboard, ARequestorThatStallsHalfwayIsDropped) {
    Surface image = NoiseImage(1500, 1000, 70);
    std::string file = WriteImage(image, "stall.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    Program vistrel(Quote(file));
    Shown s = OpenNoise(vistrel, image);
    ASSERT_GE(s.at.x, 0);
    Key("ctrl+Insert");
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/png"); }, 5000));
    Hostile requestor("stall-requestor", 0);
    ASSERT_TRUE(requestor.Says("stalled", 15000)) << requestor.log();
    ASSERT_TRUE(WaitFor(
        [&] {
            std::string log = requestor.log();
            return log.find("dropped") != std::string::npos ||
                   log.find("served") != std::string::npos;
        },
        20000));
    EXPECT_NE(requestor.log().find("dropped"), std::string::npos) << requestor.log();
    EXPECT_EQ(Mismatches(ReadClipboard("image/png", "after-stall.png"), image), 0);
    EXPECT_TRUE(vistrel.running());
    TakeClipboardBack();
}

// The clipboard serves a picture from its own bytes; a copy made while
// another program is still reading the last one must not pull them away.
TEST(Clipboard, ACopyMadeWhileAnotherProgramReadsLetsTheReadFinish) {
    Surface image = NoiseImage(1500, 1000, 71);
    std::string file = WriteImage(image, "slow.bmp", "BMP3:");
    ASSERT_FALSE(file.empty());
    Program vistrel(Quote(file));
    Shown s = OpenNoise(vistrel, image);
    ASSERT_GE(s.at.x, 0);
    Key("ctrl+Insert");
    ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/bmp"); }, 5000));
    std::string out = Dir() + "/slow-read.bmp";
    Hostile reader("slow-reader", 0, out);
    ASSERT_TRUE(reader.Says("started", 15000)) << reader.log();
    Key("ctrl+Insert"); // the clipboard empties and offers again meanwhile
    ASSERT_TRUE(reader.Says("done", 20000)) << reader.log();
    EXPECT_EQ(Mismatches(DecodeWithMagick(out), image), 0);
    EXPECT_TRUE(vistrel.running());
    EXPECT_EQ(Mismatches(ReadClipboard("image/png", "after-slow.png"), image), 0);
    TakeClipboardBack();
}

// ---- after the program ----

TEST(Clipboard, WithoutAManagerAKeeperServesTheImageAfterExit) {
    Surface image = NoiseImage(120, 90, 50);
    std::string file = WriteImage(image, "keep.bmp", "BMP3:");
    Surface want = Crop(image, 5, 6, 40, 30);
    {
        Program vistrel(Quote(file));
        Shown s = OpenNoise(vistrel, image);
        ASSERT_GE(s.at.x, 0);
        DragOnScreen(s.at.x + 5, s.at.y + 6, s.at.x + 45, s.at.y + 36);
        ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/png"); }, 5000));
    } // the frame is closed: the program ends
    EXPECT_TRUE(KeeperRunning());
    EXPECT_TRUE(Has(Targets(), "image/bmp"));
    EXPECT_EQ(Mismatches(ReadClipboard("image/png", "kept.png"), want), 0);
    EXPECT_EQ(Mismatches(ReadClipboard("image/bmp", "kept.bmp"), want), 0);
    TakeClipboardBack();
    EXPECT_TRUE(WaitFor([] { return !KeeperRunning(); }, 5000)) << "the keeper ends";
}

// A small clipboard manager: owns CLIPBOARD_MANAGER, and on SAVE_TARGETS reads
// image/png from the clipboard's owner, takes CLIPBOARD itself and serves that
// PNG (no INCR: the test image is small).
class Manager {
  public:
    Manager() {
        d_ = XOpenDisplay(nullptr);
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(d_, w_, PropertyChangeMask);
        XSetSelectionOwner(d_, A("CLIPBOARD_MANAGER"), w_, CurrentTime);
        XSync(d_, False);
    }
    ~Manager() { XCloseDisplay(d_); }
    // Serves for `ms`; the number of SAVE_TARGETS requests it took.
    int Run(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (!XPending(d_)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == SelectionRequest) Serve(e.xselectionrequest);
        }
        return saves_;
    }
    size_t kept() const { return png_.size(); }

  private:
    Atom A(const char* n) { return XInternAtom(d_, n, False); }
    void Serve(const XSelectionRequestEvent& rq) {
        XEvent r{};
        r.xselection.type = SelectionNotify;
        r.xselection.requestor = rq.requestor;
        r.xselection.selection = rq.selection;
        r.xselection.target = rq.target;
        r.xselection.time = rq.time;
        r.xselection.property = None;
        if (rq.selection == A("CLIPBOARD_MANAGER") && rq.target == A("SAVE_TARGETS")) {
            if (Fetch()) {
                ++saves_;
                r.xselection.property = rq.property;
                XSetSelectionOwner(d_, A("CLIPBOARD"), w_, CurrentTime);
            }
        } else if (rq.selection == A("CLIPBOARD") && !png_.empty()) {
            if (rq.target == A("TARGETS")) {
                Atom t[2] = {A("TARGETS"), A("image/png")};
                XChangeProperty(d_, rq.requestor, rq.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(t), 2);
                r.xselection.property = rq.property;
            } else if (rq.target == A("image/png")) {
                XChangeProperty(d_, rq.requestor, rq.property, A("image/png"), 8, PropModeReplace,
                                png_.data(), int(png_.size()));
                r.xselection.property = rq.property;
            }
        }
        XSendEvent(d_, rq.requestor, False, NoEventMask, &r);
        XFlush(d_);
    }
    // Reads image/png of the clipboard's owner, answering nothing meanwhile.
    bool Fetch() {
        Atom prop = A("VST_MANAGER");
        XConvertSelection(d_, A("CLIPBOARD"), A("image/png"), prop, w_, CurrentTime);
        XFlush(d_);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            XEvent e;
            if (!XCheckTypedWindowEvent(d_, w_, SelectionNotify, &e)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (e.xselection.property == None) return false;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(d_, w_, prop, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n,
                               &after, &data);
            if (data) {
                if (type == A("image/png")) png_.assign(data, data + n);
                XFree(data);
            }
            return !png_.empty();
        }
        return false;
    }
    Display* d_;
    Window w_;
    std::vector<unsigned char> png_;
    int saves_ = 0;
};

TEST(Clipboard, AManagerTakesTheImageAtExitAndNoKeeperIsLeft) {
    Surface image = NoiseImage(120, 90, 60);
    std::string file = WriteImage(image, "manager.bmp", "BMP3:");
    Manager manager;
    std::thread serving;
    {
        Program vistrel(Quote(file));
        Shown s = OpenNoise(vistrel, image);
        ASSERT_GE(s.at.x, 0);
        Key("ctrl+Insert");
        ASSERT_TRUE(WaitFor([] { return Has(Targets(), "image/png"); }, 5000));
        serving = std::thread([&] { manager.Run(4000); });
    } // the frame is closed: the program ends while the manager serves
    serving.join();
    EXPECT_GT(manager.kept(), 0u) << "the manager got the PNG";
    EXPECT_FALSE(KeeperRunning());
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
