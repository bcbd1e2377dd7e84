// The drag outline of a bar or floating frame dragged in the outline mode:
// an XOR frame on the screen that follows the cursor, drawn where the window
// would float or, over a docking place, where it would dock. Over a pane
// the window would join as a tab, a tab-shaped outline stands over the pane,
// or, when the pane already shows a tab strip, a real tab holding a hidden
// placeholder bar. While smart docking runs, the place marker shows all of
// this instead of the XOR frame.
#pragma once

#include <mfc.h>

class CKitDockManager;
class CKitBaseControlBar;
class CKitDummyDockingControlBar;

class CKitDragFrameImpl {
 public:
  CKitDragFrameImpl();
  // The placeholder bar goes with the drag frame.
  virtual ~CKitDragFrameImpl();
  CKitDragFrameImpl(const CKitDragFrameImpl&) = delete;
  CKitDragFrameImpl& operator=(const CKitDragFrameImpl&) = delete;

  void Init(CWnd* pDraggedWnd);
  // One drag step: nothing until the cursor has left the system's drag
  // rectangle, unless forced.
  void MoveDragFrame(BOOL bForceMove = FALSE);
  // Erases the last outline; with bClearState the drag's state goes too
  // (and with it a placeholder tab or tab-shaped outline). A drop while a
  // tab is shown leaves m_bDockToTab set.
  void EraseDragFrame(BOOL bClearState = TRUE);
  void DrawOutline(const CRect& rectOld, const CRect& rectNew, BOOL bFirstTime, int nNewWidth, int nOldWidth);
  // The outline of a tab hanging off the target bar's body; drawn again with
  // bErase the same frames take it away.
  void DrawTabOutline(CKitBaseControlBar* pTargetBar, BOOL bErase);
  // A real tab standing for the dragged window in a tabbed bar that shows
  // its tab strip.
  void ShowTabPlaceholder(CKitBaseControlBar* pTabbedBar, BOOL bFirstTime);
  // The floating frame's form: a tabbed bar with a tab strip gets the tab,
  // any other docking bar the tab-shaped outline.
  void ShowTabPlaceholder(CWnd* pWnd);
  // Null: the bar that shows the tab now.
  void RemoveTabPlaceholder(CKitBaseControlBar* pBar = nullptr);
  void ResetState();

  BOOL IsDrawing() const { return m_bDragStarted; }
  // A placeholder tab or a tab-shaped outline shows the window as a tab.
  BOOL IsTabShown() const { return m_nInsertedTabID != -1; }
  // Where the outline last was: the docked rectangle when there is one.
  CRect GetOutlineRect() const { return m_rectExpectedDocked.IsRectEmpty() ? m_rectDrag : m_rectExpectedDocked; }
  // Whether a tabbed bar shows its strip, so that a tab of its own stands
  // for the dragged window rather than a drawn outline.
  static BOOL ShowsTabStrip(CKitBaseControlBar* pBar);
  // Where the tab-shaped outline lies over a body rectangle (screen):
  // the body less the tab strip's height, the tab and the strip joining
  // them.
  static void CalcTabOutline(const CRect& rectTarget, CRect& rectBody, CRect& rectTab, CRect& rectJoint);

  CPoint m_ptHot{0, 0};
  CRect m_rectDrag{0, 0, 0, 0};
  CRect m_rectExpectedDocked{0, 0, 0, 0};
  CKitBaseControlBar* m_pOldTargetBar = nullptr;
  // The bar that shows the placeholder tab or the tab-shaped outline.
  CKitBaseControlBar* m_pTabbedBar = nullptr;
  BOOL m_bDockToTab = FALSE;
  BOOL m_bDragStarted = FALSE;
  // The placeholder's tab in the tab bar's tab window; 1 while the
  // tab-shaped outline is drawn, -1 for none.
  int m_nInsertedTabID = -1;
  int m_nOldThickness = 0;
  CKitDockManager* m_pDockManager = nullptr;
  CWnd* m_pDraggedWnd = nullptr;
  CKitBaseControlBar* m_pTargetBar = nullptr;
  BOOL m_bTabOutline = FALSE;
  CKitDummyDockingControlBar* m_pWndDummy = nullptr;

 protected:
  // The hidden bar that stands in the placeholder tab; made on first use
  // and again when its window went.
  BOOL CreateDummy();
  // The XOR frame drawn once more where it last was, which takes it away.
  void EraseOutline();

  // The plain outline on the screen now, and where.
  BOOL m_bOutlineDrawn = FALSE;
  CRect m_rectOutlineDrawn{0, 0, 0, 0};
  // The target's rectangle the tab-shaped outline was drawn over.
  CRect m_rectTabTarget{0, 0, 0, 0};
  // The dragged window hidden while its placeholder tab shows.
  BOOL m_bDraggedHidden = FALSE;
};
