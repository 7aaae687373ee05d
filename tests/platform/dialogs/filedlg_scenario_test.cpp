// The Open and Save dialogs on a temporary directory: listing with patterns
// matched without regard to case, entering directories by double click and by
// typing, typed full and relative names, the hook's view (WM_INITDIALOG and IDOK
// first), the overwrite prompt, a buffer too small, the initial directory, the
// program's own templates.
#include "commdlg.h"
#include "dlg_fixture.h"
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dlgtest;
using vst::test::Scenario;

namespace {

// Runs the file dialogs and the default-printer query as small programs inside a Scenario and
// checks what those programs get back. A file test fills g_run and starts FileMain, which copies
// the request into an OPENFILENAME, calls the dialog and stores the results in g_run; Hook logs
// what it saw there too. Creating a TempTree resets g_run, so the tree has to exist before a test
// sets its fields, and the fields have to be set before the start. Results are read after
// waitForExit. The printer tests follow the same pattern with PrintMain and globals of their own.
std::string Real(const std::string& p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::string Cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// What the program side of a scenario asks for and gets.
struct Run {
    bool save = false;
    DWORD flags = OFN_HIDEREADONLY;
    const char* templ = nullptr;
    std::string initialDir;
    std::string initialFile;
    // Passed on as nMaxFile, so it must not exceed the size of `file`; a smaller value lets a test
    // provoke the buffer error.
    DWORD maxFile = 256;
    // Pairs of description and patterns, each string ended by a NUL. The literal's own final NUL
    // follows the written one and gives the empty string that closes the list.
    const char* filter = "BMP and RLE Files\0*.BMP;*.RLE\0Text\0*.TXT\0";
    bool hookSaysHandledOnFirstOk = false;
    BOOL hookInitResult = FALSE; // as the program's hooks answer
    // Results.
    BOOL ok = -1;
    DWORD error = 0;
    char file[256] = {};
    char title[256] = {};
    // Kept here rather than on FileMain's stack so that Hook can compare its address with lParam
    // and the tests can read the offsets after the program has ended.
    OPENFILENAME ofn{};
    std::vector<std::string> hookLog;
    // Overwritten at each IDOK the hook sees, so it ends up holding the directory of the last one.
    std::string cwdAtHookOk;
    std::string cwdAfter;
} g_run;

// An environment variable set for the length of one test, then as it was.
struct ScopedEnv {
    std::string name;
    // Empty when the variable was not set, which differs from set to an empty string; the
    // destructor unsets it in the first case and restores the empty value in the second.
    std::optional<std::string> old;
    ScopedEnv(const char* n, const std::string& value) : name(n) {
        // The value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* v = std::getenv(n)) old = v;
        setenv(n, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// A folder of files for one test. It starts the test afresh (what the program
// side asks for, and the current directory, which the dialogs move) and puts
// the current directory back before it goes, so that the tests also pass one
// after another in one process.
struct TempTree {
    std::string root;
    std::string cwdBefore = Cwd();
    TempTree() {
        g_run = Run{};
        char tmpl[] = "/tmp/vst-filedlg-XXXXXX";
        root = Real(mkdtemp(tmpl));
        for (const char* f : {"a.bmp", "B.BMP", "c.Rle", "d.txt", ".hidden.bmp"})
            Touch(root + "/" + f);
        mkdir((root + "/sub").c_str(), 0755);
        mkdir((root + "/Zdir").c_str(), 0755);
        Touch(root + "/sub/x.bmp");
        // No files to list: a FIFO and a link to it.
        mkfifo((root + "/f.bmp").c_str(), 0644);
        symlink("f.bmp", (root + "/l.bmp").c_str());
    }
    ~TempTree() {
        if (chdir(cwdBefore.c_str()) != 0) chdir("/");
        std::system(("rm -rf '" + root + "'").c_str());
    }
    static void Touch(const std::string& p) { std::ofstream(p) << "x"; }
};

// Returning TRUE tells the dialog that the message has been dealt with, and FALSE lets it go on
// with its own handling. The log gets "init ofn" when lParam points at the very structure FileMain
// passed, and "ok" for an IDOK command before the dialog acts on it.
UINT CALLBACK Hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)dlg;
    if (msg == WM_INITDIALOG) {
        g_run.hookLog.push_back(reinterpret_cast<OPENFILENAME*>(lParam) == &g_run.ofn ? "init ofn"
                                                                                      : "init ?");
        return g_run.hookInitResult;
    }
    if (msg == WM_COMMAND && wParam == IDOK) {
        g_run.hookLog.push_back("ok");
        g_run.cwdAtHookOk = Cwd();
        if (g_run.hookSaysHandledOnFirstOk) {
            // Cleared as it is used, so the next OK passes through to the dialog and the test can
            // finish.
            g_run.hookSaysHandledOnFirstOk = false;
            return TRUE;
        }
    }
    return FALSE;
}

// The program's entry point. It builds the request from g_run, blocks in the dialog call until the
// user side of the test ends it, and then records the result, the error and the directory.
int FileMain(uint16_t inst, uint16_t, char*, int) {
    OPENFILENAME& ofn = g_run.ofn;
    ofn.lStructSize = 72;
    ofn.hInstance = inst;
    ofn.lpstrFilter = g_run.filter;
    ofn.nFilterIndex = 1;
    // Cuts a long name to the array and always ends it with a NUL; an empty initialFile gives an
    // empty string.
    std::snprintf(g_run.file, sizeof g_run.file, "%s", g_run.initialFile.c_str());
    ofn.lpstrFile = g_run.file;
    ofn.nMaxFile = g_run.maxFile;
    ofn.lpstrFileTitle = g_run.title;
    ofn.nMaxFileTitle = sizeof g_run.title;
    // The pointer is into g_run's string, so initialDir must not change while the dialog is up.
    ofn.lpstrInitialDir = g_run.initialDir.c_str();
    ofn.lpstrTitle = g_run.save ? "Save Bitmap As" : "Open A Bitmap";
    // The hook is always on, since the tests rely on its log; the template flag is added just when
    // a template name was given.
    ofn.Flags = g_run.flags | OFN_ENABLEHOOK | (g_run.templ ? OFN_ENABLETEMPLATE : 0);
    ofn.lpfnHook = Hook;
    ofn.lpTemplateName = g_run.templ;
    g_run.ok = g_run.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    // Read straight after the dialog, because a further common dialog call would replace the
    // value. Zero together with a FALSE result means the user cancelled.
    g_run.error = CommDlgExtendedError();
    g_run.cwdAfter = Cwd();
    return 0;
}

// Returns the entries in list order, so comparing with a vector checks the sorting as well as the
// contents.
std::vector<std::string> Items(HWND list) {
    std::vector<std::string> v;
    int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer length, so entries must stay under 256 characters including
        // the NUL; the names in TempTree are far shorter.
        char buf[256];
        SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        v.push_back(buf);
    }
    return v;
}

// Compares exactly, case included, and gives the first match or -1. Callers that turn the index
// into a point need an entry that exists.
int IndexOf(HWND list, const char* text) {
    std::vector<std::string> v = Items(list);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == text) return int(i);
    return -1;
}

// The directory field shows `full`, or its tail after "/..." when it is too long.
::testing::AssertionResult ShowsDir(const Scenario& s, HWND dlg, const std::string& full) {
    std::string shown = s.text(GetDlgItem(dlg, stc1));
    if (shown == full) return ::testing::AssertionSuccess();
    // "/.../sub" for "/tmp/t/sub": the four characters of "/..." are dropped and the remaining
    // "/sub" must equal the end of the full path. The size test comes first so that the
    // subtraction in the compare cannot wrap below zero.
    if (shown.rfind("/...", 0) == 0 && full.size() >= shown.size() - 4 &&
        full.compare(full.size() - (shown.size() - 4), std::string::npos, shown.substr(4)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << shown << " for " << full;
}

void TypeName(Scenario& s, HWND dlg, const std::string& name) {
    SetFocus(GetDlgItem(dlg, edt1));
    // Emptied first, so the typed text replaces the pattern or name left in the box instead of
    // joining it.
    SetDlgItemText(dlg, edt1, "");
    s.type(name);
    // Enter presses the default button, so a typed name reaches the dialog, and the hook, as IDOK.
    s.key(VK_RETURN);
}

// The parameter is the name of the program's own template, or an empty string for the built-in
// one; the same tests run against both.
class FileDialogs : public ::testing::TestWithParam<const char*> {
  protected:
    // The tree member is built with the fixture object, before SetUp runs, so its reset of g_run
    // does not wipe these two settings.
    void SetUp() override {
        g_run.templ = *GetParam() ? GetParam() : nullptr;
        g_run.initialDir = tree.root;
    }
    TempTree tree;
};

TEST_P(FileDialogs, ListTheDirectoryAndEnterSubdirectories) {
    Scenario s;
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(s.text(dlg), "Open A Bitmap");
    EXPECT_EQ(g_run.hookLog, (std::vector<std::string>{"init ofn"}));
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root));
    EXPECT_EQ(Cwd(), tree.root);
    // ".hidden.bmp" fits the pattern but is left out, "d.txt" does not fit, and the order ignores
    // case: with plain byte order "B.BMP" would come first.
    EXPECT_EQ(Items(GetDlgItem(dlg, lst1)), (std::vector<std::string>{"a.bmp", "B.BMP", "c.Rle"}));
    EXPECT_EQ(Items(GetDlgItem(dlg, lst2)), (std::vector<std::string>{"..", "sub", "Zdir"}));
    EXPECT_EQ(s.text(GetDlgItem(dlg, edt1)), "*.BMP;*.RLE");
    // A hook that returns FALSE for WM_INITDIALOG still finds the name box ready to type over.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, edt1));
    // The whole text is selected: "*.BMP;*.RLE" has 5 + 1 + 5 = 11 characters, with the start in
    // the low word and the end in the high word.
    EXPECT_EQ(SendDlgItemMessage(dlg, edt1, EM_GETSEL, 0, 0), MAKELONG(0, 11));
    EXPECT_EQ(s.text(GetDlgItem(dlg, cmb1)), "BMP and RLE Files");
    // One entry or two, depending on whether the home directory is the root itself.
    EXPECT_EQ(SendDlgItemMessage(dlg, cmb2, CB_GETCOUNT, 0, 0) >= 1, true);

    // A double click enters a directory; the process follows.
    HWND dirs = GetDlgItem(dlg, lst2);
    POINT p = ListItemPoint(s, dirs, IndexOf(dirs, "sub"));
    s.doubleClick(p.x, p.y);
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root + "/sub"));
    EXPECT_EQ(Cwd(), tree.root + "/sub");
    EXPECT_EQ(Items(GetDlgItem(dlg, lst1)), (std::vector<std::string>{"x.bmp"}));
    // Typing ".." and a directory name moves too.
    TypeName(s, dlg, "..");
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root));
    TypeName(s, dlg, "Zdir");
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root + "/Zdir"));
    TypeName(s, dlg, tree.root + "/sub");
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root + "/sub"));
    EXPECT_TRUE(s.running());
    // A click on a file puts its name in the name box; OK takes it.
    HWND files = GetDlgItem(dlg, lst1);
    p = ListItemPoint(s, files, 0);
    s.click(p.x, p.y);
    EXPECT_EQ(s.text(GetDlgItem(dlg, edt1)), "x.bmp");
    s.pressDialogButton(dlg, IDOK);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, TRUE);
    std::string want = tree.root + "/sub/x.bmp";
    EXPECT_EQ(std::string(g_run.file), want);
    EXPECT_STREQ(g_run.title, "x.bmp");
    // "x.bmp" takes the last 5 characters and "bmp" the last 3; both offsets count from the start
    // of the full path.
    EXPECT_EQ(g_run.ofn.nFileOffset, want.size() - 5);
    EXPECT_EQ(g_run.ofn.nFileExtension, want.size() - 3);
    EXPECT_EQ(g_run.cwdAfter, tree.root + "/sub");
    // The hook saw IDOK before the dialog acted, in the directory of the moment;
    // typed directory names went through IDOK too.
    EXPECT_EQ(g_run.cwdAtHookOk, tree.root + "/sub");
    // Three typed directories and the final button press make four. The double click adds none, so
    // entering a directory by mouse does not go through IDOK.
    EXPECT_EQ(std::count(g_run.hookLog.begin(), g_run.hookLog.end(), "ok"), 4);
}

