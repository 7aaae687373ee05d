// COMMDLG's shared state: the extended error of the last common dialog.
#pragma once
#include "windows.h"

namespace vst::commdlg {
void SetExtendedError(DWORD code);
} // namespace vst::commdlg
