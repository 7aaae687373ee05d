// Bitmap files: reading one into a packed DIB, describing one for Image Info,
// and writing an image's bitmap in one of four file formats.
#pragma once
#include "windows.h"

// The type word of a bitmap file header: "BM".
#define BFT_BITMAP 0x4D42

// Read and write no more than this in one _lread or _lwrite.
#define MAX_FILE_PIECE 32767

typedef struct tagIMAGEINFO {
    char szFile[4096]; // the whole typed name (a host path); the dialog fits it to its field
    char szFileKind[20];
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwColors;
    char szCompression[12];
} IMAGEINFO, *LPIMAGEINFO;

HGLOBAL LoadDibFile(void);
HGLOBAL ReadDibFile(HFILE hFile);
int ReadHuge(HFILE hFile, void* lpDest, DWORD dwCount);
int GetBitmapFileInfo(LPCSTR lpszFile, IMAGEINFO* lpInfo);

HGLOBAL BitmapToDibFormat(HBITMAP hBitmap, DWORD dwFormat, WORD wBits, HPALETTE hPal);
HGLOBAL BitmapToCoreDib(HBITMAP hBitmap, DWORD dwFormat, WORD wBits, HPALETTE hPal);
int WriteDibFile(LPCSTR lpszFile, HGLOBAL hDib);
DWORD WriteHuge(HFILE hFile, const void* lpSrc, DWORD dwCount);
