// A program file naming a platform internal header: the build refuses it,
// since the program's include path holds only the public API.
#include "gdi/gdi_internal.h"

int ProbeInternal() {
    return 0;
}
