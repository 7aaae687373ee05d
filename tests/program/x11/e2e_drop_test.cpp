// Files dragged from another program onto Vistrel, end to end on a private
// Xvfb: a small XDND source of the tests' own (xdnd_source.py, python3-xlib)
// drags files as a file manager does, and we judge what shows on the screen and
// what the source hears back.
//   - two bitmaps (a blank in one name, non-ASCII letters in the other) dropped
//     on the frame open two image windows, and XdndFinished says they were taken;
//   - a file that is no bitmap gives File Open's message, and XdndFinished says
//     it was not taken;
//   - a drop on the desktop icon opens the frame with the image;
//   - where no window of ours is, the source hears no acceptance.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

Surface Screen() {
    return x11test::ImportRoot(kScreenW, kScreenH);
}

// Runs the source: drags `files` to (x, y) and drops them; its one-line report
// ("status=1 finished=1"). The source waits up to 10 s for XdndFinished.
std::string DragAndDrop(int x, int y, const std::vector<std::string>& files) {
    const char* src = std::getenv("VST_XDND_SOURCE");
    std::string cmd = "/usr/bin/python3 " + Quote(src ? src : "xdnd_source.py") + " " +
                      std::to_string(x) + " " + std::to_string(y);
    for (const std::string& f : files)
        cmd += " " + Quote(f);
    return ShOut(cmd + " 2>/dev/null");
}

// The same in the background, for a drop whose answer waits for a message box.
pid_t DragAndDropLater(int x, int y, const std::vector<std::string>& files,
                       const std::string& out) {
    const char* src = std::getenv("VST_XDND_SOURCE");
    std::string cmd = "/usr/bin/python3 " + Quote(src ? src : "xdnd_source.py") + " " +
                      std::to_string(x) + " " + std::to_string(y);
    for (const std::string& f : files)
        cmd += " " + Quote(f);
    return x11test::Spawn("sh -c " + Quote(cmd + " >" + Quote(out) + " 2>/dev/null"));
}

// A 24-bit file of noise (any name: blanks, non-ASCII letters).
std::string Bitmap(const std::string& name, int w, int h, int seed) {
    Surface s(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.at(x, y) = Noise(x, y, seed);
    std::string ppm = Dir() + "/noise" + std::to_string(seed) + ".ppm", bmp = Dir() + "/" + name;
    if (!WritePpm(s, ppm) ||
        Sh("convert " + Quote(ppm) + " -type TrueColor " + Quote("BMP3:" + bmp)) != 0)
        return "";
    return bmp;
}

Point Middle(unsigned long id) {
    Geometry g = GeometryOf(id);
    return Point{g.x + g.width / 2, g.y + g.height / 2};
}

bool Shows(const Surface& image) {
    return WaitFor([&] { return FindOnScreen(Screen(), image).x >= 0; }, 8000);
}

TEST(Drop, TwoBitmapsOnTheFrameOpenTwoWindows) {
    std::string a = Bitmap("with a blank.bmp", 64, 40, 1);
    std::string b = Bitmap("caf\xc3\xa9 \xc3\xb1"
                           "and\xc3\xba.bmp",
                           48, 36, 2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    Program vistrel("");
    unsigned long frame = vistrel.Restore();
    ASSERT_NE(frame, 0u);
    Point at = Middle(frame);
    EXPECT_EQ(DragAndDrop(at.x, at.y, {a, b}), "status=1 finished=1");
    Sh("xdotool mousemove 1000 10");
    // The second window lies over the first but for a strip at its left.
    EXPECT_TRUE(Shows(Crop(DecodeWithMagick(a), 0, 0, 10, 40))) << "the first file does not show";
    EXPECT_TRUE(Shows(DecodeWithMagick(b))) << "the second file does not show";
    x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/dropped-two.png");
}

TEST(Drop, AFileThatIsNoBitmapGivesTheMessageAndIsNotTaken) {
    std::string text = Dir() + "/notes.txt";
    std::ofstream(text) << "not a bitmap\n";
    Program vistrel("");
    unsigned long frame = vistrel.Restore();
    ASSERT_NE(frame, 0u);
    Point at = Middle(frame);
    std::string out = Dir() + "/source-out";
    pid_t source = DragAndDropLater(at.x, at.y, {text}, out);
    EXPECT_NE(WaitWindow("Error"), 0u) << "no message box";
    x11test::ImportRoot(kScreenW, kScreenH, Dir() + "/dropped-text.png");
    Key("Return");
    int st = 0;
    waitpid(source, &st, 0);
    EXPECT_EQ(ShOut("cat " + Quote(out)), "status=1 finished=0");
}

TEST(Drop, OnTheIconOpensTheFrameWithTheImage) {
    std::string a = Bitmap("on the icon.bmp", 50, 30, 3);
    ASSERT_FALSE(a.empty());
    Program vistrel("");
    unsigned long icon = WaitWindow("Vistrel", 0);
    ASSERT_NE(icon, 0u);
    Point at = Middle(icon);
    EXPECT_EQ(DragAndDrop(at.x, at.y, {a}), "status=1 finished=1");
    unsigned long frame = WaitWindow("Vistrel", 200);
    ASSERT_NE(frame, 0u) << "the frame did not open";
    vistrel.closeThrough(frame);
    Sh("xdotool mousemove 1000 10");
    EXPECT_TRUE(Shows(DecodeWithMagick(a)));
}

TEST(Drop, WhereNoWindowOfOursIsNothingAccepts) {
    std::string a = Bitmap("nowhere.bmp", 8, 8, 4);
    Program vistrel("");
    unsigned long frame = vistrel.Restore();
    ASSERT_NE(frame, 0u);
    Geometry g = GeometryOf(frame);
    int x = g.x + g.width + 20 < kScreenW ? g.x + g.width + 20 : 5;
    int y = kScreenH - 5;
    EXPECT_EQ(DragAndDrop(x, y, {a}).rfind("status=0", 0), 0u);
}

// The source itself against an independent target: a GTK window that takes
// text/uri-list gets the two names, percent-encoded, and says it took them.
TEST(Drop, TheTestsSourceSpeaksXdndToAGtkTarget) {
    const char* gtk = std::getenv("VST_GTK_TARGET");
    ASSERT_NE(gtk, nullptr);
    std::string out = Dir() + "/gtk-out";
    pid_t target =
        x11test::Spawn("/usr/bin/python3 " + Quote(gtk) + " >" + Quote(out) + " 2>/dev/null");
    ASSERT_TRUE(WaitFor([&] { return ShOut("head -1 " + Quote(out)) == "ready"; }, 10000));
    std::string a = Dir() + "/a b.bmp", b = Dir() + "/caf\xc3\xa9.bmp";
    EXPECT_EQ(DragAndDrop(150, 100, {a, b}), "status=1 finished=1");
    int st = 0;
    waitpid(target, &st, 0);
    std::vector<std::string> lines = ShLines("cat " + Quote(out));
    EXPECT_EQ(lines, (std::vector<std::string>{"ready", "file://" + Dir() + "/a%20b.bmp",
                                               "file://" + Dir() + "/caf%C3%A9.bmp", "done"}));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TempDirCleanup);
    return RUN_ALL_TESTS();
}
