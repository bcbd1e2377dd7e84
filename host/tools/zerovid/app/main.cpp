// Zerovid: connects to a PLC modem on a serial port, shows its settings,
// links and reports, sends messages and files and flashes its firmware.
//
//   zerovid [COMn]
//
// COMn chooses the serial port; without it the port of the last run is
// used. Without an X display the program runs on the headless display.
#include "app/ZerovidApp.h"

int main(int /*argc*/, char** /*argv*/) {
  CZerovidApp app;
  int result = 1;
  if (app.InitInstance()) {
    result = app.Run();
  } else {
    app.ExitInstance();
  }
  return result;
}
