// The providers of the framework's needs, bottom to top: each area that
// fills needs of the areas below it, with its install, a `void ()` function
// its area declares. The one list: KitInstall calls every provider
// (KitProviders), the test kit's main and fuzz harnesses those of the areas
// their program links (kitlinkedareas.h), and the install's test leaves each
// out in turn.
//
//   #define KIT_CALL(area, install) install();
//   KIT_PROVIDERS(KIT_CALL)
#pragma once

#define KIT_PROVIDERS(X)            \
  X(docking, KitInstallDocking)     \
  X(looks, KitInstallLooks)         \
  X(toolbars, KitInstallToolbars)   \
  X(tabs, KitInstallTabs)           \
  X(frames, KitInstallFrames)       \
  X(customize, KitInstallCustomize)
