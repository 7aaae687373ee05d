// The print job: File Print turns the image's print settings into a placement
// on the page, and the job draws the image's packed DIB in place, band by band
// as the driver asks (or in one pass and an end of page), with a modeless
// dialog that shows the progress and offers Cancel. Every failure sets one bit
// of the error mask, and each set bit becomes one message at the end.
#include "print/print.h"
#include "bitmap/dib.h"
#include "imagewin/imagewin.h"
#include "resources/resource.h"
#include "base/globals.h"
#include <commdlg.h>
#include <string.h>

HWND hwndAbortDlg;
int16_t fAbortPrinting;
int16_t fUseEscapes;
FARPROC lpfnAbortThunk;
FARPROC lpfnDlgThunk;

// The band information record that BANDINFO takes and gives back (12 bytes).
typedef struct tagPRBANDINFO {
    int16_t fGraphics;
    int16_t fText;
    RECT rcGraphics;
} PRBANDINFO;

// A double truncated toward zero into 16 bits, as the job's coordinates are.
static int16_t Trunc16(double v) {
    if (v > 2147483647.0) v = 2147483647.0;
    if (v < -2147483648.0) v = -2147483648.0;
    return (int16_t)(long)v;
}

void FilePrintCommand(HWND hwndOwner) {
    // One job at a time: the menu still works while a job runs.
    if (bPrintJobRunning) return;
    HWND hwndImage = GetActiveImageWindow();
    if (!hwndImage) return;
    HGLOBAL hData = (HGLOBAL)GetWindowWord(hwndImage, 0);
    if (!hData) return;
    HLOCAL hName = LocalAlloc(LMEM_ZEROINIT, PRINT_NAME_LEN);
    if (!hName) return;
    char* lpszName = LocalLock(hName);
    LPIMAGEDATA lpData = (LPIMAGEDATA)GlobalLock(hData);
    lstrcpyn(lpszName, lpData->szImageName, PRINT_NAME_LEN);
    HGLOBAL hDib = lpData->hDib;
    RECT rc;
    WORD wPlacement;
    switch (lpData->wPrintSize) {
    case PSO_FITWIDTH: wPlacement = PLACE_FITWIDTH; break;
    case PSO_FULLPAGE: wPlacement = PLACE_FULLPAGE; break;
    case PSO_SCALED:
        wPlacement = PLACE_SCALED;
        SetRect(&rc, lpData->nPrintScaleX, lpData->nPrintScaleY, 0, 0);
        break;
    default:
        wPlacement = PLACE_ASIS;
        SetRect(&rc, 0, 0, lpData->cxImage, lpData->cyImage);
        break;
    }
    if (wPlacement == PLACE_FITWIDTH || wPlacement == PLACE_FULLPAGE) SetRectEmpty(&rc);
    BOOL fBanding = lpData->fPrintBanding, fDocCalls = lpData->fPrintDocCalls;
    GlobalUnlock(hData);
    if (hDib) {
        DWORD dwMask = PrintImageJob(hDib, &rc, wPlacement, fBanding, fDocCalls, lpszName);
        if (dwMask) ReportPrintErrors(hwndOwner, dwMask);
    }
    LocalUnlock(hName);
    LocalFree(hName);
}

HDC OpenDefaultPrinter(void) {
    PRINTDLG pd;
    memset(&pd, 0, sizeof(pd));
    pd.lStructSize = 52;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlg(&pd)) return 0;
    // The printer's settings and names are not needed here.
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    return pd.hDC;
}

void ComputePageRect(HDC hdc, RECT* lprc, WORD wPlacement, WORD cx, WORD cy) {
    int nHorzRes = GetDeviceCaps(hdc, HORZRES);
    int nVertRes = GetDeviceCaps(hdc, VERTRES);
    int nLogX = GetDeviceCaps(hdc, LOGPIXELSX);
    int nLogY = GetDeviceCaps(hdc, LOGPIXELSY);
    switch (wPlacement) {
    case PLACE_FULLPAGE: SetRect(lprc, 0, 0, nHorzRes, nVertRes); break;
    case PLACE_FITWIDTH: {
        // The page width, with the image's proportions kept in inches; where the
        // height would pass what a RECT holds, the width shrinks with it.
        double w = nHorzRes, h = 0;
        if (cx && nLogX) h = (double)nLogY * nHorzRes * cy / ((double)nLogX * cx);
        if (h > 32767.0) {
            w = w * 32767.0 / h;
            h = 32767.0;
        }
        SetRect(lprc, 0, 0, (int)(w + 0.5), (int)h);
        break;
    }
    case PLACE_SCALED:
        SetRect(lprc, 0, 0, (int16_t)(cx * lprc->left), (int16_t)(cy * lprc->top));
        break;
    default: break; // PLACE_ASIS: as the caller gave it
    }
}

