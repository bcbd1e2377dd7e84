// The docking demo: a framework frame in the 2003 look with a menu bar, a
// toolbar, six named panes, two fixed-size bars that the user drags to other
// sides, splits, floats and pins away, and a status bar with a progress pane.
// View > Customize... opens the customization sheet: commands dragged from
// it onto the toolbar stay there.
// The application is the workspace: the keyboard table and the window's
// place are kept with the layout, which is saved when the frame closes and
// restored at the next start.
//
//   uikit-dock-demo [--mode immediate|outline|smart] [--reset] [--print-layout] [--quit]
//                   [--events] [--screenshot FILE]
//
// --mode          how bars follow the mouse while dragged (default outline)
// --reset         start from the built-in layout, ignoring the saved one
// --print-layout  print each pane's state, side and rectangle when leaving
// --quit          close as soon as the frame shows (the layout is saved)
// --events        once the frame shows, and again after each mouse button
//                 comes up or Ctrl+E: "frame L T R B" (its client area on
//                 the screen), "dockarea L T R B" (where the panes may
//                 dock), "pane NAME X Y L T R B" (a point on each
//                 pane's caption, or on its floating frame's, and its
//                 rectangle), "pin NAME X Y" (a docked pane's pin button),
//                 "autohide NAME shown|hidden X Y" (a pinned-away pane and
//                 its button on the strip), "window L T R B" (the frame
//                 on the screen), "focus menubar|frame|none|other" (frame:
//                 the frame or a window in it but the menu bar), "button
//                 NAME X Y" (a toolbar button's centre), "status TEXT"
//                 (the message pane); while a popup menu is open "item
//                 TEXT X Y" for each of its commands; while the
//                 customization sheet is open "category NAME X Y" and
//                 "entry NAME X Y" for its Commands page's lists and "close
//                 X Y" for its Close button; then "ready". Each command
//                 that reaches the frame prints "command ID".
// --screenshot F  save the frame's image to F (PNG) when it closes
//
// Ctrl+Q closes the frame; with --events, Ctrl+E tells the places again.
#include <mfc.h>
#include <mfc/olecontainer.h>
#include <win/displaytest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kitdocking.h"
#include "kitdockmanager.h"
#include "kitframes.h"
#include "kittabs.h"
#include "kittoolbarcustomize.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitkeyboardmanager.h"
#include "kitstatusbar.h"
#include "kittoolbars.h"
#include "kitvisualmanager.h"
#include "kitworkspace.h"
#include "kitvisualmanager2003.h"

namespace {

constexpr char kProfile[] = "DockDemo";
constexpr UINT kProgressPane = 0x7F00;
constexpr UINT kCustomize = 0x8100;
constexpr UINT kEditCut = 0x8110, kEditCopy = 0x8111, kEditPaste = 0x8112;

struct PaneSpec {
  const char* name;
  UINT id;
  DWORD side;
  CSize size;
};

// The built-in layout: two panes split on the left, one on the right, two
// split along the bottom and one more beside the right one.
const PaneSpec kPanes[] = {
    {"Project", 1001, CBRS_ALIGN_LEFT, CSize(220, 300)},   {"Properties", 1002, CBRS_ALIGN_LEFT, CSize(220, 200)},
    {"Output", 1003, CBRS_ALIGN_BOTTOM, CSize(400, 150)},  {"Find", 1004, CBRS_ALIGN_BOTTOM, CSize(300, 150)},
    {"Call Stack", 1005, CBRS_ALIGN_RIGHT, CSize(200, 300)}, {"Watch", 1006, CBRS_ALIGN_RIGHT, CSize(200, 200)},
};

// A bar of one fixed size, like a small toolbar.
class FixedBar : public CKitControlBar {
 public:
  explicit FixedBar(CSize size) : m_size(size) {}
  CSize CalcFixedLayout(BOOL, BOOL bHorz) override { return bHorz ? m_size : CSize(m_size.cy, m_size.cx); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) {
      CPaintDC dc(this);
      CRect client;
      GetClientRect(client);
      CKitVisualManager::GetInstance()->OnFillBarBackground(&dc, this, client, client);
      CString text;
      GetWindowText(text);
      dc.SetBkMode(TRANSPARENT);
      dc.DrawText(text, client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      return 0;
    }
    return CKitControlBar::WindowProc(message, wParam, lParam);
  }

