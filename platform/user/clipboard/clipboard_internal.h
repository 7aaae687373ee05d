// What the window manager, start-up and InitUser need of the clipboard.
#pragma once
#include "core/backend.h"
#include "windows.h"
#include <cstdint>
#include <vector>

namespace vst::user {

// Called by the window manager when it takes a ClipboardRequest event from the
// backend: another program wants `format` of what we offer. Renders it (through
// WM_RENDERFORMAT to the owner when it was offered by delayed rendering) and
// answers the backend with the bytes (empty when there is nothing to give).
void HandleClipboardRequest(uint16_t format, uint32_t requestId);
// Called by the window manager on a ClipboardLost event: another program took
// the clipboard. Our contents are dropped and the owner told (WM_DESTROYCLIPBOARD).
void HandleClipboardLost();
// Called on a ClipboardChanged event: the viewers are told (WM_DRAWCLIPBOARD).
void HandleClipboardChanged();

// Asks the owner `hwnd` for every format it offered but has not rendered
// (WM_RENDERALLFORMATS); nothing when hwnd is not the owner or all are there.
void RenderAllBeforeLoss(HWND hwnd);
// At the end of the program: the backend is given our CF_DIB (if we own the
// clipboard) so that it can outlive us.
void PersistClipboard();

// The clipboard's start: an empty clipboard, and the core's table of upward
// calls (upcalls.h) filled with the three entries below.
void InitClipboard();
// A window going away (an opener or a viewer that dies).
void ClipboardWindowDestroyed(HWND hwnd);
// The window manager's hooks: a window has had WM_DESTROY (if it owns the
// clipboard and still holds formats offered for delayed rendering, it is asked for
// all of them, WM_RENDERALLFORMATS, while it still exists); the clipboard of other
// programs spoke (ClipboardRequest, ClipboardLost, ClipboardChanged: it calls the
// handlers above).
void ClipboardOwnerDestroying(HWND hwnd);
void ClipboardEvent(const display::Event& ev);
// Called once after WinMain returns: an owner that still has formats to render
// renders them all (WM_RENDERALLFORMATS), and the clipboard's image is handed to
// the backend so that other programs can still paste it.
void ClipboardProgramEnding();

} // namespace vst::user
