// Painting: update regions adding up and being validated, erasing with the
// class brush, clipping away from children, ScrollWindow moving pixels and
// invalidating exactly the uncovered strip, window scroll bars and WM_SIZE.
#include "user_fixture.h"
#include "scroll_repaint.h"
#include "gdi/gdi_internal.h"

namespace vst::test {
namespace {

using PaintTest = UserTest;

// Fills rows of the client area with a colour per row band of 10 pixels.
void PaintBands(HWND hwnd) {
    HDC hdc = GetDC(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    for (int y = 0; y < rc.bottom; y += 10) {
        // The factors give neighbouring bands different colours, and the mask keeps each part in a
        // byte. At y = 50 the colour is 350 & 255 = 94, then 150 and 100.
        HBRUSH b = CreateSolidBrush(RGB((y * 7) & 255, (y * 3) & 255, 100));
        // RECT holds 16-bit fields, so the casts are needed: braces do not allow narrowing from
        // int.
        RECT band{0, int16_t(y), rc.right, int16_t(y + 10)};
        FillRect(hdc, &band, b);
        // Each band makes its own brush, which has to be deleted after use or one would leak per
        // band.
        DeleteObject(b);
    }
    ReleaseDC(hwnd, hdc);
}

// Gives the colour PaintBands leaves in row y, by rounding y down to the start of its band: row 57
// belongs to band 50 and gives 94, 150, 100. Both formulas must be changed together.
Rgb BandColour(int y) {
    return Rgb{uint8_t((y / 10 * 10 * 7) & 255), uint8_t((y / 10 * 10 * 3) & 255), 100};
}

TEST_F(PaintTest, UpdateRegionsAddUpAndBeginPaintValidates) {
    HWND hwnd = Top("Plain");
    Pump();
    RECT u;
    EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 70};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
    // GetUpdateRect reports the box around the whole region, so two separate rectangles give 10,10
    // to 60,70.
    EXPECT_EQ((Rect{u.left, u.top, u.right, u.bottom}), (Rect{10, 10, 60, 70}));
    RECT part{0, 0, 30, 30};
    // This covers all of a and nothing of b. The box then shrinks to b alone, which shows that the
    // two pieces were kept apart and not merged into their box.
    ValidateRect(hwnd, &part);
    ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
    EXPECT_EQ((Rect{u.left, u.top, u.right, u.bottom}), (Rect{50, 40, 60, 70}));
    PAINTSTRUCT ps;
    // BeginPaint hands the pending region over as rcPaint and validates it, so afterwards neither
    // an update rectangle nor a WM_PAINT is left.
    HDC hdc = BeginPaint(hwnd, &ps);
    EXPECT_NE(hdc, 0);
    EXPECT_EQ((Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}),
              (Rect{50, 40, 60, 70}));
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // EndPaint must give back the device context that BeginPaint took.
    EXPECT_EQ(scenario().ledger().dcs, 0u);
}

TEST_F(PaintTest, EraseUsesTheClassBrushAndThePaintDcIsClippedToTheUpdate) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    // A class brush may be a system colour index plus one; the one keeps colour 0 distinct from no
    // brush.
    wc.hbrBackground = HBRUSH(COLOR_HIGHLIGHT + 1); // navy
    wc.lpszClassName = "Navy";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hwnd = Top("Navy", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    Pump();
    EXPECT_EQ(scenario().screenPixel(50, 50), (Rgb{0, 0, 128}));
    // Paint white through a GetDC, then erase only a corner.
    HDC hdc = GetDC(hwnd);
    RECT all{0, 0, 100, 100};
    // A context from GetDC is not limited to the update region, so the whole client area turns
    // white and any later erase shows up as navy.
    FillRect(hdc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, hdc);
    RECT corner{0, 0, 10, 10};
    // TRUE asks for the background to be erased with the next paint.
    InvalidateRect(hwnd, &corner, TRUE);
    Pump();
    EXPECT_EQ(scenario().screenPixel(5, 5), (Rgb{0, 0, 128}));
    // Five pixels right of the corner the white is still there, so the erase stayed inside the
    // update region.
    EXPECT_EQ(scenario().screenPixel(15, 5), (Rgb{255, 255, 255}));
}

// A window's pixels are kept while it is hidden and reach the screen when it
// shows, even the parts nothing paints again then (no class brush, a WM_PAINT
// that draws nothing).
TEST_F(PaintTest, WhatWasDrawnWhileHiddenShowsWithTheWindow) {
    Register("Unerased", PaintProc, 0, 0);
    HWND hwnd = Top("Unerased", WS_POPUP, 20, 20, 100, 80);
    Pump();
    HDC hdc = GetDC(hwnd);
    RECT all{0, 0, 100, 80};
    FillRect(hdc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(hwnd, hdc);
    Pump();
    EXPECT_NE(scenario().screenPixel(60, 60), (Rgb{255, 255, 255}));
    ShowWindow(hwnd, SW_SHOWNA);
    Pump();
    EXPECT_EQ(scenario().screenPixel(60, 60), (Rgb{255, 255, 255}));
}

// A window painted by one large copy from a memory bitmap, which hands its
// bands to the display as it goes: the screen shows the picture around a child
// and everything drawn was presented, in the first paint and in a repaint.
HBITMAP gBigPicture;
POINT gBigAt;

uint32_t BigPixel(int x, int y) {
    return uint32_t(((x * 5 + y) & 0xff) << 16 | ((y * 3 + (x >> 3)) & 0xff) << 8 |
                    ((x ^ y) & 0xff));
}

LRESULT CALLBACK BigPictureProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, gBigPicture);
    BitBlt(hdc, 0, 0, 640, 480, mem, gBigAt.x, gBigAt.y, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
    return 0;
}

TEST_F(PaintTest, ALargeCopyShowsItsBandsAndLeavesNothingUnpresented) {
    HDC screen = GetDC(0);
    gBigPicture = CreateCompatibleBitmap(screen, 800, 600);
    ReleaseDC(0, screen);
    Surface& pic = *gdi::BitmapSurface(gBigPicture);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.at(x, y) = BigPixel(x, y);
    Register("BigPicture", BigPictureProc, 0, 0);
    gBigAt = POINT{30, 20};
    HWND top = Top("BigPicture", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 480);
    CreateWindow("Painted", "", WS_CHILD | WS_VISIBLE, 500, 420, 60, 50, top, HMENU(1), 0, nullptr);
    for (POINT at : {POINT{30, 20}, POINT{90, 70}}) {
        gBigAt = at;
        InvalidateRect(top, nullptr, FALSE);
        Pump();
        for (display::SurfaceId id : display().stackingOrder())
            EXPECT_TRUE(display().unpresentedPixels(id).empty()) << "surface " << id;
        Surface shot = scenario().screen();
        int bad = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (x >= 500 && x < 560 && y >= 420 && y < 470) continue; // the child
                bad += shot.at(x, y) != BigPixel(x + at.x, y + at.y);
            }
        EXPECT_EQ(bad, 0) << "at " << at.x << "," << at.y;
    }
    DestroyWindow(top);
    DeleteObject(gBigPicture);
}

