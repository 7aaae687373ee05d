// Handling the windows on a real X server (a private Xvfb, without and with
// openbox) as a user does, with xdotool, judged from the screen by `import`:
//   - the MDI client's scroll bars bring the last rows of a large image into view,
//     an arrow held down repeats, and the dragged thumb's outline follows the pointer;
//   - moving and sizing an image window or the frame shows an inverted outline
//     that follows the pointer, and nothing of it (nor of old scroll bars) stays;
//   - the system menu's Move by the keyboard: arrows move the outline, Enter
//     accepts, Esc cancels.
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

// The picture's row shown on the screen at (x, y) onwards (its first 200
// pixels), or -1.
int RowAt(const Surface& screen, const Surface& picture, int x, int y) {
    for (int r = 0; r < picture.height; ++r) {
        bool same = true;
        for (int i = 0; i < 200 && same; ++i)
            same = screen.at(x + i, y) == picture.at(i, r);
        if (same) return r;
    }
    return -1;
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

void Drag(Point from, Point to, const std::function<void()>& whileHeld = {}) {
    Sh("xdotool mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) +
       " mousedown 1");
    for (int i = 1; i <= 4; ++i)
        Sh("xdotool mousemove " + std::to_string(from.x + (to.x - from.x) * i / 4) + " " +
           std::to_string(from.y + (to.y - from.y) * i / 4));
    if (whileHeld) whileHeld();
    Sh("xdotool mouseup 1");
}

// The program on a w x h picture of noise (`picture` as ImageMagick decodes it),
// its frame restored from the icon (frame() is 0 when it did not come back).
std::unique_ptr<Program> StartWith(const std::string& name, int w, int h, Surface& picture) {
    std::string file = Make24BitFile(name, w, h);
    picture = DecodeWithMagick(file);
    auto program = std::make_unique<Program>(Quote(file));
    if (!file.empty()) program->Restore();
    return program;
}

// A 1000 x 800 picture in the restored frame, its window at the MDI client's
// top-left corner; the client's rectangle on the screen.
class LargeImage : public ::testing::Test {
  protected:
    void SetUp() override {
        vistrel_ = StartWith("large-bars.bmp", 1000, 800, picture_);
        ASSERT_NE(vistrel_->frame(), 0u) << "no picture, or the frame did not come back";
        ASSERT_TRUE(WaitShown(Crop(picture_, 0, 0, 300, 20)));
        image_ = FindOnScreen(Screen(), Crop(picture_, 0, 0, 300, 20));
        Geometry g = GeometryOf(vistrel_->frame());
        FrameParts p;
        client_ =
            Rect{image_.x - 4, image_.y - 23, g.x + g.width - p.border, g.y + g.height - p.border};
        barX_ = client_.right - p.bar / 2;
    }
    void TearDown() override { vistrel_.reset(); }
    int TopRow() { return RowAt(Screen(), picture_, image_.x, image_.y); }

    Surface picture_;
    std::unique_ptr<Program> vistrel_;
    Point image_;
    Rect client_; // with its scroll bars
    int barX_ = 0;
};

TEST_F(LargeImage, AnArrowHeldForASecondScrollsManyLines) {
    ASSERT_EQ(TopRow(), 0);
    FrameParts p;
    int arrowY = client_.bottom - p.bar - p.bar / 2; // the down arrow, above the other bar
    Click(barX_, arrowY);
    ASSERT_TRUE(WaitFor([&] { return TopRow() > 0; })) << "a click on the arrow scrolls a line";
    int line = TopRow();
    Sh("xdotool mousemove " + std::to_string(barX_) + " " + std::to_string(arrowY) +
       " mousedown 1 sleep 1 mouseup 1");
    Sh("xdotool mousemove 1000 10");
    Surface after = Screen("arrow-held.png");
    int row = RowAt(after, picture_, image_.x, image_.y);
    // Scrolled by many lines (or to the end of the range, 262 pixels past the first line).
    EXPECT_TRUE(row < 0 || row >= line * 6) << "row " << row << " after a line of " << line;
}

TEST_F(LargeImage, TheDraggedThumbsOutlineFollowsThePointer) {
    FrameParts p;
    Surface before = Screen();
    int thumbTop = client_.top + p.bar;
    Point grip{barX_, thumbTop + p.bar / 2};
    bool outlined = false;
    Drag(grip, Point{grip.x, grip.y + 150}, [&] {
        outlined = WaitFor([&] {
            Surface now = Screen();
            // The outline's top edge where the pointer took the thumb, inverted; the
            // thumb itself and the windows wait for the release.
            return now.at(barX_, thumbTop + 150) ==
                       (before.at(barX_, thumbTop + 150) ^ 0xffffffu) &&
                   RowAt(now, picture_, image_.x, image_.y) == 0;
        });
        Screen("thumb-outline.png");
    });
    EXPECT_TRUE(outlined) << "no outline of the thumb at the pointer";
    EXPECT_TRUE(WaitFor([&] { return TopRow() != 0; })) << "the release did not scroll";
    Surface after = Screen("thumb-released.png");
    // Nothing of the outline stays in the bar: no inverted shaft anywhere on it.
    int stray = 0;
    for (int y = client_.top; y < client_.bottom; ++y)
        for (int x = client_.right - p.bar; x < client_.right; ++x)
            if (after.at(x, y) == (before.at(barX_, thumbTop + 150) ^ 0xffffffu)) ++stray;
    EXPECT_EQ(stray, 0);
}

// Pixels inside `r` but outside `except` that are not `color`.
int Stray(const Surface& screen, const Rect& r, const Rect& except, uint32_t color) {
    int bad = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (!except.contains(x, y) && screen.at(x, y) != color) ++bad;
    return bad;
}

// An image window's outer rectangle around its client area: 4-pixel sizing
// borders and a 19-pixel caption.
Rect Outer(const Rect& client) {
    return Rect{client.left - 4, client.top - 23, client.right + 4, client.bottom + 4};
}

// An image window, found on the screen by its picture: its client area there.
class Handling : public ::testing::Test {
  protected:
    void SetUp() override {
        vistrel_ = StartWith("handled.bmp", 200, 150, picture_);
        ASSERT_NE(vistrel_->frame(), 0u) << "no picture, or the frame did not come back";
        ASSERT_TRUE(WaitShown(picture_));
        Point at = FindOnScreen(Screen(), picture_);
        client_ = Rect{at.x, at.y, at.x + 200, at.y + 150};
        Geometry g = GeometryOf(vistrel_->frame());
        // A point of the MDI client's empty background, far from the image window.
        Surface now = Screen();
        background_ = now.at(g.x + g.width - 40, g.y + g.height - 40);
        frame_ = Rect{g.x, g.y, g.x + g.width, g.y + g.height};
    }
    void TearDown() override { vistrel_.reset(); }

    Surface picture_;
    std::unique_ptr<Program> vistrel_;
    Rect client_, frame_;
    uint32_t background_ = 0;
};

TEST_F(Handling, AnOutlineFollowsAMoveAndNothingStaysAfterIt) {
    Surface before = Screen();
    const int dx = 150, dy = 110;
    Point grip{client_.left + 60, client_.top - 10}; // on the caption
    bool outlined = false;
    Drag(grip, Point{grip.x + dx, grip.y + dy}, [&] {
        // The outline's top edge runs across the new place, inverted; the window
        // itself has not moved yet.
        outlined = WaitFor([&] {
            Surface now = Screen();
            int y = Outer(client_).top + dy + 1, x = client_.left + 100 + dx;
            return now.at(x, y) == (before.at(x, y) ^ 0xffffffu) &&
                   Mismatches(now, Crop(picture_, 0, 0, 100, 50), client_.left, client_.top) == 0;
        });
        Screen("move-outline.png");
    });
    EXPECT_TRUE(outlined) << "no outline while the button is held";
    Rect moved = client_.offset(dx, dy);
    ASSERT_TRUE(WaitFor([&] { return FindOnScreen(Screen(), picture_).x == moved.left; }))
        << "the window is not where it was dropped";
    Surface after = Screen("moved.png");
    EXPECT_EQ(FindOnScreen(after, picture_).y, moved.top);
    EXPECT_EQ(Stray(after, Outer(client_), Outer(moved), background_), 0)
        << "something stayed at the old place";
}

TEST_F(Handling, SizingShowsAnOutlineAndLeavesNoOldScrollBars) {
    Point corner{client_.right + 2, client_.bottom + 2};
    // Smaller first: the window gets its scroll bars; then larger, and they go.
    Drag(corner, Point{corner.x - 80, corner.y - 60});
    Point smaller{corner.x - 80, corner.y - 60};
    ASSERT_TRUE(WaitFor([&] { return FindOnScreen(Screen(), picture_).x < 0; }))
        << "the window did not shrink";
    Screen("sized-smaller.png");
    bool outlined = false;
    Surface before = Screen();
    Point larger{corner.x + 100, corner.y + 80};
    Drag(smaller, larger, [&] {
        outlined = WaitFor([&] {
            Surface now = Screen();
            return now.at(larger.x - 1, larger.y - 30) ==
                   (before.at(larger.x - 1, larger.y - 30) ^ 0xffffffu);
        });
        Screen("size-outline.png");
    });
    EXPECT_TRUE(outlined) << "no outline on the right edge while sizing";
    ASSERT_TRUE(WaitShown(picture_)) << "the whole picture is not back";
    Surface after = Screen("sized-larger.png");
    // Beside and below the picture lies the window's own background: no bars, no
    // remains of them, and nothing outside the window either.
    // The corner was taken 2 pixels inside the window's outer corner.
    Rect window{Outer(client_).left, Outer(client_).top, larger.x + 2, larger.y + 2};
    Rect pic = client_;
    int bad = 0;
    for (int y = client_.top; y < larger.y - 6; ++y)
        for (int x = client_.left; x < larger.x - 6; ++x)
            if (!pic.contains(x, y) && after.at(x, y) != 0xffffffu) ++bad;
    EXPECT_EQ(bad, 0) << "remains of the scroll bars in the window";
    EXPECT_EQ(Stray(after, Rect{frame_.left + 8, client_.top, frame_.right - 8, frame_.bottom - 8},
                    window, background_),
              0)
        << "remains outside the window";
}

TEST_F(Handling, TheSystemMenusMoveWorksFromTheKeyboard) {
    Surface before = Screen();
    Key("alt+minus");
    Sh("sleep 0.3"); // the child's system menu opens
    Key("m Right Right Right Down Down");
    // Five steps of 8 pixels: the outline's left edge is 24 pixels to the right.
    Rect outline = Outer(client_).offset(24, 16);
    EXPECT_TRUE(WaitFor([&] {
        Surface now = Screen();
        int x = outline.left + 1, y = outline.top + 60;
        return now.at(x, y) == (before.at(x, y) ^ 0xffffffu);
    })) << "no outline after the arrow keys";
    Screen("keyboard-move-outline.png");
    Key("Return");
    Rect moved = client_.offset(24, 16);
    EXPECT_TRUE(WaitFor([&] { return FindOnScreen(Screen(), picture_).x == moved.left; }))
        << "Enter did not move the window there";
    Surface after = Screen("keyboard-moved.png");
    EXPECT_EQ(FindOnScreen(after, picture_).y, moved.top);
    EXPECT_EQ(Stray(after, Outer(client_), Outer(moved), background_), 0);
    // Esc puts the outline away and leaves the window where it is.
    Key("alt+minus");
    Sh("sleep 0.3");
    Key("m Left Left Up Escape");
    Sh("sleep 0.5");
    EXPECT_EQ(FindOnScreen(Screen("keyboard-move-cancelled.png"), picture_).x, moved.left);
}

TEST_F(Handling, TheFramesOutlineFollowsItsMove) {
    Surface before = Screen();
    const int dx = 120, dy = 90;
    Point grip{frame_.left + frame_.width() / 2 + 60, frame_.top + 10};
    bool outlined = false;
    Drag(grip, Point{grip.x + dx, grip.y + dy}, [&] {
        outlined = WaitFor([&] {
            Surface now = Screen();
            int x = frame_.right + dx - 1, y = frame_.bottom + dy - 20;
            return now.at(x, y) == (before.at(x, y) ^ 0xffffffu);
        });
        Screen("frame-outline.png");
    });
    EXPECT_TRUE(outlined) << "no outline of the frame on the desktop";
    EXPECT_TRUE(WaitFor([&] {
        Geometry g = GeometryOf(vistrel_->frame());
        return g.x == frame_.left + dx && g.y == frame_.top + dy;
    })) << "the frame is not where it was dropped";
    Surface after = Screen("frame-moved.png");
    // The desktop where the frame was, outside its new place, is the desktop again.
    Rect now = frame_.offset(dx, dy);
    uint32_t desk = before.at(kScreenW - 5, kScreenH - 5);
    EXPECT_EQ(Stray(after, frame_, now, desk), 0) << "the outline or the frame stayed";
}

const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

} // namespace
