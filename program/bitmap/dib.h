// The packed DIB: one movable global block holding a header (info or core),
// its colour table and the pixel bits. Header queries and the conversions
// between a packed DIB, a logical palette and a device-dependent bitmap.
#pragma once
#include "windows.h"

// Save and storage format codes: 0 to 2 are also biCompression values.
#define FORMAT_RGB 0
#define FORMAT_RLE8 1
#define FORMAT_RLE4 2
#define FORMAT_OS2 3

// True when the header at lpbi is an info header (its size field is 40);
// any other size is read as a core header.
BOOL DibIsInfoHeader(const void* lpbi);
WORD DibColorCount(const void* lpbi);
// Bytes of the colour table, in 32 bits (65535 entries of 4 bytes do not fit 16).
DWORD DibColorTableSize(const void* lpbi);
// Bytes that the header and colour table take, as DibCreatePalette reads them:
// the table lies at byte 40 of an info header and byte 12 of a core header.
DWORD DibTableEnd(const void* lpbi);
BYTE* DibBitsPointer(void* lpbi);
LONG DibWidth(const void* lpbi);
LONG DibHeight(const void* lpbi);
WORD DibBitCount(const void* lpbi);
// Bytes of one uncompressed row: ((width * bits + 31) & ~31) / 8, 32-bit unsigned.
DWORD DibRowSize(DWORD dwWidth, WORD wBitCount);
void DibInitInfoHeader(void* lpbi, LONG lWidth, LONG lHeight, int16_t nBitsPerPixel);

HPALETTE DibCreatePalette(HGLOBAL hDib);
HBITMAP DibToBitmap(HGLOBAL hDib, HPALETTE hPal);
HGLOBAL BitmapToDib(HBITMAP hBitmap, HPALETTE hPal);