TEST_F(PaintTest, ParentsPaintBeforeChildrenAndClipChildrenKeepsThemIntact) {
    HWND top = Top("Painted", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 200);
    HWND child = CreateWindow("Painted", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, HMENU(1),
                              0, nullptr);
    Log().clear();
    Pump();
    // Two paint messages in all, one for the parent and one for the child.
    EXPECT_EQ(Messages(0, {WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_PAINT}));
    ASSERT_EQ(Log().size() > 0, true);
    std::vector<HWND> painted;
    for (const MsgRec& r : Log())
        if (r.msg == WM_PAINT) painted.push_back(r.hwnd);
    EXPECT_EQ(painted, (std::vector<HWND>{top, child}));
    // Invalidating the clip-children parent does not touch the child.
    Log().clear();
    // The parent covers the child's area, but with WS_CLIPCHILDREN that part is left out, so the
    // child gets no WM_PAINT.
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    EXPECT_EQ(Messages(child, {WM_PAINT}), (std::vector<UINT>{}));
    EXPECT_EQ(Messages(top, {WM_PAINT}), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesExactlyTheStrip) {
    // Each case is a scroll distance and the strip it uncovers in a client area of 120 by 100.
    // Moving up by 10 frees rows 90 to 99, moving down by 7 frees rows 0 to 6, and moving left by
    // 5 frees columns 115 to 119.
    struct Case {
        int dx, dy;
        Rect strip;
    } cases[] = {
        {0, -10, Rect{0, 90, 120, 100}},
        {0, 7, Rect{0, 0, 120, 7}},
        {-5, 0, Rect{115, 0, 120, 100}},
    };
    for (const Case& c : cases) {
        HWND hwnd = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 120, 100);
        Pump();
        PaintBands(hwnd);
        // Without a scroll rectangle and a clip rectangle the whole client area moves.
        ScrollWindow(hwnd, c.dx, c.dy, nullptr, nullptr);
        RECT u;
        ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
        EXPECT_EQ((Rect{u.left, u.top, u.right, u.bottom}), c.strip) << c.dx << "," << c.dy;
        ValidateRect(hwnd, &u);
        EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE)); // a rectangle: exactly the strip
        PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE);   // present
        Surface px = scenario().clientPixels(hwnd);
        for (int y = 0; y < 100; ++y) {
            // Row y now shows what was in row y - dy: after a scroll by -10, row 20 has the pixels
            // of row 30. The bands run across the full width, so a sideways scroll does not change
            // the expected colour.
            int src = y - c.dy;
            // Rows without a source inside the client area, and rows in the uncovered strip, were
            // not filled by the move and are skipped.
            if (src < 0 || src >= 100 || c.strip.contains(5 + (c.dx < 0 ? 0 : 0), y)) continue;
            EXPECT_EQ(At(px, 5, y), BandColour(src))
                << "row " << y << " after " << c.dx << "," << c.dy;
        }
        DestroyWindow(hwnd);
    }
}

