// Writing bitmap files: the image's bitmap converted by GetDIBits into a packed
// DIB of the chosen form, then written behind a 14-byte file header. The file
// is written under a fresh temporary name beside the target and put in its
// place only once every byte is on disk, so a failed save never spoils the old
// file; the saved file keeps the old one's permissions, owner, extended
// attributes (ACLs among them), links and symbolic links. Where a rename would
// lose some of that, or no temporary file can be made beside the target (a
// writable file in a folder the user may not write), the file is written in
// place with its old bytes kept until every new one is written.
#include "bitmap/dibfile.h"
#include "bitmap/dib.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Temporary files are created (exclusively) as ".<name>.XXXXXX" beside the target.
#define TEMP_TEMPLATE ".XXXXXX"

static WORD SupportedDepth(WORD wBits) {
    if (wBits <= 1) return 1;
    if (wBits <= 4) return 4;
    if (wBits <= 8) return 8;
    return 24;
}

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
    std::memcpy(&bi, lpbi, sizeof(bi));
    GlobalUnlock(hDib);

    if (bi.biSizeImage == 0) {
        bi.biSizeImage = DibRowSize((DWORD)(LONG)bm.bmWidth, wBits) * (DWORD)(LONG)bm.bmHeight;
        if (dwFormat != BI_RGB) bi.biSizeImage = (bi.biSizeImage * 3) >> 1;
    }

    int nLines = 0;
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
    bf.bfOffBits = dwHeaderSize + DibColorTableSize(lpbi) + sizeof(bf);
    int fOk = _lwrite(hFile, &bf, sizeof(bf)) == sizeof(bf) && WriteHuge(hFile, lpbi, cbBlock) != 0;
    GlobalUnlock(hDib);
    return fOk;
}

// The file a name stands for: symbolic links followed to their end (which
// need not exist yet). FALSE for a loop or a path too long.
static BOOL ResolveLinks(LPCSTR lpszFile, char* lpszTarget, size_t cbTarget) {
    if (std::strlen(lpszFile) >= cbTarget) return FALSE;
    std::strcpy(lpszTarget, lpszFile);
    for (int nHops = 0; nHops < 40; nHops++) {
        struct stat st;
        if (lstat(lpszTarget, &st) != 0 || !S_ISLNK(st.st_mode)) return TRUE;
        char szLink[PATH_MAX];
        ssize_t cb = readlink(lpszTarget, szLink, sizeof(szLink) - 1);
        if (cb < 0) return FALSE;
        szLink[cb] = 0;
        if (szLink[0] == '/') {
            if ((size_t)cb >= cbTarget) return FALSE;
            std::strcpy(lpszTarget, szLink);
            continue;
        }
        // A relative link counts from the folder that holds it.
        char* lpSlash = std::strrchr(lpszTarget, '/');
        size_t cbDir = lpSlash ? (size_t)(lpSlash - lpszTarget) + 1 : 0;
        if (cbDir + (size_t)cb >= cbTarget) return FALSE;
        std::memcpy(lpszTarget + cbDir, szLink, (size_t)cb + 1);
    }
    return FALSE;
}

// Gives the open file fd every extended attribute of the file lpszFrom (its
// ACLs among them); FALSE when one could not be given and differs. A file
// system without them has none to give.
static BOOL CopyXattrs(LPCSTR lpszFrom, int fd) {
    ssize_t cbNames = listxattr(lpszFrom, NULL, 0);
    if (cbNames < 0) return errno == ENOTSUP;
    if (cbNames == 0) return TRUE;
    HGLOBAL hNames = GlobalAlloc(GMEM_MOVEABLE, (DWORD)cbNames);
    if (!hNames) return FALSE;
    char* lpNames = (char*)GlobalLock(hNames);
    cbNames = listxattr(lpszFrom, lpNames, (size_t)cbNames);
    BOOL fAll = cbNames >= 0;
    for (ssize_t i = 0; fAll && i < cbNames; i += (ssize_t)std::strlen(lpNames + i) + 1) {
        const char* lpszName = lpNames + i;
        ssize_t cbValue = getxattr(lpszFrom, lpszName, NULL, 0);
        if (cbValue < 0) {
            fAll = FALSE;
            break;
        }
        HGLOBAL hValue = GlobalAlloc(GMEM_MOVEABLE, (DWORD)cbValue + 1);
        if (!hValue) {
            fAll = FALSE;
            break;
        }
        char* lpValue = (char*)GlobalLock(hValue);
        cbValue = getxattr(lpszFrom, lpszName, lpValue, (size_t)cbValue);
        if (cbValue < 0 || fsetxattr(fd, lpszName, lpValue, (size_t)cbValue, 0) != 0) {
            // One the new file already has the same (a label every new file
            // gets, say) is kept all the same.
            char szHave[256];
            ssize_t cbHave = fgetxattr(fd, lpszName, szHave, sizeof(szHave));
            if (cbValue < 0 || cbHave != cbValue || std::memcmp(szHave, lpValue, (size_t)cbHave))
                fAll = FALSE;
        }
        GlobalUnlock(hValue);
        GlobalFree(hValue);
    }
    GlobalUnlock(hNames);
    GlobalFree(hNames);
    return fAll;
}

