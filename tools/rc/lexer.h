// vstrc's front end: reads a resource script with its #include files, keeps the
// #define macros (from headers only the preprocessor lines count), honours the
// conditional directives, and turns the script into tokens with macros expanded.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

struct Where {
    std::string file;
    int line = 0;
};

// A compile error: "file:line: message".
struct Error : std::runtime_error {
    Error(const Where& at, const std::string& msg)
        : std::runtime_error(at.file + ":" + std::to_string(at.line) + ": " + msg) {}
    explicit Error(const std::string& msg) : std::runtime_error(msg) {}
};

struct Token {
    enum Kind { Word, Number, String, Punct, End };
    Kind kind = End;
    std::string text;    // the word, the string's bytes (escapes done), the punctuation
    uint32_t value = 0;  // numbers
    bool isLong = false; // a number written with an L suffix
    Where at;
};

class Preprocessor {
  public:
    explicit Preprocessor(std::vector<std::string> includeDirs)
        : includeDirs_(std::move(includeDirs)) {}

    // Reads the script and everything it includes; returns the script's tokens
    // (with an End token last).
    std::vector<Token> run(const std::string& path);

    // Every file read (the script, its includes, the files it names), for the
    // dependency file.
    const std::vector<std::string>& filesRead() const { return files_; }

    // Finds a file the script names (an icon, a bitmap): next to the script,
    // then in the include folders. Throws when there is none.
    std::string locate(const std::string& name, const Where& at) const;

  private:
    struct Macro {
        std::vector<Token> body;
        std::string unusable; // why it cannot stand in a script (arguments, C syntax)
    };
    struct Cond {
        bool active;       // lines are used
        bool taken;        // some branch was already used
        bool parentActive; // the enclosing level is active
    };

    void processFile(const std::string& path, bool directivesOnly, const Where& from);
    void directive(const std::string& line, const std::string& path, bool inHeader,
                   const Where& at);
    void tokenizeLine(const std::string& line, const Where& at, std::vector<Token>& out) const;
    void expandInto(const Token& t, std::vector<Token>& out, std::set<std::string>& active) const;
    bool active() const { return conds_.empty() || conds_.back().active; }
    long evalCondition(const std::string& text, const Where& at);
    std::string findInclude(const std::string& name, bool quoted, const std::string& fromFile,
                            const Where& at) const;

    std::vector<std::string> includeDirs_;
    std::map<std::string, Macro> macros_;
    std::vector<Cond> conds_;
    std::set<std::string> onceFiles_;
    mutable std::vector<std::string> files_; // locate() adds the files a script names
    std::vector<Token> out_;
    std::string scriptDir_;
    int depth_ = 0;
};

} // namespace rc
