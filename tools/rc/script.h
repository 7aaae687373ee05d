// vstrc's middle: the resource statements of a script (STRINGTABLE, MENU,
// ACCELERATORS, DIALOG, ICON, CURSOR, BITMAP, RCDATA) compiled into the binary
// layouts of platform/kernel/resources.h; and the image files they name.
#pragma once
#include "lexer.h"
#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct Resource {
    uint16_t type = 0; // RT_ number
    std::string name;  // upper case; empty when named by number
    uint16_t id = 0;
    std::vector<uint8_t> data;
    Where at;
};

// Compiles the script's tokens; files it names are found through `pp`.
std::vector<Resource> Compile(const std::vector<Token>& tokens, Preprocessor& pp);

// Our text pixel formats (tools/rc/README.md) and .bmp files.
std::vector<uint8_t> IconFromText(const std::string& path);
std::vector<uint8_t> CursorFromText(const std::string& path);
std::vector<uint8_t> PackedDibFromBmp(const std::string& path);

// The C++ source that holds the table and registers it at start-up.
std::string EmitCpp(const std::vector<Resource>& resources, const std::string& scriptName);

} // namespace rc
