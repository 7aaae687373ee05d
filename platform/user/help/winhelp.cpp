// WinHelp: the platform's help engine. It shows a help file (help_file.cpp
// reads it) in a top-level help window of its own, opened at the file's
// contents (HELP_CONTENTS), at a topic by its number (HELP_CONTEXT) or by a
// keyword (HELP_KEY: its one topic, else Search with the keyword's topics
// listed; HELP_PARTIALKEY: Search with the word typed); HELP_QUIT closes it.
// A help file that cannot be read is reported in a message box that names it.
//
// The help window holds the era's button row above the topic:
//   Contents  the file's contents topic (its first)
//   Search    a dialog of the file's keywords: type or pick one, Show Topics
//             lists the topics that carry it, Go To shows the chosen one
//   Back      the topic shown before this one (grayed when there is none)
//   History   a small window listing the topics shown since the help window
//             opened, the latest first; choosing one shows it
// Each button answers its underlined letter, alone or with Alt (C, S, B, T).
// A click on a link (green, underlined) opens its topic; Backspace is Back;
// the arrows, Page Up and Down, Home and End scroll; Esc closes the window.
#include "user/core/draw31.h"
#include "user/core/mnemonic.h"
#include "user/core/rect_util.h"
#include "user/help/winhelp_internal.h"
#include "user/core/classspec.h"
#include "kernel/kernel_internal.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <sstream>
#include <utility>

namespace vst::user {

namespace {

inline constexpr char kTopicClass[] = "VstHelpTopic";
inline constexpr char kHistoryClass[] = "VstHelpHistory";
inline constexpr size_t kHistoryMost = 40; // History keeps the latest visits

struct HelpView {
    HWND hwnd = 0;       // the help window
    HWND topicWnd = 0;   // the topic, below the button row
    HWND historyWnd = 0; // History, while it is open
    std::string path;
    HelpFile file;
    size_t topic = 0;
    std::vector<size_t> back;    // the topics Back returns to, the latest last
    std::vector<size_t> visited; // the topics shown, the latest last
    // What the next Search opens with (HELP_KEY, HELP_PARTIALKEY).
    std::string searchWord;
    bool searchShowsTopics = false;
    int scroll = 0; // pixels scrolled down
    int contentHeight = 0;
    struct Link {
        RECT rc; // in the topic window's client area
        size_t topic;
    };
    std::vector<Link> links;
};

std::unique_ptr<HelpView>& View() {
    static std::unique_ptr<HelpView> view;
    return view;
}

struct RowButton {
    int id;
    const char* text;
};
constexpr std::array<RowButton, 4> kRow = {{{kHelpContents, "&Contents"},
                                            {kHelpSearch, "&Search"},
                                            {kHelpBack, "&Back"},
                                            {kHelpHistory, "His&tory"}}};

// The button row's measures in the system font: every button as wide as the
// widest text needs, all of one height.
struct RowMetrics {
    int margin = 4, gap = 3;
    int cx = 0, cy = 0;
    int height() const { return margin * 2 + cy + 1; } // the rule below included
    int width() const { return margin * 2 + int(kRow.size()) * cx + int(kRow.size() - 1) * gap; }
};

RowMetrics MeasureRow(HWND hwnd) {
    RowMetrics m;
    HDC hdc = GetDC(hwnd);
    if (!hdc) return m;
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int widest = 0;
    for (const RowButton& b : kRow) {
        std::string shown;
        for (const char* p = b.text; *p; ++p)
            if (*p != '&') shown += *p;
        widest =
            std::max(widest, int(LOWORD(GetTextExtent(hdc, shown.c_str(), int(shown.size())))));
    }
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
    int avg = std::max(1, int(tm.tmAveCharWidth));
    m.cx = widest + 3 * avg;
    m.cy = int(tm.tmHeight) + 8;
    m.margin = std::max(4, int(tm.tmHeight) / 4);
    return m;
}

// One piece of a laid-out line: plain text or a link.
struct Run {
    std::string text;
    long link = -1; // topic index, -1 for plain text
};

std::vector<Run> SplitLinks(const HelpFile& f, const std::string& text) {
    std::vector<Run> runs;
    size_t i = 0;
    while (i < text.size()) {
        size_t a = text.find('@', i);
        size_t b = a == std::string::npos ? a : text.find('@', a + 1);
        if (b == std::string::npos) {
            runs.push_back(Run{text.substr(i), -1});
            break;
        }
        if (a > i) runs.push_back(Run{text.substr(i, a - i), -1});
        std::string name = text.substr(a + 1, b - a - 1);
        long t = FindHelpTopic(f, name);
        runs.push_back(Run{name, t});
        i = b + 1;
    }
    return runs;
}

// Lays out (and, with a DC that paints, draws) the current topic; returns the height.
int LayoutTopic(HelpView& v, HDC hdc, int width, bool paint) {
    v.links.clear();
    if (v.file.topics.empty()) return 0;
    const HelpTopic& t = v.file.topics[v.topic];
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int lineH = tm.tmHeight > 0 ? tm.tmHeight + tm.tmExternalLeading : 16;
    int margin = 8;
    int x = margin, y = margin - v.scroll;
    int right = std::max(width - margin, margin + 40);
    COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT), linkColor = RGB(0, 128, 0);
    SetBkMode(hdc, TRANSPARENT);

