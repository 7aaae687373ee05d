// Image windows coming and going: where they open, their titles and records,
// the Window menu, a bitmap that cannot be made, the palette messages, and the
// ledger after Close All.
#include "program_kit.h"
#include "bitmap/dibfile.h"
#include "shell/filedlg.h"
#include <algorithm>
#include <unistd.h>

using vst::test::Scenario;

namespace {

// Fixture for tests that start WinMain on bitmaps in a temporary directory and then inspect the
// MDI children it opened. That directory becomes the current one, so command lines and szFileName
// can use bare names such as x.bmp, and the titles and records can be compared with those same
// bare names.
class ImageWindows : public ::testing::Test {
  protected:
    // Runs before any test body, so the directory is set and both files exist by the time WinMain
    // reads its command line. The two pictures differ in width and height, which lets a title or
    // an outer size tell them apart.
    void SetUp() override {
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "x.bmp", kit::MakeBmp(100, 50, 24, {}, kit::Pattern));
        kit::WriteBytes(dir_ / "y.bmp", kit::MakeBmp(30, 20, 24, {}, kit::Pattern));
    }
    // Gives the window's outer rectangle, frame included, relative to the MDI client. Both
    // rectangles come in screen coordinates, so subtracting the client's origin makes 0, 0 its top
    // left corner wherever the frame stands.
    RECT ClientRelative(Scenario& sc, HWND hwnd) {
        RECT outer = sc.screenRect(hwnd);
        RECT client = sc.clientScreenRect(hwndMDIClient);
        OffsetRect(&outer, -client.left, -client.top);
        return outer;
    }
    kit::TempDir dir_;
};

TEST_F(ImageWindows, TheFirstOpensAtTheCornerAndIsTitledWithItsSize) {
    kit::Session sc;
    sc.start(WinMain, "x.bmp");
    // The frame starts as an icon, whose MDI client has no room to cascade in:
    // the second opens once the frame has its size.
    ShowWindow(kit::Frame(sc), SW_SHOWNORMAL);
    sc.runUntilIdle();
    // LoadDibFile takes no argument, so the global file name has to be set first. The name given
    // to CreateImageWindow is a separate one, and it is the one expected in the title.
    lstrcpy(szFileName, "y.bmp");
    ASSERT_NE(CreateImageWindow(LoadDibFile(), "y.bmp"), 0);
    sc.runUntilIdle();
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 2u);
    // Looked up by title, so the test does not depend on the order in which kit::ImageWindows
    // lists the windows.
    HWND x = sc.findWindow("MDICHILD", "x.bmp (100 x 50 Pixels)");
    HWND y = sc.findWindow("MDICHILD", "y.bmp (30 x 20 Pixels)");
    ASSERT_NE(x, 0);
    ASSERT_NE(y, 0);
    RECT rx = ClientRelative(sc, x), ry = ClientRelative(sc, y);
    EXPECT_EQ(rx.left, 0);
    EXPECT_EQ(rx.top, 0);
    // The second one goes to the MDI client's default place: one cascade step
    // (a caption and a frame) down and right.
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(ry.left, step);
    EXPECT_EQ(ry.top, step);
    // The outer size fits a client area as large as the image.
    RECT want;
    // AdjustWindowRect grows the rectangle outward on all sides, leaving its left and top at or
    // below zero. That is why widths and heights are compared below and not the right and bottom
    // edges.
    SetRect(&want, 0, 0, 100, 50);
    AdjustWindowRect(&want, WS_CHILD | WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(rx.right - rx.left, want.right - want.left);
    EXPECT_EQ(rx.bottom - rx.top, want.bottom - want.top);
    EXPECT_EQ(nImageWindows, 2);
    // Positions count from zero, so 3 is the fourth entry of the menu bar. It is enabled while an
    // image window exists and grayed again once Close All has brought the count to 0.
    EXPECT_FALSE(kit::MenuGrayed(GetMenu(kit::Frame(sc)), 3, MF_BYPOSITION));

    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    EXPECT_TRUE(kit::MenuGrayed(GetMenu(kit::Frame(sc)), 3, MF_BYPOSITION));
    kit::ExpectLedgerClean(sc);
}

