// A framework frame with a menu bar on a private X server: Alt with a
// title's letter opens its menu, Down moves to the next command and Enter
// chooses it; the frame receives the command. Every wait is bounded by a
// generous real-time limit.
#include <gtest/gtest.h>
#include <win/xservertest.h>

#include <cstdlib>

#include <functional>
#include <memory>
#include <vector>

#include "kitframewnd.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitvisualmanager.h"
#include "kittesting.h"

// Brings in the X headers, which come after the framework's.
#include "guitestkit.h"

// The X headers come last: their macros would rename names of the above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <win/xwindowtest.h>
#ifdef NV_HAVE_XTEST
#include <win/xinputtest.h>
#endif

namespace {

using guitest::g_dpy;
using guitest::g_server;
using guitest::PumpUntil;

// The frame records the commands that reach it; its keys reach the menu
// bar through the frame's own pre-processing.
class Frame : public CKitFrameWnd {
 public:
  std::vector<UINT> commands;

 protected:
  afx_msg void OnCommandRange(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Frame, CKitFrameWnd)
  ON_COMMAND_RANGE(100, 199, OnCommandRange)
END_MESSAGE_MAP()

// One key pressed and released, with Alt held when asked.
void PressKey(KeySym key, bool alt = false) {
#ifdef NV_HAVE_XTEST
  nv::test::XKey(g_dpy, key, alt ? XK_Alt_L : 0);
#else
  (void)key;
  (void)alt;
#endif
}

TEST(MenuGui, AltLetterDownEnterChoosesACommand) {
  if (!g_server->Ok() || !g_dpy) GTEST_SKIP() << (g_server->Ok() ? "cannot connect to Xvfb" : g_server->Why());
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "keys need the XTEST extension (libxtst-dev)";
#endif
  auto* frame = new Frame;
  ASSERT_TRUE(frame->Create(nullptr, "Menu gui", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 480, 260)));
  HMENU menu = ::CreateMenu();
  HMENU file = ::CreatePopupMenu();
  ::AppendMenu(file, MF_STRING, 100, "&Open");
  ::AppendMenu(file, MF_STRING, 101, "&Save");
  ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  ::AppendMenu(menu, MF_STRING, 120, "&Help");
  ::SetMenu(frame->GetSafeHwnd(), menu);
  frame->EnableDocking(CBRS_ALIGN_ANY);
  CKitMenuBar bar;
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  ASSERT_EQ(frame->GetMenuBar(), &bar);
  frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
  frame->RecalcLayout();
  bar.AdjustLayout();
  const HWND top = frame->GetSafeHwnd();
  ASSERT_TRUE(PumpUntil(top, [&] { return ::IsWindowVisible(bar.GetSafeHwnd()) != FALSE; }));
  ASSERT_EQ(bar.GetCount(), 2);
  // The keyboard goes to the frame's X window once the server shows it.
  ::Window xframe = 0;
  ASSERT_TRUE(PumpUntil(top, [&] { return (xframe = nv::test::XTopLevelNamed(g_dpy, "Menu gui", true)) != 0; }));
  XSetInputFocus(g_dpy, xframe, RevertToParent, CurrentTime);
  XSync(g_dpy, False);
  frame->SetForegroundWindow();
  frame->SetFocus();
  ASSERT_TRUE(PumpUntil(top, [&] { return ::GetFocus() == top; }));

  // Alt+F opens File with its first item selected.
  PressKey(XK_f, true);
  auto* fileButton = static_cast<CKitToolbarMenuButton*>(bar.GetButton(0));
  ASSERT_TRUE(PumpUntil(top, [&] {
    CKitPopupMenu* popup = fileButton->GetPopupMenu();
    return popup && ::IsWindowVisible(popup->GetSafeHwnd()) && popup->GetMenuBar()->m_iHotButton == 0;
  }));
  // Down moves to Save, Enter chooses it and the menu closes.
  PressKey(XK_Down);
  EXPECT_TRUE(PumpUntil(top, [&] {
    CKitPopupMenu* popup = fileButton->GetPopupMenu();
    return popup && popup->GetMenuBar()->m_iHotButton == 1;
  }));
  PressKey(XK_Return);
  EXPECT_TRUE(PumpUntil(top, [&] { return !frame->commands.empty(); }));
  EXPECT_EQ(frame->commands, std::vector<UINT>{101});
  EXPECT_EQ(fileButton->GetPopupMenu(), nullptr);

