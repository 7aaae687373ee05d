// vstrc's front end: files, comments, directives, macros and tokens.
#include "lexer.h"
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace rc {
namespace {

// Reads a resource script with its includes and yields one flat list of tokens, macros already
// replaced. run first takes the macros of windows.h and then the script; for each file processFile
// has Clean strip the text, sends # lines to directive and passes the rest through tokenizeLine
// and expandInto into out_. An #include brings directive back to processFile, so the files nest by
// recursion. They share macros_, conds_ and onceFiles_, which makes the order of reading matter: a
// macro counts only from its #define on. run clears none of this state when it starts.
bool FileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives "res" for "res/a.rc", "." for a bare "a.rc" and "/" for "/a.rc", so that Join can always
// put a separator and a name behind it.
std::string DirOf(const std::string& p) {
    size_t cut = p.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : p.substr(0, cut == 0 ? 1 : cut);
}

// An absolute name wins over the folder.
std::string Join(const std::string& dir, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return dir + "/" + name;
}

// Backslashes of DOS paths become folder separators.
std::string HostPath(std::string p) {
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Decides how an included file is read: from one with these extensions only the directives count,
// while any other, such as a .rc or .dlg, adds its tokens to the script.
bool IsHeader(const std::string& path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = Lower(path.substr(dot));
    return ext == ".h" || ext == ".hpp" || ext == ".hh" || ext == ".c" || ext == ".cpp";
}

// Joins continued lines and removes comments, keeping the line count.
std::string Clean(const std::string& in) {
    std::string spliced;
    spliced.reserve(in.size());
    int pendingLines = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 1 < in.size() && (in[i + 1] == '\n' || in[i + 1] == '\r')) {
            size_t j = i + 1;
            if (in[j] == '\r') ++j;
            if (j < in.size() && in[j] == '\n') {
                i = j;
                ++pendingLines;
                continue;
            }
        }
        // From here on lines end in \n alone, whatever the file used.
        if (in[i] == '\r') continue;
        spliced += in[i];
        if (in[i] == '\n') {
            spliced.append(size_t(pendingLines), '\n');
            pendingLines = 0;
        }
    }
    std::string out;
    out.reserve(spliced.size());
    enum { Code, Str, Chr, Line, Block } state = Code;
    for (size_t i = 0; i < spliced.size(); ++i) {
        char c = spliced[i];
        char n = i + 1 < spliced.size() ? spliced[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && n == '/') {
                state = Line;
                ++i;
            } else if (c == '/' && n == '*') {
                state = Block;
                out += ' ';
                ++i;
            } else {
                if (c == '"')
                    state = Str;
                else if (c == '\'')
                    state = Chr;
                out += c;
            }
            break;
        case Str:
        case Chr:
            out += c;
            if (c == '\\' && n && n != '\n') {
                out += n;
                ++i;
            } else if ((state == Str && c == '"') || (state == Chr && c == '\'') || c == '\n') {
                state = Code;
            }
            break;
        case Line:
            if (c == '\n') {
                out += c;
                state = Code;
            }
            break;
        case Block:
            if (c == '*' && n == '/') {
                state = Code;
                ++i;
            } else if (c == '\n') {
                // Line ends inside a block comment are kept for the line count.
                out += c;
            }
            break;
        }
    }
    return out;
}

bool IsWordStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

// Backslash, slash and dot belong to words so that an unquoted file name such as res\app.ico is
// one token. It also means that A/B is a single word and not a division.
bool IsWordChar(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9') || c == '\\' || c == '/';
}

// Returns -1 for anything else, which the callers use to find the end of the digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<Token> Preprocessor::run(const std::string& path) {
    // Must be set before any file is read, as locate falls back on this folder for names given in
    // included files.
    scriptDir_ = DirOf(path);
    // The platform's constants (WS_, BS_, VK_ ...) are known to every script, as
    // if it began with #include <windows.h>.
    for (const std::string& dir : includeDirs_) {
        if (FileExists(Join(dir, "windows.h"))) {
            // Only the first windows.h on the include path is read, and only for its directives,
            // so its declarations never reach out_.
            processFile(Join(dir, "windows.h"), true, Where{path, 0});
            break;
        }
    }
    // The script itself always yields tokens, whatever its extension.
    processFile(path, false, Where{"<command line>", 0});
    if (!conds_.empty()) throw Error(Where{path, 0}, "#if without #endif");
    // The list ends with an End token even for an empty script, so a reader can look for it and
    // need not test the size.
    Token end;
    end.kind = Token::End;
    end.at = Where{path, out_.empty() ? 1 : out_.back().at.line};
    out_.push_back(end);
    return out_;
}

