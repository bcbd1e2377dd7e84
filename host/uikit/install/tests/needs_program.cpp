// A program that fills the framework's needs as KitInstall does, less the
// provider its build leaves out (NV_WITHOUT_...), and checks them as
// KitInstall does at a program's start.
#include <cstdio>

#include "kitbasetabbedbar.h"
#include "kitcustomizeinstall.h"
#include "kitdockinginstall.h"
#include "kitframesinstall.h"
#include "kitinstall.h"
#include "kitlooks.h"
#include "kittoolbardocking.h"
#include "kittoolbarlinks.h"

int main() {
#if !defined(NV_WITHOUT_DOCKING)
  KitInstallDocking();
#endif
#if !defined(NV_WITHOUT_LOOKS)
  KitInstallLooks();
#endif
#if !defined(NV_WITHOUT_TOOLBARS)
  KitInstallToolbars();
#endif
#if !defined(NV_WITHOUT_TABS)
  KitInstallTabs();
#endif
#if !defined(NV_WITHOUT_FRAMES)
  KitInstallFrames();
#endif
#if !defined(NV_WITHOUT_CUSTOMIZE)
  KitInstallCustomize();
#endif
  KitCheckNeeds();
  std::puts("every need is filled");
  return 0;
}
