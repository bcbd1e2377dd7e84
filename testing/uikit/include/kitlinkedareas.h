// Starts a program on the framework as the framework's programs start: a
// program on the whole framework calls the one install; one on a few areas
// alone calls the providers of the install's list (kitproviders.h) whose
// areas it links, known by the headers it sees. Every test program's main
// and the fuzz harnesses that build windows begin with it.
#pragma once

#include "kitproviders.h"

// The areas of the framework this program links, by the headers it sees. A
// program that sees the looks links the whole framework and calls the one
// install; the others say area by area.
#if __has_include("kitlooks.h")
#define NV_KIT_WHOLE 1
#include "kitinstall.h"
#else
#define NV_KIT_WHOLE 0
constexpr bool kLinked_looks = false;
#if __has_include("kitdockinginstall.h")
constexpr bool kLinked_docking = true;
#else
constexpr bool kLinked_docking = false;
#endif
#if __has_include("kittoolbardocking.h")
constexpr bool kLinked_toolbars = true;
#else
constexpr bool kLinked_toolbars = false;
#endif
#if __has_include("kitbasetabbedbar.h")
constexpr bool kLinked_tabs = true;
#else
constexpr bool kLinked_tabs = false;
#endif
#if __has_include("kitframesinstall.h")
constexpr bool kLinked_frames = true;
#else
constexpr bool kLinked_frames = false;
#endif
#if __has_include("kitcustomizeinstall.h")
constexpr bool kLinked_customize = true;
#else
constexpr bool kLinked_customize = false;
#endif
#endif

#define KIT_DECLARE_PROVIDER(area, install) void install();
KIT_PROVIDERS(KIT_DECLARE_PROVIDER)
#undef KIT_DECLARE_PROVIDER

// Fills the needs of the areas this program links.
inline void KitInstallLinkedAreas() {
#if NV_KIT_WHOLE
  KitInstall();
#else
  // A provider of an area the program does not link stays in a discarded
  // branch: it is named, never called nor linked.
#define KIT_PROVIDE_IF_LINKED(area, install) \
  if constexpr (kLinked_##area) install();
  KIT_PROVIDERS(KIT_PROVIDE_IF_LINKED)
#undef KIT_PROVIDE_IF_LINKED
#endif
}
