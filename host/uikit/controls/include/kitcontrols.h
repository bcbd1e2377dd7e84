// Standalone controls the looks draw: the owner-drawn button, the edit with
// a browse button, the calendar, calculator and colour bar. Fields and
// queries carry the values of a fresh control; the control work fills in
// the behaviour and keeps these names.
#pragma once

#include <mfc.h>

#include "kitbutton.h"
#include "kitcalculator.h"
#include "kitcalendarbar.h"
#include "kitcolorbar.h"
#include "kitdatetimectrl.h"
#include "kitmaskedit.h"
#include "kittoolbars.h"

class CKitEdit : public CEdit {
  DECLARE_DYNCREATE(CKitEdit)
 public:
  enum BrowseMode { BrowseMode_None, BrowseMode_Default, BrowseMode_File, BrowseMode_Folder };
  BrowseMode GetMode() const { return m_Mode; }
  BrowseMode m_Mode = BrowseMode_None;
  CRect m_rectBtn{0, 0, 0, 0};
  BOOL m_bIsButtonPressed = FALSE;
  BOOL m_bIsButtonHighlighted = FALSE;

  // The calculator popup open for the edit, null when none; the calculator
  // clears it when it goes.
  CKitCalculatorPopup* m_pCalculatorPopup = nullptr;
  // Posts EN_CHANGE, then EN_UPDATE, to the owner (nothing without one).
  virtual void NotifyOwnerOfChange();
  // An extra calculator key was pressed; an edit that offers extra keys
  // overrides it.
  virtual void OnCalculatorExtraCommand(CKitCalculator* /*pCalculator*/, UINT /*uiCmd*/) {}
};

