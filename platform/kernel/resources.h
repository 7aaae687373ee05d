// The resource registry: the program's compiled resources (menus, dialogs,
// accelerators, strings, icons, cursors, bitmaps) registered at start-up and
// found by FindResource, LoadMenu, DialogBox, LoadString and the rest.
//
// The resource compiler (tools/rc) writes a C++ file with one table of
// VstResource entries and calls VstRegisterResources from a static initializer.
// Data layouts (all little-endian, byte-packed):
//  RT_MENU   the 16-bit menu template: WORD version 0, WORD header size 0, then
//            items. A popup: WORD flags (MF_POPUP, MF_GRAYED ..., MF_END on the last
//            item of its level), text NUL-terminated, then its own items. A command:
//            WORD flags, WORD id, text. A separator: flags 0, id 0, empty text.
//  RT_DIALOG the 16-bit dialog template: DWORD style, BYTE item count, WORD x, y,
//            cx, cy (dialog units), menu name (string, or 0xFF + WORD), class name
//            (string; empty = the standard dialog class), caption, and with DS_SETFONT
//            WORD point size + face name. Each item: WORD x, y, cx, cy, WORD id,
//            DWORD style, class (one byte 0x80 button, 0x81 edit, 0x82 static,
//            0x83 list box, 0x84 scroll bar, 0x85 combo box; or a NUL-terminated
//            name), text (string, or 0xFF + WORD ordinal), BYTE extra count + bytes.
//  RT_ACCELERATOR entries of BYTE flags (FVIRTKEY, FSHIFT, FCONTROL, FALT; 0x80 on
//            the last), WORD key, WORD command.
//  RT_STRING one entry per string, named by its number: the text, NUL-terminated.
//  RT_CURSOR WORD width, height, hotX, hotY; AND mask then XOR mask, each top-down
//            rows of (width + 7) / 8 bytes, high bit leftmost.
//  RT_ICON   WORD width, height, bits (4); AND mask (as for cursors), then top-down
//            rows of 4-bit pixels, (width + 1) / 2 bytes each, high nibble leftmost,
//            indices into the 16 VGA colours.
//  RT_BITMAP a packed DIB (header, colour table, bits; no file header).
#pragma once
#include <cstddef>
#include <cstdint>

struct VstResource {
    uint16_t type;    // RT_ number
    const char* name; // upper-case name, or nullptr when named by number
    uint16_t id;      // the number when name is nullptr
    const unsigned char* data;
    size_t size;
};

// Registers a table (kept by pointer: it must outlive the program).
void VstRegisterResources(const VstResource* table, size_t count);

namespace vst::kernel {
// Finds a resource by name (case-insensitive) or number; nullptr when absent.
// `name` and `type` follow the Windows convention: MAKEINTRESOURCE or a string
// ("#12" also names number 12).
const VstResource* FindResourceEntry(const char* name, const char* type);
} // namespace vst::kernel
