// The shell module's hook slot, with its controls for the platform's test
// library.
#include "shell_control.h"

using namespace nv::shell::control;

NvShellSlot NvShellHooksSlot{
    {nullptr},
    {&TrayIcons, &FindTrayIcon, &ClickTrayIcon, &CloseTrayBalloon, &ResetTray, &NotifyAppBars, &ResetAppBars},
};
