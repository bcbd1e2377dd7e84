// What the frames fill of the needs of the areas below them: where the
// application's context menu, tear-off, user-tools and keyboard managers
// and its workspace are found, the frame that stands in for the top-level
// frame and the frames' clean-up at exit (KitFoundationNeeds,
// KitToolbarsNeeds), and their status bar and application bar window
// classes (KitDockingNeeds). KitInstall calls it at a program's start;
// calling it again puts back what a test replaced.
#pragma once

void KitInstallFrames();
