// What the rest of the menu room (and tests) need of the MDI client.
#pragma once
#include "windows.h"
#include <vector>

namespace vst::user {

// The active child of an MDI client, and its children in window-list order.
HWND MdiActiveChild(HWND client);
std::vector<HWND> MdiChildren(HWND client);
// A window is going away: drop it from any MDI client's list.
void MdiWindowDestroyed(HWND hwnd);

} // namespace vst::user
