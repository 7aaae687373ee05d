// The Open, Save and Image Info dialogs driven as a user drives them, the
// files a save writes byte for byte, and the names on the command line.
#include "program_kit.h"
#include "shell/filedlg.h"
#include "hostmain/runtime.h"
#include "kernel/kernel_internal.h"
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using vst::test::Scenario;

namespace {

class Files : public ::testing::Test {
  protected:
    // Relative names typed in the dialogs or given on the command line resolve against the current
    // directory, so it is moved into the temporary folder before any session starts. The fatal
    // assertion here also keeps the test body from running elsewhere.
    void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
    // Call this before Command or SaveAs: both post to frame_, which stays 0 until the program has
    // been started and its main window looked up.
    void Start(Scenario& sc, const std::string& cmdLine) {
        sc.start(WinMain, cmdLine);
        frame_ = kit::Frame(sc);
    }
    // The command is posted, not sent: a send would not return while a modal dialog runs its own
    // message loop. Running until idle lets that dialog come up, and its handle is the result,
    // which most callers check against 0 before using it.
    HWND Command(Scenario& sc, UINT id) {
        PostMessage(frame_, WM_COMMAND, id, 0);
        sc.runUntilIdle();
        return sc.activeDialog();
    }
    static bool Checked(HWND dlg, int id) {
        return SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0) != 0;
    }
    static bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)); }
    // Sets the check state directly. BM_SETCHECK brings no click notification, so the dialog's own
    // button logic does not run, and a state with nothing checked can be made that clicks would
    // not produce.
    static void Uncheck(HWND dlg, std::initializer_list<int> ids) {
        for (int id : ids)
            SendDlgItemMessage(dlg, id, BM_SETCHECK, 0, 0);
    }
    // Runs File Save: clicks the format and depth buttons given (0: leaves them)
    // and confirms with the name typed.
    void SaveAs(Scenario& sc, const std::string& name, int format, int depth) {
        // A failed assertion here leaves SaveAs but not the test that called it. An overwrite
        // question or an error box that follows the confirmation is left open for the caller to
        // answer.
        HWND dlg = Command(sc, IDM_SAVE);
        ASSERT_NE(dlg, 0);
        // The option buttons lie outside the dialog until Options enlarges it, so that press comes
        // first, and it is left out when no option is to change.
        if (format || depth) sc.pressDialogButton(dlg, IDC_OPTIONS);
        // The format goes before the depth, because an RLE format forces its own depth and
        // disables the others. Pressed the other way round, the depth asked for could be
        // overwritten.
        if (format) sc.pressDialogButton(dlg, format);
        if (depth) sc.pressDialogButton(dlg, depth);
        SetDlgItemText(dlg, IDC_FD_NAME, name.c_str());
        sc.pressDialogButton(dlg, IDOK);
    }
    std::string Text(HWND dlg, int id) {
        // Holds 255 characters and the terminating zero; longer text comes back cut. Zeroed, so a
        // control that yields nothing reads as an empty string.
        char buf[256] = {};
        GetDlgItemText(dlg, id, buf, sizeof(buf));
        return buf;
    }
    kit::TempDir dir_;
    HWND frame_ = 0;
};

// ---- Image Info -----------------------------------------------------------------

// Whether a static's text fits its width on one line, in the static's font.
bool FitsItsField(HWND ctl) {
    // A client rectangle starts at 0, so rc.right is the width of the field.
    RECT rc;
    GetClientRect(ctl, &rc);
    HDC hdc = GetDC(ctl);
    // A device context starts with the system font, so the control's own font is selected before
    // measuring; without it the width would belong to other letters. The old font goes back before
    // the context is released.
    HGDIOBJ old = SelectObject(hdc, HFONT(SendMessage(ctl, WM_GETFONT, 0, 0)));
    char t[256] = {};
    int n = GetWindowText(ctl, t, sizeof(t));
    // The extent packs the width in the low word and the height in the high word; one line needs
    // just the width.
    int cx = LOWORD(GetTextExtent(hdc, t, n));
    SelectObject(hdc, old);
    ReleaseDC(ctl, hdc);
    return cx <= rc.right;
}

// Changes the header field alone and leaves the bits as they were written, uncompressed. That is
// enough for the Image Info cases, which cancel the Open dialog and do not load the picture. The
// value is captured by copy, so the edit may outlive this call.
kit::BmpEdit Compression(uint32_t compression) {
    return [compression](vst::test::BmpFields& f) { f.biCompression = compression; };
}

// The file to describe and the texts expected in controls 201 to 205 of the Image Info box;
// control 200 shows the typed name.
struct InfoCase {
    const char* name;
    std::string file;
    const char* kind;
    const char* width;
    const char* height;
    const char* colors;
    const char* compression; // nullptr: the line is hidden
};

class ImageInfo : public Files, public ::testing::WithParamInterface<InfoCase> {};

