// Bars and docking: run-time classes and the answers of freshly made bars.
#include "kitdocking.h"

#include "kitframes.h"
#include "kittabs.h"
#include "kitvisualmanager.h"

IMPLEMENT_DYNCREATE(CKitBaseControlBar, CWnd)
IMPLEMENT_DYNCREATE(CKitControlBar, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitDockingControlBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitSlider, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitDockBar, CKitBaseControlBar)
IMPLEMENT_DYNCREATE(CKitAutoHideDockBar, CKitDockBar)
IMPLEMENT_DYNCREATE(CKitAutoHideToolBar, CKitControlBar)
IMPLEMENT_DYNCREATE(CKitCaptionButton, CObject)
IMPLEMENT_DYNCREATE(CKitCaptionMenuButton, CKitCaptionButton)
IMPLEMENT_DYNCREATE(CKitAutoHideButton, CObject)

// Constant-initialised class-wide state: no start-up order applies.
BOOL CKitDockingControlBar::m_bShowMenuButton = FALSE;
BOOL CKitDockingControlBar::m_bHideUnusableButtons = TRUE;
int CKitDockingControlBar::m_nCaptionButtonMargin = 2;
int CKitDockingControlBar::m_nCaptionTextMargin = 2;
BOOL CKitAutoHideButton::m_bDisplayEnabled = FALSE;
int CKitCaptionButton::m_nButtonWidth = 15;
int CKitCaptionButton::m_nButtonHeight = 15;

BOOL CKitBaseControlBar::IsDocked() const {
  // A bar floats only inside a mini frame of its own.
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  return parent == nullptr || !parent->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd));
}

BOOL CKitBaseControlBar::IsTabbed() const {
  CWnd* parent = GetSafeHwnd() ? GetParent() : nullptr;
  return parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CKitBaseTabWnd));
}

BOOL CKitAutoHideDockBar::CanAcceptBar(const CKitBaseControlBar* pBar) const {
  return pBar != nullptr && pBar->IsKindOf(RUNTIME_CLASS(CKitAutoHideToolBar));
}

int CKitCaptionButton::GetIconID(BOOL bHorz, BOOL bMaximized) const {
  switch (m_nHit) {
    case 8:  // menu
      if (bHorz) return bMaximized ? CMenuImages::GlyphArrowLeft : CMenuImages::GlyphArrowRight;
      return bMaximized ? CMenuImages::GlyphArrowDownLarge : CMenuImages::GlyphArrowUp;
    case 9:  // pin
      return bMaximized ? CMenuImages::GlyphPinHorz : CMenuImages::GlyphPinVert;
    case 19:  // close of docking bars
    case 20:  // close of mini frames
      return CMenuImages::GlyphClose;
    case 23:
      return CMenuImages::GlyphBack;
    case 24:
      return CMenuImages::GlyphForward;
    case 25:
      return CMenuImages::GlyphArrowDownLarge;
    default:
      return -1;
  }
}

void CKitCaptionButton::OnDraw(CDC* pDC, BOOL bActive, BOOL /*bHorz*/, BOOL bMaximized, BOOL bDisabled) {
  if (m_bHidden) return;
  CKitVisualManager::GetInstance()->OnDrawCaptionButton(pDC, this, bActive, FALSE, bMaximized,
                                                        bDisabled || !m_bEnabled, -1);
}

void CKitCaptionMenuButton::OnDraw(CDC* pDC, BOOL bActive, BOOL bHorz, BOOL bMaximized, BOOL bDisabled) {
  if (m_bHidden) return;
  CKitVisualManager::GetInstance()->OnDrawCaptionButton(pDC, this, bActive, bHorz, bMaximized, bDisabled, -1);
}