 private:
  CSize m_size;
};

class DemoFrame : public CKitFrameWnd {
 public:
  BOOL m_bReset = FALSE;
  BOOL m_bPrint = FALSE;
  const char* m_pszScreenshot = nullptr;
  std::vector<std::unique_ptr<CKitDockingControlBar>> m_panes;
  std::vector<std::unique_ptr<FixedBar>> m_bars;
  CKitMenuBar m_menuBar;
  CKitToolBar m_toolbar;
  CKitStatusBar m_status;

  BOOL Build() {
    if (!Create(nullptr, "Docking demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 1240, 840))) return FALSE;
    // The frame's menu, which the menu bar takes over.
    HMENU menu = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O");
    ::AppendMenu(file, MF_STRING, ID_FILE_SAVE, "&Save");
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenu(edit, MF_STRING, kEditCut, "Cu&t");
    ::AppendMenu(edit, MF_STRING, kEditCopy, "&Copy");
    ::AppendMenu(edit, MF_STRING, kEditPaste, "&Paste");
    // Not "&Edit": the tests' Ctrl+E reaches a focused menu bar as its letter.
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "E&dit");
    HMENU view = ::CreatePopupMenu();
    ::AppendMenu(view, MF_STRING, kCustomize, "&Customize...");
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    ::SetMenu(GetSafeHwnd(), menu);
    if (!m_menuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE, 0xE806))
      return FALSE;
    GetFrameImpl()->SetMenuBar(&m_menuBar);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}};
    m_hAccelTable = ::CreateAcceleratorTable(keys, 1);
    CKitDockManager& manager = *GetDockManager();
    manager.EnableDocking(CBRS_ALIGN_ANY);
    manager.EnableAutoHideBars(CBRS_ALIGN_ANY);
    if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, AFX_IDW_TOOLBAR)) return FALSE;
    m_toolbar.SetOwner(this);
    const UINT commands[] = {ID_FILE_OPEN, ID_FILE_SAVE};
    const char* labels[] = {"Open", "Save"};
    for (int i = 0; i < 2; ++i) {
      m_toolbar.AddButton(new CKitToolbarButton(commands[i], -1, labels[i]));
      m_toolbar.SetButtonTextImageMode(i, TRUE, FALSE);
    }
    m_toolbar.SetWindowText("Standard");
    // The toolbar keeps the buttons the user gave it.
    if (!m_bReset) m_toolbar.LoadState(kProfile);
    DockControlBar(&m_toolbar, AFX_IDW_DOCKBAR_TOP);
    if (!m_status.Create(this)) return FALSE;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, kProgressPane};
    m_status.SetIndicators(indicators, 3);
    m_status.EnablePaneProgressBar(2, 100, TRUE);
    m_status.SetPaneProgress(2, 60);
    const char* barNames[] = {"Standard", "Build"};
    for (int i = 0; i < 2; ++i) {
      auto bar = std::make_unique<FixedBar>(CSize(180 + 60 * i, 26));
      if (!bar->Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), this, 900 + i))
        return FALSE;
      bar->SetWindowText(barNames[i]);
      bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
      DockControlBar(bar.get(), AFX_IDW_DOCKBAR_TOP);
      m_bars.push_back(std::move(bar));
    }
    for (const PaneSpec& spec : kPanes) {
      auto pane = std::make_unique<CKitDockingControlBar>();
      if (!pane->CreateEx(0, spec.name, this, CRect(CPoint(0, 0), spec.size), TRUE, spec.id,
                          WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL))
        return FALSE;
      pane->SetEnabledAlignment(CBRS_ALIGN_ANY);
      m_panes.push_back(std::move(pane));
    }
    // The first pane of each side docks at the side, the next beside it.
    CKitDockingControlBar* first[3] = {};
    for (size_t i = 0; i < m_panes.size(); ++i) {
      const int side = kPanes[i].side == CBRS_ALIGN_LEFT ? 0 : kPanes[i].side == CBRS_ALIGN_BOTTOM ? 1 : 2;
      CKitDockingControlBar* pane = m_panes[i].get();
      if (first[side] == nullptr) {
        pane->DockToFrameWindow(kPanes[i].side);
        first[side] = pane;
      } else {
        pane->DockToWindow(first[side], side == 1 ? CBRS_ALIGN_RIGHT : CBRS_ALIGN_BOTTOM);
      }
    }
    if (!m_bReset && manager.LoadState(kProfile, 0)) manager.ApplyLoadedState();
    RecalcLayout();
    return TRUE;
  }

  void PrintLayout() {
    for (size_t i = 0; i < m_panes.size(); ++i) {
      CKitDockingControlBar* pane = m_panes[i].get();
      // A tab is told by its tabbed bar's place.
      CKitBaseControlBar* placed = pane;
      if (pane->IsTabbed())
        if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pane->GetParent()->GetParent())) placed = bar;
      const char* state = pane->IsAutoHideMode() ? "autohide"
                          : pane->IsTabbed()       ? "tabbed"
                          : !pane->IsWindowVisible() ? "hidden"
                          : pane->IsDocked()       ? "docked"
                                                   : "floating";
      const DWORD side = placed->GetCurrentAlignment();
      const char* sideName = side == CBRS_ALIGN_LEFT     ? "left"
                             : side == CBRS_ALIGN_RIGHT  ? "right"
                             : side == CBRS_ALIGN_TOP    ? "top"
                             : side == CBRS_ALIGN_BOTTOM ? "bottom"
                                                         : "none";
      CRect r;
      placed->GetWindowRect(r);
      // A tab adds its place among the tabs, starred when it is the active one.
      char tab[16] = "";
      if (auto* tabs = pane->IsTabbed() ? DYNAMIC_DOWNCAST(CKitBaseTabWnd, pane->GetParent()) : nullptr) {
        const int index = tabs->GetTabFromHwnd(pane->GetSafeHwnd());
        std::snprintf(tab, sizeof tab, " %d%s", index, index == tabs->GetActiveTab() ? "*" : "");
      }
      std::printf("%s %s %s %d %d %d %d%s\n", kPanes[i].name, state, sideName, static_cast<int>(r.left),
                  static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom), tab);
    }
    std::fflush(stdout);
  }

  // The Commands page's entries and the Close button, where a hand takes them.
  static void TellSheetPlaces(CKitToolbarCustomize* sheet) {
    CPropertyPage* page = sheet->GetActivePage();
    const struct {
      const char* kind;
      int id;
    } lists[] = {{"category", 16601}, {"entry", 16602}};
    for (const auto& l : lists) {
      auto* list = page != nullptr ? static_cast<CListBox*>(page->GetDlgItem(l.id)) : nullptr;
      if (list == nullptr) continue;
      for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetText(i, text);
        CRect r;
        list->GetItemRect(i, r);
        list->ClientToScreen(r);
        std::printf("%s %s %d %d\n", l.kind, static_cast<LPCTSTR>(text), static_cast<int>(r.CenterPoint().x),
                    static_cast<int>(r.CenterPoint().y));
      }
    }
    if (CWnd* close = sheet->GetDlgItem(IDCANCEL)) {
      CRect r;
      close->GetWindowRect(r);
      std::printf("close %d %d\n", static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
  }

  static constexpr UINT kTellPlaces = WM_APP + 1;
  BOOL m_bEvents = FALSE;

  void TellPlaces() {
    CRect client;
    GetClientRect(client);
    ClientToScreen(client);
    std::printf("frame %d %d %d %d\n", static_cast<int>(client.left), static_cast<int>(client.top),
                static_cast<int>(client.right), static_cast<int>(client.bottom));
    CRect area = GetDockManager()->m_rectOuterEdge;
    ClientToScreen(area);
    std::printf("dockarea %d %d %d %d\n", static_cast<int>(area.left), static_cast<int>(area.top),
                static_cast<int>(area.right), static_cast<int>(area.bottom));
    for (size_t i = 0; i < m_panes.size(); ++i) {
      CRect r;
      m_panes[i]->GetWindowRect(r);
      // A point on the caption: the pane's own, its tabbed bar's, or its
      // floating frame's.
      int captionHeight = m_panes[i]->GetCaptionHeight();
      CRect caption = r;
      auto* tabs = m_panes[i]->IsTabbed() ? DYNAMIC_DOWNCAST(CKitBaseTabWnd, m_panes[i]->GetParent()) : nullptr;
      if (tabs != nullptr)
        if (auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, tabs->GetParent())) {
          bar->GetWindowRect(caption);
          captionHeight = bar->GetCaptionHeight();
        }
      if (CWnd* mini = m_panes[i]->GetParentMiniFrame(TRUE)) {
        mini->GetWindowRect(caption);
        captionHeight = static_cast<CKitMiniFrameWnd*>(mini)->GetCaptionHeight() + 8;
      }
      std::printf("pane %s %d %d %d %d %d %d\n", kPanes[i].name, static_cast<int>(caption.left + 12),
                  static_cast<int>(caption.top + captionHeight / 2), static_cast<int>(r.left),
                  static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom));
      // A tab's middle, where a hand takes it to drag it out.
      CRect tab;
      if (tabs != nullptr && tabs->GetTabRect(tabs->GetTabFromHwnd(m_panes[i]->GetSafeHwnd()), tab)) {
        tabs->ClientToScreen(tab);
        std::printf("tab %s %d %d %s\n", kPanes[i].name, static_cast<int>(tab.CenterPoint().x),
                    static_cast<int>(tab.CenterPoint().y),
                    tabs->GetTabFromHwnd(m_panes[i]->GetSafeHwnd()) == tabs->GetActiveTab() ? "active" : "inactive");
      }
      CKitDockingControlBar* pane = m_panes[i].get();
      if (pane->IsAutoHideMode()) {
        CKitAutoHideToolBar* toolbar = pane->GetAutoHideToolBar();
        CKitAutoHideButton* button = pane->GetAutoHideButton();
        if (toolbar == nullptr || button == nullptr) continue;
        CPoint at = button->GetRect().CenterPoint();
        toolbar->ClientToScreen(&at);
        std::printf("autohide %s %s %d %d\n", kPanes[i].name, pane->IsWindowVisible() ? "shown" : "hidden",
                    static_cast<int>(at.x), static_cast<int>(at.y));
      } else if (pane->GetParentMiniFrame(TRUE) == nullptr) {
        CKitCaptionButton* pin = pane->FindButtonByHit(CKitDockingControlBar::HIT_PIN);
        if (pin == nullptr || pin->m_bHidden) continue;
        const CPoint at = pin->GetRect().CenterPoint() + r.TopLeft();
        std::printf("pin %s %d %d\n", kPanes[i].name, static_cast<int>(at.x), static_cast<int>(at.y));
      }
    }
    CRect window;
    GetWindowRect(window);
    std::printf("window %d %d %d %d\n", static_cast<int>(window.left), static_cast<int>(window.top),
                static_cast<int>(window.right), static_cast<int>(window.bottom));
    const HWND focus = ::GetFocus();
    // The frame passes its focus on to a window inside it.
    std::printf("focus %s\n", focus == m_menuBar.GetSafeHwnd()                           ? "menubar"
                               : focus == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), focus) ? "frame"
                               : focus == nullptr                                         ? "none"
                                                                                          : "other");
    for (int i = 0; i < m_toolbar.GetCount(); ++i) {
      CRect r = m_toolbar.GetButton(i)->Rect();
      m_toolbar.ClientToScreen(r);
      std::printf("button %s %d %d\n", static_cast<LPCTSTR>(m_toolbar.GetButtonText(i)),
                  static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
    std::printf("status %s\n", static_cast<LPCTSTR>(m_status.GetPaneText(0)));
    for (int i = 0; i < m_menuBar.GetCount(); ++i) {
      CRect r = m_menuBar.GetButton(i)->Rect();
      m_menuBar.ClientToScreen(r);
      std::printf("menu %s %d %d\n", static_cast<LPCTSTR>(m_menuBar.GetButton(i)->GetDisplayText()),
                  static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
    if (CKitPopupMenu* popup = CKitPopupMenu::GetActiveMenu()) {
      CKitPopupMenuBar* items = popup->GetMenuBar();
      for (int i = 0; i < items->GetCount(); ++i) {
        CRect r = items->GetButton(i)->Rect();
        items->ClientToScreen(r);
        std::printf("item %s %d %d\n", static_cast<LPCTSTR>(items->GetButton(i)->GetDisplayText()),
                    static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
      }
    }
    if (CKitToolbarCustomize* sheet = CKitToolbarCustomize::GetOpenSheet()) TellSheetPlaces(sheet);
    std::printf("ready\n");
    std::fflush(stdout);
  }

 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Once a drag is over and the layout settled, the places are told again.
    if (m_bEvents && pMsg->message == WM_LBUTTONUP) PostMessage(kTellPlaces);
    if (m_bEvents && pMsg->message == WM_KEYDOWN && pMsg->wParam == 'E' && ::GetKeyState(VK_CONTROL) < 0) {
      PostMessage(kTellPlaces);
      return TRUE;
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'Q' && ::GetKeyState(VK_CONTROL) < 0) {
      PostMessage(WM_CLOSE);
      return TRUE;
    }
    return CKitFrameWnd::PreTranslateMessage(pMsg);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTellPlaces) {
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      TellPlaces();
      return 0;
    }
    if (message == WM_CLOSE) {
      // The layout is saved while every pane still has its window.
      GetDockManager()->SaveState(kProfile, 0);
      m_toolbar.SaveState(kProfile);
      if (m_bPrint) PrintLayout();
      if (m_pszScreenshot != nullptr) {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        nv::test::SaveWindowPng(GetSafeHwnd(), m_pszScreenshot);
      }
    }
    return CKitFrameWnd::WindowProc(message, wParam, lParam);
  }
  // The sheet goes by itself when it is closed.
  afx_msg void OnCustomize() {
    if (CKitToolbarCustomize::GetOpenSheet() != nullptr) return;
    auto* sheet = new CKitToolbarCustomize(this, TRUE, 0x1F);
    if (!sheet->Create()) {
      delete sheet;
      return;
    }
    // Below the toolbars, so that they stay in reach.
    CRect client;
    GetClientRect(client);
    ClientToScreen(client);
    sheet->SetWindowPos(nullptr, client.left + 240, client.top + 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  afx_msg BOOL OnDemoCommand(UINT nID) {
    std::printf("command %u\n", nID);
    std::fflush(stdout);
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
  void PostNcDestroy() override {
    // The panes and bars go with the frame's window; the object stays with main.
  }
};

BEGIN_MESSAGE_MAP(DemoFrame, CKitFrameWnd)
  ON_COMMAND(kCustomize, OnCustomize)
  ON_COMMAND_EX(ID_FILE_OPEN, OnDemoCommand)
  ON_COMMAND_EX(ID_FILE_SAVE, OnDemoCommand)
  ON_COMMAND_EX_RANGE(kEditCut, kEditPaste, OnDemoCommand)
END_MESSAGE_MAP()

class DemoApp : public CWinApp, public CKitWorkspace {
 public:
  DemoApp() : CWinApp("DockDemo"), CKitWorkspace(TRUE) {}
};

}  // namespace

namespace {

int Run(int argc, char** argv, DemoApp& app) {
  DemoFrame frame;
  bool quit = false, events = false;
  int dockMode = DOCK_MODE_OUTLINE;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reset")) {
      frame.m_bReset = TRUE;
    } else if (!std::strcmp(argv[i], "--print-layout")) {
      frame.m_bPrint = TRUE;
    } else if (!std::strcmp(argv[i], "--quit")) {
      quit = true;
    } else if (!std::strcmp(argv[i], "--events")) {
      events = true;
      frame.m_bEvents = TRUE;
    } else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) {
      frame.m_pszScreenshot = argv[++i];
    } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
      const char* mode = argv[++i];
      dockMode = !std::strcmp(mode, "immediate") ? DOCK_MODE_IMMEDIATE
                 : !std::strcmp(mode, "smart")   ? DOCK_MODE_SMART
                                                 : DOCK_MODE_OUTLINE;
    } else {
      std::fprintf(stderr,
                   "usage: uikit-dock-demo [--mode immediate|outline|smart] [--reset] [--print-layout] [--quit] "
                   "[--events] [--screenshot FILE]\n");
      return 2;
    }
  }
  // A fresh start forgets the window's place and the keys too.
  if (frame.m_bReset) app.CleanState();
  // The look comes first: choosing it returns the docking mode to the outline.
  CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  CKitDockManager::SetDockMode(dockMode);
  if (!frame.Build()) return 1;
  app.m_pMainWnd = &frame;
  if (!frame.m_bReset) app.GetKeyboardManager()->LoadState(app.GetRegSectionPath(), &frame);
  if (events) {
    // Everything painted so far is on the display before anyone looks.
    frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    frame.TellPlaces();
  }
  if (quit) frame.PostMessage(WM_CLOSE);
  MSG msg;
  while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
    // The open customization sheet's own windows: its keys and buttons, and
    // the places told again as in the frame.
    CKitToolbarCustomize* sheet = CKitToolbarCustomize::GetOpenSheet();
    const HWND sheetWnd = sheet != nullptr ? sheet->GetSafeHwnd() : nullptr;
    if (sheetWnd != nullptr && (msg.hwnd == sheetWnd || ::IsChild(sheetWnd, msg.hwnd))) {
      if (events && msg.message == WM_LBUTTONUP) frame.PostMessage(DemoFrame::kTellPlaces);
      if (events && msg.message == WM_KEYDOWN && msg.wParam == 'E' && ::GetKeyState(VK_CONTROL) < 0) {
        frame.PostMessage(DemoFrame::kTellPlaces);
        continue;
      }
      if (CWnd::WalkPreTranslateTree(sheetWnd, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
      continue;
    }
    // Keys reach the windows under the frame first (a tab window's Ctrl+PgDn).
    if (!frame.GetSafeHwnd() || !CWnd::WalkPreTranslateTree(frame.GetSafeHwnd(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (!frame.GetSafeHwnd()) break;
  }
  app.m_pMainWnd = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  DemoApp app;
  app.SetRegistryKey("Norvale");
  app.SetRegistryBase("DockDemo Workspace");
  app.InitKeyboardManager();
  // Toolbars take the commands dragged from the customization sheet through OLE.
  AfxOleInit();
  const int result = Run(argc, argv, app);
  // The frame and its panes are gone: the framework's globals can go too.
  KitLibraryCleanUp();
  return result;
}
