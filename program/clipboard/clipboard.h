// The clipboard exchange: offering an image area by delayed rendering, and
// pasting a clipboard bitmap into a new image window.
#pragma once
#include "windows.h"

// What the last offer describes; read when a format is rendered.
extern HWND hwndClipOwner;                 // the image window whose area was last offered
extern RECT rcClip;                        // the offered area in image pixels
extern int16_t cxClipExtent, cyClipExtent; // the image's size at the offer

void CopyToClipboard(void);
void PasteFromClipboard(void);
HANDLE RenderClipFormat(HWND hwnd, UINT wFormat, int16_t cx, int16_t cy);
HBITMAP CopyAreaBitmap(HBITMAP hbm, HPALETTE hpal, const RECT* lprc, int16_t cx, int16_t cy);
HGLOBAL CopyGlobalBlock(HGLOBAL h);
// What the image windows are handed (IMAGEHOOKS): WM_RENDERFORMAT and
// WM_RENDERALLFORMATS of the owner, and the owner going away (it renders every
// format first, so that the offer outlives it).
void ClipboardRenderFormat(HWND hwnd, WPARAM wFormat);
void ClipboardRenderAllFormats(HWND hwnd);
void ClipboardOwnerDestroyed(HWND hwnd);
