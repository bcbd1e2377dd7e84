// Full-screen mode of the framework's SDI and MDI frames: the view (or the
// MDI client area) grows over the whole monitor, the panes and toolbars
// hide, the menu bar stays and one small floating toolbar offers the way
// back. The normal layout is kept by the workspace while the mode is on.
#pragma once

#include <mfc.h>

#include <vector>

#include "kittoolbar.h"

class CKitFrameImpl;

// The floating toolbar of full-screen mode: its frame gets no close button.
class CKitFullScreenToolbar : public CKitToolBar {
  DECLARE_DYNCREATE(CKitFullScreenToolbar)
 public:
  BOOL CanBeClosed() const override { return FALSE; }
};

class CKitFullScreenImpl {
 public:
  explicit CKitFullScreenImpl(CKitFrameImpl* pImpl) : m_pImpl(pImpl) {}
  virtual ~CKitFullScreenImpl();
  CKitFullScreenImpl(const CKitFullScreenImpl&) = delete;
  CKitFullScreenImpl& operator=(const CKitFullScreenImpl&) = delete;

  BOOL IsFullScreen() const { return m_bFullScreen; }
  // The toggle.
  void ShowFullScreen();
  void ShowFullScreen(CFrameWnd* pFrame);
  void RestoreState(CFrameWnd* pFrame);
  // In the mode the frame may grow past the screen to the full-screen size.
  void OnGetMinMaxInfo(MINMAXINFO* pMMI) const;
  void UnDockAndHideControlBars(CFrameWnd* pFrame);
  // The command that toggles the mode (-1: the mode is off); the menu bar
  // stays visible; an MDI frame's tabbed client area (not the view) fills
  // the monitor.
  void SetCommand(UINT uiID, BOOL bShowMenu, BOOL bTabsArea) {
    m_uiFullScreenID = uiID;
    m_bShowMenu = bShowMenu;
    m_bTabsArea = bTabsArea;
  }
  UINT GetCommand() const { return m_uiFullScreenID; }

  CRect m_rectFullScreenWindow{0, 0, 0, 0};
  CKitFullScreenToolbar* m_pwndFullScreenBar = nullptr;
  BOOL m_bFullScreen = FALSE;
  BOOL m_bShowMenu = TRUE;
  CRect m_rectFramePrev{0, 0, 0, 0};
  CKitFrameImpl* m_pImpl;
  UINT m_uiFullScreenID = static_cast<UINT>(-1);
  BOOL m_bTabsArea = TRUE;
  CString m_strRegSection;
  // The bars that were shown when the mode hid them: the ones the saved
  // layout does not bring back (a status bar) are shown again.
  std::vector<HWND> m_hiddenBars;

 protected:
  // Loads the normal layout again and redraws the frame.
  void ReloadNormalLayout(CFrameWnd* pFrame);
  void HideBar(CFrameWnd* pFrame, CKitBaseControlBar* pBar);
};
