// The resizable layout of docking panes: a binary tree of containers, each
// splitting its rectangle between two parts (a pane or a sub-container) with
// a slider between them, and the manager that owns one tree per frame side
// or per multi-pane floating frame.
#pragma once

#include <mfc.h>

class CKitBarContainerManager;
class CKitBaseControlBar;
class CKitDockingControlBar;
class CKitSlider;
class CKitDockManager;

class CKitBarContainer : public CObject {
  DECLARE_DYNCREATE(CKitBarContainer)
 public:
  // The node's record in a saved layout. Reading makes sliders and nodes
  // without windows; the layout makes the windows when it is applied.
  void Serialize(CArchive& ar) override;

  CKitBarContainer(CKitBarContainerManager* pManager = nullptr, CKitDockingControlBar* pLeftBar = nullptr,
                   CKitDockingControlBar* pRightBar = nullptr, CKitSlider* pSlider = nullptr);
  ~CKitBarContainer() override;
  CKitBarContainer(const CKitBarContainer&) = delete;
  CKitBarContainer& operator=(const CKitBarContainer&) = delete;

  // What FindNode looks for.
  enum FindKind { BC_FIND_BY_LEFT_BAR = 0, BC_FIND_BY_RIGHT_BAR = 1, BC_FIND_BY_SLIDER = 2, BC_FIND_BY_CONTAINER = 3 };

  // Queries. Rectangles are in screen coordinates.
  virtual void GetWindowRect(CRect& rect, BOOL bIgnoreVisibility = FALSE) const;
  virtual void GetMinSize(CSize& size) const;
  virtual void GetLeftPartMinSize(CSize& size) const;
  virtual void GetRightPartMinSize(CSize& size) const;
  virtual int GetResizeStep() const;
  BOOL IsEmpty() const;
  BOOL IsLeftPartVacant(BOOL bCheckVisibility = FALSE) const;
  BOOL IsRightPartVacant(BOOL bCheckVisibility = FALSE) const;
  BOOL IsVisible() const;
  BOOL IsHorizontal() const;
  CKitBarContainer* FindNode(const CObject* pObject, int nKind);
  int GetShare() const { return m_nShare; }
  void SetShare(int nShare) { m_nShare = nShare; }
  CKitDockingControlBar* GetLeftBar() const { return m_pBarLeft; }
  CKitDockingControlBar* GetRightBar() const { return m_pBarRight; }
  CKitSlider* GetSlider() const { return m_pSlider; }
  void SetSlider(CKitSlider* pSlider) { m_pSlider = pSlider; }
  CKitBarContainer* GetLeftContainer() const { return m_pLeftContainer; }
  CKitBarContainer* GetRightContainer() const { return m_pRightContainer; }
  CKitBarContainer* GetParentContainer() const { return m_pParentContainer; }
  void SetParentContainer(CKitBarContainer* pParent) { m_pParentContainer = pParent; }
  CKitBarContainerManager* GetContainerManager() const { return m_pContainerManager; }
  BOOL IsLeftBar(const CKitDockingControlBar* pBar) const { return pBar != nullptr && pBar == m_pBarLeft; }
  DWORD GetSavedSliderStyle() const { return m_dwSavedSliderStyle; }
  CRect GetSavedSliderRect() const { return m_rectSavedSlider; }
  int GetNodeCount() const;
  int GetTotalRefCount() const;
  int GetRefCount() const { return m_nRefCount; }
  BOOL IsReleased() const { return m_bReleased; }
  CList<UINT, UINT>* GetTabIDList(const CKitDockingControlBar* pBar);
  CKitDockingControlBar* FindTabbedBarByTabID(UINT nID);

  // Deletes a node with its subtree; a node that recent-dock records still
  // point at leaves the tree empty and waits in the released list instead.
  static void DisposeNode(CKitBarContainer* pNode);

