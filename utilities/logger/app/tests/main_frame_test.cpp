// The main frame on the headless display: the port panes as a table (an
// inactive port skipped; twenty-five active ports leave the message pane
// alone), the views menu texts, the alarm beep on the manual clock, Clear
// Critical Alarm's enabling, the three status texts and Stay On Top.
#include <gtest/gtest.h>

#include <win/dialogscript.h>
#include <win/dialogtest.h>
#include <win/displaytest.h>
#include <win/testing.h>
#include <mfc/threadtips.h>

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "logger/AddInPort.h"
#include "logger/ListDialogs.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerIds.h"
#include "logger/MainFrame.h"
#include "logger/SaveAndClear.h"
#include "logger/Workspace.h"
#include "RecordingCmdUI.h"
#include "logger_test_support.h"

namespace {

class MainFrameTest : public ::testing::Test, public LgrFixture {
 protected:
  void SetUp() override {
    NvRegisterControlClasses();
    CMainFrame::SetContext({&store, &app, &schemes, &saveAndClear, &profile});
    frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
  }
  void TearDown() override {
    if (frame) frame->DestroyWindow();  // the frame deletes itself
    CWnd::DeleteTempMap();
  }
  void Ports(const std::vector<bool>& active) {
    app.DeleteAllPorts();
    for (size_t i = 0; i < active.size(); ++i) {
      auto* p = new CAddInPort;
      p->m_classText = "Port" + std::to_string(i);
      p->m_displayName = "P" + std::to_string(i);
      p->m_active = active[i];
      app.AppendPort(p);
    }
  }
  // The ids of panes 20 down to 0.
  std::vector<UINT> PaneIds() {
    std::vector<UINT> ids;
    for (int i = 20; i >= 0; --i) ids.push_back(frame->m_wndStatusBar.GetItemID(i));
    return ids;
  }
  RecordingCmdUI Update(UINT id, void (CMainFrame::*handler)(CCmdUI*)) {
    RecordingCmdUI ui(id);
    (frame->*handler)(&ui);
    return ui;
  }

  CLoggerAppCore app;
  CSaveAndClear saveAndClear;
  CMainFrame* frame = nullptr;
};

// Timers run on the manual clock while one of these lives.
struct ManualClock {
  ManualClock() { NvClockSetManual(TRUE); }
  ~ManualClock() { NvClockSetManual(FALSE); }
};

// Calls the frame's protected update handlers.
struct FrameAccess : CMainFrame {
  using CMainFrame::OnUpdateClearCriticalAlarm;
  using CMainFrame::OnUpdatePaneAutoSave;
  using CMainFrame::OnUpdatePaneView;
  using CMainFrame::OnUpdateStayOnTop;
};

TEST_F(MainFrameTest, PortPanes) {
  struct Case {
    const char* name;
    std::vector<bool> active;
    std::vector<UINT> ids;  // panes 20, 19, ... 0
  };
  std::vector<UINT> none(20, 0);
  none.push_back(ID_SEPARATOR);
  std::vector<UINT> twoOfThree = none;
  twoOfThree[0] = 3000;
  twoOfThree[1] = 3002;
  std::vector<UINT> twenty;
  for (UINT i = 0; i < 20; ++i) twenty.push_back(3000 + i);
  twenty.push_back(ID_SEPARATOR);
  const Case cases[] = {
      {"no ports", {}, none},
      {"the second inactive", {true, false, true}, twoOfThree},
      {"twenty-five active: the message pane stays", std::vector<bool>(25, true), twenty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ports(c.active);
    frame->SendMessage(CLoggerAppCore::WM_LOGGER_PORTS_CHANGED, 0, 0);
    EXPECT_EQ(PaneIds(), c.ids);
  }
  Ports({true, false, true});
  frame->RebuildPortPanes();
  CString text;
  frame->m_wndStatusBar.GetPaneText(19, text);
  EXPECT_EQ(std::string(text), "P2 1");
}

TEST(MainFrameViews, MenuTexts) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("V" + std::to_string(i));
  std::vector<std::string> texts = CMainFrame::ViewsMenuTexts(names);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "V0\tCtrl+1");
  EXPECT_EQ(texts[8], "V8\tCtrl+9");
  EXPECT_EQ(texts[9], "V9\tCtrl+0");
  EXPECT_EQ(texts[10], "V10");
  EXPECT_EQ(texts[11], "V11");
}