// With the count back at 0 the next window must open at 0, 0. A cascade that simply went on after
// the two closed windows would put it at two steps instead.
TEST_F(ImageWindows, AfterBothCloseTheNextIsAtTheCornerAgain) {
    kit::Session sc;
    sc.start(WinMain, "x.bmp y.bmp");
    // The handles are collected before the loop starts, so destroying a window does not disturb
    // the walk over the rest.
    for (HWND h : kit::ImageWindows(sc))
        SendMessage(hwndMDIClient, WM_MDIDESTROY, h, 0);
    sc.runUntilIdle();
    EXPECT_EQ(nImageWindows, 0);
    EXPECT_TRUE(kit::MenuGrayed(GetMenu(kit::Frame(sc)), 3, MF_BYPOSITION));
    // Posted, not sent: the command opens a dialog, and the test must get control back while it is
    // up to fill in the name and press OK.
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_OPEN, 0);
    sc.runUntilIdle();
    HWND dlg = sc.activeDialog();
    ASSERT_NE(dlg, 0);
    SetDlgItemText(dlg, IDC_FD_NAME, "y.bmp");
    sc.pressDialogButton(dlg, IDOK);
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    RECT r = ClientRelative(sc, images[0]);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_FALSE(kit::MenuGrayed(GetMenu(kit::Frame(sc)), 3, MF_BYPOSITION));
}

TEST_F(ImageWindows, CommandLineImagesCascadeFromTheIconicFramesRestoredSize) {
    kit::Session sc;
    sc.start(WinMain, "x.bmp y.bmp x.bmp");
    ASSERT_TRUE(IsIconic(kit::Frame(sc))) << "the frame starts as an icon";
    ShowWindow(kit::Frame(sc), SW_SHOWNORMAL);
    sc.runUntilIdle();
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 3u);
    // Collects the corners only, because the order of the list is not taken for granted. Sorting
    // by the top edge puts them in cascade order, and x is then checked at the same index, so both
    // coordinates must step together.
    std::vector<POINT> at;
    for (HWND h : images) {
        RECT r = ClientRelative(sc, h);
        at.push_back(POINT{r.left, r.top});
    }
    std::sort(at.begin(), at.end(), [](POINT a, POINT b) { return a.y < b.y; });
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // The three corners are 0, one step and two steps on both axes. Had the windows been placed by
    // the tiny client of the iconic frame, they could not keep this spacing.
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_EQ(at[i].x, int(i) * step) << i;
        EXPECT_EQ(at[i].y, int(i) * step) << i;
    }
}

// One bitmap file and what the image's record must say about it. The file is the complete bytes, 9
// x 7 pixels in each case. The expected format is 0 for the plain files, 3 for the two Core ones
// whatever their depth, and 1 for the RLE8 one; a palette is expected up to 8 bits per pixel.
struct RecordCase {
    const char* name;
    std::string file;
    WORD format;
    WORD bits;
    bool palette;
};

class Record : public ImageWindows, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(Record, TakesFormatDepthAndPaletteFromTheHeader) {
    const RecordCase& c = GetParam();
    // Written before the program starts, into the directory SetUp has already made current, so the
    // bare name on the command line finds it.
    kit::WriteBytes(dir_ / "r.bmp", c.file);
    kit::Session sc;
    sc.start(WinMain, "r.bmp");
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    IMAGEDATA d = kit::Record(images[0]);
    EXPECT_EQ(d.wFormat, c.format);
    EXPECT_EQ(d.wBitCount, c.bits);
    EXPECT_EQ(d.hPal != 0, c.palette);
    EXPECT_NE(d.hBitmap, 0);
    EXPECT_STREQ(d.szImageName, "r.bmp");
    EXPECT_EQ(d.cxImage, 9);
    EXPECT_EQ(d.cyImage, 7);
    // The OR is 0 only when all four edges are 0, that is, when nothing is marked yet.
    EXPECT_EQ(d.rcMark.left | d.rcMark.top | d.rcMark.right | d.rcMark.bottom, 0);
    EXPECT_EQ(d.fFitWindow, 0);
    EXPECT_EQ(d.fPrintBanding, 1);
    EXPECT_EQ(d.fPrintDocCalls, 0);
    EXPECT_EQ(d.wDrawMode, 105);
    EXPECT_EQ(d.wPrintSize, 107);
    EXPECT_EQ(d.nPrintScaleX, 1);
    EXPECT_EQ(d.nPrintScaleY, 1);
    // A picture without a palette changes nothing on WM_REALIZEPAL.
    if (!c.palette) {
        EXPECT_EQ(SendMessage(images[0], WM_REALIZEPAL, kit::Frame(sc), 0), 0);
    }
}

