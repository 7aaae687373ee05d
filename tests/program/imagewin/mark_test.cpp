// Marking an area of an image with the mouse: clicks and drags in every
// direction, clamping at the image's edges, the scroll offset, the right
// button swallowed during a drag, and the inverted highlight.
#include "program_kit.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

// Each test has the program load a generated bitmap, gives its image window a known client size,
// sends real mouse input and reads back the rectangle kept in the window's record. Open has to run
// first: it writes the picture into the temporary directory and returns the handle that Drag and
// Mark work on. Drag converts client points to screen points, so in an unscrolled window the
// numbers passed to it are also image pixels. Mark reads the stored result, which the tests
// compare through Same.
class Marking : public ::testing::Test {
  protected:
    HWND Open(Scenario& sc, int w, int h, int cw, int ch) {
        EXPECT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "m.bmp", kit::MakeBmp(w, h, 24, {}, kit::Pattern));
        sc.start(WinMain, "m.bmp");
        ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
        sc.runUntilIdle();
        HWND hwnd = kit::ImageWindows(sc).at(0);
        RECT rc;
        SetRect(&rc, 0, 0, cw, ch);
        // MoveWindow takes an outer size, so the wanted client size is first grown by the frame
        // and caption. Scroll bars are not counted here: a picture larger than cw x ch loses part
        // of that area to them.
        AdjustWindowRect(&rc, WS_CHILD | WS_OVERLAPPEDWINDOW, FALSE);
        MoveWindow(hwnd, 60, 50, rc.right - rc.left, rc.bottom - rc.top, TRUE);
        sc.runUntilIdle();
        return hwnd;
    }
    // A drag in client coordinates of the image window.
    void Drag(Scenario& sc, HWND hwnd, int x0, int y0, int x1, int y1) {
        POINT a = sc.clientToScreen(hwnd, x0, y0), b = sc.clientToScreen(hwnd, x1, y1);
        sc.drag(a.x, a.y, b.x, b.y);
    }
    static RECT Mark(HWND hwnd) { return kit::Record(hwnd).rcMark; }
    static bool Same(const RECT& a, int l, int t, int r, int b) {
        return a.left == l && a.top == t && a.right == r && a.bottom == b;
    }
    kit::TempDir dir_;
};

struct DragCase {
    const char* name;
    // Press point and release point in client pixels; they may lie outside the picture or have
    // negative coordinates.
    int x0, y0, x1, y1;
    // Expected mark in image pixels, ordered so that l <= r and t <= b whichever way the drag
    // went.
    int l, t, r, b;
};

class Drags : public Marking, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drags, StoreTheNormalizedClampedRectangle) {
    const DragCase& c = GetParam();
    kit::Session sc;
    // A 120 x 80 picture in a 200 x 150 client area: room beside and below it.
    HWND hwnd = Open(sc, 120, 80, 200, 150);
    Drag(sc, hwnd, c.x0, c.y0, c.x1, c.y1);
    RECT m = Mark(hwnd);
    EXPECT_TRUE(Same(m, c.l, c.t, c.r, c.b))
        << m.left << "," << m.top << "," << m.right << "," << m.bottom;
    // Releasing the button must also give up the mouse capture and leave no global block locked.
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(sc.ledger().lockedBlocks, 0u);
}

