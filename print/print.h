// Printing the active image on the default printer.
#pragma once
#include "windows.h"

// The File Print command; hwndOwner owns the report at the end of the job.
void FilePrintCommand(HWND hwndOwner);
