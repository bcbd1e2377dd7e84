// Smart docking: while a pane (or a floating frame holding panes) is
// dragged in the smart mode, markers over the frame show where it can go.
// Four side markers sit near the middle of each edge of the docking area;
// a central group of five (left, right, top, bottom and the centre, one
// diamond-shaped window) sits over the docked pane under the cursor. The
// marker under the cursor is highlighted and a translucent place marker
// shows where the pane would land.
//
// Marker indices: 0 to 3 the side markers (left, right, top, bottom), 4 to
// 7 the central group's (same order), 8 its centre (dock as a tab); -1 none.
//
//   CKitSmartDockingManager* sd = dockManager->GetSmartDockingManager();
//   dockManager->StartSmartDocking(pDraggedFrame);   // area, then Start
//   sd->HighlightMarkerAt(ptCursor);                 // on each move
//   int marker = sd->GetHighlightedMarker();
//   sd->PlaceCentralGroup(rectPane, TRUE, sides); sd->SetCentralGroupVisible(TRUE, sides);
//   sd->ShowPlaceMarker(rectWhereItLands);
//   dockManager->StopSmartDocking();
#pragma once

#include <mfc.h>

#include "kittoolbarimages.h"

class CKitSDCentralGroup;

// What the markers look like; one global set (CKitDockManager keeps it).
class CKitSmartDockingParams : public CObject {
 public:
  CKitSmartDockingParams() = default;
  CKitSmartDockingParams(const CKitSmartDockingParams& other) : CObject() { *this = other; }
  CKitSmartDockingParams& operator=(const CKitSmartDockingParams& other);

  // The central group's size and the inset of its markers. Loading the
  // built-in images sets them to 88 x 88 and 9.
  CSize m_sizeTotal{93, 93};
  int m_nCentralGroupOffset = 5;
  // The colour key of the marker images.
  COLORREF m_clrTransparent = RGB(255, 0, 255);
  // Images of their own are shifted from the base to the tone colour when
  // both are given (-1: not given).
  COLORREF m_clrToneSrc = (COLORREF)-1;
  COLORREF m_clrToneDest = (COLORREF)-1;
  // The five marker images by kind (left, right, top, bottom, centre); 0
  // takes the built-in picture. All five or none.
  UINT m_uiMarkerBmpResID[5] = {0, 0, 0, 0, 0};
  UINT m_uiMarkerLightBmpResID[5] = {0, 0, 0, 0, 0};
  // The central group's fill and frame (-1: the look's).
  COLORREF m_clrBaseBackground = (COLORREF)-1;
  COLORREF m_clrBaseBorder = (COLORREF)-1;
  // The place marker takes the active caption colour.
  BOOL m_bUseThemeColorInShading = FALSE;

  // The built-in marker pictures, by image kind.
  static constexpr UINT kBuiltInImage = 17080;
};

// The popup that shows one side marker.
class CKitMarkerBmpWnd : public CWnd {
 public:
  // A popup owned by pOwner at rect (screen), shaped by hrgn when given
  // (the window then owns it).
  BOOL Create(const CRect& rect, HBITMAP hbmp, HRGN hrgn, CWnd* pOwner, BOOL bFrame, BOOL bVertShade);
  void Highlight(BOOL bHighlight);
  void Assign(HBITMAP hbmp, BOOL bRedraw);
  BOOL IsHighlighted() const { return m_bHighlighted; }

  HBITMAP m_hbmp = nullptr;
  BOOL m_bFrame = FALSE;
  BOOL m_bHighlighted = FALSE;
  COLORREF m_clrFrame = (COLORREF)-1;
  BOOL m_bVertShade = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One side marker (types 0 to 3).
class CKitSmartDockingMarker : public CObject {
  DECLARE_DYNCREATE(CKitSmartDockingMarker)
 public:
  CKitSmartDockingMarker() = default;
  ~CKitSmartDockingMarker() override;

