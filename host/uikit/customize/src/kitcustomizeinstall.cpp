// The customization dialogs' part of the install.
#include "kitcustomizeinstall.h"

#include "kitbuttonappearancedlg.h"
#include "kittoolbarcustomize.h"
#include "kittoolbarsneeds.h"

// Hooks the customization dialogs into the toolbar code: stores the button appearance dialog's
// link and a callback that looks up the open sheet whenever called.
void KitInstallCustomize() {
  KitToolbarsNeeds& toolbars = KitGetToolbarsNeeds();
  toolbars.buttonAppearance = CButtonAppearanceDlg::Link();
  toolbars.customizeSheet = [] { return static_cast<CKitCustomizeSheetLink*>(CKitToolbarCustomize::GetOpenSheet()); };
}