int IsEscapeSupported(HDC hdc, int16_t nEscape) {
    return Escape(hdc, QUERYESCSUPPORT, sizeof(nEscape), &nEscape, NULL);
}

DWORD DrawImageInBand(HDC hdc, const RECT* lprcDest, const RECT* lprcBand, BOOL fGraphics,
                      const BITMAPINFOHEADER* lpbi, const BYTE* lpBits) {
    if (!fGraphics) return 0;
    DWORD cx = (DWORD)DibWidth(lpbi), cy = (DWORD)DibHeight(lpbi);
    if (!cx || !cy) return 0; // no pixels: nothing to map
    double xScale = (double)(lprcDest->right - lprcDest->left) / cx;
    double yScale = (double)(lprcDest->bottom - lprcDest->top) / cy;
    RECT r;
    if (!IntersectRect(&r, lprcDest, lprcBand) || IsRectEmpty(&r)) return 0;
    int16_t xSrc = Trunc16((r.left - lprcDest->left) / xScale + 0.5);
    int16_t ySrc = Trunc16((r.top - lprcDest->top) / yScale + 0.5);
    int16_t xEnd = Trunc16(xSrc + (r.right - r.left) / xScale + 0.5);
    int16_t yEnd = Trunc16(ySrc + (r.bottom - r.top) / yScale + 0.5);
    DWORD dwMask = 0;
    int cxBand = r.right - r.left, cyBand = r.bottom - r.top;
    if (xEnd - xSrc == cxBand && yEnd - ySrc == cyBand) {
        if (!SetDIBitsToDevice(hdc, r.left, r.top, cxBand, cyBand, xSrc, (int)(cy - yEnd), 0,
                               (UINT)cy, lpBits, (const BITMAPINFO*)lpbi, DIB_RGB_COLORS))
            dwMask = PRERR_SETDIBITS;
    } else if (!StretchDIBits(hdc, r.left, r.top, cxBand, cyBand, xSrc, (int)(cy - yEnd),
                              xEnd - xSrc, yEnd - ySrc, lpBits, (const BITMAPINFO*)lpbi,
                              DIB_RGB_COLORS, SRCCOPY)) {
        dwMask |= PRERR_STRETCHDIBITS;
    }
    int nPercent = MulDiv(r.bottom, 100, lprcDest->bottom);
    SendMessage(hwndAbortDlg, WM_PRINTPERCENT, (WPARAM)nPercent, 0);
    return dwMask;
}

DWORD PrintAllBands(HDC hdc, const BITMAPINFOHEADER* lpbi, const BYTE* lpBits,
                    const RECT* lprcDest) {
    if (!IsEscapeSupported(hdc, NEXTBAND)) return PRERR_NOBANDING;
    BOOL fBandInfo = IsEscapeSupported(hdc, BANDINFO);
    PRBANDINFO bi;
    bi.fGraphics = 1;
    bi.fText = 1;
    bi.rcGraphics = *lprcDest;
    DWORD dwMask = 0;
    RECT rcBand;
    int16_t n;
    for (;;) {
        n = (int16_t)Escape(hdc, NEXTBAND, 0, NULL, &rcBand);
        if (n <= 0 || IsRectEmpty(&rcBand)) break;
        if (fBandInfo && !Escape(hdc, BANDINFO, sizeof(bi), &bi, &bi)) dwMask |= PRERR_BANDINFO;
        dwMask |= DrawImageInBand(hdc, lprcDest, &rcBand, bi.fGraphics, lpbi, lpBits);
    }
    if (n <= 0) dwMask |= PRERR_NEXTBAND;
    return dwMask;
}

