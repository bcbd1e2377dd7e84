// The per-frame dock manager: the frame's dock bars and bars in layout
// order, the lookups and hit tests the drag code asks, docking entry points
// and the layout from the frame's edges inwards.
#pragma once

#include <mfc.h>

class CKitBaseControlBar;
class CKitControlBar;
class CKitDockBar;
class CKitMiniFrameWnd;
class CKitAutoHideDockBar;
class CKitAutoHideToolBar;
class CKitDockingControlBar;
class CKitSlider;
class CKitSmartDockingManager;
class CKitSmartDockingParams;

// One auto-hidden pane in a saved layout.
struct KIT_AUTOHIDEBAR_SAVE_INFO : public CObject {
  KIT_AUTOHIDEBAR_SAVE_INFO() = default;
  KIT_AUTOHIDEBAR_SAVE_INFO(const KIT_AUTOHIDEBAR_SAVE_INFO& other) { *this = other; }
  KIT_AUTOHIDEBAR_SAVE_INFO& operator=(const KIT_AUTOHIDEBAR_SAVE_INFO& other);
  // Storing reads the live pane (m_pSavedBar); loading fills the fields.
  void Serialize(CArchive& ar) override;

  UINT m_nBarID = (UINT)-1;
  DWORD m_dwBarAlignment = 0;
  BOOL m_bIsVisible = FALSE;
  CRect m_rectBar{0, 0, 0, 0};
  CList<UINT, UINT> m_lstSiblingBars{10};
  BOOL m_bFirstInGroup = TRUE;
  BOOL m_bLastInGroup = TRUE;
  BOOL m_bActiveInGroup = TRUE;
  CKitDockingControlBar* m_pSavedBar = nullptr;
};

class CKitDockManager : public CObject {
  DECLARE_DYNAMIC(CKitDockManager)
 public:
  CKitDockManager() = default;
  ~CKitDockManager() override;

  BOOL Create(CFrameWnd* pFrame);
  BOOL EnableDocking(DWORD dwDockStyle);
  BOOL AddDockBar(DWORD dwAlignment, CRuntimeClass* pRTC, CKitDockBar** ppDockBar = nullptr);
  BOOL InsertDockBar(DWORD dwAlignment, CRuntimeClass* pRTC, CKitDockBar** ppDockBar = nullptr);
  // Adds the auto-hide strips of the sides (inside the sides' dock bars).
  BOOL EnableAutoHideBars(DWORD dwDockStyle);
  BOOL AddControlBar(CKitBaseControlBar* pWnd, BOOL bTail = TRUE, BOOL bAutoHide = FALSE, BOOL bInsertForOuterEdge = FALSE);
  BOOL InsertControlBar(CKitBaseControlBar* pControlBar, CKitBaseControlBar* pTarget, BOOL bAfter = TRUE);
  void RemoveControlBarFromDockManager(CKitBaseControlBar* pWnd, BOOL bDestroy, BOOL bAdjustLayout,
                                       BOOL bAutoHide = FALSE);
  // A bar whose window goes: out of both bar lists, the bars print preview
  // hid, the control-bar menu and the pending delayed dock. No layout.
  void ForgetControlBar(CKitBaseControlBar* pBar);

