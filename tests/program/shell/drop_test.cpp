// Files dropped on Vistrel by another program (the headless display's scripted
// drop): each opens in its own image window as File Open opens it, a file that
// is no bitmap gives File Open's message and the others still open, the HDROP
// is freed, the source hears whether anything was taken, and a drop onto the
// desktop icon opens the frame with the images.
#include "display/headless/headless_backend.h"
#include "program_kit.h"
#include "shell/shell_internal.h"

namespace {

vst::display::HeadlessBackend& Screen() {
    return dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
}

vst::Point Middle(HWND hwnd) {
    RECT rc;
    GetWindowRect(hwnd, &rc);
    return vst::Point{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

std::vector<std::string> ImageNames(const kit::Session& sc) {
    std::vector<std::string> names;
    for (HWND h : kit::ImageWindows(sc))
        names.push_back(kit::Record(h).szImageName);
    std::sort(names.begin(), names.end());
    return names;
}

class Dropped : public ::testing::Test {
  protected:
    std::string Bitmap(const std::string& name, int w, int h) {
        std::string path = dir_ / name;
        kit::WriteBytes(path, kit::MakeBmp(w, h, 24, {}, kit::Pattern));
        return path;
    }
    kit::TempDir dir_;
};

TEST_F(Dropped, TwoBitmapsOpenTwoWindowsNamedAfterThem) {
    std::string a = Bitmap("one.bmp", 8, 8), b = Bitmap("two words.bmp", 9, 7);
    kit::Session sc;
    HWND frame = kit::StartRestored(sc, "");
    EXPECT_TRUE(Screen().dragOver(Middle(frame)));
    uint32_t id = Screen().dropFiles(Middle(frame), {a, b});
    sc.runUntilIdle();
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_EQ(ImageNames(sc), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Screen().dropAnswer(id), 1);
    // A second drop lands on an image window and goes to the frame all the same.
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_FALSE(images.empty());
    uint32_t again = Screen().dropFiles(Middle(images.front()), {a});
    sc.runUntilIdle();
    EXPECT_EQ(kit::ImageWindows(sc).size(), 3u);
    EXPECT_EQ(Screen().dropAnswer(again), 1);
    PostMessage(frame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    EXPECT_EQ(vst::shell::PendingDrops(), 0u);
    kit::ExpectLedgerClean(sc); // the HDROPs went with DragFinish
}

TEST_F(Dropped, ATextFileGivesTheOpenMessageOnceAndTheRestOpen) {
    std::string a = Bitmap("a.bmp", 8, 8), b = Bitmap("b.bmp", 5, 5);
    std::string text = dir_ / "notes.txt";
    kit::WriteBytes(text, "not a bitmap at all\n");
    kit::Session sc;
    HWND frame = kit::StartRestored(sc, "");
    uint32_t id = Screen().dropFiles(Middle(frame), {a, text, b});
    sc.runUntilIdle();
    ASSERT_TRUE(sc.messageBox().has_value());
    EXPECT_EQ(sc.messageBox()->text, "Not a valid bitmap file!");
    sc.answerMessageBox(IDOK);
    sc.runUntilIdle();
    EXPECT_FALSE(sc.messageBox().has_value()) << "one message for the one bad file";
    EXPECT_EQ(ImageNames(sc), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Screen().dropAnswer(id), 1);
    PostMessage(frame, WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    kit::ExpectLedgerClean(sc);
}

TEST_F(Dropped, NothingThatOpensIsNotTaken) {
    std::string text = dir_ / "notes.txt";
    kit::WriteBytes(text, "BM but no more\n");
    kit::Session sc;
    HWND frame = kit::StartRestored(sc, "");
    uint32_t id = Screen().dropFiles(Middle(frame), {text});
    sc.runUntilIdle();
    ASSERT_TRUE(sc.messageBox().has_value());
    sc.answerMessageBox(IDOK);
    sc.runUntilIdle();
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_EQ(Screen().dropAnswer(id), 0);
    kit::ExpectLedgerClean(sc);
}

TEST_F(Dropped, OnTheIconOpensTheFrameWithTheImage) {
    std::string a = Bitmap("icon drop.bmp", 8, 8);
    kit::Session sc;
    sc.start(WinMain, "");
    HWND frame = kit::Frame(sc);
    ASSERT_TRUE(IsIconic(frame));
    // The icon: the one surface of ours that shows as a desktop icon.
    vst::Point icon{-1, -1};
    for (vst::display::SurfaceId id : Screen().stackingOrder()) {
        const auto* st = Screen().surfaceState(id);
        if (st && st->visible && st->desc.kind == vst::display::SurfaceKind::Icon)
            icon = vst::Point{(st->desc.rect.left + st->desc.rect.right) / 2,
                              (st->desc.rect.top + st->desc.rect.bottom) / 2};
    }
    ASSERT_GE(icon.x, 0);
    EXPECT_TRUE(Screen().dragOver(icon));
    uint32_t id = Screen().dropFiles(icon, {a});
    sc.runUntilIdle();
    EXPECT_FALSE(IsIconic(frame));
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(ImageNames(sc), (std::vector<std::string>{a}));
    EXPECT_EQ(Screen().dropAnswer(id), 1);
}

} // namespace