// Creates an empty file of a name no other file has, beside lpszTarget, with
// the permissions (and, where it may, the owner) of the file it will replace,
// or those of a new file. *pfKeeps says whether renaming it over the target
// keeps everything about the old file. FALSE when it cannot be created.
static BOOL CreateTempBeside(LPCSTR lpszTarget, const struct stat* lpOld, char* lpszTemp,
                             size_t cbTemp, BOOL* pfKeeps) {
    const char* lpSlash = std::strrchr(lpszTarget, '/');
    size_t cbDir = lpSlash ? (size_t)(lpSlash - lpszTarget) + 1 : 0;
    const char* lpszBase = lpszTarget + cbDir;
    if (cbDir + 1 + std::strlen(lpszBase) + sizeof(TEMP_TEMPLATE) > cbTemp) return FALSE;
    std::memcpy(lpszTemp, lpszTarget, cbDir);
    std::snprintf(lpszTemp + cbDir, cbTemp - cbDir, ".%s" TEMP_TEMPLATE, lpszBase);
    int fd = mkostemp(lpszTemp, O_CLOEXEC);
    if (fd < 0) return FALSE;
    *pfKeeps = TRUE;
    mode_t mode;
    if (lpOld) {
        mode = lpOld->st_mode & 07777;
        struct stat stTemp;
        if (fstat(fd, &stTemp) != 0)
            *pfKeeps = FALSE;
        else if (stTemp.st_uid != lpOld->st_uid || stTemp.st_gid != lpOld->st_gid) {
            if (fchown(fd, lpOld->st_uid, lpOld->st_gid) != 0) *pfKeeps = FALSE;
        }
        if (lpOld->st_nlink > 1) *pfKeeps = FALSE;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) *pfKeeps = FALSE;
    if (lpOld && !CopyXattrs(lpszTarget, fd)) *pfKeeps = FALSE;
    close(fd);
    return TRUE;
}

// Writes the file over lpszName, a fresh empty file.
static int WriteDibNamed(LPCSTR lpszName, HGLOBAL hDib) {
    OFSTRUCT of;
    HFILE hFile = OpenFile(lpszName, &of, OF_WRITE);
    if (hFile == HFILE_ERROR) return 0;
    int fOk = WriteDibToFile(hFile, hDib);
    if (_lclose(hFile) == HFILE_ERROR) fOk = 0;
    return fOk;
}

// Writes the bytes [dwFrom, dwTo) of the file that the header and the block
// make, at the file's current position; 1 when every byte went.
static int WriteFileRange(HFILE hFile, const BITMAPFILEHEADER* lpbf, const BYTE* lpBlock,
                          DWORD dwFrom, DWORD dwTo) {
    if (dwFrom < sizeof(*lpbf)) {
        UINT cbHead = (UINT)((dwTo < sizeof(*lpbf) ? dwTo : sizeof(*lpbf)) - dwFrom);
        if (_lwrite(hFile, (const BYTE*)lpbf + dwFrom, cbHead) != cbHead) return 0;
        dwFrom += cbHead;
    }
    if (dwFrom >= dwTo) return 1;
    return WriteHuge(hFile, lpBlock + (dwFrom - sizeof(*lpbf)), dwTo - dwFrom) != 0;
}

