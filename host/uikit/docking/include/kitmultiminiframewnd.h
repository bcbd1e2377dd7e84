// The floating frame in which several docking panes float together, laid
// out by a container tree of their own as a frame side lays out its panes.
#pragma once

#include <mfc.h>

#include "kitbarcontainer.h"
#include "kitbarcontainermanager.h"
#include "kitminiframewnd.h"

class CKitControlBar;
class CKitDockingControlBar;

class CKitMultiMiniFrameWnd : public CKitMiniFrameWnd {
  DECLARE_SERIAL(CKitMultiMiniFrameWnd)
 public:
  CKitMultiMiniFrameWnd();
  ~CKitMultiMiniFrameWnd() override;

  // The base record, then the layout's.
  void Serialize(CArchive& ar) override;

  CWnd* GetControlBar() const override;
  int GetControlBarCount() const override { return m_barContainerManager.GetBarCount(); }
  int GetVisibleBarCount() const override { return m_barContainerManager.GetVisibleBarCount(); }
  CWnd* GetFirstVisibleBar() const override;
  BOOL CanBeAttached() const override { return m_barContainerManager.CanAllBarsBeAttached(); }
  // TRUE when the docking bar and one of the frame's panes take each other.
  BOOL CanBeDockedToBar(const CKitDockingControlBar* pDockingBar) const override;
  // Where a window dragged over this frame would land in its layout (beside
  // a pane, or as a tab); nothing while the frame is rolled up.
  void CalcExpectedDockedRect(CWnd* pWndToDock, CPoint ptMouse, CRect& rectResult, BOOL& bDrawTab,
                              CKitDockingControlBar*& pTargetBar);
  // The only visible pane's text; empty while several show their own.
  CString GetCaptionText() const override;
  // The first pane goes into the empty layout; later ones come through
  // InsertBarAtCursor, AddBarToRecentPlace or a loaded layout.
  void AddControlBar(CKitBaseControlBar* pBar) override;
  void RemoveControlBar(CKitBaseControlBar* pBar, BOOL bDestroy = FALSE, BOOL bHide = FALSE) override;
  void ReplaceControlBar(CKitBaseControlBar* pBarOld, CKitBaseControlBar* pBarNew) override;
  void RecalcLayout() override;
  void AdjustLayout() override {}
  // A single visible pane shows no caption of its own (the frame's stands
  // for it); several show theirs.
  virtual void UpdateBarGrippers();
  // A pane of the frame was shown or hidden.
  virtual void ShowControlBar(CKitBaseControlBar* pBar, BOOL bShow);
  // The pane's place in this layout goes to its recent dock information.
  virtual void StoreRecentDockInfo(CKitDockingControlBar* pBar);
  // A tab's recent place: the container of its tabbed bar in this layout,
  // with the tabbed bar.
  void StoreRecentTabInfo(CKitDockingControlBar* pBar, CKitDockingControlBar* pTabbedBar) override;
  // Roll-up runs while any visible pane has the roll-up style.
  void SetRollUpTimer() override;
  void KillRollUpTimer() override;
  void SaveRecentFloatingState() override;
  void CloseMiniFrame() override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1) override;
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, UINT uiID = (UINT)-1) override;
  BOOL RestoreLoadedState(CKitDockManager* pDockManager) override;
  void RemoveInvalidBars() override;

  // Docking the visible layout: beside the target pane (kind 1) or at the
  // frame side under the cursor (no target). FALSE when it docked.
  BOOL DockFrameToTarget(int nKind, CKitBaseControlBar* pTarget, BOOL bDockMethod = TRUE) override;
  // The drop of a smart drag: the visible layout docks where the marker
  // says, or merges into the floating layout under the cursor. Always null.
  CKitBaseControlBar* DockAtDropPoint(BOOL& bDocked) override;
  // Every visible pane back to its own recent docked place.
  void DockToRecentPlace() override;
  // A pane of this frame back to its recent docked place.
  virtual BOOL DockBarToRecentPlace(CKitControlBar* pBar);
  // A pane that floated here before comes back to its place in this layout;
  // FALSE, changing nothing, when it has none recorded.
  virtual BOOL AddBarToRecentPlace(CKitDockingControlBar* pBar);
  // A pane dropped onto a pane of this frame joins the layout beside it;
  // FALSE when it did. A refused pane goes back where it came from.
  virtual BOOL InsertBarAtCursor(CKitDockingControlBar* pBar);

  // Merges another multi frame's visible layout beside the pane under the
  // cursor; FALSE when merged.
  virtual BOOL DockMiniFrame(CKitMiniFrameWnd* pMiniFrame, int nDockMethod);

  CKitBarContainerManager& GetContainerManager() { return m_barContainerManager; }
  const CKitBarContainerManager& GetContainerManager() const { return m_barContainerManager; }
  void SetActiveBar(HWND hwnd) { m_hActiveBar = hwnd; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void CheckEmpty();

  CKitBarContainerManager m_barContainerManager;
  HWND m_hActiveBar = nullptr;
};
