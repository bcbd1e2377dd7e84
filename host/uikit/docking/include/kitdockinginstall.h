// What the docking code fills of the foundation's needs: how a floating
// frame is seen through to the frame its bar belongs to
// (KitFoundationNeeds::floatingFrameOwner). KitInstall calls it at a
// program's start; calling it again puts back what a test replaced.
#pragma once

void KitInstallDocking();
