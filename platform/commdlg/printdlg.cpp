// PrintDlg: the default printer (WIN.INI's [windows] device= line, else the
// printer room's default); with PD_RETURNDEFAULT no dialog is shown, otherwise a
// small dialog names the printer and asks to go on; PD_RETURNDC makes the
// printer's DC. The DEVMODE and DEVNAMES blocks describe the printer and belong
// to the caller. CommDlgExtendedError.
#include "commdlg.h"
#include "commdlg/commdlg_internal.h"
#include "printer/printer.h"
#include "user/dialogs/dialog_internal.h"
#include <cstring>
#include <string>

namespace vst::commdlg {
namespace {

// Carries one print request from the default printer to the filled structure: an optional modal
// box, then a device or information context, then two global memory blocks. The context has to be
// open before the blocks are built, because MakeDevMode measures resolution and paper through it.
// g_error is the only state kept between calls. PrintDlg clears it on entry and sets it on each
// failure, while a cancelled dialog leaves it 0, which is how a caller tells Cancel from an error.
DWORD g_error = 0;

using Printer = vst::printer::PrinterName;

// DEVNAMES followed by the three names.
HGLOBAL MakeDevNames(const Printer& p) {
    // The 3 is one terminating NUL per name. Names of 3, 5 and 4 characters need 15 bytes after
    // the structure and start 0, 4 and 10 bytes into that area.
    size_t size = sizeof(DEVNAMES) + p.driver.size() + p.device.size() + p.port.size() + 3;
    HGLOBAL h = GlobalAlloc(GHND, DWORD(size));
    char* base = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
    if (!base) {
        if (h) GlobalFree(h);
        return 0;
    }
    // Filled on the stack while the names are laid down behind it, then copied to the front of the
    // block once all three offsets are known.
    DEVNAMES dn{};
    size_t at = sizeof(DEVNAMES);
    auto put = [&](const std::string& s, WORD& offset) {
        offset = WORD(at);
        std::memcpy(base + at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
    };
    put(p.driver, dn.wDriverOffset);
    put(p.device, dn.wDeviceOffset);
    put(p.port, dn.wOutputOffset);
    dn.wDefault = DN_DEFAULTPRN;
    std::memcpy(base, &dn, sizeof dn);
    GlobalUnlock(h);
    return h;
}

// The printer's settings; the paper comes from its driver (hdc may be an IC).
HGLOBAL MakeDevMode(const Printer& p, HDC hdc) {
    // GHND zeroes the block, so any field not set below reads as 0, including the paper size when
    // the driver gives none.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODE));
    DEVMODE* dm = h ? static_cast<DEVMODE*>(GlobalLock(h)) : nullptr;
    if (!dm) {
        if (h) GlobalFree(h);
        return 0;
    }
    lstrcpyn(dm->dmDeviceName, p.device.c_str(), CCHDEVICENAME);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmDriverVersion = UINT(GetDeviceCaps(hdc, DRIVERVERSION));
    dm->dmSize = sizeof(DEVMODE);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                   DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    POINT paper{0, 0};
    int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
    // Dots become tenths of a millimetre, 254 to the inch. At 300 dpi, 2550 x 3300 dots give 2159
    // x 2794, which is Letter below. The dpi test also guards the division.
    if (Escape(hdc, GETPHYSPAGESIZE, 0, nullptr, &paper) > 0 && dpi > 0) {
        dm->dmPaperWidth = int16_t(paper.x * 254L / dpi);
        dm->dmPaperLength = int16_t(paper.y * 254L / dpi);
    }
    // The match is exact on both sides; any other size, 0 x 0 included, becomes DMPAPER_USER.
    dm->dmPaperSize = dm->dmPaperWidth == 2159 && dm->dmPaperLength == 2794   ? DMPAPER_LETTER
                      : dm->dmPaperWidth == 2100 && dm->dmPaperLength == 2970 ? DMPAPER_A4
                                                                              : DMPAPER_USER;
    dm->dmCopies = 1;
    dm->dmPrintQuality = int16_t(dpi);
    dm->dmYResolution = int16_t(dpi);
    dm->dmColor = DMCOLOR_COLOR;
    GlobalUnlock(h);
    return h;
}

BOOL CALLBACK PrintProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Points at PrintDlg's local printer, which outlives the modal run; it is read here and
        // not kept.
        auto* p = reinterpret_cast<const Printer*>(lParam);
        std::string text = "Printer: " + p->device + (p->port.empty() ? "" : " on " + p->port);
        SetDlgItemText(dlg, 100, text.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            // Ends with 1 for OK and 0 for Cancel, the result PrintDlg compares with TRUE.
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
    // Item 100 starts empty and gets its text in WM_INITDIALOG. SS_NOPREFIX keeps an ampersand in
    // a printer name from turning into an underline.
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
    Printer p = vst::printer::DefaultPrinter();
    if (p.device.empty()) {
        SetExtendedError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    if (!(pd->Flags & PD_RETURNDEFAULT)) {
        int r = vst::user::RunModal(pd->hInstance, PrintTemplate(), pd->hwndOwner, PrintProc,
                                    reinterpret_cast<LPARAM>(&p));
        // A negative result means the dialog could not run, unlike Cancel, which returns FALSE
        // with no error set.
        if (r < 0) {
            SetExtendedError(CDERR_DIALOGFAILURE);
            return FALSE;
        }
        if (r != TRUE) return FALSE;
    }
    // Cleared before the context is opened, so a later failure leaves no stale handle here. If
    // both PD_RETURNDC and PD_RETURNIC are set, the caller gets a full DC.
    pd->hDC = 0;
    // An information context says whether the printer is there and what paper it has.
    HDC hdc = (pd->Flags & PD_RETURNDC)
                  ? CreateDC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), nullptr)
                  : CreateIC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), nullptr);
    if (!hdc) {
        SetExtendedError(PDERR_CREATEICFAILURE);
        return FALSE;
    }
    // Both blocks are tried before either is checked, so the failure path frees whichever exists
    // and the context too; pd's block handles are written only when both succeeded.
    HGLOBAL hDevMode = MakeDevMode(p, hdc), hDevNames = MakeDevNames(p);
    if (!hDevMode || !hDevNames) {
        if (hDevMode) GlobalFree(hDevMode);
        if (hDevNames) GlobalFree(hDevNames);
        DeleteDC(hdc);
        SetExtendedError(CDERR_MEMALLOCFAILURE);
        return FALSE;
    }
    pd->hDevMode = hDevMode;
    pd->hDevNames = hDevNames;
    // From here the caller owns a returned context; otherwise it has served its purpose and is
    // deleted.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC))
        pd->hDC = hdc;
    else
        DeleteDC(hdc);
    return TRUE;
}
