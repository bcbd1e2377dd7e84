// Frames of the framework that the looks draw: the floating mini frame that
// holds undocked bars and the application bar window. Fields and queries
// carry the values of a fresh frame; the frame work fills in behaviour.
#pragma once

#include <mfc.h>

class CKitBaseControlBar;

class CKitMiniFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CKitMiniFrameWnd)
 public:
  // The bar the frame holds (null while empty).
  virtual CWnd* GetControlBar() const { return m_pBar; }
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  BOOL IsActive() const { return m_bActive; }
  virtual void MoveDragFrame(BOOL /*bForce*/ = FALSE) {}
  // The frame whose bar floats here: a floating frame is a top-level window,
  // so its parent is not the frame that owns the bar.
  CFrameWnd* GetOwnerFrame() const { return m_pOwnerFrame; }
  CFrameWnd* m_pOwnerFrame = nullptr;

  CWnd* m_pBar = nullptr;
  int m_nCaptionHeight = 0;
  BOOL m_bActive = FALSE;
  BOOL m_bRolledUp = FALSE;
  // How the frame is being docked while dragged: 0 none, 1 and 2 the two
  // kinds of target the border colours tell apart.
  int GetDockKind() const { return m_nDockKind; }
  int m_nDockKind = 0;
  CObList m_lstCaptionButtons;
};

// A window that may parent bars without a dock site.
class CKitAppBarWnd : public CWnd {
  DECLARE_DYNCREATE(CKitAppBarWnd)
 public:
  int GetCaptionHeight() const { return m_nCaptionHeight; }
  int m_nCaptionHeight = 0;
};
