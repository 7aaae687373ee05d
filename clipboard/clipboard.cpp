// The clipboard exchange. The copy and paste bodies arrive with the clipboard
// work; until then every entry here does nothing.
#include "clipboard/clipboard.h"

HWND hwndClipOwner;

// Offering the marked area arrives with the clipboard exchange.
void CopyToClipboard(void) {}

// Pasting arrives with the clipboard exchange.
void PasteFromClipboard(void) {}

// Rendering a requested format arrives with the clipboard exchange.
void ClipboardRenderFormat(HWND hwnd, WPARAM wFormat) {
    (void)hwnd;
    (void)wFormat;
}

// Rendering every offered format arrives with the clipboard exchange.
void ClipboardRenderAllFormats(HWND hwnd) {
    (void)hwnd;
}
