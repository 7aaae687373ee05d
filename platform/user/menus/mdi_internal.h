// What menus, the window list (and tests) need of the MDI client.
#pragma once
#include "windows.h"
#include <vector>

namespace vst::user {

// The active child of an MDI client, and its children in window-list order.
HWND MdiActiveChild(HWND client);
std::vector<HWND> MdiChildren(HWND client);
// A window is going away: drop it from any MDI client's list.
void MdiWindowDestroyed(HWND hwnd);
// Runs the "Select Window" dialog over `frame` listing `children` with `active`
// selected; the child the user picked, or 0 when cancelled.
HWND ChooseMdiWindow(HWND frame, const std::vector<HWND>& children, HWND active);

} // namespace vst::user