// Finds a file that a resource statement names. The folder of the file holding the statement comes
// first, then the script's, then the include folders in their order; an absolute path is tried
// alone. The file found is added to files_, just as processFile adds the ones it reads.
std::string Preprocessor::locate(const std::string& name, const Where& at) const {
    std::string host = HostPath(name);
    std::vector<std::string> candidates;
    if (!host.empty() && host[0] == '/') {
        candidates.push_back(host);
    } else {
        candidates.push_back(Join(DirOf(at.file), host));
        candidates.push_back(Join(scriptDir_, host));
        for (const std::string& dir : includeDirs_)
            candidates.push_back(Join(dir, host));
    }
    for (const std::string& c : candidates) {
        if (FileExists(c)) {
            files_.push_back(c);
            return c;
        }
    }
    throw Error(at, "cannot find file \"" + name + "\"");
}

// Differs from locate in two ways: the script's folder is not searched, and the file is not noted
// in files_, since processFile does that when it opens it. The <> form skips the including file's
// folder.
std::string Preprocessor::findInclude(const std::string& name, bool quoted,
                                      const std::string& fromFile, const Where& at) const {
    std::string host = HostPath(name);
    if (!host.empty() && host[0] == '/' && FileExists(host)) return host;
    if (quoted && FileExists(Join(DirOf(fromFile), host))) return Join(DirOf(fromFile), host);
    for (const std::string& dir : includeDirs_)
        if (FileExists(Join(dir, host))) return Join(dir, host);
    throw Error(at, "cannot find include file \"" + name + "\"");
}

void Preprocessor::processFile(const std::string& path, bool directivesOnly, const Where& from) {
    // This test comes before the depth is counted, because a skipped file never reaches the
    // decrement at the end.
    if (onceFiles_.count(path)) return;
    // Stops a file that includes itself without a guard. The script is at depth 1, so the error
    // comes when a 41st file would be open at once.
    if (++depth_ > 40) throw Error(from, "#include nested too deeply");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(from, "cannot read \"" + path + "\"");
    std::stringstream ss;
    ss << in.rdbuf();
    files_.push_back(path);
    std::string text = Clean(ss.str());
    // Remembered so that a conditional opened in this file must also be closed in it; the check
    // after the loop compares the two depths.
    size_t condDepth = conds_.size();
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        ++lineNo;
        pos = nl + 1;
        Where at{path, lineNo};
        std::string t = Trim(line);
        // Directives are passed on even in a skipped section, because directive has to see its #if
        // and #endif lines to keep the nesting right.
        if (!t.empty() && t[0] == '#') {
            directive(Trim(t.substr(1)), path, directivesOnly, at);
        } else if (!directivesOnly && active() && !t.empty()) {
            std::vector<Token> raw;
            // Skipped lines are never tokenized, so they may hold text that would be an error
            // elsewhere.
            tokenizeLine(line, at, raw);
            for (const Token& tok : raw) {
                std::set<std::string> expanding;
                expandInto(tok, out_, expanding);
            }
        }
        if (nl == text.size()) break;
    }
    if (conds_.size() != condDepth) throw Error(Where{path, lineNo}, "#if without #endif");
    --depth_;
}