TEST_P(FileDialogs, TypedNamesPatternsAndFileTypes) {
    Scenario s;
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    ASSERT_TRUE(dlg);
    // A pattern changes what the list shows.
    TypeName(s, dlg, "*.txt");
    EXPECT_EQ(Items(GetDlgItem(dlg, lst1)), (std::vector<std::string>{"d.txt"}));
    EXPECT_EQ(s.text(GetDlgItem(dlg, edt1)), "*.txt");
    // So does the file-type list.
    SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no notification, so the test sends the one a user's choice would cause,
    // with the control id in wParam and the window and code packed in lParam.
    SendMessage(dlg, WM_COMMAND, cmb1, MAKELPARAM(GetDlgItem(dlg, cmb1), CBN_SELCHANGE));
    // Back to the three bitmap files: choosing a type replaces the typed "*.txt" pattern.
    EXPECT_EQ(Items(GetDlgItem(dlg, lst1)).size(), 3u);
    // A path in a directory that does not exist is refused with a message.
    TypeName(s, dlg, "nowhere/x.bmp");
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_NE(mb->text.find("nowhere/x.bmp"), std::string::npos);
    s.answerMessageBox(IDOK);
    EXPECT_TRUE(s.running());
    // A relative name into a subdirectory; the file need not exist to open.
    TypeName(s, dlg, "sub/new.bmp");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, TRUE);
    EXPECT_EQ(std::string(g_run.file), tree.root + "/sub/new.bmp");
    // The hook runs before the dialog moves, so it still sees the root; the move into "sub" shows
    // in cwdAfter.
    EXPECT_EQ(g_run.cwdAtHookOk, tree.root);
    EXPECT_EQ(g_run.cwdAfter, tree.root + "/sub");
}

