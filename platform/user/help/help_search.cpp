// The help window's Search dialog: the help file's keywords in a list under a
// field; what is typed selects the nearest keyword, Show Topics lists the
// topics that carry the selected one, and Go To shows the chosen topic.
#include "user/dialogs/dialog_internal.h"
#include "user/help/winhelp_internal.h"

namespace vst::user {

namespace {

// What one run of the dialog works on (the dialog is modal: one at a time).
struct SearchState {
    std::vector<HelpKeyword> keywords;
    std::vector<std::string> titles; // the file's topics
    long shown = -1;                 // the keyword whose topics the lower list holds
    bool filling = false;            // the field is being set from the list
    std::optional<size_t> chosen;
    std::string word; // typed when the dialog opens
    bool showTopics = false;
};
SearchState* g_search = nullptr;

// Empties the topic list: what it showed no longer follows the keyword.
void ClearTopics(HWND dlg) {
    if (g_search->shown < 0) return;
    g_search->shown = -1;
    SendDlgItemMessage(dlg, kSearchTopics, LB_RESETCONTENT, 0, 0);
    EnableWindow(GetDlgItem(dlg, kSearchGoTo), FALSE);
    SendMessage(dlg, DM_SETDEFID, kSearchShow, 0);
}

void ShowTopics(HWND dlg);

BOOL SearchInit(HWND dlg) {
    HWND list = GetDlgItem(dlg, kSearchWords);
    for (const HelpKeyword& k : g_search->keywords)
        SendMessage(list, LB_ADDSTRING, 0, LPARAM(k.word.c_str()));
    if (!g_search->keywords.empty()) SendMessage(list, LB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dlg, kSearchGoTo), FALSE);
    EnableWindow(GetDlgItem(dlg, kSearchShow), !g_search->keywords.empty());
    HWND field = GetDlgItem(dlg, kSearchWord);
    SetFocus(field);
    if (!g_search->word.empty()) {
        SetWindowText(field, g_search->word.c_str()); // selects the nearest keyword
        SendMessage(field, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    }
    if (g_search->showTopics) ShowTopics(dlg);
    return FALSE; // the focus is set
}

// Typing selects the nearest keyword.
void WordChanged(HWND dlg) {
    if (g_search->filling || g_search->keywords.empty()) return;
    char typed[256] = {};
    GetDlgItemText(dlg, kSearchWord, typed, sizeof typed);
    size_t i = NearestHelpKeyword(g_search->keywords, typed);
    HWND list = GetDlgItem(dlg, kSearchWords);
    SendMessage(list, LB_SETCURSEL, WPARAM(i), 0);
    // The nearest shows at the top of the list, as far as the list can scroll.
    SendMessage(list, LB_SETTOPINDEX, WPARAM(i), 0);
    ClearTopics(dlg);
}

// A keyword picked in the list goes into the field.
void WordPicked(HWND dlg) {
    int i = int(SendDlgItemMessage(dlg, kSearchWords, LB_GETCURSEL, 0, 0));
    if (i < 0 || size_t(i) >= g_search->keywords.size()) return;
    g_search->filling = true;
    SetDlgItemText(dlg, kSearchWord, g_search->keywords[size_t(i)].word.c_str());
    g_search->filling = false;
    ClearTopics(dlg);
}

void ShowTopics(HWND dlg) {
    int i = int(SendDlgItemMessage(dlg, kSearchWords, LB_GETCURSEL, 0, 0));
    if (i < 0 || size_t(i) >= g_search->keywords.size()) {
        MessageBeep(0);
        return;
    }
    // The field names the keyword: the list's selection, spelled as the file has it.
    WordPicked(dlg);
    g_search->shown = i;
    HWND topics = GetDlgItem(dlg, kSearchTopics);
    SendMessage(topics, LB_RESETCONTENT, 0, 0);
    for (size_t t : g_search->keywords[size_t(i)].topics)
        SendMessage(topics, LB_ADDSTRING, 0, LPARAM(g_search->titles[t].c_str()));
    SendMessage(topics, LB_SETCURSEL, 0, 0);
    EnableWindow(GetDlgItem(dlg, kSearchGoTo), TRUE);
    SendMessage(dlg, DM_SETDEFID, kSearchGoTo, 0);
    SetFocus(topics);
}

void GoToTopic(HWND dlg) {
    if (g_search->shown < 0) return;
    const HelpKeyword& k = g_search->keywords[size_t(g_search->shown)];
    int i = int(SendDlgItemMessage(dlg, kSearchTopics, LB_GETCURSEL, 0, 0));
    if (i < 0 || size_t(i) >= k.topics.size()) return;
    g_search->chosen = k.topics[size_t(i)];
    EndDialog(dlg, IDOK);
}

BOOL SearchCommand(HWND dlg, WPARAM id, LPARAM lParam) {
    WORD code = HIWORD(lParam);
    switch (id) {
    case kSearchWord:
        if (code == EN_CHANGE) WordChanged(dlg);
        return TRUE;
    case kSearchWords:
        if (code == LBN_SELCHANGE) WordPicked(dlg);
        if (code == LBN_DBLCLK) ShowTopics(dlg);
        return TRUE;
    case kSearchTopics:
        if (code == LBN_DBLCLK) GoToTopic(dlg);
        return TRUE;
    case kSearchShow: ShowTopics(dlg); return TRUE;
    case kSearchGoTo: GoToTopic(dlg); return TRUE;
    case IDOK: // Enter: the default button's work
        if (g_search->shown >= 0)
            GoToTopic(dlg);
        else
            ShowTopics(dlg);
        return TRUE;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

BOOL CALLBACK SearchDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return SearchInit(dlg);
    case WM_COMMAND: return SearchCommand(dlg, wParam, lParam);
    default: return FALSE;
    }
}

// The dialog, in dialog units of "Helv" 8: the keyword field and list at the
// top with Cancel and Show Topics beside them, a rule, the topics below with
// Go To beside them.
DialogTemplate SearchTemplate() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.x = 16;
    t.y = 16;
    t.cx = 252;
    t.cy = 186;
    t.caption = "Search";
    t.pointSize = 8;
    t.faceName = "Helv";
    const DWORD child = WS_CHILD | WS_VISIBLE;
    auto item = [&](int16_t x, int16_t y, int16_t cx, int16_t cy, int id, DWORD style,
                    const char* cls, const char* text) {
        t.items.push_back(DialogItem{x, y, cx, cy, uint16_t(id), child | style, cls, text, {}});
    };
    item(6, 6, 178, 18, -1, SS_LEFT, "static",
         "Type a &word, or select one from the list.\nThen choose Show Topics.");
    item(6, 26, 178, 12, kSearchWord, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "edit", "");
    item(6, 40, 178, 64, kSearchWords, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, "listbox",
         "");
    item(192, 6, 54, 14, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, "button", "Cancel");
    item(192, 24, 54, 14, kSearchShow, WS_TABSTOP | BS_DEFPUSHBUTTON, "button", "&Show Topics");
    item(0, 110, 252, 1, -1, SS_BLACKRECT, "static", "");
    item(6, 116, 178, 10, -1, SS_LEFT, "static", "Select a &topic, then choose Go To.");
    item(6, 128, 178, 52, kSearchTopics, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
         "listbox", "");
    item(192, 116, 54, 14, kSearchGoTo, WS_TABSTOP | BS_PUSHBUTTON, "button", "&Go To");
    return t;
}

} // namespace

std::optional<size_t> RunHelpSearch(HWND owner, const HelpFile& f, const std::string& word,
                                    bool showTopics) {
    SearchState state;
    state.word = word;
    state.showTopics = showTopics;
    state.keywords = HelpKeywords(f);
    for (const HelpTopic& t : f.topics)
        state.titles.push_back(t.title);
    SearchState* outer = g_search;
    g_search = &state;
    int r = RunModal(0, SearchTemplate(), owner, SearchDlgProc, 0);
    g_search = outer;
    if (r != IDOK) return std::nullopt;
    return state.chosen;
}

} // namespace vst::user