std::string Rle8File() {
    // A 9 x 7 BI_RLE8 picture: each row one run of its own colour.
    std::string bits;
    // Each row is four bytes: the run length 9, the colour y, then 0, 0 for end of line. The
    // braces matter: std::string(9, char(y)) with parentheses would be nine copies of y, not a
    // pair.
    for (int y = 0; y < 7; ++y)
        bits += std::string{9, char(y)} + std::string{0, 0};
    // 0, 1 ends the bitmap. Seven rows of 4 bytes and this pair make 30 bytes, the value that goes
    // into biSizeImage; a compressed picture's size cannot be worked out from its width and
    // height.
    bits += std::string{0, 1};
    vst::test::BmpFields f;
    f.biWidth = 9;
    f.biHeight = 7;
    f.biBitCount = 8;
    f.biCompression = 1;
    f.biSizeImage = uint32_t(bits.size());
    f.table = kit::Grays(256);
    return kit::BmpFile(f, bits);
}

// The pixel functions stay within each colour table: x runs from 0 to 8, which fits 16 and 256
// entries, and the 1-bit picture uses x & 1.
INSTANTIATE_TEST_SUITE_P(
    Headers, Record,
    ::testing::Values(
        RecordCase{"Rgb24", kit::MakeBmp(9, 7, 24, {}, kit::Pattern), 0, 24, false},
        RecordCase{"Rgb8", kit::MakeBmp(9, 7, 8, kit::Grays(256), [](int x, int) { return x; }), 0,
                   8, true},
        RecordCase{"Rgb1", kit::MakeBmp(9, 7, 1, kit::Grays(2), [](int x, int) { return x & 1; }),
                   0, 1, true},
        RecordCase{"Core4",
                   kit::MakeBmp(
                       9, 7, 4, kit::Grays(16), [](int x, int) { return x; }, true),
                   3, 4, true},
        RecordCase{"Core24", kit::MakeBmp(9, 7, 24, {}, kit::Pattern, true), 3, 24, false},
        RecordCase{"Rle8", Rle8File(), 1, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageWindows, ABitmapThatCannotBeMadeLeavesABlankWindow) {
    // 16 bits per pixel: the packed DIB loads, the device bitmap is refused.
    std::string f = kit::MakeBmp(12, 6, 24, {}, kit::Pattern, false,
                                 [](vst::test::BmpFields& h) { h.biBitCount = 16; });
    kit::WriteBytes(dir_ / "b.bmp", f);
    kit::Session sc;
    sc.start(WinMain, "b.bmp");
    // The box comes up while the program is still opening the file, so it has to be answered
    // before the window can be examined.
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Error creating Bitmap");
    sc.answerMessageBox(IDOK);
    ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
    sc.runUntilIdle();
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    IMAGEDATA d = kit::Record(images[0]);
    // Failure is partial: the DIB stays with the window and the title still gives its size, while
    // the bitmap handle is 0. Closing must free the one and cope with the absence of the other,
    // which the ledger check at the end covers.
    EXPECT_NE(d.hDib, 0);
    EXPECT_EQ(d.hBitmap, 0);
    EXPECT_EQ(sc.text(images[0]), "b.bmp (12 x 6 Pixels)");
    // Forces a full erase and repaint, so the pixels read below come from painting without a
    // bitmap and are not left from an earlier state.
    InvalidateRect(images[0], NULL, TRUE);
    sc.runUntilIdle();
    vst::Surface pixels = sc.clientPixels(images[0]);
    COLORREF bg = GetSysColor(COLOR_WINDOW);
    vst::Rgb want{GetRValue(bg), GetGValue(bg), GetBValue(bg)};
    for (uint32_t p : pixels.pixels)
        ASSERT_EQ(vst::UnpackRgb(p), want);
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    kit::ExpectLedgerClean(sc);
}

TEST_F(ImageWindows, ThePictureShowsOneToOneAtTheTopLeft) {
    kit::Session sc;
    sc.start(WinMain, "y.bmp");
    ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
    sc.runUntilIdle();
    HWND y = kit::ImageWindows(sc)[0];
    // Leaves a client area larger than 30 x 20 both ways, so the loop below checks background to
    // the right of the picture and beneath it. Pixel 29, 19 is still the picture's; 30, 19 and 29,
    // 20 are the window colour.
    MoveWindow(y, 0, 0, 200, 150, TRUE);
    sc.runUntilIdle();
    int nMin, nMax;
    GetScrollRange(y, SB_HORZ, &nMin, &nMax);
    EXPECT_EQ(nMax, 0) << "no scrolling for a picture that fits";
    GetScrollRange(y, SB_VERT, &nMin, &nMax);
    EXPECT_EQ(nMax, 0);
    vst::Surface pixels = sc.clientPixels(y);
    COLORREF bg = GetSysColor(COLOR_WINDOW);
    for (int py = 0; py < pixels.height; ++py)
        for (int px = 0; px < pixels.width; ++px) {
            uint32_t want = px < 30 && py < 20
                                ? kit::Pattern(px, py)
                                : vst::PackRgb({GetRValue(bg), GetGValue(bg), GetBValue(bg)});
            ASSERT_EQ(pixels.at(px, py), want) << px << "," << py;
        }
}

TEST_F(ImageWindows, PaletteRealizedOnAPaletteScreen) {
    // 64 colours fit beside the static colours of an 8-bit screen.
    std::vector<uint32_t> table;
    // The 64 colours in use all differ, and the other entries are black. Entry 10, for example, is
    // red 40, green 215, blue 30. Column x uses entry x, so row 0 of the window must read back the
    // table in order.
    for (int i = 0; i < 256; ++i)
        table.push_back(i < 64 ? uint32_t((i * 4) << 16 | (255 - i * 4) << 8 | (i * 3)) : 0);
    kit::WriteBytes(dir_ / "p.bmp",
                    kit::MakeBmp(64, 8, 8, table, [](int x, int) { return uint32_t(x); }));
    kit::Session sc(vst::test::ScreenConfig{640, 480, 8});
    sc.start(WinMain, "p.bmp");
    ShowWindow(kit::Frame(sc), SW_SHOWNORMAL);
    sc.runUntilIdle();
    HWND p = kit::ImageWindows(sc)[0];
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, p, 0);
    sc.runUntilIdle();
    // The match must be exact. Without the picture's palette realized, the screen would show the
    // nearest colours it already has, and most columns would differ.
    vst::Surface pixels = sc.clientPixels(p);
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(pixels.at(x, 0), table[x]) << x;
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_CLOSEALL, 0);
    sc.runUntilIdle();
    kit::ExpectLedgerClean(sc);
}

} // namespace

