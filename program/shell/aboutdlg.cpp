// The About box and the technical-support page: both close on OK or Cancel.
#include "shell/shell.h"

// Both dialog procedures hand WM_COMMAND to one shared helper, which ends the dialog with 1 for
// either button, so the result does not tell OK from Cancel; other commands return FALSE as
// unhandled.
static BOOL SimpleDialogCommand(HWND hDlg, WPARAM wId) {
    if (wId == IDOK || wId == IDCANCEL) {
        EndDialog(hDlg, 1);
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK ABOUTDLG(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: return SimpleDialogCommand(hDlg, wParam);
    }
    return FALSE;
}

BOOL CALLBACK TECHSPRT(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: return SimpleDialogCommand(hDlg, wParam);
    }
    return FALSE;
}
