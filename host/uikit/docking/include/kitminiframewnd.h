// The floating mini frame that holds undocked bars. Fields and queries carry
// the values of a fresh frame; the frame work fills in behaviour.
#pragma once

#include <mfc.h>

#include "kitdocking.h"

class CKitBaseControlBar;
class CKitCaptionButton;
class CKitDockManager;
class CKitSmartDockingManager;

// The small floating frame that carries one bar while it floats: its own
// border and caption with buttons, hit testing, sizing, rolling up to the
// caption and closing by hiding. The object deletes itself with its window.
class CKitMiniFrameWnd : public CWnd {
  DECLARE_SERIAL(CKitMiniFrameWnd)
 public:
  CKitMiniFrameWnd();
  ~CKitMiniFrameWnd() override;

  // Hit codes of the caption buttons and the SetCaptionButtons bits.
  static constexpr UINT HIT_CLOSE = 20;
  static constexpr UINT HIT_PIN = 9;
  static constexpr UINT HIT_MENU = 8;
  static constexpr UINT HIT_TOOLBAR_OPTIONS = 25;
  static constexpr DWORD BUTTON_PIN = 0x01;
  static constexpr DWORD BUTTON_CLOSE = 0x02;
  static constexpr DWORD BUTTON_MENU = 0x04;
  static constexpr DWORD BUTTON_TOOLBAR_OPTIONS = 0x10;
  static constexpr UINT TIMER_DOCK = 4;
  static constexpr UINT TIMER_ROLL = 5;

  using CWnd::CreateEx;
  // A frame made here deletes its object with its window.
  virtual BOOL Create(LPCTSTR lpszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd);
  // FALSE, with no window made, when the parent is no frame with a dock
  // manager; FALSE when the window cannot be made.
  virtual BOOL CreateEx(DWORD dwStyleEx, LPCTSTR lpszTitle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd);

  // The bar the frame holds (null while empty).
  virtual CWnd* GetControlBar() const;
  virtual int GetControlBarCount() const { return GetControlBar() != nullptr ? 1 : 0; }
  virtual int GetVisibleBarCount() const;
  virtual CWnd* GetFirstVisibleBar() const { return GetVisibleBarCount() == 1 ? GetControlBar() : nullptr; }
  virtual void AddControlBar(CKitBaseControlBar* pBar);
  virtual void RemoveControlBar(CKitBaseControlBar* pBar, BOOL bDestroy = FALSE, BOOL bHide = FALSE);
  // The new bar takes the old one's place in the frame.
  virtual void ReplaceControlBar(CKitBaseControlBar* pBarOld, CKitBaseControlBar* pBarNew);
  // Whether another window dropped on this one may join its bar as a tab.
  virtual BOOL CanBeAttached() const;
  virtual int GetDockMode() const;
  virtual CString GetCaptionText() const;
  virtual void SizeToBar();
  virtual void RecalcLayout();
  virtual void AdjustLayout();
  virtual int GetCaptionHeight() const { return m_nCaptionHeight; }
  virtual void CalcBorderSize(CRect& rectBorderSize) const;
  virtual void GetCaptionRect(CRect& rectCaption) const;
  virtual UINT HitTest(CPoint point, BOOL bDetectCaption);
  virtual void SetCaptionButtons(DWORD dwButtons);
  virtual CKitCaptionButton* AddButton(UINT nHit);
  // The toolbar options button opens the held toolbar's options menu.
  virtual void OnCaptionButtonPressed(UINT nHit);
  virtual BOOL CanClose();
  virtual void CloseMiniFrame();
  virtual BOOL ShouldRollDown() const;
  virtual BOOL ShouldRollUp() const;
  virtual void CheckRollState();
  virtual void SetRollUpTimer();
  virtual void KillRollUpTimer();
  // The roll-up timer itself, with the pin button that goes with it.
  void StartRollUpTimer();
  void StopRollUpTimer();
  // The frame's border and its caption buttons, as the non-client paint
  // draws them.
  virtual void DrawBorders(CDC* pDC);
  virtual void DrawCaptionButtons(CDC* pDC);
  virtual void CalcMinSize(CSize sizeBarMin, MINMAXINFO* pInfo);
  // The drag outline goes to the cursor even before it has moved the drag
  // distance (a detached tab dragged on takes its outline along).
  virtual void MoveDragFrame(BOOL bForce = TRUE);

