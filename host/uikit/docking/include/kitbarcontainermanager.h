// The tree of bar containers of one side of a frame or one mini frame:
// docking, removing and resizing panes, and saving the layout.
#pragma once

#include <mfc.h>

#include "kitbarcontainer.h"

class CKitBaseControlBar;
class CKitDockingControlBar;
class CKitSlider;
class CKitDockManager;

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
