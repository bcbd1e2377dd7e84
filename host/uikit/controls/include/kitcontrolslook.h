// The drawing hooks of the controls area's own classes: the calendar's
// colours, the calculator's buttons and display, an edit's browse button and
// the edit box on a toolbar.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// controls code reaches it through GetInstance, which sees the one global look
// through this class (KitGetAreaLook). Its own bodies draw nothing and answer
// neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitCalculator;
class CKitCalendar;
class CKitEdit;
class CKitToolbarButton;
class CKitToolbarEditBoxButton;

// The calendar's colours, filled by GetCalendarColors.
struct CKitCalendarColors {
  COLORREF clrCaption = (COLORREF)-1;
  COLORREF clrCaptionText = (COLORREF)-1;
  COLORREF clrSelected = (COLORREF)-1;
  COLORREF clrSelectedText = (COLORREF)-1;
  COLORREF clrTodayBorder = (COLORREF)-1;
};

class CKitControlsLook {
 public:
  virtual ~CKitControlsLook() = default;

  // The current look, seen as the controls hooks.
  static CKitControlsLook* GetInstance();

  virtual void GetCalendarColors(const CKitCalendar* pCalendar, CKitCalendarColors& colors);
  virtual BOOL OnDrawCalculatorButton(CDC* pDC, CRect rect, CKitToolbarButton* pButton,
                                      CKitVisualManager::ButtonState state, int cmd, CKitCalculator* pCalculator);
  virtual BOOL OnDrawCalculatorDisplay(CDC* pDC, CRect rect, const CString& strText, BOOL bMem,
                                       CKitCalculator* pCalculator);
  virtual BOOL OnDrawBrowseButton(CDC* pDC, CRect rect, CKitEdit* pEdit, CKitVisualManager::ButtonState state,
                                  COLORREF& clrText);
  // The frame of the edit box on a toolbar.
  virtual void OnDrawEditBorder(CDC* pDC, CRect rect, BOOL bDisabled, BOOL bIsHighlighted,
                                CKitToolbarEditBoxButton* pButton);
};
