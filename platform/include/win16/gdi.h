// GDI: device contexts, bitmaps and DIBs, palettes, brushes, pens and fonts,
// blits and raster operations, lines and shapes, text, clipping, device
// capabilities, and the printer escapes and document functions.
#pragma once
#include "win16/types.h"

// ---- Device contexts -------------------------------------------------------
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// An information context answers queries such as GetDeviceCaps without being meant for drawing.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// A new memory DC holds a one-by-one monochrome bitmap, so a bitmap of the wanted size must be
// selected before drawing into it.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// Takes the number SaveDC returned, or -1 for the latest saved state; going back to an older state
// discards those saved after it.
BOOL RestoreDC(HDC hdc, int saved);
// Returns the object that was selected before. Keep it and select it back, or the new object stays
// in the DC and DeleteObject refuses it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj); // FALSE for an object still selected into a DC
int GetObject(HGDIOBJ obj, int size, void* buf);
BOOL UnrealizeObject(HGDIOBJ obj);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
// Another name for the same index, so the two cannot be told apart in a switch.
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
// Brushes, pens, fonts and the palette share one run of indices. The objects belong to the system,
// so callers need not delete them.
HGDIOBJ GetStockObject(int index);

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
// The SIZE pair is in millimetres and the RES pair in pixels.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
// Colour depth is BITSPIXEL times PLANES: 4 planes of 1 bit give 4 bits, or 16 colours, so reading
// one value alone can mislead.
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
// Converts points to pixels: a 12-point font at 96 per inch is 12 * 96 / 72 = 16 pixels high.
#define LOGPIXELSY 90
// Meaningful only when RASTERCAPS has RC_PALETTE set.
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
// The RC_ values are single bits in the RASTERCAPS answer and are tested with &, unlike the DT_
// values, which are compared whole.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
int GetDeviceCaps(HDC hdc, int index);

// Coordinates.
DWORD SetWindowOrg(HDC hdc, int x, int y); // the previous origin, MAKELONG(x, y)
// x is in the low word and y in the high one. Each half must be read back as a signed 16-bit
// number, or an origin of -1 turns into 65535.
DWORD GetWindowOrg(HDC hdc);
DWORD SetViewportOrg(HDC hdc, int x, int y);
DWORD GetViewportOrg(HDC hdc);
// One logical unit is one pixel and y grows downwards.
#define MM_TEXT 1
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// Converts the points in place, so the caller's array loses its old values.
BOOL DPtoLP(HDC hdc, POINT* pts, int count);
BOOL LPtoDP(HDC hdc, POINT* pts, int count);

// ---- Bitmaps ---------------------------------------------------------------
typedef struct tagBITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    // Rows of a device bitmap are padded to 16 bits: 10 monochrome pixels take 2 bytes here, but 4
    // in a DIB, whose rows are padded to 32 bits.
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
} BITMAP, *LPBITMAP;
// GetObject on a bitmap fills these 14 bytes of the 16-bit record (with bmBits
// standing for the far pointer); pass sizeof(BITMAP) or 14.

