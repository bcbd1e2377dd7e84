// The drag outline of a bar or floating frame dragged in the outline mode:
// an XOR frame on the screen that follows the cursor, drawn where the window
// would float or, over a docking place, where it would dock.
#pragma once

#include <mfc.h>

class CKitDockManager;
class CKitBaseControlBar;

class CKitDragFrameImpl {
 public:
  CKitDragFrameImpl() = default;
  virtual ~CKitDragFrameImpl() = default;
  CKitDragFrameImpl(const CKitDragFrameImpl&) = delete;
  CKitDragFrameImpl& operator=(const CKitDragFrameImpl&) = delete;

  void Init(CWnd* pDraggedWnd);
  // One drag step: nothing until the cursor has left the system's drag
  // rectangle, unless forced.
  void MoveDragFrame(BOOL bForceMove = FALSE);
  // Erases the last outline; with bClearState the drag's state goes too.
  void EraseDragFrame(BOOL bClearState = TRUE);
  void DrawOutline(const CRect& rectOld, const CRect& rectNew, BOOL bFirstTime, int nNewWidth, int nOldWidth);
  void ResetState();

  BOOL IsDrawing() const { return m_bDragStarted; }
  // Where the outline last was: the docked rectangle when there is one.
  CRect GetOutlineRect() const { return m_rectExpectedDocked.IsRectEmpty() ? m_rectDrag : m_rectExpectedDocked; }

  CPoint m_ptHot{0, 0};
  CRect m_rectDrag{0, 0, 0, 0};
  CRect m_rectExpectedDocked{0, 0, 0, 0};
  CKitBaseControlBar* m_pOldTargetBar = nullptr;
  BOOL m_bDragStarted = FALSE;
  int m_nOldThickness = 0;
  CKitDockManager* m_pDockManager = nullptr;
  CWnd* m_pDraggedWnd = nullptr;
  CKitBaseControlBar* m_pTargetBar = nullptr;
};