// With a child clipped out the moving pixels are several rectangles: each
// takes its own source, not one another has already moved.
TEST_F(PaintTest, ScrollWindowAroundAClippedChildMovesEachPieceFromItsSource) {
    // Both directions are run because pieces that overlap their targets need a different copying
    // order when moving up than when moving down.
    for (int dy : {-10, 10}) {
        HWND hwnd = Top("Plain", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 120, 100);
        // The child covers 40..80 by 30..50, which cuts the visible parent area into pieces around
        // it.
        HWND child =
            CreateWindow("Plain", "", WS_CHILD | WS_VISIBLE, 40, 30, 40, 20, hwnd, 0, 0, nullptr);
        Pump();
        PaintBands(hwnd);
        RECT all{0, 0, 120, 100};
        ScrollWindow(hwnd, 3, dy, &all, nullptr);   // a scroll rectangle: the child stays
        PeekMessage(nullptr, 0, 0, 0, PM_NOREMOVE); // present
        Surface px = scenario().clientPixels(hwnd);
        // Two columns left of the child and one right of it. Their sources, 3 pixels further left
        // at 2, 27 and 97, are clear of the child as well, so each of these pixels was really
        // moved.
        for (int x : {5, 30, 100})
            for (int y = 0; y < 100; ++y) {
                int src = y - dy;
                if (src < 0 || src >= 100 || x < 3) continue;
                EXPECT_EQ(At(px, x, y), BandColour(src)) << "x " << x << " y " << y << " dy " << dy;
            }
        DestroyWindow(child);
        DestroyWindow(hwnd);
    }
}

// Step by step each way, with children and a window over part of it: what the
// screen shows after each scroll is what a full repaint shows.
// Whatever was drawn has been presented by then (the screen shows the
// windows' own pixels; a copy of what was presented is kept beside them).
TEST_F(PaintTest, ScrolledStepByStepTheScreenShowsWhatAFullRepaintShows) {
    MSG m;
    auto settle = [&] {
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        for (display::SurfaceId id : display().stackingOrder())
            EXPECT_TRUE(display().unpresentedPixels(id).empty())
                << "surface " << id << " has pixels drawn and never presented";
        EXPECT_EQ(display().aheadOverwrites(), 0) << "pixels drawn over before they were read";
    };
    for (DWORD style : {DWORD(WS_POPUP | WS_BORDER), DWORD(WS_OVERLAPPEDWINDOW)})
        scrolltest::ScrollAgainstRepaint(style, POINT{-30, 30}, 340, 240, scrolltest::TheSteps(),
                                         settle,
                                         [](const std::string& what) { ADD_FAILURE() << what; });
}

