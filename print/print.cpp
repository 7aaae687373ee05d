// The File Print command. The print job arrives with the printing work; until
// then the command does nothing.
#include "print/print.h"

// The print job arrives with the printing work.
void FilePrintCommand(HWND hwndOwner) {
    (void)hwndOwner;
}
