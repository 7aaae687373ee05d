// The printers of the platform, as the other rooms see them: which printer is
// the default, and the band driver that CreateDC makes for the PDF printer
// ("PDF") and for CUPS queues ("CUPS").
#pragma once
#include "printer/printnames.h"
#include <string>

namespace vst::printer {

// The default printer: the device= line when there is one; otherwise the CUPS
// default destination when CUPS has one, else the PDF printer writing into the
// user's documents folder. WIN.INI is not written. A device= line that names
// no device and driver gives an empty name: no printer.
PrinterName DefaultPrinter();

// Installs the band driver's factory in GDI (called once at start-up).
void InitPrinters();

} // namespace vst::printer
