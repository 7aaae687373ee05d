// The clipboard exchange: offering an image area by delayed rendering, and
// pasting a clipboard bitmap into a new image window.
#pragma once
#include "windows.h"

extern HWND hwndClipOwner; // the image window whose area was last offered

void CopyToClipboard(void);
void PasteFromClipboard(void);
// The image window's side: WM_RENDERFORMAT and WM_RENDERALLFORMATS.
void ClipboardRenderFormat(HWND hwnd, WPARAM wFormat);
void ClipboardRenderAllFormats(HWND hwnd);
