// Reading bitmap files: the file after its 14-byte header becomes one packed
// DIB, as it stands but for bits that bfOffBits places after a gap (or inside
// a short core-header table), which move to follow the table; and the short
// description that Image Info shows. Only what the header describes is read:
// the header, its colour table and the bits of its picture; a gap before the
// bits is skipped and whatever follows them is left in the file.
#include "bitmap/dibfile.h"
#include "bitmap/dib.h"
#include "resources/resource.h"
#include "base/globals.h"
#include "base/errors.h"
#include <cstring>

int ReadHuge(HFILE hFile, void* lpDest, DWORD dwCount) {
    BYTE* lpb = (BYTE*)lpDest;
    while (dwCount > 0) {
        UINT cbPiece = (UINT)(dwCount < MAX_FILE_PIECE ? dwCount : MAX_FILE_PIECE);
        if (_lread(hFile, lpb, cbPiece) != cbPiece) return 0;
        lpb += cbPiece;
        dwCount -= cbPiece;
    }
    return 1;
}

// The header and colour table must lie inside the block, both where the bits
// begin after them (the header's own size field) and where DibCreatePalette
// reads the table (at byte 40 or 12); the bits are the platform's to check
// against the block's size when it decodes them.
static BOOL DibHeaderFits(const BYTE* lpbi, DWORD cbBlock) {
    if (cbBlock < 12) return FALSE;
    if (DibIsInfoHeader(lpbi) && cbBlock < 40) return FALSE;
    DWORD dwHeaderSize;
    std::memcpy(&dwHeaderSize, lpbi, 4);
    DWORD cbBitsAt = (dwHeaderSize & 0xFFFF) + DibColorTableSize(lpbi);
    return cbBlock >= cbBitsAt && cbBlock >= DibTableEnd(lpbi);
}

// Puts the bits right after the colour table where the file placed them
// elsewhere: a gap before bfOffBits is dropped, and a core header's table cut
// short by the bits is filled out with black entries. Files without either are
// left as they stand. The block's handle, or 0 when it could not grow.
static HGLOBAL PlaceDibBits(HGLOBAL hDib, DWORD cbDib, DWORD dwOffBits) {
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    DWORD dwHeaderSize;
    std::memcpy(&dwHeaderSize, lpbi, 4);
    DWORD cbBitsAt = (dwHeaderSize & 0xFFFF) + DibColorTableSize(lpbi);
    GlobalUnlock(hDib);
    if (dwOffBits < sizeof(BITMAPFILEHEADER)) return hDib;
    DWORD cbFileBitsAt = dwOffBits - sizeof(BITMAPFILEHEADER);
    if (cbFileBitsAt > cbBitsAt && cbFileBitsAt <= cbDib) {
        lpbi = (BYTE*)GlobalLock(hDib);
        std::memmove(lpbi + cbBitsAt, lpbi + cbFileBitsAt, cbDib - cbFileBitsAt);
        GlobalUnlock(hDib);
        HGLOBAL hNew = GlobalReAlloc(hDib, cbDib - (cbFileBitsAt - cbBitsAt), 0);
        return hNew ? hNew : hDib;
    }
    // A core table holds at most 256 entries of 3 bytes.
    if (dwHeaderSize == sizeof(BITMAPCOREHEADER) && cbFileBitsAt >= dwHeaderSize &&
        cbFileBitsAt < cbBitsAt && cbFileBitsAt <= cbDib) {
        DWORD cbMissing = cbBitsAt - cbFileBitsAt;
        HGLOBAL hNew = GlobalReAlloc(hDib, cbDib + cbMissing, 0);
        if (!hNew) return 0;
        lpbi = (BYTE*)GlobalLock(hNew);
        std::memmove(lpbi + cbBitsAt, lpbi + cbFileBitsAt, cbDib - cbFileBitsAt);
        DWORD cbWhole = (cbFileBitsAt - dwHeaderSize) / sizeof(RGBTRIPLE) * sizeof(RGBTRIPLE);
        std::memset(lpbi + dwHeaderSize + cbWhole, 0, cbBitsAt - dwHeaderSize - cbWhole);
        GlobalUnlock(hNew);
        return hNew;
    }
    return hDib;
}