  virtual BOOL Create(int nType, CWnd* pwndOwner);
  virtual void Destroy();
  virtual void Show(BOOL bShow);
  // Near the middle of the rectangle's edge of the marker's side (screen).
  virtual void Move(const CRect& rectOuter);
  virtual void Highlight(BOOL bHighlight);
  virtual BOOL HitTest(CPoint ptScreen);
  virtual void LoadMarkerImage();

  int GetType() const { return m_nType; }
  CSize GetSize() const { return CSize(m_cx, m_cy); }
  BOOL IsHighlighted() const { return m_bHighlighted; }
  BOOL IsLayered() const { return m_bLayered; }
  CKitMarkerBmpWnd& GetWindow() { return m_wndBmp; }
  // The bitmap the window shows unhighlighted: the faded copy, else the strip.
  HBITMAP GetShownBitmap() const;

  int m_nType = -1;
  CKitMarkerBmpWnd m_wndBmp;
  CKitToolBarImages m_Image;
  CRgn m_Rgn;
  int m_cx = 0;
  int m_cy = 0;
  BOOL m_bHighlighted = FALSE;
  BOOL m_bLayered = FALSE;
  BOOL m_bIsDefaultImage = TRUE;
};

// One marker of the central group (types 4 to 8): no window of its own, its
// group's window draws it.
class CKitSDCentralGroupMarker : public CKitSmartDockingMarker {
  DECLARE_DYNCREATE(CKitSDCentralGroupMarker)
 public:
  CKitSDCentralGroupMarker() = default;
  ~CKitSDCentralGroupMarker() override;

  // Group markers are made by their group (SetupInGroup), never alone.
  BOOL Create(int, CWnd*) override;
  void Destroy() override {}
  void Show(BOOL) override {}
  void Move(const CRect&) override {}
  void Highlight(BOOL bHighlight) override;
  // Against the marker's region in the group window; never while disabled.
  BOOL HitTest(CPoint ptScreen) override;
  virtual void SetupInGroup(int nType, CKitSDCentralGroup* pCentralGroup);
  virtual void DestroyRegion();
  virtual void Draw(CDC& dc);
  void SetEnabled(BOOL bEnabled, BOOL bRedraw);
  BOOL IsEnabled() const { return m_bEnabled; }
  CPoint GetImagePos() const { return CPoint(m_nOffsetX, m_nOffsetY); }

  CKitSDCentralGroup* m_pCentralGroup = nullptr;
  CPen m_penFrame;
  CPen m_penHighlight;
  COLORREF m_clrFrame = (COLORREF)-1;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  BOOL m_bEnabled = TRUE;
};

// The central group's window.
class CKitCentralGroupWnd : public CWnd {
 public:
  CKitCentralGroupWnd();
  CKitSDCentralGroup* m_pCentralGroup = nullptr;
  CBrush m_brBaseBackground;
  CBrush m_brBaseBorder;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The diamond of five markers.
class CKitSDCentralGroup : public CObject {
  DECLARE_DYNCREATE(CKitSDCentralGroup)
 public:
  CKitSDCentralGroup();
  ~CKitSDCentralGroup() override;

  virtual BOOL Create(CWnd* pwndOwner);
  virtual void Destroy();
  virtual void Show(BOOL bShow);
  // Centred over the rectangle (screen); bCenter 0 hides the centre marker,
  // 1 shows it, -1 leaves it. FALSE when it stayed where it was.
  virtual BOOL Move(const CRect& rect, int bCenter = -1);
  virtual CKitSDCentralGroupMarker* GetMarker(int nIndex);

  CRect GetRect() const;
  void EnableMarker(int nIndex, BOOL bEnable, BOOL bRedraw);
  BOOL IsCenterEnabled() const { return m_bCenter; }
  BOOL IsCreated() const { return m_bCreated; }
  BOOL IsLayered() const { return m_bLayered; }
  CKitCentralGroupWnd& GetWindow() { return m_Wnd; }
  // Fills the group and draws its markers (window coordinates).
  void Paint(CDC& dc, CBrush& brFill, CBrush& brFrame);

