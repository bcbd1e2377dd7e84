// The shell module's controls for the platform's test library.
#include "shell_control.h"

const NvShellControl& NvShellInternalControl() {
  using namespace nv::shell::control;
  static const NvShellControl kControl{
      &TrayIcons,         &FindTrayIcon,      &ClickTrayIcon, &CloseTrayBalloon, &ResetTray,
      &RecordShellLaunches, &TakeShellLaunches, &NotifyAppBars, &ResetAppBars,     &SetCommonDialogAnswerer,
  };
  return kControl;
}