TEST_F(MainFrameTest, AlarmBeepsWhilePendingAndSwitchedOn) {
  frame->DestroyWindow();
  nv::test::SoundRecorder sounds;
  NvClockSetManual(TRUE);
  frame = new CMainFrame;  // its timer runs on the manual clock
  ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
  nv::test::RunFor(900);
  EXPECT_EQ(sounds.Sounds().size(), 0u);  // nothing pending
  store.m_criticalAlarmPending = true;
  nv::test::RunFor(900);
  EXPECT_EQ(sounds.Sounds().size(), 3u);
  frame->SendMessage(WM_COMMAND, ID_USE_CRITICAL_ALARM, 0);  // off: silence
  EXPECT_EQ(profile.GetProfileIntEx("General", "UseCriticalAlarm", -1, nullptr), 0);
  nv::test::RunFor(900);
  EXPECT_EQ(sounds.Sounds().size(), 3u);
  frame->SendMessage(WM_COMMAND, ID_USE_CRITICAL_ALARM, 0);  // on again: beeps at the next tick
  nv::test::RunFor(300);
  EXPECT_EQ(sounds.Sounds().size(), 4u);
  auto clear = Update(ID_CLEAR_CRITICAL_ALARM, &FrameAccess::OnUpdateClearCriticalAlarm);
  EXPECT_TRUE(clear.enabled);
  frame->SendMessage(WM_COMMAND, ID_CLEAR_CRITICAL_ALARM, 0);
  EXPECT_FALSE(Update(ID_CLEAR_CRITICAL_ALARM, &FrameAccess::OnUpdateClearCriticalAlarm).enabled);
  nv::test::RunFor(900);
  EXPECT_EQ(sounds.Sounds().size(), 4u);
  frame->DestroyWindow();
  frame = nullptr;
  NvClockSetManual(FALSE);
}

// A Log To File write that fails on the intake thread (here: the file may
// grow no more, as on a full disk) stops the logging there; the frame tells
// the user once, at its next tick.
TEST_F(MainFrameTest, ALogToFileWriteThatFailedIsToldOnce) {
  frame->DestroyWindow();
  frame = nullptr;
  ManualClock manualClock;
  CMainFrame::SetContext({&store, &app, &schemes, &saveAndClear, &profile, &logToFile});
  frame = new CMainFrame;  // its timer runs on the manual clock
  ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
  TempFolder tmp;
  const std::string path = tmp / "full.lgr";
  Add(1, "saved");
  ASSERT_EQ(doc.Save(path), 1);
  ASSERT_TRUE(logToFile.Open(path));
  nv::test::ScriptedMessageBoxes boxes;
  nv::test::RunFor(600);
  EXPECT_EQ(boxes.Count(), 0u);
  {
    // The file may not grow while the event is added: the write fails as on a
    // full disk. The limit and the signal are put back however this ends.
    struct NoGrowth {
      rlimit before{};
      void (*signal)(int) = SIG_DFL;
      bool set = false;
      explicit NoGrowth(rlim_t size) {
        if (getrlimit(RLIMIT_FSIZE, &before) != 0) return;
        signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = size;
        set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
      }
      ~NoGrowth() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, signal);
      }
    } noGrowth(static_cast<rlim_t>(ReadAll(path).size()));
    ASSERT_TRUE(noGrowth.set);
    Add(1, "lost");
  }
  EXPECT_FALSE(logToFile.IsOn());
  nv::test::RunFor(300);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Log To File is off"), std::string::npos) << boxes.Boxes()[0].text;
  EXPECT_EQ(boxes.Boxes()[0].text.rfind(path + "\n", 0), 0u) << boxes.Boxes()[0].text;
  EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  nv::test::RunFor(900);
  EXPECT_EQ(boxes.Count(), 1u);
  frame->DestroyWindow();
  frame = nullptr;
}

