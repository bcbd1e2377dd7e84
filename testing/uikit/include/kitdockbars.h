// Test kit for the docking area: fixed-size bars with chosen sizes,
// minimums and float answers, and a plain frame on the headless display that
// holds dock bars along its sides. It stands on the docking area alone.
//
//   kit::DockFrame frame(CSize(600, 400));
//   CKitDockBar* top = frame.AddDockBar(CBRS_ALIGN_TOP);
//   kit::SizedBar bar(CSize(100, 24));
//   bar.Create(&frame.wnd(), 101);
//   top->DockControlBar(&bar, DOCK_BY_NONE);
#pragma once
#include <mfc.h>

#include <vector>

#include "kitdocking.h"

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

}  // namespace kit