  // Changes to the tree.
  void SetBar(CKitDockingControlBar* pBar, BOOL bLeft);
  void SetContainer(CKitBarContainer* pContainer, BOOL bLeft);
  CKitDockingControlBar* ReturnBarToRecentPlace(CKitDockingControlBar* pBar);
  BOOL InsertContainer(CKitBarContainer* pContainer, BOOL bUseLeftBar);
  void AttachContainer(CKitBarContainer* pContainer);
  virtual CKitBarContainer* RemoveControlBar(CKitDockingControlBar* pBar);
  virtual CKitBarContainer* RemoveControlBarAt(CKitDockingControlBar* pBar, BOOL bRight);
  int AddRef() { return ++m_nRefCount; }
  int Release();
  void ReleaseEmptyNodes();
  void Collapse();
  virtual void RememberAsRecentPlace(CKitDockingControlBar* pBar);
  CKitBarContainer* CopyVisiblePart(CKitBarContainer* pNewParent);
  void SetContainerManager(CKitBarContainerManager* pManager, BOOL bDeep = FALSE);
  void RemoveUnknownBars();
  BOOL SetBarByID(UINT nID, CKitDockingControlBar* pBar);

  // Layout. Rectangles given are in the client coordinates of the window the
  // layout lives in; every move goes through the batch when there is one.
  void ResizeContainer(CRect rect, HDWP& hdwp, BOOL bRedraw = FALSE);
  void StoreShares();
  void OnSliderMoved(int nOffset, HDWP& hdwp);
  int MoveSlider(int nOffset, BOOL bXAxis, BOOL bFarSide, BOOL bMoveSlider, HDWP& hdwp);
  void ResizePart(int nOffset, BOOL bLeft, HDWP& hdwp);
  virtual void StretchToFill(CKitDockingControlBar* pBar, BOOL bSkip = FALSE);
  virtual void Move(CPoint ptNewLeftTop);
  void UpdateSliderVisibility();

 protected:
  // The part's pieces: the bar, or the sub-container.
  CKitDockingControlBar* PartBar(BOOL bLeft) const { return bLeft ? m_pBarLeft : m_pBarRight; }
  CKitBarContainer* PartNode(BOOL bLeft) const { return bLeft ? m_pLeftContainer : m_pRightContainer; }
  BOOL IsAutoHideLayout() const;
  BOOL BarCounts(const CKitDockingControlBar* pBar) const;
  BOOL NodeCounts(const CKitBarContainer* pNode) const;
  // The part's current rectangle (screen) and minimum size, when it counts.
  BOOL PartRect(BOOL bLeft, CRect& rect, BOOL bCountVisibility) const;
  void PartMinSize(BOOL bLeft, CSize& size) const;
  int PartDefaultShare(BOOL bLeft) const;
  int SliderThickness() const;
  CWnd* LayoutWnd() const;
  void ToClient(CRect& rect) const;
  void PlacePart(BOOL bLeft, CRect rect, HDWP& hdwp, BOOL bRedraw, int nShare);
  CSize GetMoveLimit(int dx, int dy, BOOL bFarSide) const;
  int GetPartMoveLimit(int nOffset, BOOL bLeft, BOOL bFarSide) const;
  void MovePart(int nMoved, BOOL bLeft, BOOL bXAxis, BOOL bFarSide, HDWP& hdwp);
  CKitBarContainer* NewNode() const;
  void StorePlace(CArchive& ar, BOOL bLeft);
  void LoadPlace(CArchive& ar, BOOL bLeft);

  CKitDockingControlBar* m_pBarLeft = nullptr;
  CKitDockingControlBar* m_pBarRight = nullptr;
  CKitSlider* m_pSlider = nullptr;
  CKitBarContainer* m_pLeftContainer = nullptr;
  CKitBarContainer* m_pRightContainer = nullptr;
  CKitBarContainer* m_pParentContainer = nullptr;
  CKitBarContainerManager* m_pContainerManager = nullptr;
  int m_nShare = 50;
  BOOL m_bSavedSliderHorz = FALSE;
  int m_nRefCount = 0;
  DWORD m_dwSavedSliderStyle = 0;
  CRect m_rectSavedSlider{0, 0, 0, 0};
  int m_nSavedLeftBarID = -1;
  int m_nSavedRightBarID = -1;
  int m_nSavedSliderID = -1;
  CList<UINT, UINT> m_lstLeftTabIDs{10};
  CList<UINT, UINT> m_lstRightTabIDs{10};
  BOOL m_bReleased = FALSE;
};