// Handles one line with its # already removed. The conditionals come first and run even in skipped
// sections; everything behind the active() test has an effect only in a live one. Each open #if
// has one entry in conds_: active says whether the present branch counts, taken whether some
// branch already has, and parentActive whether the surrounding section counts.
void Preprocessor::directive(const std::string& line, const std::string& path, bool inHeader,
                             const Where& at) {
    size_t sp = 0;
    while (sp < line.size() && IsWordChar(line[sp]))
        ++sp;
    std::string name = line.substr(0, sp);
    std::string rest = Trim(line.substr(sp));

    if (name == "ifdef" || name == "ifndef") {
        bool parent = active();
        bool def = macros_.count(Trim(rest)) > 0;
        bool on = parent && (name == "ifdef" ? def : !def);
        conds_.push_back(Cond{on, on, parent});
        return;
    }
    if (name == "if") {
        bool parent = active();
        // The condition is not evaluated inside a skipped section, so an expression that cannot be
        // parsed does no harm there.
        bool on = parent && evalCondition(rest, at) != 0;
        conds_.push_back(Cond{on, on, parent});
        return;
    }
    if (name == "elif") {
        if (conds_.empty()) throw Error(at, "#elif without #if");
        Cond& c = conds_.back();
        // After #if 1 the entry is already taken, so no later #elif is evaluated or switched on.
        bool on = c.parentActive && !c.taken && evalCondition(rest, at) != 0;
        c.active = on;
        c.taken = c.taken || on;
        return;
    }
    if (name == "else") {
        if (conds_.empty()) throw Error(at, "#else without #if");
        Cond& c = conds_.back();
        c.active = c.parentActive && !c.taken;
        c.taken = true;
        return;
    }
    if (name == "endif") {
        if (conds_.empty()) throw Error(at, "#endif without #if");
        conds_.pop_back();
        return;
    }
    if (!active()) return;

    if (name == "include") {
        if (rest.size() < 2) throw Error(at, "#include needs a file name");
        char open = rest[0];
        char close = open == '<' ? '>' : '"';
        size_t end = rest.find(close, 1);
        if ((open != '"' && open != '<') || end == std::string::npos)
            throw Error(at, "bad #include line");
        std::string file;
        // The try covers the search alone: an error inside a file that was found still reaches the
        // user, also from within a header.
        try {
            file = findInclude(rest.substr(1, end - 1), open == '"', path, at);
        } catch (const Error&) {
            // A header's own includes of the C++ library are none of ours.
            if (inHeader) return;
            throw;
        }
        // The included file's own extension decides whether its tokens count, not the mode of the
        // file that includes it.
        processFile(file, IsHeader(file), at);
        return;
    }
    if (name == "define") {
        size_t n = 0;
        while (n < rest.size() && IsWordChar(rest[n]))
            ++n;
        std::string macro = rest.substr(0, n);
        if (macro.empty()) throw Error(at, "#define needs a name");
        Macro m;
        // Only a parenthesis directly behind the name makes a macro with arguments; in "#define A
        // (1)" a space comes first, so (1) is the body. Such a macro is stored all the same:
        // #ifdef still sees it, and expandInto throws only if it is used.
        if (n < rest.size() && rest[n] == '(') {
            m.unusable = "takes arguments";
        } else {
            // Headers define many things that are no resource values, so a body that cannot be
            // tokenized is an error only where the macro is used.
            try {
                tokenizeLine(rest.substr(n), at, m.body);
            } catch (const Error&) {
                m.unusable = "is not a resource expression";
            }
        }
        // A second #define of the same name replaces the first without a message.
        macros_[macro] = std::move(m);
        return;
    }
    if (name == "undef") {
        macros_.erase(Trim(rest));
        return;
    }
    if (name == "pragma") {
        if (Trim(rest) == "once") onceFiles_.insert(path);
        return;
    }
    if (name == "error") throw Error(at, "#error " + rest);
    // #line and anything else: nothing to do for resources.
}

