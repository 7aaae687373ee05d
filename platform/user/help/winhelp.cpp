// WinHelp: the platform's help engine. It shows a help file in a top-level help
// window of its own, opened at the file's index; HELP_QUIT closes it. A help file
// that cannot be read is reported in a message box that names it.
//
// The help file format (plain text, Windows-1252, lines end with LF or CR LF):
//   ; a comment line
//   .TITLE <text>     the title of the whole file (the help window's caption)
//   .TOPIC <title>    starts a topic; the first topic is the index
//   .CONTEXT <n>      the number HELP_CONTEXT finds the current topic by
//   anything else     the topic's text: consecutive lines make one paragraph,
//                     blank lines separate paragraphs, a line starting with a
//                     space is kept as a line of its own (tables, key lists)
//                     and "@Title@" inside text links the topic of that title.
// The index lists every other topic after its own text. A click on a link opens
// its topic; Backspace or the "Index" link goes back; Esc closes the window.
#include "kernel/kernel_internal.h"
#include "user/core/draw31.h"
#include "user/core/rect_util.h"
#include "user/help/winhelp_internal.h"
#include "user/core/classspec.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace vst::user {

namespace {

struct HelpView {
    HWND hwnd = 0;
    std::string path;
    HelpFile file;
    size_t topic = 0;
    int scroll = 0; // pixels scrolled down
    int contentHeight = 0;
    struct Link {
        RECT rc;
        size_t topic;
    };
    std::vector<Link> links;
};

std::unique_ptr<HelpView>& View() {
    static std::unique_ptr<HelpView> view;
    return view;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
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

    if (v.topic != 0) {
        word("Index", 0);
        newLine();
        y += lineH / 2;
    }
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
    GetClientRect(v.hwnd, &rc);
    int maxScroll = std::max(0, v.contentHeight - rc.bottom);
    v.scroll = std::clamp(v.scroll, 0, maxScroll);
    SetScrollRange(v.hwnd, SB_VERT, 0, maxScroll, FALSE);
    SetScrollPos(v.hwnd, SB_VERT, v.scroll, TRUE);
}

void Relayout(HelpView& v) {
    HDC hdc = GetDC(v.hwnd);
    if (!hdc) return;
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    RECT rc;
    GetClientRect(v.hwnd, &rc);
    int keep = v.scroll;
    v.scroll = 0;
    v.contentHeight = LayoutTopic(v, hdc, rc.right, false);
    v.scroll = keep;
    SelectObject(hdc, old);
    ReleaseDC(v.hwnd, hdc);
    UpdateScrollBar(v);
}

void ShowTopic(HelpView& v, size_t topic) {
    if (topic >= v.file.topics.size()) return;
    v.topic = topic;
    v.scroll = 0;
    Relayout(v);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

void ScrollBy(HelpView& v, int dy) {
    v.scroll += dy;
    UpdateScrollBar(v);
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

LRESULT HelpPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HelpView* v = View().get();
    if (v && v->hwnd == hwnd) {
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        RECT rc;
        GetClientRect(hwnd, &rc);
        LayoutTopic(*v, hdc, rc.right, true);
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT HelpKey(HelpView& v, WPARAM vk) {
    RECT rc;
    GetClientRect(v.hwnd, &rc);
    switch (vk) {
    case VK_ESCAPE: DestroyWindow(v.hwnd); break;
    case VK_BACK: ShowTopic(v, 0); break;
    case VK_UP: ScrollBy(v, -16); break;
    case VK_DOWN: ScrollBy(v, 16); break;
    case VK_PRIOR: ScrollBy(v, -std::max(16, rc.bottom - 16)); break;
    case VK_NEXT: ScrollBy(v, std::max(16, rc.bottom - 16)); break;
    case VK_HOME: ScrollBy(v, -v.contentHeight); break;
    case VK_END: ScrollBy(v, v.contentHeight); break;
    default: break;
    }
    return 0;
}

LRESULT HelpScroll(HelpView& v, WPARAM code, LPARAM lParam) {
    RECT rc;
    GetClientRect(v.hwnd, &rc);
    switch (code) {
    case SB_LINEUP: ScrollBy(v, -16); break;
    case SB_LINEDOWN: ScrollBy(v, 16); break;
    case SB_PAGEUP: ScrollBy(v, -std::max(16, rc.bottom - 16)); break;
    case SB_PAGEDOWN: ScrollBy(v, std::max(16, rc.bottom - 16)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollBy(v, int(LOWORD(lParam)) - v.scroll); break;
    default: break;
    }
    return 0;
}

LRESULT HelpClick(HelpView& v, LPARAM lParam) {
    POINT p = MakePointFromLong(DWORD(lParam));
    for (const HelpView::Link& l : v.links)
        if (PtInRect(&l.rc, p)) {
            ShowTopic(v, l.topic);
            break;
        }
    return 0;
}

} // namespace

LRESULT CALLBACK HelpWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    HelpView* v = View().get();
    bool mine = v && v->hwnd == hwnd;
    switch (msg) {
    case WM_PAINT: return HelpPaint(hwnd);
    case WM_SIZE:
        if (mine) Relayout(*v);
        return 0;
    case WM_KEYDOWN: return mine ? HelpKey(*v, wParam) : 0;
    case WM_VSCROLL: return mine ? HelpScroll(*v, wParam, lParam) : 0;
    case WM_LBUTTONDOWN: return mine ? HelpClick(*v, lParam) : 0;
    case WM_DESTROY:
        if (mine) View().reset();
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

namespace {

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
        auto v = std::make_unique<HelpView>();
        std::string caption = (file.title.empty() ? std::string("Help") : file.title);
        view = std::move(v);
        int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        int cx = std::min(std::max(sw * 3 / 4, 360), sw),
            cy = std::min(std::max(sh * 4 / 5, 240), sh);
        view->path = path;
        view->file = file;
        HWND hwnd = CreateWindow(kHelpClass, caption.c_str(), WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                                 sw - cx, 0, cx, cy, 0, 0, 0, nullptr);
        if (!hwnd || !View()) {
            View().reset();
            return false;
        }
        View()->hwnd = hwnd;
        ShowWindow(hwnd, SW_SHOWNORMAL);
    } else {
        view->path = path;
        view->file = file;
        SetWindowText(view->hwnd, (file.title.empty() ? std::string("Help") : file.title).c_str());
        BringWindowToTop(view->hwnd);
    }
    ShowTopic(*View(), topic.value_or(0));
    UpdateWindow(View()->hwnd);
    return true;
}

} // namespace

bool ParseHelpText(const std::string& text, HelpFile& out) {
    out = HelpFile{};
    std::istringstream in(text);
    std::string line;
    bool inPara = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        if (line.rfind(".TITLE", 0) == 0) {
            out.title = Trim(line.substr(6));
            continue;
        }
        if (line.rfind(".TOPIC", 0) == 0) {
            out.topics.push_back(HelpTopic{Trim(line.substr(6)), -1, {}});
            inPara = false;
            continue;
        }
        if (line.rfind(".CONTEXT", 0) == 0) {
            if (!out.topics.empty()) out.topics.back().context = std::atol(line.c_str() + 8);
            continue;
        }
        if (out.topics.empty()) continue; // text before the first topic
        HelpTopic& t = out.topics.back();
        if (Trim(line).empty()) {
            if (!t.paragraphs.empty() && !t.paragraphs.back().empty()) t.paragraphs.push_back("");
            inPara = false;
        } else if (line[0] == ' ') {
            // A line of its own: a tab marks it, its column spacing is kept.
            t.paragraphs.push_back("\t" + Trim(line));
            inPara = false;
        } else if (inPara) {
            t.paragraphs.back() += " " + Trim(line);
        } else {
            t.paragraphs.push_back(Trim(line));
            inPara = true;
        }
    }
    while (!out.topics.empty() && !out.topics.back().paragraphs.empty() &&
           out.topics.back().paragraphs.back().empty())
        out.topics.back().paragraphs.pop_back();
    return !out.topics.empty();
}

bool LoadHelpFile(const std::string& path, HelpFile& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ParseHelpText(ss.str(), out);
}

long FindHelpTopic(const HelpFile& f, const std::string& title) {
    for (size_t i = 0; i < f.topics.size(); ++i)
        if (kernel::EqualNoCase(f.topics[i].title, title)) return long(i);
    return -1;
}

HWND HelpWindow() {
    return View() ? View()->hwnd : HWND(0);
}
size_t HelpCurrentTopic() {
    return View() ? View()->topic : 0;
}

std::vector<std::pair<RECT, size_t>> HelpLinks() {
    std::vector<std::pair<RECT, size_t>> out;
    HelpView* v = View().get();
    if (!v) return out;
    POINT o{0, 0};
    ClientToScreen(v->hwnd, &o);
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

void SetWinHelpLog(WinHelpLog* log) {
    g_helpLog = log;
}

void InitHelp() {
    static const ClassSpec kHelpClassSpec = {
        kHelpClass, HelpWndProc,      CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
        IDC_ARROW,  COLOR_WINDOW + 1, 0};
    RegisterClassSpec(kHelpClassSpec);
}

} // namespace vst::user

using namespace vst::user;

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data) {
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
    // HELP_CONTEXT opens the topic of that number; every other command (HELP_INDEX,
    // HELP_KEY whose keyword cannot travel in a 32-bit value here) the index.
    if (command == HELP_CONTEXT) {
        HelpFile f;
        if (LoadHelpFile(path, f))
            for (size_t i = 0; i < f.topics.size(); ++i)
                if (f.topics[i].context == long(data)) topic = i;
    }
    return OpenHelp(hwnd, path, topic) ? TRUE : FALSE;
}