    auto newLine = [&] {
        x = margin;
        y += lineH;
    };
    auto word = [&](const std::string& w, long link) {
        int cx = LOWORD(GetTextExtent(hdc, w.c_str(), int(w.size())));
        int space = LOWORD(GetTextExtent(hdc, " ", 1));
        if (x > margin && x + cx > right) newLine();
        if (paint) {
            SetTextColor(hdc, link >= 0 ? linkColor : textColor);
            TextOut(hdc, x, y, w.c_str(), int(w.size()));
        }
        if (link >= 0) {
            RECT u = MkRect(x, y + lineH - 2, x + cx, y + lineH - 1);
            if (paint) FillSolid(hdc, u, linkColor);
            v.links.push_back(HelpView::Link{MkRect(x, y, x + cx, y + lineH), size_t(link)});
        }
        x += cx + space;
    };
    // A link is laid out whole; plain text word by word.
    auto words = [&](const std::string& text) {
        for (const Run& r : SplitLinks(v.file, text)) {
            if (r.link >= 0) {
                word(r.text, r.link);
                continue;
            }
            std::istringstream in(r.text);
            std::string w;
            while (in >> w)
                word(w, -1);
        }
    };
    auto paragraph = [&](const std::string& text) {
        words(text);
        newLine();
    };

