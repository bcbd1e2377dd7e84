// The calendar in a popup menu bar, the month picker that drops down from a
// month caption, the calendar menu button and its popup.
#pragma once

#include <mfc.h>

#include <map>

#include "kitcalendar.h"
#include "kitpopupmenu.h"
#include "kitvisualmanager.h"

// A calendar in a popup menu bar: it drops down from a calendar menu button,
// floats or docks as a torn-off toolbar, or sits in a dialog as a child
// control. A clicked day becomes the command of the bar (or of the button
// that opened it); the bar remembers the date per command.
class CKitCalendarBar : public CKitPopupMenuBar {
  DECLARE_SERIAL(CKitCalendarBar)
 public:
  // Style bits of the calendar.
  enum { CBR_WEEKNUMBER = 0x02, CBR_MULTISELECTION = 0x04 };

  CKitCalendarBar();
  // The bar of a calendar popup: the date's month, no notifications.
  CKitCalendarBar(const COleDateTime& date, UINT nCommandID);
  // A torn-off copy of another bar's date.
  CKitCalendarBar(const CKitCalendarBar& src, UINT nCommandID, BOOL bMultipleSelection);
  ~CKitCalendarBar() override;

  // The toolbar's form, then the notification flag and the command.
  void Serialize(CArchive& ar) override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, BOOL bMultipleSelection);
  virtual BOOL CreateControl(CWnd* pParentWnd, const CRect& rect, UINT nID, BOOL bMultipleSelection = FALSE,
                             DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  virtual void OnCalendarSelChanged();
  virtual BOOL OnDateClicked(COleDateTime date);

  void SetCalendarStyle(DWORD dwFlags, DWORD dwMask = 0xFFFFFFFF);
  DWORD GetCalendarStyle() const { return m_dwCalendarStyle; }
  void SetVertMargin(int nMargin) { m_wndCalendar.SetVertMargin(nMargin); }
  void SetHorzMargin(int nMargin) { m_wndCalendar.SetHorzMargin(nMargin); }
  void SetCommandID(UINT nCommandID) { m_nCommandID = nCommandID; }
  UINT GetCommandID() const { return m_nCommandID; }
  void SetDate(const COleDateTime& date) { m_wndCalendar.SetDate(date); }
  COleDateTime GetDate() const { return m_wndCalendar.GetDate(); }
  CKitCalendar& GetCalendar() { return m_wndCalendar; }
  // The day numbers of the selected dates (one list for the process).
  CList<int, int>& GetSelectedDays();
  // Selects (or marks) days of the first displayed month by number.
  void SelectDays(const CList<int, int>& lstDays, BOOL bRedraw = TRUE);
  void MarkDays(const CList<int, int>& lstDays, BOOL bRedraw = TRUE);

  CSize CalcSize(BOOL bVertDock) override;
  void ShowCommandMessageString(UINT uiCmdId) override;
  BOOL IsLocked() const override { return TRUE; }

  CKitCalendar m_wndCalendar;
  UINT m_nCommandID = 0;
  BOOL m_bNotifyOwner = TRUE;
  DWORD m_dwCalendarStyle = 0x1B;
  BOOL m_bIsControl = FALSE;

 protected:
  void CommonInit();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnDestroy();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};

// The drop-down list of months that opens while the mouse is held on a
// month caption: seven rows around the clicked month, scrolled by holding
// the mouse above or below; the release picks the month for the caption.
class CKitMonthPickerWnd : public CMiniFrameWnd {
 public:
  CKitMonthPickerWnd(CKitCalendar* pCalendar, int nMonthIndex);
  ~CKitMonthPickerWnd() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Centred on the screen point.
  virtual BOOL Create(int x, int y);
  void ScrollUp();
  void ScrollDown();

  CKitCalendar* m_pCalendar;
  int m_nTopMonth = 1;
  int m_nTopYear = 2000;
  int m_nRowHeight = 0;
  int m_nHighlighted = 3;
  int m_nMonthIndex;
  CString m_strMonthNames[12];
  int m_nScrollDelay = 200;
  int m_nTimerID = 1;

 protected:
  // Stops scrolling and lets the mouse go.
  void StopTracking();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

  void PostNcDestroy() override;

  // The calendar's window, to know whether it is still there.
  HWND m_hwndCalendar = nullptr;
  // Set while Create runs: a window that fails to be made leaves the object
  // to Create, which deletes it.
  BOOL m_bCreating = FALSE;
};

// A toolbar or menu button that carries a date and drops down a calendar.
class CKitCalendarMenuButton : public CKitToolbarMenuButton {
  DECLARE_SERIAL(CKitCalendarMenuButton)
 public:
  CKitCalendarMenuButton();
  CKitCalendarMenuButton(UINT uiCmdID, LPCTSTR lpszText);
  ~CKitCalendarMenuButton() override;

  // The menu button's form and the four stored values; the date comes
  // from the command's other buttons.
  void Serialize(CArchive& ar) override;
  void CopyFrom(const CKitToolbarButton& src) override;
  void OnDraw(CDC* pDC, const CRect& rect, CKitToolBarImages* pImages, BOOL bHorz = TRUE, BOOL bCustomizeMode = FALSE,
              BOOL bHighlight = FALSE, BOOL bDrawBorder = TRUE, BOOL bGrayDisabledButtons = TRUE) override;
  BOOL OnClick(CWnd* pWnd, BOOL bDelay = TRUE) override;
  void OnParentChanged(CWnd* pWndParent) override;
  int DrawOnCustomizeList(CDC* pDC, const CRect& rect, BOOL bSelected) override;
  CKitPopupMenu* CreatePopupMenu() override;
  BOOL IsEmptyMenuAllowed() const override { return TRUE; }

  virtual void SetDate(const COleDateTime& date, BOOL bNotify = TRUE);
  const COleDateTime& GetDate() const { return m_dateCalendar; }
  void EnableTearOff(UINT uiID, int nValue2 = -1, int nValue3 = -1);

  // The date last chosen for the command, or the null date.
  static COleDateTime GetCommandDate(UINT uiCmdID);
  static void SetCommandDate(UINT uiCmdID, const COleDateTime& date);
  // Forgets every command's date (tests start clean).
  static void ResetCommandDates();

  COleDateTime m_dateCalendar;
  int m_nValue1 = -1;
  int m_nValue2 = -1;
  int m_nValue3 = -1;
  int m_nValue4 = 0;
};

// The popup of a calendar menu button.
class CCalendarPopup : public CKitPopupMenu {
  DECLARE_DYNAMIC(CCalendarPopup)
 public:
  CCalendarPopup(const COleDateTime& date, UINT uiCommandID);
  ~CCalendarPopup() override;

  CKitPopupMenuBar* GetMenuBar() override { return &m_wndCalendarBar; }
  // Locked, whatever the caller asks.
  BOOL Create(CWnd* pWndParent, int x, int y, HMENU hMenu, BOOL bLocked = FALSE, BOOL bOwnMessage = FALSE) override;
  CKitToolBar* BuildTearOffToolBar(CFrameWnd* pWndMain, UINT uiID, LPCTSTR lpszName) override;

  CKitCalendarBar m_wndCalendarBar;
  BOOL m_bEnabledInCustomizeMode = FALSE;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};