// Nodes that left their tree for good. Recent-dock records may still point
// at them, so they are kept until the framework shuts down.
class CKitReleasedContainerList {
 public:
  static void Add(CKitBarContainer* pContainer);
  static BOOL Contains(const CKitBarContainer* pContainer);
  static INT_PTR GetCount();
  // Deletes every node of the list, head first.
  static void RemoveAll();
};

class CKitBarContainerManager : public CObject {
  DECLARE_DYNCREATE(CKitBarContainerManager)
 public:
  // The tree, then the panes by control id. Reading binds the panes that
  // the dock manager finds to their saved places without touching them.
  void Serialize(CArchive& ar) override;
  // Makes the windows of the sliders read with the tree.
  BOOL CreateLoadedSliders();
  // A slider read with the tree joins the manager's slider list.
  void AdoptLoadedSlider(CKitSlider* pSlider);
  // A count read from an archive: never negative, never more than the bytes
  // left could hold at nMinBytesEach bytes an entry.
  static int ReadCount(CArchive& ar, int nMinBytesEach);

  CKitBarContainerManager() = default;
  ~CKitBarContainerManager() override;
  CKitBarContainerManager(const CKitBarContainerManager&) = delete;
  CKitBarContainerManager& operator=(const CKitBarContainerManager&) = delete;

  virtual BOOL Create(CWnd* pParentWnd, CKitSlider* pDefaultSlider, CRuntimeClass* pContainerRTC = nullptr);
  virtual BOOL AddManagerNextToBar(CKitDockingControlBar* pTargetBar, DWORD dwAlignment,
                                   CKitBarContainerManager* pManager, BOOL bCopy);
  virtual BOOL AddManager(CKitBarContainerManager* pManager, BOOL bOuterEdge);
  // Every visible pane of the other layout becomes a tab of the target;
  // FALSE when the target is not a pane of this layout or a pane refuses.
  virtual BOOL AddManagerAsTabs(CKitDockingControlBar* pTargetBar, CKitBarContainerManager* pManager);
  virtual void AddControlBar(CKitDockingControlBar* pBar);
  virtual CKitDockingControlBar* AddControlBarToRecentContainer(CKitDockingControlBar* pBar,
                                                                CKitBarContainer* pContainer);
  virtual BOOL InsertControlBar(CKitDockingControlBar* pBar, CKitDockingControlBar* pTargetBar, DWORD dwAlignment);
  // The move of a slider by nOffset; answers the offset applied to an inner
  // slider's container (0 for the default slider).
  virtual int ResizeBySlider(CKitSlider* pSlider, int nOffset, HDWP& hdwp);
  virtual void GetWindowRect(CRect& rect) const;
  // The layout's rectangle less what its panes and sliders (shown or not)
  // cover, cut as SubtractRect cuts: only a cover of a whole side shrinks
  // it. The answer is SubtractRect's.
  virtual BOOL GetUnusedRect(CRect& rect) const;
  virtual BOOL RemoveControlBar(CKitDockingControlBar* pBar);
  virtual void ResizeBarContainers(CRect rect, HDWP& hdwp);
  // Stretches the tree from its first place along the sizing side's axis
  // (x for WMSZ_LEFT and WMSZ_RIGHT, y otherwise); the offset is taken
  // negated when bDirection is FALSE.
  virtual void StretchBarContainers(UINT nSide, BOOL bDirection, int nOffset, HDWP& hdwp);
  virtual void GetSliderRange(CKitSlider* pSlider, int& nMinOffset, int& nMaxOffset, int& nStep);
  virtual BOOL ReplaceControlBar(CKitDockingControlBar* pBarOld, CKitDockingControlBar* pBarNew);
  virtual BOOL CheckVisibility();
  virtual BOOL IsAnyBarVisible() const;
  virtual void GetMinSize(CSize& size) const;
  virtual int GetVisibleBarCount() const;
  virtual void EnableGrippers(BOOL bEnable);
  virtual void HideAll();
  virtual BOOL CanAnyBarFloat() const;
  virtual BOOL AnyBarAllowsInsertBefore() const;
  // The bar at a screen point: on its tab area or caption (the flags say
  // which), or near its edges within nSensitivity.
  virtual CKitDockingControlBar* ControlBarFromPoint(CPoint point, int nSensitivity, BOOL bExactBar,
                                                     BOOL& bIsTabArea, BOOL& bCaption);
  virtual BOOL BarFromMiniFrameCaption(CPoint point, CKitDockingControlBar*& pBar);
  virtual CKitDockingControlBar* GetFirstControlBar() const;
  virtual CWnd* GetParentWnd() const { return m_pParentWnd; }
  // The dock manager a layout being read belongs to; null when none.
  CKitDockManager* GetLoadingDockManager() const;
  virtual CKitDockingControlBar* GetFirstVisibleBar() const;
  virtual BOOL CanAllBarsBeAttached() const;
  virtual void SetSliderTracking(BOOL bTracking);
  virtual void RemoveSlider(CKitSlider* pSlider);
  virtual void StoreRecentDockInfo(CKitDockingControlBar* pBar);
  virtual CKitBarContainer* FindContainer(CKitDockingControlBar* pBar, BOOL& bLeftBar) const;
  virtual void ReleaseEmptyContainers();

