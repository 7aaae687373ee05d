// File-name patterns of the list boxes and the file dialogs: "*.BMP;*.RLE",
// '*' and '?', matched without regard to case; "*.*" matches every name.
#pragma once
#include <string>

namespace vst::user {

// One pattern against a name.
bool MatchWildcard(const std::string& pattern, const std::string& name);
// A list of patterns separated by ';' (blanks around them ignored).
bool MatchPatternList(const std::string& patterns, const std::string& name);
// Does a text hold '*' or '?'?
bool HasWildcards(const std::string& text);

} // namespace vst::user
