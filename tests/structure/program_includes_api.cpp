// A program file as the build compiles one: the public API and the program's
// own headers are on its include path.
#include "commdlg.h"
#include "shell/shell.h"
#include "windows.h"

int ProbeApi() {
    return IDOK;
}
