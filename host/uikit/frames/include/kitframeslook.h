// The drawing hooks of the frames area's own classes: the status bar's panes,
// progress and size box, and the application bar window.
//
// The concrete looks derive from this class beside CKitVisualManager; the
// frames code reaches it through GetInstance, which sees the one global look
// through this class (KitGetAreaLook). Its own bodies draw nothing and answer
// neutral values, as the contract's do.
#pragma once

#include "kitvisualmanager.h"

class CKitAppBarWnd;
class CKitStatusBar;

class CKitFramesLook {
 public:
  virtual ~CKitFramesLook() = default;

  // The current look, seen as the frames hooks.
  static CKitFramesLook* GetInstance();

  virtual void OnDrawStatusBarPaneBorder(CDC* pDC, CKitStatusBar* pBar, CRect rectPane, UINT uiID, UINT nStyle);
  virtual void OnDrawStatusBarProgress(CDC* pDC, CKitStatusBar* pBar, CRect rectProgress, int nProgressTotal,
                                       int nProgressCurr, COLORREF clrBar, COLORREF clrProgressBarDest,
                                       COLORREF clrProgressText, BOOL bProgressText);
  virtual void OnDrawStatusBarSizeBox(CDC* pDC, CKitStatusBar* pBar, CRect rectSizeBox);
  virtual void OnDrawAppBarBorder(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectBorder, CRect rectBorderSize);
  virtual void OnDrawAppBarCaption(CDC* pDC, CKitAppBarWnd* pAppBarWnd, CRect rectCaption, CString strCaption);
};
