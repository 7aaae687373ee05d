// The packed DIB: header queries, and the conversions to and from a logical
// palette and a device-dependent bitmap.
#include "bitmap/dib.h"
#include "base/errors.h"
#include <cstddef>
#include <cstring>

// Where the fields this file reads lie in the two header forms.
#define INFO_HEADER_SIZE sizeof(BITMAPINFOHEADER) // 40
#define CORE_HEADER_SIZE sizeof(BITMAPCOREHEADER) // 12
// The size field is at offset 0 in both header forms, so it can be read before the form is known.
#define HDR_SIZE offsetof(BITMAPINFOHEADER, biSize)
#define INFO_WIDTH offsetof(BITMAPINFOHEADER, biWidth)
#define INFO_HEIGHT offsetof(BITMAPINFOHEADER, biHeight)
#define INFO_BITCOUNT offsetof(BITMAPINFOHEADER, biBitCount)
#define INFO_CLRUSED offsetof(BITMAPINFOHEADER, biClrUsed)
#define CORE_WIDTH offsetof(BITMAPCOREHEADER, bcWidth)
#define CORE_HEIGHT offsetof(BITMAPCOREHEADER, bcHeight)
#define CORE_BITCOUNT offsetof(BITMAPCOREHEADER, bcBitCount)

// Copying the bytes out lets the header sit at any alignment.
static DWORD ReadDword(const void* p, size_t nOffset) {
    DWORD dw;
    std::memcpy(&dw, (const BYTE*)p + nOffset, 4);
    return dw;
}

static WORD ReadWord(const void* p, size_t nOffset) {
    WORD w;
    std::memcpy(&w, (const BYTE*)p + nOffset, 2);
    return w;
}

BOOL DibIsInfoHeader(const void* lpbi) {
    return ReadDword(lpbi, HDR_SIZE) == INFO_HEADER_SIZE;
}

WORD DibBitCount(const void* lpbi) {
    return DibIsInfoHeader(lpbi) ? ReadWord(lpbi, INFO_BITCOUNT) : ReadWord(lpbi, CORE_BITCOUNT);
}

// A nonzero biClrUsed, cut to its low 16 bits, takes precedence over the bit depth. Depths other
// than 1, 4 and 8 give 0, meaning no colour table.
WORD DibColorCount(const void* lpbi) {
    if (DibIsInfoHeader(lpbi)) {
        DWORD dwClrUsed = ReadDword(lpbi, INFO_CLRUSED);
        if (dwClrUsed != 0) return (WORD)(dwClrUsed & 0xFFFF);
    }
    switch (DibBitCount(lpbi)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

DWORD DibColorTableSize(const void* lpbi) {
    DWORD dwCount = DibColorCount(lpbi);
    return dwCount * (DibIsInfoHeader(lpbi) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE));
}

DWORD DibTableEnd(const void* lpbi) {
    return (DibIsInfoHeader(lpbi) ? sizeof(BITMAPINFOHEADER) : sizeof(BITMAPCOREHEADER)) +
           DibColorTableSize(lpbi);
}

// Steps over the header by its own size field. An 8-bit info header with biClrUsed 0 puts the bits
// at 40 + 256 * 4 = 1064.
BYTE* DibBitsPointer(void* lpbi) {
    WORD wHeaderSize = (WORD)(ReadDword(lpbi, HDR_SIZE) & 0xFFFF);
    return (BYTE*)lpbi + wHeaderSize + DibColorTableSize(lpbi);
}

LONG DibWidth(const void* lpbi) {
    if (DibIsInfoHeader(lpbi)) return (LONG)ReadDword(lpbi, INFO_WIDTH);
    // Core sizes are sign-extended from 16 bits, so 0xFFFF reads as -1.
    return (LONG)(int16_t)ReadWord(lpbi, CORE_WIDTH);
}

LONG DibHeight(const void* lpbi) {
    if (DibIsInfoHeader(lpbi)) return (LONG)ReadDword(lpbi, INFO_HEIGHT);
    return (LONG)(int16_t)ReadWord(lpbi, CORE_HEIGHT);
}

// Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 128, so 16 bytes.
DWORD DibRowSize(DWORD dwWidth, WORD wBitCount) {
    return ((dwWidth * wBitCount + 31) & ~(DWORD)31) / 8;
}

// Rounds the depth up to 1, 4, 8 or 24, so 16 becomes 24. Fields not set stay zero: the bits are
// uncompressed and DibColorCount goes by the depth.
void DibInitInfoHeader(void* lpbi, LONG lWidth, LONG lHeight, int16_t nBitsPerPixel) {
    BITMAPINFOHEADER bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = lWidth;
    bi.biHeight = lHeight;
    bi.biPlanes = 1;
    if (nBitsPerPixel <= 1)
        bi.biBitCount = 1;
    else if (nBitsPerPixel <= 4)
        bi.biBitCount = 4;
    else if (nBitsPerPixel <= 8)
        bi.biBitCount = 8;
    else
        bi.biBitCount = 24;
    bi.biSizeImage = DibRowSize((DWORD)lWidth, bi.biBitCount) * (DWORD)lHeight;
    std::memcpy(lpbi, &bi, sizeof(bi));
}

// Returns 0 when there is no palette to make; the caller owns the palette it gets. The DIB is only
// read and is unlocked on each path that locked it.
HPALETTE DibCreatePalette(HGLOBAL hDib) {
    if (!hDib) return 0;
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    if (!lpbi) return 0;
    DWORD cbBlock = GlobalSize(hDib);
    // The size is tested against 12 first, because DibIsInfoHeader already reads the first four
    // bytes.
    if (cbBlock < 12 || (cbBlock < 40 && DibIsInfoHeader(lpbi))) {
        GlobalUnlock(hDib);
        return 0;
    }
    WORD wCount = DibColorCount(lpbi);
    BOOL fInfo = DibIsInfoHeader(lpbi);
    // A picture without a colour table is no error, so no box is shown.
    if (wCount == 0) {
        GlobalUnlock(hDib);
        return 0;
    }
    // The entries are read at their fixed offsets: a table the block does not
    // hold is no palette.
    if (DibTableEnd(lpbi) > cbBlock) {
        ErrorBox(ERR_PALETTE);
        GlobalUnlock(hDib);
        return 0;
    }
    // A LOGPALETTE needs 4 bytes plus 4 for each entry; this leaves one entry spare, 1032 bytes
    // for 256 colours.
    HGLOBAL hLogPal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ((DWORD)wCount + 2) * 4);
    if (!hLogPal) {
        ErrorBox(ERR_PALETTE);
        GlobalUnlock(hDib);
        return 0;
    }
    LOGPALETTE* lpPal = (LOGPALETTE*)GlobalLock(hLogPal);
    lpPal->palVersion = 0x300;
    lpPal->palNumEntries = wCount;
    for (WORD i = 0; i < wCount; i++) {
        const BYTE* lpEntry = fInfo ? lpbi + INFO_HEADER_SIZE + sizeof(RGBQUAD) * (DWORD)i
                                    : lpbi + CORE_HEADER_SIZE + sizeof(RGBTRIPLE) * (DWORD)i;
        // DIB entries are stored blue, green, red, the reverse of a PALETTEENTRY.
        lpPal->palPalEntry[i].peRed = lpEntry[2];
        lpPal->palPalEntry[i].peGreen = lpEntry[1];
        lpPal->palPalEntry[i].peBlue = lpEntry[0];
        lpPal->palPalEntry[i].peFlags = 0;
    }
    HPALETTE hPal = CreatePalette(lpPal);
    if (!hPal) ErrorBox(ERR_PALETTE);
    // CreatePalette has copied the entries, so the block can go.
    GlobalUnlock(hLogPal);
    GlobalFree(hLogPal);
    GlobalUnlock(hDib);
    return hPal;
}

