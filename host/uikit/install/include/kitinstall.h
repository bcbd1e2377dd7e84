// The framework's one install: what each area needs from the areas above it
// (the looks, the toolbars' docking answers, the tabs' host, the command
// usage counter), filled in one call.
#pragma once

// Fills every area's needs. Each program that links the whole framework
// calls it once at start, before it makes its first window; calling it again
// puts back what a test replaced.
void KitInstall();