TEST_F(MainFrameTest, StatusTextsAndStayOnTop) {
  EXPECT_EQ(Update(ID_PANE_AUTO_SAVE, &FrameAccess::OnUpdatePaneAutoSave).text, "Auto Save ----");
  saveAndClear.m_active = true;
  saveAndClear.m_fileCounter = 7;
  EXPECT_EQ(Update(ID_PANE_AUTO_SAVE, &FrameAccess::OnUpdatePaneAutoSave).text, "Auto Save #0007");
  EXPECT_EQ(Update(ID_PANE_VIEW, &FrameAccess::OnUpdatePaneView).text, "View: <None>");
  schemes.m_current.m_name = "Radio";
  EXPECT_EQ(Update(ID_PANE_VIEW, &FrameAccess::OnUpdatePaneView).text, "View: Radio");

  EXPECT_EQ(Update(ID_VIEW_STAY_ON_TOP, &FrameAccess::OnUpdateStayOnTop).checked, 0);
  frame->SendMessage(WM_COMMAND, ID_VIEW_STAY_ON_TOP, 0);
  EXPECT_NE(frame->GetExStyle() & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(Update(ID_VIEW_STAY_ON_TOP, &FrameAccess::OnUpdateStayOnTop).checked, 1);
  frame->SendMessage(WM_COMMAND, ID_VIEW_STAY_ON_TOP, 0);
  EXPECT_EQ(frame->GetExStyle() & WS_EX_TOPMOST, 0u);
}

// The frame's pane messages as they arrive.
class RecordingFrame : public CMainFrame {
 public:
  std::vector<std::string> seen;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= CLoggerStatusBar::kDoubleClick && message <= CLoggerStatusBar::kRightPress)
      seen.push_back(std::to_string(message) + ":" + std::to_string(wParam));
    return CMainFrame::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MainFrameTest, StatusBarClicksReachTheFrame) {
  frame->DestroyWindow();
  auto* recording = new RecordingFrame;
  frame = recording;
  ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 600)));
  int setups = 0;
  app.m_setupPort = [&](CAddInPort&) { return ++setups == 1; };
  Ports({true, true, true});
  frame->RebuildPortPanes();
  CLoggerStatusBar& bar = frame->m_wndStatusBar;
  auto centre = [&](int pane) {
    CRect r;
    bar.GetItemRect(pane, &r);
    return MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
  };
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(22));    // the view pane
  bar.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, centre(23));    // the counts
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre(18));  // port 2
  bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre(21));  // save-and-clear: nothing to set up
  CRect last;
  bar.GetItemRect(23, &last);
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(last.right + 5, last.CenterPoint().y));  // outside
  EXPECT_EQ(recording->seen, (std::vector<std::string>{"3651:107", "3652:105", "3650:3002", "3650:108"}));
  EXPECT_EQ(setups, 1);  // the port's setup ran once
  app.m_setupPort = nullptr;
}

TEST_F(MainFrameTest, AboutShowsTheBuild) {
  std::string build;
  nv::test::DialogScript script([&](HWND h) {
    char text[64] = "";
    ::GetDlgItemText(h, IDC_ABOUT_BUILD, text, sizeof text);
    build = text;
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
  }, nv::test::DialogMatch::Template(IDD_ABOUTBOX));
  CAboutDlg about;
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_EQ(build, "Build 243");
}

TEST(Workspace, PlacementTexts) {
  int show = 0;
  RECT r{};
  ASSERT_TRUE(ParsePlacement("1,100,50,500,850", show, r));
  EXPECT_EQ(show, 1);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 850);
  EXPECT_EQ(r.bottom, 500);
  for (const char* bad : {"", "1,2,3,4", "1,2,3,4,5,6", "a,1,2,3,4", "1,2,3,4,5x", "1,2,3,4,2147483648",
                          "1,-2147483649,3,4,5", "1, 2,3,4,5", "1,2,3,4,99999999999999999999"})
    EXPECT_FALSE(ParsePlacement(bad, show, r)) << bad;
  ASSERT_TRUE(ParsePlacement("1,2147483647,-2147483648,-2147483648,2147483647", show, r));
  EXPECT_EQ(r.left, INT_MIN);
  EXPECT_EQ(r.right, INT_MAX);
  WINDOWPLACEMENT p{};
  p.showCmd = 3;
  p.rcNormalPosition = {50, 100, 850, 500};
  EXPECT_EQ(FormatPlacement(p), "3,100,50,500,850");
}

