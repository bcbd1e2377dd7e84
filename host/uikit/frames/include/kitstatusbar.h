// The framework's status bar: a row of panes along the bottom of a frame,
// each with a text, an icon or an animation, or a progress bar, its colours
// and tooltip. The first stretching pane takes the free width and carries
// the frame's prompts; a size grip sits at the right end when the frame can
// be sized. All drawing goes through the look's status-bar hooks.
//
//   static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
//   m_wndStatusBar.Create(this);
//   m_wndStatusBar.SetIndicators(indicators, 2);
#pragma once

#include <mfc.h>

#include "kitcontrolbar.h"

// One pane; the bar owns its texts and image list.
struct StatusPane {
  RECT rect;
  UINT nID;
  UINT nStyle;
  int cxText;
  COLORREF clrText;
  COLORREF clrBackground;
  int cxIcon;
  int cyIcon;
  char* lpszText;
  char* lpszToolTip;
  HIMAGELIST hImage;
  int nFrameCount;
  int nCurrFrame;
  long nProgressCurr;
  long nProgressTotal;
  BOOL bProgressText;
  COLORREF clrProgressBar;
  COLORREF clrProgressBarDest;
  COLORREF clrProgressText;
};

class CKitStatusBar : public CKitControlBar {
  DECLARE_DYNCREATE(CKitStatusBar)
 public:
  CKitStatusBar();
  ~CKitStatusBar() override;

  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                      UINT nID = AFX_IDW_STATUS_BAR);
  virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
  using CKitControlBar::Create;
  using CKitControlBar::CreateEx;
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

  int GetCount() const { return m_nCount; }
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  int GetPaneWidth(int nIndex) const;
  void SetPaneWidth(int nIndex, int cx);
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& s) const { s = GetPaneText(nIndex); }
  BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
  void SetPaneIcon(int nIndex, HICON hIcon, BOOL bUpdate = TRUE);
  void SetPaneIcon(int nIndex, HBITMAP hBmp, COLORREF clrTransparent = RGB(255, 0, 255), BOOL bUpdate = TRUE);
  void SetPaneAnimation(int nIndex, HIMAGELIST hImageList, UINT nFrameRate = 500, BOOL bUpdate = TRUE);
  void EnablePaneProgressBar(int nIndex, long nTotal = 100, BOOL bDisplayText = FALSE,
                             COLORREF clrBar = (COLORREF)-1, COLORREF clrBarDest = (COLORREF)-1,
                             COLORREF clrProgressText = (COLORREF)-1);
  void SetPaneProgress(int nIndex, long nCurr, BOOL bUpdate = TRUE);
  long GetPaneProgress(int nIndex) const;
  void SetPaneTextColor(int nIndex, COLORREF clrText = (COLORREF)-1, BOOL bUpdate = TRUE);
  void SetPaneBackgroundColor(int nIndex, COLORREF clrBackground = (COLORREF)-1, BOOL bUpdate = TRUE);
  CString GetTipText(int nIndex) const;
  void SetTipText(int nIndex, LPCTSTR pszTipText);
  void InvalidatePaneContent(int nIndex);
  void EnablePaneDoubleClick(BOOL bEnable = TRUE) { m_bPaneDoubleClick = bEnable; }
  // The pane under the client point, or null.
  StatusPane* HitTest(CPoint pt) const;
  HFONT GetCurrentFont() const;
  CRect GetSizeBox() const { return m_rectSizeBox; }

  BOOL CanFloat() const override { return FALSE; }
  BOOL CanShowOnBarMenu() const override { return FALSE; }
  void RecalcLayout() override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  void DoPaint(CDC* pDC) override;
  virtual void OnDrawPane(CDC* pDC, StatusPane* pSBP);

  HFONT m_hFont = nullptr;
  int m_cxSizeBox = 0;
  BOOL m_bPaneDoubleClick = FALSE;
  CRect m_rectSizeBox{0, 0, 0, 0};

 protected:
  StatusPane* GetPanePtr(int nIndex) const;
  // Frees a pane's texts and drops its image and animation.
  void ReleasePane(StatusPane* pSBP);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

  int m_nCount = 0;
};

// The command-UI object of a pane during the idle update.
class CKitStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override;
  void SetCheck(int nCheck) override;
  void SetText(LPCTSTR lpszText) override;
};
