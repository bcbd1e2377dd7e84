// The shell module's controls for the platform's test library.
#include "shell_control.h"

const NvShellControl& NvShellInternalControl() {
  using namespace nv::shell::control;
  static const NvShellControl kControl{
      &TrayIcons, &FindTrayIcon, &ClickTrayIcon, &CloseTrayBalloon, &ResetTray, &NotifyAppBars, &ResetAppBars,
  };
  return kControl;
}

std::atomic<const NvShellHooks*> NvShellHooksSlot{nullptr};
