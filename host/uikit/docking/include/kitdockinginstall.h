// What the docking code fills of the foundation's needs: how a floating
// frame is seen through to the frame its bar belongs to, what a change of
// the system colours does to the docking markers, and the docking code's
// clean-up at exit (KitFoundationNeeds: floatingFrameOwner,
// sysColorsChanged, cleanUpDocking). KitInstall calls it at a program's
// start; calling it again puts back what a test replaced.
#pragma once

void KitInstallDocking();
