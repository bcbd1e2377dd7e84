/*
 * Builds the windows the tab tests run on and logs what the tab window reports. Each notification
 * reaches a window procedure, which has it turned into text, stores that line and answers from the
 * flags the test set; other messages go on to the framework. The fixture makes frame and parent
 * first, then a tab window with its pages on request, and takes them down from the innermost
 * outwards.
 */
#include "tabtestkit.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace tabkit {

// An empty result is how both window procedures tell that a message is not a notification, so a
// message given a line here also stops reaching the base class. A scroll packs two values in
// wParam: SB_THUMBTRACK (5) at position 120 gives "hscroll 5 120".
std::string Describe(UINT message, WPARAM wParam, LPARAM lParam) {
  // Holds 95 characters and the terminator; snprintf cuts a longer rename label to fit.
  char line[96] = "";
  if (message == KITM_ON_CHANGING_ACTIVE_TAB)
    std::snprintf(line, sizeof line, "changing %d", static_cast<int>(wParam));
  else if (message == KITM_ONCHANGE_ACTIVE_TAB)
    std::snprintf(line, sizeof line, "change %d", static_cast<int>(wParam));
  else if (message == KITM_ON_MOVE_TAB)
    std::snprintf(line, sizeof line, "move %d %d", static_cast<int>(wParam), static_cast<int>(lParam));
  else if (message == KITM_ON_RENAME_TAB)
    std::snprintf(line, sizeof line, "rename %d %s", static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
  else if (message == KITM_ON_HSCROLL)
    std::snprintf(line, sizeof line, "hscroll %d %d", LOWORD(wParam), HIWORD(wParam));
  else if (message == KITM_ON_GET_TAB_TOOLTIP)
    std::snprintf(line, sizeof line, "tooltip %d", reinterpret_cast<CKitTabTooltipRequest*>(lParam)->m_nTabIndex);
  return line;
}

LRESULT RecordingFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string line = Describe(message, wParam, lParam);
  if (!line.empty()) {
    heard.push_back(line);
    return message == KITM_ON_CHANGING_ACTIVE_TAB && veto ? 1 : 0;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

LRESULT RecordingParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string line = Describe(message, wParam, lParam);
  if (!line.empty()) {
    heard.push_back(line);
    if (message == KITM_ON_CHANGING_ACTIVE_TAB) return veto ? 1 : 0;
    if (message == KITM_ON_RENAME_TAB) return renameAnswer;
    // The text travels back inside the request that lParam points to; the return value stays 0.
    if (message == KITM_ON_GET_TAB_TOOLTIP) reinterpret_cast<CKitTabTooltipRequest*>(lParam)->m_strText = tooltip;
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void TabFixture::SetUp() {
  frame_ = new RecordingFrame;
  ASSERT_TRUE(frame_->Create(nullptr, "Tabs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480)));
  ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               CRect(0, 0, 600, 400), frame_, 1));
}

void TabFixture::TearDown() {
  DropTabs();
  if (parent_.GetSafeHwnd() != nullptr) parent_.DestroyWindow();
  if (frame_ != nullptr && frame_->GetSafeHwnd() != nullptr) frame_->DestroyWindow();  // deletes itself
  frame_ = nullptr;
  nv::test::RunUntilIdle();
}

CKitTabWnd& TabFixture::MakeTabs(int n, const std::vector<int>& hidden, int active, CKitBaseTabWnd::Style style,
                                 CKitBaseTabWnd::Location location, CSize size) {
  // Only one tab window exists at a time, so a reference from an earlier call dangles after this.
  DropTabs();
  tabs_ = new CKitTabWnd;
  // The ASSERT macros need a void function, so a failure here is noted and the code runs on.
  EXPECT_TRUE(tabs_->Create(style, CRect(CPoint(0, 0), size), &parent_, 10, location));
  for (int i = 0; i < n; ++i) {
    CString label;
    label.Format("Tab %d", i);
    tabs_->AddTab(Page(100 + i), label);
  }
  for (int i : hidden) tabs_->ShowTab(i, FALSE);
  if (active >= 0) tabs_->SetActiveTab(active);
  parent_.heard.clear();
  frame_->heard.clear();
  return *tabs_;
}

// The fixture owns the page and deletes it in DropTabs; callers must not.
CWnd* TabFixture::Page(UINT id) {
  auto* page = new CWnd;
  EXPECT_TRUE(page->CreateEx(0, AfxRegisterWndClass(0), "page", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                             tabs_ != nullptr ? static_cast<CWnd*>(tabs_) : &parent_, id));
  pages_.push_back(page);
  return page;
}

void TabFixture::DropTabs() {
  if (tabs_ != nullptr) {
    if (tabs_->GetSafeHwnd() != nullptr) tabs_->DestroyWindow();
    delete tabs_;
    tabs_ = nullptr;
  }
  for (CWnd* page : pages_) {
    // Destroying the tab window also destroys its child windows, so a page may have no handle left
    // while its object still needs deleting.
    if (page->GetSafeHwnd() != nullptr) page->DestroyWindow();
    delete page;
  }
  pages_.clear();
  for (CWnd* bar : bars_) delete bar;
  bars_.clear();
}

std::vector<BYTE> SavedState(const char* name) {
  // Binary mode keeps CR LF pairs and Ctrl+Z bytes as stored.
  std::ifstream in(std::string(NV_TABS_TEST_DATA) + "/savedstate/" + name, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace tabkit
