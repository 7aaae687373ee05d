// Palette utilities: the system palette that fixes a grab's colours, and
// palette copies with uniform flags for the clipboard.
#pragma once
#include "windows.h"

int16_t DeviceColorCount(HDC hdc);
HPALETTE MakeSystemPalette(void);
WORD PaletteEntryCount(HPALETTE hPal);
HPALETTE ClonePaletteWithFlags(HPALETTE hPal, BYTE bFlags);
