#include "kitinstall.h"

#include "kitbasetabbedbar.h"
#include "kitcustomizeinstall.h"
#include "kitdockinginstall.h"
#include "kitdockingneeds.h"
#include "kitfoundationneeds.h"
#include "kitframesinstall.h"
#include "kitlooks.h"
#include "kittoolbardocking.h"
#include "kittoolbarsneeds.h"

void KitInstall() {
  KitInstallDocking();
  KitInstallLooks();
  KitInstallToolbars();
  KitInstallTabs();
  KitInstallFrames();
  KitInstallCustomize();
  KitCheckNeeds();
}

void KitCheckNeeds() {
  KitCheckFoundationNeeds();
  KitCheckDockingNeeds();
  KitCheckToolbarsNeeds();
}