    // The topic's title, underlined with a rule.
    if (paint) {
        SetTextColor(hdc, textColor);
        TextOut(hdc, margin, y, t.title.c_str(), int(t.title.size()));
        RECT rule = MkRect(margin, y + lineH + 1, right, y + lineH + 2);
        FillSolid(hdc, rule, textColor);
    }
    y += lineH + lineH / 2;
    int tabStop = 16 * std::max(1, int(tm.tmAveCharWidth));
    for (const std::string& p : t.paragraphs) {
        if (p.empty()) {
            y += lineH / 2;
            continue;
        }
        if (p[0] == '\t') {
            // Columns apart by two or more spaces go to the next tab stop.
            std::vector<std::string> cells;
            size_t i = 1;
            while (i < p.size()) {
                size_t gap = p.find("  ", i);
                cells.push_back(
                    p.substr(i, gap == std::string::npos ? std::string::npos : gap - i));
                if (gap == std::string::npos) break;
                i = p.find_first_not_of(' ', gap);
                if (i == std::string::npos) break;
            }
            int cx = margin + 16;
            for (size_t k = 0; k < cells.size(); ++k) {
                x = cx;
                words(cells[k]);
                cx = std::max(cx + tabStop, x + 8);
            }
            newLine();
            continue;
        }
        paragraph(p);
    }
    if (v.topic == 0 && v.file.topics.size() > 1) {
        y += lineH / 2;
        for (size_t i = 1; i < v.file.topics.size(); ++i) {
            x = margin + 16;
            word(v.file.topics[i].title, long(i));
            newLine();
        }
    }
    return y + v.scroll + margin;
}

void UpdateScrollBar(HelpView& v) {
    RECT rc;
    GetClientRect(v.topicWnd, &rc);
    int maxScroll = std::max(0, v.contentHeight - rc.bottom);
    v.scroll = std::clamp(v.scroll, 0, maxScroll);
    SetScrollRange(v.topicWnd, SB_VERT, 0, maxScroll, FALSE);
    SetScrollPos(v.topicWnd, SB_VERT, v.scroll, TRUE);
}

void Relayout(HelpView& v) {
    if (!v.topicWnd) return;
    HDC hdc = GetDC(v.topicWnd);
    if (!hdc) return;
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    RECT rc;
    GetClientRect(v.topicWnd, &rc);
    int keep = v.scroll;
    v.scroll = 0;
    v.contentHeight = LayoutTopic(v, hdc, rc.right, false);
    v.scroll = keep;
    SelectObject(hdc, old);
    ReleaseDC(v.topicWnd, hdc);
    UpdateScrollBar(v);
}

// ---- Navigation -------------------------------------------------------------------

void FillHistory(HelpView& v) {
    if (!v.historyWnd) return;
    HWND list = GetDlgItem(v.historyWnd, kHistoryList);
    if (!list) return;
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (auto it = v.visited.rbegin(); it != v.visited.rend(); ++it)
        SendMessage(list, LB_ADDSTRING, 0, LPARAM(v.file.topics[*it].title.c_str()));
    SendMessage(list, LB_SETCURSEL, 0, 0);
}

void UpdateButtons(HelpView& v) {
    if (HWND b = GetDlgItem(v.hwnd, kHelpBack)) EnableWindow(b, !v.back.empty());
}

// Shows a topic and notes the visit; Back's list is the caller's.
void ShowTopic(HelpView& v, size_t topic) {
    if (topic >= v.file.topics.size()) return;
    v.topic = topic;
    v.scroll = 0;
    if (v.visited.empty() || v.visited.back() != topic) {
        v.visited.push_back(topic);
        if (v.visited.size() > kHistoryMost) v.visited.erase(v.visited.begin());
    }
    Relayout(v);
    InvalidateRect(v.topicWnd, nullptr, TRUE);
    UpdateButtons(v);
    FillHistory(v);
}

// Goes to a topic from the one shown, which Back then returns to.
void GoTo(HelpView& v, size_t topic) {
    if (topic >= v.file.topics.size() || topic == v.topic) return;
    v.back.push_back(v.topic);
    ShowTopic(v, topic);
}

void GoBack(HelpView& v) {
    if (v.back.empty()) return;
    size_t t = v.back.back();
    v.back.pop_back();
    ShowTopic(v, t);
}

void ShowHistory(HelpView& v);

void Search(HWND help) {
    HelpView* v = View().get();
    if (!v || v->hwnd != help) return;
    HelpFile file = v->file; // the dialog's own copy: WinHelp may change the view meanwhile
    std::string word = std::exchange(v->searchWord, std::string());
    bool show = std::exchange(v->searchShowsTopics, false);
    std::optional<size_t> chosen = RunHelpSearch(help, file, word, show);
    v = View().get();
    if (!v || v->hwnd != help) return;
    if (chosen) GoTo(*v, *chosen);
    SetFocus(v->topicWnd);
}

void Command(HelpView& v, int id) {
    HWND help = v.hwnd;
    switch (id) {
    case kHelpContents: GoTo(v, 0); break;
    case kHelpSearch: Search(help); break;
    case kHelpBack: GoBack(v); break;
    case kHelpHistory: ShowHistory(v); break;
    default: return;
    }
    // The buttons keep no focus: the keys go on scrolling the topic.
    if (HelpView* now = View().get(); now && now->hwnd == help && id != kHelpHistory)
        SetFocus(now->topicWnd);
}

// A button's underlined letter, alone or with Alt: true when one took it.
bool Mnemonic(HelpView& v, WPARAM ch) {
    char up = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const RowButton& b : kRow)
        if (MnemonicOf(b.text) == up) {
            HWND btn = GetDlgItem(v.hwnd, b.id);
            if (btn && IsWindowEnabled(btn)) Command(v, b.id);
            return true;
        }
    return false;
}

