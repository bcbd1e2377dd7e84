// The framework's dialog and property page: popup menus, backgrounds and
// transparent controls.
#include "kitdialog.h"

#include <win/assert.h>

#include <cstring>
#include <strings.h>

// Gives dialogs and property pages a painted background and lets an open popup menu deal with
// input before they do. Both classes offer messages and accelerator commands to their m_DlgImpl
// helper first and call the MFC base only if it declines them. In the dialog, the setters store a
// brush and a bitmap, OnEraseBkgnd paints them, and OnCtlColor lets statics and buttons show them
// through. OnDestroy frees an owned bitmap and ends the helper's menu tracking before the base
// handler runs.
IMPLEMENT_DYNAMIC(CKitDialog, CDialog)

BEGIN_MESSAGE_MAP(CKitDialog, CDialog)
  ON_WM_ACTIVATE()
  ON_WM_NCACTIVATE()
  ON_WM_ERASEBKGND()
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CKitDialog::CKitDialog() = default;
CKitDialog::CKitDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}
CKitDialog::CKitDialog(LPCTSTR lpszTemplateName, CWnd* pParent) : CDialog(lpszTemplateName, pParent) {}
CKitDialog::~CKitDialog() = default;

void CKitDialog::Repaint() {
  if (!GetSafeHwnd()) return;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CKitDialog::SetBackgroundColor(COLORREF color, BOOL bRepaint) {
  // The old brush has to go first, because a CBrush that still holds a handle cannot take a new
  // one. The value -1 stops here and leaves no brush.
  if (m_brBackground.GetSafeHandle()) m_brBackground.DeleteObject();
  if (color != (COLORREF)-1) m_brBackground.CreateSolidBrush(color);
  if (bRepaint) Repaint();
}

void CKitDialog::SetBackgroundImage(HBITMAP hBitmap, int nPlacement, BOOL bAutoDestroy, BOOL bRepaint) {
  // Setting the current handle again does not delete it, so a caller can change just the placement
  // or the ownership.
  if (m_bOwnBackgroundImage && m_hBackgroundImage && m_hBackgroundImage != hBitmap)
    ::DeleteObject(m_hBackgroundImage);
  m_hBackgroundImage = hBitmap;
  m_nBackgroundPlacement = nPlacement;
  m_bOwnBackgroundImage = bAutoDestroy;
  // Cleared first, so that a null or unreadable bitmap leaves 0 x 0, which OnEraseBkgnd treats as
  // nothing to place.
  m_sizeBackgroundImage = CSize(0, 0);
  BITMAP bm{};
  if (hBitmap && ::GetObject(hBitmap, sizeof bm, &bm)) m_sizeBackgroundImage = CSize(bm.bmWidth, bm.bmHeight);
  if (bRepaint) Repaint();
}

BOOL CKitDialog::SetBackgroundImage(UINT uiBmpResId, int nPlacement, BOOL bRepaint) {
  if (uiBmpResId == 0) {
    SetBackgroundImage(static_cast<HBITMAP>(nullptr), nPlacement, FALSE, bRepaint);
    return TRUE;
  }
  HBITMAP bitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(uiBmpResId));
  if (!bitmap) return FALSE;
  // The bitmap was loaded here, so the dialog takes ownership and deletes it on replacement or in
  // OnDestroy.
  SetBackgroundImage(bitmap, nPlacement, TRUE, bRepaint);
  return TRUE;
}

INT_PTR CKitDialog::DoModal() {
  if (m_bLocalResources) m_pLocalResource.emplace();
  const INT_PTR result = CDialog::DoModal();
  // PreInitDialog normally ends the guard earlier, before OnInitDialog runs. This reset covers a
  // dialog that failed before getting that far.
  m_pLocalResource.reset();
  return result;
}

void CKitDialog::PreInitDialog() { m_pLocalResource.reset(); }

BOOL CKitDialog::PreTranslateMessage(MSG* pMsg) {
  if (m_DlgImpl.FilterDialogMessage(pMsg)) return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CKitDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_DlgImpl.HandleAcceleratorCommand(wParam, lParam)) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

void CKitDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL) { m_DlgImpl.UpdateStayActive(nState, pWndOther); }

BOOL CKitDialog::OnNcActivate(BOOL bActive) {
  // The helper takes bActive by reference and may change it, so DefWindowProc draws the caption
  // from the adjusted value.
  m_DlgImpl.AdjustNcActivate(bActive);
  return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, bActive, 0));
}

