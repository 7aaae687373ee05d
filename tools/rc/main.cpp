// vstrc: the resource compiler. Compiles a resource script into a C++ file that
// registers the resources with the platform at start-up.
//   vstrc [-I dir]... [-d depfile] -o output.cpp script.rc
#include "lexer.h"
#include "script.h"
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Returns the exit status 2, so a caller can write `return Usage();`. Failures after the arguments
// are accepted return 1.
int Usage() {
    std::fprintf(stderr, "usage: vstrc [-I dir]... [-d depfile] -o output.cpp script.rc\n");
    return 2;
}

// Writes the file under a temporary name first, so a failed run leaves no half file.
bool WriteFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    {
        // The inner block destroys the stream, and so closes the file, before the rename below.
        // Binary mode keeps the line ends as they are in the text.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Output is buffered, so a full disk may show only at the flush. Checking here keeps a
        // short file from being renamed over the old one.
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string MakeEscape(const std::string& p) {
    std::string out;
    for (char c : p) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includes;
    std::string output, depfile, input;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it
        // again. False when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "-I") {
            std::string d;
            if (!value(d)) return Usage();
            includes.push_back(d);
        } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
            includes.push_back(a.substr(2));
        } else if (a == "-o") {
            if (!value(output)) return Usage();
        } else if (a == "-d") {
            if (!value(depfile)) return Usage();
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (input.empty()) {
            input = a;
        } else {
            return Usage();
        }
    }
    if (input.empty() || output.empty()) return Usage();

    try {
        rc::Preprocessor pp(includes);
        std::vector<rc::Token> tokens = pp.run(input);
        std::vector<rc::Resource> resources = rc::Compile(tokens, pp);
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
        // path as the name.
        std::string name = input.substr(input.find_last_of('/') + 1);
        if (!WriteFile(output, rc::EmitCpp(resources, name))) {
            std::fprintf(stderr, "vstrc: cannot write %s\n", output.c_str());
            return 1;
        }
        if (!depfile.empty()) {
            std::string deps = MakeEscape(output) + ":";
            // Must come after Compile: parsing calls locate(), which adds the icons and bitmaps to
            // this list.
            for (const std::string& f : pp.filesRead())
                deps += " \\\n  " + MakeEscape(f);
            deps += "\n";
            if (!WriteFile(depfile, deps)) {
                std::fprintf(stderr, "vstrc: cannot write %s\n", depfile.c_str());
                return 1;
            }
        }
    } catch (const rc::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
