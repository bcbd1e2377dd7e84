// What the tab tests stand on: a frame and, inside it, a parent window that
// both record the tab windows' notifications and can veto a change; a tab
// window in the parent with plain page windows as its tabs.
#pragma once

#include <gtest/gtest.h>
#include <mfc.h>
#include <win/displaytest.h>

#include <string>
#include <vector>

#include "kitdockbars.h"
#include "kitstartup.h"
#include "kittabwnd.h"

namespace tabkit {

// The bytes of a saved state in the tests' data folder (data/savedstate/):
// values as an earlier build of the framework stored them. Empty when the
// file cannot be read.
std::vector<BYTE> SavedState(const char* name);

// Turns a tab window's notification into a line ("" for other messages).
std::string Describe(UINT message, WPARAM wParam, LPARAM lParam);

class RecordingFrame : public CFrameWnd {
 public:
  std::vector<std::string> heard;
  bool veto = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class RecordingParent : public CWnd {
 public:
  std::vector<std::string> heard;
  bool veto = false;
  // Answer to the rename notification (non-zero refuses the label).
  LRESULT renameAnswer = 0;
  // Text given to tooltip requests.
  CString tooltip;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TabFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  RecordingFrame& frame() { return *frame_; }
  RecordingParent& parent() { return parent_; }
  // A raised tab window across the parent with n tabs "Tab 0" .. whose
  // windows have ids 100 + i; the listed tabs hidden, then the active one
  // chosen (-1: none chosen). The notes heard on the way are dropped.
  CKitTabWnd& MakeTabs(int n, const std::vector<int>& hidden, int active,
                       CKitBaseTabWnd::Style style = CKitBaseTabWnd::STYLE_RAISED,
                       CKitBaseTabWnd::Location location = CKitBaseTabWnd::LOCATION_TOP, CSize size = CSize(400, 200));
  // A plain child window of the tab window, to hold as a tab.
  CWnd* Page(UINT id);
  void DropTabs();

  RecordingFrame* frame_ = nullptr;
  RecordingParent parent_;
  CKitTabWnd* tabs_ = nullptr;
  std::vector<CWnd*> pages_;
  std::vector<CWnd*> bars_;
};

}  // namespace tabkit
