// Standalone controls the looks draw: the owner-drawn button, the edit with
// a browse button, the calendar, calculator and colour bar. Fields and
// queries carry the values of a fresh control; the control work fills in
// the behaviour and keeps these names.
#pragma once

#include <mfc.h>

#include "kitbutton.h"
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
};

// The month calendar control; it may live without a bar around it.
class CKitCalendar : public CWnd {
  DECLARE_DYNCREATE(CKitCalendar)
 public:
  // Days of a month (1..12) with the Gregorian leap rule.
  static int GetDaysInMonth(int nMonth, int nYear);
  static int GetDaysInMonth(const COleDateTime& date) { return GetDaysInMonth(date.GetMonth(), date.GetYear()); }
  CKitPopupMenuBar* GetParentBar() const { return m_pParentBar; }
  CKitPopupMenuBar* m_pParentBar = nullptr;
};

// The popup-menu bar that hosts a calendar.
class CKitCalendarBar : public CKitPopupMenuBar {
  DECLARE_DYNCREATE(CKitCalendarBar)
};

class CKitCalculator : public CKitPopupMenuBar {
  DECLARE_DYNCREATE(CKitCalculator)
 public:
  CString GetDisplay() const { return m_strDisplay; }
  CString m_strDisplay;
};

class CKitColorBar : public CKitPopupMenuBar {
  DECLARE_DYNCREATE(CKitColorBar)
 public:
  // Set when the bar is built inside another control; chooses its frame.
  BOOL IsInternal() const { return m_bInternal; }
  BOOL m_bInternal = FALSE;
};

class CKitDateTimeCtrl : public CButton {
  DECLARE_DYNCREATE(CKitDateTimeCtrl)
 public:
  BOOL m_bCheckBoxIsOn = FALSE;
  BOOL m_bShowCheckBox = FALSE;
};
