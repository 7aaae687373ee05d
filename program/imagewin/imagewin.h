// Image windows: the MDI children that each own one image, its record and the
// palette and bitmap made from it; painting, scrolling, and marking an area.
#pragma once
#include "windows.h"

// An image's name is its whole path: room for the longest host path.
#define IMAGE_NAME_LEN 4096

// Handed to a new image window through MDICREATESTRUCT.lParam during WM_MDICREATE.
typedef struct tagIMAGECREATEINFO {
    HGLOBAL hDib;
    char szName[IMAGE_NAME_LEN];
} IMAGECREATEINFO, *LPIMAGECREATEINFO;

// The per-image record, in a movable global block whose handle is window word 0.
typedef struct tagIMAGEDATA {
    HGLOBAL hDib;
    HPALETTE hPal;
    HBITMAP hBitmap;
    WORD wFormat;
    WORD wBitCount;
    int16_t cxImage;
    int16_t cyImage;
    char szImageName[IMAGE_NAME_LEN + 1];
    RECT rcMark;
    int16_t fFitWindow;
    int16_t fPrintBanding;
    int16_t fPrintDocCalls;
    WORD wDrawMode;
    WORD wPrintSize;
    int16_t nPrintScaleX;
    int16_t nPrintScaleY;
} IMAGEDATA, *LPIMAGEDATA;

#define DRAW_FROM_BITMAP 105
#define PSO_FITWIDTH 107
#define PSO_FULLPAGE 108
#define PSO_SCALED 109

// The record of an image window, locked, or NULL when the window (0 allowed) has
// none or it does not lock; *phData gets its handle for the GlobalUnlock after.
IMAGEDATA* LockImageData(HWND hwnd, HGLOBAL* phData);

// What an image window is handed to answer for the rest of the program, set once
// by InitApplication, which knows every floor. The clipboard owns the exchange
// (it offers an area, renders its formats and reads the image windows for them);
// an image window only passes on what reaches it. A null entry does nothing.
typedef struct tagIMAGEHOOKS {
    void (*lpfnAreaMarked)(void);                        // an area was marked: offer it
    void (*lpfnRenderFormat)(HWND hwnd, WPARAM wFormat); // WM_RENDERFORMAT
    void (*lpfnRenderAllFormats)(HWND hwnd);             // WM_RENDERALLFORMATS
    void (*lpfnOwnerDestroyed)(HWND hwnd);               // the clipboard's owner goes
    void (*lpfnEnableWindowMenu)(BOOL fEnable);          // the first image opened, the last closed
} IMAGEHOOKS;
extern IMAGEHOOKS imgHooks;
void SetImageHooks(const IMAGEHOOKS* lpHooks);

// Lifecycle and the set of image windows.
HWND CreateImageWindow(HGLOBAL hDib, LPCSTR lpszName);
HWND GetActiveImageWindow(void);
void BroadcastToChildren(HWND hwndParent, UINT msg, WPARAM wParam, LPARAM lParam);
void CloseAllImageWindows(void);
LRESULT CALLBACK CHILDWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int ImageCreate(HWND hwnd, LPCREATESTRUCT lpcs);
int ImageDestroy(HWND hwnd);
void ImageActivate(HWND hwnd, BOOL fActive);
int ImageRealizePalette(HWND hwnd, HWND hwndDC);
int ImagePaletteChanged(HWND hwnd, HWND hwndChanger);

// Drawing and scrolling.
void ImagePaint(HWND hwnd);
LONG ImageEraseBackground(HWND hwnd, HDC hdc);
void DrawBitmap(HDC hdc, const RECT* lprcDest, HBITMAP hBitmap, const RECT* lprcSrc, HPALETTE hPal);
void ImageSize(HWND hwnd);
void SetImageScrollRanges(HWND hwnd, int16_t cx, int16_t cy);
void GetFullClientRect(HWND hwnd, RECT* lprc);
void ImageScroll(HWND hwnd, UINT msg, int16_t nThumb, WPARAM wCode);
LONG ImageKeyDown(HWND hwnd, WPARAM wKey, LPARAM lParam);
void BusyCursor(BOOL fOn);
extern int16_t fInSize;

// Marking an area.
void ImageMarkArea(HWND hwnd, int16_t x, int16_t y);
void TrackMarkRect(HWND hwnd, RECT* lprc, int16_t cx, int16_t cy);
void NormalizeRect(RECT* lprc);
void InvertMarkRect(HDC hdc, const RECT* lprc);
void CrossCursor(BOOL fOn);
RECT GetMarkRect(HWND hwnd);
DWORD GetImageExtent(HWND hwnd);
