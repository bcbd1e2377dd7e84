// The small buttons on the captions of docking bars and mini frames.
#pragma once

#include <mfc.h>

#include "menuimages.h"

// One small button on a bar's caption (close, pin, maximize, menu).
class CKitCaptionButton : public CObject {
  DECLARE_DYNCREATE(CKitCaptionButton)
 public:
  CKitCaptionButton() = default;
  CKitCaptionButton(UINT nHit, BOOL bLeftAlign) : m_nHit(nHit), m_bLeftAlign(bLeftAlign) {}

  // Hidden buttons have no size.
  CRect GetRect() const { return CRect(m_ptOrg, m_bHidden ? CSize(0, 0) : GetSize()); }
  void Move(CPoint ptTo, BOOL bHide = FALSE) {
    m_ptOrg = ptTo;
    m_bHidden = bHide;
  }
  // The glyph, the margins on both sides and what the look adds.
  static CSize GetSize();
  void SetMiniFrameButton(BOOL bSet = TRUE) { m_bIsMiniFrameButton = bSet; }
  BOOL IsPushed() const { return m_bPushed; }
  BOOL IsFocused() const { return m_bFocused; }
  BOOL IsDroppedDown() const { return m_bDroppedDown; }
  UINT GetHit() const { return m_nHit; }
  // The button's own glyph for the bar's orientation and state; -1 none.
  virtual int GetIconID(BOOL bHorz, BOOL bMaximized = FALSE) const;
  // Through the look; a button that is not enabled draws disabled whatever
  // the caller says.
  virtual void OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz = TRUE, BOOL bMaximized = TRUE, BOOL bDisabled = FALSE);

  CPoint m_ptOrg{0, 0};
  UINT m_nHit = 0;
  BOOL m_bLeftAlign = FALSE;
  BOOL m_bPushed = FALSE;
  BOOL m_bFocused = FALSE;
  BOOL m_bDroppedDown = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bEnabled = TRUE;
  // -1: the glyph colour follows the caption.
  COLORREF m_clrForeground = (COLORREF)-1;
  // The button sits on a mini frame's caption.
  BOOL m_bIsMiniFrameButton = FALSE;
  static const int m_nButtonMarginX;
  static const int m_nButtonMarginY;
};

// A caption button that drops a menu down below itself; its glyph is the
// one of its hit code, as for any caption button.
class CKitCaptionMenuButton : public CKitCaptionButton {
  DECLARE_DYNCREATE(CKitCaptionMenuButton)
 public:
  using CKitCaptionButton::CKitCaptionButton;
  // Passes every flag on unchanged.
  void OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz = TRUE, BOOL bMaximized = TRUE, BOOL bDisabled = FALSE) override;
  // Drops the menu down below the button in the window whose caption holds
  // it, drawn pushed while the menu is open; the choice goes to
  // m_nLastCommand (0 when dismissed).
  void ShowMenu(HMENU hMenu, CWnd* pWnd);

  UINT m_nLastCommand = 0;
  // The system's popup menu tracks the menu; otherwise the application's
  // context menu manager does, when there is one.
  BOOL m_bSystemTracking = TRUE;
};
