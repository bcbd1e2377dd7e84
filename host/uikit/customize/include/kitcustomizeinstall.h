// What the customization dialogs fill of the toolbars' needs: the Button
// Appearance dialog a button is edited in, and where the open customization
// sheet is found (KitToolbarsNeeds). KitInstall calls it at a program's
// start; calling it again puts back what a test replaced.
#pragma once

void KitInstallCustomize();