  // Dragging by the caption.
  virtual void EnterDragMode(HWND hWndToDestroy);
  virtual void SetDragMode(BOOL bDragging);
  virtual void SaveRecentFloatingState();
  // Records where a tab of a tabbed bar held here was; a frame with one
  // bar keeps no layout to record.
  virtual void StoreRecentTabInfo(CKitDockingControlBar* /*pBar*/, CKitDockingControlBar* /*pTabbedBar*/) {}
  // Asks the owner frame's dock manager about the move: TRUE keeps moving.
  BOOL NotifyOwnerOfMove();
  // Kind 0 none, 1 dock onto the target by mouse: FALSE when a dock took
  // place, TRUE when the frame keeps floating.
  virtual BOOL DockFrameToTarget(int nKind, CKitBaseControlBar* pTarget, BOOL bUnused = TRUE);
  virtual CKitBaseControlBar* DockFrame(BOOL& bDocked);
  // The drop of a smart drag: the held pane docks where the highlighted
  // marker says; the bar that docked, else null.
  virtual CKitBaseControlBar* DockAtDropPoint(BOOL& bDocked);
  // Whether the owner's dock manager would dock the frame at the cursor
  // (never while Ctrl is down).
  virtual BOOL CanDockAtCursor();
  // Whether the pane may take the held bar in.
  virtual BOOL CanBeDockedToBar(const CKitDockingControlBar* pDockingBar) const;
  virtual void DockToRecentPlace();
  virtual void MoveByOffset(int dx, int dy);
  // A toolbar just torn off a popup menu and floated here follows the mouse
  // until the button is released (TRUE) or the tear-off is cancelled with
  // the right button or Escape (FALSE: the toolbar is destroyed and deleted,
  // the menu shows again).
  virtual BOOL StartTearOff(CWnd* pMenu);
  void StartDockTimer(UINT nPeriod);
  void KillDockTimer();
  BOOL IsDragging() const { return m_bCaptured; }

  void CalcCaptionHeight();
  void RemoveAllCaptionButtons();
  void RemoveButton(UINT nHit);
  void HideButton(UINT nHit, BOOL bHide = TRUE);
  CKitCaptionButton* FindButtonByHit(UINT nHit) const;
  void ChangeButtonHit(UINT nHit, UINT nNewHit);
  CKitCaptionButton* ButtonFromPoint(CPoint ptScreen) const;
  void ArrangeCaptionButtons();
  int GetCaptionButtonsWidth() const;
  // Paints that one button again: the next non-client paint is limited to
  // its rectangle.
  void RedrawCaptionButton(CKitCaptionButton* pBtn);
  // The tooltip text of tool n (1-based, counted from the head of the
  // buttons); FALSE when there is none.
  virtual BOOL GetButtonTooltip(UINT nTool, CString& strText) const;
  // The caption tips: one tool per button (SyncTooltipTools) over its
  // rectangle (UpdateTooltipRects).
  void SyncTooltipTools();
  void UpdateTooltipRects();
  int GetTooltipToolCount() const;
  CRect GetTooltipToolRect(UINT nTool) const;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL IsRolledUp() const { return m_bRolledUp; }
  BOOL IsPinned() const { return m_bPinned; }
  DWORD GetCaptionButtons() const { return m_dwCaptionButtons; }

  BOOL IsActive() const { return m_bActive; }
  // The frame whose bar floats here: a floating frame is a top-level window,
  // so its parent is not the frame that owns the bar.
  CFrameWnd* GetOwnerFrame() const;
  // How the frame is being docked while dragged: 0 none, 1 and 2 the two
  // kinds of target the border colours tell apart.
  int GetDockKind() const { return m_nDockKind; }