typedef struct tagRGBQUAD {
    // Blue comes first, the reverse of a COLORREF, whose lowest byte is red; copying one over the
    // other swaps red and blue.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

// With no reserved byte the table step is 3, so a core-header colour table cannot be walked as
// RGBQUADs.
typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

#pragma pack(push, 2)
// The packing to 2 keeps bfSize at offset 2. With natural alignment it would move to offset 4 and
// the record would no longer match the 14 bytes in a file.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    // Counted from the start of the file: 14 + 40 = 54 for a 24-bit image without a table, 14 + 40
    // + 256 * 4 = 1078 for 8 bits with a full one.
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

typedef struct tagBITMAPINFOHEADER {
    // The size tells the header forms apart, 40 here and 12 for the core header, so it is read
    // before any other field.
    DWORD biSize;
    LONG biWidth;
    // A positive height means the bottom row is stored first.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // May be 0 for BI_RGB, where the size follows from the dimensions: 10 pixels at 24 bits are 30
    // bytes, padded to 32 a row. RLE data has no such fixed row size.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full table at 8 bits and below, such as 256 entries for 8 bits.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER, *LPBITMAPCOREHEADER;
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry but runs on for as many as the image has, so sizeof is too small for
    // an allocation: 8 bits need 40 + 256 * 4 = 1064 bytes.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *LPBITMAPCOREINFO;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// Passed as init to CreateDIBitmap to have the bits copied in; without it the new bitmap's
// contents are not set from them.
#define CBM_INIT 0x04L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indices into the DC's logical palette instead of RGBQUADs, so
// 256 entries take 512 bytes.
#define DIB_PAL_COLORS 1

HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bitsPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
LONG GetBitmapBits(HBITMAP bmp, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bmp, DWORD count, const void* bits);
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);
// The DIB functions take the size of the block that holds header, table and bits
// from the platform's memory manager when the header lies in a global block, so
// they never read past it; `bits` must then lie in the same block.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With bits NULL it fills in the header without copying rows. The bitmap should not be selected
// into a DC during the call, and start counts from the bottom row in a bottom-up DIB.
int GetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC hdc, HBITMAP bmp, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC hdc, int x, int y, int cx, int cy, int xSrc, int ySrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC hdc, int xDst, int yDst, int cxDst, int cyDst, int xSrc, int ySrc, int cxSrc,
                  int cySrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Raster operations.
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
// The third byte from the right is a truth table, with pattern 0xF0, source 0xCC and destination
// 0xAA: 0xCC & 0xAA = 0x88 here, 0xCC | 0xAA = 0xEE for SRCPAINT, and 0xCC ^ 0xAA = 0x66 for
// SRCINVERT.
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
// Each R2_ value less 1 is a four-bit truth table with pen 1100 and destination 1010. XORPEN gives
// 7 - 1 = 6, or 0110, and drawing the same shape twice with it restores what was there.
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
// There is no source DC, so only operations without a source fit, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS.
BOOL PatBlt(HDC hdc, int x, int y, int cx, int cy, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc,
                int cySrc, DWORD rop);
// This platform's own, for desktops that do not let a program read the screen at
// will (a Wayland session hands out whole screenshots through its portal). A
// BitBlt or GetPixel from a screen DC fails when the screen cannot be read;
// GetScreenReadError then copies why (one sentence, NUL-terminated, at most
// cchMax bytes with the NUL) and returns its length. IsScreenReadSnapshot is TRUE
// when every read of the screen is a fresh screenshot and the pointer does not
// reach the program over other programs' windows: a grab that needs the user to
// point takes one picture and shows it, frozen, in a window of its own.
int GetScreenReadError(LPSTR lpszText, int cchMax);
BOOL IsScreenReadSnapshot(void);
#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Drops the surplus rows and columns when shrinking. The two modes above combine them with AND or
// OR, which suits monochrome images but distorts colours.
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS 1
#define STRETCH_ORSCANS 2
#define STRETCH_DELETESCANS 3
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// ---- Brushes, pens, drawing ----------------------------------------------
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Depends on lbStyle: a hatch style for BS_HATCHED, a bitmap handle for BS_PATTERN, unused for
    // BS_SOLID.
    int16_t lbHatch;
} LOGBRUSH, *LPLOGBRUSH;
typedef struct tagLOGPEN {
    UINT lopnStyle;
    // Only x carries the width; y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bmp);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HBRUSH CreateHatchBrush(int style, COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
DWORD MoveTo(HDC hdc, int x, int y);
// Draws up to the end point but not the point itself, then makes it the current position, so
// chained lines do not draw a joint twice.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
// The right and bottom edges are exclusive: 0, 0, 10, 10 covers pixels 0 to 9.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// ---- Text ----------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit (6 is 4 + 2), so a test with & TA_RIGHT also matches centred text;
// mask with TA_CENTER and compare. TA_BASELINE contains TA_BOTTOM in the same way.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define LF_FACESIZE 32
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OEM_CHARSET 255
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
typedef struct tagLOGFONT {
    // Positive asks for a cell height, negative for a character height without the internal
    // leading, and 0 for a default.
    int16_t lfHeight;
    int16_t lfWidth;
    // In tenths of a degree, counterclockwise: 900 makes text run upwards.
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    // Pitch in the low bits and family in the high four, joined with OR: VARIABLE_PITCH | FF_SWISS
    // is 0x22.
    BYTE lfPitchAndFamily;
    // The terminating NUL counts, leaving 31 characters for the name.
    char lfFaceName[LF_FACESIZE];
} LOGFONT, *LPLOGFONT;
typedef struct tagTEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    // The lowest bit is set for a variable-pitch font, the opposite of what FIXED_PITCH, also 1,
    // suggests.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
} TEXTMETRIC, *LPTEXTMETRIC;
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* lf);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// dx gives the distance from each character to the next, one entry per character; NULL uses the
// font's own widths. rc matters for the ETO_ options, to fill or to clip.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count,
                const int* dx);
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count); // MAKELONG(cx, cy)
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
int GetTextFace(HDC hdc, int size, LPSTR face);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);