DWORD PrintImageJob(HGLOBAL hDib, RECT* lprc, WORD wPlacement, BOOL fBanding, BOOL fDocCalls,
                    LPCSTR lpszDocName) {
    if (!hDib) return PRERR_NOIMAGE;
    fUseEscapes = fDocCalls ? FALSE : TRUE;
    BITMAPINFOHEADER* lpbi = (BITMAPINFOHEADER*)GlobalLock(hDib);
    if (!lpbi) return PRERR_NOIMAGE;
    // An image without pixels has nothing to put on paper: no printer is asked.
    if (DibWidth(lpbi) <= 0 || DibHeight(lpbi) <= 0) {
        GlobalUnlock(hDib);
        return PRERR_NOIMAGE;
    }
    BYTE* lpBits = DibBitsPointer(lpbi);
    HDC hdc = OpenDefaultPrinter();
    if (!hdc) {
        GlobalUnlock(hDib);
        return PRERR_NOPRINTER;
    }
    bPrintJobRunning = TRUE;
    SetStretchBltMode(hdc, COLORONCOLOR);
    ComputePageRect(hdc, lprc, wPlacement, (WORD)DibWidth(lpbi), (WORD)DibHeight(lpbi));
    lpfnAbortThunk = MakeProcInstance(AS_FARPROC(PRINTABORTPROC), hInst);
    lpfnDlgThunk = MakeProcInstance(AS_FARPROC(PRINTABORTDLG), hInst);
    hwndAbortDlg = CreateDialog(hInst, "PrintDLG", GetFocus(), AS_DLGPROC(lpfnDlgThunk));
    fAbortPrinting = FALSE;
    DWORD dwMask = JobSetAbortProc(hdc, lpfnAbortThunk);
    if (!dwMask) dwMask |= JobStartDoc(hdc, lpszDocName);
    if (!dwMask) {
        if (fBanding) {
            dwMask |= PrintAllBands(hdc, lpbi, lpBits, lprc);
        } else {
            RECT rcBand = *lprc;
            dwMask |= DrawImageInBand(hdc, lprc, &rcBand, TRUE, lpbi, lpBits);
            dwMask |= JobEndPage(hdc);
        }
        if (!fAbortPrinting) dwMask |= JobEndDoc(hdc);
    }
    if (hwndAbortDlg) DestroyWindow(hwndAbortDlg);
    hwndAbortDlg = 0;
    FreeProcInstance(lpfnAbortThunk);
    FreeProcInstance(lpfnDlgThunk);
    lpfnAbortThunk = lpfnDlgThunk = NULL;
    DeleteDC(hdc);
    bPrintJobRunning = FALSE;
    GlobalUnlock(hDib);
    return dwMask;
}

BOOL CALLBACK PRINTABORTPROC(HDC hdc, int nCode) {
    (void)hdc;
    if (nCode != 0) fAbortPrinting = TRUE;
    MSG msg;
    while (!fAbortPrinting && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (hwndAbortDlg && IsDialogMessage(hwndAbortDlg, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !fAbortPrinting;
}

static BOOL AbortDlgPercent(HWND hDlg, WPARAM wPercent) {
    char szText[32];
    wsprintf(szText, "%3d%% done", (int)wPercent);
    SetDlgItemText(hDlg, IDD_PRINTPERCENT, szText);
    return TRUE;
}

BOOL CALLBACK PRINTABORTDLG(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (msg) {
    case WM_INITDIALOG: SetFocus(hDlg); return TRUE;
    case WM_COMMAND: fAbortPrinting = TRUE; return TRUE;
    case WM_PRINTPERCENT: return AbortDlgPercent(hDlg, wParam);
    }
    return FALSE;
}

// One message box for one string; a beep when the string is missing.
static void ShowPrintString(HWND hwndOwner, UINT wId) {
    char szText[100];
    if (LoadString(hInst, wId, szText, sizeof(szText)))
        MessageBox(hwndOwner, szText, NULL, MB_OK);
    else
        MessageBeep(0);
}

void ReportPrintErrors(HWND hwndOwner, DWORD dwMask) {
    if (!dwMask) {
        char szText[100];
        if (LoadString(hInst, IDS_PRINTDONE, szText, sizeof(szText)))
            MessageBox(hwndOwner, szText, NULL, MB_OK);
        return;
    }
    for (UINT k = 0; dwMask; dwMask >>= 1, k++)
        if (dwMask & 1) ShowPrintString(hwndOwner, IDS_PRINTDONE + 1 + k);
}
