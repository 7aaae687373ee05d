// Writing bitmap files: the image's bitmap converted by GetDIBits into a packed
// DIB of the chosen form, then written behind a 14-byte file header. The file
// is written under a temporary name beside the target and put in its place
// only once every byte is on disk, so a failed save never spoils the old file.
#include "bitmap/dibfile.h"
#include "bitmap/dib.h"
#include <cstdio>
#include <cstring>

// Its sizeof includes the closing NUL, so szTemp in WriteDibFile holds the longest accepted name
// plus this suffix.
#define TEMP_SUFFIX ".$$$"

// Rounds up to the next depth in the list, with 24 as the ceiling: 5 gives 8, 16 gives 24, and 32
// comes down to 24.
static WORD SupportedDepth(WORD wBits) {
    if (wBits <= 1) return 1;
    if (wBits <= 4) return 4;
    if (wBits <= 8) return 8;
    return 24;
}

// Runs GetDIBits twice: once without a buffer to learn the image size, then again into the block
// once it has grown to fit. A wBits of 0 takes the bitmap's own depth, and a null palette means
// the stock default one. The caller owns the returned handle; 0 means failure.
HGLOBAL BitmapToDibFormat(HBITMAP hBitmap, DWORD dwFormat, WORD wBits, HPALETTE hPal) {
    if (!hBitmap) return 0;
    if (!hPal) hPal = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    BITMAP bm;
    if (!GetObject(hBitmap, sizeof(BITMAP), &bm)) return 0;
    if (wBits == 0) wBits = (WORD)(bm.bmPlanes * bm.bmBitsPixel);
    wBits = SupportedDepth(wBits);

    BITMAPINFOHEADER bi;
    std::memset(&bi, 0, sizeof(bi));
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = (LONG)bm.bmWidth;
    bi.biHeight = (LONG)bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = wBits;
    bi.biCompression = dwFormat;

    DWORD cbTable = DibColorTableSize(&bi);
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(bi) + (DWORD)cbTable);
    if (!hDib) return 0;
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    std::memcpy(lpbi, &bi, sizeof(bi));

    HDC hdc = GetDC(0);
    HPALETTE hOldPal = hdc ? SelectPalette(hdc, hPal, FALSE) : 0;
    if (hdc) RealizePalette(hdc);

    // Ask for the size the bits will take before any are made.
    if (hdc) GetDIBits(hdc, hBitmap, 0, (UINT)bi.biHeight, NULL, (BITMAPINFO*)lpbi, DIB_RGB_COLORS);
    // The sizing call may have filled in biSizeImage, so the header is copied back before the
    // block is unlocked and possibly moved.
    std::memcpy(&bi, lpbi, sizeof(bi));
    GlobalUnlock(hDib);

    // A driver may leave the size at 0. It is then worked out from the rows, with half as much
    // again for compressed forms, whose output can outgrow the plain bits: 10000 bytes become
    // 15000.
    if (bi.biSizeImage == 0) {
        bi.biSizeImage = DibRowSize((DWORD)(LONG)bm.bmWidth, wBits) * (DWORD)(LONG)bm.bmHeight;
        if (dwFormat != BI_RGB) bi.biSizeImage = (bi.biSizeImage * 3) >> 1;
    }

    int nLines = 0;
    // On failure the old block is still valid and stays in hDib, so the nLines test below frees
    // it.
    HGLOBAL hNew = GlobalReAlloc(hDib, bi.biSizeImage + cbTable + bi.biSize, 0);
    if (hNew) {
        hDib = hNew;
        lpbi = (BYTE*)GlobalLock(hDib);
        if (hdc)
            nLines = GetDIBits(hdc, hBitmap, 0, (UINT)bi.biHeight, DibBitsPointer(lpbi),
                               (BITMAPINFO*)lpbi, DIB_RGB_COLORS);
        GlobalUnlock(hDib);
    }
    if (nLines == 0) {
        GlobalFree(hDib);
        hDib = 0;
    }
    if (hdc) {
        if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
        ReleaseDC(0, hdc);
    }
    return hDib;
}

