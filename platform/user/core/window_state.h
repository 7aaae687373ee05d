// What the parts of USER, and the common dialogs above it, keep with a window:
// one slot per part in the window's record. The record owns what its slots
// hold; the window manager releases every slot once, when the window dies
// (after its WM_NCDESTROY), in one place. A part may empty its own slot
// earlier when its window stops being what it keeps state for.
#pragma once
#include "windows.h"
#include <memory>
#include <utility>

namespace vst::user {

// The base of whatever a part keeps with a window.
struct WindowState {
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    virtual ~WindowState() = default;
};

// The parts that keep state with a window, one slot each.
enum class WindowSlot {
    Menus,        // the system menu, where the menu bar was last drawn
    Mdi,          // an MDI client's children, window menu and maximized child
    Dialog,       // a dialog's procedure, font, default button, result
    MessageBox,   // a message box's text and layout
    Control,      // a control class's state (button, edit, list, combo, scroll bar)
    CommonDialog, // the common dialogs' own: USER holds it without knowing its type
};
inline constexpr int kWindowSlots = int(WindowSlot::CommonDialog) + 1;

// What a slot of a window holds; nullptr when empty or for a handle that is no
// window.
WindowState* WindowStateOf(HWND hwnd, WindowSlot slot);
// Puts `state` in a slot of a window; what was there goes. Returns the state
// put there, nullptr (and `state` goes) for a handle that is no window.
WindowState* SetWindowState(HWND hwnd, WindowSlot slot, std::unique_ptr<WindowState> state);

// Typed access: T is a WindowState naming its slot as T::kSlot.
template <class T> T* StateOf(HWND hwnd) {
    return dynamic_cast<T*>(WindowStateOf(hwnd, T::kSlot));
}
// Makes a fresh T in its slot of the window (what was there goes).
template <class T, class... Args> T* MakeState(HWND hwnd, Args&&... args) {
    return static_cast<T*>(
        SetWindowState(hwnd, T::kSlot, std::make_unique<T>(std::forward<Args>(args)...)));
}
// Puts a T made elsewhere in its slot of the window.
template <class T> T* AttachState(HWND hwnd, std::unique_ptr<T> state) {
    return static_cast<T*>(SetWindowState(hwnd, T::kSlot, std::move(state)));
}
// Empties T's slot of the window.
template <class T> void DropState(HWND hwnd) {
    SetWindowState(hwnd, T::kSlot, nullptr);
}

} // namespace vst::user