// Image Info opens on top of the Open dialog. Its OK must lead back to that same dialog, and
// cancelling the latter must leave no image window and no open file: looking at a file does not
// load it.
TEST_P(ImageInfo, DescribesTheFileBeforeItOpens) {
    const InfoCase& c = GetParam();
    kit::WriteBytes(dir_ / "pic.bmp", c.file);
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    SetDlgItemText(open, IDC_FD_NAME, "pic.bmp");
    sc.pressDialogButton(open, IDC_IMAGEINFO);
    HWND info = sc.activeDialog();
    ASSERT_NE(info, open);
    EXPECT_EQ(sc.text(info), "Image Info");
    EXPECT_EQ(Text(info, 200), "pic.bmp");
    EXPECT_EQ(Text(info, 201), c.kind);
    EXPECT_EQ(Text(info, 202), c.width);
    EXPECT_EQ(Text(info, 203), c.height);
    EXPECT_EQ(Text(info, 204), c.colors);
    // The compression line is hidden for a core header, which has no such field, and for a value
    // without a name. A hidden line must still hold a single blank, not an empty text.
    EXPECT_EQ(IsWindowVisible(GetDlgItem(info, 206)), c.compression != nullptr);
    EXPECT_EQ(Text(info, 205), c.compression ? c.compression : " ");
    sc.pressDialogButton(info, IDOK);
    EXPECT_EQ(sc.activeDialog(), open);
    sc.pressDialogButton(open, IDCANCEL);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_EQ(sc.ledger().openFiles, 0u);
}

std::string Clr16() {
    // A table of 16 at 8 bits: biClrUsed says 16.
    return kit::MakeBmp(20, 10, 8, kit::Grays(16), [](int x, int) { return x % 16; });
}

// The colour count is two to the power of the bit count: 4 bits give 16 and 24 bits give 16777216.
// The last case has a table of 16 entries at 8 bits and still shows 256. A compression of 3 hides
// its line but does not make the file anything other than a Windows bitmap.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageInfo,
    ::testing::Values(
        InfoCase{"Core8",
                 kit::MakeBmp(
                     33, 44, 8, kit::Grays(256), [](int, int) { return 1u; }, true),
                 "OS/2 2.0 Bitmap", "33", "44", "256", nullptr},
        InfoCase{"Rgb24", kit::MakeBmp(640, 480, 24, {}, kit::Pattern), "Windows Bitmap", "640",
                 "480", "16777216", "RGB"},
        InfoCase{"Rle4",
                 kit::MakeBmp(
                     8, 2, 4, kit::Grays(16), [](int, int) { return 0u; }, false, Compression(2)),
                 "Windows Bitmap", "8", "2", "16", "RLE4"},
        InfoCase{"Rle8",
                 kit::MakeBmp(
                     8, 2, 8, kit::Grays(256), [](int, int) { return 0u; }, false, Compression(1)),
                 "Windows Bitmap", "8", "2", "256", "RLE8"},
        InfoCase{"UnknownCompression",
                 kit::MakeBmp(8, 2, 24, {}, kit::Pattern, false, Compression(3)), "Windows Bitmap",
                 "8", "2", "16777216", nullptr},
        InfoCase{"ClrUsed16ShowsTheBitCount", Clr16(), "Windows Bitmap", "20", "10", "256", "RGB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two readers differ on purpose of this test: Image Info refuses the file with two messages,
// while OK in the same Open dialog still gives an image window.
TEST_F(Files, ImageInfoOfAHeaderOfSize64ThenTheFileStillOpens) {
    // A 64-byte header: read by the loader at the core header's offsets; bfOffBits
    // still says where an info header's bits would start.
    vst::test::BmpFields h;
    h.biSize = 64;
    h.biWidth = 6;
    h.biHeight = 4;
    h.biBitCount = 24;
    h.bfOffBits = 14 + 40;
    // The first 54 bytes of an ordinary file are cut off to leave its bits: 4 rows of 6 pixels, 18
    // bytes padded to 20, so 80 bytes.
    std::string f = kit::BmpFile(h, kit::MakeBmp(6, 4, 24, {}, kit::Pattern).substr(14 + 40));
    kit::WriteBytes(dir_ / "h64.bmp", f);
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    SetDlgItemText(open, IDC_FD_NAME, "h64.bmp");
    sc.pressDialogButton(open, IDC_IMAGEINFO);
    // The boxes come one after the other: the second shows once the first is answered, so the loop
    // checks their order as well as their words.
    for (const char* text : {"Not a valid bitmap file!", "Error reading file!"}) {
        auto box = sc.messageBox();
        ASSERT_TRUE(box.has_value()) << text;
        EXPECT_EQ(box->text, text);
        sc.answerMessageBox(IDOK);
    }
    EXPECT_EQ(sc.activeDialog(), open);
    // The name is still in the field after the refusal, so OK goes on with the same file.
    sc.pressDialogButton(open, IDOK);
    // The loader keeps the file as it stands; whether the platform can make a
    // bitmap of a 64-byte header is its own affair (a blank window if not).
    while (auto box = sc.messageBox()) {
        EXPECT_EQ(box->text, "Error creating Bitmap");
        sc.answerMessageBox(IDOK);
    }
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    IMAGEDATA d = kit::Record(images[0]);
    // The same number that dwSaveFormat holds after a save with a 12-byte core header, so the
    // window records this file as being of that form.
    EXPECT_EQ(d.wFormat, 3);
    EXPECT_EQ(d.cxImage, 6);
    EXPECT_EQ(d.cyImage, 4);
}

TEST_F(Files, ImageInfoOfANameThatDoesNotExist) {
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    // An empty name must take the same path as a missing file: one message, then back to the Open
    // dialog with the focus in the name field, ready for another try.
    for (const char* name : {"nothing.bmp", ""}) {
        SetDlgItemText(open, IDC_FD_NAME, name);
        sc.pressDialogButton(open, IDC_IMAGEINFO);
        auto box = sc.messageBox();
        ASSERT_TRUE(box.has_value()) << name;
        EXPECT_EQ(box->text, "Error opening file!");
        sc.answerMessageBox(IDOK);
        EXPECT_EQ(sc.activeDialog(), open);
        EXPECT_EQ(GetFocus(), GetDlgItem(open, IDC_FD_NAME));
    }
}

// The bytes to write as bad.bmp and the message that opening it must bring.
struct BadFile {
    const char* name;
    std::string bytes;
    const char* message;
};

class BadFiles : public Files, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreRefusedWithTheirMessage) {
    const BadFile& c = GetParam();
    // The expected message decides whether a file is written at all. A case that expects "File Not
    // Found!" gets no file, and its bytes are ignored.
    bool missing = std::string(c.message) == "File Not Found!";
    if (!missing) kit::WriteBytes(dir_ / "bad.bmp", c.bytes);
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    SetDlgItemText(open, IDC_FD_NAME, "bad.bmp");
    sc.pressDialogButton(open, IDOK);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, c.message);
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    // Checked while the program is still running: the refusal itself must release the memory it
    // took and close the file, not leave that to the program's exit.
    EXPECT_EQ(sc.ledger().globalBlocks, 0u);
    EXPECT_EQ(sc.ledger().openFiles, 0u);
}

