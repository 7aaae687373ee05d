// What the scenario harness reads of a message box that is up: its text,
// caption, style and owner. MessageBox records it.
#pragma once
#include "windows.h"
#include <string>

namespace vst::user {

struct MsgBoxInfo {
    std::string text, caption;
    UINT style;
    HWND owner;
};

// The record of the message box `hwnd`, or nullptr when it is none (or gone).
const MsgBoxInfo* GetMsgBoxInfo(HWND hwnd);

} // namespace vst::user
