// PrintDlg: the default printer from WIN.INI's [windows] device= line; with
// PD_RETURNDEFAULT no dialog is shown, otherwise a small dialog names the printer
// and asks to go on; PD_RETURNDC makes the printer's DC. CommDlgExtendedError.
#include "commdlg.h"
#include "commdlg/commdlg_internal.h"
#include "user/dialog_internal.h"
#include <string>

namespace vst::commdlg {
namespace {

DWORD g_error = 0;

struct Printer {
    std::string device, driver, port;
};

bool DefaultPrinter(Printer& p) {
    char buf[256];
    GetProfileString("windows", "device", "", buf, sizeof buf);
    std::string line = buf;
    size_t a = line.find(','), b = a == std::string::npos ? a : line.find(',', a + 1);
    if (line.empty() || a == std::string::npos) return false;
    auto trim = [](std::string s) {
        size_t x = s.find_first_not_of(' '), y = s.find_last_not_of(' ');
        return x == std::string::npos ? std::string() : s.substr(x, y - x + 1);
    };
    p.device = trim(line.substr(0, a));
    p.driver = trim(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    p.port = b == std::string::npos ? std::string() : trim(line.substr(b + 1));
    return !p.device.empty() && !p.driver.empty();
}

BOOL CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* p = reinterpret_cast<const Printer*>(lParam);
        std::string text = "Printer: " + p->device + (p->port.empty() ? "" : " on " + p->port);
        SetDlgItemText(dlg, 100, text.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(dlg, wParam == IDOK);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

vst::user::DialogTemplate PrintTemplate() {
    using vst::user::DialogItem;
    vst::user::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 40;
    t.y = 30;
    t.cx = 200;
    t.cy = 60;
    t.caption = "Print";
    t.pointSize = 8;
    t.faceName = "Helv";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    t.items.push_back(
        DialogItem{8, 8, 184, 20, 100, child | SS_LEFT | SS_NOPREFIX, "static", "", {}});
    t.items.push_back(DialogItem{
        40, 38, 50, 14, IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, "button", "OK", {}});
    t.items.push_back(DialogItem{
        110, 38, 50, 14, IDCANCEL, child | BS_PUSHBUTTON | WS_TABSTOP, "button", "Cancel", {}});
    return t;
}

} // namespace

void SetExtendedError(DWORD code) {
    g_error = code;
}

} // namespace vst::commdlg

using namespace vst::commdlg;

DWORD CommDlgExtendedError(void) {
    return g_error;
}

BOOL PrintDlg(PRINTDLG* pd) {
    SetExtendedError(0);
    if (!pd) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    Printer p;
    if (!DefaultPrinter(p)) {
        SetExtendedError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    if (!(pd->Flags & PD_RETURNDEFAULT)) {
        int r = vst::user::RunModal(pd->hInstance, PrintTemplate(), pd->hwndOwner, PrintProc,
                                    reinterpret_cast<LPARAM>(&p));
        if (r < 0) {
            SetExtendedError(CDERR_DIALOGFAILURE);
            return FALSE;
        }
        if (r != TRUE) return FALSE;
    }
    pd->hDC = 0;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        HDC hdc = CreateDC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), nullptr);
        if (!hdc) {
            SetExtendedError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
        pd->hDC = hdc;
    }
    return TRUE;
}
