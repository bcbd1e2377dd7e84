#include "kitinstall.h"

#include "kitbasetabbedbar.h"
#include "kitcmdusagecount.h"
#include "kitlooks.h"
#include "kittoolbardocking.h"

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
  KitInstallLooks();
  KitInstallToolbars();
  KitInstallTabs();
  static ProgramUsage usage;
  CKitCommandUsageLink::Set(&usage);
}
