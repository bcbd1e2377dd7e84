// The date and time editor: an optional check box, the day, month and year
// and the hour, minute and AM/PM parts in the order and with the separators
// of the user's locale, a drop button that opens a calendar under the
// control, and a spin button. One part is edited at a time with digits,
// letters, arrows, the spin or the calendar; the value stays within its
// limits; the parent hears every change as BN_CLICKED.
#pragma once

#include <mfc.h>

#include "kitspinbuttonctrl.h"

class CKitCalendar;

class CKitDateTimeCtrl : public CButton {
  DECLARE_DYNCREATE(CKitDateTimeCtrl)
 public:
  enum PartKind { PART_NONE, PART_CHECKBOX, PART_DAY, PART_MONTH, PART_YEAR, PART_HOUR, PART_MINUTE, PART_AMPM };
  enum : DWORD {
    DTCS_SPIN = 0x01, DTCS_DATE = 0x02, DTCS_TIME = 0x04, DTCS_CHECKBOX = 0x08, DTCS_DROPDOWN = 0x10,
    DTCS_24HOUR = 0x20, DTCS_CHECKED = 0x40, DTCS_LOCALE24H = 0x80
  };
  enum { MAX_PARTS = 7, SPIN_ID = 1 };

  CKitDateTimeCtrl();
  ~CKitDateTimeCtrl() override;

  DATE GetValue() const;
  void SetValue(DATE date);
  void SetMinValue(DATE date);
  void SetMaxValue(DATE date);
  DATE GetMinValue() const { return m_dtMin; }
  DATE GetMaxValue() const { return m_dtMax; }
  DWORD GetPartFlags() const;
  void SetPartFlags(DWORD dwFlags, DWORD dwMask);
  void SetAutoSize(BOOL bAutoSize);
  void SetValueTextColor(COLORREF color, BOOL bRedraw = TRUE);
  void SetBackColor(COLORREF color, BOOL bRedraw = TRUE);
  // The drop-down calendar reports a picked date, or the zero date for none.
  void CloseCalendarPopup(COleDateTime date);

  virtual CString FormatValueText();
  virtual void ReleaseDropButton();
  virtual void DropDownCalendar();
  virtual LRESULT NotifyChange();

  void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
  // The check box and the drop button, each drawn by the visual manager in
  // its rectangle; bEnabled: the control is enabled.
  void DrawCheckBox(CDC* pDC, BOOL bEnabled);
  void DrawDropButton(CDC* pDC, BOOL bEnabled);

  // The text of one part of a value, as drawn (the names from the locale).
  CString PartText(int nKind, const COleDateTime& value) const;
  // The separator drawn after part i ("" after the last).
  CString SeparatorAfter(int nPart) const;
  int GetCurrentPart() const { return m_nCurPart; }
  int GetCurrentPartKind() const { return m_nCurPartKind; }
  void SelectNextPart();
  void SelectPrevPart();
  void StepPart(int nDelta);
  void SetPartToLimit(BOOL bFirst);
  void TypeDigit(int nDigit);
  void TypeMonthLetter(UINT nKey);
  void TypeAmPmLetter(UINT nKey);
  void ToggleChecked();
  BOOL IsValueAllowed(const COleDateTime& value) const;
  static int DaysInMonth(int nMonth, int nYear);

  BOOL m_bTextOnly = FALSE;
  int m_nMonthStyle = 0;
  BOOL m_bWantCheckBox = TRUE;
  BOOL m_bWantDropDown = TRUE;
  BOOL m_bWantDate = TRUE;
  BOOL m_bWantTime = TRUE;
  BOOL m_bWantSpin = TRUE;
  BOOL m_bAutoSize = TRUE;
  BOOL m_bTwoDigitYear = TRUE;
  int m_nLatestYear = 2090;
  HFONT m_hTextFont = nullptr;
  CRect m_rectCheck{0, 0, 0, 0};
  CRect m_rectDropButton{0, 0, 0, 0};
  CRect m_rectText{0, 0, 0, 0};
  COleDateTime m_dtValue;
  COleDateTime m_dtMin;
  COleDateTime m_dtMax;
  int m_nCurPartKind = PART_NONE;
  int m_nCurPart = 0;
  BOOL m_bHasCheck = FALSE;
  BOOL m_bValueChecked = TRUE;
  int m_aPartKind[MAX_PARTS] = {};
  CRect m_aPartRect[MAX_PARTS];
  int m_nParts = 0;
  BOOL m_b24Hour = FALSE;
  BOOL m_b24HourFromLocale = TRUE;
  BOOL m_bFocused = FALSE;
  CString m_strDateSep, m_strTimeSep;
  int m_nPendingDigit = -1;
  CKitSpinButtonCtrl m_wndSpin;
  CKitCalendar* m_pDropCalendar = nullptr;
  // When the drop-down calendar last closed (tick count; valid once one
  // closed): a press made before that took part in closing it.
  DWORD m_dwCalendarClosedAt = 0;
  BOOL m_bCalendarClosed = FALSE;
  static constexpr DWORD kPressBeforeCloseMs = 5000;
  BOOL m_bDropPressed = FALSE;
  BOOL m_bDropHot = FALSE;
  int m_nWidth = 0;
  int m_nHeight = 0;
  CString m_strAM, m_strPM;
  COleDateTime m_dtSample;
  int m_nYearDigitsTyped = 0;
  BOOL m_bMadeByCreate = FALSE;
  COLORREF m_clrText = (COLORREF)-1;
  COLORREF m_clrBack = (COLORREF)-1;

 protected:
  void PreSubclassWindow() override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnRButtonDown(UINT, CPoint) {}
  afx_msg void OnRButtonUp(UINT, CPoint) {}
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSetFont(WPARAM, LPARAM);
  afx_msg LRESULT OnGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hTextFont); }
  DECLARE_MESSAGE_MAP()

 private:
  void BuildPartList();
  void PickSampleDate(CDC* pDC);
  void ArrangeParts(const CRect& rect);
  void Rearrange();
  void MeasureParts(CDC* pDC);
  BOOL CreateSpin(const CRect& rect);
  CFont* SelectTextFont(CDC* pDC);
  // Takes the candidate when it is allowed (and, with bMustDiffer, new);
  // redraws and notifies. TRUE when taken.
  BOOL Accept(const COleDateTime& candidate, BOOL bMustDiffer);
  void RedrawPart(int nPart);
  void RedrawNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  static BOOL IsZero(const COleDateTime& d) { return static_cast<DATE>(d) == 0.0; }
  static BOOL IsDatePart(int nKind) { return nKind == PART_DAY || nKind == PART_MONTH || nKind == PART_YEAR; }
  static BOOL IsTimePart(int nKind) { return nKind == PART_HOUR || nKind == PART_MINUTE; }
};
