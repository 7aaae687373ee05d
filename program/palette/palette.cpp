// Palette utilities: the device's colour count, the system palette of
// explicit entries that fixes a grab's colours, palette entry counts, and
// palette copies with one flag value on every entry.
#include "palette/palette.h"
#include "base/errors.h"

#define PALETTE_MODULE "palette"
#define NCOLORS_ASSERT_LINE 956

// A failed check of the module's invariant: the box, then the program ends.
static void AssertionFailed(LPCSTR lpszExpression, LPCSTR lpszFile, int nLine) {
    char szText[128];
    wsprintf(szText, "Expression %s, File %s, Line %d\n", lpszExpression, lpszFile, nLine);
    MessageBox(0, szText, "ASSERTION FAILED", MB_OK | MB_ICONHAND);
    FatalExit(1);
}

int16_t DeviceColorCount(HDC hdc) {
    int16_t nColors = (int16_t)GetDeviceCaps(hdc, SIZEPALETTE);
    if (nColors == 0) nColors = (int16_t)GetDeviceCaps(hdc, NUMCOLORS);
    if (nColors == 0) AssertionFailed("nColors", PALETTE_MODULE, NCOLORS_ASSERT_LINE);
    return nColors;
}

static HGLOBAL AllocLogPalette(WORD wEntries) {
    return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                       sizeof(WORD) * 2 + (DWORD)wEntries * sizeof(PALETTEENTRY));
}

HPALETTE MakeSystemPalette(void) {
    HDC hdc = GetDC(0);
    if (!hdc) {
        ErrorBox(ERR_GETDC);
        return 0;
    }
    int16_t nColors = DeviceColorCount(hdc);
    ReleaseDC(0, hdc);
    // A display of more than 256 colours without a settable palette has no
    // system palette: the grab keeps the bitmap's own colours.
    if (nColors < 0) return 0;
    HGLOBAL hLogPal = AllocLogPalette((WORD)nColors);
    if (!hLogPal) {
        ErrorBox(ERR_PALETTE);
        return 0;
    }
    LOGPALETTE* lpPal = (LOGPALETTE*)GlobalLock(hLogPal);
    lpPal->palVersion = 0x300;
    lpPal->palNumEntries = (WORD)nColors;
    for (int16_t i = 0; i < nColors; i++) {
        lpPal->palPalEntry[i].peRed = (BYTE)(i & 0xFF);
        lpPal->palPalEntry[i].peGreen = (BYTE)((WORD)i >> 8);
        lpPal->palPalEntry[i].peBlue = 0;
        lpPal->palPalEntry[i].peFlags = PC_EXPLICIT;
    }
    HPALETTE hPal = CreatePalette(lpPal);
    GlobalUnlock(hLogPal);
    GlobalFree(hLogPal);
    return hPal;
}

WORD PaletteEntryCount(HPALETTE hPal) {
    if (!hPal) return 0;
    WORD wEntries = 0;
    if (!GetObject(hPal, sizeof(WORD), &wEntries)) return 0;
    return wEntries;
}

HPALETTE ClonePaletteWithFlags(HPALETTE hPal, BYTE bFlags) {
    WORD wEntries = PaletteEntryCount(hPal);
    if (wEntries == 0) return 0;
    HGLOBAL hLogPal = AllocLogPalette(wEntries);
    if (!hLogPal) return 0;
    LOGPALETTE* lpPal = (LOGPALETTE*)GlobalLock(hLogPal);
    lpPal->palVersion = 0x300;
    lpPal->palNumEntries = wEntries;
    GetPaletteEntries(hPal, 0, wEntries, lpPal->palPalEntry);
    for (WORD i = 0; i < wEntries; i++)
        lpPal->palPalEntry[i].peFlags = bFlags;
    HPALETTE hNew = CreatePalette(lpPal);
    GlobalUnlock(hLogPal);
    GlobalFree(hLogPal);
    return hNew;
}
