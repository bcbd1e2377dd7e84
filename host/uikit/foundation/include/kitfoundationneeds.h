// What the foundation needs from the areas above it: the concrete looks and
// what a change of look does to the bars (the looks fill it), how a floating
// frame is seen through to its frame (the docking code), where the
// application's context menu manager is found (the frames), and who hears
// that the fonts were made again (the toolbars).
//
// KitInstall, on top of the framework, fills every area's needs at a
// program's start and then checks them: a need left empty stops the program
// there, with its name, instead of leaving a feature dead later on. A test of
// one area alone fills only what it exercises.
#pragma once

#include "kitvisualmanager.h"

class CKitContextMenuLink;
class CFrameWnd;

struct KitFoundationNeeds {
  // The looks (see KitVisualManagerLinks in kitvisualmanager.h).
  KitVisualManagerLinks looks;
  // Whether a window is a floating frame and the frame it belongs to (the
  // docking code; see KitSetFloatingFrameOwner in kitglobals.h).
  BOOL (*floatingFrameOwner)(CWnd* pWnd, CFrameWnd** ppOwner) = nullptr;
  // The application's context menu manager, null while it has none.
  CKitContextMenuLink* (*contextMenuManager)() = nullptr;
  // Told after KitGlobalData::UpdateFonts made the font set again: every
  // toolbar passes the new fonts to its buttons, whose controls drop the
  // deleted ones (the toolbars).
  void (*fontsChanged)() = nullptr;
};
KitFoundationNeeds& KitGetFoundationNeeds();

// Stops the program, naming the need, when it is not filled. Checked in
// every build: a program without a provider is wrong from its first line.
void KitRequireNeed(bool filled, const char* need);
// The same for one member of an area's needs, named in the message as
// written: KIT_REQUIRE_NEED(needs, KitDockingNeeds, tabs.pTabbedBar).
#define KIT_REQUIRE_NEED(needs, Needs, member) KitRequireNeed((needs).member != nullptr, #Needs "::" #member)

// Every need of the foundation is filled (else the program stops).
void KitCheckFoundationNeeds();
