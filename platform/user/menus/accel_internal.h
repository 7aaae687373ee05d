// Accelerator entries and their matching, shared by TranslateAccelerator and its tests.
#pragma once
#include "windows.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vst::user {

struct AccelEntry {
    uint8_t flags = 0; // FVIRTKEY, FSHIFT, FCONTROL, FALT (0x80 marks the last entry)
    uint16_t key = 0;  // a virtual key, or a character
    uint16_t cmd = 0;
};

// Reads an RT_ACCELERATOR resource: 5-byte entries up to the one marked last.
std::vector<AccelEntry> ParseAccelerators(const uint8_t* data, size_t size);
// The entry a key message matches with the given modifier state, else nullptr.
// Virtual-key entries match WM_KEYDOWN/WM_SYSKEYDOWN with exactly their modifiers;
// character entries match WM_CHAR/WM_SYSCHAR.
const AccelEntry* MatchAccelerator(const std::vector<AccelEntry>& table, UINT message, WPARAM key,
                                   bool shift, bool ctrl, bool alt);

} // namespace vst::user
