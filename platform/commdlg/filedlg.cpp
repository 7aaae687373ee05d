// The Open and Save dialogs: the program's own template (OFN_ENABLETEMPLATE) or
// a built-in one with the same control ids, the program's hook (it sees every
// message first), the current directory, the file and directory lists, the
// file types, the "drives" (file-system roots), the typed name (directories are
// entered, wildcards change the pattern, paths resolve against the dialog's
// directory), the overwrite prompt, and the results in OPENFILENAME.
#include "commdlg.h"
#include "commdlg/commdlg_internal.h"
#include "commdlg/filepath.h"
#include "user/dialogs/dialog_internal.h"
#include "user/core/window_state.h"
#include "user/core/draw31.h"
#include "user/dialogs/wildcard.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vst::commdlg {
namespace {

// The longest name the name box takes: the longest host path.
constexpr int kLongestPath = 4095;

using namespace vst::user;

// One row of the file types box: the description is shown, the pattern selects the files listed.
struct Filter {
    std::string description, pattern;
};

// The state of one dialog run. It lives on RunFileDialog's stack and is reached from the window
// through FileDialogLink, so it must not be used once the modal run is over.
struct FileDialog {
    OPENFILENAME* ofn = nullptr;
    bool save = false;
    // The directory being listed. EnterDir changes it together with the process's current
    // directory, so the two stay in step while the user moves about.
    std::string dir;
    std::string pattern = "*.*";
    std::vector<Filter> filters;
    // In the order InitControls adds them to the drives box, so a row number there is also an
    // index here.
    std::vector<std::string> roots;
    std::string home;
    // Handed to SetExtendedError when the run ends. It stays 0 on a plain cancel, which is how a
    // caller tells cancelling from failure.
    DWORD error = 0;
};

// What a file dialog keeps with its window, in USER's slot for the common
// dialogs: the dialog's record, which lives as long as its modal run.
struct FileDialogLink : WindowState {
    static constexpr WindowSlot kSlot = WindowSlot::CommonDialog;
    explicit FileDialogLink(FileDialog* d) : fd(d) {}
    FileDialog* fd;
};

// Falls back to the root when the directory cannot be read, for instance because it was removed or
// its path outgrows the buffer.
std::string CurrentDir() {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "/";
    return buf;
}

// stat follows symbolic links, so a link to a directory counts as a directory. A path that cannot
// be examined counts as none.
bool IsDir(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0;
}

// A file the list may offer: FIFOs, devices and sockets are no files to open.
bool IsRegularFile(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Title(const FileDialog* fd) {
    if (fd->ofn->lpstrTitle && *fd->ofn->lpstrTitle) return fd->ofn->lpstrTitle;
    return fd->save ? "Save As" : "Open";
}

// Walks pairs of NUL-terminated strings up to an empty one. For "Bitmaps\0*.bmp\0\0" the first
// step skips 7 + 1 characters to reach "*.bmp", the next 5 + 1 to reach the end. A description
// with no pattern after it is dropped.
std::vector<Filter> ParseFilters(LPCSTR p) {
    std::vector<Filter> out;
    if (!p) return out;
    while (*p) {
        Filter f;
        f.description = p;
        p += f.description.size() + 1;
        if (!*p) break;
        f.pattern = p;
        p += f.pattern.size() + 1;
        out.push_back(std::move(f));
    }
    return out;
}

// Text of blanks alone gives an empty string. For "  a.bmp " the ends are 2 and 6, so five
// characters are kept.
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The extra character makes room for the NUL that GetWindowText writes; the final resize cuts it
// off again. A control that is absent from the template reads as empty text.
std::string ItemText(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    std::string text(size_t(item ? GetWindowTextLength(item) : 0) + 1, '\0');
    int n = item ? GetWindowText(item, text.data(), int(text.size())) : 0;
    text.resize(size_t(n > 0 ? n : 0));
    return text;
}

// The current directory in its field, shortened in the middle when it is too long.
void ShowDirectory(HWND dlg, const FileDialog* fd) {
    HWND field = GetDlgItem(dlg, stc1);
    if (!field) return;
    RECT rc;
    GetClientRect(field, &rc);
    std::string shown = fd->dir;
    if (HDC hdc = GetDC(field)) {
        {
            // The scope must end before ReleaseDC, since it still works on the DC when it puts the
            // old font back. That is why it has a block of its own.
            FontScope fs(hdc, HFONT(SendMessage(field, WM_GETFONT, 0, 0)));
            shown = ShortenPath(
                fd->dir, [&](const std::string& s) { return TextWidth(hdc, s) <= rc.right; });
        }
        ReleaseDC(field, hdc);
    }
    SetWindowText(field, shown.c_str());
}

// Reads the directory afresh and refills both lists from fd->dir and fd->pattern, so it has to run
// after either one changes. A directory that cannot be opened leaves the lists without names.
void Refresh(HWND dlg, FileDialog* fd) {
    ShowDirectory(dlg, fd);
    std::vector<std::string> files, dirs;
    if (DIR* d = opendir(fd->dir.c_str())) {
        while (dirent* de = readdir(d)) {
            std::string name = de->d_name;
            if (name.empty() || name[0] == '.') continue; // "." and "..", and hidden names
            std::string full = JoinPath(fd->dir, name);
            // Directories are listed whatever the pattern says, otherwise "*.bmp" would hide the
            // way to other folders. The pattern is tested before IsRegularFile to spare a stat for
            // names that do not match.
            if (IsDir(full))
                dirs.push_back(name);
            else if (MatchPatternList(fd->pattern, name) && IsRegularFile(full))
                files.push_back(name);
        }
        closedir(d);
    }
    auto byName = [](const std::string& a, const std::string& b) {
        return lstrcmpi(a.c_str(), b.c_str()) < 0;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    HWND lf = GetDlgItem(dlg, lst1), ld = GetDlgItem(dlg, lst2);
    if (lf) {
        SendMessage(lf, LB_RESETCONTENT, 0, 0);
        for (const std::string& f : files)
            SendMessage(lf, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    }
    if (ld) {
        SendMessage(ld, LB_RESETCONTENT, 0, 0);
        for (const std::string& f : dirs)
            SendMessage(ld, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
        // Inserting at row 0 puts ".." on top even in a sorted list box, where LB_ADDSTRING would
        // place it by its text. The root has no parent and gets no such row.
        if (fd->dir != "/") SendMessage(ld, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(".."));
    }
    if (HWND cd = GetDlgItem(dlg, cmb2)) {
        int drive = DriveOf(fd->roots, fd->dir);
        // Setting the selection by message raises no CBN_SELCHANGE, so this does not come back
        // through OnCommand.
        SendMessage(cd, CB_SETCURSEL, WPARAM(drive), 0);
    }
}

// Enters a directory: the process's current directory follows, as the user moves.
bool EnterDir(HWND dlg, FileDialog* fd, const std::string& path) {
    // Both tests are needed: opendir proves the directory can be listed, chdir that it can be
    // entered. On failure the user gets a message, and fd->dir and the lists stay as they were.
    std::string p = NormalizePath(path);
    DIR* d = opendir(p.c_str());
    if (!d || chdir(p.c_str()) != 0) {
        if (d) closedir(d);
        std::string msg = p + "\nPath not found.\nPlease verify that the correct path was given.";
        MessageBox(dlg, msg.c_str(), Title(fd).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    closedir(d);
    fd->dir = p;
    Refresh(dlg, fd);
    return true;
}

// Selects the whole name, so that the next key typed replaces it.
void FocusName(HWND dlg) {
    if (HWND e = GetDlgItem(dlg, edt1)) {
        SetFocus(e);
        SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
}

// The name box shows the pattern while it holds no file name.
void ShowPatternInName(HWND dlg, FileDialog* fd, bool force) {
    // Without force, a file name the user has typed survives a change of directory or file type;
    // only an empty box or an old pattern is overwritten.
    std::string t = Trim(ItemText(dlg, edt1));
    if (force || t.empty() || HasWildcards(t)) SetDlgItemText(dlg, edt1, fd->pattern.c_str());
}

// Ends the dialog whether or not the path fits: TRUE with the results filled in, or FALSE with an
// error set. The path is taken by value because the default extension may be added to it.
bool StoreResult(HWND dlg, FileDialog* fd, std::string path) {
    OPENFILENAME* ofn = fd->ofn;
    std::string dir, name;
    SplitPath(path, dir, name);
    // Only a name without a dot gets the extension, and at most three characters of it: "pic" with
    // "bitmap" becomes "pic.bit".
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && name.find('.') == std::string::npos)
        path += "." + std::string(ofn->lpstrDefExt).substr(0, 3);
    if (path.size() + 1 > ofn->nMaxFile) {
        // Too small: the first two bytes say how many are needed.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            // Counts the closing NUL and goes out low byte first: a need of 300 is stored as 0x2C,
            // 0x01. Larger needs are capped at 0xFFFF.
            WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
            ofn->lpstrFile[0] = char(need & 0xFF);
            ofn->lpstrFile[1] = char(need >> 8);
        }
        fd->error = FNERR_BUFFERTOOSMALL;
        EndDialog(dlg, FALSE);
        return false;
    }
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    // Both offsets are taken after the extension was added, so they index the very text just
    // copied into lpstrFile.
    ofn->nFileOffset = UINT(NameOffset(path));
    ofn->nFileExtension = UINT(ExtensionOffset(path));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = path.substr(ofn->nFileOffset);
        lstrcpyn(ofn->lpstrFileTitle, title.c_str(),
                 int(std::min<DWORD>(ofn->nMaxFileTitle, 0x7FFF)));
    }
    // The flag is written both ways, so a value left from the caller's input cannot outlast a
    // cleared box. Without the control the caller's flag is untouched.
    if (HWND ro = GetDlgItem(dlg, chx1)) {
        if (SendMessage(ro, BM_GETCHECK, 0, 0))
            ofn->Flags |= OFN_READONLY;
        else
            ofn->Flags &= ~DWORD(OFN_READONLY);
    }
    // A typed path may lead to another directory, which then becomes the current one just as if
    // the user had walked there. RunFileDialog undoes this under OFN_NOCHANGEDIR.
    if (!dir.empty() && dir != fd->dir && IsDir(dir) && chdir(dir.c_str()) == 0) fd->dir = dir;
    EndDialog(dlg, TRUE);
    return true;
}

// Sorts the typed text in a fixed order: empty, pattern, directory, then file name. A case that
// does not yield a file puts the focus back on the name box and leaves the dialog open.
void OnOk(HWND dlg, FileDialog* fd) {
    std::string typed = Trim(ItemText(dlg, edt1));
    if (typed.empty()) {
        MessageBeep(0);
        FocusName(dlg);
        return;
    }
    if (HasWildcards(typed)) {
        std::string dir, name;
        SplitPath(typed, dir, name);
        if (!dir.empty() && !EnterDir(dlg, fd, ResolvePath(fd->dir, dir, fd->home))) {
            FocusName(dlg);
            return;
        }
        fd->pattern = name;
        // EnterDir has already refreshed the lists, but with the old pattern, so they are filled
        // once more.
        Refresh(dlg, fd);
        ShowPatternInName(dlg, fd, true);
        FocusName(dlg);
        return;
    }
    std::string path = ResolvePath(fd->dir, typed, fd->home);
    // A typed directory is entered and never returned as the result. EnterDir reports its own
    // failure, so its return value is not needed here.
    if (IsDir(path)) {
        EnterDir(dlg, fd, path);
        ShowPatternInName(dlg, fd, true);
        FocusName(dlg);
        return;
    }
    std::string dir, name;
    SplitPath(path, dir, name);
    // The parent directory must exist for opening and saving alike, whatever the flags say.
    if (!IsDir(dir)) {
        std::string msg =
            typed + "\nPath not found.\nPlease verify that the correct path was given.";
        MessageBox(dlg, msg.c_str(), Title(fd).c_str(), MB_OK | MB_ICONEXCLAMATION);
        FocusName(dlg);
        return;
    }
    OPENFILENAME* ofn = fd->ofn;
    bool exists = Exists(path);
    if (!fd->save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
        std::string msg =
            path +
            "\nFile not found.\nPlease verify that the correct path and file name are given.";
        MessageBox(dlg, msg.c_str(), Title(fd).c_str(), MB_OK | MB_ICONEXCLAMATION);
        FocusName(dlg);
        return;
    }
    if (fd->save && exists && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
        std::string msg = path + " already exists.\nDo you want to replace it?";
        if (MessageBox(dlg, msg.c_str(), Title(fd).c_str(), MB_YESNO | MB_ICONEXCLAMATION) !=
            IDYES) {
            FocusName(dlg);
            return;
        }
    }
    StoreResult(dlg, fd, path);
}

// A row that does not exist gives LB_ERR, which is negative, and so an empty string. LB_GETTEXT
// also writes the closing NUL, hence the extra byte.
std::string ListText(HWND list, int i) {
    int n = int(SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0));
    if (n < 0) return {};
    std::string s(size_t(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(size_t(n));
    return s;
}

// The control's id and the notification code arrive already taken apart by FileDlgProc.
// Notifications not handled here are dropped.
void OnCommand(HWND dlg, FileDialog* fd, int id, WORD code) {
    switch (id) {
    case IDOK: OnOk(dlg, fd); return;
    case IDCANCEL: EndDialog(dlg, FALSE); return;
    case lst1: {
        HWND list = GetDlgItem(dlg, lst1);
        int sel = int(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (sel < 0) return;
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
            SetDlgItemText(dlg, edt1, ListText(list, sel).c_str());
        // A double click goes through the dialog as a press of OK, not straight to OnOk, so the
        // program's hook sees it too. The name box was filled just above, and that is what OnOk
        // reads.
        if (code == LBN_DBLCLK)
            SendMessage(dlg, WM_COMMAND, IDOK, MAKELPARAM(GetDlgItem(dlg, IDOK), BN_CLICKED));
        return;
    }
    case lst2: {
        if (code != LBN_DBLCLK) return;
        HWND list = GetDlgItem(dlg, lst2);
        int sel = int(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (sel < 0) return;
        std::string name = ListText(list, sel);
        // The ".." row is joined as text and left to NormalizePath in EnterDir to resolve.
        EnterDir(dlg, fd, name == ".." ? fd->dir + "/.." : JoinPath(fd->dir, name));
        ShowPatternInName(dlg, fd, false);
        return;
    }
    case cmb1: {
        if (code != CBN_SELCHANGE) return;
        int sel = int(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
        if (sel < 0 || sel >= int(fd->filters.size())) return;
        fd->pattern = fd->filters[size_t(sel)].pattern;
        // The caller's index counts from 1, so row 0 is stored as 1. It is updated at once and
        // therefore keeps the new value even if the user cancels.
        fd->ofn->nFilterIndex = DWORD(sel + 1);
        Refresh(dlg, fd);
        ShowPatternInName(dlg, fd, false);
        return;
    }
    case cmb2: {
        if (code != CBN_SELCHANGE) return;
        int sel = int(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0));
        if (sel < 0 || sel >= int(fd->roots.size())) return;
        // Picking the drive already shown does nothing; otherwise it would throw the user back
        // from a subdirectory to the root.
        if (DriveOf(fd->roots, fd->dir) != sel) EnterDir(dlg, fd, fd->roots[size_t(sel)]);
        return;
    }
    default: return;
    }
}

// Fills the controls from the caller's structure before the hook gets WM_INITDIALOG. A program's
// template may leave controls out, so they are looked up and tested before use.
void InitControls(HWND dlg, FileDialog* fd) {
    OPENFILENAME* ofn = fd->ofn;
    SetWindowText(dlg, Title(fd).c_str());
    if (!(ofn->Flags & OFN_SHOWHELP))
        if (HWND help = GetDlgItem(dlg, pshHelp)) ShowWindow(help, SW_HIDE);
    if (HWND ro = GetDlgItem(dlg, chx1)) {
        if (ofn->Flags & OFN_HIDEREADONLY)
            ShowWindow(ro, SW_HIDE);
        else
            SendMessage(ro, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? 1 : 0, 0);
    }
    // Without LBS_NOTIFY a list box sends no selection or double-click messages, and a program's
    // own template may lack the style.
    for (int id : {lst1, lst2})
        if (HWND l = GetDlgItem(dlg, id))
            SetWindowLong(l, GWL_STYLE, GetWindowLong(l, GWL_STYLE) | LBS_NOTIFY);
    if (HWND types = GetDlgItem(dlg, cmb1)) {
        for (const Filter& f : fd->filters)
            SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
        if (!fd->filters.empty()) {
            // Turns the index counted from 1 into a row. 0 or a number past the end selects the
            // first type.
            int idx = int(ofn->nFilterIndex) - 1;
            if (idx < 0 || idx >= int(fd->filters.size())) idx = 0;
            SendMessage(types, CB_SETCURSEL, WPARAM(idx), 0);
        }
    }
    if (HWND drives = GetDlgItem(dlg, cmb2))
        for (const std::string& r : fd->roots)
            SendMessage(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
    // strnlen keeps the read inside the caller's buffer even when it holds no closing NUL.
    std::string initial =
        ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
    // Raises the edit control's own limit so that long host paths can be typed.
    if (HWND e = GetDlgItem(dlg, edt1)) SendMessage(e, EM_LIMITTEXT, kLongestPath, 0);
    SetDlgItemText(dlg, edt1, initial.empty() ? fd->pattern.c_str() : initial.c_str());
    Refresh(dlg, fd);
}

BOOL CALLBACK FileDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* fd = reinterpret_cast<FileDialog*>(lParam);
        // Ties the record to the window. Messages that arrive before WM_INITDIALOG find no link
        // and are left to the default handling.
        MakeState<FileDialogLink>(dlg, fd);
        InitControls(dlg, fd);
        // Runs after InitControls, so the hook can change what was set up. For this one message it
        // receives the OPENFILENAME instead of the dialog's internal record.
        if (fd->ofn->lpfnHook && (fd->ofn->Flags & OFN_ENABLEHOOK))
            return BOOL(fd->ofn->lpfnHook(dlg, msg, wParam, reinterpret_cast<LPARAM>(fd->ofn)));
        return TRUE;
    }
    FileDialogLink* link = StateOf<FileDialogLink>(dlg);
    if (!link || msg == WM_NCDESTROY) return FALSE;
    FileDialog* fd = link->fd;
    // A nonzero answer from the hook ends the handling, so a program can replace even the OK
    // button's work.
    if (fd->ofn->lpfnHook && (fd->ofn->Flags & OFN_ENABLEHOOK))
        if (fd->ofn->lpfnHook(dlg, msg, wParam, lParam)) return TRUE;
    if (msg == WM_COMMAND) {
        OnCommand(dlg, fd, int(wParam), HIWORD(lParam));
        return TRUE;
    }
    return FALSE;
}

// Positions and sizes are in dialog units. The ids match those a program's template uses, so the
// rest of the code need not know which template is running.
DialogTemplate DefaultTemplate(bool save) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 36;
    t.y = 24;
    t.cx = 264;
    t.cy = 134;
    t.caption = save ? "Save As" : "Open";
    t.pointSize = 8;
    t.faceName = "Helv";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    auto item = [&](int16_t x, int16_t y, int16_t cx, int16_t cy, int id, DWORD style,
                    const char* cls, const char* text) {
        // The order of the calls below is the tab order, and a label's mnemonic moves to the next
        // control that takes the focus. Labels must therefore come before their controls.
        t.items.push_back(DialogItem{x, y, cx, cy, uint16_t(id), child | style, cls, text, {}});
    };
    item(6, 6, 76, 10, stc3, SS_LEFT, "static", "File &Name:");
    item(6, 16, 90, 12, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, "edit", "");
    item(6, 32, 90, 68, lst1, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
         "listbox", "");
    item(110, 6, 92, 10, 0xFFFF, SS_LEFT, "static", "&Directories:");
    // SS_NOPREFIX shows an ampersand in a directory name as it is instead of underlining the next
    // letter.
    item(110, 18, 92, 10, stc1, SS_LEFT | SS_NOPREFIX, "static", "");
    item(110, 32, 92, 68, lst2, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
         "listbox", "");
    item(6, 104, 90, 10, stc2, SS_LEFT, "static",
         save ? "Save File as &Type:" : "List Files of &Type:");
    item(6, 114, 90, 36, cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "combobox", "");
    item(110, 104, 92, 10, stc4, SS_LEFT, "static", "Dri&ves:");
    item(110, 114, 92, 68, cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, "combobox", "");
    item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, "button", "OK");
    item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, "button", "Cancel");
    item(208, 46, 50, 14, pshHelp, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, "button", "&Help");
    item(208, 68, 50, 12, chx1, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, "button", "&Read Only");
    return t;
}

// Checks the caller's structure and template first, then works out the starting pattern and
// directory, runs the dialog and finally settles the current directory and the error. The early
// returns come before the current directory is touched, so they have nothing to undo.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
    SetExtendedError(0);
    if (!ofn || !ofn->lpstrFile || !ofn->nMaxFile) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    std::optional<DialogTemplate> t;
    // With this flag hInstance is not a module but a global memory handle that holds the template,
    // which is parsed while the block is locked.
    if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) {
        const void* p = GlobalLock(ofn->hInstance);
        if (p) t = ParseDialogTemplateUnbounded(p);
        GlobalUnlock(ofn->hInstance);
        if (!t) {
            SetExtendedError(CDERR_LOCKRESFAILURE);
            return FALSE;
        }
    } else if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->lpTemplateName) {
            SetExtendedError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        t = LoadDialogTemplate(ofn->hInstance, ofn->lpTemplateName);
        if (!t) {
            SetExtendedError(CDERR_FINDRESFAILURE);
            return FALSE;
        }
    } else {
        t = DefaultTemplate(save);
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }

    FileDialog fd;
    fd.ofn = ofn;
    fd.save = save;
    const char* home = std::getenv("HOME");
    fd.home = home ? home : "";
    fd.roots = DriveRoots(fd.home);
    fd.filters = ParseFilters(ofn->lpstrFilter);
    // A valid filter index wins, then the custom filter, then the first filter in the list. An
    // index of 2 means fd.filters[1].
    if (ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= fd.filters.size())
        fd.pattern = fd.filters[ofn->nFilterIndex - 1].pattern;
    else if (ofn->lpstrCustomFilter && *ofn->lpstrCustomFilter) {
        // The custom filter is a description followed by its pattern, so this steps over the
        // description and its NUL.
        const char* cp = ofn->lpstrCustomFilter + std::strlen(ofn->lpstrCustomFilter) + 1;
        if (*cp) fd.pattern = cp;
    } else if (!fd.filters.empty()) {
        fd.pattern = fd.filters[0].pattern;
    }
    std::string startDir = CurrentDir();
    fd.dir = startDir;
    // A given initial directory takes precedence over a path in lpstrFile. If it is not a
    // directory, the dialog starts in the current one.
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        std::string want = ResolvePath(startDir, ofn->lpstrInitialDir, fd.home);
        if (IsDir(want)) fd.dir = want;
    } else {
        // A path in the initial file name says where to start.
        std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
        std::string dir, name;
        SplitPath(initial, dir, name);
        if (!dir.empty() && IsDir(ResolvePath(startDir, dir, fd.home))) {
            fd.dir = ResolvePath(startDir, dir, fd.home);
            // Leaves only the name in the buffer: "/tmp/a.bmp" starts in /tmp and shows "a.bmp".
            // The name is shorter than the text it came from, so it fits with its NUL.
            std::memmove(ofn->lpstrFile, name.c_str(), name.size() + 1);
        }
    }
    fd.dir = NormalizePath(fd.dir);
    if (chdir(fd.dir.c_str()) != 0) fd.dir = NormalizePath(startDir);
    // A pattern given as the initial name overrides the one taken from the filters. The buffer is
    // emptied so that InitControls shows the pattern instead of a file name.
    if (HasWildcards(std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)))) {
        fd.pattern = ofn->lpstrFile;
        ofn->lpstrFile[0] = 0;
    }

    // Blocks until EndDialog, which is what lets fd live on this stack frame. A negative result
    // means the dialog could not be run.
    int r =
        RunModal(ofn->hInstance, *t, ofn->hwndOwner, FileDlgProc, reinterpret_cast<LPARAM>(&fd));
    if (r < 0) fd.error = CDERR_DIALOGFAILURE;
    // Cancelled, failed or asked not to: the current directory is as it was.
    if (r != TRUE || (ofn->Flags & OFN_NOCHANGEDIR)) {
        if (chdir(startDir.c_str()) != 0) {
            // The start directory went away meanwhile; stay where the dialog was.
        }
    }
    SetExtendedError(fd.error);
    return r == TRUE;
}

} // namespace
} // namespace vst::commdlg

using namespace vst::commdlg;

BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return RunFileDialog(ofn, false);
}
BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return RunFileDialog(ofn, true);
}

// Returns 0 when the title was copied, a negative value for a name it cannot use, and otherwise
// the size needed. For "/tmp/pic.bmp" and a size of 4 that is 8: seven characters and the NUL.
short GetFileTitle(LPCSTR file, LPSTR title, WORD size) {
    if (!file || !*file) return -1;
    std::string f = file;
    if (f.back() == '/' || HasWildcards(f)) return -1;
    std::string t = f.substr(NameOffset(f));
    if (t.empty()) return -1;
    // A null title asks for the size alone, so a caller can measure first and allocate afterwards.
    if (!title || size < t.size() + 1) return short(t.size() + 1);
    std::memcpy(title, t.c_str(), t.size() + 1);
    return 0;
}
