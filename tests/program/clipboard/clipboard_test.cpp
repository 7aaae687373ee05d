// Copy and paste through the clipboard: the offer of a marked area (or the
// whole image) made by Ctrl+Insert and at the end of every marking, the three
// formats rendered only when asked for and before the owner closes, paste of
// each kind of clipboard contents into a "Pasted" window, and the messages.
#include "clipboard/clipboard.h"
#include "display/headless/headless_backend.h"
#include "program_kit.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

// Eight colours of an 8-bit palette image.
std::vector<uint32_t> Colours() {
    return {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x804020};
}
// Runs of three pixels share an index and each row shifts it by five, so a cut that is off by a
// row shows. The result stays in 0..7, within Colours(): at (5, 4) it is (1 + 20) % 8 = 5, which
// is 0x00FFFF.
uint32_t IndexPattern(int x, int y) {
    return uint32_t((x / 3 + y * 5) % 8);
}

// Each test works on two 40 x 30 files holding known patterns, one 24-bit and one with a palette,
// so any pixel that comes out of the clipboard can be computed from its position.
class Clip : public ::testing::Test {
  protected:
    void SetUp() override {
        // The command lines name the files without a directory, so the program has to run inside
        // the temporary one.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "rgb.bmp", kit::MakeBmp(40, 30, 24, {}, kit::Pattern));
        kit::WriteBytes(dir_ / "pal.bmp", kit::MakeBmp(40, 30, 8, Colours(), IndexPattern));
    }
    // Starts the program with the frame maximized and the files open.
    static void Start(Scenario& sc, const char* files) {
        // The string is the program's command line: names separated by spaces, or empty to start
        // with no image window.
        sc.start(WinMain, files);
        ShowWindow(kit::Frame(sc), SW_SHOWMAXIMIZED);
        sc.runUntilIdle();
    }
    // Takes client points of hwnd and turns them into the screen points that the session's mouse
    // works in. The end point is exclusive: from (5, 4) to (15, 24) marks 10 x 20 pixels. Equal
    // points make a plain click.
    static void Drag(Scenario& sc, HWND hwnd, int x0, int y0, int x1, int y1) {
        POINT a = sc.clientToScreen(hwnd, x0, y0), b = sc.clientToScreen(hwnd, x1, y1);
        sc.drag(a.x, a.y, b.x, b.y);
    }
    static void Copy(Scenario& sc) { sc.key(VK_INSERT, vst::display::ModCtrl); }
    static void Paste(Scenario& sc) { sc.key(VK_INSERT, vst::display::ModShift); }
    // What the clipboard gives another program for the three formats.
    struct Taken {
        // Zeroed, so a bitmap that was never delivered reads as 0 x 0 and not as leftover memory.
        BITMAP bm{};
        bool haveBitmap = false;
        std::string dib;
        std::vector<PALETTEENTRY> palette;
        // Kept apart from the vector, so that no palette at all differs from a palette without
        // entries.
        bool havePalette = false;
    };
    // Each GetClipboardData call is what makes the owner render a format that was only offered.
    // The handles stay the clipboard's, so nothing is freed here and everything needed is copied
    // out before the clipboard is closed.
    static Taken Take() {
        Taken t;
        EXPECT_TRUE(OpenClipboard(0));
        if (HBITMAP hbm = (HBITMAP)GetClipboardData(CF_BITMAP))
            t.haveBitmap = GetObject(hbm, sizeof t.bm, &t.bm) != 0;
        if (HGLOBAL h = GetClipboardData(CF_DIB)) t.dib = kit::DibBytes(h);
        if (HPALETTE hp = (HPALETTE)GetClipboardData(CF_PALETTE)) {
            t.havePalette = true;
            WORD n = 0;
            // For a palette GetObject yields only the number of entries, as a WORD; the vector is
            // sized with it before the entries are fetched.
            GetObject(hp, sizeof n, &n);
            t.palette.resize(n);
            GetPaletteEntries(hp, 0, n, t.palette.data());
        }
        CloseClipboard();
        return t;
    }
    // A clipboard DIB has no file header and begins with its BITMAPINFOHEADER, where the width is
    // at byte 4 and the height at byte 8.
    static int DibW(const std::string& d) { return int(kit::Get32(d, 4)); }
    static int DibH(const std::string& d) { return int(kit::Get32(d, 8)); }
    kit::TempDir dir_;
};