// Both ends are clamped separately: a release at 190,140 becomes 120,80, the picture's size. A
// click at 150,30 has both ends pulled to x = 120, which leaves an empty mark on the right edge.
INSTANTIATE_TEST_SUITE_P(
    Directions, Drags,
    ::testing::Values(DragCase{"DownRight", 10, 20, 60, 50, 10, 20, 60, 50},
                      DragCase{"UpLeft", 60, 50, 10, 20, 10, 20, 60, 50},
                      DragCase{"UpRight", 10, 50, 60, 20, 10, 20, 60, 50},
                      DragCase{"DownLeft", 60, 20, 10, 50, 10, 20, 60, 50},
                      DragCase{"PastTheRightAndBottomEdges", 100, 60, 190, 140, 100, 60, 120, 80},
                      DragCase{"PastTheLeftAndTopEdges", 30, 30, -40, -25, 0, 0, 30, 30},
                      DragCase{"ClickIsEmpty", 40, 30, 40, 30, 40, 30, 40, 30},
                      DragCase{"ClickBesideTheImage", 150, 30, 150, 30, 120, 30, 120, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Marking, AScrolledWindowMarksInImageCoordinates) {
    kit::Session sc;
    HWND hwnd = Open(sc, 600, 500, 200, 150);
    SendMessage(hwnd, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0));
    SendMessage(hwnd, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(50, 0));
    sc.runUntilIdle();
    // The drag's expected numbers hold only if both scroll positions were really taken, so stop
    // here otherwise.
    ASSERT_EQ(GetScrollPos(hwnd, SB_HORZ), 100);
    ASSERT_EQ(GetScrollPos(hwnd, SB_VERT), 50);
    // The scroll position is added to each end: 10 + 100 and 20 + 50 give 110,70, and 60 + 100 and
    // 90 + 50 give 160,140.
    Drag(sc, hwnd, 10, 20, 60, 90);
    EXPECT_TRUE(Same(Mark(hwnd), 110, 70, 160, 140));
}

TEST_F(Marking, TheRightButtonDuringADragIsSwallowed) {
    kit::Session sc;
    HWND hwnd = Open(sc, 120, 80, 200, 150);
    POINT a = sc.clientToScreen(hwnd, 10, 10), m = sc.clientToScreen(hwnd, 30, 30),
          b = sc.clientToScreen(hwnd, 50, 40);
    // press and release name only a button, so the pointer has to be moved into place before each
    // of them.
    sc.moveTo(a.x, a.y);
    sc.press(1);
    sc.moveTo(m.x, m.y);
    sc.press(3);
    sc.release(3);
    EXPECT_EQ(GetCapture(), hwnd) << "still tracking";
    sc.moveTo(b.x, b.y);
    sc.release(1);
    EXPECT_TRUE(Same(Mark(hwnd), 10, 10, 50, 40));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Marking, TheHighlightInvertsTheAreaAndGoesOnRepaint) {
    kit::Session sc;
    HWND hwnd = Open(sc, 120, 80, 200, 150);
    Drag(sc, hwnd, 10, 10, 40, 30);
    vst::Surface px = sc.clientPixels(hwnd);
    // XOR with 0xFFFFFF flips all 24 colour bits, so inverting the same area twice would restore
    // it.
    EXPECT_EQ(px.at(15, 15), kit::Pattern(15, 15) ^ 0xFFFFFF) << "inside: inverted";
    EXPECT_EQ(px.at(45, 15), kit::Pattern(45, 15)) << "outside: as it is";
    // A full repaint draws the plain picture again, while rcMark keeps its values.
    InvalidateRect(hwnd, NULL, FALSE);
    sc.runUntilIdle();
    px = sc.clientPixels(hwnd);
    EXPECT_EQ(px.at(15, 15), kit::Pattern(15, 15));
    EXPECT_TRUE(Same(Mark(hwnd), 10, 10, 40, 30)) << "the mark outlives the highlight";
    // A new press removes the old highlight before it tracks.
    Drag(sc, hwnd, 60, 40, 70, 50);
    px = sc.clientPixels(hwnd);
    // The repaint has already wiped the first highlight, so inverting the old area once more would
    // bring it back and fail here.
    EXPECT_EQ(px.at(15, 15), kit::Pattern(15, 15));
    EXPECT_EQ(px.at(65, 45), kit::Pattern(65, 45) ^ 0xFFFFFF);
}

TEST_F(Marking, MarkRectAndExtentOfAWindowWithoutARecord) {
    kit::Session sc;
    HWND hwnd = Open(sc, 120, 80, 200, 150);
    Drag(sc, hwnd, 10, 10, 40, 30);
    // Starting from a mark that is not empty shows that the empty results below come from the
    // missing record.
    ASSERT_TRUE(Same(GetMarkRect(hwnd), 10, 10, 40, 30));
    // The same window with its record taken away, and no window at all.
    HGLOBAL hData = (HGLOBAL)GetWindowWord(hwnd, 0);
    ASSERT_NE(hData, 0);
    SetWindowWord(hwnd, 0, 0);
    for (HWND h : {hwnd, HWND(0)}) {
        RECT none = GetMarkRect(h);
        EXPECT_TRUE(IsRectEmpty(&none)) << h;
        EXPECT_EQ(GetImageExtent(h), 0u) << h;
    }
    // The handle goes back into window word 0 so that the window has its record again; the extent
    // then reads width 120 in the low word and height 80 in the high word.
    SetWindowWord(hwnd, 0, hData);
    EXPECT_EQ(GetImageExtent(hwnd), (DWORD)MAKELONG(120, 80));
    EXPECT_EQ(sc.ledger().lockedBlocks, 0u);
    RECT r;
    SetRect(&r, 5, 6, 20, 30);
    NormalizeRect(&r);
    EXPECT_TRUE(Same(r, 5, 6, 20, 30));
    SetRect(&r, 20, 30, 5, 6);
    NormalizeRect(&r);
    EXPECT_TRUE(Same(r, 5, 6, 20, 30));
}

} // namespace