// Tokenizes the condition, settles defined and the macros, then parses what is left by recursive
// descent, from lor down to primary. With A defined and V as 4, "defined(A) && V >= 3" becomes 1
// && 4 >= 3 and gives 1.
long Preprocessor::evalCondition(const std::string& text, const Where& at) {
    std::vector<Token> raw;
    tokenizeLine(text, at, raw);
    // defined(X) and defined X first, then macros.
    std::vector<Token> toks;
    for (size_t i = 0; i < raw.size(); ++i) {
        // The name behind defined is looked up and not expanded; otherwise its macro's body would
        // take its place before the test.
        if (raw[i].kind == Token::Word && raw[i].text == "defined") {
            size_t j = i + 1;
            bool paren = j < raw.size() && raw[j].text == "(";
            if (paren) ++j;
            if (j >= raw.size() || raw[j].kind != Token::Word) throw Error(at, "bad defined()");
            Token v;
            v.kind = Token::Number;
            v.value = macros_.count(raw[j].text) ? 1 : 0;
            v.at = at;
            toks.push_back(v);
            i = paren ? j + 1 : j;
            continue;
        }
        std::set<std::string> expanding;
        expandInto(raw[i], toks, expanding);
    }
    size_t p = 0;
    auto peek = [&](const char* s) { return p < toks.size() && toks[p].text == s; };
    // A small C expression: || && == != < > <= >= + - ! ( ) and numbers; other
    // names count as 0.
    struct Eval {
        // The position is held by reference, shared with peek and with the check for leftover
        // tokens after the parse.
        std::vector<Token>& t;
        size_t& p;
        const Where& at;
        std::function<bool(const char*)> peek;
        long primary() {
            if (p >= t.size()) throw Error(at, "bad #if expression");
            const Token& k = t[p++];
            if (k.text == "(") {
                long v = lor();
                if (!peek(")")) throw Error(at, "missing ) in #if");
                ++p;
                return v;
            }
            // Negation applies to the next primary only, so !A == B compares !A with B, as in C.
            if (k.text == "!") return !primary();
            if (k.text == "-") return -primary();
            if (k.kind == Token::Number) return long(k.value);
            if (k.kind == Token::Word) return 0;
            throw Error(at, "bad #if expression");
        }
        long add() {
            long v = primary();
            // The loop works from the left: 5 - 2 - 1 is 2, where recursion on the right side
            // would give 4.
            while (peek("+") || peek("-")) {
                bool plus = t[p++].text == "+";
                long r = primary();
                v = plus ? v + r : v - r;
            }
            return v;
        }
        long rel() {
            long v = add();
            for (;;) {
                if (peek("<") || peek(">")) {
                    bool lt = t[p++].text == "<";
                    // tokenizeLine makes every operator character a token of its own, so >=
                    // arrives as > and = and is put together here. The two-character operators
                    // below are matched the same way.
                    bool eq = peek("=");
                    if (eq) ++p;
                    long r = add();
                    v = lt ? (eq ? v <= r : v < r) : (eq ? v >= r : v > r);
                } else if ((peek("=") || peek("!")) && p + 1 < t.size() && t[p + 1].text == "=") {
                    bool isEq = t[p].text == "=";
                    p += 2;
                    long r = add();
                    v = isEq ? v == r : v != r;
                } else {
                    // A single = also ends up here; it stays unread, and the check after the parse
                    // refuses it.
                    return v;
                }
            }
        }
        long land() {
            long v = rel();
            while (peek("&") && p + 1 < t.size() && t[p + 1].text == "&") {
                p += 2;
                // The right side is parsed before the && below, so its tokens are consumed even
                // when the left side is already 0.
                long r = rel();
                v = v && r;
            }
            return v;
        }
        long lor() {
            long v = land();
            while (peek("|") && p + 1 < t.size() && t[p + 1].text == "|") {
                p += 2;
                long r = land();
                v = v || r;
            }
            return v;
        }
    } e{toks, p, at, peek};
    long v = e.lor();
    // Anything unread, such as the second number in "1 2", makes the condition invalid.
    if (p != toks.size()) throw Error(at, "bad #if expression");
    return v;
}

// Appends the token, or the full expansion of the macro it names, to out. expanding holds the
// macros now being replaced: with A defined as B and B as A, the inner A is found there and passes
// through as a plain word, which ends the recursion.
void Preprocessor::expandInto(const Token& t, std::vector<Token>& out,
                              std::set<std::string>& expanding) const {
    if (t.kind == Token::Word) {
        auto it = macros_.find(t.text);
        if (it != macros_.end() && !expanding.count(t.text)) {
            if (!it->second.unusable.empty())
                throw Error(t.at, "macro " + t.text + " " + it->second.unusable);
            expanding.insert(t.text);
            for (Token b : it->second.body) {
                b.at = t.at; // report errors where the macro is used
                expandInto(b, out, expanding);
            }
            // Removed again so that the same macro can expand a second time beside this one, as
            // when a body uses it twice.
            expanding.erase(t.text);
            return;
        }
    }
    out.push_back(t);
}