  virtual CKitBaseControlBar* ControlBarFromPointWithAlignment(CPoint pt, int nSensitivity, DWORD& dwAlignment,
                                                                CRuntimeClass* pRTCBarType = nullptr,
                                                                const CKitBaseControlBar* pBarToIgnore = nullptr);
  virtual CKitBaseControlBar* ControlBarFromPoint(CPoint pt, int nSensitivity, BOOL bExactBar = FALSE,
                                                  CRuntimeClass* pRTCBarType = nullptr, BOOL bCheckVisibility = FALSE,
                                                  const CKitBaseControlBar* pBarToIgnore = nullptr);
  virtual CKitMiniFrameWnd* MiniFrameFromPoint(CPoint pt, CKitMiniFrameWnd* pFrameToIgnore = nullptr,
                                               BOOL bMultiMiniFrameOnly = FALSE);
  virtual BOOL AddMiniFrame(CKitMiniFrameWnd* pWnd);
  virtual BOOL RemoveMiniFrame(CKitMiniFrameWnd* pWnd);
  virtual CKitBaseControlBar* FindControlBarById(UINT uiBarId, BOOL bSearchMiniFrames = FALSE);
  virtual CKitDockBar* FindDockBarByAlignment(DWORD dwAlignment, BOOL bOuter);
  virtual CKitDockBar* FindDockBarByControlBar(CKitBaseControlBar* pBar);
  virtual void ArrangeDockBarRows();
  // Every dock bar's rows arranged again, then the layout (the frames call
  // it when a sizing drag ends).
  void RelayoutDockBars() { ArrangeDockBarRows(); }
  BOOL IsInPrintPreview() const { return m_bPrintPreview; }
  BOOL AreAllBarsHidden() const { return m_bAllBarsHidden; }
  BOOL IsInAdjustLayout() const { return m_bInAdjustLayout; }
  virtual void RecalcLayout(BOOL bNotify = TRUE);
  virtual void AdjustDockingLayout(HDWP hdwp = nullptr);
  virtual void RefreshBarFrames();
  // A dragged mini frame moved: TRUE keeps it dragging, FALSE means it docked.
  virtual BOOL OnMiniFrameMove(CWnd* pFrame);
  // A mini frame's drag ended: a pending delayed dock is forgotten.
  void EndMiniFrameDrag(CWnd* pFrame);
  // Caps a docking rectangle at the share of the client area that docked
  // bars may take.
  virtual BOOL ApplyMaxDockSize(CRect& rect, DWORD dwAlignment);

  // The dock bar within nSensitivity pixels of the point that takes the bar
  // on the side the bar may dock at; null when there is none.
  CKitDockBar* DockBarFromPoint(CPoint pt, int nSensitivity, const CKitControlBar* pBar);
  // Where a dragged window would dock at the point: a strip along the frame
  // edge it is over, or for a bar that is no pane its place on the dock bar
  // under the point; empty while Ctrl is held or over no docking place.
  void CalcExpectedDockedRect(CWnd* pWnd, CPoint ptMouse, CRect& rectResult, BOOL& bDrawTab,
                              CKitBaseControlBar*& pTargetBar);
  // Locks or unlocks window updates of the frame while an outline is drawn.
  void LockUpdate(BOOL bLock);
  void GetControlBarList(CObList& lstBars, BOOL bIncludeAutohide = FALSE, CRuntimeClass* pRTCFilter = nullptr);
  BOOL HitTestDockEdge(CPoint pt, DWORD& dwAlignment, BOOL& bOuterEdge);
  // What a pane dragged to the point would do: 0 nothing, 2 dock beside the
  // target pane (or at a frame side when there is none) after the hover
  // delay, 3 dock as a tab.
  int DetermineDockStatus(CPoint pt, int nSensitivity, DWORD dwEnabledAlignment, CKitBaseControlBar*& pTargetBar,
                          const CKitBaseControlBar* pBarToIgnore);
  void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  // Docks a toolbar right before another docked toolbar, in that one's row;
  // FALSE for any other pair of bars or when the neighbour is not docked.
  BOOL DockControlBarNextTo(CKitBaseControlBar* pBar, CKitBaseControlBar* pNeighbour);
  void AlignRectToBounds(const CRect& rectBounds, CRect& rectBar, DWORD dwAlignment, BOOL bHorizontal,
                         BOOL bMayShrink);
  void SortMiniFramesByZOrder();
  void BringBarsToTop(DWORD dwAlignment = 0, BOOL bExcludeDockedBars = TRUE);
  // Puts the bars of the pane's side behind it and every slider at the
  // bottom, the pane itself right behind its default slider.
  void AdjustBarZOrder(CKitBaseControlBar* pBar);
  void GetClientAreaBounds(CRect& rect) const { rect = m_rectClientArea; }
  CRect GetOuterEdgeBounds() const { return m_rectOuterEdge; }
  const CObList& GetBars() const { return m_lstBars; }
  const CObList& GetMiniFrames() const { return m_lstMiniFrames; }
  CFrameWnd* GetDockSite() const { return m_pDockSite; }

