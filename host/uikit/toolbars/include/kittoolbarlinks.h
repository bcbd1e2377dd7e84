// What the toolbars ask of their neighbours that live elsewhere in the
// framework, each behind a small interface: the frame's hooks for button
// tooltips and user-defined toolbars, and the customization sheet and its
// Button Appearance dialog. The frames implement the hooks (a toolbar finds
// them on its frame); the sheet and the dialog are among the toolbars' needs
// (kittoolbarsneeds.h). Tests supply fakes.
#pragma once

#include <mfc.h>

class CKitToolBar;
class CKitToolbarButton;
class CKitToolbarMenuButton;
class CKitPopupMenu;
class CKitMenuBar;
class CKitToolBarImages;

// Frame hooks; the answers of a frame without them are FALSE and 0.
class CKitToolbarFrameHooks {
 public:
  virtual ~CKitToolbarFrameHooks() = default;
  // TRUE when the frame drew an image for a menu item that has none.
  virtual BOOL OnDrawMenuImage(CDC* /*pDC*/, const CKitToolbarMenuButton* /*pMenuButton*/,
                               const CRect& /*rectImage*/) {
    return FALSE;
  }
  virtual INT_PTR OnButtonToolHitTest(const CKitToolbarButton* /*pButton*/, NV_TOOLHIT* /*pTI*/) { return 0; }
  // TRUE when the frame supplied the tooltip text of the button.
  virtual BOOL OnGetButtonToolTipText(const CKitToolbarButton* /*pButton*/, CString& /*strTTText*/) { return FALSE; }
  // Whether the toolbar's id lies in the frame's range of user-defined toolbars.
  virtual BOOL IsUserDefinedToolbar(const CKitToolBar* /*pToolBar*/) const { return FALSE; }

  // Popup menus ask their top-level frame: whether it accepts a popup that
  // opens (FALSE closes it), that one closed, to paint a popup's logo band,
  // whether it accepts a menu torn off into a toolbar.
  virtual BOOL ShowPopupMenu(CKitPopupMenu* /*pMenuPopup*/) { return TRUE; }
  virtual void OnClosePopupMenu(CKitPopupMenu* /*pMenuPopup*/) {}
  virtual void OnDrawPopupLogo(CDC* /*pDC*/, CKitPopupMenu* /*pMenuPopup*/, const CRect& /*rectLogo*/) {}
  virtual BOOL OnMenuTornOff(CKitPopupMenu* /*pMenuPopup*/, CKitToolBar* /*pBar*/) { return TRUE; }
  // The frame's list of torn-off bars. TRUE from the first: the frame keeps
  // the bar and owns it from then on (a bar no frame keeps deletes itself
  // with its window). TRUE from the second: the bar was listed and its
  // owner is the caller again.
  virtual BOOL AddTearOffToolbar(CKitToolBar* /*pBar*/) { return FALSE; }
  virtual BOOL RemoveTearOffToolbar(CKitToolBar* /*pBar*/) { return FALSE; }
  // A menu bar was created on the frame: the frame hands it its menu and
  // answers TRUE; FALSE leaves the bar to take the frame's menu itself.
  virtual BOOL SetMenuBar(CKitMenuBar* /*pMenuBar*/) { return FALSE; }
  // The menu bar loaded its default menu afresh (after a reset): the frame
  // keeps the new handle as the one it restores.
  virtual void OnDefaultMenuReloaded(HMENU /*hMenu*/) {}
  // The menu bar built every menu afresh (after a reset) and shows hMenu: a
  // frame whose client keeps a list of windows on its Window menu moves the
  // list to the new menus.
  virtual void OnMenuBarMenusReloaded(HMENU /*hMenu*/) {}
  // A toolbar's Add or Remove Buttons list is being filled: the frame adds
  // the buttons the toolbar lost (FALSE: a frame without the hook).
  virtual BOOL OnShowAddRemoveButtonsMenu(CKitPopupMenu* /*pMenuPane*/, UINT /*uiToolbarID*/) { return FALSE; }

  // The hooks of a window, null when it has none.
  static CKitToolbarFrameHooks* Of(CWnd* pWnd) { return dynamic_cast<CKitToolbarFrameHooks*>(pWnd); }
};

// A window that hosts popup menus the way a frame does (the framework's
// dialog and property page): told of the popup that opens, and of none when
// the open one closes.
class CKitPopupMenuHost {
 public:
  virtual ~CKitPopupMenuHost() = default;
  virtual void SetActiveMenu(CKitPopupMenu* pMenu) = 0;
  static CKitPopupMenuHost* Of(CWnd* pWnd) { return dynamic_cast<CKitPopupMenuHost*>(pWnd); }
};

// The Button Appearance dialog as the toolbars reach it; the customization
// dialogs fill it at start (KitToolbarsNeeds::buttonAppearance), tests put a
// fake in its place. Without one, the dialog answers Cancel.
class CKitButtonAppearanceLink {
 public:
  virtual ~CKitButtonAppearanceLink() = default;
  // TRUE (OK) when the user accepted the button as edited.
  virtual BOOL EditButton(CKitToolbarButton* pButton, CKitToolBarImages* pUserImages, CWnd* pParent,
                          BOOL bMenuMode) = 0;
  static CKitButtonAppearanceLink* Get();
};

// The open customization sheet as the toolbars reach it: told when a
// toolbar is shown or hidden while customize mode is on. The customization
// dialogs fill where it is found (KitToolbarsNeeds::customizeSheet).
class CKitCustomizeSheetLink {
 public:
  virtual ~CKitCustomizeSheetLink() = default;
  virtual void ShowToolBar(CKitToolBar* pToolBar, BOOL bShow) = 0;
  // Null while no sheet is open.
  static CKitCustomizeSheetLink* Get();
};
