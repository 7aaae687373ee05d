// The help engine's file model, shared by WinHelp and its tests.
#pragma once
#include "windows.h"
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vst::user {

struct HelpTopic {
    std::string title;
    long context = -1;                   // the HELP_CONTEXT number, -1 when none
    std::vector<std::string> paragraphs; // "" marks a paragraph break
};

struct HelpFile {
    std::string title;
    std::vector<HelpTopic> topics; // the first is the index
};

// Reads the text of a help file; false when it holds no topic.
bool ParseHelpText(const std::string& text, HelpFile& out);
// Reads a help file from the host's file system; false when it cannot.
bool LoadHelpFile(const std::string& path, HelpFile& out);
// The topic with that title (case-insensitive), -1 when none.
long FindHelpTopic(const HelpFile& f, const std::string& title);

// For tests: while a log is set, WinHelp appends (file, command) of each call
// and opens nothing, answering TRUE; nullptr ends it.
typedef std::vector<std::pair<std::string, UINT>> WinHelpLog;
void SetWinHelpLog(WinHelpLog* log);

// Help's start (winhelp.cpp): registers the help window's class.
void InitHelp();
// The help window's class and procedure.
inline constexpr char kHelpClass[] = "VstHelpWindow";
LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The help window WinHelp opened (0 when none) and the topic it shows.
HWND HelpWindow();
size_t HelpCurrentTopic();
// The links the help window shows: their screen rectangles and target topics.
std::vector<std::pair<RECT, size_t>> HelpLinks();

} // namespace vst::user
