// The drawing hooks of the toolbars area's own classes: popup menus, toolbar
// buttons and their borders, menu items, combo boxes on toolbars, floating
// toolbars and push buttons.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// toolbars code reaches it through GetInstance, which sees the one global look
// through this class (KitGetAreaLook). Its own bodies draw nothing and answer
// neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitButton;
class CKitPopupMenu;
class CKitToolBar;
class CKitToolbarButton;
class CKitToolbarComboBoxButton;
class CKitToolbarMenuButton;

class CKitToolbarsLook {
 public:
  virtual ~CKitToolbarsLook() = default;

  // The current look, seen as the toolbars hooks.
  static CKitToolbarsLook* GetInstance();

  virtual void OnDrawMenuBorder(CDC* pDC, CKitPopupMenu* pMenu, CRect rect);
  virtual void OnDrawComboDropButton(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                                     CKitToolbarComboBoxButton* pButton);
  virtual void OnDrawComboBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsDropped, BOOL bIsHighlighted,
                                 CKitToolbarComboBoxButton* pButton);
  virtual void OnFillButtonInterior(CDC* pDC, CKitToolbarButton* pButton, CRect rect,
                                    CKitVisualManager::ButtonState state);
  virtual void OnDrawButtonBorder(CDC* pDC, CKitToolbarButton* pButton, CRect rect,
                                  CKitVisualManager::ButtonState state);
  virtual void OnDrawButtonSeparator(CDC* pDC, CKitToolbarButton* pButton, CRect rect,
                                     CKitVisualManager::ButtonState state, BOOL bHorz);
  virtual void OnHighlightMenuItem(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, COLORREF& clrText);
  // The line between a split menu button's command part and its arrow part.
  virtual void OnDrawMenuButtonSplit(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rectSplit, BOOL bPressed,
                                     BOOL bHorz);
  virtual COLORREF GetMenuItemTextColor(CKitToolbarMenuButton* pButton, BOOL bHighlighted, BOOL bDisabled);
  virtual void OnDrawMenuCheck(CDC* pDC, CKitToolbarMenuButton* pButton, CRect rect, BOOL bHighlight, BOOL bIsRadio);
  virtual COLORREF GetToolbarButtonTextColor(CKitToolbarButton* pButton, CKitVisualManager::ButtonState state);
  virtual void OnDrawFloatingToolbarBorder(CDC* pDC, CKitToolBar* pToolBar, CRect rectBorder, CRect rectBorderSize);
  virtual BOOL OnDrawPushButton(CDC* /*pDC*/, CRect /*rect*/, CKitButton* /*pButton*/, UINT /*uiState*/) {
    return FALSE;
  }
};
