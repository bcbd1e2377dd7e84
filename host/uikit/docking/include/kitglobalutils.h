// Geometric decisions the docking code shares: which dock manager owns a
// window, on which side of a rectangle a dragged bar would dock, keeping a
// floating window on its monitor's work area, and how a rectangle turns
// with the side it is drawn on.
#pragma once

#include <mfc.h>
#include <com.h>

class CKitDockManager;
class CKitBarContainerManager;
class CKitBaseControlBar;
class CKitDockingControlBar;
class CKitMiniFrameWnd;

// A bar that stays shown when the dock manager hides the others: the
// frames' status bar (KitDockingNeeds::pStatusBar).
BOOL KitIsBarKeptShown(const CObject* pBar);
// A window that hosts bars without a dock site: a dialog or the frames'
// application bar window (KitDockingNeeds::pAppBarWnd).
BOOL KitIsDockSiteFreeHost(const CObject* pWnd);
// Whether the alignment names exactly one side of a frame.
BOOL KitIsOneSide(DWORD dwAlignment);

class CKitGlobalUtils {
 public:
  CKitGlobalUtils() = default;
  virtual ~CKitGlobalUtils() = default;

  // The dock manager of a framework frame; a mini frame answers its parent's.
  CKitDockManager* GetDockManager(CWnd* pWnd);
  // Whether the point lies in the docking band of one of the enabled sides
  // of the window's rectangle (or of lpRectBounds without a window): bands
  // outside the rectangle for the outer edge, straddling it otherwise.
  BOOL CheckDockAlignment(CPoint point, CWnd* pWnd, int nSensitivity, CKitDockManager* pDockManager,
                          BOOL bOuterEdge, DWORD& dwAlignment, DWORD dwEnabledDockBars = CBRS_ALIGN_ANY,
                          const CRect* lpRectBounds = nullptr);
  // The pane of a resizable layout a point would dock beside (and on which
  // side), or the one whose caption or tab area it is on (the flags say so).
  BOOL FindDockTarget(CKitBarContainerManager* pManager, CPoint point, CKitDockingControlBar*& pTarget,
                      DWORD& dwSide, BOOL& bTabArea, BOOL& bCaption);
  // Where a dragged bar or mini frame would land in the layout: the
  // rectangle (screen) it would take beside the target pane, or a tab.
  void CalcDockingPosition(CKitBarContainerManager* pManager, CWnd* pDraggedWnd, CPoint point, CRect& rectResult,
                           BOOL& bDrawTab, CKitDockingControlBar*& pTargetBar);
  BOOL CanBeAttached(CWnd* pWnd) const;
  BOOL CanDockAsTab(CWnd* pWnd) const;
  void SetNewParent(CObList& lstControlBars, CWnd* pNewParent, BOOL bCheckVisibility = TRUE);
  // Moves (never resizes) the rectangle so that a margin-wide strip of it
  // stays on the work area of the monitor nearest to it.
  void AdjustRectToWorkArea(CRect& rect, const CRect* lpRectMargins = nullptr);
  void FlipRect(CRect& rect, int nAngle);
  DWORD GetOppositeAlignment(DWORD dwAlign);

  // Currency and decimal values as text and back; reading an empty text
  // gives 0, and a failure leaves the out value as it was.
  BOOL StringFromCy(CString& str, const CY& cy);
  BOOL CyFromString(CY& cy, LPCTSTR psz);
  BOOL StringFromDecimal(CString& str, const DECIMAL& decimal);
  BOOL DecimalFromString(DECIMAL& decimal, LPCTSTR psz);

  BOOL m_bUseCursorMonitor = FALSE;
};

extern CKitGlobalUtils globalUtils;