  bar.DestroyWindow();
  frame->DestroyWindow();
  ::DestroyMenu(menu);
}

// The popup a title of the bar shows, when it is open and on the screen.
CKitPopupMenu* OpenPopup(CKitMenuBar& bar, int index) {
  auto* button = DYNAMIC_DOWNCAST(CKitToolbarMenuButton, bar.GetButton(index));
  CKitPopupMenu* popup = button ? button->GetPopupMenu() : nullptr;
  return popup && ::IsWindowVisible(popup->GetSafeHwnd()) ? popup : nullptr;
}

TEST(MenuGui, WithAMenuOpenThePointerOnAnotherTitleOpensThatMenuInEveryLook) {
  if (!g_server->Ok() || !g_dpy) GTEST_SKIP() << (g_server->Ok() ? "cannot connect to Xvfb" : g_server->Why());
#ifndef NV_HAVE_XTEST
  GTEST_SKIP() << "the pointer needs the XTEST extension (libxtst-dev)";
#else
  for (const char* name : {"CKitVisualManager", "CKitVisualManagerXP", "CKitVisualManager2003"}) {
    SCOPED_TRACE(name);
    kit::LookScope look(name);
    ASSERT_TRUE(look.Ok());
    auto* frame = new Frame;
    ASSERT_TRUE(frame->Create(nullptr, "Menu follows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(60, 60, 520, 300)));
    HMENU menu = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, 100, "&Open");
    ::AppendMenu(file, MF_STRING, 101, "&Save");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenu(edit, MF_STRING, 110, "Cu&t");
    ::AppendMenu(edit, MF_STRING, 111, "&Copy");
    HMENU view = ::CreatePopupMenu();
    ::AppendMenu(view, MF_STRING, 130, "&Status Bar");
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    ::AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    ::AppendMenu(menu, MF_STRING, 120, "&Help");
    ::SetMenu(frame->GetSafeHwnd(), menu);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CKitMenuBar bar;
    ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    frame->RecalcLayout();
    bar.AdjustLayout();
    const HWND top = frame->GetSafeHwnd();
    ASSERT_TRUE(PumpUntil(top, [&] { return ::IsWindowVisible(bar.GetSafeHwnd()) != FALSE; }));
    ASSERT_EQ(bar.GetCount(), 4);
    // Clicks go where the server shows the frame.
    ASSERT_TRUE(PumpUntil(top, [&] { return nv::test::XTopLevelNamed(g_dpy, "Menu follows", true) != 0; }));
    auto centre = [&](int index) {
      CPoint p = bar.GetButton(index)->Rect().CenterPoint();
      bar.ClientToScreen(&p);
      return p;
    };

    // A click on File opens it.
    nv::test::XClick(g_dpy, centre(0).x, centre(0).y);
    ASSERT_TRUE(PumpUntil(top, [&] { return OpenPopup(bar, 0) != nullptr; }));
    // Along the bar the open menu follows the pointer: Edit, View, and back
    // over Edit to File. Each state is one the pointer leaves only when it
    // moves on, so the wait for it cannot pass early.
    int from = 0;
    for (int title : {1, 2, 0}) {
      SCOPED_TRACE(title);
      nv::test::XMoveInSteps(g_dpy, centre(from).x, centre(from).y, centre(title).x, centre(title).y, 4);
      ASSERT_TRUE(PumpUntil(top, [&] {
        for (int i = 0; i < bar.GetCount(); ++i)
          if ((OpenPopup(bar, i) != nullptr) != (i == title)) return false;
        return true;
      })) << "open: " << (bar.GetDroppedDownMenu() ? bar.ButtonToIndex(bar.GetDroppedDownMenu()) : -1);
      from = title;
    }

    // A click on the open title closes its menu. It lands away from the
    // first click: one soon after on the same spot is a double click, which
    // opens the menu again with all its commands.
    const int away = ::GetSystemMetrics(SM_CXDOUBLECLK) + 1;
    ASSERT_LT(away, bar.GetButton(0)->Rect().Width() / 2);
    nv::test::XClick(g_dpy, centre(0).x + away, centre(0).y);
    EXPECT_TRUE(PumpUntil(top, [&] { return OpenPopup(bar, 0) == nullptr && !bar.GetDroppedDownMenu(); }));
    bar.DestroyWindow();
    frame->DestroyWindow();
    ::DestroyMenu(menu);
  }
#endif
}

}  // namespace
