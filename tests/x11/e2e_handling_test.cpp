// Handling the windows on a real X server (a private Xvfb, without and with
// openbox) as a user does, with xdotool, judged from the screen by `import`:
//   - the MDI client's scroll bars bring the last rows of a large image into view.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

Surface Screen(const std::string& keep = "") {
    return x11test::ImportRoot(kScreenW, kScreenH, keep.empty() ? "" : Dir() + "/" + keep);
}

void Click(int x, int y) {
    Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool WaitShown(const Surface& part) {
    return WaitFor([&] { return FindOnScreen(Screen(), part).x >= 0; }, 5000);
}

// The frame's border and the scroll bars' thickness, in pixels.
struct FrameParts {
    int border = 4, bar = 17;
};

TEST(MdiClient, ItsScrollBarsReachTheLastRowOfALargeImage) {
    std::string file = Make24BitFile("large.bmp", 1000, 800);
    ASSERT_FALSE(file.empty());
    Surface want = DecodeWithMagick(file);
    ASSERT_EQ(want.height, 800);
    Program vistrel(Quote(file));
    ASSERT_NE(vistrel.Restore(), 0u);
    ASSERT_TRUE(WaitShown(Crop(want, 0, 0, 300, 20))) << "the image's top rows";
    // The window's own range stops a row short of the picture's end, as the
    // program computes it: rows 779 to 798 are the last it shows.
    Surface lastRows = Crop(want, 0, 779, 300, 20);
    EXPECT_LT(FindOnScreen(Screen("large-before.png"), lastRows).x, 0);
    // The client's vertical bar, just above its down arrow: a page down each click.
    Geometry g = GeometryOf(vistrel.frame());
    FrameParts p;
    int x = g.x + g.width - p.border - p.bar / 2;
    int y = g.y + g.height - p.border - 2 * p.bar - 6;
    Click(x, y);
    Click(x, y);
    Sh("xdotool mousemove 1000 10");
    // The image window's own rows, line by line from the keyboard.
    for (int i = 0; i < 6; ++i)
        Key("Down Down Down Down Down Down Down Down Down Down");
    EXPECT_TRUE(WaitShown(lastRows)) << "the image's last rows are not on the screen";
    Screen("large-after.png");
}

// The run's folder goes when every test passed; after a failure (or with
// VST_E2E_KEEP set) it stays, with the screenshots, for a person to look at.
class TempDirCleanup : public ::testing::Environment {
  public:
    void TearDown() override {
        if (::testing::UnitTest::GetInstance()->Passed() && !std::getenv("VST_E2E_KEEP"))
            Sh("rm -rf " + Quote(Dir()));
        else
            std::fprintf(stderr, "screenshots and files of this run: %s\n", Dir().c_str());
    }
};
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