// The most bytes of bits the header describes: whole rows of uncompressed
// pixels, and for an RLE stream the most a picture of its size can take (four
// bytes a pixel, a line end a row and the bitmap's end). A header of 40 bytes
// or more is read at the info header's places, a shorter one at the core's.
static DWORD DibBitsBound(const BYTE* lpHeader, DWORD dwHeaderSize) {
    long long llWidth, llHeight;
    WORD wBits;
    DWORD dwCompression = BI_RGB, dwSizeImage = 0;
    if (dwHeaderSize >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, lpHeader, sizeof(bi));
        llWidth = bi.biWidth;
        llHeight = bi.biHeight;
        wBits = bi.biBitCount;
        dwCompression = bi.biCompression;
        dwSizeImage = bi.biSizeImage;
    } else {
        BITMAPCOREHEADER bc;
        std::memcpy(&bc, lpHeader, sizeof(bc));
        llWidth = (int16_t)bc.bcWidth;
        llHeight = (int16_t)bc.bcHeight;
        wBits = bc.bcBitCount;
    }
    unsigned long long cx = (unsigned long long)(llWidth < 0 ? -llWidth : llWidth);
    unsigned long long cy = (unsigned long long)(llHeight < 0 ? -llHeight : llHeight);
    unsigned long long cb;
    if (dwCompression == BI_RLE8 || dwCompression == BI_RLE4)
        cb = 4 * cx * cy + 2 * cy + 2;
    else
        cb = (cx * wBits + 31) / 32 * 4 * cy;
    if (dwCompression > BI_RLE4 && dwSizeImage > cb) cb = dwSizeImage;
    return cb > 0xFFFFFFFFull ? 0xFFFFFFFF : (DWORD)cb;
}

HGLOBAL ReadDibFile(HFILE hFile) {
    LONG lLength = _filelength(hFile);
    BITMAPFILEHEADER bf;
    if (_lread(hFile, &bf, sizeof(bf)) != sizeof(bf) || bf.bfType != BFT_BITMAP) {
        ErrorBox(ERR_NOTBITMAP);
        return 0;
    }
    DWORD cbRest = lLength > (LONG)sizeof(bf) ? (DWORD)(lLength - (LONG)sizeof(bf)) : 0;
    if (cbRest < sizeof(BITMAPCOREHEADER)) {
        ErrorBox(ERR_NOTBITMAP);
        return 0;
    }
    // The header first (an info header's worth, zeros past the file's end).
    BYTE rgHeader[sizeof(BITMAPINFOHEADER)];
    std::memset(rgHeader, 0, sizeof(rgHeader));
    UINT cbProbe = (UINT)(cbRest < sizeof(rgHeader) ? cbRest : sizeof(rgHeader));
    if (_lread(hFile, rgHeader, cbProbe) != cbProbe) {
        ErrorBox(ERR_READFILE);
        return 0;
    }
    if (DibIsInfoHeader(rgHeader) && cbRest < sizeof(BITMAPINFOHEADER)) {
        ErrorBox(ERR_NOTBITMAP);
        return 0;
    }
    DWORD dwHeaderSize;
    std::memcpy(&dwHeaderSize, rgHeader, 4);
    DWORD cbBitsAt = (dwHeaderSize & 0xFFFF) + DibColorTableSize(rgHeader);
    DWORD cbBits = DibBitsBound(rgHeader, dwHeaderSize);
    DWORD cbTableEnd = DibTableEnd(rgHeader);
    DWORD cbPrefix = cbBitsAt > cbTableEnd ? cbBitsAt : cbTableEnd;
    // Where the bits lie in the file: after a gap (skipped), inside a short
    // core table, or right after the table.
    DWORD cbFileBitsAt = bf.bfOffBits >= sizeof(bf) ? bf.bfOffBits - sizeof(bf) : cbBitsAt;
    BOOL fGap = cbFileBitsAt > cbBitsAt && cbFileBitsAt <= cbRest;
    BOOL fShortTable = dwHeaderSize == sizeof(BITMAPCOREHEADER) && cbFileBitsAt >= dwHeaderSize &&
                       cbFileBitsAt < cbBitsAt && cbFileBitsAt <= cbRest;
    DWORD cbFrom = fGap || fShortTable ? cbFileBitsAt : cbBitsAt;
    if (fGap) cbPrefix = cbBitsAt;
    if (cbPrefix > cbRest) cbPrefix = cbRest;
    DWORD cbTail = cbFrom < cbRest ? cbRest - cbFrom : 0;
    if (cbBits < cbTail) cbTail = cbBits;
    // The bytes read in one piece: up to the bits' end (within the file), or
    // only the prefix when a gap comes before them.
    DWORD cbDib = fGap ? cbPrefix + cbTail : cbFrom + cbTail;
    if (cbDib > cbRest) cbDib = cbRest;
    if (cbDib < cbPrefix) cbDib = cbPrefix;
    if (cbDib < sizeof(BITMAPCOREHEADER)) {
        // Bits placed past a header that holds nothing leave no header.
        ErrorBox(ERR_NOTBITMAP);
        return 0;
    }
    HGLOBAL hDib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cbDib);
    if (!hDib) {
        ErrorBox(ERR_NOMEMORY);
        return 0;
    }
    BYTE* lpbi = (BYTE*)GlobalLock(hDib);
    std::memcpy(lpbi, rgHeader, cbProbe < cbDib ? cbProbe : cbDib);
    DWORD cbFirst = fGap ? cbPrefix : cbDib;
    BOOL fRead = cbFirst <= cbProbe || ReadHuge(hFile, lpbi + cbProbe, cbFirst - cbProbe);
    if (fRead && fGap)
        fRead = _llseek(hFile, (LONG)(sizeof(bf) + cbFileBitsAt), 0) >= 0 &&
                ReadHuge(hFile, lpbi + cbPrefix, cbTail);
    GlobalUnlock(hDib);
    if (!fRead) {
        GlobalFree(hDib);
        ErrorBox(ERR_READFILE);
        return 0;
    }
    // The gap's bits are in place already; a short core table's move up.
    HGLOBAL hPlaced = fGap ? hDib : PlaceDibBits(hDib, cbDib, bf.bfOffBits);
    if (!hPlaced) {
        GlobalFree(hDib);
        ErrorBox(ERR_NOMEMORY);
        return 0;
    }
    hDib = hPlaced;
    lpbi = (BYTE*)GlobalLock(hDib);
    BOOL fFits = DibHeaderFits(lpbi, GlobalSize(hDib));
    GlobalUnlock(hDib);
    if (!fFits) {
        GlobalFree(hDib);
        ErrorBox(ERR_NOTBITMAP);
        return 0;
    }
    return hDib;
}

