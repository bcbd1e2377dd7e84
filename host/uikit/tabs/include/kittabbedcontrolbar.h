// The ordinary tabbed docking bar.
#pragma once

#include <mfc.h>

#include "kitbasetabbedbar.h"
#include "kittabwnd.h"

// The ordinary tabbed docking bar, with a tab window whose style, location
// and colours all tabbed control bars of the process share.
class CKitTabbedControlBar : public CKitBaseTabbedBar {
  DECLARE_DYNCREATE(CKitTabbedControlBar)
 public:
  CKitTabbedControlBar() = default;
  CKitTabWnd* GetTabWnd() const { return static_cast<CKitTabWnd*>(m_pTabWnd); }
  BOOL FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide = FALSE) override;
  BOOL DetachControlBar(CWnd* pBar, BOOL bHide = FALSE) override;
  void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const override;
  virtual BOOL IsTabLocationBottom() const;
  // Hides the active pane, not the whole bar (unless it is the last one).
  void OnPressCloseButton() override;
  // The tabbed bar can be closed when its active bar can.
  void FollowActiveTabStyle(CKitBaseControlBar* pActiveBar);

  static void EnableTabAutoColor(BOOL bEnable = TRUE);
  static void SetTabColors(const CArray<COLORREF, COLORREF>& arColors);
  // Applies the shared settings and the look's to every tabbed control bar.
  static void ResetTabs();
  static CRuntimeClass* m_pTabWndRTC;
  static CKitBaseTabWnd::Style m_StyleTabWnd;
  static BOOL m_bTabsAlwaysTop;
  static BOOL m_bIsTabAutoColor;
  static CArray<COLORREF, COLORREF> m_arTabColors;
  static CList<HWND, HWND> m_lstTabbedControlBars;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
