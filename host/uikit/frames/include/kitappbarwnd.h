// A window that docks to an edge of the screen as an application bar: it
// reserves a strip of the desktop through the shell, may auto-hide (slides
// away to a thin strip and back when the mouse touches it), may stay on
// top, and may float as a tool window. The caption drags it between the
// edges and the floating place; the border that faces the screen sizes it.
// Its edge, wishes, floating rectangle and the size for each edge are kept
// in the registry.
#pragma once

#include <mfc.h>

class CKitAppBarWnd : public CWnd {
  DECLARE_SERIAL(CKitAppBarWnd)
 public:
  // Allowed behaviours (SetFlags).
  static constexpr DWORD ABF_ALLOWLEFTRIGHT = 0x01;
  static constexpr DWORD ABF_ALLOWTOPBOTTOM = 0x02;
  static constexpr DWORD ABF_ALLOWFLOAT = 0x04;
  static constexpr DWORD ABF_ALLOWAUTOHIDE = 0x10;
  static constexpr DWORD ABF_ALLOWALWAYSONTOP = 0x20;
  static constexpr int kSideFloat = -2;
  static constexpr UINT_PTR kAutoHideTimer = 1;
  static constexpr UINT kAutoHideDelay = 500;
  static constexpr DWORD kSlideTime = 200;
  static constexpr int kHiddenThickness = 2;

  CKitAppBarWnd();
  ~CKitAppBarWnd() override;

  BOOL Create(LPCTSTR lpszTitle, RECT rect, CWnd* pParentWnd);
  void SetFlags(DWORD dwFlags) { m_dwFlags = dwFlags; }
  DWORD GetFlags() const { return m_dwFlags; }
  BOOL SetSide(int nSide);
  int GetSide() const { return m_nSide; }
  BOOL Float();
  BOOL Float(RECT rect);
  BOOL SetAutoHide(BOOL bAutoHide);
  void SetAlwaysOnTop(BOOL bOnTop);
  BOOL IsAutoHideActive() const { return m_bAutoHideActive; }
  BOOL IsHidden() const { return m_bHidden; }
  BOOL IsRegistered() const { return m_bRegistered; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }

  // The shell's application-bar messages for this window.
  BOOL Register();
  BOOL Unregister();
  void QueryPos(RECT& rect);
  void SetPos(RECT& rect);
  UINT GetState();
  HWND GetAutoHideBar(int nEdge);
  BOOL SetAutoHideBar(int nEdge, BOOL bAutoHide);
  void GetTaskbarPos(RECT& rect);

  virtual BOOL LoadState(LPCTSTR lpszProfilePath, int nIndex);
  virtual BOOL SaveState(LPCTSTR lpszProfilePath, int nIndex);
  virtual void CalcBorders(RECT& rectBorders);
  virtual void GetCaptionRect(RECT& rect);
  virtual CString GetCaptionText();
  virtual void OnDrawBorders(CDC* pDC);
  virtual void OnDrawCaption(CDC* pDC);
  virtual UINT HitTest(int x, int y, BOOL bDetectCaption);
  virtual BOOL IsFloating() { return !m_bRegistered; }
  virtual void GetScreenRect(RECT& rect);
  virtual void OnAppBarPosChanged();
  virtual void OnAppBarFullScreenApp(BOOL bOpening);
  virtual void OnAppBarWindowArrange(BOOL /*bStarting*/) {}
  virtual void OnAppBarStateChange(BOOL bAutoHide, BOOL bAlwaysOnTop);

  // The stored state.
  BOOL m_bAutoHide = FALSE;
  BOOL m_bAlwaysOnTop = FALSE;
  int m_nSide = 1;
  int m_DimsDock[4] = {80, 60, 80, 60};
  CRect m_rectFloat{0, 0, 0, 0};

  BOOL m_bNoAnimation = FALSE;
  int m_nCaptionHeight = 0;
  HWND m_hwndCaption = nullptr;
  DWORD m_dwFlags = 0x37;
  BOOL m_bRegistered = FALSE;
  BOOL m_bAutoHideActive = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bDocked = FALSE;
  BOOL m_bDragging = FALSE;
  CRect m_rectDrag{0, 0, 0, 0};
  CPoint m_ptDragStart{0, 0};
  int m_nSideDragStart = 1;
  BOOL m_bInSizeMove = FALSE;
  CRect m_rectDock{0, 0, 0, 0};
  BOOL m_bUpdating = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnDestroy();
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnCancelMode();
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnEnterSizeMove();
  afx_msg void OnExitSizeMove();
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // Placing at an edge.
  void AdjustToShell(CRect& rect);
  void ApplyPos(int nSide, CRect rect, BOOL bMove, BOOL bSkipSetPos);
  BOOL Dock(int nSide, BOOL bMove, BOOL bSkipSetPos);
  BOOL SetAutoHideMode(BOOL bOn, BOOL bMove, BOOL bSkipSetPos);
  void UpdatePosition();
  void Hide();
  void Show();
  void Slide(const CRect& rectTarget);
  BOOL SideAllowed(int nSide) const;
  // The rectangle cut from the edge of the side with the thickness.
  static CRect CutAtSide(const CRect& rect, int nSide, int nThickness);
  void FillData(APPBARDATA& data) const;
  void DragTo(CPoint point);

  HWND m_hwndPrevZ = nullptr;
};