TEST_F(Clip, CopyWithoutAMarkOffersTheWholeImageAndMakesNothingUntilAsked) {
    kit::Session sc;
    Start(sc, "rgb.bmp");
    HWND img = kit::ImageWindows(sc).at(0);
    // Taken after the image is open, so that the difference to the later counts is the work of the
    // copy alone.
    vst::test::LedgerCounts before = sc.ledger();
    Copy(sc);
    ASSERT_FALSE(sc.messageBox().has_value());
    vst::test::LedgerCounts after = sc.ledger();
    // A rendered bitmap or palette would add a GDI object and a rendered DIB a global block; equal
    // counts mean that neither was made yet.
    EXPECT_EQ(after.gdiObjects, before.gdiObjects) << "only the offer at copy time";
    EXPECT_EQ(after.globalBlocks, before.globalBlocks);
    EXPECT_EQ(GetClipboardOwner(), img);
    // The program keeps its own record of the owner beside the system's, and the two must agree.
    EXPECT_EQ(hwndClipOwner, img);
    ASSERT_TRUE(OpenClipboard(0));
    // Formats are listed in the order they were put there, so this pins the DIB as the first
    // choice of a program that takes the first format it knows.
    EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_DIB));
    EXPECT_EQ(EnumClipboardFormats(CF_DIB), UINT(CF_BITMAP));
    EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), UINT(CF_PALETTE));
    CloseClipboard();

    Taken t = Take();
    ASSERT_TRUE(t.haveBitmap);
    EXPECT_EQ(t.bm.bmWidth, 40);
    EXPECT_EQ(t.bm.bmHeight, 30);
    ASSERT_EQ(DibW(t.dib), 40);
    ASSERT_EQ(DibH(t.dib), 30);
    // Byte 14 of the header holds the bits per pixel.
    EXPECT_EQ(kit::Get16(t.dib, 14), 24);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9)
            EXPECT_EQ(kit::DibPixel(t.dib, x, y), kit::Pattern(x, y)) << x << "," << y;
    EXPECT_FALSE(t.havePalette) << "a 24-bit image offers CF_PALETTE but renders none";
    // Asking for the palette in vain does not withdraw the offer: the format is still listed
    // afterwards.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_PALETTE));
}

struct AreaCase {
    const char* name;
    int screenBpp;
    const char* file;
};

class Areas : public Clip, public ::testing::WithParamInterface<AreaCase> {};

// The marked area is checked twice: against the image's own bitmap on every screen, and against
// the file's pixels where the screen can show them unchanged.
TEST_P(Areas, AMarkedAreaGivesBitmapDibAndPaletteOfThatArea) {
    const AreaCase& c = GetParam();
    vst::test::ScreenConfig cfg;
    cfg.bpp = c.screenBpp;
    kit::Session sc(cfg);
    Start(sc, c.file);
    HWND img = kit::ImageWindows(sc).at(0);
    bool pal = std::string(c.file) == "pal.bmp";
    Drag(sc, img, 5, 4, 15, 24); // 10 x 20
    EXPECT_EQ(GetClipboardOwner(), img) << "the marking offers the area";
    Taken t = Take();
    ASSERT_TRUE(t.haveBitmap);
    EXPECT_EQ(t.bm.bmWidth, 10);
    EXPECT_EQ(t.bm.bmHeight, 20);
    BITMAP bmImage;
    GetObject(kit::Record(img).hBitmap, sizeof bmImage, &bmImage);
    // The cut-out bitmap must keep the depth and planes of the one it comes from, whatever the
    // screen.
    EXPECT_EQ(t.bm.bmBitsPixel, bmImage.bmBitsPixel);
    EXPECT_EQ(t.bm.bmPlanes, bmImage.bmPlanes);
    ASSERT_EQ(DibW(t.dib), 10);
    ASSERT_EQ(DibH(t.dib), 20);
    // Byte 16 of the header is the compression field, where 0 means plain rows of pixels.
    EXPECT_EQ(kit::Get32(t.dib, 16), 0u) << "uncompressed";
    // The area is the image's own bitmap pixel for pixel; on a true-colour
    // screen that is the file's pixels.
    HGLOBAL hWhole = BitmapToDib(kit::Record(img).hBitmap, kit::Record(img).hPal);
    std::string whole = kit::DibBytes(hWhole);
    // BitmapToDib hands its block to the caller. The bytes are already in the string, so it can go
    // at once.
    GlobalFree(hWhole);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x) {
            // Pixel (0, 0) of the area is (5, 4) of the image, the corner where the drag began.
            ASSERT_EQ(kit::DibPixel(t.dib, x, y), kit::DibPixel(whole, x + 5, y + 4))
                << x << "," << y;
            // On the 8-bit screen colours pass through a palette and may differ from the file's,
            // so only the comparison with the bitmap counts there.
            if (c.screenBpp != 24) continue;
            uint32_t want =
                pal ? Colours()[IndexPattern(x + 5, y + 4)] : kit::Pattern(x + 5, y + 4);
            ASSERT_EQ(kit::DibPixel(t.dib, x, y), want) << x << "," << y;
        }
    // Whether a palette comes depends on the file and not on the screen: a 24-bit image gives none
    // even on the 8-bit one.
    EXPECT_EQ(t.havePalette, pal);
    if (pal) {
        ASSERT_EQ(t.palette.size(), Colours().size());
        for (size_t i = 0; i < t.palette.size(); ++i) {
            const PALETTEENTRY& e = t.palette[i];
            // Packs the entry as 0xRRGGBB, the form Colours() uses. The order of entries must hold
            // too, since pixels refer to them by index.
            EXPECT_EQ(uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue, Colours()[i]);
            EXPECT_EQ(e.peFlags, 0);
        }
    }
}

