// The help engine inside USER: its file model (help_file.cpp), the help window
// with its button row (winhelp.cpp) and the Search dialog (help_search.cpp),
// and what the tests look at.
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
    std::vector<std::string> keywords;   // .KEYWORDS, besides the title
};

struct HelpFile {
    std::string title;
    std::vector<HelpTopic> topics; // the first is the contents
};

// Reads the text of a help file; false when it holds no topic.
bool ParseHelpText(const std::string& text, HelpFile& out);
// Reads a help file from the host's file system; false when it cannot.
bool LoadHelpFile(const std::string& path, HelpFile& out);
// The topic with that title (case-insensitive), -1 when none.
long FindHelpTopic(const HelpFile& f, const std::string& title);

// One entry of Search's keyword list: the word and the topics that carry it.
struct HelpKeyword {
    std::string word;
    std::vector<size_t> topics; // in file order
};
// Every keyword of the file (the topics' titles among them), each once, sorted
// without regard to case.
std::vector<HelpKeyword> HelpKeywords(const HelpFile& f);
// The keyword Search selects for what is typed: the first that sorts at or
// after it (so the first one it begins), else the last.
size_t NearestHelpKeyword(const std::vector<HelpKeyword>& keywords, const std::string& typed);
// The order of the keyword list: without regard to case.
bool HelpLessNoCase(const std::string& a, const std::string& b);

// The Search dialog over `f`, owned by `owner`: the topic chosen with Go To,
// or nullopt when it was cancelled. It opens with `word` typed (its nearest
// keyword selected) and, with `showTopics`, that keyword's topics listed.
std::optional<size_t> RunHelpSearch(HWND owner, const HelpFile& f, const std::string& word = "",
                                    bool showTopics = false);
// The keyword spelled `word` (without regard to case), -1 when none.
long FindHelpKeyword(const std::vector<HelpKeyword>& keywords, const std::string& word);

// The controls of the help window's button row and of its dialogs.
inline constexpr int kHelpContents = 0x101, kHelpSearch = 0x102, kHelpBack = 0x103,
                     kHelpHistory = 0x104;
inline constexpr int kHistoryList = 0x110; // the History window's list
// Search: the keyword field and list, Show Topics, the topic list and Go To.
inline constexpr int kSearchWord = 0x120, kSearchWords = 0x121, kSearchShow = 0x122,
                     kSearchTopics = 0x123, kSearchGoTo = 0x124;

// For tests: while a log is set, WinHelp appends (file, command) of each call
// and opens nothing, answering TRUE; nullptr ends it. Returns the log set before.
typedef std::vector<std::pair<std::string, UINT>> WinHelpLog;
WinHelpLog* SetWinHelpLog(WinHelpLog* log);

// Help's start (winhelp.cpp): registers the help window's classes.
void InitHelp();
// The help window's class and procedure.
inline constexpr char kHelpClass[] = "VstHelpWindow";
LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The help window WinHelp opened (0 when none), the topic it shows, its
// History window (0 when closed) and the topics History lists, the latest first.
HWND HelpWindow();
size_t HelpCurrentTopic();
HWND HelpHistoryWindow();
std::vector<size_t> HelpHistory();
// The links the help window shows: their screen rectangles and target topics.
std::vector<std::pair<RECT, size_t>> HelpLinks();

} // namespace vst::user
