// Every dialog of the program, as it opens, holds each control's text: a push
// button's inside its bevel, a radio button's beside its box, a static's
// (wrapped where it wraps) inside the static, a frame's caption in its top
// edge, and each entry of a drop-down list in the list's field. The help
// window's button row and its Search dialog are measured the same way.
#include "program_kit.h"
#include "user/help/winhelp_internal.h"
#include <unistd.h>

using vst::test::Scenario;

namespace {

// The text as drawn: "&x" shows as "x", "&&" as "&".
std::string Shown(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        out += s[i];
    }
    return out;
}

std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassName(h, buf, sizeof buf);
    return buf;
}

std::string TextOf(HWND h) {
    char buf[512] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
}

// Measures in the control's own font.
class Measure {
  public:
    explicit Measure(HWND ctl) : ctl_(ctl), hdc_(GetDC(ctl)) {
        HFONT font = HFONT(SendMessage(ctl, WM_GETFONT, 0, 0));
        old_ = SelectObject(hdc_, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
    }
    ~Measure() {
        SelectObject(hdc_, old_);
        ReleaseDC(ctl_, hdc_);
    }
    int width(const std::string& s) const {
        return LOWORD(GetTextExtent(hdc_, s.c_str(), int(s.size())));
    }
    int wrappedHeight(const std::string& s, int w) const {
        RECT r{0, 0, int16_t(w), 0};
        DrawText(hdc_, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return r.bottom - r.top;
    }
    int widestWord(const std::string& s) const {
        int most = 0;
        size_t i = 0;
        while (i < s.size()) {
            size_t j = s.find(' ', i);
            if (j == std::string::npos) j = s.size();
            most = std::max(most, width(s.substr(i, j - i)));
            i = j + 1;
        }
        return most;
    }

  private:
    HWND ctl_;
    HDC hdc_;
    HGDIOBJ old_;
};

// What does not fit, one line per control ("dialog: class "text" needs N, has M").
std::vector<std::string> Clipped(HWND dlg) {
    std::vector<std::string> out;
    std::string title = TextOf(dlg);
    auto report = [&](const std::string& cls, const std::string& text, int need, int room) {
        if (need > room)
            out.push_back(title + ": " + cls + " \"" + text + "\" needs " + std::to_string(need) +
                          ", has " + std::to_string(room));
    };
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c)) continue;
        std::string cls = ClassOf(c);
        DWORD style = DWORD(GetWindowLong(c, GWL_STYLE));
        RECT rc;
        GetClientRect(c, &rc);
        int w = rc.right, h = rc.bottom;
        Measure m(c);
        if (!lstrcmpi(cls.c_str(), "ComboBox")) {
            int room = w - GetSystemMetrics(SM_CXVSCROLL) - 5; // the field inside its frame
            int n = int(SendMessage(c, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char item[256] = {};
                SendMessage(c, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
                report(cls, item, m.width(item), room);
            }
            continue;
        }
        std::string text = TextOf(c);
        if (text.empty() || text == " ") continue;
        bool button = !lstrcmpi(cls.c_str(), "Button") || cls == "CPRadioButton";
        if (button) {
            std::string s = Shown(text);
            UINT type = style & 0x0F;
            if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
                report(cls, s, m.width(s), w - 6); // inside the bevel and the frame
            else if (type == BS_GROUPBOX)
                report(cls, s, m.width(s), w - 16);
            else
                report(cls, s, m.width(s), w - 17); // beside the box
        } else if (!lstrcmpi(cls.c_str(), "Static") || cls == "CPStatic") {
            std::string s = (style & SS_NOPREFIX) ? text : Shown(text);
            UINT type = style & 0x0F;
            if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
                report(cls, s, m.widestWord(s), w);
                report(cls + " (wrapped)", s, m.wrappedHeight(s, w), h);
            } else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
                report(cls, s, m.width(s), w);
            }
        } else if (cls == "CPCanvas") {
            std::string s = Shown(text);
            report(cls, s, m.width(s), w - 16); // a caption in the top edge
        }
    }
    return out;
}

class DialogTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        kit::WriteBytes(dir_ / "a.bmp", kit::MakeBmp(40, 30, 8, kit::Grays(256), kit::Pattern));
    }
    HWND Command(Scenario& sc, UINT id) {
        PostMessage(kit::Frame(sc), WM_COMMAND, id, 0);
        sc.runUntilIdle();
        return sc.activeDialog();
    }
    void Expect(HWND dlg, const char* what) {
        ASSERT_NE(dlg, 0) << what << " did not open";
        for (const std::string& line : Clipped(dlg))
            ADD_FAILURE() << line;
    }
    kit::TempDir dir_;
};

TEST_F(DialogTexts, EveryControlHoldsItsText) {
    kit::Session sc;
    sc.start(WinMain, "a.bmp");
    ShowWindow(kit::Frame(sc), SW_SHOWNORMAL);
    sc.runUntilIdle();

    HWND about = Command(sc, IDM_ABOUT);
    Expect(about, "About");
    sc.pressDialogButton(about, IDOK);

    HWND support = Command(sc, IDM_TECHSUPPORT);
    Expect(support, "Tech Support");
    sc.pressDialogButton(support, IDOK);

    HWND open = Command(sc, IDM_OPEN);
    Expect(open, "Open");
    SendDlgItemMessage(open, IDC_FD_FILES, LB_SETCURSEL, 0, 0);
    SetDlgItemText(open, IDC_FD_NAME, "a.bmp");
    sc.pressDialogButton(open, IDC_IMAGEINFO);
    HWND info = sc.activeDialog();
    ASSERT_NE(info, open);
    Expect(info, "Image Info");
    sc.pressDialogButton(info, IDOK);
    sc.pressDialogButton(open, IDCANCEL);

    HWND save = Command(sc, IDM_SAVE);
    ASSERT_NE(save, 0);
    sc.pressDialogButton(save, IDC_OPTIONS);
    Expect(save, "Save As with its options");
    sc.pressDialogButton(save, IDCANCEL);

    // Help Index: the help window's button row, and its Search dialog.
    vst::user::WinHelpLog* logged = vst::user::SetWinHelpLog(nullptr);
    PostMessage(kit::Frame(sc), WM_COMMAND, IDM_HELPINDEX, 0);
    sc.runUntilIdle();
    HWND help = vst::user::HelpWindow();
    Expect(help, "Help");
    if (help) {
        sc.clickWindow(GetDlgItem(help, vst::user::kHelpSearch));
        HWND search = sc.activeDialog();
        Expect(search, "Search");
        if (search) sc.pressDialogButton(search, IDCANCEL);
        DestroyWindow(help);
    }
    vst::user::SetWinHelpLog(logged);
}

} // namespace