TEST_P(FileDialogs, AHookThatHandlesOkKeepsTheDialog) {
    Scenario s;
    g_run.hookSaysHandledOnFirstOk = true;
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    TypeName(s, dlg, "a.bmp");
    EXPECT_TRUE(s.running());
    // A second Enter is enough, because the handled OK left the typed name in the box.
    s.key(VK_RETURN);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(std::string(g_run.file), tree.root + "/a.bmp");
}

TEST_P(FileDialogs, CancelReturnsFalseAndRestoresTheDirectory) {
    Scenario s;
    std::string before = Cwd();
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    TypeName(s, dlg, "sub");
    // The process directory follows the dialog while it is open, which gives Cancel something to
    // undo.
    EXPECT_EQ(Cwd(), tree.root + "/sub");
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, FALSE);
    EXPECT_EQ(g_run.error, 0u);
    // Restored although OFN_NOCHANGEDIR is not set; after an accepted name the directory stays
    // where the dialog went.
    EXPECT_EQ(g_run.cwdAfter, before);
}

TEST_P(FileDialogs, TooSmallABufferFailsCleanly) {
    Scenario s;
    g_run.maxFile = 10;
    s.start(FileMain);
    TypeName(s, s.activeDialog(), "a.bmp");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, FALSE);
    EXPECT_EQ(g_run.error, DWORD(FNERR_BUFFERTOOSMALL));
    // The root, the 6 characters of "/a.bmp" and the closing NUL.
    size_t need = tree.root.size() + 7;
    // On this error the first two bytes hold the needed size, low byte first. The casts to uint8_t
    // keep a byte above 127 from being sign-extended.
    EXPECT_EQ(size_t(uint8_t(g_run.file[0]) | (uint8_t(g_run.file[1]) << 8)), need);
    EXPECT_EQ(g_run.file[10], 0); // nothing written past the buffer
}