  // Makes an inner slider (nID -1: the next free id); null when its window
  // cannot be made.
  CKitSlider* CreateSlider(CRect rectSlider, DWORD dwSliderStyle, int nSliderID = -1);
  static void CalcDockRects(CRect& rectBar, CRect& rectContainer, CRect& rectSlider, DWORD& dwSliderStyle,
                            DWORD dwAlignment, CSize sizeMinBar, CSize sizeMinContainer);
  BOOL DockContainerNextToBar(CKitDockingControlBar* pBar, CKitBarContainer* pContainer, DWORD dwAlignment);
  BOOL InsertBarNextToBar(CKitDockingControlBar* pTargetBar, CKitDockingControlBar* pNewBar, POSITION posTarget,
                          DWORD dwAlignment);
  CKitDockingControlBar* FindTabbedBarByTabId(UINT nID);
  int GetContainerCount() const;
  BOOL IsEmpty() const { return m_lstControlBars.IsEmpty(); }
  int GetBarCount() const { return static_cast<int>(m_lstControlBars.GetCount()); }
  BOOL IsAutoHideMode() const;
  CRuntimeClass* GetContainerRTC() const { return m_pContainerRTC; }
  int GetTotalRefCount() const;
  void GetVisibleBarsAndSliders(CObList* plstBars, CObList* plstSliders) const;
  void RemoveVisibleBarsAndSliders();
  void AddBarToList(CKitDockingControlBar* pBar);
  void NotifyDefaultSlider();
  void RemoveInvalidBars();
  // FALSE (and the bar leaves the bar list) for a bar that is gone.
  BOOL CheckBar(CKitDockingControlBar* pBar);

  CKitBarContainer* GetRootContainer() const { return m_pRootContainer; }
  CKitSlider* GetDefaultSlider() const { return m_pDefaultSlider; }
  const CObList& GetControlBars() const { return m_lstControlBars; }
  const CObList& GetSliders() const { return m_lstSliders; }
  // Sliders created after this take ids from here on.
  static int GetNextSliderID() { return m_nNextSliderID; }

  static int m_nNextSliderID;

 protected:
  CKitBarContainer* NewContainer();
  static BOOL HasVisibleStyle(const CWnd* pWnd);
  // The windows go under a new parent (visible ones only).
  static void Reparent(const CObList& lstWnds, CWnd* pNewParent);

  CObList m_lstControlBars{10};
  CObList m_lstSliders{10};
  CKitBarContainer* m_pRootContainer = nullptr;
  CRuntimeClass* m_pContainerRTC = nullptr;
  CKitSlider* m_pDefaultSlider = nullptr;
  BOOL m_bDestroyRootContainer = TRUE;
  CWnd* m_pParentWnd = nullptr;
};