  // The control-bar context menu: the frame's bars by name, checked while
  // visible; a chosen item shows or hides its bar.
  void EnableControlBarContextMenu(BOOL bEnable, UINT uiCustomizeCmd, LPCTSTR lpszCustomizeText,
                                   BOOL bToolbarsOnly);
  void BuildControlBarsMenu(CMenu& menu, BOOL bToolbarsOnly);
  void OnControlBarContextMenu(CPoint point);
  BOOL ProcessControlBarContextMenuCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  // The menu closed: its handle is destroyed here.
  void OnClosePopupMenu();
  BOOL IsContextMenuOpen() const { return m_bContextMenuOpen; }

  // Auto-hide: puts a pane's button on the strip of its side (on the given
  // toolbar, else a new one); null when the side has no strip.
  CKitAutoHideToolBar* AddAutoHideBar(CKitDockingControlBar* pBar, CKitAutoHideToolBar* pCurrAutoHideToolBar = nullptr);
  // Slides every shown auto-hidden pane but one in (at once when asked).
  void HideAutoHideBars(CKitDockingControlBar* pBarToExclude = nullptr, BOOL bImmediately = FALSE);
  // Places an auto-hidden pane and its slider: shown against the strip, or
  // hidden beyond the outer edge.
  void AlignAutoHideBar(CKitSlider* pDefaultSlider, BOOL bIsVisible = TRUE);
  void UpdateAutoHideDockBarOffsets(CKitAutoHideDockBar* pAutoHideDockBar);
  const CObList& GetAutoHideSliders() const { return m_lstAutoHideSliders; }
  // Print preview hides every bar and floating frame and brings them back.
  void SetPrintPreviewMode(BOOL bPreview);
  virtual BOOL ShowAllBars(BOOL bShow);
  // Hides the floating frames while the frame is minimized, and back.
  virtual void ShowFloatingFrames(BOOL bShow);
  BOOL SendMessageToMiniFrames(UINT uMessage, WPARAM wParam = 0, LPARAM lParam = 0);
  void ReleaseEmptyContainers();
  // The new pane takes the old pane's place: in its side's layout, its mini
  // frame or on its auto-hide strip. FALSE when either is missing, the new
  // pane already has a place, or the old one has none. The old pane stays a
  // window where it was, out of the layout, for the caller to hide or destroy.
  BOOL ReplaceControlBar(CKitDockingControlBar* pOriginalBar, CKitDockingControlBar* pNewBar);