BOOL CKitDialog::OnEraseBkgnd(CDC* pDC) {
  if (!m_brBackground.GetSafeHandle() && !m_hBackgroundImage) return CDialog::OnEraseBkgnd(pDC);
  CRect client;
  GetClientRect(client);
  // Tiles cover the whole client area, so the fill is skipped for them. A single picture leaves
  // space around it that needs the brush or the default background.
  if (m_nBackgroundPlacement != BACKGR_TILE || !m_hBackgroundImage) {
    if (m_brBackground.GetSafeHandle()) pDC->FillRect(client, &m_brBackground);
    else CDialog::OnEraseBkgnd(pDC);
  }
  if (!m_hBackgroundImage) return TRUE;
  const CSize size = m_sizeBackgroundImage;
  NV_ASSERT(size.cx > 0 && size.cy > 0, "a background bitmap has a size");
  if (size.cx <= 0 || size.cy <= 0) return TRUE;  // nothing to place, and no endless tiling
  if (m_nBackgroundPlacement != BACKGR_TILE) {
    CPoint pt = client.TopLeft();
    // Each corner moves only the axes it needs: a 64 x 48 picture at the bottom right of a 400 x
    // 300 client area starts at (336, 252).
    if (m_nBackgroundPlacement == BACKGR_TOPRIGHT || m_nBackgroundPlacement == BACKGR_BOTTOMRIGHT)
      pt.x = client.right - size.cx;
    if (m_nBackgroundPlacement == BACKGR_BOTTOMLEFT || m_nBackgroundPlacement == BACKGR_BOTTOMRIGHT)
      pt.y = client.bottom - size.cy;
    pDC->DrawState(pt, size, m_hBackgroundImage, DSS_NORMAL);
    return TRUE;
  }
  for (int x = client.left; x < client.Width(); x += size.cx)
    for (int y = client.top; y < client.Height(); y += size.cy) pDC->DrawState(CPoint(x, y), size, m_hBackgroundImage, DSS_NORMAL);
  return TRUE;
}

void CKitDialog::OnDestroy() {
  if (m_bOwnBackgroundImage && m_hBackgroundImage) {
    ::DeleteObject(m_hBackgroundImage);
    m_hBackgroundImage = nullptr;
  }
  m_DlgImpl.ReleaseMenuTracking();
  CDialog::OnDestroy();
}

// With a background set, statics and buttons get a null brush and transparent text, so they leave
// the dialog's painting visible behind them. CTLCOLOR_STATIC also comes from other classes, such
// as read-only edits, so the class name is checked too.
HBRUSH CKitDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if ((m_brBackground.GetSafeHandle() || m_hBackgroundImage) && nCtlColor == CTLCOLOR_STATIC && pWnd) {
    char cls[256] = {};
    ::GetClassName(pWnd->GetSafeHwnd(), cls, 255);
    if (strcasecmp(cls, "Static") == 0 || strcasecmp(cls, "Button") == 0) {
      pDC->SetBkMode(TRANSPARENT);
      return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
  }
  return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ------------------------------------------------------------------ property page

IMPLEMENT_DYNCREATE(CKitPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CKitPropertyPage, CPropertyPage)
  ON_WM_ACTIVATE()
  ON_WM_NCACTIVATE()
END_MESSAGE_MAP()

BOOL CKitPropertyPage::PreTranslateMessage(MSG* pMsg) {
  if (m_DlgImpl.FilterDialogMessage(pMsg)) return TRUE;
  return CPropertyPage::PreTranslateMessage(pMsg);
}

BOOL CKitPropertyPage::OnSetActive() {
  // A parent that is not an activation sink gives null from the cast, and the page then activates
  // without telling anyone.
  if (auto* sheet = dynamic_cast<CKitPageActivationSink*>(GetParent())) sheet->OnPageActivated(this);
  return CPropertyPage::OnSetActive();
}

BOOL CKitPropertyPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (m_DlgImpl.HandleAcceleratorCommand(wParam, lParam)) return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CKitPropertyPage::OnActivate(UINT nState, CWnd* pWndOther, BOOL) {
  m_DlgImpl.UpdateStayActive(nState, pWndOther);
  Default();
}

BOOL CKitPropertyPage::OnNcActivate(BOOL bActive) {
  m_DlgImpl.AdjustNcActivate(bActive);
  return static_cast<BOOL>(DefWindowProc(WM_NCACTIVATE, bActive, 0));
}
