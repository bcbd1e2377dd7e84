// The drawing hooks of the customize area's own classes: the edit box on a
// toolbar.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// customize code reaches it through GetInstance, which sees the one global
// look through this class (KitGetAreaLook). Its own bodies draw nothing and
// answer neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitToolbarEditBoxButton;

class CKitCustomizeLook {
 public:
  virtual ~CKitCustomizeLook() = default;

  // The current look, seen as the customize hooks.
  static CKitCustomizeLook* GetInstance();

  virtual void OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                                CKitToolbarEditBoxButton* pButton);
};