namespace {

// The parameter says whether the MDI client is visible when Close All begins, which is also how it
// must be left.
class CloseAll : public ::testing::TestWithParam<bool> {};

// Close All destroys minimized windows too and shows the MDI client again only
// when it was shown before.
TEST_P(CloseAll, DestroysEveryImageWindowAndKeepsTheClientsVisibility) {
    bool visible = GetParam();
    kit::TempDir dir;
    kit::WriteBytes(dir / "a.bmp", kit::MakeBmp(20, 10, 24, {}, kit::Pattern));
    kit::Session sc;
    // Full paths, since this fixture does not change the current directory. Naming one file three
    // times opens three separate windows.
    sc.start(WinMain, (dir / "a.bmp") + " " + (dir / "a.bmp") + " " + (dir / "a.bmp"));
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 3u);
    ShowWindow(images[1], SW_MINIMIZE);
    sc.runUntilIdle();
    // The minimized one has its icon title, another child of the MDI client,
    // which Close All must pass over: destroying it as an MDI child is refused,
    // and a loop that took it for an image window would never end.
    ASSERT_EQ(sc.findAll("#32772").size(), 1u);
    if (!visible) ShowWindow(hwndMDIClient, SW_HIDE);
    CloseAllImageWindows();
    sc.runUntilIdle();
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_EQ(nImageWindows, 0);
    // IsWindowVisible also asks the parent windows. The frame being an icon does not matter, as a
    // minimized window still counts as visible.
    EXPECT_EQ(IsWindowVisible(hwndMDIClient) != 0, visible);
    // The program is still running here, so zero means that the blocks and GDI objects of the
    // images went with their windows and not with the exit.
    EXPECT_EQ(sc.ledger().globalBlocks, 0u);
    EXPECT_EQ(sc.ledger().gdiObjects, 0u);
    for (auto& b : sc.badHandles())
        ADD_FAILURE() << b;
    EXPECT_TRUE(sc.findAll("#32772").empty());
}

