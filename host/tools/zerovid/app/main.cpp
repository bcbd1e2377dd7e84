// Zerovid: connects to a PLC modem on a serial port, shows its settings,
// links and reports, sends messages and files and flashes its firmware.
//
//   zerovid [COMn]
//
// COMn chooses the serial port; without it the port of the last run is
// used. Without an X display the program runs on the headless display.
// SIGTERM, SIGINT and SIGHUP close the main window as its close box does (the
// application's loop sees to it), so the layout, the settings and the port
// are saved.
#include "app/ZerovidApp.h"
#include "kitinstall.h"

int main(int /*argc*/, char** /*argv*/) {
  KitInstall();
  CZerovidApp app;
  if (!app.InitInstance()) {
    app.ExitInstance();
    return 1;
  }
  return app.Run();
}