// A damaged value can hold any five numbers: one that no window can have
// (sides that overflow or are not positive, corners beyond a window's reach,
// an unknown show command) leaves the default placement whole.
TEST(Workspace, ADamagedPlacementLeavesTheDefault) {
  TestProfileStore store;
  CLoggerProfile profile{&store};
  for (const char* damaged :
       {"1,2147483647,-2147483648,-2147483648,2147483647", "1,-2147483648,-2147483648,2147483647,2147483647",
        "1,100,50,100,850", "1,100,850,500,50", "1,-40000,0,100,100", "1,0,0,40000,100", "12,100,50,500,850",
        "-1,100,50,500,850"}) {
    SCOPED_TRACE(damaged);
    profile.WriteProfileStringEx("Workspace", "MainFrame", damaged, nullptr);
    CREATESTRUCT cs{};
    cs.x = 7;
    cs.y = 8;
    cs.cx = 300;
    cs.cy = 200;
    int show = -1;
    RestoreWindowPlacement(profile, cs, &show);
    EXPECT_EQ(show, -1);
    EXPECT_EQ(CRect(cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy), CRect(7, 8, 307, 208));
  }
}

TEST_F(MainFrameTest, PlacementRestoredAndKeptWhenTheCloseIsCancelled) {
  frame->DestroyWindow();
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  profile.WriteProfileStringEx("Workspace", "MainFrame", "1,100,50,500,850", nullptr);
  frame = new CMainFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
  CRect r;
  frame->GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 800);
  EXPECT_EQ(r.Height(), 400);
  EXPECT_EQ(r.TopLeft(), CPoint(50 + work.left, 100 + work.top));
  EXPECT_EQ(frame->m_restoredShow, 1);
  frame->DestroyWindow();

  // A place no screen shows any more: the size stays, the position is the default.
  profile.WriteProfileStringEx("Workspace", "MainFrame", "1,9000,9000,9300,9400", nullptr);
  frame = new CMainFrame;
  ASSERT_TRUE(frame->Create(nullptr, "Logger", WS_OVERLAPPEDWINDOW, CRect(10, 20, 300, 200)));
  frame->GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 400);
  EXPECT_EQ(r.Height(), 300);
  EXPECT_NE(r.left, 9000 + work.left);

  // Cancelling the save prompt keeps the window; the placement is written already.
  frame->SetWindowPos(nullptr, 40, 60, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
  profile.WriteProfileStringEx("Workspace", "MainFrame", "", nullptr);
  frame->m_saveModified = [] { return false; };
  frame->SendMessage(WM_CLOSE);
  ASSERT_TRUE(::IsWindow(frame->GetSafeHwnd()));
  std::string stored = profile.GetProfileStringEx("Workspace", "MainFrame", "", nullptr);
  int show = 0;
  RECT saved{};
  ASSERT_TRUE(ParsePlacement(stored, show, saved)) << stored;
  EXPECT_EQ(saved.right - saved.left, 500);
  // Saying yes closes it.
  frame->m_saveModified = [] { return true; };
  HWND hwnd = frame->GetSafeHwnd();
  frame->SendMessage(WM_CLOSE);
  EXPECT_FALSE(::IsWindow(hwnd));
  frame = nullptr;
}

TEST_F(MainFrameTest, MenusGoThroughTheMenuManager) {
  EXPECT_EQ(frame->m_menus.Images().GetImageCount(), 13 + 10 + 6);
  EXPECT_EQ(frame->m_menus.ImageOf(32772), 13);  // Level 1, from the level toolbar
  frame->SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_EQ(frame->m_menus.Images().GetImageCount(), 13 + 10 + 6);  // rebuilt

  HMENU popup = ::CreatePopupMenu();
  ::AppendMenu(popup, MF_STRING, ID_VIEW_STAY_ON_TOP, "Stay &On Top");
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_STATE;
  ::GetMenuItemInfo(popup, 0, TRUE, &mii);
  EXPECT_NE(mii.fType & MFT_OWNERDRAW, 0u);
  EXPECT_EQ(mii.fState & MFS_CHECKED, 0u);  // the frame's update ran first
  EXPECT_EQ(frame->SendMessage(WM_MENUCHAR, MAKEWPARAM('o', MF_POPUP), reinterpret_cast<LPARAM>(popup)),
            MAKELRESULT(0, 2));
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  ::GetMenuItemInfo(popup, 0, TRUE, &mii);
  EXPECT_EQ(mii.fType & MFT_OWNERDRAW, 0u);
  ::DestroyMenu(popup);
}

