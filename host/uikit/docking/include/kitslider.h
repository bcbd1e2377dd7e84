// The splitter between docking panes.
#pragma once

#include <mfc.h>

#include "kitbasecontrolbar.h"

class CKitDockingControlBar;
class CKitBarContainer;
class CKitBarContainerManager;

// The splitter between docking panes. A default slider lies along the inner
// edge of one side's panes and owns the layout of that side; an inner slider
// sits between the two parts of a container and only carries the drag.
class CKitSlider : public CKitBaseControlBar {
  DECLARE_DYNCREATE(CKitSlider)
 public:
  CKitSlider() = default;
  explicit CKitSlider(BOOL bDefaultSlider, CWnd* pParentForLoad = nullptr)
      : m_bDefaultSlider(bDefaultSlider), m_pParentForLoad(pParentForLoad) {}
  ~CKitSlider() override;
  using CWnd::Create;
  using CWnd::CreateEx;

  static constexpr DWORD SS_HORZ = 0x1;
  static constexpr DWORD SS_VERT = 0x2;

  BOOL IsHorizontal() const override { return (m_dwSliderStyle & SS_HORZ) != 0; }
  // The slider's record in a saved layout. Reading keeps what it read; the
  // window is made by CreateLoadedWindow when the layout is applied.
  void Serialize(CArchive& ar) override;
  BOOL CreateLoadedWindow();
  BOOL AllowsInsertBefore() const override;
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                      CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwStyleEx, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = nullptr);
  // Sets up a slider made from a runtime class.
  void Init(BOOL bDefaultSlider, CWnd* pParentForLoad = nullptr) {
    m_bDefaultSlider = bDefaultSlider;
    m_pParentForLoad = pParentForLoad;
  }

  // The layout of a default slider (each answers FALSE or null without one).
  virtual void AddControlBar(CKitDockingControlBar* pBar);
  virtual CKitDockingControlBar* AddRecentControlBar(CKitDockingControlBar* pBar);
  virtual BOOL InsertControlBar(CKitDockingControlBar* pBar, CKitDockingControlBar* pTarget, DWORD dwAlignment,
                                LPCRECT lpRect = nullptr);
  virtual BOOL ReplaceControlBar(CKitDockingControlBar* pBarOld, CKitDockingControlBar* pBarNew);
  virtual void RemoveControlBar(CKitDockingControlBar* pBar);
  virtual BOOL AddManagerNextToBar(CKitDockingControlBar* pTarget, CKitBarContainerManager& manager,
                                   DWORD dwAlignment);
  virtual BOOL AddManager(CKitBarContainerManager& manager, BOOL bOuterEdge);
  // Shows the slider while its layout shows a pane; the answer.
  virtual BOOL CheckVisibility();
  virtual void OnShowControlBar(CKitDockingControlBar* pBar, BOOL bShow);
  virtual BOOL CanAnyBarFloat() const;
  // The layout emptied: a slider whose layout holds no pane and no
  // remembered place destroys itself (TRUE). Otherwise the references left.
  virtual int OnLayoutEmptied();
  // The slider takes its thickness at the inner edge of the area (screen)
  // and lays its panes out in the rest.
  virtual void RepositionInArea(CRect rectArea, HDWP& hdwp);
  // Moves the slider by the offset across its length and resizes the
  // panes on both sides.
  virtual void Move(CPoint ptOffset, BOOL bAdjustLayout = TRUE);
  virtual void StopTracking(BOOL bMoveSlider);

  CKitDockingControlBar* GetFirstControlBar() const;
  void GetControlBars(CObList& lstBars) const;
  void GetSliders(CObList& lstSliders) const;
  CKitBarContainer* FindContainer(CKitDockingControlBar* pBar, BOOL& bLeft) const;
  CKitDockingControlBar* FindTabbedBar(UINT nID);
  void StoreRecentDockInfo(CKitDockingControlBar* pBar);
  void ReleaseEmptyContainers();
  CRect GetRootContainerRect() const;

  BOOL IsDefault() const { return m_bDefaultSlider; }
  BOOL IsAutoHideMode() const { return m_bAutoHideMode; }
  void SetAutoHideMode(BOOL bMode) { m_bAutoHideMode = bMode; }
  DWORD GetSliderStyle() const { return m_dwSliderStyle; }
  int GetThickness() const { return m_nWidth; }
  int GetSliderID() const { return m_nSliderID; }
  BOOL IsTracking() const { return m_bTracking; }
  CRect GetTrackingRect() const { return m_rectTracking; }
  CKitBarContainerManager* GetContainerManager() const { return m_pContainerManager; }
  void SetContainerManager(CKitBarContainerManager* pManager) { m_pContainerManager = pManager; }

  static int m_nDefaultWidth;
  static CRuntimeClass* m_pSliderRTC;
  static CRuntimeClass* m_pContainerManagerRTC;

  int m_nSliderID = -1;
  DWORD m_dwSliderStyle = 0;
  int m_nWidth = 0;
  bool m_bTracking = false;
  BOOL m_bDefaultSlider = FALSE;
  BOOL m_bAutoHideMode = FALSE;
  int m_nMinOffset = 0;
  int m_nMaxOffset = 0;
  int m_nStep = -1;
  CRect m_rectTracking{0, 0, 0, 0};
  CRect m_rectDragBounds{0, 0, 0, 0};
  CKitBarContainerManager* m_pContainerManager = nullptr;
  CWnd* m_pParentForLoad = nullptr;
  // Read from a saved layout, for the window made later.
  CRect m_rectLoaded{0, 0, 0, 0};
  BOOL m_bLoadedVisible = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  void DrawTracker(const CRect& rectNew, const CRect& rectOld);
};