// The cuts fall in successive parts of a file. 14 bytes are the file header alone; 34 are that and
// 20 of the info header's 40; 300 are both headers and 246 of the colour table's 1024 bytes. NoBM
// is long enough for both headers, so its first two letters are what is wrong with it.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(
        BadFile{"Empty", "", "Not a valid bitmap file!"},
        BadFile{"ShorterThanTheFileHeader", "BM\x10\x00", "Not a valid bitmap file!"},
        BadFile{"NoBM", "XY" + std::string(60, '\0'), "Not a valid bitmap file!"},
        BadFile{"OnlyTheFileHeader", "BM" + std::string(12, '\0'), "Not a valid bitmap file!"},
        BadFile{"HalfAnInfoHeader", kit::MakeBmp(4, 4, 24, {}, kit::Pattern).substr(0, 34),
                "Not a valid bitmap file!"},
        BadFile{"ColourTableCutShort",
                kit::MakeBmp(4, 4, 8, kit::Grays(256), [](int, int) { return 0u; }).substr(0, 300),
                "Not a valid bitmap file!"},
        BadFile{"Missing", "", "File Not Found!"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Save -------------------------------------------------------------------------

std::string Rle8File(int w, int h) {
    // Encodes row y as one run of w pixels of colour y, then the pair 0, 0 that ends a line; the
    // pair 0, 1 ends the bitmap. For 16 x 8 that is 8 rows of 4 bytes and 2 more, 34 in all. The
    // braces build strings from lists of characters, which keeps the zero bytes. w must lie in 1
    // to 255, since a count of 0 is the escape, and y must stay below 256.
    std::string bits;
    for (int y = 0; y < h; ++y)
        bits += std::string{char(w), char(y)} + std::string{0, 0};
    bits += std::string{0, 1};
    vst::test::BmpFields f;
    f.biWidth = w;
    f.biHeight = h;
    f.biBitCount = 8;
    f.biCompression = 1;
    f.biSizeImage = uint32_t(bits.size());
    f.table = kit::Grays(256);
    return kit::BmpFile(f, bits);
}

// The dialog starts from the image's own form, RLE8 at 8 bits, with all depths still enabled: they
// are disabled by pressing an RLE button, not by starting on one. That lets the user pair RLE8
// with 1 bit, a form the save has to refuse.
TEST_F(Files, AnRle8ImageSavedAsMonochromeFailsAndWritesNothing) {
    kit::WriteBytes(dir_ / "r8.bmp", Rle8File(16, 8));
    kit::Session sc;
    Start(sc, "r8.bmp");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    EXPECT_TRUE(Checked(dlg, IDC_FMT_RLE8));
    EXPECT_TRUE(Checked(dlg, IDC_BITS_8));
    for (int id : {IDC_FMT_WINDOWS, IDC_FMT_OS2, IDC_FMT_RLE4, IDC_BITS_1, IDC_BITS_4, IDC_BITS_24})
        EXPECT_FALSE(Checked(dlg, id)) << id;
    for (int id : {IDC_BITS_1, IDC_BITS_4, IDC_BITS_8, IDC_BITS_24})
        EXPECT_TRUE(Enabled(dlg, id)) << id;
    sc.pressDialogButton(dlg, IDC_OPTIONS);
    sc.pressDialogButton(dlg, IDC_BITS_1);
    SetDlgItemText(dlg, IDC_FD_NAME, "mono.bmp");
    sc.pressDialogButton(dlg, IDOK);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Error writing bitmap.");
    sc.answerMessageBox(IDOK);
    EXPECT_FALSE(kit::fs::exists(dir_ / "mono.bmp"));
    for (auto& e : kit::fs::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos);
    // The choice is kept although the save failed: format 1 is RLE8, and the depth is the 1 bit
    // that was pressed.
    EXPECT_EQ(dwSaveFormat, 1u);
    EXPECT_EQ(wSaveBits, 1);
    // The image window is as it was.
    IMAGEDATA d = kit::Record(kit::ImageWindows(sc)[0]);
    EXPECT_EQ(d.wFormat, 1);
    EXPECT_STREQ(d.szImageName, "r8.bmp");
}

TEST_F(Files, TheRleButtonsForceTheirDepth) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "a.bmp");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    EXPECT_TRUE(Checked(dlg, IDC_FMT_WINDOWS));
    EXPECT_TRUE(Checked(dlg, IDC_BITS_24));
    sc.pressDialogButton(dlg, IDC_OPTIONS);
    sc.pressDialogButton(dlg, IDC_FMT_RLE4);
    EXPECT_TRUE(Checked(dlg, IDC_BITS_4));
    for (int id : {IDC_BITS_1, IDC_BITS_8, IDC_BITS_24}) {
        EXPECT_FALSE(Checked(dlg, id)) << id;
        EXPECT_FALSE(Enabled(dlg, id)) << id;
    }
    sc.pressDialogButton(dlg, IDC_FMT_RLE8);
    EXPECT_TRUE(Checked(dlg, IDC_BITS_8));
    EXPECT_FALSE(Checked(dlg, IDC_BITS_4));
    EXPECT_FALSE(Enabled(dlg, IDC_BITS_4));
    EXPECT_TRUE(Enabled(dlg, IDC_BITS_8));
    // RLE4 is pressed again so that 4 bits is the forced depth when the plain format returns.
    // Going back enables all the depths but keeps 4 checked; the 24 bits the dialog began with do
    // not come back.
    sc.pressDialogButton(dlg, IDC_FMT_RLE4);
    sc.pressDialogButton(dlg, IDC_FMT_WINDOWS);
    EXPECT_TRUE(Checked(dlg, IDC_BITS_4));
    for (int id : {IDC_BITS_1, IDC_BITS_4, IDC_BITS_8, IDC_BITS_24})
        EXPECT_TRUE(Enabled(dlg, id)) << id;
    sc.pressDialogButton(dlg, IDCANCEL);
}

