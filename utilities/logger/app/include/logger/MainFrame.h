// CMainFrame: the Logger's main window. It holds the list view, the main and
// level toolbars, and a status bar with a pane per active add-in port (the
// first twenty), the save-and-clear state, the current view scheme and the
// list's counts. It beeps while a critical alarm is pending, keeps the window
// on top on request, and offers the view schemes as a menu.
#pragma once

#include <mfc.h>

#include "logger/CoolMenuManager.h"

#include <functional>
#include <string>
#include <vector>

class CEventStore;
class CLoggerAppCore;
class CLoggerProfile;
class CSaveAndClear;
class CViewSchemeList;

// The status bar: presses and double clicks on a pane go to the frame as
// messages with the pane's id.
class CLoggerStatusBar : public CStatusBar {
 public:
  static constexpr UINT kDoubleClick = 3650;
  static constexpr UINT kLeftPress = 3651;
  static constexpr UINT kRightPress = 3652;

  // The pane under a point of the bar, -1 for none.
  int PaneAt(CPoint point) const;

 protected:
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Report(UINT message, CPoint point);
};

// What the frame works on, given before the template makes it.
class CLogToFile;

struct MainFrameContext {
  CEventStore* store = nullptr;
  CLoggerAppCore* app = nullptr;
  CViewSchemeList* schemes = nullptr;
  CSaveAndClear* saveAndClear = nullptr;
  CLoggerProfile* profile = nullptr;
  // Log To File: a write that failed on the intake thread is told from here.
  CLogToFile* logToFile = nullptr;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  static constexpr int kPortPanes = 20;
  static constexpr UINT kPortPaneFirst = 3000;
  static constexpr UINT kPaneAutoSave = 108;
  static constexpr UINT kPaneView = 107;
  static constexpr UINT kPaneLogs = 105;
  static constexpr UINT kAlarmTimer = 1;
  static constexpr UINT kAlarmMs = 300;
  static constexpr UINT kViewFirst = 4000;
  static constexpr UINT kViewLast = 4200;

  CMainFrame();
  static void SetContext(const MainFrameContext& context);
  const MainFrameContext& GetContext() const { return m_context; }
  // The window class the program registered for its main window (none: the
  // framework's).
  static LPCSTR s_windowClass;

  // Gives the active add-in ports their panes, next to the save-and-clear
  // pane and leftwards; the message pane is never taken.
  void RebuildPortPanes();
  // The views menu's item texts for the scheme names.
  static std::vector<std::string> ViewsMenuTexts(const std::vector<std::string>& names);
  void ShowViewsMenu();
  // Ctrl and Shift reach the list's rows wherever the keyboard is in the window.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Where the window was last (the workspace): the show command it is shown
  // with first, -1 for the default.
  int m_restoredShow = -1;
  // Asks for the modified documents on close (the application's by default).
  std::function<bool()> m_saveModified;

  // The pop-up menus with toolbar images and key texts.
  CCoolMenuManager m_menus;

  CLoggerStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
  CToolBar m_wndLevelBar;
  int m_stayOnTop = 0;
  int m_useCriticalAlarm = 1;
  bool m_logToScreen = true;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The menu manager sees the frame's messages first.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnStayOnTop();
  afx_msg void OnUpdateStayOnTop(CCmdUI* pCmdUI);
  afx_msg void OnLogToScreen();
  afx_msg void OnUpdateLogToScreen(CCmdUI* pCmdUI);
  afx_msg void OnUseCriticalAlarm();
  afx_msg void OnUpdateUseCriticalAlarm(CCmdUI* pCmdUI);
  afx_msg void OnClearCriticalAlarm();
  afx_msg void OnUpdateClearCriticalAlarm(CCmdUI* pCmdUI);
  afx_msg void OnSwitchPreviousView();
  afx_msg void OnSelectView(UINT id);
  afx_msg void OnUpdatePaneAutoSave(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePaneView(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePaneLogs(CCmdUI* pCmdUI);
  afx_msg LRESULT OnPortsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPaneDoubleClick(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPanePress(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  static MainFrameContext s_context;
  MainFrameContext m_context;
};
