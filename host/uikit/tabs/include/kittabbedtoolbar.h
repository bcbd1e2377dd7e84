// The toolbar that shows other toolbars as tabs.
#pragma once

#include <mfc.h>

#include "kittoolbar.h"

class CKitTabWnd;

// A toolbar that shows other toolbars as the tabs of one tab window, docked
// at the top or the bottom only, as large as the largest of them.
class CKitTabbedToolbar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitTabbedToolbar)
 public:
  CKitTabbedToolbar();
  ~CKitTabbedToolbar() override;
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, DWORD dwControlBarStyle);
  using CKitToolBar::Create;
  virtual BOOL AddTab(CKitControlBar* pNewBar, BOOL bVisible = TRUE, BOOL bSetActive = TRUE, BOOL bDetachable = TRUE);
  virtual CKitTabWnd* GetTabWnd() const { return m_pTabWnd; }
  void RecalcLayout() override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  CKitTabWnd* m_pTabWnd = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