TEST_F(PaintTest, ScrollWindowCarriesThePendingUpdateRegion) {
    HWND hwnd = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 120, 100);
    Pump();
    // The pending piece is small and well away from the strip, so both can be told apart in the
    // resulting box.
    RECT pending{10, 50, 20, 60};
    InvalidateRect(hwnd, &pending, FALSE);
    ScrollWindow(hwnd, 0, -20, nullptr, nullptr);
    // The pending part moved up by 20; the strip at the bottom joined it.
    RECT probe{10, 30, 20, 40};
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    // The pending rows 50..60 become 30..40 and the uncovered strip is 0,80 to 120,100, so the box
    // around both is 0,30 to 120,100. Had the pending part stayed in place, the top would be 50.
    EXPECT_EQ((Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}),
              (Rect{0, 30, 120, 100}));
    EndPaint(hwnd, &ps);
    (void)probe;
}

TEST_F(PaintTest, ScrollBarShownOrHiddenSendsANestedSize) {
    HWND hwnd = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    Pump();
    RECT before;
    GetClientRect(hwnd, &before);
    Log().clear();
    // A range that is not empty makes the bar appear, which narrows the client area and sends
    // WM_SIZE before the call returns; no Pump runs in between.
    SetScrollRange(hwnd, SB_VERT, 0, 516, TRUE);
    ASSERT_EQ(Messages(hwnd, {WM_SIZE}).size(), 1u);
    RECT after;
    GetClientRect(hwnd, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
    for (const MsgRec& r : Log()) {
        if (r.msg == WM_SIZE) {
            // The message must carry the size with the bar already taken off, not the one from
            // before.
            EXPECT_EQ(r.lp, MAKELPARAM(after.right, after.bottom));
        }
    }
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
    // A new range with the bar already shown sends nothing.
    Log().clear();
    SetScrollRange(hwnd, SB_VERT, 0, 100, TRUE);
    EXPECT_TRUE(Messages(hwnd, {WM_SIZE}).empty());
    // 0..0 hides it again.
    SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
    // The log was not cleared after the previous range, which sent nothing, so this one message
    // comes from hiding the bar.
    EXPECT_EQ(Messages(hwnd, {WM_SIZE}).size(), 1u);
    GetClientRect(hwnd, &after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(PaintTest, ScrollRangesClampPositionsAndAMaximumBelowTheMinimumMeansNoScrolling) {
    HWND hwnd = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    Pump();
    SetScrollRange(hwnd, SB_HORZ, 0, 616, FALSE);
    // SetScrollPos returns the old position, 0, while the new one is clamped from 700 to the
    // maximum of 616.
    EXPECT_EQ(SetScrollPos(hwnd, SB_HORZ, 700, TRUE), 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 616);
    EXPECT_EQ(SetScrollPos(hwnd, SB_HORZ, -5, TRUE), 616);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 0);
    // A position other than 0 is set so that the reset to 0 below can be seen.
    SetScrollPos(hwnd, SB_HORZ, 300, FALSE);
    RECT withBar;
    GetClientRect(hwnd, &withBar);
    // The maximum lies below the minimum, which is treated as the empty range 0..0: the position
    // returns to 0, the bar goes away and the client area gets its height back.
    SetScrollRange(hwnd, SB_HORZ, 0, -284, TRUE);
    // Both start at 1, so the zeros show that GetScrollRange has written them.
    int lo = 1, hi = 1;
    GetScrollRange(hwnd, SB_HORZ, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 0);
    RECT noBar;
    GetClientRect(hwnd, &noBar);
    EXPECT_EQ(noBar.bottom, withBar.bottom + GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_HSCROLL);
}

// The bar beneath the client area as the screen shows it.
Surface BarPixels(Scenario& sc, HWND hwnd) {
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    RECT rc;
    GetClientRect(hwnd, &rc);
    Surface all = sc.screen(), bar(rc.right, GetSystemMetrics(SM_CYHSCROLL), 24);
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < bar.width; ++x)
            bar.at(x, y) = all.at(o.x + x, o.y + rc.bottom + y);
    return bar;
}

// A new range set with redraw shows at once where its thumb now stands, as a
// repaint of the whole frame draws it (a range set again as it was is not
// drawn again: nothing of the bar changed).
TEST_F(PaintTest, ANewRangeSetWithRedrawShowsAtOnce) {
    HWND hwnd = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    SetScrollRange(hwnd, SB_HORZ, 0, 100, TRUE);
    SetScrollPos(hwnd, SB_HORZ, 50, TRUE);
    Pump();
    Surface before = BarPixels(scenario(), hwnd);
    for (int hi : {400, 60, 50}) {
        SetScrollRange(hwnd, SB_HORZ, 0, hi, TRUE);
        Pump();
        Surface shown = BarPixels(scenario(), hwnd);
        EXPECT_NE(scrolltest::FirstDifference(shown, before), "") << "range 0.." << hi;
        RedrawWindow(hwnd, nullptr, 0, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        Pump();
        before = BarPixels(scenario(), hwnd);
        EXPECT_EQ(scrolltest::FirstDifference(shown, before), "") << "range 0.." << hi;
    }
}

TEST_F(PaintTest, ClicksOnTheScrollBarSendTheirCodes) {
    HWND hwnd = Top("Logged", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    Pump();
    SetScrollRange(hwnd, SB_VERT, 0, 100, TRUE);
    Pump();
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT org{0, 0};
    ClientToScreen(hwnd, &org);
    // The vertical bar begins at the client area's right edge, and 8 pixels further is within its
    // width.
    int bx = org.x + cr.right + 8;
    // Plays one press at y0, a move to y1 and the release, and returns a pair of scroll code and
    // position for each WM_VSCROLL. The code is in wParam and the position in the low word of
    // lParam, read as signed.
    auto codes = [&](int y0, int y1) {
        Log().clear();
        // The pause keeps this press from forming a double click with the one of the previous
        // call.
        display().advanceClock(1000);
        QueueMouse(display::EventType::MouseMove, bx, y0);
        QueueMouse(display::EventType::ButtonDown, bx, y0, 1);
        QueueMouse(display::EventType::MouseMove, bx, y1);
        QueueMouse(display::EventType::ButtonUp, bx, y1, 1);
        Pump();
        std::vector<std::pair<int, int>> out;
        for (const MsgRec& r : Log())
            if (r.msg == WM_VSCROLL) out.push_back({int(r.wp), int(int16_t(LOWORD(r.lp)))});
        return out;
    };
    int top = org.y, bottom = org.y + cr.bottom;
    EXPECT_EQ(codes(top + 5, top + 5),
              (std::vector<std::pair<int, int>>{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(codes(bottom - 5, bottom - 5),
              (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // This is above the bottom arrow and below the thumb, which stays at the top: nothing here
    // moves the position when a scroll code arrives, so it is still 0.
    EXPECT_EQ(codes(bottom - 30, bottom - 30),
              (std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    // The thumb at position 0 sits right below the top arrow: drag it to the end.
    auto drag = codes(top + 17 + 8, bottom);
    // At least a track, a position and an end code are needed, which also keeps the index size() -
    // 2 below valid.
    ASSERT_GE(drag.size(), 3u);
    EXPECT_EQ(drag[0].first, SB_THUMBTRACK);
    // Dragging past the lower end stops at the maximum of the range, 100, and the final position
    // comes just before SB_ENDSCROLL.
    EXPECT_EQ(drag[drag.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 100}));
    EXPECT_EQ(drag.back().first, SB_ENDSCROLL);
}

} // namespace
} // namespace vst::test

namespace vst::test {
namespace {

TEST_F(UserTest, ScrollBarCallsWithSbCtlReachTheScrollBarControl) {
    HWND top = Top("Plain", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    // This bar is a window of its own, so SB_CTL with its handle means the control's own range and
    // position, not a bar on the edge of a window.
    HWND bar = CreateWindow("scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 150, 17, top,
                            HMENU(9), 0, nullptr);
    ASSERT_NE(bar, 0);
    SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
    // The start value -1 cannot be mistaken for the expected 0 and 10.
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 7);
    // The old position 7 is returned and 99 is clamped to 10, the same rule as for bars that
    // belong to a window.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 99, TRUE), 7);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
}

} // namespace
} // namespace vst::test
