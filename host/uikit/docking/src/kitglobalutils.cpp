// Docking geometry shared by bars, dock bars, mini frames and the manager.
#include "kitdocksite.h"
#include "kitglobalutils.h"

#include <string>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitdocking.h"
#include "kitdockingneeds.h"
#include "kitdockmanager.h"
#include "kitminiframewnd.h"
#include "kitmultiminiframewnd.h"

// CalcDockingPosition drives the docking test: it asks FindDockTarget for the bar under the
// cursor, which in turn asks CheckDockAlignment for the side. Apart from the cursor monitor flag
// read in AdjustRectToWorkArea, the methods below work from their arguments and the window state.
CKitGlobalUtils globalUtils;

// The status bar class comes from the registered needs and may be null; then no bar counts as kept
// shown.
BOOL KitIsBarKeptShown(const CObject* pBar) {
  CRuntimeClass* statusBar = KitGetDockingNeeds().pStatusBar;
  return pBar != nullptr && statusBar != nullptr && pBar->IsKindOf(statusBar);
}
// Exactly one side must be set. CBRS_ALIGN_LEFT | CBRS_ALIGN_TOP equals none of the four values
// and gives FALSE, as does no side at all.
BOOL KitIsOneSide(DWORD dwAlignment) {
  const DWORD side = dwAlignment & CBRS_ALIGN_ANY;
  return side == CBRS_ALIGN_LEFT || side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_RIGHT || side == CBRS_ALIGN_BOTTOM;
}

BOOL KitIsDockSiteFreeHost(const CObject* pWnd) {
  if (pWnd == nullptr) return FALSE;
  CRuntimeClass* appBar = KitGetDockingNeeds().pAppBarWnd;
  return pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) || (appBar != nullptr && pWnd->IsKindOf(appBar));
}

// Null also comes back for a frame window that does not implement CKitDockSite, so callers must
// test the result.
CKitDockSite* KitDockSiteOf(CWnd* pWnd) {
  if (pWnd == nullptr || !pWnd->IsFrameWnd()) return nullptr;
  return dynamic_cast<CKitDockSite*>(pWnd);
}

// A mini frame has no manager of its own here: the search climbs through its parents until a dock
// site is found, and ends with null at any other window.
CKitDockManager* CKitGlobalUtils::GetDockManager(CWnd* pWnd) {
  if (pWnd == nullptr) return nullptr;
  // Every framework frame is a dock site.
  if (auto* site = KitDockSiteOf(pWnd)) return site->GetDockSiteManager();
  if (pWnd->IsKindOf(RUNTIME_CLASS(CDialog))) return nullptr;
  if (pWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) {
    // GetParent needs a live window, so a mini frame not yet created, or already destroyed, yields
    // null.
    CWnd* parent = pWnd->GetSafeHwnd() ? pWnd->GetParent() : nullptr;
    return GetDockManager(parent);
  }
  return nullptr;
}