// A core header has no compression or image size field, so dwFormat is ignored and the size is
// always computed here.
HGLOBAL BitmapToCoreDib(HBITMAP hBitmap, DWORD dwFormat, WORD wBits, HPALETTE hPal) {
    (void)dwFormat;
    if (!hBitmap) return 0;
    if (!hPal) hPal = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    BITMAP bm;
    if (!GetObject(hBitmap, sizeof(BITMAP), &bm)) return 0;
    if (wBits == 0) wBits = (WORD)(bm.bmPlanes * bm.bmBitsPixel);

    BITMAPCOREHEADER bc;
    bc.bcSize = sizeof(BITMAPCOREHEADER);
    bc.bcWidth = (WORD)bm.bmWidth;
    bc.bcHeight = (WORD)bm.bmHeight;
    bc.bcPlanes = 1;
    bc.bcBitCount = wBits;

    DWORD cbImage = DibRowSize((DWORD)(LONG)bm.bmWidth, wBits) * (DWORD)(LONG)bm.bmHeight;
    DWORD cbTable = DibColorTableSize(&bc);
    DWORD cbBlock = cbImage + cbTable + sizeof(bc);

    HDC hdc = GetDC(0);
    if (!hdc) return 0;
    HPALETTE hOldPal = SelectPalette(hdc, hPal, FALSE);
    RealizePalette(hdc);

    // A failed allocation skips the block but still falls through to the palette and DC cleanup.
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cbBlock);
    if (hDib) {
        BYTE* lpbc = (BYTE*)GlobalLock(hDib);
        std::memcpy(lpbc, &bc, sizeof(bc));
        int nLines = GetDIBits(hdc, hBitmap, 0, (UINT)(int16_t)bc.bcHeight,
                               lpbc + sizeof(bc) + cbTable, (BITMAPINFO*)lpbc, DIB_RGB_COLORS);
        GlobalUnlock(hDib);
        if (nLines == 0) {
            GlobalFree(hDib);
            hDib = 0;
        }
    }
    if (hOldPal) SelectPalette(hdc, hOldPal, FALSE);
    ReleaseDC(0, hdc);
    return hDib;
}

// Returns dwCount on success and 0 on a short write. The loop stops at MAX_FILE_PIECE or less, so
// the last write below carries the remainder.
DWORD WriteHuge(HFILE hFile, const void* lpSrc, DWORD dwCount) {
    const BYTE* lpb = (const BYTE*)lpSrc;
    DWORD dwLeft = dwCount;
    while (dwLeft > MAX_FILE_PIECE) {
        if (_lwrite(hFile, lpb, MAX_FILE_PIECE) != MAX_FILE_PIECE) return 0;
        lpb += MAX_FILE_PIECE;
        dwLeft -= MAX_FILE_PIECE;
    }
    if (_lwrite(hFile, lpb, (UINT)dwLeft) != (UINT)dwLeft) return 0;
    return dwCount;
}

// Writes the file header and the block to an open file; 1 when every byte went.
static int WriteDibToFile(HFILE hFile, HGLOBAL hDib) {
    DWORD cbBlock = GlobalSize(hDib);
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    if (!lpbi) return 0;
    BITMAPFILEHEADER bf;
    DWORD dwHeaderSize;
    std::memcpy(&dwHeaderSize, lpbi, 4);
    bf.bfType = BFT_BITMAP;
    bf.bfSize = cbBlock + sizeof(bf);
    bf.bfReserved1 = 0;
    bf.bfReserved2 = 0;
    // Both header kinds begin with their own size. With a 40-byte header and 256 four-byte colours
    // the bits start at 40 + 1024 + 14 = 1078.
    bf.bfOffBits = dwHeaderSize + DibColorTableSize(lpbi) + sizeof(bf);
    int fOk = _lwrite(hFile, &bf, sizeof(bf)) == sizeof(bf) && WriteHuge(hFile, lpbi, cbBlock) != 0;
    GlobalUnlock(hDib);
    return fOk;
}

// Returns 1 on success and 0 on failure. The block stays the caller's in both cases.
int WriteDibFile(LPCSTR lpszFile, HGLOBAL hDib) {
    if (!hDib) return 0;
    char szTemp[_MAX_PATH + sizeof(TEMP_SUFFIX)];
    if (!lpszFile || !*lpszFile || lstrlen(lpszFile) >= _MAX_PATH) return 0;
    lstrcpy(szTemp, lpszFile);
    lstrcat(szTemp, TEMP_SUFFIX);

    OFSTRUCT of;
    HFILE hFile = OpenFile(szTemp, &of, OF_CREATE | OF_READWRITE);
    if (hFile == HFILE_ERROR) return 0;
    int fOk = WriteDibToFile(hFile, hDib);
    // Closing can report a write error that came late, so it counts as a failed save and the
    // target is left alone.
    if (_lclose(hFile) == HFILE_ERROR) fOk = 0;
    if (fOk && std::rename(szTemp, lpszFile) != 0) fOk = 0;
    if (!fOk) std::remove(szTemp);
    return fOk;
}
