// The main of every test program on the framework: it starts as the
// framework's programs do, with the needs filled before the first test.
// A program on the whole framework calls the one install; one on a few
// areas alone fills what those areas provide to the ones below them, as far
// as its areas reach. A test that replaces a need (a fake usage counter)
// puts back what it found.
#include <gtest/gtest.h>

#if __has_include("kitinstall.h")
#include "kitinstall.h"
#define NV_KIT_WHOLE 1
#else
#if __has_include("kitdockinginstall.h")
#include "kitdockinginstall.h"
#define NV_KIT_DOCKING 1
#endif
#if __has_include("kittoolbardocking.h")
#include "kittoolbardocking.h"
#define NV_KIT_TOOLBARS 1
#endif
#if __has_include("kitbasetabbedbar.h")
#include "kitbasetabbedbar.h"
#define NV_KIT_TABS 1
#endif
#if __has_include("kitframesinstall.h")
#include "kitframesinstall.h"
#define NV_KIT_FRAMES 1
#endif
#if __has_include("kitcustomizeinstall.h")
#include "kitcustomizeinstall.h"
#define NV_KIT_CUSTOMIZE 1
#endif
#endif

int main(int argc, char** argv) {
#if defined(NV_KIT_WHOLE)
  KitInstall();
#else
#if defined(NV_KIT_DOCKING)
  KitInstallDocking();
#endif
#if defined(NV_KIT_TOOLBARS)
  KitInstallToolbars();
#endif
#if defined(NV_KIT_TABS)
  KitInstallTabs();
#endif
#if defined(NV_KIT_FRAMES)
  KitInstallFrames();
#endif
#if defined(NV_KIT_CUSTOMIZE)
  KitInstallCustomize();
#endif
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