// dwAlignment is written only when TRUE is returned. The live window's rectangle wins;
// lpRectBounds counts only when there is no window handle.
BOOL CKitGlobalUtils::CheckDockAlignment(CPoint point, CWnd* pWnd, int nSensitivity, CKitDockManager* pDockManager,
                                         BOOL bOuterEdge, DWORD& dwAlignment, DWORD dwEnabledDockBars,
                                         const CRect* lpRectBounds) {
  // While smart docking runs the markers decide: no band is tested.
  if (pDockManager == nullptr && pWnd != nullptr && pWnd->GetSafeHwnd())
    pDockManager = GetDockManager(pWnd->GetParent());
  if (pDockManager != nullptr && pDockManager->IsSmartDockingStarted()) {
    static const DWORD kSides[] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT, CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM};
    // Markers 0 to 3 are the outer sides and 4 to 7 the inner ones, both in the order of kSides.
    // Marker 5 with bOuterEdge FALSE becomes 1, the right side; with bOuterEdge TRUE it stays 5
    // and is refused.
    const int marker = pDockManager->GetHighlightedMarker() - (bOuterEdge ? 0 : 4);
    if (marker < 0 || marker > 3) return FALSE;
    dwAlignment = kSides[marker];
    return TRUE;
  }

  CRect r;
  if (pWnd != nullptr && pWnd->GetSafeHwnd())
    pWnd->GetWindowRect(r);
  else if (lpRectBounds != nullptr)
    r = *lpRectBounds;
  else
    return FALSE;

  // These deepen only the inner top and bottom bands, so that the whole caption and tab area count
  // as part of the edge. They stay 0 for other windows.
  int caption = 0, tabs = 0;
  if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CKitDockingControlBar))) {
    auto* bar = static_cast<CKitDockingControlBar*>(pWnd);
    caption = bar->GetCaptionHeight();
    tabs = bar->GetTabAreaHeight();
  }
  const int s = nSensitivity;
  struct Band {
    DWORD side;
    CRect rect;
  };
  // Outer bands lie wholly outside the rectangle, inner ones straddle its edge. With r.top 100, s
  // 10 and a caption of 20, the outer top band covers y 90 to 99 and the inner one 90 to 129.
  const Band bands[] = {
      {CBRS_ALIGN_TOP, bOuterEdge ? CRect(r.left - s, r.top - s, r.right + s, r.top)
                                  : CRect(r.left - s, r.top - s, r.right + s, r.top + s + caption)},
      {CBRS_ALIGN_LEFT, bOuterEdge ? CRect(r.left - s, r.top - s, r.left, r.bottom + s)
                                   : CRect(r.left - s, r.top - s, r.left + s, r.bottom + s)},
      {CBRS_ALIGN_BOTTOM, bOuterEdge ? CRect(r.left - s, r.bottom, r.right + s, r.bottom + s)
                                     : CRect(r.left - s, r.bottom - s - tabs, r.right + s, r.bottom + s)},
      {CBRS_ALIGN_RIGHT, bOuterEdge ? CRect(r.right, r.top - s, r.right + s, r.bottom + s)
                                    : CRect(r.right - s, r.top - s, r.right + s, r.bottom + s)},
  };
  // The bands overlap at the corners, so their order decides: top, left, bottom, right. A point in
  // the top left corner gives top, or left when top is not enabled.
  for (const Band& band : bands) {
    if ((dwEnabledDockBars & band.side) && band.rect.PtInRect(point)) {
      dwAlignment = band.side;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CKitGlobalUtils::CanBeAttached(CWnd* pWnd) const {
  if (pWnd == nullptr) return FALSE;
  if (pWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))) return static_cast<CKitMiniFrameWnd*>(pWnd)->CanBeAttached();
  if (pWnd->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return static_cast<CKitControlBar*>(pWnd)->CanBeAttached();
  return FALSE;
}

// A mini frame is judged by its control bar; one without a bar fails the null test below.
BOOL CKitGlobalUtils::CanDockAsTab(CWnd* pWnd) const {
  if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)))
    pWnd = static_cast<CKitMiniFrameWnd*>(pWnd)->GetControlBar();
  if (pWnd == nullptr || !pWnd->IsKindOf(RUNTIME_CLASS(CKitControlBar))) return FALSE;
  auto* bar = static_cast<CKitControlBar*>(pWnd);
  // A tab of a tabbed bar that floats with others may join a tab group.
  if (bar->IsTabbed() && DYNAMIC_DOWNCAST(CKitMultiMiniFrameWnd, bar->GetParentMiniFrame(TRUE)) != nullptr) return TRUE;
  return (bar->GetBarStyle() & CBRS_FLOAT_MULTI) != 0;
}

