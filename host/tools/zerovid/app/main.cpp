// Zerovid: connects to a PLC modem on a serial port, shows its settings,
// links and reports, sends messages and files and flashes its firmware.
//
//   zerovid [COMn]
//
// COMn chooses the serial port; without it the port of the last run is
// used. Without an X display the program runs on the headless display.
// SIGTERM and SIGINT close the main window as its close box does, so the
// layout, the settings and the port are saved.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "app/ZerovidApp.h"

namespace {

int g_wake[2] = {-1, -1};

void OnSignal(int) {
  const char stop = 's';
  (void)!::write(g_wake[1], &stop, 1);
}

// Waits for a signal (or the program's end) and closes the main window.
class SignalCloser {
 public:
  explicit SignalCloser(HWND hwnd) {
    if (::pipe(g_wake) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    m_thread = std::thread([hwnd] {
      char what = 0;
      while (::read(g_wake[0], &what, 1) < 0) {
      }
      if (what == 's') ::PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
  }
  ~SignalCloser() {
    if (!m_thread.joinable()) return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    const char done = 'd';
    (void)!::write(g_wake[1], &done, 1);
    m_thread.join();
    ::close(g_wake[0]);
    ::close(g_wake[1]);
  }

 private:
  std::thread m_thread;
};

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  CZerovidApp app;
  if (!app.InitInstance()) {
    app.ExitInstance();
    return 1;
  }
  SignalCloser closer(app.m_pMainWnd->GetSafeHwnd());
  return app.Run();
}