// The whole image's DIB, made from its bitmap without a copy of it first, is
// byte for byte the DIB of a whole copy of the bitmap.
TEST_P(Areas, TheWholeImageGivesTheDibOfAWholeCopyOfItsBitmap) {
    const AreaCase& c = GetParam();
    vst::test::ScreenConfig cfg;
    cfg.bpp = c.screenBpp;
    kit::Session sc(cfg);
    Start(sc, c.file);
    HWND img = kit::ImageWindows(sc).at(0);
    Copy(sc);
    Taken t = Take();
    RECT rc;
    SetRect(&rc, 0, 0, 40, 30);
    HBITMAP hCopy = CopyAreaBitmap(kit::Record(img).hBitmap, kit::Record(img).hPal, &rc, 40, 30);
    ASSERT_TRUE(hCopy);
    HGLOBAL hWant = BitmapToDib(hCopy, kit::Record(img).hPal);
    // The DIB holds its own pixels, so the copy is no longer needed once it is made.
    DeleteObject(hCopy);
    std::string want = kit::DibBytes(hWant);
    GlobalFree(hWant);
    // Equal bytes alone would also be found in two empty results, so the size is pinned
    // separately.
    EXPECT_EQ(DibW(t.dib), 40);
    EXPECT_TRUE(t.dib == want) << t.dib.size() << " bytes against " << want.size();
}