  // The frame's record in a saved layout: style, rectangle, visibility, the
  // held bar's id, caption buttons and pin. Reading keeps the values; the
  // window is made when the layout is applied (RestoreLoadedState).
  void Serialize(CArchive& ar) override;
  // The held bar's own registry values.
  virtual BOOL SaveState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1);
  virtual BOOL LoadState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1);
  // Makes the window read from a saved layout and takes the bar it held;
  // FALSE (and the frame is gone) when there is no such bar.
  virtual BOOL RestoreLoadedState(CKitDockManager* pDockManager);
  // Forgets a held bar that is gone.
  virtual void RemoveInvalidBars();
  // The frame loaded mini frames belong to, named before they are read.
  static CWnd* m_pFrameForLoading;
  UINT m_nLoadedBarID = 0;
  DWORD m_dwLoadedStyle = 0;
  CRect m_rectLoaded{0, 0, 0, 0};

  // Control id to window of every bar floating in a mini frame.
  static BOOL RegisterFloatingBar(CKitBaseControlBar* pBar, BOOL bAdd);
  static CKitBaseControlBar* FindFloatingBarByID(UINT nID);
  // The id's entry goes when it names that window (a bar that is going).
  static void ForgetFloatingBar(UINT nID, HWND hWnd);
  // Appends every floating bar, or those of exactly the given class.
  static void GetFloatingBars(CObList& lst, CRuntimeClass* pRTC = nullptr);
  // The shown mini frame whose visible bar holds the point within
  // nSensitivity pixels of its edge (anywhere inside with 0); null deeper
  // inside or elsewhere. With bFloatMultiOnly only bars that float several
  // to a frame count.
  static CKitMiniFrameWnd* FrameFromPoint(CPoint pt, int nSensitivity, CKitMiniFrameWnd* pFrameToIgnore = nullptr,
                                          BOOL bFloatMultiOnly = FALSE);
  static const CList<HWND, HWND>& GetFrameWindows() { return m_lstFrameWindows; }

  CFrameWnd* m_pOwnerFrame = nullptr;
  CKitCaptionTips m_ToolTip;
  bool m_bBlockMove = false;
  BOOL m_bActive = FALSE;
  int m_nCaptionHeight = 0;
  CObList m_lstCaptionButtons{10};
  DWORD m_dwCaptionButtons = 0;
  HWND m_hEmbeddedBar = nullptr;
  // The held bar's object, also for a bar that has no window yet.
  CWnd* m_pBar = nullptr;
  bool m_bCaptured = false;
  BOOL m_bMovedSinceDown = FALSE;
  CPoint m_ptDragStart{-1, -1};
  int m_nDockKind = 0;
  CSize m_sizeMinTrack{0, 0};
  UINT m_nPressedButton = 0;
  UINT m_nHotButton = 0;
  // While not empty, the one button (window coordinates) that the next
  // non-client paint draws.
  CRect m_rectRedrawButton{0, 0, 0, 0};
  UINT m_nRollTimerId = 0;
  // The window that had the focus before a toolbar frame took it.
  HWND m_hLastFocus = nullptr;
  BOOL m_bRolledUp = FALSE;
  int m_nHeightBeforeRollUp = 0;
  BOOL m_bPinned = FALSE;
  BOOL m_bHideWhenEmpty = FALSE;
  HWND m_hParentWnd = nullptr;
  BOOL m_bToolBarFrame = TRUE;
  CRect m_rectRecentFloating{0, 0, 100, 100};
  BOOL m_bAutoDelete = FALSE;
  // The outline of an outline drag; its anchor is the cursor at the last
  // step of any drag.
  CKitDragFrameImpl m_dragFrame;
  CKitBaseControlBar* m_pDockTarget = nullptr;
  HWND m_hWndToDestroy = nullptr;
  UINT m_nDockTimerId = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pPos);
  // The floating bar's position menu, else on the caption the frame's menu
  // of bars.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

  // A floating toolbar snaps to its wrapped sizes while the frame is sized.
  void SnapToBar(UINT nSide, RECT& rectProposed);
  LRESULT OnFloatStatus(WPARAM wParam);
  // Whether a frame made now starts with an active caption: its owner's
  // top-level frame is active, or one of that frame's palettes is.
  BOOL StartsActive() const;
  // The caption follows the focus; the bar and its children update their
  // commands.
  void OnIdleUpdateCmdUI();
  void StartCaptionDrag();
  void FollowMouse();
  // Where the central markers go while a smart drag is over the point.
  void PlaceCentralGroup(CKitDockManager* pManager, CKitSmartDockingManager* pSmart, CPoint point);
  // Whether the point (screen) lies on the caption of another floating
  // frame, or on a docking bar's caption or tab strip, so that the frame
  // would become a tab of that bar (given back).
  BOOL FindTabTarget(CKitDockManager* pManager, CPoint point, CKitDockingControlBar*& pTarget);
  void DropFrame();
  void CancelDrag(BOOL bToRecentPlace);

 protected:
  // Lights the caption button under the mouse, ends the lighting; a frame
  // whose caption holds an open menu leaves its buttons as they are.
  virtual void OnTrackCaptionButtons(CPoint ptScreen);
  virtual void StopCaptionButtonsTracking();

 private:
  void PaintNonClient();

  static CMap<UINT, UINT, HWND, HWND> m_mapFloatingBars;
  static CList<HWND, HWND> m_lstFrameWindows;
};
