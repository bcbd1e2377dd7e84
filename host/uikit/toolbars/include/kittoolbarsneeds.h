// What the toolbars and menus need from the areas above them: where the
// frames' tear-off, user-tools and keyboard managers and the workspace are
// found, the Button Appearance dialog and the open customization sheet (the
// customization dialogs) and the icons of tab windows' tab lists (the
// tabs). KitInstall fills them at a program's start and checks them; a test
// of the toolbars alone fills what it exercises.
#pragma once

#include <mfc.h>

#include "kitfoundationneeds.h"

class CKitTearOffLink;
class CKitUserToolsLink;
class CKitButtonAppearanceLink;
class CKitKeyboardLink;
class CKitWorkspaceLink;
class CKitCustomizeSheetLink;

struct KitToolbarsNeeds {
  // The application's tear-off manager and user-tools manager, null while it
  // has none (CKitTearOffLink::Get, CKitUserToolsLink::Get).
  CKitTearOffLink* (*tearOffManager)() = nullptr;
  CKitUserToolsLink* (*userToolsManager)() = nullptr;
  // The application's keyboard manager and workspace, null while it has
  // none (CKitKeyboardLink::Get, CKitWorkspaceLink::Get).
  CKitKeyboardLink* (*keyboardManager)() = nullptr;
  CKitWorkspaceLink* (*workspace)() = nullptr;
  // The dialog a button's appearance is edited in (CKitButtonAppearanceLink::Get).
  CKitButtonAppearanceLink* buttonAppearance = nullptr;
  // The customization sheet while it is open, else null (CKitCustomizeSheetLink::Get).
  CKitCustomizeSheetLink* (*customizeSheet)() = nullptr;
  // The icon a menu item of a tab window's tab list shows, null for any
  // other command (the tabs).
  HICON (*tabsMenuIcon)(UINT uiCmdId) = nullptr;
};
KitToolbarsNeeds& KitGetToolbarsNeeds();

template <>
struct KitNeedsMembers<KitToolbarsNeeds> {
  static constexpr auto list = std::make_tuple(
      KIT_NEED(KitToolbarsNeeds, tearOffManager),
      KIT_NEED(KitToolbarsNeeds, userToolsManager), KIT_NEED(KitToolbarsNeeds, keyboardManager),
      KIT_NEED(KitToolbarsNeeds, workspace), KIT_NEED(KitToolbarsNeeds, buttonAppearance),
      KIT_NEED(KitToolbarsNeeds, customizeSheet), KIT_NEED(KitToolbarsNeeds, tabsMenuIcon));
};

// Every need of the toolbars is filled (else the program stops, naming it).
void KitCheckToolbarsNeeds();