HGLOBAL LoadDibFile(void) {
    SetCursor(LoadCursor(0, IDC_WAIT));
    OFSTRUCT of;
    HFILE hFile = OpenFile(szFileName, &of, OF_READ);
    if (hFile == HFILE_ERROR) {
        ErrorBox(ERR_FILENOTFOUND);
        SetCursor(LoadCursor(0, IDC_ARROW));
        return 0;
    }
    HGLOBAL hDib = ReadDibFile(hFile);
    _lclose(hFile);
    SetCursor(LoadCursor(0, IDC_ARROW));
    return hDib;
}

static DWORD PowerOfTwo(WORD wBits) {
    WORD wShift = wBits & 0xFF;
    return wShift >= 32 ? 0 : (DWORD)1 << wShift;
}

static BOOL ReadExactly(HFILE hFile, void* lpBuf, UINT cb) {
    return _lread(hFile, lpBuf, cb) == cb;
}

int GetBitmapFileInfo(LPCSTR lpszFile, IMAGEINFO* lpInfo) {
    if (!lpszFile || !*lpszFile) return 0;
    lstrcpyn(lpInfo->szFile, lpszFile, sizeof(lpInfo->szFile));
    OFSTRUCT of;
    HFILE hFile = OpenFile(lpszFile, &of, OF_READ | OF_SHARE_DENY_WRITE);
    if (hFile == HFILE_ERROR) return 0;
    BITMAPFILEHEADER bf;
    if (!ReadExactly(hFile, &bf, sizeof(bf)) || bf.bfType != BFT_BITMAP) {
        ErrorBox(ERR_NOTBITMAP);
        _lclose(hFile);
        return 0;
    }
    LONG lPos = _llseek(hFile, 0, 1);
    DWORD dwHeaderSize = 0;
    if (lPos < 0 || !ReadExactly(hFile, &dwHeaderSize, 4)) {
        _lclose(hFile);
        return 0;
    }
    _llseek(hFile, lPos, 0);
    if (dwHeaderSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER bc;
        if (!ReadExactly(hFile, &bc, sizeof(bc))) {
            _lclose(hFile);
            return 0;
        }
        LoadString(hInst, IDS_OS2BITMAP, lpInfo->szFileKind, sizeof(lpInfo->szFileKind));
        lpInfo->dwWidth = (DWORD)(LONG)(int16_t)bc.bcWidth;
        lpInfo->dwHeight = (DWORD)(LONG)(int16_t)bc.bcHeight;
        lpInfo->dwColors = PowerOfTwo(bc.bcBitCount);
        lpInfo->szCompression[0] = 0;
    } else if (dwHeaderSize == sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER bi;
        if (!ReadExactly(hFile, &bi, sizeof(bi))) {
            _lclose(hFile);
            return 0;
        }
        LoadString(hInst, IDS_WINBITMAP, lpInfo->szFileKind, sizeof(lpInfo->szFileKind));
        lpInfo->dwWidth = (DWORD)bi.biWidth;
        lpInfo->dwHeight = (DWORD)bi.biHeight;
        lpInfo->dwColors = PowerOfTwo(bi.biBitCount);
        lpInfo->szCompression[0] = 0;
        char szName[20];
        UINT idName = 0;
        if (bi.biCompression == BI_RGB) idName = IDS_RGB;
        if (bi.biCompression == BI_RLE8) idName = IDS_RLE8;
        if (bi.biCompression == BI_RLE4) idName = IDS_RLE4;
        if (idName && LoadString(hInst, idName, szName, sizeof(szName)))
            lstrcpyn(lpInfo->szCompression, szName, sizeof(lpInfo->szCompression));
    } else {
        ErrorBox(ERR_NOTBITMAP);
        _lclose(hFile);
        return 0;
    }
    _lclose(hFile);
    return 1;
}