// ---- Palettes --------------------------------------------------------------
#define PC_RESERVED 0x01
// The entry's low word is then a hardware palette index, not a colour.
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // Sized like bmiColors: palNumEntries tells the real length, so 256 entries need 4 + 256 * 4 =
    // 1028 bytes.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;
HPALETTE CreatePalette(const LOGPALETTE* lp);
// Only selects; the colours reach the system palette when RealizePalette is called afterwards.
// Returns the previous palette, to be selected back before this one is deleted.
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc); // entries of the system palette that changed
int UpdateColors(HDC hdc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
BOOL ResizePalette(HPALETTE pal, UINT entries);
// Changes only entries created with PC_RESERVED, and pixels already drawn with them change colour
// at once.
void AnimatePalette(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2
UINT SetSystemPaletteUse(HDC hdc, UINT use);
UINT GetSystemPaletteUse(HDC hdc);

// ---- Regions and clipping ----------------------------------------------------
#define ERROR 0
// An empty region is a valid result, distinct from ERROR, which is 0.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
// Works on a copy, so the caller still owns rgn and may delete it. The region is in device units,
// and NULL removes the clipping.
int SelectClipRgn(HDC hdc, HRGN rgn);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, RECT* rc);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rc);
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
// dst must already be a region, whose old shape is replaced; RGN_COPY uses only a.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, RECT* rc);

// ---- Printing ------------------------------------------------------------------
// A printer's settings (the Windows 3.1 form), as PrintDlg hands them back.
#define CCHDEVICENAME 32
typedef struct tagDEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    UINT dmSpecVersion;
    UINT dmDriverVersion;
    UINT dmSize;
    UINT dmDriverExtra;
    // The DM_ bits here say which of the following fields are set; a value stored without its bit
    // is not taken into account.
    DWORD dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength; // tenths of a millimetre
    // Also in tenths of a millimetre: A4 is 2100 wide and 2970 long.
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
} DEVMODE, *LPDEVMODE;
#define DM_SPECVERSION 0x030A
#define DM_ORIENTATION 0x0000001L
#define DM_PAPERSIZE 0x0000002L
#define DM_PAPERLENGTH 0x0000004L
#define DM_PAPERWIDTH 0x0000008L
#define DM_COPIES 0x0000100L
#define DM_PRINTQUALITY 0x0000400L
#define DM_COLOR 0x0000800L
#define DM_YRESOLUTION 0x0002000L
#define DMORIENT_PORTRAIT 1
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9
#define DMPAPER_USER 256
#define DMCOLOR_COLOR 2
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
// Each call outputs the finished band and returns the next rectangle; an empty one ends the page,
// so the drawing is repeated until then.
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
// The input is the number of another escape, so a program can ask before relying on an optional
// one.
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define BANDINFO 24
#define SETCOPYCOUNT 17
#define GETTECHNOLOGY 20
#define SETLINECAP 21
#define SETLINEJOIN 22
#define SETMITERLIMIT 23
#define GETVECTORPENSIZE 26
#define GETVECTORBRUSHSIZE 27
#define ENABLEDUPLEX 28
#define GETSETPAPERBINS 29
#define ENUMPAPERBINS 31
// A bit in a negative error code: when it is clear, the user has already been told. SP_ERROR as
// 0xFFFF has it set, so the program reports that one itself.
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
// 12 bytes, as the drivers of the time read it: the flags are 16-bit BOOLs.
typedef struct tagBANDINFOSTRUCT {
    // With int16_t the two flags take 4 bytes, leaving 8 for the RECT; wider flags would shift the
    // rectangle.
    int16_t fGraphics;
    int16_t fText;
    RECT rcGraphics;
} BANDINFOSTRUCT, *LPBANDINFOSTRUCT;
int Escape(HDC hdc, int escape, int countIn, const void* in, void* out);
typedef struct tagDOCINFO {
    int16_t cbSize;
    LPCSTR lpszDocName;
    // NULL sends the job to the DC's own output; a file name redirects it there.
    LPCSTR lpszOutput;
} DOCINFO, *LPDOCINFO;
// The Windows 3.1 document functions. The program looks them up by name with
// GetProcAddress(GetModuleHandle("GDI"), ...); they are declared here for the platform.
int StartDoc(HDC hdc, const DOCINFO* di);
int EndDoc(HDC hdc);
// Each page lies between StartPage and EndPage, and all pages between StartDoc and EndDoc.
int StartPage(HDC hdc);
int EndPage(HDC hdc);
// Set before StartDoc, so that the procedure can already cancel the job while it is starting.
int SetAbortProc(HDC hdc, ABORTPROC proc);
// Ends the job in place of EndDoc and drops what can still be dropped.
int AbortDoc(HDC hdc);