// Appends the tokens of one line to out and leaves macros alone. A string must close on its line,
// though Clean has joined continued lines before this. Input that fits no token throws, and out
// then keeps the tokens found so far.
void Preprocessor::tokenizeLine(const std::string& line, const Where& at,
                                std::vector<Token>& out) const {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        Token t;
        t.at = at;
        // The L of a wide string is dropped, so L"x" and "x" give the same token.
        if (c == 'L' && i + 1 < line.size() && line[i + 1] == '"') ++i, c = '"';
        if (c == '"') {
            t.kind = Token::String;
            ++i;
            for (;;) {
                if (i >= line.size()) throw Error(at, "string not closed");
                char s = line[i++];
                if (s == '"') {
                    if (i < line.size() && line[i] == '"') { // "" stands for one quote
                        t.text += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                if (s != '\\' || i >= line.size()) {
                    t.text += s;
                    continue;
                }
                char e = line[i++];
                switch (e) {
                case 'n': t.text += '\n'; break;
                case 't': t.text += '\t'; break;
                case 'r': t.text += '\r'; break;
                case 'a': t.text += '\x08'; break; // right-aligns the rest of a menu item
                case '\\': t.text += '\\'; break;
                case '"': t.text += '"'; break;
                case 'x': {
                    // Takes two hex digits at most, so \x41B is the letter A followed by B.
                    int v = 0, n = 0;
                    while (n < 2 && i < line.size() && HexDigit(line[i]) >= 0)
                        v = v * 16 + HexDigit(line[i++]), ++n;
                    t.text += char(v);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        // Up to three octal digits count: \101 is (1 * 8 + 0) * 8 + 1 = 65, the
                        // letter A.
                        int v = e - '0', n = 1;
                        while (n < 3 && i < line.size() && line[i] >= '0' && line[i] <= '7')
                            v = v * 8 + (line[i++] - '0'), ++n;
                        t.text += char(v);
                    } else {
                        // An unknown escape stands for its character, without the backslash.
                        t.text += e;
                    }
                }
            }
        } else if (c >= '0' && c <= '9') {
            t.kind = Token::Number;
            size_t start = i;
            uint64_t v = 0;
            if (c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                i += 2;
                if (i >= line.size() || HexDigit(line[i]) < 0) throw Error(at, "bad number");
                while (i < line.size() && HexDigit(line[i]) >= 0)
                    v = v * 16 + uint64_t(HexDigit(line[i++]));
            } else {
                // A leading zero does not mean octal here: 010 is ten.
                while (i < line.size() && line[i] >= '0' && line[i] <= '9')
                    v = v * 10 + uint64_t(line[i++] - '0');
            }
            while (i < line.size() &&
                   (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) {
                // L is remembered in isLong, while U is accepted and leaves no trace in the token.
                if (line[i] == 'L' || line[i] == 'l') t.isLong = true;
                ++i;
            }
            if (v > 0xFFFFFFFFull) throw Error(at, "number too large");
            // Without this test 12ab would split into a number and a word; 1.5 is refused too, as
            // the dot is a word character.
            if (i < line.size() && IsWordChar(line[i]))
                throw Error(at, "bad number " + line.substr(start, i - start + 1));
            t.value = uint32_t(v);
            // The text keeps prefix and suffix: 0x10L has the value 16 and the text "0x10L".
            t.text = line.substr(start, i - start);
        } else if (IsWordStart(c)) {
            t.kind = Token::Word;
            size_t start = i;
            while (i < line.size() && IsWordChar(line[i]))
                ++i;
            t.text = line.substr(start, i - start);
        } else if (std::string(",|+-(){}~&!=<>*'").find(c) != std::string::npos) {
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            ++i;
            if (c == '\'') {
                // A character constant in a header: 'x'.
                if (i + 1 < line.size() && line[i + 1] == '\'') {
                    // For 'A' the index stands on the letter: the value is 65, the text is taken
                    // from one position back, and two steps lead past the closing quote. An
                    // apostrophe that starts no such constant stays a punctuation token.
                    t.kind = Token::Number;
                    t.value = uint8_t(line[i]);
                    t.text = line.substr(i - 1, 3);
                    i += 2;
                }
            }
        } else {
            throw Error(at, std::string("unexpected character '") + c + "'");
        }
        out.push_back(t);
    }
}

} // namespace rc
