// File-name pattern matching for LB_DIR and the file dialogs.
#include "user/dialogs/wildcard.h"
#include <cctype>

namespace vst::user {
namespace {

char Fold(char c) {
    // The cast keeps characters above 127 from reaching tolower as negative values, for which it
    // is undefined.
    return char(std::tolower(static_cast<unsigned char>(c)));
}

bool Glob(const char* p, const char* s) {
    // Iterative match with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        // Tested before the literal match, so a '*' in the name cannot use up the pattern's '*' as
        // a plain character.
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && Fold(*p) == Fold(*s))) {
            ++p;
            ++s;
        } else if (star) {
            // The last '*' takes one more character: "*ab" on "aab" fails at the second 'a', then
            // matches from there.
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return !*p;
}

} // namespace

bool MatchWildcard(const std::string& pattern, const std::string& name) {
    // Glob alone would refuse "README" for "*.*", having no dot to match.
    if (pattern == "*.*" || pattern == "*") return true;
    // "name." stands for a name without an extension.
    if (pattern.size() > 1 && pattern.back() == '.' && name.find('.') == std::string::npos)
        return Glob(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    // A dotted name meets the whole pattern, so "*." refuses "A.TXT".
    return Glob(pattern.c_str(), name.c_str());
}

bool MatchPatternList(const std::string& patterns, const std::string& name) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        size_t a = one.find_first_not_of(" \t"), b = one.find_last_not_of(" \t");
        // Blank pieces are skipped, so an empty list matches nothing.
        if (a != std::string::npos && MatchWildcard(one.substr(a, b - a + 1), name)) return true;
        start = end + 1;
    }
    return false;
}

bool HasWildcards(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

} // namespace vst::user