  CKitCentralGroupWnd m_Wnd;
  CKitSDCentralGroupMarker m_arMarkers[5];
  CRgn m_rgnBase;
  BOOL m_bCreated = FALSE;
  BOOL m_bCenter = TRUE;
  BOOL m_bLayered = FALSE;
};

// The translucent rectangle (or rectangle with a tab) where the dragged
// window would land.
class CKitSDPlaceMarkerWnd : public CWnd {
 public:
  void Create(CWnd* pwndOwner);
  void ShowAtRect(CRect rect);
  void ShowTabShaped(CRect rect, CRect rectTab);
  void Hide();
  void SetDraggedWnd(CWnd* pDraggedWnd) { m_pDraggedWnd = pDraggedWnd; }
  BOOL IsShown() const { return m_bShown; }
  BOOL IsTabbed() const { return m_bTabbed; }
  CRect GetLastRect() const { return m_rectLast; }
  CRect GetTabRect() const { return m_rectTab; }

  CWnd* m_pWndOwner = nullptr;
  CWnd* m_pDraggedWnd = nullptr;
  CRect m_rectLast{0, 0, 0, 0};
  CRect m_rectTab{0, 0, 0, 0};
  BOOL m_bTabbed = FALSE;
  BOOL m_bShown = FALSE;
  BOOL m_bUseThemeColorInShading = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The markers of one dock manager's frame.
class CKitSmartDockingManager : public CObject {
 public:
  CKitSmartDockingManager();
  ~CKitSmartDockingManager() override;

  void Create(CWnd* pwndOwner, CRuntimeClass* prtMarker = nullptr, CRuntimeClass* prtCentralGroup = nullptr);
  void Destroy();
  // The docking area, in the owner's client coordinates.
  void SetDockingArea(CRect rectDockingArea);
  void Start(CWnd* pDraggedWnd);
  void Stop();
  void HighlightMarkerAt(CPoint ptScreen);
  void SetMarkersVisible(BOOL bShow);
  void PlaceCentralGroup(CRect rect, BOOL bCenter, DWORD dwEnabledAlignment);
  void SetCentralGroupVisible(BOOL bShow, DWORD dwEnabledAlignment);
  void ShowPlaceMarker(CRect rect);
  void ShowTabbedPlaceMarker(CRect rect, int nTabXOffset, int nTabWidth, int nTabHeight);
  void HidePlaceMarker();
  // Escape: the dragged window gets WM_CANCELMODE.
  void CancelSmartDocking();

  BOOL IsStarted() const { return m_bCreated && m_bStarted; }
  int GetHighlightedMarker() const { return m_nHiliteMarker; }
  CKitSmartDockingMarker* GetMarker(int nIndex) const {
    return nIndex >= 0 && nIndex < 9 ? m_arMarkers[nIndex] : nullptr;
  }
  CKitSDCentralGroup* GetCentralGroup() const { return m_pCentralGroup; }
  CKitSDPlaceMarkerWnd& GetPlaceMarker() { return m_wndPlaceMarker; }
  DWORD GetAllowedSides() const { return m_dwEnabledAlignment; }
  BOOL AreMarkersShown() const { return m_bShown; }
  BOOL IsCentralGroupShown() const { return m_bCentralGroupShown; }
  CRect GetOuterRect() const { return m_rcOuter; }

 protected:
  BOOL m_bStarted = FALSE;
  BOOL m_bCreated = FALSE;
  BOOL m_bShown = FALSE;
  BOOL m_bCentralGroupShown = FALSE;
  int m_nHiliteMarker = -1;
  CWnd* m_pwndOwner = nullptr;
  CWnd* m_pDockingWnd = nullptr;
  DWORD m_dwEnabledAlignment = 0xF000;
  CRect m_rcOuter{0, 0, 0, 0};
  CKitSDPlaceMarkerWnd m_wndPlaceMarker;
  CKitSmartDockingMarker* m_arMarkers[9] = {};
  CKitSDCentralGroup* m_pCentralGroup = nullptr;
};