// Both files on both kinds of screen, because screen depth and image palette each change how the
// bitmap is stored and converted.
INSTANTIATE_TEST_SUITE_P(Images, Areas,
                         ::testing::Values(AreaCase{"Rgb24OnTrueColour", 24, "rgb.bmp"},
                                           AreaCase{"PaletteOnTrueColour", 24, "pal.bmp"},
                                           AreaCase{"PaletteOnAPaletteScreen", 8, "pal.bmp"},
                                           AreaCase{"Rgb24OnAPaletteScreen", 8, "rgb.bmp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Clip, AClickWithoutADragOffersTheWholeImage) {
    kit::Session sc;
    Start(sc, "rgb.bmp");
    HWND img = kit::ImageWindows(sc).at(0);
    // Start and end are the same point, so the mark has no area; the offer then falls back to the
    // full 40 x 30.
    Drag(sc, img, 12, 8, 12, 8);
    EXPECT_EQ(GetClipboardOwner(), img);
    EXPECT_EQ(rcClip.left, 0);
    EXPECT_EQ(rcClip.right, 40);
    EXPECT_EQ(rcClip.bottom, 30);
    Taken t = Take();
    EXPECT_EQ(t.bm.bmWidth, 40);
    EXPECT_EQ(t.bm.bmHeight, 30);
}

TEST_F(Clip, ClosingTheOwnerFillsAllFormatsAndAPasteRecreatesTheArea) {
    kit::Session sc;
    Start(sc, "pal.bmp");
    HWND img = kit::ImageWindows(sc).at(0);
    Drag(sc, img, 3, 2, 13, 22);
    // The owner has to render its formats while its image still exists. Once the window is gone
    // nobody could answer a request for them.
    SendMessage(hwndMDIClient, WM_MDIDESTROY, img, 0);
    sc.runUntilIdle();
    ASSERT_TRUE(kit::ImageWindows(sc).empty());
    // Both records of the owner must be cleared, or a later request would go to a destroyed
    // window.
    EXPECT_EQ(hwndClipOwner, 0);
    EXPECT_EQ(GetClipboardOwner(), 0);
    kit::ExpectLedgerClean(sc); // what is on the clipboard is the clipboard's
    // With no owner left to ask, whatever comes back here was stored when the window closed.
    Taken t = Take();
    EXPECT_TRUE(t.haveBitmap);
    EXPECT_TRUE(t.havePalette);
    ASSERT_EQ(DibW(t.dib), 10);

    Paste(sc);
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(sc.text(images[0]), "Pasted (10 x 20 Pixels)");
    std::string dib = kit::DibBytes(kit::Record(images[0]).hDib);
    // The drag began at (3, 2), so pasted pixel (0, 0) is the file's (3, 2): index (1 + 10) % 8 =
    // 3, which is 0x0000FF.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(kit::DibPixel(dib, x, y), Colours()[IndexPattern(x + 3, y + 2)]);
}

// Data that lives in the process would vanish with it, so on exit the offered area is passed on as
// DIB bytes; here they are read back after the program has ended.
TEST_F(Clip, AtExitTheOfferedAreaIsHandedToTheBackend) {
    kit::Session sc;
    auto& backend = dynamic_cast<vst::display::HeadlessBackend&>(vst::display::CurrentBackend());
    Start(sc, "rgb.bmp");
    Drag(sc, kit::ImageWindows(sc).at(0), 1, 1, 8, 6);
    // Nothing is passed on while the program still runs and can answer requests itself.
    EXPECT_TRUE(backend.persistedClipboard().empty());
    PostMessage(kit::Frame(sc), WM_CLOSE, 0, 0);
    ASSERT_TRUE(sc.waitForExit());
    const std::vector<uint8_t>& dib = backend.persistedClipboard();
    // A BITMAPINFOHEADER is 40 bytes long; with fewer, the reads of width, height and pixels below
    // would run past the end.
    ASSERT_GE(dib.size(), 40u);
    std::string d(dib.begin(), dib.end());
    EXPECT_EQ(DibW(d), 7);
    EXPECT_EQ(DibH(d), 5);
    EXPECT_EQ(kit::DibPixel(d, 0, 0), kit::Pattern(1, 1));
}

TEST_F(Clip, MarkingInASecondWindowMakesItTheOwner) {
    kit::Session sc;
    Start(sc, "rgb.bmp pal.bmp");
    std::vector<HWND> images = kit::ImageWindows(sc);
    // Found by caption, so the test does not depend on the order in which the windows are listed.
    HWND a = sc.findWindow("MDICHILD", "rgb.bmp (40 x 30 Pixels)");
    HWND b = sc.findWindow("MDICHILD", "pal.bmp (40 x 30 Pixels)");
    ASSERT_TRUE(a && b);
    // Ctrl+Insert acts on the active image window, so the first one is activated before the copy.
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, a, 0);
    sc.runUntilIdle();
    Copy(sc);
    EXPECT_EQ(GetClipboardOwner(), a);
    SendMessage(hwndMDIClient, WM_MDIACTIVATE, b, 0);
    // Tiling gives both windows a place of their own, so the screen points of the drag fall on the
    // second one.
    SendMessage(hwndMDIClient, WM_MDITILE, 0, 0);
    sc.runUntilIdle();
    Drag(sc, b, 2, 2, 6, 9);
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_EQ(hwndClipOwner, b);
    Taken t = Take();
    EXPECT_EQ(t.bm.bmWidth, 4);
    EXPECT_EQ(t.bm.bmHeight, 7);
    EXPECT_TRUE(t.havePalette) << "B's palette, not A's nothing";
}

// What a test puts on the clipboard as another program would.
enum class Put { DibAndBitmap, BitmapAndPalette, BitmapOnly };

struct PasteCase {
    const char* name;
    Put put;
    uint32_t want; // the colour of every pasted pixel
};

class Pastes : public Clip, public ::testing::WithParamInterface<PasteCase> {};

// A 6 x 4 24-bit DIB of one colour.
HGLOBAL SolidDib(uint32_t rgb) {
    // A BMP file is a 14-byte file header followed by exactly what CF_DIB holds, so skipping those
    // bytes gives the clipboard form. The block must be moveable, and passes to the clipboard once
    // it is set there.
    std::string f = kit::MakeBmp(6, 4, 24, {}, [rgb](int, int) { return rgb; });
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, DWORD(f.size() - 14));
    memcpy(GlobalLock(h), f.data() + 14, f.size() - 14);
    GlobalUnlock(h);
    return h;
}