// Every button of both toolbars has a tip, and every command of the main menu
// names itself in the status bar while its item is highlighted.
TEST_F(MainFrameTest, EveryButtonHasATipAndEveryMenuCommandAPrompt) {
  for (CToolBar* bar : {&frame->m_wndToolBar, &frame->m_wndLevelBar}) {
    ASSERT_GT(bar->GetCount(), 0);
    for (int i = 0; i < bar->GetCount(); ++i) {
      UINT id = 0, style = 0;
      int image = 0;
      bar->GetButtonInfo(i, id, style, image);
      if (style & TBBS_SEPARATOR) continue;
      SCOPED_TRACE(id);
      CRect rect;
      bar->GetItemRect(i, &rect);
      NV_TOOLHIT hit{};
      EXPECT_EQ(bar->OnToolHitTest(rect.CenterPoint(), &hit), static_cast<INT_PTR>(id));
      ASSERT_NE(hit.lpszText, nullptr);
      EXPECT_STRNE(hit.lpszText, "");
      std::free(hit.lpszText);
    }
  }
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
  ASSERT_NE(menu, nullptr);
  int commands = 0;
  std::function<void(HMENU)> walk = [&](HMENU popup) {
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
      if (HMENU sub = ::GetSubMenu(popup, i)) {
        walk(sub);
        continue;
      }
      const UINT id = ::GetMenuItemID(popup, i);
      if (id == 0 || id == 0xE110) continue;  // separators; the recent files name themselves
      char name[128] = "";
      ::GetMenuString(popup, static_cast<UINT>(i), name, sizeof name, MF_BYPOSITION);
      SCOPED_TRACE(name);
      frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, MF_HILITE), reinterpret_cast<LPARAM>(popup));
      EXPECT_STRNE(frame->m_wndStatusBar.GetPaneText(0), "");
      ++commands;
    }
  };
  walk(menu);
  EXPECT_GT(commands, 40);
  frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  ::DestroyMenu(menu);
}

// The mouse resting on a button shows the button's tip: the message loop
// hands the bar the mouse's messages before the bar handles them.
TEST_F(MainFrameTest, ATipShowsWhileTheMouseRestsOnAButton) {
  ManualClock manualClock;  // the tip's delay runs on it
  frame->ShowWindow(SW_SHOW);
  nv::test::RunUntilIdle();
  CToolBar& bar = frame->m_wndToolBar;
  const int copy = bar.CommandToIndex(ID_EDIT_COPY);
  ASSERT_GE(copy, 0);
  CRect rect;
  bar.GetItemRect(copy, &rect);
  const CPoint at = rect.CenterPoint();
  CPoint screen = at;
  bar.ClientToScreen(&screen);
  nv::test::MouseMove(screen.x, screen.y);
  MSG move{bar.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y), 0, {screen.x, screen.y}};
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(frame->GetSafeHwnd(), &move));
  HWND tip = NvGetThreadToolTip();
  ASSERT_NE(tip, nullptr);
  nv::test::RunFor(1000, 10);
  EXPECT_TRUE(::IsWindowVisible(tip));
  char text[128] = "";
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = bar.GetSafeHwnd();
  ti.uId = ID_EDIT_COPY;
  ti.lpszText = text;
  ::SendMessage(tip, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ(text, "Copy");
}

// With no saved layout the main toolbar docks at the top and the level
// toolbar down the left side, where each was made to go.
TEST_F(MainFrameTest, EachToolbarDocksOnItsOwnSide) {
  EXPECT_EQ(frame->m_wndToolBar.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(frame->m_wndLevelBar.GetParent()->GetDlgCtrlID(), AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(frame->m_wndLevelBar.IsHorz());
}

TEST(StartUp, AMissingClientLibraryIsReported) {
  nv::test::ScriptedMessageBoxes boxes({IDOK});
  EXPECT_FALSE(CheckClientLibrary("NoSuchLoggerClient.DLL"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Warning: The DLL <NoSuchLoggerClient.DLL> doesn't exists.\nIt should be installed into \\System folder.");
}

}  // namespace
