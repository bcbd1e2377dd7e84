// Test kit for the docking area: fixed-size bars with chosen sizes,
// minimums and float answers, a plain frame on the headless display that
// holds dock bars along its sides, a dock site frame with a dock manager of
// its own, and context menus answered by script. It stands on the docking
// area alone.
//
//   kit::DockFrame frame(CSize(600, 400));
//   CKitDockBar* top = frame.AddDockBar(CBRS_ALIGN_TOP);
//   kit::SizedBar bar(CSize(100, 24));
//   bar.Create(&frame.wnd(), 101);
//   top->DockControlBar(&bar, DOCK_BY_NONE);
//
//   kit::DockSiteHost host(CSize(600, 400));
//   host.manager().EnableDocking(CBRS_ALIGN_ANY);
//   bar.Create(host.get(), 102);
//   host->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
#pragma once
#include <mfc.h>

#include <functional>
#include <string>
#include <vector>

#include "kitcontextmenulink.h"
#include "kitfoundationneeds.h"
#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitdocksite.h"
#include "kitglobalutils.h"
#include "kittesting.h"

namespace kit {

// A control bar whose fixed layout is a chosen size per orientation. Floats
// are recorded instead of made, unless a test lets them through.
class SizedBar : public CKitControlBar {
 public:
  explicit SizedBar(CSize horz, CSize vert = CSize(0, 0), CSize minimum = CSize(1, 1));
  ~SizedBar() override;

  BOOL Create(CWnd* pParent, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL FloatControlBar(CRect rect, int nDockMethod, BOOL bShow) override;
  void SetSizes(CSize horz, CSize vert) {
    horz_ = horz;
    vert_ = vert;
  }
  // The window rectangle in the coordinates of its parent.
  CRect Placed() const;

  std::vector<CRect> floats;
  // Off: floats go to a real mini frame.
  bool recordFloats = true;
  // On: an outline drop floats the bar at the outline wherever it is (as a
  // bar that found no place to dock at the cursor).
  bool dropFloats = false;
  CKitControlBar* DockAtCursor(BOOL& bDocked) override;

 private:
  CSize horz_, vert_;
};

// A dock bar whose rows can be refused, to see what a dock does without one.
class RefusingDockBar : public CKitDockBar {
 public:
  CKitDockBarRow* CreateRow(CKitDockBar* pParentBar, int nOffset, int nRowHeight) override;
  bool refuseRows = false;
};

// A plain frame on the headless display with dock bars along its sides. The
// frame lays the dock bars out edge inward in the order they were added.
class DockFrame {
 public:
  explicit DockFrame(CSize client = CSize(640, 480));
  ~DockFrame();
  DockFrame(const DockFrame&) = delete;
  DockFrame& operator=(const DockFrame&) = delete;

  CFrameWnd& wnd();
  // Owned by its window (it deletes itself when the frame goes).
  CKitDockBar* AddDockBar(DWORD alignment, CKitDockBar* bar = nullptr);
  // Resizes the frame's client area.
  void Resize(CSize client);
  // A dock bar's rectangle in the frame's client coordinates.
  CRect Placed(CWnd* wnd) const;

 private:
  class Frame;
  Frame* frame_ = nullptr;
};

// A frame that is a dock site with a dock manager of its own, as a
// program's frame is, without the frames' managers: it lays the docked bars
// out on every size change, passes the bars' menu commands to the manager,
// and records what the bars and mini frames ask of it, refusing when told.
class DockSiteFrame : public CFrameWnd, public CKitDockSite {
 public:
  DockSiteFrame();

  CKitDockManager* GetDockManager() { return &m_dockManager; }
  BOOL EnableDocking(DWORD dwDockStyle) { return m_dockManager.EnableDocking(dwDockStyle); }
  void DockControlBar(CKitBaseControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void RecalcLayout(BOOL bNotify = TRUE) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  CKitDockManager* GetDockSiteManager() override { return &m_dockManager; }
  BOOL TakesLayoutBars() const override { return TRUE; }
  void AddLayoutBar(CKitBaseControlBar* pBar) override;
  BOOL AdjustSiteLayout() override;
  BOOL AllowCloseDockingBar(CKitDockingControlBar* pBar) override;
  BOOL AllowCloseMiniFrame(CKitMiniFrameWnd* pMiniFrame) override;
  BOOL NotifyMiniFrameMoved(CWnd* pMiniFrame) override;

  std::vector<CWnd*> closeMiniFrameAsked;
  std::vector<CWnd*> menuAsked;
  bool refuseMenu = false;
  // Answer to the registered close message of docking bars (nonzero: the
  // frame handled the close itself).
  LRESULT closeMessageAnswer = 0;
  int closeMessages = 0;
  std::vector<CWnd*> closeDockingBarAsked;
  bool refuseClose = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CKitDockManager m_dockManager;

 private:
  BOOL inLayout_ = FALSE;
};

// Owns a DockSiteFrame's window of the given client size; destroyed with
// the scope (the frame object deletes itself then).
class DockSiteHost {
 public:
  explicit DockSiteHost(CSize client = CSize(640, 480));
  ~DockSiteHost();
  DockSiteHost(const DockSiteHost&) = delete;
  DockSiteHost& operator=(const DockSiteHost&) = delete;
  DockSiteFrame* operator->() const { return frame_; }
  DockSiteFrame* get() const { return frame_; }
  CKitDockManager& manager() const { return *frame_->GetDockManager(); }
  // A window's rectangle in the frame's client coordinates.
  CRect Placed(CWnd* wnd) const;

 private:
  DockSiteFrame* frame_ = nullptr;
};

// Context menus that are never tracked: while it lives, the bars' menus
// reach it. It records the items of each menu, runs a probe while the menu
// is "open", and answers the command the test chose (0: dismissed); a shown
// menu makes no popup, closes for its owner's dock manager and sends the
// answer to the owner.
class ScriptedMenus : public CKitContextMenuLink {
 public:
  struct Item {
    UINT id;
    std::string text;
    bool enabled;
    bool checked;
    bool separator;
  };
  ScriptedMenus() : installed_(this) {}
  ScriptedMenus(const ScriptedMenus&) = delete;
  ScriptedMenus& operator=(const ScriptedMenus&) = delete;

  UINT TrackPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bRightAlign = FALSE) override;
  CWnd* ShowPopupMenu(HMENU hmenuPopup, int x, int y, CWnd* pWndOwner, BOOL bOwnMessage, BOOL bKeepHandle,
                      BOOL bRightAlign) override;
  void SetLastCommand(UINT uiCmdId) override { lastCommand = uiCmdId; }

  UINT answer = 0;
  UINT lastCommand = 0;
  std::function<void()> whileOpen;
  std::vector<std::vector<Item>> menus;
  std::vector<HMENU> handles;
  std::vector<CPoint> points;

 private:
  FoundInsteadIn<KitFoundationNeeds, &KitGetFoundationNeeds, CKitContextMenuLink, &KitFoundationNeeds::contextMenuManager>
      installed_;
};

}  // namespace kit