void ScrollBy(HelpView& v, int dy) {
    v.scroll += dy;
    UpdateScrollBar(v);
    InvalidateRect(v.topicWnd, nullptr, TRUE);
}

// ---- The help window: the button row and the topic below it ------------------------

HelpView* ViewOf(HWND help) {
    HelpView* v = View().get();
    return v && v->hwnd == help ? v : nullptr;
}

LRESULT HelpFramePaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RowMetrics m = MeasureRow(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSolid(hdc, MkRect(0, m.height() - 1, rc.right, m.height()), GetSysColor(COLOR_WINDOWFRAME));
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT HelpFrameSize(HWND hwnd) {
    HelpView* v = ViewOf(hwnd);
    if (!v) return 0;
    RowMetrics m = MeasureRow(hwnd);
    RECT rc;
    GetClientRect(hwnd, &rc);
    for (size_t i = 0; i < kRow.size(); ++i)
        if (HWND b = GetDlgItem(hwnd, kRow[i].id))
            MoveWindow(b, m.margin + int(i) * (m.cx + m.gap), m.margin, m.cx, m.cy, TRUE);
    if (v->topicWnd)
        MoveWindow(v->topicWnd, 0, m.height(), rc.right, std::max(0, rc.bottom - m.height()), TRUE);
    return 0;
}

// The window stays wide enough for the whole button row.
LRESULT HelpFrameMinMax(HWND hwnd, LPARAM lParam) {
    DefWindowProc(hwnd, WM_GETMINMAXINFO, 0, lParam);
    auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
    RowMetrics m = MeasureRow(hwnd);
    RECT r = MkRect(0, 0, m.width(), m.height() * 3);
    AdjustWindowRect(&r, DWORD(GetWindowLong(hwnd, GWL_STYLE)), FALSE);
    mmi->ptMinTrackSize.x = std::max<int16_t>(mmi->ptMinTrackSize.x, int16_t(r.right - r.left));
    mmi->ptMinTrackSize.y = std::max<int16_t>(mmi->ptMinTrackSize.y, int16_t(r.bottom - r.top));
    return 0;
}

LRESULT HelpFrameCommand(HWND hwnd, WPARAM id) {
    if (HelpView* v = ViewOf(hwnd)) Command(*v, int(id));
    return 0;
}

LRESULT HelpFrameSysChar(HWND hwnd, WPARAM ch, LPARAM lParam) {
    HelpView* v = ViewOf(hwnd);
    if (v && Mnemonic(*v, ch)) return 0;
    return DefWindowProc(hwnd, WM_SYSCHAR, ch, lParam);
}

LRESULT HelpFrameSetFocus(HWND hwnd) {
    if (HelpView* v = ViewOf(hwnd); v && v->topicWnd) SetFocus(v->topicWnd);
    return 0;
}

LRESULT HelpFrameDestroy(HWND hwnd) {
    if (HelpView* v = ViewOf(hwnd); v && v->historyWnd) DestroyWindow(v->historyWnd);
    return 0;
}

// The view goes after the children, which look at it to the end.
LRESULT HelpFrameGone(HWND hwnd) {
    if (ViewOf(hwnd)) View().reset();
    return 0;
}

// The topic's procedure: painting, scrolling, the keys and the links.
HelpView* ViewOfTopic(HWND topic) {
    HelpView* v = View().get();
    return v && v->topicWnd == topic ? v : nullptr;
}

LRESULT TopicPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (HelpView* v = ViewOfTopic(hwnd)) {
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        RECT rc;
        GetClientRect(hwnd, &rc);
        LayoutTopic(*v, hdc, rc.right, true);
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT TopicSize(HWND hwnd) {
    if (HelpView* v = ViewOfTopic(hwnd)) Relayout(*v);
    return 0;
}

LRESULT TopicKey(HWND hwnd, WPARAM vk) {
    HelpView* v = ViewOfTopic(hwnd);
    if (!v) return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    switch (vk) {
    case VK_ESCAPE: DestroyWindow(v->hwnd); break;
    case VK_BACK: GoBack(*v); break;
    case VK_UP: ScrollBy(*v, -16); break;
    case VK_DOWN: ScrollBy(*v, 16); break;
    case VK_PRIOR: ScrollBy(*v, -std::max(16, rc.bottom - 16)); break;
    case VK_NEXT: ScrollBy(*v, std::max(16, rc.bottom - 16)); break;
    case VK_HOME: ScrollBy(*v, -v->contentHeight); break;
    case VK_END: ScrollBy(*v, v->contentHeight); break;
    default: break;
    }
    return 0;
}

LRESULT TopicChar(HWND hwnd, WPARAM ch) {
    if (HelpView* v = ViewOfTopic(hwnd)) Mnemonic(*v, ch);
    return 0;
}

LRESULT TopicSysChar(HWND hwnd, WPARAM ch, LPARAM lParam) {
    HelpView* v = ViewOfTopic(hwnd);
    if (v && Mnemonic(*v, ch)) return 0;
    return DefWindowProc(hwnd, WM_SYSCHAR, ch, lParam);
}

LRESULT TopicScroll(HWND hwnd, WPARAM code, LPARAM lParam) {
    HelpView* v = ViewOfTopic(hwnd);
    if (!v) return 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    switch (code) {
    case SB_LINEUP: ScrollBy(*v, -16); break;
    case SB_LINEDOWN: ScrollBy(*v, 16); break;
    case SB_PAGEUP: ScrollBy(*v, -std::max(16, rc.bottom - 16)); break;
    case SB_PAGEDOWN: ScrollBy(*v, std::max(16, rc.bottom - 16)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollBy(*v, int(LOWORD(lParam)) - v->scroll); break;
    default: break;
    }
    return 0;
}

LRESULT TopicClick(HWND hwnd, LPARAM lParam) {
    HelpView* v = ViewOfTopic(hwnd);
    if (!v) return 0;
    if (GetFocus() != hwnd) SetFocus(hwnd);
    POINT p = MakePointFromLong(DWORD(lParam));
    for (const HelpView::Link& l : v->links)
        if (PtInRect(&l.rc, p)) {
            GoTo(*v, l.topic);
            break;
        }
    return 0;
}

LRESULT CALLBACK HelpTopicProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return TopicPaint(hwnd);
    case WM_SIZE: return TopicSize(hwnd);
    case WM_KEYDOWN: return TopicKey(hwnd, wParam);
    case WM_CHAR: return TopicChar(hwnd, wParam);
    case WM_SYSCHAR: return TopicSysChar(hwnd, wParam, lParam);
    case WM_VSCROLL: return TopicScroll(hwnd, wParam, lParam);
    case WM_LBUTTONDOWN: return TopicClick(hwnd, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- History: a small window listing the topics shown, the latest first ------------

WNDPROC g_listProc = nullptr; // the list box's own procedure, under History's keys

void HistoryChoose(HWND history) {
    HelpView* v = View().get();
    if (!v || v->historyWnd != history) return;
    HWND list = GetDlgItem(history, kHistoryList);
    int i = int(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (i < 0 || size_t(i) >= v->visited.size()) return;
    GoTo(*v, v->visited[v->visited.size() - 1 - size_t(i)]);
}

// Enter goes to the selected topic, Esc closes History.
LRESULT CALLBACK HistoryListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        HistoryChoose(GetParent(hwnd));
        return 0;
    }
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        DestroyWindow(GetParent(hwnd));
        return 0;
    }
    return g_listProc ? CallWindowProc(g_listProc, hwnd, msg, wParam, lParam) : 0;
}

LRESULT HistoryCreate(HWND hwnd) {
    HWND list = CreateWindow("listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 0, 0,
                             0, 0, hwnd, HMENU(kHistoryList), 0, nullptr);
    if (!list) return -1;
    WNDPROC own = SetWindowProc(list, HistoryListProc);
    if (!g_listProc) g_listProc = own;
    return 0;
}

LRESULT HistorySize(HWND hwnd) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (HWND list = GetDlgItem(hwnd, kHistoryList))
        MoveWindow(list, 0, 0, rc.right, rc.bottom, TRUE);
    return 0;
}

LRESULT HistoryCommand(HWND hwnd, WPARAM id, LPARAM lParam) {
    if (int(id) == kHistoryList && HIWORD(lParam) == LBN_DBLCLK) HistoryChoose(hwnd);
    return 0;
}

LRESULT HistoryFocus(HWND hwnd) {
    if (HWND list = GetDlgItem(hwnd, kHistoryList)) SetFocus(list);
    return 0;
}

LRESULT HistoryDestroy(HWND hwnd) {
    if (HelpView* v = View().get(); v && v->historyWnd == hwnd) v->historyWnd = 0;
    return 0;
}

LRESULT CALLBACK HelpHistoryProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return HistoryCreate(hwnd);
    case WM_SIZE: return HistorySize(hwnd);
    case WM_COMMAND: return HistoryCommand(hwnd, wParam, lParam);
    case WM_SETFOCUS: return HistoryFocus(hwnd);
    case WM_DESTROY: return HistoryDestroy(hwnd);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Opens History beside the topic (or brings it forward), its latest entry selected.
void ShowHistory(HelpView& v) {
    if (!v.historyWnd) {
        RECT hr;
        GetWindowRect(v.hwnd, &hr);
        HDC hdc = GetDC(v.hwnd);
        TEXTMETRIC tm{};
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        GetTextMetrics(hdc, &tm);
        SelectObject(hdc, old);
        ReleaseDC(v.hwnd, hdc);
        int cx = std::max(32 * int(tm.tmAveCharWidth), (hr.right - hr.left) / 2);
        RECT r = MkRect(0, 0, cx, 10 * int(tm.tmHeight));
        DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        AdjustWindowRect(&r, style, FALSE);
        int w = r.right - r.left, h = r.bottom - r.top;
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        int x = std::clamp(int(hr.right) - w - 8, 0, std::max(0, sw - w));
        // Below the button row, so that the row stays in view.
        RECT tr;
        GetWindowRect(v.topicWnd, &tr);
        int y = std::clamp(int(tr.top) + 8, 0, std::max(0, sh - h));
        HWND h2 =
            CreateWindow(kHistoryClass, "Help History", style, x, y, w, h, v.hwnd, 0, 0, nullptr);
        if (!h2) return;
        if (HelpView* now = View().get()) now->historyWnd = h2;
        FillHistory(*View());
        ShowWindow(h2, SW_SHOWNORMAL);
    } else {
        BringWindowToTop(v.historyWnd);
        SetActiveWindow(v.historyWnd);
    }
}

} // namespace

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: return HelpFramePaint(hwnd);
    case WM_SIZE: return HelpFrameSize(hwnd);
    case WM_GETMINMAXINFO: return HelpFrameMinMax(hwnd, lParam);
    case WM_COMMAND: return HelpFrameCommand(hwnd, wParam);
    case WM_SYSCHAR: return HelpFrameSysChar(hwnd, wParam, lParam);
    case WM_SETFOCUS: return HelpFrameSetFocus(hwnd);
    case WM_DESTROY: return HelpFrameDestroy(hwnd);
    case WM_NCDESTROY: return HelpFrameGone(hwnd);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace {

std::string CaptionOf(const HelpFile& f) {
    return f.title.empty() ? std::string("Help") : f.title;
}

// Makes the help window with its row and topic; false when it cannot.
bool MakeHelpWindow(HelpView& v) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Three quarters of the screen, and never narrower than the button row.
    RowMetrics m = MeasureRow(0);
    RECT row = MkRect(0, 0, m.width(), m.height());
    AdjustWindowRect(&row, WS_OVERLAPPEDWINDOW, FALSE);
    int cx = std::min(std::max({sw * 3 / 4, 360, row.right - row.left}), sw),
        cy = std::min(std::max(sh * 4 / 5, 240), sh);
    HWND hwnd = CreateWindow(kHelpClass, CaptionOf(v.file).c_str(), WS_OVERLAPPEDWINDOW, sw - cx, 0,
                             cx, cy, 0, 0, 0, nullptr);
    if (!hwnd || View().get() != &v) return false;
    v.hwnd = hwnd;
    for (const RowButton& b : kRow)
        if (!CreateWindow("button", b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
                          HMENU(b.id), 0, nullptr))
            return false;
    v.topicWnd = CreateWindow(kTopicClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0, hwnd,
                              0, 0, nullptr);
    if (!v.topicWnd) return false;
    HelpFrameSize(hwnd);
    return true;
}