// Hands the file's bytes to the disk; 1 when the system says they are there.
static int SyncFile(LPCSTR lpszName) {
    int fd = open(lpszName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return 0;
    int fOk = fsync(fd) == 0;
    close(fd);
    return fOk;
}

// Puts the old end back on a file whose rewrite failed, and its old bytes
// when they may have changed (lpOld not NULL).
static void RestoreFile(LPCSTR lpszName, const BYTE* lpOld, DWORD cbOld) {
    OFSTRUCT of;
    HFILE hFile = OpenFile(lpszName, &of, OF_WRITE);
    if (hFile == HFILE_ERROR) return;
    if ((!lpOld || WriteHuge(hFile, lpOld, cbOld) == cbOld) && _llseek(hFile, (LONG)cbOld, 0) >= 0)
        _lwrite(hFile, "", 0);
    _lclose(hFile);
}

// Writes the file over lpszName, which exists, in place. The old bytes stay in
// memory until every new one is written: what goes past the old end is
// written first (a full disk shows before any old byte changes, and the old
// end is put back), then the rest over the old bytes; a failure there puts
// the old bytes back. Then the end is set and the file synced. 1 on success.
static int WriteDibInPlace(LPCSTR lpszName, HGLOBAL hDib) {
    OFSTRUCT of;
    HFILE hFile = OpenFile(lpszName, &of, OF_READWRITE);
    if (hFile == HFILE_ERROR) return 0;
    LONG lOld = _filelength(hFile);
    HGLOBAL hOld = lOld >= 0 ? GlobalAlloc(GMEM_MOVEABLE, (DWORD)lOld + 1) : 0;
    if (!hOld) {
        _lclose(hFile);
        return 0;
    }
    BYTE* lpOld = (BYTE*)GlobalLock(hOld);
    DWORD cbOld = (DWORD)lOld;
    int fOk = ReadHuge(hFile, lpOld, cbOld);
    BYTE* lpBlock = (BYTE*)GlobalLock(hDib);
    DWORD cbBlock = GlobalSize(hDib);
    BITMAPFILEHEADER bf;
    DWORD dwHeaderSize = 0;
    if (lpBlock) std::memcpy(&dwHeaderSize, lpBlock, 4);
    bf.bfType = BFT_BITMAP;
    bf.bfSize = cbBlock + sizeof(bf);
    bf.bfReserved1 = 0;
    bf.bfReserved2 = 0;
    bf.bfOffBits = lpBlock ? dwHeaderSize + DibColorTableSize(lpBlock) + sizeof(bf) : 0;
    DWORD cbNew = bf.bfSize;
    fOk = fOk && lpBlock;
    BOOL fTouched = FALSE; // old bytes may have changed
    if (fOk && cbNew > cbOld) {
        fOk = _llseek(hFile, (LONG)cbOld, 0) == (LONG)cbOld &&
              WriteFileRange(hFile, &bf, lpBlock, cbOld, cbNew) &&
              _llseek(hFile, 0, 0) == 0; // the seek hands the tail to the disk
    }
    if (fOk) {
        fTouched = TRUE;
        fOk = _llseek(hFile, 0, 0) == 0 &&
              WriteFileRange(hFile, &bf, lpBlock, 0, cbNew < cbOld ? cbNew : cbOld) &&
              _llseek(hFile, (LONG)cbNew, 0) == (LONG)cbNew && _lwrite(hFile, "", 0) == 0;
    }
    if (_lclose(hFile) == HFILE_ERROR) fOk = 0;
    if (fOk) fOk = SyncFile(lpszName);
    if (!fOk) RestoreFile(lpszName, fTouched ? lpOld : NULL, cbOld);
    if (lpBlock) GlobalUnlock(hDib);
    GlobalUnlock(hOld);
    GlobalFree(hOld);
    return fOk;
}

int WriteDibFile(LPCSTR lpszFile, HGLOBAL hDib) {
    if (!hDib || !lpszFile || !*lpszFile) return 0;
    char szTarget[PATH_MAX];
    if (!ResolveLinks(lpszFile, szTarget, sizeof(szTarget))) return 0;
    struct stat stOld;
    BOOL fExists = stat(szTarget, &stOld) == 0;
    if (fExists) {
        // Only a regular file is replaced: a folder, a FIFO or a device stays
        // what it is, and the save fails.
        if (!S_ISREG(stOld.st_mode)) return 0;
        // A file the user may not write is not replaced either.
        OFSTRUCT of;
        if (OpenFile(szTarget, &of, OF_WRITE | OF_EXIST) == HFILE_ERROR) return 0;
    } else if (errno != ENOENT) {
        return 0;
    }
    char szTemp[PATH_MAX];
    BOOL fKeeps = FALSE;
    if (!CreateTempBeside(szTarget, fExists ? &stOld : NULL, szTemp, sizeof(szTemp), &fKeeps))
        return fExists ? WriteDibInPlace(szTarget, hDib) : 0;
    // Bytes that replace an old file go to the disk before they take its name:
    // a crash right after the rename finds them there, not an empty file. A
    // new file has nothing to lose, and is not waited for.
    if (!WriteDibNamed(szTemp, hDib) || (fExists && !SyncFile(szTemp))) {
        std::remove(szTemp);
        return 0;
    }
    if (fKeeps || !fExists) {
        if (std::rename(szTemp, szTarget) == 0) return 1;
        std::remove(szTemp);
        return 0;
    }
    // Other hard links (or an owner or attributes the rename would change)
    // keep only a file written in place: the whole new file went to disk
    // once, so the room for it is there; its copy makes way for the rewrite.
    std::remove(szTemp);
    return WriteDibInPlace(szTarget, hDib);
}