// The sources differ in colour, so the colour of the pasted pixels tells which one was used: the
// DIB, the bitmap through its own palette, or the bitmap through the default one.
TEST_P(Pastes, PasteTakesTheDibElseTheBitmapWithItsPalette) {
    const PasteCase& c = GetParam();
    vst::test::ScreenConfig cfg;
    cfg.bpp = 8; // a bitmap of palette indices: which palette converts it shows
    kit::Session sc(cfg);
    Start(sc, "");
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    // A bitmap is put beside it in every case; its index 1 can never give 0x123456.
    if (c.put == Put::DibAndBitmap) SetClipboardData(CF_DIB, SolidDib(0x123456));
    // The bitmap is drawn as its maker drew it: with its palette realized when
    // it hands one over (0x20A060 is no colour of the default palette).
    HPALETTE hpal = 0;
    if (c.put == Put::BitmapAndPalette) {
        // LOGPALETTE already includes one entry, so room for one more makes two.
        std::vector<uint8_t> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 2;
        lp->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
        lp->palPalEntry[1] = PALETTEENTRY{0x20, 0xA0, 0x60, 0};
        hpal = CreatePalette(lp);
    }
    HBITMAP hbm = CreateBitmap(6, 4, 1, 8, NULL);
    HDC hdc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(hdc, hbm);
    // The palette has to be selected and realized before drawing, so that index 1 is written under
    // it.
    HPALETTE hpalOld = hpal ? SelectPalette(hdc, hpal, FALSE) : 0;
    if (hpal) RealizePalette(hdc);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            SetPixel(hdc, x, y, PALETTEINDEX(1));
    // The old objects go back first: a bitmap still selected into a device context must not be
    // handed to the clipboard, nor the context deleted with it.
    if (hpal) SelectPalette(hdc, hpalOld, FALSE);
    SelectObject(hdc, old);
    DeleteDC(hdc);
    // From here on the clipboard owns the bitmap, and the palette if there is one, so the test
    // deletes neither.
    SetClipboardData(CF_BITMAP, hbm);
    if (hpal) SetClipboardData(CF_PALETTE, hpal);
    // Must come before the paste, which would otherwise find the clipboard busy.
    CloseClipboard();
    Paste(sc);
    ASSERT_FALSE(sc.messageBox().has_value());
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(sc.text(images[0]), "Pasted (6 x 4 Pixels)");
    std::string dib = kit::DibBytes(kit::Record(images[0]).hDib);
    EXPECT_EQ(kit::DibPixel(dib, 0, 0), c.want);
    EXPECT_EQ(kit::DibPixel(dib, 5, 3), c.want);
    ASSERT_TRUE(OpenClipboard(0));
    // The paste has to work from a copy, because the handles it was given belong to the clipboard.
    EXPECT_NE(GetClipboardData(CF_BITMAP), 0) << "the clipboard keeps its own data";
    CloseClipboard();
}

