// The resizable layout of docking panes: a binary tree of containers, each
// splitting its rectangle between two parts (a pane or a sub-container) with
// a slider between them. The manager that owns one tree per frame side or
// per multi-pane floating frame has its own header.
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
  // The steps of returning a bar to its recent place.
  CRect RecentPlaceOf(const CKitDockingControlBar* pBar, const CRect& rectRecent, const CRect& rectCurrent,
                      const CKitBarContainer* pAncestor) const;
  CKitDockingControlBar* JoinAsTab(CKitDockingControlBar* pBar, CKitDockingControlBar* pHeld, BOOL bLeft);
  CRect PlaceBesideReturnedBar(const CRect& rectReturned, BOOL bReturnedLeft, HDWP& hdwp);
  void MakeRoomForNode(const CKitBarContainer* pNode, const CRect& rectNode, HDWP& hdwp);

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
