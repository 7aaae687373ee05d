// The help file model: reading a help file's text into topics, and the keyword
// index that the help window's Search lists.
//
// The help file format (plain text, Windows-1252, lines end with LF or CR LF):
//   ; a comment line
//   .TITLE <text>     the title of the whole file (the help window's caption)
//   .TOPIC <title>    starts a topic; the first topic is the contents
//   .CONTEXT <n>      the number HELP_CONTEXT finds the current topic by
//   .KEYWORDS <a>; <b> the current topic's search keywords (the topic's title is
//                     always one of them)
//   anything else     the topic's text: consecutive lines make one paragraph,
//                     blank lines separate paragraphs, a line starting with a
//                     space is kept as a line of its own (tables, key lists)
//                     and "@Title@" inside text links the topic of that title.
#include "kernel/kernel_internal.h"
#include "user/help/winhelp_internal.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vst::user {

namespace {

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

bool StartsWithDirective(const std::string& line, const char* name) {
    size_t n = std::char_traits<char>::length(name);
    return line.compare(0, n, name) == 0 &&
           (line.size() == n || std::isspace(static_cast<unsigned char>(line[n])));
}

void AddKeywords(HelpTopic& t, const std::string& list) {
    size_t i = 0;
    while (i <= list.size()) {
        size_t semi = list.find(';', i);
        if (semi == std::string::npos) semi = list.size();
        std::string k = Trim(list.substr(i, semi - i));
        if (!k.empty()) t.keywords.push_back(k);
        i = semi + 1;
    }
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
        if (StartsWithDirective(line, ".TITLE")) {
            out.title = Trim(line.substr(6));
            continue;
        }
        if (StartsWithDirective(line, ".TOPIC")) {
            out.topics.push_back(HelpTopic{Trim(line.substr(6)), -1, {}, {}});
            inPara = false;
            continue;
        }
        if (StartsWithDirective(line, ".CONTEXT")) {
            if (!out.topics.empty()) out.topics.back().context = std::atol(line.c_str() + 8);
            continue;
        }
        if (StartsWithDirective(line, ".KEYWORDS")) {
            if (!out.topics.empty()) AddKeywords(out.topics.back(), line.substr(9));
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

bool HelpLessNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

std::vector<HelpKeyword> HelpKeywords(const HelpFile& f) {
    std::vector<HelpKeyword> out;
    auto add = [&](const std::string& word, size_t topic) {
        if (word.empty()) return;
        auto it = std::lower_bound(
            out.begin(), out.end(), word,
            [](const HelpKeyword& k, const std::string& w) { return HelpLessNoCase(k.word, w); });
        if (it == out.end() || !kernel::EqualNoCase(it->word, word))
            it = out.insert(it, HelpKeyword{word, {}});
        if (std::find(it->topics.begin(), it->topics.end(), topic) == it->topics.end())
            it->topics.push_back(topic);
    };
    for (size_t i = 0; i < f.topics.size(); ++i) {
        add(f.topics[i].title, i);
        for (const std::string& k : f.topics[i].keywords)
            add(k, i);
    }
    return out;
}

long FindHelpKeyword(const std::vector<HelpKeyword>& keywords, const std::string& word) {
    size_t i = NearestHelpKeyword(keywords, word);
    return i < keywords.size() && kernel::EqualNoCase(keywords[i].word, word) ? long(i) : -1;
}

size_t NearestHelpKeyword(const std::vector<HelpKeyword>& keywords, const std::string& typed) {
    if (keywords.empty()) return 0;
    auto it = std::lower_bound(
        keywords.begin(), keywords.end(), typed,
        [](const HelpKeyword& k, const std::string& w) { return HelpLessNoCase(k.word, w); });
    if (it == keywords.end()) return keywords.size() - 1;
    return size_t(it - keywords.begin());
}

} // namespace vst::user