  // The saved layout: every pane and mini frame saves its own values, and
  // the layout itself goes to one binary value of the manager's key.
  virtual BOOL SaveState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1);
  // Reads and checks the whole saved layout before anything changes: a
  // damaged one leaves every bar, slider and frame as it is, and FALSE.
  virtual BOOL LoadState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1);
  // Rebuilds the layout from what LoadState read.
  virtual void ApplyLoadedState();
  void Serialize(CArchive& ar) override;
  // Decodes a saved layout from bytes into the loaded lists; FALSE, with
  // nothing kept, when the bytes are not a whole layout.
  BOOL LoadLayoutFromBytes(const BYTE* pData, UINT nBytes);
  // The layout's bytes as SaveState writes them.
  BOOL SaveLayoutToBytes(CByteArray& bytes);
  BOOL IsLoadFailed() const { return m_bLoadFailed; }
  const CObList& GetLoadedBars() const { return m_lstLoadedBars; }
  const CObList& GetLoadedMiniFrames() const { return m_lstLoadedMiniFrames; }

  // Smart docking: the markers are made on first use (and made again when
  // the parameters or the look changed since).
  CKitSmartDockingManager* GetSmartDockingManager();
  CKitSmartDockingManager* GetSmartDockingManagerNoCreate() const { return m_pSmartDockingManager; }
  // The markers over the docking area for a dragged window.
  void StartSmartDocking(CWnd* pDraggedWnd);
  void StopSmartDocking();
  BOOL IsSmartDockingStarted() const;
  // The marker under the cursor while smart docking runs, else -1.
  int GetHighlightedMarker() const;
  // The look of the markers. A set naming some but not all five marker
  // images is refused.
  static BOOL SetSmartDockingParams(const CKitSmartDockingParams& params);
  static CKitSmartDockingParams& GetSmartDockingParams();
  // The markers of every dock manager are out of date once the parameters,
  // the look or the system colours change: each manager builds its own again
  // the next time it asks for them.
  static void MarkSmartDockingOutOfDate() { ++s_nSmartDockingGeneration; }
  BOOL IsSmartDockingOutOfDate() const {
    return m_pSmartDockingManager != nullptr && m_nSmartDockingGeneration != s_nSmartDockingGeneration;
  }
  static BOOL m_bSmartDockingParamsSet;

  static void SetDockMode(int nMode) { m_nDockMode = nMode == DOCK_MODE_SMART_BIT ? 0x81 : nMode; }
  static int GetDockMode() { return m_nDockMode; }

  BOOL m_bEnableLayout = TRUE;
  BOOL m_bUpdateLocked = FALSE;
  BOOL m_bFrameSizing = FALSE;
  // The dock manager of an OLE container's frame, where a server in place
  // docks its bars: the bottom strip of the container's client area
  // (kOleContainerStrip pixels) stays the container's.
  BOOL m_bOleContainer = FALSE;
  static constexpr int kOleContainerStrip = 20;
  CObList m_lstBars{10};
  CObList m_lstAutoHideSliders{10};
  CObList m_lstMiniFrames{10};
  CFrameWnd* m_pDockSite = nullptr;
  CRect m_rectClientArea{0, 0, 0, 0};
  CRect m_rectOuterEdge{0, 0, 0, 0};
  DWORD m_dwDockSides = 0;
  DWORD m_dwAutoHideSides = 0;
  BOOL m_bPrintPreview = FALSE;
  BOOL m_bAllBarsHidden = FALSE;
  BOOL m_bInAdjustLayout = FALSE;
  BOOL m_bInRecalcLayout = FALSE;
  BOOL m_bContextMenuEnabled = FALSE;
  BOOL m_bContextMenuToolbarsOnly = FALSE;
  UINT m_uiCustomizeCmd = 0;
  CString m_strCustomizeText;
  BOOL m_bContextMenuOpen = FALSE;
  CMap<UINT, UINT, CKitBaseControlBar*, CKitBaseControlBar*> m_mapMenuBars{10};
  HMENU m_hContextMenu = nullptr;
  // The pending delayed dock while a mini frame hovers.
  CKitBaseControlBar* m_pLastTargetBar = nullptr;
  int m_nLastDockStatus = 0;
  DWORD m_dwLastTime = 0;
  // The multi frame a dragged layout hovers over, and since when.
  CKitMiniFrameWnd* m_pLastMultiMiniFrame = nullptr;
  DWORD m_dwLastMultiTime = 0;

  CString m_strProfileBase;
  BOOL m_bLoadFailed = FALSE;
  CObList m_lstLoadedBars{10};
  CObList m_lstLoadedTabbedBars{10};
  CObList m_lstLoadedMiniFrames{10};
  CObList m_lstLoadedAutoHideInfo{10};
  // Each loaded pane with the slider it takes when the layout is applied.
  CMap<CObject*, CObject*, CObject*, CObject*> m_mapLoadedSliders{10};
  CObList m_lstHiddenBars{10};
  CList<HWND, HWND> m_lstHiddenFloatingFrames{10};
  CKitSmartDockingManager* m_pSmartDockingManager = nullptr;
  // The generation of the parameters and colours the markers were made in.
  unsigned m_nSmartDockingGeneration = 0;
  static unsigned s_nSmartDockingGeneration;
  static BOOL m_bHideDockingBarsToo;

  static int m_nDockSensitivity;
  static int m_nDockBarDelay;
  static int m_nDockingBarDelay;
  static int m_nDockMode;
  // Copied into every docking bar made from now on (its own raise-on-slide).
  static BOOL m_bRaiseBarsOnSlide;
  static BOOL m_bLayoutSuspended;
  // Set while a loaded layout is applied: bars then answer their remembered
  // visibility instead of their window style.
  static BOOL m_bRestoringLayout;
  static BOOL m_bSavingState;

 protected:
  void HideBarsInList(CObList& lstBars);
  // Deletes what a load made (sliders and mini frames without windows).
  void DiscardLoadedState();
  // While a loaded layout is applied: the toolbars and fixed bars restored
  // from the registry go back to their rows, or float where they floated.
  void RestoreFixedBars();

 private:
  static constexpr int DOCK_MODE_SMART_BIT = 0x80;
};
