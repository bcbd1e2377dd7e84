// The serial settings dialog window. The platform has no dialog manager yet,
// so the window part is not built; the dialog's logic (CSerialSettingsForm)
// is complete and tested, and this entry point reports a cancelled dialog.
#include "DravelSerial.h"

#include <win/styles.h>

INT_PTR ShowSerialSettingsDialog(HWND, const std::string&) { return IDCANCEL; }