// Leaves the DIB with the caller, who also owns the new bitmap.
HBITMAP DibToBitmap(HGLOBAL hDib, HPALETTE hPal) {
    if (!hDib) return 0;
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    if (!lpbi) return 0;
    BYTE* lpBits = DibBitsPointer(lpbi);
    HDC hdc = GetDC(0);
    if (!hdc) {
        GlobalUnlock(hDib);
        return 0;
    }
    HPALETTE hOldPal = 0;
    // The palette must be selected and realized before CreateDIBitmap, which matches the DIB's
    // colours to the DC's palette.
    if (hPal) hOldPal = SelectPalette(hdc, hPal, FALSE);
    RealizePalette(hdc);
    HBITMAP hBitmap = CreateDIBitmap(hdc, (const BITMAPINFOHEADER*)lpbi, CBM_INIT, lpBits,
                                     (const BITMAPINFO*)lpbi, DIB_RGB_COLORS);
    if (!hBitmap) ErrorBox(ERR_BITMAP);
    // Puts the old palette back before the DC is released, so that hPal is not left selected and
    // can be deleted.
    if (hPal && hOldPal) SelectPalette(hdc, hOldPal, FALSE);
    ReleaseDC(0, hdc);
    GlobalUnlock(hDib);
    return hBitmap;
}

// Returns a new block that the caller must free, or 0 on failure. hBitmap must not be selected
// into a DC, as GetDIBits requires.
HGLOBAL BitmapToDib(HBITMAP hBitmap, HPALETTE hPal) {
    if (!hBitmap) return 0;
    BITMAP bm;
    if (!GetObject(hBitmap, sizeof(BITMAP), &bm)) return 0;
    BITMAPINFOHEADER bi;
    // Depth is planes times bits per plane: 4 planes of 1 bit make a 4-bit DIB with 16 colours.
    DibInitInfoHeader(&bi, (LONG)bm.bmWidth, (LONG)bm.bmHeight,
                      (int16_t)(bm.bmPlanes * bm.bmBitsPixel));
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                               bi.biSizeImage + sizeof(BITMAPINFOHEADER) + DibColorTableSize(&bi));
    if (!hDib) return 0;
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    // The header must be in the block before DibBitsPointer, which works out the bits' position
    // from it.
    std::memcpy(lpbi, &bi, sizeof(bi));
    BYTE* lpBits = DibBitsPointer(lpbi);
    HDC hdc = GetDC(0);
    HPALETTE hOldPal = 0;
    if (hdc && hPal) {
        hOldPal = SelectPalette(hdc, hPal, FALSE);
        RealizePalette(hdc);
    }
    // Fills in the colour table as well as the bits and returns the number of lines copied; 0
    // means failure, as does a missing DC.
    int nLines = hdc ? GetDIBits(hdc, hBitmap, 0, (UINT)bm.bmHeight, lpBits, (BITMAPINFO*)lpbi,
                                 DIB_RGB_COLORS)
                     : 0;
    GlobalUnlock(hDib);
    if (nLines == 0) {
        GlobalFree(hDib);
        hDib = 0;
    }
    if (hdc) {
        if (hPal && hOldPal) SelectPalette(hdc, hOldPal, FALSE);
        ReleaseDC(0, hdc);
    }
    return hDib;
}