// All three bitmaps hold index 1 throughout. That is 0x20A060 in the palette handed over and
// 0x800000 in the default one.
INSTANTIATE_TEST_SUITE_P(
    Contents, Pastes,
    ::testing::Values(PasteCase{"DibIsPreferred", Put::DibAndBitmap, 0x123456},
                      PasteCase{"BitmapWithItsPalette", Put::BitmapAndPalette, 0x20A060},
                      PasteCase{"BitmapWithTheDefaultPalette", Put::BitmapOnly, 0x800000}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program's DIB is pasted; one that it offers and never delivers
// leaves the clipboard empty, with that message, and grays Paste.
TEST_F(Clip, AnotherProgramsDibIsPastedAndOneNeverDeliveredCountsAsEmpty) {
    kit::Session sc;
    Start(sc, "");
    std::string f = kit::MakeBmp(6, 4, 24, {}, [](int, int) { return 0x406080u; });
    sc.setForeignClipboard({{CF_DIB, std::vector<uint8_t>(f.begin() + 14, f.end())}});
    Paste(sc);
    ASSERT_FALSE(sc.messageBox().has_value());
    ASSERT_EQ(kit::ImageWindows(sc).size(), 1u);
    EXPECT_EQ(kit::DibPixel(kit::DibBytes(kit::Record(kit::ImageWindows(sc)[0]).hDib), 5, 3),
              0x406080u);

    sc.setForeignClipboard({{CF_DIB, {}}});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << "offered";
    // The format is still listed, so the lack of data comes out only when the paste asks for it.
    Paste(sc);
    ASSERT_TRUE(sc.messageBox().has_value());
    EXPECT_EQ(sc.messageBox()->text,
              "Can't paste! The clipboard is empty. Copy to the clipboard first");
    sc.answerMessageBox(IDOK);
    EXPECT_FALSE(sc.messageBox().has_value()) << "one message";
    // The one window is from the first paste; the failed one added none.
    EXPECT_EQ(kit::ImageWindows(sc).size(), 1u);
    EXPECT_EQ(CountClipboardFormats(), 0) << "the clipboard counts as empty";
}

struct MessageCase {
    const char* name;
    bool image; // an image window is open
    bool busy;  // another program holds the clipboard open
    bool paste; // paste rather than copy
    const char* text;
};

class Messages : public Clip, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, FailuresShowTheirMessageAndChangeNothing) {
    const MessageCase& c = GetParam();
    kit::Session sc;
    Start(sc, c.image ? "rgb.bmp" : "");
    if (c.busy) {
        // The test itself holds the clipboard open in place of another program, until the message
        // has been answered.
        ASSERT_TRUE(OpenClipboard(0));
    }
    // The menu items are grayed then, so the command comes as a stale menu sends it.
    PostMessage(kit::Frame(sc), WM_COMMAND, c.paste ? IDM_PASTE : IDM_COPY, 0);
    sc.runUntilIdle();
    ASSERT_TRUE(sc.messageBox().has_value());
    EXPECT_EQ(sc.messageBox()->text, c.text);
    sc.answerMessageBox(IDOK);
    if (c.busy) CloseClipboard();
    EXPECT_EQ(kit::ImageWindows(sc).size(), c.image ? 1u : 0u) << "no window";
    // A refused copy must not take the clipboard over or leave an offer behind.
    EXPECT_EQ(GetClipboardOwner(), 0);
    EXPECT_EQ(CountClipboardFormats(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Messages,
    ::testing::Values(
        MessageCase{"CopyWithNoImage", false, false, false,
                    "Can't copy to clipboard. You need to mark an area or open a file first."},
        MessageCase{"CopyWhileBusy", true, true, false,
                    "Clipboard is currebtly busy. Try again in a moment."},
        MessageCase{"PasteWhileBusy", false, true, true,
                    "Clipboard is currebtly busy. Try again in a moment."},
        MessageCase{"PasteOfAnEmptyClipboard", false, false, true,
                    "Can't paste! The clipboard is empty. Copy to the clipboard first"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the functions directly with input the menus would not send; each must return 0 and not a
// half-made object.
TEST_F(Clip, TheHelpersRefuseWhatTheyCannotUse) {
    kit::Session sc;
    Start(sc, "rgb.bmp");
    HWND img = kit::ImageWindows(sc).at(0);
    EXPECT_EQ(CopyGlobalBlock(0), 0);
    EXPECT_EQ(RenderClipFormat(0, CF_DIB, 40, 30), 0);
    // Text is none of the three formats an image window offers.
    EXPECT_EQ(RenderClipFormat(img, CF_TEXT, 40, 30), 0);
    RECT rc;
    SetRect(&rc, 0, 0, 4, 4);
    EXPECT_EQ(CopyAreaBitmap(0, 0, &rc, 40, 30), 0);
    EXPECT_EQ(CopyAreaBitmap(kit::Record(img).hBitmap, 0, &rc, 0, 0), 0) << "no extent";
    // A block of more than 64 KB is copied whole.
    HGLOBAL big = GlobalAlloc(GMEM_MOVEABLE, 200000);
    BYTE* p = (BYTE*)GlobalLock(big);
    for (DWORD i = 0; i < 200000; ++i)
        p[i] = BYTE(i * 7);
    GlobalUnlock(big);
    HGLOBAL copy = CopyGlobalBlock(big);
    ASSERT_NE(copy, 0);
    // The size alone could be right with the tail left unfilled, so the contents are compared as
    // well.
    EXPECT_EQ(GlobalSize(copy), 200000u);
    EXPECT_EQ(kit::DibBytes(copy), kit::DibBytes(big));
    // Copying leaves the source with its owner, so both blocks are the test's to free.
    GlobalFree(copy);
    GlobalFree(big);
}

} // namespace
