// The keyboard reaches a framework frame's menu bar through the frame's own
// message pre-processing, as the application's loop delivers it: Alt with a
// title's letter opens that menu, Alt alone or F10 puts the bar in charge of
// the arrow keys. The same for the SDI and the MDI frame.
#include <gtest/gtest.h>

#include <win/displaytest.h>
#include <win/testing.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kitframewnd.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"

namespace {

enum class Kind { Sdi, Mdi };

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  return info.param == Kind::Sdi ? "Sdi" : "Mdi";
}

class FrameKeys : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    NvClockSetManual(TRUE);
    CKitToolBar::SetCustomizeMode(FALSE);
    CFrameWnd* frame = GetParam() == Kind::Sdi ? static_cast<CFrameWnd*>(new CKitFrameWnd)
                                               : static_cast<CFrameWnd*>(new CKitMDIFrameWnd);
    ASSERT_TRUE(frame->Create(nullptr, "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    frameHwnd_ = frame->GetSafeHwnd();
    // The frame's own menu, which the menu bar takes over as it is made.
    menu_ = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, 0x7201, "&Open");
    ::AppendMenu(file, MF_STRING, 0x7202, "&Save");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenu(edit, MF_STRING, 0x7211, "&Copy");
    ::AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenu(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    ::SetMenu(frameHwnd_, menu_);
    menuBar_ = std::make_unique<CKitMenuBar>();
    ASSERT_TRUE(menuBar_->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE806));
    menuBar_->SetWindowPos(nullptr, 0, 0, 560, 28, SWP_NOZORDER | SWP_NOACTIVATE);
    menuBar_->AdjustLayout();
    ASSERT_EQ(menuBar_->GetCount(), 2);
    frame->SetForegroundWindow();
    frame->SetFocus();
    Pump();
  }
  void TearDown() override {
    Pump();
    if (::IsWindow(frameHwnd_)) ::DestroyWindow(frameHwnd_);
    menuBar_.reset();
    ::DestroyMenu(menu_);
    Pump();
    NvClockSetManual(FALSE);
  }
  // The application's loop: every window from the message's up to the frame
  // sees it first.
  void Pump() {
    MSG msg;
    for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (msg.message == WM_QUIT) break;
      if (::IsWindow(frameHwnd_) && CWnd::WalkPreTranslateTree(frameHwnd_, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    NvUserFlushSurfaces();
  }
  // The title whose menu is open; -1 for none.
  int OpenTitle() {
    for (int i = 0; i < menuBar_->GetCount(); ++i) {
      auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, menuBar_->GetButton(i));
      CKitPopupMenu* popup = button ? button->GetPopupMenu() : nullptr;
      if (popup && ::IsWindowVisible(popup->GetSafeHwnd())) return i;
    }
    return -1;
  }

  HWND frameHwnd_ = nullptr;
  HMENU menu_ = nullptr;
  std::unique_ptr<CKitMenuBar> menuBar_;
};

void AltWith(UINT key) {
  nv::test::KeyDown(VK_MENU);
  nv::test::Key(key);
  nv::test::KeyUp(VK_MENU);
}

TEST_P(FrameKeys, AltLetterAltAloneAndF10ReachTheMenuBar) {
  struct Case {
    const char* what;
    std::function<void()> keys;
    int open;  // the title whose menu is open afterwards
  } cases[] = {
      {"Alt+F", [] { AltWith('F'); }, 0},
      {"Alt+E", [] { AltWith('E'); }, 1},
      {"Alt with a letter no title has", [] { AltWith('Q'); }, -1},
      {"Alt alone, then Right and Down",
       [] {
         nv::test::Key(VK_MENU);
         nv::test::Key(VK_RIGHT);
         nv::test::Key(VK_DOWN);
       },
       1},
      {"F10, then Down",
       [] {
         nv::test::Key(VK_F10);
         nv::test::Key(VK_DOWN);
       },
       0},
  };
  for (const Case& c : cases) {
    c.keys();
    Pump();
    EXPECT_EQ(OpenTitle(), c.open) << c.what;
    // The menu closes; the frame has the keys again.
    if (CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu()) popup->SendMessage(WM_CLOSE);
    Pump();
    ::SetFocus(frameHwnd_);
    Pump();
    ASSERT_EQ(OpenTitle(), -1) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameKeys, ::testing::Values(Kind::Sdi, Kind::Mdi), KindName);

}  // namespace