bool OpenHelp(HWND owner, const std::string& path, std::optional<size_t> topic) {
    HelpFile file;
    if (!LoadHelpFile(path, file)) {
        std::string text = "Cannot find the help file \"" + path +
                           "\". Check that it is installed beside the program.";
        MessageBox(owner, text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    std::unique_ptr<HelpView>& view = View();
    if (!view) {
        view = std::make_unique<HelpView>();
        view->path = path;
        view->file = std::move(file);
        HelpView& v = *view;
        if (!MakeHelpWindow(v)) {
            if (View().get() == &v) {
                HWND h = v.hwnd;
                View().reset();
                if (h) DestroyWindow(h);
            }
            return false;
        }
        ShowTopic(v, topic.value_or(0));
        ShowWindow(v.hwnd, SW_SHOWNORMAL);
    } else {
        HelpView& v = *view;
        if (v.path != path) {
            // Another file: Back and History were about the last one.
            v.back.clear();
            v.visited.clear();
            v.topic = 0;
        }
        bool first = v.visited.empty();
        v.path = path;
        v.file = std::move(file);
        v.topic = std::min(v.topic, v.file.topics.size() - 1);
        v.back.erase(std::remove_if(v.back.begin(), v.back.end(),
                                    [&](size_t t) { return t >= v.file.topics.size(); }),
                     v.back.end());
        v.visited.erase(std::remove_if(v.visited.begin(), v.visited.end(),
                                       [&](size_t t) { return t >= v.file.topics.size(); }),
                        v.visited.end());
        SetWindowText(v.hwnd, CaptionOf(v.file).c_str());
        BringWindowToTop(v.hwnd);
        if (first)
            ShowTopic(v, topic.value_or(0));
        else if (topic.value_or(0) != v.topic)
            GoTo(v, topic.value_or(0));
        else
            ShowTopic(v, v.topic);
    }
    UpdateWindow(View()->hwnd);
    return true;
}

} // namespace

HWND HelpWindow() {
    return View() ? View()->hwnd : HWND(0);
}
size_t HelpCurrentTopic() {
    return View() ? View()->topic : 0;
}
HWND HelpHistoryWindow() {
    return View() ? View()->historyWnd : HWND(0);
}
std::vector<size_t> HelpHistory() {
    std::vector<size_t> out;
    if (View()) out.assign(View()->visited.rbegin(), View()->visited.rend());
    return out;
}

std::vector<std::pair<RECT, size_t>> HelpLinks() {
    std::vector<std::pair<RECT, size_t>> out;
    HelpView* v = View().get();
    if (!v || !v->topicWnd) return out;
    POINT o{0, 0};
    ClientToScreen(v->topicWnd, &o);
    for (const HelpView::Link& l : v->links) {
        RECT r = l.rc;
        OffsetRect(&r, o.x, o.y);
        out.emplace_back(r, l.topic);
    }
    return out;
}

namespace {
WinHelpLog* g_helpLog = nullptr; // SetWinHelpLog
} // namespace

WinHelpLog* SetWinHelpLog(WinHelpLog* log) {
    return std::exchange(g_helpLog, log);
}

void InitHelp() {
    // A platform started again starts without the last one's help window.
    View().reset();
    g_listProc = nullptr;
    static const ClassSpec kSpecs[] = {
        {kHelpClass, HelpWndProc, CS_GLOBALCLASS, IDC_ARROW, COLOR_BTNFACE + 1, 0},
        {kTopicClass, HelpTopicProc, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, IDC_ARROW,
         COLOR_WINDOW + 1, 0},
        {kHistoryClass, HelpHistoryProc, CS_GLOBALCLASS, IDC_ARROW, COLOR_WINDOW + 1, 0},
    };
    for (const ClassSpec& s : kSpecs)
        RegisterClassSpec(s);
}

} // namespace vst::user