INSTANTIATE_TEST_SUITE_P(Templates, FileDialogs, ::testing::Values("", "FILEOPEN"),
                         [](const auto& info) {
                             // Test names cannot be empty, so the empty parameter needs a word of
                             // its own.
                             return *info.param ? std::string(info.param) : "Builtin";
                         });

TEST(SaveDialog, AsksBeforeReplacingAFile) {
    TempTree tree;
    Scenario s;
    g_run.save = true;
    g_run.flags |= OFN_OVERWRITEPROMPT;
    g_run.templ = "FILESAVE";
    g_run.initialDir = tree.root;
    g_run.initialFile = "a.bmp";
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(s.text(GetDlgItem(dlg, edt1)), "a.bmp");
    // The template holds a Help button, but OFN_SHOWHELP is not among the flags, so it must be
    // hidden.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, pshHelp)));
    s.key(VK_RETURN);
    auto mb = s.messageBox();
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->text, tree.root + "/a.bmp already exists.\nDo you want to replace it?");
    EXPECT_EQ(mb->style & MB_TYPEMASK, UINT(MB_YESNO));
    s.answerMessageBox(IDNO);
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(s.messageBox());
    // Answering No returned to the dialog with the name intact, so Enter alone asks the same
    // question again.
    s.key(VK_RETURN);
    ASSERT_TRUE(s.messageBox());
    s.answerMessageBox(IDYES);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, TRUE);
    EXPECT_EQ(std::string(g_run.file), tree.root + "/a.bmp");
}

