// The outlook bar: a dockable bar whose tab window is always a navigation
// pane, in the classic or the navigation pane look chosen before the bar is
// created; custom pages the program adds at run time are kept, with the
// number of page buttons shown, in the registry.
//
//   CKitOutlookBar bar;
//   bar.SetNavigationPaneStyle(TRUE);
//   bar.Create("Shortcuts", pFrame, CRect(0, 0, 200, 400), ID_VIEW_OUTLOOK, WS_CHILD | WS_VISIBLE | CBRS_LEFT);
#pragma once

#include <mfc.h>

#include "kitbasetabbedbar.h"
#include "kitdockingcbwrapper.h"
#include "kitoutlookbarpane.h"
#include "kitoutlookwnd.h"

class CKitOutlookBar : public CKitBaseTabbedBar {
  DECLARE_DYNCREATE(CKitOutlookBar)
 public:
  // Custom page ids, shared by every outlook bar of the process.
  static constexpr UINT kFirstCustomPageId = 0xF000;
  static constexpr int kMaxCustomPages = 100;

  CKitOutlookBar();
  ~CKitOutlookBar() override;

  BOOL AllowsInsertBefore() const override { return FALSE; }
  BOOL CanAcceptBar(const CKitBaseControlBar* pBar) const override;
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  virtual void GetDisplayName(CString& strName) const { strName = m_strBarCaption; }
  void GetTabArea(CRect& rectTabAreaTop, CRect& rectTabAreaBottom) const override;
  int GetDockingStatus(CPoint pt, int nSensitivity) override;
  BOOL IsDestroyedWhenEmpty() const override { return CanFloat(); }
  BOOL FloatTab(CWnd* pBar, int nTabID, int nDockMethod, BOOL bHide = FALSE) override;
  BOOL IsCaptionFollowsTab() const override { return m_bNavigationPaneStyle || m_bCaptionFollowsTab; }

  virtual void OnScrollPages(BOOL /*bDown*/) {}
  virtual BOOL Create(LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle,
                      DWORD dwControlBarStyle = BAR_STYLE_RESIZE, CCreateContext* pContext = nullptr);
  virtual BOOL OnBeforeAnimatePage(int /*iPage*/) { return TRUE; }
  virtual void OnAfterAnimatePage(int /*iPage*/) {}

  void SetNavigationPaneStyle(BOOL bNavigationPaneStyle);
  BOOL IsNavigationPaneStyle() const { return m_bNavigationPaneStyle; }
  void SetPageButtonsFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetPageButtonsFont() const { return m_pFontPageButtons; }
  CKitOutlookWnd* GetOutlookWnd() const { return DYNAMIC_DOWNCAST(CKitOutlookWnd, m_pTabWnd); }

  CKitOutlookBarPane* CreateCustomPage(LPCTSTR lpszPageName, BOOL bActivatePage = TRUE,
                                       DWORD dwEnabledDocking = CBRS_ALIGN_ANY, BOOL bEnableTextLabels = TRUE);
  BOOL RemoveCustomPage(UINT uiPage, CKitOutlookWnd* pTargetWnd);
  const CList<CKitOutlookBarPane*, CKitOutlookBarPane*>& GetCustomPages() const { return m_lstCustomPages; }

  // The key of the bar's saved custom pages.
  CString StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const;
  // Whether a custom page id is taken, process-wide.
  static BOOL IsCustomPageIdUsed(UINT uiID);

  CList<CKitOutlookBarPane*, CKitOutlookBarPane*> m_lstCustomPages;
  CString m_strBarCaption;
  BOOL m_bNavigationPaneStyle = FALSE;
  CFont* m_pFontPageButtons = nullptr;

  static BOOL s_arCustomPageIds[kMaxCustomPages];

 protected:
  static void MarkCustomPageId(UINT uiID, BOOL bUsed);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The wrapper an outlook bar's tab window puts round a page that is no
// docking bar: two of them docked together make an outlook bar.
class CKitOutlookBarDockingPane : public CKitDockingCBWrapper {
  DECLARE_DYNCREATE(CKitOutlookBarDockingPane)
 public:
  // Deletes itself with its window.
  CKitOutlookBarDockingPane();
};

// The toolbox stands on the outlook bar.
#include "kittoolbox.h"