TEST_F(Files, OptionsEnlargesTheDialogOnce) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "a.bmp");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    RECT before = sc.screenRect(dlg);
    // Measured before the press, in screen coordinates, because the new height is worked out from
    // where the frame stood beforehand.
    RECT frame110 = sc.screenRect(GetDlgItem(dlg, IDC_FRAME_TYPES));
    EXPECT_GT(frame110.bottom, before.bottom) << "the option frames start outside";
    sc.pressDialogButton(dlg, IDC_OPTIONS);
    RECT after = sc.screenRect(dlg);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    // The dialog grows until the space below the frame equals the space to its left. With a frame
    // ending 300 below the dialog's top and starting 10 from its left edge, the new height would
    // be 310.
    EXPECT_EQ(after.bottom - after.top,
              (frame110.bottom - before.top) + (frame110.left - before.left));
    // Disabling the button is what keeps the enlargement from happening twice. The focus has to
    // move off it, since a disabled control gets no keys.
    EXPECT_FALSE(Enabled(dlg, IDC_OPTIONS));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_FRAME_TYPES));
    sc.pressDialogButton(dlg, IDCANCEL);
}

// With nothing checked, the save falls back to a core header at 24 bits, and the globals record
// that form as if it had been chosen. Options need not be pressed, because the messages reach the
// buttons wherever they lie.
TEST_F(Files, NoButtonsCheckedSavesACoreHeaderAt24Bits) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "a.bmp");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    Uncheck(dlg, {IDC_FMT_WINDOWS, IDC_FMT_OS2, IDC_FMT_RLE4, IDC_FMT_RLE8, IDC_BITS_1, IDC_BITS_4,
                  IDC_BITS_8, IDC_BITS_24});
    SetDlgItemText(dlg, IDC_FD_NAME, "core.bmp");
    sc.pressDialogButton(dlg, IDOK);
    EXPECT_FALSE(sc.messageBox().has_value());
    std::string f = kit::ReadBytes(dir_ / "core.bmp");
    // A row is 16 pixels of 3 bytes, 48, which needs no padding; 8 rows and the 26 bytes of
    // headers make 410.
    ASSERT_EQ(f.size(), 14u + 12 + 48 * 8);
    EXPECT_EQ(kit::Get32(f, 14), 12u);
    // The core header's bit count lies 10 bytes into it, after a 4-byte size and three 2-byte
    // fields, so at 14 + 10 in the file.
    EXPECT_EQ(kit::Get16(f, 24), 24);
    EXPECT_EQ(kit::Get32(f, 10), 26u);
    EXPECT_EQ(dwSaveFormat, 3u);
    EXPECT_EQ(wSaveBits, 24);
}

TEST_F(Files, ANameWithoutAnExtensionIsUsedAsTyped) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "a.bmp");
    SaveAs(sc, "noext", 0, 0);
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_TRUE(kit::fs::exists(dir_ / "noext"));
    // Both spellings are looked for, since names that differ in case are different files here.
    EXPECT_FALSE(kit::fs::exists(dir_ / "noext.bmp"));
    EXPECT_FALSE(kit::fs::exists(dir_ / "noext.BMP"));
}

