// What the toolbars and menus answer the docking code below them: the
// customize mode, the open menu, a floating toolbar's options menu and
// border, and a torn-off toolbar that goes (KitDockingLinks).
#pragma once

// Fills the docking code's need of the toolbars (KitDockingNeeds::toolbars)
// and the foundation's needs of them: what a change of the fonts does to the
// bars and the toolbars' clean-up at exit (KitFoundationNeeds: fontsChanged,
// cleanUpToolbars). KitInstall calls it at a program's start; calling it
// again puts back what a test replaced.
void KitInstallToolbars();
