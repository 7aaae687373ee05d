// The numbered error messages and the box that shows them.
#include "base/errors.h"

// Reports a failure by number: ErrorBox passes the number to ErrorText, which indexes this table,
// and shows the result. A message's position is its number, so the order must follow the ERR_
// values in errors.h. The array is sized by NUM_ERRORS, so raising that without adding text leaves
// a null entry.
static const char* const rgszErrors[NUM_ERRORS] = {
    "Not a valid bitmap file!",
    "Couldn't allocate enought memory!",
    "Error reading file!",
    "Error locking memory!",
    "Error opening file!",
    "Error creating palette!",
    "Error getting a DC!",
    "Error creating MDI Child Window!",
    "Error creating Bitmap",
    "GDI Function Failed!",
    "GDI Function Failed!",
    "Paint requires A Device Dependent Bitmap!",
    "GDI Function Failed!",
    "Printer Error: StartDoc failed!",
    "Printing Error: GetModuleHandle() couldn't find GDI!",
    "Printer Error: SetAbortProc failed!",
    "Printer Error: StartPage failed!",
    "Printer Error: NEWFRAME failed!",
    "Printer Error: EndPage failed!",
    "Printer Error: EndDoc failed!",
    "Only one DIB can be animated at a time!",
    "No timers available for animation!",
    "Can't copy to clipboard. You need to mark an area or open a file first.",
    "Clipboard is currebtly busy. Try again in a moment.",
    "Can't paste! The clipboard is empty. Copy to the clipboard first",
    "GDI Function Failed!",
    "File Not Found!",
    "Error writing bitmap.",
};

static const char szSevereError[] = "Severe Error Close App At Once!";

// Numbers outside 0 to 27 get the severe-error text, so a bad number never indexes past the table.
LPCSTR ErrorText(int16_t nError) {
    if (nError < 0 || nError >= NUM_ERRORS) return szSevereError;
    return rgszErrors[nError];
}

// MessageBox returns only once the user dismisses it, so whatever the caller has locked or open
// stays so meanwhile.
void ErrorBox(int16_t nError) {
    MessageBox(GetFocus(), ErrorText(nError), NULL, MB_OK | MB_ICONHAND);
}