TEST_F(Files, TheSaveDialogStartsWhereTheImageCameFrom) {
    kit::fs::create_directory(dir_ / "PICS");
    kit::WriteBytes(dir_ / "PICS/A.BMP", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, dir_ / "PICS/A.BMP");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    // The image's full path is split in two: the folder, with its closing slash, goes to
    // szInitialDir and the rest to the name field. Cancelling the dialog does not undo this, so
    // the Open dialog that follows starts there as well.
    EXPECT_EQ(std::string(szInitialDir), dir_ / "PICS/");
    EXPECT_EQ(Text(dlg, IDC_FD_NAME), "A.BMP");
    sc.pressDialogButton(dlg, IDCANCEL);
    // The next Open starts there too.
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    EXPECT_EQ(std::string(szInitialDir), dir_ / "PICS/");
    std::string cur = Text(open, IDC_FD_CURDIR);
    EXPECT_NE(cur.find("PICS"), std::string::npos) << cur;
    sc.pressDialogButton(open, IDCANCEL);
}

TEST_F(Files, TheNextOpenStartsWhereTheLastOneWasConfirmed) {
    kit::fs::create_directory(dir_ / "PICS");
    kit::WriteBytes(dir_ / "PICS/A.BMP", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    SetDlgItemText(open, IDC_FD_NAME, "PICS"); // a directory name: the dialog goes there
    sc.pressDialogButton(open, IDOK);
    // OK on a folder's name changes the dialog's directory and leaves the dialog open; a file name
    // confirms it.
    ASSERT_EQ(sc.activeDialog(), open);
    SetDlgItemText(open, IDC_FD_NAME, "A.BMP");
    sc.pressDialogButton(open, IDOK);
    ASSERT_EQ(kit::ImageWindows(sc).size(), 1u);
    // Compared with the resolved path, as the temporary folder may itself be reached through a
    // link. The folder has no closing slash here, unlike the one taken from an image's path: a
    // path ending in a slash would not compare equal.
    EXPECT_EQ(kit::fs::path(szInitialDir), kit::fs::canonical(dir_ / "PICS"));
    EXPECT_EQ(sc.text(kit::ImageWindows(sc)[0]),
              kit::fs::canonical(dir_ / "PICS/A.BMP").string() + " (16 x 8 Pixels)");
    open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    EXPECT_NE(Text(open, IDC_FD_CURDIR).find("PICS"), std::string::npos);
    sc.pressDialogButton(open, IDCANCEL);
}

class GrabbedImage : public Files, public ::testing::WithParamInterface<int> {};

// A grab of a 24-bit or 8-bit screen is an uncompressed info-header DIB of its
// depth, and the Save dialog starts from it in the current directory.
TEST_P(GrabbedImage, SavesFromTheCurrentDirectoryWithItsOwnForm) {
    // The parameter is the depth of the screen, which the grabbed picture and so the checked depth
    // button must follow.
    kit::Session sc(vst::test::ScreenConfig{640, 480, GetParam()});
    Start(sc, "");
    PostMessage(frame_, WM_COMMAND, IDM_GRABDESKTOP, 0);
    sc.runUntilIdle();
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    // A grab comes from no file, so there is no folder to start in and the name field gets a fixed
    // name.
    EXPECT_STREQ(szInitialDir, "");
    EXPECT_EQ(Text(dlg, IDC_FD_NAME), "ScrnGrab");
    EXPECT_TRUE(Checked(dlg, IDC_FMT_WINDOWS));
    EXPECT_TRUE(Checked(dlg, GetParam() == 8 ? IDC_BITS_8 : IDC_BITS_24));
    for (int id : {IDC_FMT_OS2, IDC_FMT_RLE4, IDC_FMT_RLE8, IDC_BITS_1, IDC_BITS_4})
        EXPECT_FALSE(Checked(dlg, id)) << id;
    sc.pressDialogButton(dlg, IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Screens, GrabbedImage, ::testing::Values(24, 8));

// A folder path of about `length` bytes below `root`, made, in parts of 200.
std::string LongFolder(const std::string& root, size_t length) {
    // Adds parts of 201 bytes, slash included, while the result stays within `length`. A root of
    // 20 bytes with a limit of 3980 takes 19 parts and ends at 3839. Parts of 200 stay below the
    // file system's limit of 255 for one name. A root too long for another part is returned as it
    // is.
    std::string dir = root;
    for (char c = 'a'; dir.size() + 201 <= length; ++c)
        dir += "/" + std::string(200, c);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST_F(Files, ALongPathIsKeptWholeAndSavedOverItself) {
    // A 4000-byte path: the image keeps all of it, the Save dialog starts in
    // its folder with its name, and accepting it rewrites that very file.
    std::string dir = LongFolder(dir_.path(), 3980);
    // Adds 19 bytes to a folder of at most 3980, so the whole path stays below the system's limit
    // of 4096.
    std::string path = dir + "/photo_original.bmp";
    kit::WriteBytes(path, kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    const char* argv[] = {path.c_str()};
    Start(sc, vst::QuoteCommandLine(1, argv));
    EXPECT_FALSE(sc.messageBox().has_value());
    std::vector<HWND> images = kit::ImageWindows(sc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_STREQ(kit::Record(images[0]).szImageName, path.c_str());

    SaveAs(sc, "photo_original.bmp", IDC_FMT_OS2, IDC_BITS_24);
    EXPECT_EQ(std::string(szInitialDir), dir + "/");
    auto question = sc.messageBox();
    ASSERT_TRUE(question.has_value());
    EXPECT_NE(question->text.find("already exists"), std::string::npos);
    sc.answerMessageBox(IDYES);
    EXPECT_FALSE(sc.messageBox().has_value());
    // 410 bytes, against 438 for the original with its 40-byte header: the size alone shows that
    // the file was rewritten. The folder's single entry shows that no second file was made under a
    // shortened name.
    EXPECT_EQ(kit::ReadBytes(path).size(), 14 + 12 + 16 * 8 * 3u); // now a core-header file
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(Files, ImageInfoShowsTheEndOfALongName) {
    // A 200-character file name in a 200-character folder, typed: Image Info
    // shows the end of the whole typed name within its field.
    std::string folder(200, 'f');
    std::filesystem::create_directory(dir_ / folder);
    // 196 letters and the extension make 200, so the typed name is 401 characters with its folder
    // and slash.
    std::string name = folder + "/" + std::string(196, 'n') + ".bmp";
    kit::WriteBytes(dir_ / name, kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    SetDlgItemText(open, IDC_FD_NAME, name.c_str());
    sc.pressDialogButton(open, IDC_IMAGEINFO);
    HWND info = sc.activeDialog();
    ASSERT_NE(info, open);
    // Image Info shows the end of the long name behind an ellipsis, within its field.
    std::string shown = Text(info, 200);
    EXPECT_EQ(shown.substr(0, 3), "...");
    EXPECT_GT(shown.size(), 8u);
    // What follows the three dots must be the exact end of the typed name: if 40 characters are
    // shown, the last 37 of the name.
    EXPECT_EQ(name.substr(name.size() - (shown.size() - 3)), shown.substr(3));
    EXPECT_TRUE(FitsItsField(GetDlgItem(info, 200)));
    sc.pressDialogButton(info, IDOK);
    sc.pressDialogButton(open, IDCANCEL);
}

TEST_F(Files, ImageInfoShowsTheEndOfALongPath) {
    // A typed path through several folders: the leading folders give way, the
    // last folder and the name stay.
    std::filesystem::create_directories(dir_.path() + "/first/second/third");
    kit::WriteBytes(dir_.path() + "/first/second/third/pic.bmp",
                    kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    SetDlgItemText(open, IDC_FD_NAME, "first/second/third/pic.bmp");
    sc.pressDialogButton(open, IDC_IMAGEINFO);
    HWND info = sc.activeDialog();
    ASSERT_NE(info, open);
    // The cut falls between folders when the last folder and the name fit the field. The previous
    // test covers a name too long for that, which is cut inside itself.
    EXPECT_EQ(Text(info, 200), ".../third/pic.bmp");
    EXPECT_TRUE(FitsItsField(GetDlgItem(info, 200)));
    // The shortening is for display: the picture was still read from the full path.
    EXPECT_EQ(Text(info, 202), "16");
    sc.pressDialogButton(info, IDOK);
    sc.pressDialogButton(open, IDCANCEL);
}

// ---- Files written, byte for byte --------------------------------------------------

struct SizeCase {
    const char* name;
    int format, depth;
    size_t size;
    uint32_t offBits;
    uint32_t headerSize;
};

class WorkedExample : public Files, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WorkedExample, A640By480Image) {
    const SizeCase& c = GetParam();
    // VGA colours only, so every depth keeps every pixel.
    kit::WriteBytes(dir_ / "vga.bmp", kit::MakeBmp(640, 480, 24, {}, [](int x, int y) {
                        return vst::PackRgb(vst::kVga16[(x / 8 + y / 8) % 16]);
                    }));
    kit::Session sc;
    Start(sc, "vga.bmp");
    SaveAs(sc, "out.bmp", c.format, c.depth);
    EXPECT_FALSE(sc.messageBox().has_value());
    std::string f = kit::ReadBytes(dir_ / "out.bmp");
    ASSERT_EQ(f.size(), c.size);
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_EQ(kit::Get32(f, 2), c.size);
    // Reads the two 16-bit reserved fields as one number.
    EXPECT_EQ(kit::Get32(f, 6), 0u);
    EXPECT_EQ(kit::Get32(f, 10), c.offBits);
    EXPECT_EQ(kit::Get32(f, 14), c.headerSize);
    std::string dib = f.substr(14);
    // Steps of 13 and 17 do not share a factor with the 8-pixel squares, so the samples fall at
    // changing places within them, and on both halves of a byte at 4 bits. That checks 37 rows of
    // 38 pixels instead of all 307200.
    for (int y = 0; y < 480; y += 13)
        for (int x = 0; x < 640; x += 17)
            ASSERT_EQ(kit::DibPixel(dib, x, y), vst::PackRgb(vst::kVga16[(x / 8 + y / 8) % 16]))
                << x << "," << y;
}

// Rgb4 is 14 + 40 + 64 bytes of headers and table, then 480 rows of 320: 118 + 153600 = 153718. A
// core header's table has 3 bytes to a colour instead of 4, so Core4 has 48 and its bits start at
// 74. At 24 bits there is no table, and 480 rows of 1920 make 921600.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WorkedExample,
    ::testing::Values(SizeCase{"Rgb4", IDC_FMT_WINDOWS, IDC_BITS_4, 153718, 118, 40},
                      SizeCase{"Core24", IDC_FMT_OS2, IDC_BITS_24, 14 + 12 + 921600, 26, 12},
                      SizeCase{"Rgb24", IDC_FMT_WINDOWS, IDC_BITS_24, 14 + 40 + 921600, 54, 40},
                      SizeCase{"Rgb8", IDC_FMT_WINDOWS, IDC_BITS_8, 14 + 40 + 1024 + 307200, 1078,
                               40},
                      SizeCase{"Core4", IDC_FMT_OS2, IDC_BITS_4, 14 + 12 + 48 + 153600, 74, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Root may write anything: the save runs as an unprivileged user, the owner of
// the read-only file and of its writable folder.
TEST_F(Files, ASaveOverAReadOnlyFileIsRefused) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    std::string old = kit::ReadBytes(dir_ / "a.bmp");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir_.path().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown((dir_ / "a.bmp").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod((dir_ / "a.bmp").c_str(), 0444), 0);
    // Failures come back as numbers: 2 if the Save dialog did not open, 3 if the error message did
    // not appear.
    int rc = kit::AsUnprivileged([&] {
        kit::Session sc;
        Start(sc, "a.bmp");
        HWND dlg = Command(sc, IDM_SAVE);
        if (!dlg) return 2;
        SetDlgItemText(dlg, IDC_FD_NAME, "a.bmp");
        sc.pressDialogButton(dlg, IDOK);
        auto question = sc.messageBox();
        // Any box but the error is taken for the overwrite question and answered with Yes. If the
        // error is already up, it is left alone and the next lookup finds it again.
        if (question && question->text != "Error writing bitmap.") sc.answerMessageBox(IDYES);
        auto box = sc.messageBox();
        if (!box || box->text != "Error writing bitmap.") return 3;
        sc.answerMessageBox(IDOK);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(kit::ReadBytes(dir_ / "a.bmp"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

TEST_F(Files, ASaveOverAnExistingFileOnAFullDiskKeepsTheOldFile) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(64, 64, 24, {}, kit::Pattern));
    std::string old = kit::ReadBytes(dir_ / "a.bmp");
    kit::Session sc;
    Start(sc, "a.bmp");
    HWND dlg = Command(sc, IDM_SAVE);
    ASSERT_NE(dlg, 0);
    SetDlgItemText(dlg, IDC_FD_NAME, "a.bmp");
    // The new file would take 14 + 40 + 64 x 192 = 12342 bytes, so a budget of 5000 runs out in
    // the middle of the picture. It is set after the original has been written and opened, and
    // lifted with -1 at the end.
    vst::kernel::SetWriteBudget(5000);
    sc.pressDialogButton(dlg, IDOK);
    auto question = sc.messageBox(); // the overwrite question comes first
    if (question && question->text != "Error writing bitmap.") sc.answerMessageBox(IDYES);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Error writing bitmap.");
    sc.answerMessageBox(IDOK);
    vst::kernel::SetWriteBudget(-1);
    EXPECT_EQ(kit::ReadBytes(dir_ / "a.bmp"), old);
}

// ---- Special files -----------------------------------------------------------------

// A FIFO (whose open would wait for a writer), a device node and a link to
// each, named where a file is asked for: a message or a refusal at once, and
// the node is still the node.
class SpecialFiles : public Files, public ::testing::WithParamInterface<const char*> {
  protected:
    // After this x.bmp is the node itself or, for the link kinds, a symbolic link to a node lying
    // beside it. The tests use the one name for all four kinds.
    void SetUp() override {
        Files::SetUp();
        std::string kind = GetParam();
        std::string node = kind.find("fifo") != std::string::npos ? "node" : "dev";
        if (kind.find("fifo") != std::string::npos) {
            ASSERT_EQ(mkfifo((dir_ / "node").c_str(), 0666), 0);
        } else if (mknod((dir_ / "dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            GTEST_SKIP() << "device nodes need root";
        }
        if (kind.rfind("link", 0) == 0)
            ASSERT_EQ(symlink(node.c_str(), (dir_ / "x.bmp").c_str()), 0);
        else
            ASSERT_EQ(rename((dir_ / node).c_str(), (dir_ / "x.bmp").c_str()), 0);
        // lstat looks at the link, not at what it points to, so TearDown can tell a link that was
        // replaced by a regular file.
        ASSERT_EQ(lstat((dir_ / "x.bmp").c_str(), &before_), 0);
        alarm(60); // a hang ends the test
    }
    void TearDown() override {
        alarm(0);
        // A skip in SetUp still runs TearDown. An existing file has a type in st_mode, so 0 means
        // that SetUp did not get as far as recording it.
        if (before_.st_mode == 0) return; // skipped
        struct stat after {};
        ASSERT_EQ(lstat((dir_ / "x.bmp").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before_.st_mode);
        EXPECT_EQ(after.st_rdev, before_.st_rdev);
    }
    struct stat before_ {};
};

TEST_P(SpecialFiles, OpenTellsTheUserAndOpensNothing) {
    kit::Session sc;
    Start(sc, "");
    HWND open = Command(sc, IDM_OPEN);
    ASSERT_NE(open, 0);
    SetDlgItemText(open, IDC_FD_NAME, "x.bmp");
    sc.pressDialogButton(open, IDOK);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    // A node is reported just like a name that is not there, from the dialog and from the command
    // line alike.
    EXPECT_EQ(box->text, "File Not Found!");
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
    EXPECT_EQ(sc.ledger().openFiles, 0u);
}

TEST_P(SpecialFiles, TheCommandLineTellsTheUser) {
    kit::Session sc;
    Start(sc, "x.bmp");
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "File Not Found!");
    sc.answerMessageBox(IDOK);
    EXPECT_TRUE(kit::ImageWindows(sc).empty());
}

TEST_P(SpecialFiles, SaveFailsAndReplacesNothing) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(16, 8, 24, {}, kit::Pattern));
    // Counts the folder's entries after a.bmp is written, since the link kinds have one entry more
    // than the others and a fixed number would not do.
    auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(dir_.path()), {});
    };
    auto was = entries();
    kit::Session sc;
    Start(sc, "a.bmp");
    SaveAs(sc, "x.bmp", 0, 0);
    auto question = sc.messageBox(); // the overwrite question comes first
    if (question && question->text != "Error writing bitmap.") sc.answerMessageBox(IDYES);
    auto box = sc.messageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, "Error writing bitmap.");
    sc.answerMessageBox(IDOK);
    EXPECT_EQ(entries(), was); // no temporary file is left
}

INSTANTIATE_TEST_SUITE_P(Nodes, SpecialFiles,
                         ::testing::Values("fifo", "linkToFifo", "device", "linkToDevice"),
                         [](const auto& info) { return std::string(info.param); });

// ---- The command line --------------------------------------------------------------

// Each argument names one file, whatever it holds: the entry quotes each as
// Windows does, and the program splits the line the same way.
TEST_F(Files, EachArgumentIsOneFileName) {
    std::string deep = LongFolder(dir_.path(), 3960);
    // Blanks at the start, quotes, backslashes before a quote and at the end, bytes beyond ASCII,
    // tabs and a line break: each would split or change a name if quoting and splitting did not
    // agree.
    std::vector<std::string> names = {
        "a.bmp",
        "my pic.bmp",
        "  two  blanks .bmp",
        "say \"cheese\".bmp",
        "back\\slash\\\"q\\\".bmp",
        "ends in a backslash\\",
        "na\xC3\xAFve fa\xC3\xA7"
        "ade \xE6\x97\xA5\xE6\x9C\xAC.bmp",
        "\ttab\tand\nnewline.bmp",
        deep + "/deep pic.bmp",
    };
    std::vector<const char*> argv;
    for (size_t i = 0; i < names.size(); ++i) {
        // The files are created by full path, but the program is given the short names and finds
        // them through the current directory.
        std::string path = names[i][0] == '/' ? names[i] : dir_ / names[i];
        kit::WriteBytes(path, kit::MakeBmp(int(8 + i), 8, 24, {}, kit::Pattern));
        // These pointers refer to the strings in `names`, so `names` must stay unchanged until the
        // command line has been built. It is sorted after that.
        argv.push_back(names[i].c_str());
    }
    kit::Session sc;
    Start(sc, vst::QuoteCommandLine(int(argv.size()), argv.data()));
    EXPECT_FALSE(sc.messageBox().has_value());
    std::vector<std::string> opened;
    for (HWND h : kit::ImageWindows(sc))
        opened.push_back(kit::Record(h).szImageName);
    // The windows need not be listed in the order of the arguments, so both lists are sorted
    // before comparing. The image keeps the name as it was given, a relative one staying relative.
    std::sort(opened.begin(), opened.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(opened, names);
}

// Command lines as a user or another program might type them.
struct CommandLineCase {
    const char* name;
    const char* line;
    size_t windows;
    std::vector<std::string> messages; // in order
};

class CommandLine : public Files, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLine, OpensEachFileAndTellsOfTheRest) {
    kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(8, 8, 24, {}, kit::Pattern));
    kit::WriteBytes(dir_ / "b.bmp", kit::MakeBmp(9, 9, 24, {}, kit::Pattern));
    kit::WriteBytes(dir_ / "notes.txt", "not a picture");
    kit::Session sc;
    Start(sc, GetParam().line);
    // Each box holds the program up until it is answered, so the windows are counted after the
    // last one. A box beyond those listed fails the test.
    for (const std::string& want : GetParam().messages) {
        auto box = sc.messageBox();
        ASSERT_TRUE(box.has_value()) << want;
        EXPECT_EQ(box->text, want);
        sc.answerMessageBox(IDOK);
    }
    EXPECT_FALSE(sc.messageBox().has_value());
    EXPECT_EQ(kit::ImageWindows(sc).size(), GetParam().windows);
}

// One bad name does not stop the rest: b.bmp still opens after missing.bmp. Empty quotes inside a
// name vanish, so b"".bmp is b.bmp. A folder counts as not found, and a file named twice gets two
// windows.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLine,
    ::testing::Values(
        CommandLineCase{"RunsOfBlanksAndAMissingName",
                        "   a.bmp    missing.bmp     b.bmp   ",
                        2,
                        {"File Not Found!"}},
        CommandLineCase{"BlanksAndTabsPartNames", "a.bmp\tb.bmp", 2, {}},
        CommandLineCase{"QuotesHoldANameAndEmptyOnesAddNothing", "\"a.bmp\" b\"\".bmp", 2, {}},
        CommandLineCase{"AFileThatIsNoBitmap", "notes.txt a.bmp", 1, {"Not a valid bitmap file!"}},
        CommandLineCase{"AFolder", ". a.bmp", 1, {"File Not Found!"}},
        CommandLineCase{"OnlyBlanks", "     ", 0, {}},
        CommandLineCase{"TheSameNameTwice", "a.bmp a.bmp", 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
