// Expected message sequences: each a named list of entries, one per message,
// with flags saying what else the entry requires or allows (optional, sent to
// the parent, sent from inside DefWindowProc, a given wParam), and one checker
// that compares a window's recorded messages with it and prints both lists,
// marking where they part, when they differ.
#pragma once
#include "user_fixture.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vst::test {

enum SeqFlag : unsigned {
    kOptional = 1, // may be missing (a message one path sends and another does not)
    kParent = 2,   // sent to the parent of the window under test
    kDefProc = 4,  // sent while DefWindowProc ran (without it: while it did not)
    kWParam = 8,   // with the entry's wParam
};

struct SeqEntry {
    UINT msg;
    unsigned flags = 0;
    WPARAM wp = 0;
};

struct MsgSequence {
    const char* name;
    std::vector<SeqEntry> entries;
};

inline std::string MsgName(UINT msg) {
    static const std::pair<UINT, const char*> kNames[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"},
        {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_NCPAINT, "WM_NCPAINT"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
        {WM_QUERYNEWPALETTE, "WM_QUERYNEWPALETTE"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_TIMER, "WM_TIMER"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
        {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
        {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
    };
    for (const auto& [m, n] : kNames)
        if (m == msg) return n;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04x", msg);
    return buf;
}

// Compares the messages `log` holds for `hwnd` (and, for entries flagged
// kParent, for `parent`: by default the window's parent) with `seq`. Only the
// messages the sequence names take part, so the messages a test does not care
// about never disturb it; among those, the order and the flags must match.
inline ::testing::AssertionResult MatchesSequence(const std::vector<MsgRec>& log, HWND hwnd,
                                                  const MsgSequence& seq, HWND parent = 0) {
    if (!parent) parent = GetParent(hwnd);
    auto named = [&](const MsgRec& r) {
        for (const SeqEntry& e : seq.entries) {
            HWND target = (e.flags & kParent) ? parent : hwnd;
            if (e.msg == r.msg && target == r.hwnd) return true;
        }
        return false;
    };
    std::vector<MsgRec> got;
    std::copy_if(log.begin(), log.end(), std::back_inserter(got), named);
    auto fits = [&](const SeqEntry& e, const MsgRec& r) {
        return e.msg == r.msg && r.hwnd == ((e.flags & kParent) ? parent : hwnd) &&
               bool(e.flags & kDefProc) == r.fromDefProc && (!(e.flags & kWParam) || e.wp == r.wp);
    };
    size_t i = 0, j = 0;
    while (i < seq.entries.size() && j < got.size()) {
        if (fits(seq.entries[i], got[j])) {
            ++i;
            ++j;
        } else if (seq.entries[i].flags & kOptional) {
            ++i;
        } else {
            break;
        }
    }
    while (i < seq.entries.size() && (seq.entries[i].flags & kOptional))
        ++i;
    if (i == seq.entries.size() && j == got.size()) return ::testing::AssertionSuccess();
    auto entryText = [](const SeqEntry& e) {
        std::string s = MsgName(e.msg);
        if (e.flags & kParent) s += " (parent)";
        if (e.flags & kDefProc) s += " (DefWindowProc)";
        if (e.flags & kWParam) s += " (wParam " + std::to_string(e.wp) + ")";
        if (e.flags & kOptional) s += " (optional)";
        return s;
    };
    auto recText = [&](const MsgRec& r) {
        std::string s = MsgName(r.msg);
        if (r.hwnd == parent && r.hwnd != hwnd) s += " (parent)";
        if (r.fromDefProc) s += " (DefWindowProc)";
        return s + " (wParam " + std::to_string(r.wp) + ")";
    };
    std::string out = std::string("sequence \"") + seq.name + "\" differs at entry " +
                      std::to_string(i) + ", message " + std::to_string(j) + "\n  expected:";
    for (size_t k = 0; k < seq.entries.size(); ++k)
        out += std::string(k == i ? "\n  > " : "\n    ") + entryText(seq.entries[k]);
    out += "\n  got:";
    for (size_t k = 0; k < got.size(); ++k)
        out += std::string(k == j ? "\n  > " : "\n    ") + recText(got[k]);
    if (j == got.size()) out += "\n  > (nothing more)";
    return ::testing::AssertionFailure() << out;
}

} // namespace vst::test