TEST(SaveDialog, ANewNameNeedsNoPromptAndKeepsItsMissingExtension) {
    TempTree tree;
    Scenario s;
    g_run.save = true;
    g_run.flags |= OFN_OVERWRITEPROMPT;
    g_run.initialDir = tree.root;
    s.start(FileMain);
    TypeName(s, s.activeDialog(), "fresh");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, TRUE);
    std::string want = tree.root + "/fresh";
    EXPECT_EQ(std::string(g_run.file), want);
    // Without an extension the offset points at the closing NUL. FileMain sets no default
    // extension, so nothing is appended to the name.
    EXPECT_EQ(g_run.ofn.nFileExtension, want.size());
}

TEST(OpenDialog, TheDriveListHoldsTheRootAndHome) {
    TempTree tree;
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    // Resolved like the tree's root, since it is compared with what Cwd reports.
    std::string homeDir = Real(home);
    Scenario s;
    g_run.initialDir = tree.root;
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    HWND drives = GetDlgItem(dlg, cmb2);
    ASSERT_EQ(SendMessage(drives, CB_GETCOUNT, 0, 0), homeDir == "/" ? 1 : 2);
    // Home is preselected when the starting directory lies below it, otherwise the root. The added
    // slash keeps "/home/u" from matching "/home/user2".
    EXPECT_EQ(s.text(drives), tree.root.rfind(homeDir + "/", 0) == 0 ? homeDir : "/");
    if (homeDir != "/") {
        SetFocus(drives);
        s.key(VK_END);
        EXPECT_EQ(s.text(drives), homeDir);
        EXPECT_TRUE(ShowsDir(s, dlg, homeDir));
        EXPECT_EQ(Cwd(), homeDir);
    }
    SetFocus(drives);
    s.key(VK_HOME);
    EXPECT_TRUE(ShowsDir(s, dlg, "/"));
    EXPECT_EQ(IndexOf(GetDlgItem(dlg, lst2), ".."), -1); // nothing above the root
    s.key(VK_ESCAPE);
    ASSERT_TRUE(s.waitForExit());
}

TEST(OpenDialog, AnEmptyInitialDirectoryMeansTheCurrentOne) {
    TempTree tree;
    // Done after the tree has noted the earlier directory, so its destructor can still go back
    // there.
    ASSERT_EQ(chdir((tree.root + "/Zdir").c_str()), 0);
    Scenario s;
    g_run.initialDir = "";
    g_run.flags |= OFN_NOCHANGEDIR;
    s.start(FileMain);
    HWND dlg = s.activeDialog();
    EXPECT_TRUE(ShowsDir(s, dlg, tree.root + "/Zdir"));
    TypeName(s, dlg, "../sub/x.bmp");
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(std::string(g_run.file), tree.root + "/sub/x.bmp");
    EXPECT_EQ(g_run.cwdAfter, tree.root + "/Zdir"); // OFN_NOCHANGEDIR
}

