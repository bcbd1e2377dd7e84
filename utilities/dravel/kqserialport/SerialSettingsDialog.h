// The serial settings dialog window. ShowSerialSettingsDialog (declared with
// the transport object) runs it modally.
#pragma once

#include <win/user.h>

#include <functional>

// For tests: called with the dialog window once its modal loop runs; the
// probe drives the controls and ends the dialog. Empty: no probe.
void SetSerialSettingsDialogProbe(std::function<void(HWND)> probe);
