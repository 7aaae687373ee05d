// The installed program on a real X server: vistrel started from an install
// prefix ($VST_VISTREL, run by install_test.sh) opens the file it is given,
// finds its help file in the prefix's share/vistrel/ and its clipboard viewer
// beside itself in bin/.
#include "e2e_util.h"

using namespace vst;
using namespace vst::e2e;

namespace {

Surface Screen() {
    return x11test::ImportRoot(1024, 768);
}

TEST(Installed, OpensAFileShowsItsHelpAndRunsTheClipboardViewer) {
    std::string file = x11test::TempDir() + "/installed.bmp";
    ASSERT_EQ(
        Sh("convert -size 97x61 gradient:'#ff2000-#0020ff' -type TrueColor BMP3:" + Quote(file)),
        0);
    Surface want = DecodeWithMagick(file);
    ASSERT_EQ(want.width, 97);

    Program vistrel(Quote(file));
    ASSERT_NE(vistrel.Restore(), 0u) << "the frame did not come back from its icon";
    EXPECT_TRUE(WaitFor([&] { return FindOnScreen(Screen(), want).x >= 0; }, 8000))
        << "the file named on the command line is not on the screen";

    // Help > Index opens the help file (the window takes the file's title; a
    // file that cannot be read would give a message box instead).
    Key("alt+h i");
    unsigned long help = WaitWindow("Vistrel Help");
    EXPECT_NE(help, 0u) << "no help window: the installed help file was not found";
    if (help) {
        RequestClose(help);
        EXPECT_TRUE(WaitGone("Vistrel Help"));
    }

    // File > Run Clipboard starts bin/vistrel-clipbrd.
    ASSERT_TRUE(Activate(vistrel.frame()));
    Key("alt+f r");
    std::string viewer;
    EXPECT_TRUE(WaitFor(
        [&] {
            viewer = ShOut("xdotool search --name '^Clipboard$' 2>/dev/null | head -n1");
            return !viewer.empty();
        },
        8000))
        << "the clipboard viewer did not start";
    if (!viewer.empty()) RequestClose(std::stoul(viewer));
    ASSERT_TRUE(Activate(vistrel.frame()));
}

} // namespace

// The run's folder goes when every test passed.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new vst::x11test::TempDirCleanup);