TEST(CommDlg, GetFileTitleAndMissingTemplates) {
    char title[8];
    EXPECT_EQ(GetFileTitle("/tmp/a.bmp", title, sizeof title), 0);
    EXPECT_STREQ(title, "a.bmp");
    // "longname.bmp" has 12 characters, and with the NUL it needs 13. That needed size is the
    // result when the 8-byte buffer is too small; 0 means success and a negative value an invalid
    // name.
    EXPECT_EQ(GetFileTitle("/tmp/longname.bmp", title, sizeof title), 13);
    EXPECT_LT(GetFileTitle("/tmp/", title, sizeof title), 0);
    Scenario s;
    g_run.templ = "NOSUCHTEMPLATE";
    s.start(FileMain);
    // The template lookup fails before a window is made, so the program ends without any input.
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_run.ok, FALSE);
    EXPECT_EQ(g_run.error, DWORD(CDERR_FINDRESFAILURE));
}

PRINTDLG g_pd;
BOOL g_printed = -1;
DWORD g_printError = 0;
std::string g_devNames; // driver|device|port

// PD_RETURNDEFAULT asks for the default printer without showing a dialog. The names are copied
// into g_devNames before their block is freed, and the caller releases both memory blocks and the
// DC. Afterwards the handles in g_pd are stale and good just for comparing with zero.
int PrintMain(uint16_t, uint16_t, char*, int) {
    g_pd = PRINTDLG{};
    g_pd.lStructSize = 52;
    g_pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    g_printed = PrintDlg(&g_pd);
    g_printError = CommDlgExtendedError();
    if (g_pd.hDevNames) {
        const char* base = static_cast<const char*>(GlobalLock(g_pd.hDevNames));
        const DEVNAMES* dn = reinterpret_cast<const DEVNAMES*>(base);
        // The offsets count from the start of the locked block, and each leads to a NUL-terminated
        // string.
        g_devNames = std::string(base + dn->wDriverOffset) + "|" + (base + dn->wDeviceOffset) +
                     "|" + (base + dn->wOutputOffset);
        GlobalUnlock(g_pd.hDevNames);
        GlobalFree(g_pd.hDevNames);
    }
    if (g_pd.hDevMode) GlobalFree(g_pd.hDevMode);
    if (g_pd.hDC) DeleteDC(g_pd.hDC);
    return 0;
}

TEST(CommDlg, PrintDlgWithoutADeviceLineTakesThePdfPrinter) {
    // No CUPS server to ask, and a home of its own: the PDF printer it is.
    TempTree home;
    // The variables are set before the Scenario is created. Locals go in reverse order, so they
    // are restored before the home folder is removed.
    ScopedEnv envHome("HOME", home.root);
    ScopedEnv envConfig("XDG_CONFIG_HOME", home.root + "/.config");
    ScopedEnv envCups("CUPS_SERVER", home.root + "/no-cups.sock");
    Scenario s;
    s.start(PrintMain);
    ASSERT_TRUE(s.waitForExit()); // no dialog was shown
    EXPECT_EQ(g_printed, TRUE);
    EXPECT_NE(g_pd.hDC, 0);
    // Driver and device are both "PDF" and the port is empty, hence the trailing bar.
    EXPECT_EQ(g_devNames, "PDF|PDF|");
    EXPECT_EQ(s.ledger().globalBlocks, 0u); // the caller freed both blocks
}

TEST(CommDlg, PrintDlgWithADeviceLineThatNamesNoPrinterFails) {
    Scenario s;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts. A device line normally reads name,driver,port; this one has a name alone.
    std::ofstream(s.windowsDir() + "/WIN.INI") << "[windows]\ndevice=Nothing\n";
    s.start(PrintMain);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(g_printed, FALSE);
    EXPECT_EQ(g_printError, DWORD(PDERR_NODEFAULTPRN));
    EXPECT_EQ(g_pd.hDC, 0);
}

} // namespace