INSTANTIATE_TEST_SUITE_P(Client, CloseAll, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

} // namespace

namespace {

// Header values that replace those of an otherwise valid 4 x 4, 24-bit file, so the header alone
// is the reason for the refusal.
struct BadImage {
    const char* name;
    int32_t width, height;
    uint16_t bits;
};

class BadImages : public ::testing::TestWithParam<BadImage> {};

// Headers the device bitmap cannot be made from: the box says so, the window
// stays blank, and nothing is left behind when it closes.
TEST_P(BadImages, AreRefusedWithABlankWindow) {
    const BadImage& c = GetParam();
    kit::TempDir dir;
    std::string f = kit::MakeBmp(4, 4, 24, {}, kit::Pattern, false, [&c](vst::test::BmpFields& h) {
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = c.bits;
    });
    kit::WriteBytes(dir / "bad.bmp", f);
    kit::Session sc;
    sc.start(WinMain, dir / "bad.bmp");
    std::vector<std::string> texts;
    // Answers every box until none is left, because an open one would hold the program up. Only
    // the first text is fixed by the test; later ones are allowed.
    while (auto box = sc.messageBox()) {
        texts.push_back(box->text);
        sc.answerMessageBox(IDOK);
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Error creating Bitmap");
    for (HWND h : kit::ImageWindows(sc))
        EXPECT_EQ(kit::Record(h).hBitmap, 0);
    CloseAllImageWindows();
    sc.runUntilIdle();
    EXPECT_EQ(sc.ledger().globalBlocks, 0u);
    EXPECT_EQ(sc.ledger().gdiObjects, 0u);
    // A block locked on the way to the failed bitmap must be unlocked on that path too.
    EXPECT_EQ(sc.ledger().lockedBlocks, 0u);
}

// SizeOverflows asks for 100000 x 100000 x 3 bytes, 30,000,000,000, well past what 32 bits can
// hold. The Bits cases use depths other than the 1, 4, 8 and 24 that the Record tests load.
INSTANTIATE_TEST_SUITE_P(Headers, BadImages,
                         ::testing::Values(BadImage{"ZeroWidth", 0, 4, 24},
                                           BadImage{"ZeroHeight", 4, 0, 24},
                                           BadImage{"NegativeWidth", -4, 4, 24},
                                           BadImage{"SizeOverflows", 100000, 100000, 24},
                                           BadImage{"Bits0", 4, 4, 0}, BadImage{"Bits2", 4, 4, 2},
                                           BadImage{"Bits16", 4, 4, 16},
                                           BadImage{"Bits32", 4, 4, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST_F(ImageWindows, AMinimizedImageShowsTheWindowBeneathThroughItsIcon) {
    kit::Session sc;
    kit::StartRestored(sc, "x.bmp y.bmp");
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 2u);
    // One image an icon, the other stretched over the icon row, the icon in front.
    ShowWindow(images[0], SW_MINIMIZE);
    RECT client;
    GetClientRect(hwndMDIClient, &client);
    // Fills the client, so the icon lies over this window and not over the bare workspace. The
    // small picture sits at its top left, leaving plain background down at the icon row.
    MoveWindow(images[1], 0, 0, client.right, client.bottom, TRUE);
    // Brings the icon to the front of the enlarged window. Activating does not restore it, which
    // the assertion below confirms before its rectangle is used.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, images[0], 0);
    sc.runUntilIdle();
    ASSERT_TRUE(IsIconic(images[0]));
    RECT icon = sc.screenRect(images[0]);
    // The window beneath's white shows at the icon's clear corner, the icon's
    // own picture in its middle.
    vst::Rgb corner = sc.screenPixel(icon.left, icon.top);
    EXPECT_EQ(RGB(corner.r, corner.g, corner.b), RGB(255, 255, 255));
    vst::Rgb middle = sc.screenPixel((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    EXPECT_NE(RGB(middle.r, middle.g, middle.b), RGB(255, 255, 255));
    // Not the workspace colour either: the middle must be drawn by the icon, not be a hole through
    // to the MDI client.
    EXPECT_NE(RGB(middle.r, middle.g, middle.b), GetSysColor(COLOR_APPWORKSPACE));
}

} // namespace