using namespace vst::user;

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, LPARAM data) {
    if (g_helpLog) {
        g_helpLog->push_back({helpFile ? helpFile : "", command});
        return TRUE;
    }
    if (command == HELP_QUIT) {
        if (HWND h = HelpWindow()) DestroyWindow(h);
        return TRUE;
    }
    if (!helpFile) return FALSE;
    // An installed program's help file lies in its data folder, not beside it.
    std::string path = vst::kernel::ProgramDataPath(helpFile);
    std::optional<size_t> topic;
    // HELP_CONTEXT opens the topic of that number. HELP_KEY opens the one topic
    // that carries the keyword; with more (or none) Search opens over the
    // contents with the keyword typed (and its topics listed), as it does for
    // HELP_PARTIALKEY. Every other command (HELP_CONTENTS, which is
    // HELP_INDEX) opens the contents.
    std::optional<std::string> search;
    bool showTopics = false;
    HelpFile f;
    if (command == HELP_CONTEXT && LoadHelpFile(path, f)) {
        for (size_t i = 0; i < f.topics.size(); ++i)
            if (f.topics[i].context == long(data)) topic = i;
    } else if ((command == HELP_KEY || command == HELP_PARTIALKEY) && LoadHelpFile(path, f)) {
        std::string word = data ? reinterpret_cast<LPCSTR>(data) : "";
        std::vector<HelpKeyword> keywords = HelpKeywords(f);
        long k = FindHelpKeyword(keywords, word);
        if (command == HELP_KEY && k >= 0 && keywords[size_t(k)].topics.size() == 1) {
            topic = keywords[size_t(k)].topics.front();
        } else {
            search = word;
            showTopics = command == HELP_KEY && k >= 0;
        }
    }
    if (!OpenHelp(hwnd, path, topic)) return FALSE;
    // Search runs from the help window's own queue, once WinHelp has returned.
    if (search && View()) {
        View()->searchWord = *search;
        View()->searchShowsTopics = showTopics;
        PostMessage(View()->hwnd, WM_COMMAND, kHelpSearch, 0);
    }
    return TRUE;
}