// The list must hold only CKitBaseControlBar objects, since the cast is unchecked.
void CKitGlobalUtils::SetNewParent(CObList& lstControlBars, CWnd* pNewParent, BOOL bCheckVisibility) {
  for (POSITION pos = lstControlBars.GetHeadPosition(); pos != nullptr;) {
    auto* bar = static_cast<CKitBaseControlBar*>(lstControlBars.GetNext(pos));
    // The bar's own style bit is tested, not IsWindowVisible, which would also be false when just
    // a parent is hidden.
    if (bCheckVisibility && !(bar->GetStyle() & WS_VISIBLE)) continue;
    // A slider only changes parent; it keeps its position and its shown or hidden state.
    if (bar->IsKindOf(RUNTIME_CLASS(CKitSlider))) {
      bar->SetParent(pNewParent);
      continue;
    }
    // Off to the side until the next layout gives it its place.
    bar->ShowWindow(SW_HIDE);
    bar->SetParent(pNewParent);
    CRect r;
    bar->GetWindowRect(r);
    // A 200 by 100 bar goes to (-200, -100), just outside the new parent's client area, so showing
    // it again does not flash it at a stale place. The qualified call goes straight to the CWnd
    // version.
    bar->CWnd::SetWindowPos(nullptr, -r.Width(), -r.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bar->ShowWindow(SW_SHOW);
  }
}

// The rectangle is moved, never resized, and only when it lies beyond an edge; one that is partly
// in view stays where it is.
void CKitGlobalUtils::AdjustRectToWorkArea(CRect& rect, const CRect* lpRectMargins) {
  CPoint pt = rect.TopLeft();
  if (m_bUseCursorMonitor) ::GetCursorPos(&pt);
  CRect work;
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (::GetMonitorInfo(::MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &info))
    work = info.rcWork;
  else
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const CRect m = lpRectMargins != nullptr ? *lpRectMargins : CRect(0, 0, 0, 0);
  // The margin is the strip left in view. With work.left 0, a left margin of 10 and rect.right
  // -50, the shift is 60 and the right edge lands at 10.
  if (rect.right <= work.left + m.left) rect.OffsetRect(work.left + m.left - rect.right, 0);
  if (rect.left >= work.right - m.right) rect.OffsetRect(work.right - rect.left - m.right, 0);
  if (rect.top >= work.bottom - m.bottom) rect.OffsetRect(0, work.bottom - rect.top - m.bottom);
  if (rect.bottom < work.top + m.top) rect.OffsetRect(0, work.top + m.top - rect.bottom);
}

// The four values are treated as sides that change places, so the result need not be a normalized
// rectangle. For 90, (1, 2, 3, 4) becomes (4, 1, 2, 3); for 270 or -90 it becomes (2, 3, 4, 1).
// Unlisted angles change nothing.
void CKitGlobalUtils::FlipRect(CRect& rect, int nAngle) {
  const CRect r = rect;
  switch (nAngle) {
    case 90:
      rect.SetRect(r.bottom, r.left, r.top, r.right);
      break;
    case 180:
      rect.SetRect(r.left, r.bottom, r.right, r.top);
      break;
    case 270:
    case -90:
      rect.SetRect(r.top, r.right, r.bottom, r.left);
      break;
    default:
      break;
  }
}

// No side, or several sides combined, gives 0.
DWORD CKitGlobalUtils::GetOppositeAlignment(DWORD dwAlign) {
  switch (dwAlign & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_LEFT:
      return CBRS_ALIGN_RIGHT;
    case CBRS_ALIGN_RIGHT:
      return CBRS_ALIGN_LEFT;
    case CBRS_ALIGN_TOP:
      return CBRS_ALIGN_BOTTOM;
    case CBRS_ALIGN_BOTTOM:
      return CBRS_ALIGN_TOP;
    default:
      return 0;
  }
}

namespace {

// The value as text through a variant of its type.
BOOL TextOfVariant(CString& str, const VARIANT& in) {
  VARIANT out;
  ::VariantInit(&out);
  const BOOL ok = SUCCEEDED(::VariantChangeType(&out, &in, 0, VT_BSTR));
  // The text is copied before VariantClear frees the BSTR; on failure str keeps its old value.
  if (ok) str = CString(reinterpret_cast<LPCWSTR>(out.bstrVal));
  ::VariantClear(&out);
  return ok;
}

// The text ("0" when there is none) read as a value of the type; out holds
// it on success and must be cleared by the caller.
BOOL VariantOfText(LPCTSTR psz, VARTYPE vt, VARIANT& out) {
  if (psz == nullptr || psz[0] == '\0') psz = "0";
  VARIANT in;
  ::VariantInit(&in);
  // The length -1 makes the count include the terminating null: "12" gives 3.
  const int len = ::MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
  // If the conversion fails, the buffer holds a single null and the BSTR below is empty.
  std::u16string wide(static_cast<size_t>(len > 0 ? len : 1), u'\0');
  if (len > 0) ::MultiByteToWideChar(CP_ACP, 0, psz, -1, reinterpret_cast<LPWSTR>(wide.data()), len);
  in.vt = VT_BSTR;
  // The BSTR belongs to the variant and is freed by its VariantClear.
  in.bstrVal = ::SysAllocString(wide.c_str());
  const BOOL ok = SUCCEEDED(::VariantChangeType(&out, &in, 0, vt));
  ::VariantClear(&in);
  return ok;
}

}  // namespace

BOOL CKitGlobalUtils::StringFromCy(CString& str, const CY& cy) {
  VARIANT in;
  ::VariantInit(&in);
  in.vt = VT_CY;
  in.cyVal = cy;
  return TextOfVariant(str, in);
}

// cy changes only on success. Null or empty text succeeds as zero through VariantOfText.
BOOL CKitGlobalUtils::CyFromString(CY& cy, LPCTSTR psz) {
  VARIANT out;
  ::VariantInit(&out);
  const BOOL ok = VariantOfText(psz, VT_CY, out);
  if (ok) cy = out.cyVal;
  ::VariantClear(&out);
  return ok;
}

BOOL CKitGlobalUtils::StringFromDecimal(CString& str, const DECIMAL& decimal) {
  VARIANT in;
  ::VariantInit(&in);
  in.vt = VT_DECIMAL;
  in.decVal = decimal;
  return TextOfVariant(str, in);
}

BOOL CKitGlobalUtils::DecimalFromString(DECIMAL& decimal, LPCTSTR psz) {
  VARIANT out;
  ::VariantInit(&out);
  const BOOL ok = VariantOfText(psz, VT_DECIMAL, out);
  if (ok) decimal = out.decVal;
  ::VariantClear(&out);
  return ok;
}

// TRUE does not mean that a target was found: FALSE comes only from a null manager, so callers
// must also test pTarget. dwSide is set only when a side band was hit.
BOOL CKitGlobalUtils::FindDockTarget(CKitBarContainerManager* pManager, CPoint point, CKitDockingControlBar*& pTarget,
                                     DWORD& dwSide, BOOL& bTabArea, BOOL& bCaption) {
  pTarget = nullptr;
  if (pManager == nullptr) return FALSE;
  if (pManager->BarFromMiniFrameCaption(point, pTarget)) {
    bCaption = TRUE;
    return TRUE;
  }
  const int sensitivity = CKitDockManager::m_nDockSensitivity;
  pTarget = pManager->ControlBarFromPoint(point, sensitivity, TRUE, bTabArea, bCaption);
  // Over a tab area or caption the window would join as a tab, so no side is needed.
  if (pTarget != nullptr && (bTabArea || bCaption)) return TRUE;
  if (pTarget == nullptr) {
    pManager->ControlBarFromPoint(point, sensitivity, FALSE, bTabArea, bCaption);
    return TRUE;
  }
  // Away from the inner edge bands, as in the middle of a large pane, the bar is dropped as a
  // target.
  if (!CheckDockAlignment(point, pTarget, sensitivity, nullptr, FALSE, dwSide, CBRS_ALIGN_ANY)) pTarget = nullptr;
  return TRUE;
}

// An empty rectResult means no docking. pTargetBar may still be set after a refusal, so it alone
// proves nothing.
void CKitGlobalUtils::CalcDockingPosition(CKitBarContainerManager* pManager, CWnd* pDraggedWnd, CPoint point,
                                          CRect& rectResult, BOOL& bDrawTab, CKitDockingControlBar*& pTargetBar) {
  pTargetBar = nullptr;
  bDrawTab = FALSE;
  rectResult.SetRectEmpty();
  DWORD side = CBRS_ALIGN_LEFT;
  // A negative key state means Ctrl is down, which keeps the window floating.
  if (::GetKeyState(VK_CONTROL) < 0 || pDraggedWnd == nullptr) return;
  BOOL tabArea = FALSE, caption = FALSE;
  if (!FindDockTarget(pManager, point, pTargetBar, side, tabArea, caption) || pTargetBar == nullptr) return;
  CWnd* held = pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd))
                   ? static_cast<CKitMiniFrameWnd*>(pDraggedWnd)->GetFirstVisibleBar()
                   : pDraggedWnd;
  auto* bar = DYNAMIC_DOWNCAST(CKitControlBar, held);
  // This also ends the search for a mini frame with no visible bar.
  if (bar == nullptr) return;
  const DWORD enabled = pTargetBar->GetEnabledAlignment();
  const BOOL floats = pTargetBar->GetParentMiniFrame(TRUE) != nullptr;
  // A floating target demands identical enabled sides. A docked one only needs the dragged bar to
  // allow its current side: a bar enabled for left and right is refused by a target docked at the
  // top.
  if ((floats && bar->GetEnabledAlignment() != enabled) ||
      (!floats && (bar->GetEnabledAlignment() & pTargetBar->GetCurrentAlignment()) == 0))
    return;
  if (tabArea || caption) {
    bDrawTab = pTargetBar->CanBeAttached() && CanBeAttached(pDraggedWnd) && bar->GetEnabledAlignment() == enabled;
    if (!bDrawTab) return;
  }
  if (floats && !CanDockAsTab(pDraggedWnd)) {
    bDrawTab = FALSE;
    return;
  }
  if (pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitBaseControlBar)) &&
      !pTargetBar->CanAcceptBar(static_cast<CKitBaseControlBar*>(pDraggedWnd))) {
    bDrawTab = FALSE;
    return;
  }
  // A window cannot dock to itself, nor a mini frame to a bar it carries.
  if (pTargetBar == pDraggedWnd ||
      (pDraggedWnd->IsKindOf(RUNTIME_CLASS(CKitMiniFrameWnd)) && pTargetBar->GetParentMiniFrame(TRUE) == pDraggedWnd)) {
    bDrawTab = FALSE;
    return;
  }
  if (bDrawTab) {
    // As a tab the window takes the target's whole place.
    pTargetBar->GetWindowRect(rectResult);
    return;
  }
  if ((bar->GetEnabledAlignment() & side) == 0) return;
  CRect target, dragged, slider(0, 0, 0, 0);
  pTargetBar->GetWindowRect(target);
  pDraggedWnd->GetWindowRect(dragged);
  DWORD style = 0;
  // The dragged rectangle goes in with the window's present size and is read back as the docked
  // place; the slider and style results are not used.
  CKitBarContainerManager::CalcDockRects(target, dragged, slider, style, side, CSize(0, 0), CSize(0, 0));
  rectResult = dragged;
}
