// DrawText: lines and word breaks, tabs, alignment, vertical centring of single
// lines, '&' mnemonics with their underline, and DT_CALCRECT measurement.
#include "gdi/fonts.h"
#include <algorithm>
#include <cstring>

namespace vst::gdi {
namespace {

// Turns a string into lines, then either measures them or paints them in the DC's font. DrawText
// first cuts the text into raw strings, '&' prefixes still in, as one line, as paragraphs or
// through WrapParagraph. DT_CALCRECT then writes the size into the rectangle and returns before
// anything is painted. Otherwise each raw string goes through StripPrefix and RunOf, and the same
// run is measured for alignment and painted. Stripping waits until a string is measured or
// painted, because a second pass would take a surviving '&' for a prefix.
struct Line {
    std::string text;   // what is drawn (prefixes removed)
    int underline = -1; // the mnemonic's index in text
};

// Removes '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line StripPrefix(const std::string& raw, bool prefix) {
    Line out;
    if (!prefix) {
        out.text = raw;
        return out;
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        // "A&&B&C" becomes "A&BC" with underline 3: the doubled '&' sets no underline, only the
        // first mnemonic counts, and a lone '&' at the end is dropped by the branch below.
        if (raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '&' && out.underline < 0) out.underline = int(out.text.size());
        } else if (raw[i] == '&') {
            continue;
        }
        out.text += raw[i];
    }
    return out;
}

// The run points into l.text without copying it, so the Line must outlive the run.
TextRun RunOf(const Line& l, bool tabs, int tabWidth) {
    TextRun r;
    r.text = reinterpret_cast<const uint8_t*>(l.text.data());
    r.count = int(l.text.size());
    r.expandTabs = tabs;
    r.tabWidth = tabWidth;
    r.underlineIndex = l.underline;
    return r;
}

int WidthOf(RealFont& f, const std::string& raw, bool prefix, bool tabs, int tabWidth) {
    Line l = StripPrefix(raw, prefix);
    return RunWidth(f, RunOf(l, tabs, tabWidth));
}

// Splits a paragraph at spaces so that each piece fits `width` (a word wider than
// the line stands alone).
void WrapParagraph(RealFont& f, const std::string& para, int width, bool prefix, bool tabs,
                   int tabWidth, std::vector<std::string>& out) {
    size_t pos = 0;
    std::string cur;
    while (pos <= para.size()) {
        size_t sp = para.find(' ', pos);
        size_t end = sp == std::string::npos ? para.size() : sp;
        std::string word = para.substr(pos, end - pos);
        std::string trial = cur.empty() ? word : cur + " " + word;
        // The whole trial line is measured again because a tab's width depends on where it falls.
        // An empty cur skips the test, which lets a too wide word stand alone.
        if (!cur.empty() && WidthOf(f, trial, prefix, tabs, tabWidth) > width) {
            out.push_back(cur);
            cur = word;
        } else {
            cur = trial;
        }
        if (sp == std::string::npos) break;
        pos = sp + 1;
    }
    out.push_back(cur);
}

} // namespace
} // namespace vst::gdi

using namespace vst;
using namespace vst::gdi;

int DrawText(HDC hdc, LPCSTR text, int count, RECT* rc, UINT format) {
    DcObj* dc = FindDc(hdc, "DrawText");
    if (!dc || !rc) return 0;
    // This comes before the strlen below, so a null text with a count of -1 never reaches it.
    if (!text) count = 0;
    if (count < 0) count = int(std::strlen(text));
    std::string s(text ? text : "", size_t(count));
    RealFont& f = DcFont(*dc);
    bool prefix = !(format & DT_NOPREFIX);
    bool tabs = (format & DT_EXPANDTABS) != 0;
    int tabChars = (format & DT_TABSTOP) ? ((format >> 8) & 0xFF) : 8;
    if (tabChars <= 0) tabChars = 8;
    int tabWidth = tabChars * std::max(1, f.avgWidth);
    int width = rc->right - rc->left;
    int lineHeight = f.height + ((format & DT_EXTERNALLEADING) ? f.externalLeading : 0);

    std::vector<std::string> raw;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : s)
            if (c != '\r' && c != '\n') one += c;
        raw.push_back(one);
    } else {
        size_t start = 0;
        // The extra pass at i == s.size() closes the last paragraph: empty text still gives one
        // empty line, and "a\n" gives two lines.
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == '\n' || s[i] == '\r') {
                std::string para = s.substr(start, i - start);
                if (format & DT_WORDBREAK)
                    WrapParagraph(f, para, width, prefix, tabs, tabWidth, raw);
                else
                    raw.push_back(para);
                // Steps over the second half of "\r\n", which would otherwise add an empty line.
                if (i + 1 < s.size() && s[i] == '\r' && s[i + 1] == '\n') ++i;
                start = i + 1;
            }
        }
    }
    int total = lineHeight * int(raw.size());
    if (format & DT_CALCRECT) {
        int w = 0;
        for (const std::string& l : raw)
            w = std::max(w, WidthOf(f, l, prefix, tabs, tabWidth));
        rc->right = int16_t(rc->left + w);
        rc->bottom = int16_t(rc->top + total);
        return total;
    }
    int y = rc->top;
    if (format & DT_SINGLELINE) {
        // With top 10, bottom 40 and a 16-pixel font, y is 10 + (30 - 16) / 2 = 17.
        if (format & DT_VCENTER)
            y = rc->top + (rc->bottom - rc->top - f.height) / 2;
        else if (format & DT_BOTTOM)
            y = rc->bottom - f.height;
    }
    Rect clip = LogicalRectToDevice(*dc, rc->left, rc->top, rc->right, rc->bottom);
    const Rect* clipPtr = (format & DT_NOCLIP) ? nullptr : &clip;
    for (const std::string& r : raw) {
        Line l = StripPrefix(r, prefix);
        TextRun run = RunOf(l, tabs, tabWidth);
        int lw = RunWidth(f, run);
        int x = rc->left;
        if (format & DT_CENTER)
            x = rc->left + (width - lw) / 2;
        else if (format & DT_RIGHT)
            x = rc->right - lw;
        Point d = LpToDp(*dc, x, y);
        // The background goes down before PaintRun, or it would cover the glyphs.
        if (dc->st.bkMode == OPAQUE && lw > 0)
            FillDeviceColor(*dc, Rect{d.x, d.y, d.x + lw, d.y + f.height}, dc->st.bkColor, clipPtr);
        PaintRun(*dc, f, d.x, d.y, run, clipPtr);
        y += lineHeight;
    }
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? f.height : total;
}
