// Test kit for docking in a framework frame: the bars and frames of
// kitdockbars.h, the toolbar that wraps into fixed shapes of kittoolbarkit.h,
// and a framework frame whose hooks record what they were asked.
//
//   kit::KitFrameHost frame(CSize(600, 400));
//   kit::SizedBar bar(CSize(100, 24));
//   bar.Create(frame.get(), 101);
//   frame.manager().AddControlBar(&bar);
#pragma once

#include <mfc.h>

#include <vector>

#include "kitdockbars.h"
#include "kitdocking.h"
#include "kitframewnd.h"
#include "kitpopupmenu.h"
#include "kittoolbarkit.h"


namespace kit {

// A framework frame on the headless display whose hooks record what they
// were asked and can refuse.
class KitFrame : public CKitFrameWnd {
 public:
  BOOL OnCloseMiniFrame(CKitMiniFrameWnd* pWnd) override;
  BOOL OnCloseDockingBar(CKitDockingControlBar* pWnd) override;
  BOOL OnShowControlBarsPopupMenu(CWnd* pBar, CPoint point) override;
  using CKitFrameWnd::OnCmdMsg;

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
};

// Owns a KitFrame's window of the given client size; destroyed with the
// scope (the frame object deletes itself then).
class KitFrameHost {
 public:
  explicit KitFrameHost(CSize client = CSize(640, 480));
  ~KitFrameHost();
  KitFrameHost(const KitFrameHost&) = delete;
  KitFrameHost& operator=(const KitFrameHost&) = delete;
  KitFrame* operator->() const { return frame_; }
  KitFrame* get() const { return frame_; }
  CKitDockManager& manager() const { return *frame_->GetDockManager(); }
  // A window's rectangle in the frame's client coordinates.
  CRect Placed(CWnd* wnd) const;

 private:
  KitFrame* frame_ = nullptr;
};

}  // namespace kit
