#include "kitinstall.h"

#include "kitbasetabbedbar.h"
#include "kitcmdusagecount.h"
#include "kitcustomizeinstall.h"
#include "kitdockinginstall.h"
#include "kitdockingneeds.h"
#include "kitfoundationneeds.h"
#include "kitframesinstall.h"
#include "kitlooks.h"
#include "kittoolbardocking.h"
#include "kittoolbarsneeds.h"

namespace {

// The program's one command usage counter: what the toolbars and menus count
// is what the workspace saves and loads, and what the Options page resets.
// It lives to the program's end; the toolbars forget it before it goes.
class ProgramUsage : public CCmdUsageCount {
 public:
  ~ProgramUsage() override {
    if (CKitCommandUsageLink::Get() == this) CKitCommandUsageLink::Set(nullptr);
  }
};

}  // namespace

void KitInstall() {
  KitInstallDocking();
  KitInstallLooks();
  KitInstallToolbars();
  KitInstallTabs();
  KitInstallFrames();
  KitInstallCustomize();
  static ProgramUsage usage;
  KitGetToolbarsNeeds().usageCounter = &usage;
  KitCheckNeeds();
}

void KitCheckNeeds() {
  KitCheckFoundationNeeds();
  KitCheckDockingNeeds();
  KitCheckToolbarsNeeds();
}
