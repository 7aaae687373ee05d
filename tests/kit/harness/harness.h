// The scenario harness: runs a program's WinMain on the headless display and
// lets a test drive it through real input, taking turns with it on one baton:
// the program runs until it would wait for input, then the test looks at the
// state and queues the next input. Nothing runs at the same time.
//
// Each test starts from a fresh platform (one process per test) with its own
// temporary Windows directory (VISTREL_WINDIR), so WIN.INI starts empty.
#pragma once
#include "hostmain/runtime.h"
#include "core/surface.h"
#include "core/backend.h"
#include "windows.h"
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vst::test {

struct ScreenConfig {
    int width = 640;
    int height = 480;
    int bpp = 24;        // 1, 4, 8 (settable palette) or 24
    bool planar = false; // with bpp 4: report 4 planes of 1 bit
};

struct MessageBoxInfo {
    HWND hwnd = 0;
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0; // the MB_ flags the program passed
};

struct LedgerCounts {
    size_t globalBlocks = 0;
    size_t lockedBlocks = 0; // blocks with a lock count above 0
    size_t localBlocks = 0;
    size_t gdiObjects = 0; // bitmaps, brushes, pens, fonts, palettes, regions (not stock)
    size_t dcs = 0;
    size_t procInstances = 0;
    size_t openFiles = 0;
    std::vector<std::string> details; // one line per live item, for failure messages
};

class Scenario {
  public:
    explicit Scenario(ScreenConfig cfg = {});
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // The program. start() returns when the program first waits for input.
    void start(VstWinMainProc winMain, const std::string& cmdLine = "", int show = SW_SHOWNORMAL);
    bool running() const;
    int exitCode() const; // WinMain's result once it returned
    void runUntilIdle();  // lets queued input be handled
    // Runs until the program has ended (fails the test after a few seconds).
    bool waitForExit();

    // Input, in screen coordinates. Each queues the events and runs until idle.
    void moveTo(int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(int x, int y, int button = 1);
    void doubleClick(int x, int y);
    void drag(int x0, int y0, int x1, int y1, int steps = 4);
    void key(uint16_t vk, uint32_t mods = 0); // down and up
    void keyDown(uint16_t vk, uint32_t mods = 0);
    void keyUp(uint16_t vk, uint32_t mods = 0);
    void type(const std::string& text); // characters (with their keys)
    void closeRequest(HWND topLevel);   // the window manager's close
    // Several events at once, handled without idling in between.
    void queue(const display::Event& ev);
    void advanceClock(uint32_t ms); // virtual time for double clicks

    // Windows.
    HWND findWindow(const char* className, const char* title = nullptr) const; // any level
    std::vector<HWND> findAll(const char* className) const;
    std::string text(HWND hwnd) const;
    RECT screenRect(HWND hwnd) const;       // outer rectangle on the screen
    RECT clientScreenRect(HWND hwnd) const; // client area on the screen
    POINT clientToScreen(HWND hwnd, int x, int y) const;
    // Clicks a control (its centre) or a point of a window's client area.
    void clickWindow(HWND hwnd);
    void clickClient(HWND hwnd, int x, int y, int button = 1);
    // The desktop icon of a minimized top-level window (0 when not minimized).
    RECT iconRect(HWND topLevel) const;

    // Pixels (RGB, what a user sees).
    Surface screen() const; // bpp 24, the whole screen incl. overlay
    Rgb screenPixel(int x, int y) const;
    Surface clientPixels(HWND hwnd) const; // bpp 24, the visible client area

    // Message boxes and dialogs.
    std::optional<MessageBoxInfo> messageBox() const; // the one that is up
    void answerMessageBox(int buttonId);              // presses that button
    HWND activeDialog() const;                        // the topmost modal dialog, or 0
    void pressDialogButton(HWND dlg, int id);         // clicks the control with that id

    // Screen set-up of the headless display.
    // The monitors (none: the whole screen is one), plugged in or taken away.
    void setMonitors(const std::vector<display::Monitor>& monitors);
    void setDesktop(const Surface& rgb); // the desktop background
    display::ForeignId addForeignWindow(const Rect& outer, const Rect& client, const Surface& rgb,
                                        const std::string& title = "");
    void removeForeignWindow(display::ForeignId id);
    // Another program owns the clipboard with these formats' bytes; a format
    // without bytes is one it offers and never delivers.
    void setForeignClipboard(const std::map<uint16_t, std::vector<uint8_t>>& data);
    HWND foreignHwnd(display::ForeignId id) const; // its handle in the program

    // The ledger: what the program holds, and handles that failed.
    LedgerCounts ledger() const;
    std::vector<std::string> badHandles() const;

    // Resets VISTREL_WINDIR contents and returns its path (before start()).
    std::string windowsDir() const;

  private:
    struct Impl;
    Impl* impl_;
};

} // namespace vst::test
