// The docking demo: a framework frame in the 2003 look with a menu bar, a
// toolbar, six named panes, two fixed-size bars that the user drags to other
// sides, splits, floats and pins away, a status bar with a progress pane, and
// the navigation bars: an outlook bar in the navigation-pane look, a caption
// bar, a tasks pane and a toolbox.
// View > Customize... opens the customization sheet: commands dragged from
// it onto the toolbar stay there.
// The application is the workspace: the keyboard table, the toolbar's
// buttons (a button dragged with Alt held moves) and the window's place are
// kept with the layout, which is saved when the frame closes and restored at
// the next start.
//
//   uikit-dock-demo [--mode immediate|outline|smart] [--look default|xp|2003] [--reset]
//                   [--print-layout] [--quit] [--events] [--screenshot FILE]
//
// --mode          how bars follow the mouse while dragged (default outline)
// --look          how the framework draws (default 2003)
// --reset         start from the built-in layout, ignoring the saved one
// --print-layout  print each pane's state, side and rectangle when leaving
// --quit          close as soon as the frame shows (the layout is saved)
// --events        once the frame shows, and again after each mouse button
//                 comes up or Ctrl+E: "frame L T R B" (its client area on
//                 the screen), "dockarea L T R B" (where the panes may
//                 dock), "clientarea L T R B" (what the docked bars leave
//                 free), "pane NAME X Y L T R B" (a point on each
//                 pane's caption, or on its floating frame's, and its
//                 rectangle), "pin NAME X Y" (a docked or slid-out pane's
//                 pin button),
//                 "autohide NAME shown|sliding|hidden X Y" (a pinned-away
//                 pane and its button on the strip), "window L T R B" (the frame
//                 on the screen), "focus menubar|frame|none|other" (frame:
//                 the frame or a window in it but the menu bar), "focuspane
//                 NAME" (the pane that holds the focus, if one does), "button
//                 NAME X Y" (a toolbar button's centre), "status TEXT"
//                 (the message pane), "task NAME X Y" and "group NAME X Y
//                 open|collapsed|opening|collapsing" (the tasks pane's
//                 shown tasks and group captions, the last two while the
//                 group folds or unfolds),
//                 "outlookpage NAME X Y active|inactive" (the navigation
//                 pane's page buttons), "captionbutton X Y" (the caption
//                 bar's Options button), "dockbar", "dockbackground" and
//                 "bar" lines (the dock bars, what their backgrounds look
//                 like, and where the menu bar, the toolbar and the fixed
//                 bars are: see TellBars) and "ready", once what was painted
//                 is on the display; then, as they happen,
//                 "command ID" (a command that reached the frame), "sheet
//                 page NAME" and "sheetitem NAME X Y" (the options sheet's
//                 tree) and "sheet closed"; while a popup menu is open
//                 "item TEXT X Y" for each of its commands, and while the
//                 customization sheet is open "category NAME X Y" and
//                 "entry NAME X Y" for its Commands page's lists, "close
//                 X Y" for its Close button, "tab NAME X Y" for its tabs;
//                 and for the active page of either sheet, once it shows,
//                 "text L T R B WORDS" (where each of its texts is drawn
//                 on the screen) and "page NAME"
// --screenshot F  save the frame's image to F (PNG) when it closes
//
// With --events, F9 (which leaves a drag going on) tells the places too,
// after "drag none", "drag plain" (an outline or a frame on the move) or
// "drag KIND TARGET L T R B" while the dragged window is shown as a tab of
// TARGET (a pane's name, or "group:" and the names of a tabbed bar's tabs
// joined by "+"), KIND being "tab-outline" (the tab-shaped outline),
// "tab-marker" (the smart docking place marker with a tab) or "placeholder"
// (a tab in the tab strip), and the rectangle TARGET's, followed for the two
// tab shapes by the rectangle of their tab; while smart docking
// runs also "marker N" (the highlighted marker, -1 none) and "centre X Y"
// while the central group shows its centre marker there.
//
// The outlook bar's and the tasks pane's pages are kept between runs, and
// --print-layout adds "outlook PAGE" and "tasks PAGE".
//
// Ctrl+Q closes the frame; with --events, Ctrl+E tells the places again.
// File > Options opens a property sheet with a tree of its pages.
#include <mfc.h>
#include <win/closesignals.h>
#include <mfc/olecontainer.h>
#include <win/display.h>
#include <win/displaytest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dockdemosheet.h"
#include "kitautohide.h"
#include "kitcaptionbar.h"
#include "kitdockbarrow.h"
#include "kitdockingcontrolbar.h"
#include "kitdockinglook.h"
#include "kitdockmanager.h"
#include "kitframewnd.h"
#include "kitglobals.h"
#include "kitinstall.h"
#include "kitkeyboardmanager.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitoutlookbar.h"
#include "kitpopupmenu.h"
#include "kitpropertysheet.h"
#include "kitsmartdocking.h"
#include "kitstatusbar.h"
#include "kittoolbarcustomize.h"
#include "kitvisualmanager.h"
#include "kitvisualmanager2003.h"
#include "kitvisualmanagerxp.h"
#include "kitworkspace.h"

namespace {

using dockdemo::OptionsSheet;

constexpr UINT kProgressPane = 0x7F00;
constexpr UINT kCustomize = 0x8100;
constexpr UINT kEditCut = 0x8110, kEditCopy = 0x8111, kEditPaste = 0x8112;
// The navigation bars and what they run.
constexpr UINT kOutlookBar = 2001, kTasksPane = 2002, kToolBox = 2003, kCaptionBar = 2004;
constexpr UINT kOptions = 0x8010, kShowDetails = 0x8011, kShowSummary = 0x8012;
constexpr UINT kFrameworkNavButtons = 17052;  // Back, Forward, Home and Close pictures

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

// What a pane shows: a page of the window colour over its whole client
// area, as a program's list or editor covers it (a pane paints nothing of
// its own under its child, so without one the place would keep whatever
// was drawn there before). The mouse goes through the page to the pane.
class PanePage : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A pane of the demo: its page fills it whatever its size.
class DemoPane : public CKitDockingControlBar {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CKitDockingControlBar::WindowProc(message, wParam, lParam);
    if (message == WM_CREATE && result != -1) {
      CRect client;
      GetClientRect(client);
      if (!m_page.Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                             reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1)),
                         "", WS_CHILD | WS_VISIBLE, client, this, 1))
        return -1;
    } else if (message == WM_SIZE && m_page.GetSafeHwnd()) {
      m_page.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    }
    return result;
  }

 private:
  PanePage m_page;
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
      CKitDockingLook::GetInstance()->OnFillBarBackground(&dc, this, client, client);
      CString text;
      GetWindowText(text);
      dc.SetBkMode(TRANSPARENT);
      if (client.Height() > client.Width()) {
        // Docked at a left or right edge the name reads downwards, in the
        // vertical font of vertical toolbars.
        CFont* old = dc.SelectObject(&globalData.fontVert);
        const CSize extent = dc.GetTextExtent(text);
        dc.TextOut(client.left + (client.Width() + extent.cy) / 2, client.top + (client.Height() - extent.cx) / 2, text);
        dc.SelectObject(old);
      } else {
        dc.DrawText(text, client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      }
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
  CKitOutlookBar m_outlook;
  std::vector<std::unique_ptr<CStatic>> m_outlookPages;
  CKitTasksPane m_tasks;
  CKitToolBoxEx m_toolbox;
  CKitCaptionBar m_caption;

  BOOL Build() {
    if (!Create(nullptr, "Docking demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 1240, 840))) return FALSE;
    // The frame's menu, which the menu bar takes over.
    HMENU menu = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, ID_FILE_OPEN, "&Open...\tCtrl+O");
    ::AppendMenu(file, MF_STRING, ID_FILE_SAVE, "&Save");
    ::AppendMenu(file, MF_STRING, kOptions, "O&ptions...");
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
    m_menuBar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN}};
    m_hAccelTable = ::CreateAcceleratorTable(keys, 1);
    // The frame lays its bars out in the order they join it, from its edges
    // inwards: the status bar first, along the bottom edge, then the dock
    // bars with the menu bar, the toolbar and the fixed bars, then the
    // caption and outlook bars, then the auto-hide strips and the panes.
    if (!m_status.Create(this)) return FALSE;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, kProgressPane};
    m_status.SetIndicators(indicators, 3);
    m_status.EnablePaneProgressBar(2, 100, TRUE);
    m_status.SetPaneProgress(2, 60);
    CKitDockManager& manager = *GetDockManager();
    manager.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_menuBar);
    if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, AFX_IDW_TOOLBAR)) return FALSE;
    m_toolbar.SetOwner(this);
    const UINT commands[] = {ID_FILE_OPEN, ID_FILE_SAVE};
    const char* labels[] = {"Open", "Save"};
    for (int i = 0; i < 2; ++i) {
      m_toolbar.AddButton(new CKitToolbarButton(commands[i], -1, labels[i]));
      m_toolbar.SetButtonTextImageMode(i, TRUE, FALSE);
    }
    m_toolbar.SetWindowText("Standard");
    m_toolbar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolbar, AFX_IDW_DOCKBAR_TOP);
    const char* barNames[] = {"Debug", "Build"};
    for (int i = 0; i < 2; ++i) {
      auto bar = std::make_unique<FixedBar>(CSize(180 + 60 * i, 26));
      if (!bar->Create(nullptr, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), this, 900 + i))
        return FALSE;
      bar->SetWindowText(barNames[i]);
      bar->SetEnabledAlignment(CBRS_ALIGN_ANY);
      DockControlBar(bar.get(), AFX_IDW_DOCKBAR_TOP);
      m_bars.push_back(std::move(bar));
    }
    // The outlook bar and the caption bar take the outer places.
    if (!BuildNavigation()) return FALSE;
    manager.EnableAutoHideBars(CBRS_ALIGN_ANY);
    // A pane first floats where it is made: over the middle of the frame,
    // clear of the dock rows.
    const CPoint firstFloat(300, 200);
    for (const PaneSpec& spec : kPanes) {
      auto pane = std::make_unique<DemoPane>();
      if (!pane->CreateEx(0, spec.name, this, CRect(firstFloat, spec.size), TRUE, spec.id,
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
    if (!BuildTasks()) return FALSE;
    // The workspace brings back the toolbars' buttons and the layout that it
    // saved when the frame last closed, and the keyboard table.
    if (!m_bReset)
      if (CKitWorkspace* workspace = KitGetWorkspaceNoAssert()) workspace->LoadState(nullptr, GetFrameImpl());
    if (!m_bReset) {
      // The pages shown when the demo closed.
      const int page = static_cast<int>(AfxGetApp()->GetProfileInt("Navigation", "OutlookPage", 0));
      if (page > 0 && page < m_outlook.GetOutlookWnd()->GetTabsNum()) m_outlook.GetOutlookWnd()->SetActiveTab(page);
      const int tasks = static_cast<int>(AfxGetApp()->GetProfileInt("Navigation", "TasksPage", 0));
      if (tasks > 0 && tasks < m_tasks.GetPageCount()) m_tasks.SetActivePage(tasks);
    }
    RecalcLayout();
    return TRUE;
  }

  // An outlook bar in the navigation-pane look on the left and a caption
  // bar under the toolbar.
  BOOL BuildNavigation() {
    if (!m_caption.Create(WS_CHILD | WS_VISIBLE | CBRS_TOP, this, kCaptionBar, -1)) return FALSE;
    m_caption.SetText("The layout is kept when the demo closes", CKitCaptionBar::AlignLeft);
    m_caption.SetButton("Options...", kOptions, CKitCaptionBar::AlignRight);

    m_outlook.SetNavigationPaneStyle(TRUE);
    if (!m_outlook.Create("Shortcuts", this, CRect(0, 0, 180, 400), kOutlookBar,
                          WS_CHILD | WS_VISIBLE | CBRS_LEFT, BAR_STYLE_RESIZE))
      return FALSE;
    const char* pages[] = {"Folders", "Calendar", "Contacts"};
    for (int i = 0; i < 3; ++i) {
      auto page = std::make_unique<CStatic>();
      if (!page->Create(pages[i], WS_CHILD | SS_CENTER, CRect(0, 0, 10, 10), &m_outlook, 2100 + i)) return FALSE;
      m_outlook.GetOutlookWnd()->AddTab(page.get(), pages[i], static_cast<UINT>(-1), FALSE);
      m_outlookPages.push_back(std::move(page));
    }

    return TRUE;
  }

  // A tasks pane with a toolbox under it, inside the panes on the right.
  BOOL BuildTasks() {
    if (!m_tasks.CreateEx(0, "Tasks", this, CRect(0, 0, 200, 300), TRUE, kTasksPane,
                          WS_VISIBLE | CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL))
      return FALSE;
    m_tasks.SetEnabledAlignment(CBRS_ALIGN_ANY);
    const int files = m_tasks.AddGroup(0, "File tasks");
    m_tasks.AddTask(files, "Open a file", -1, ID_FILE_OPEN);
    m_tasks.AddTask(files, "Save the layout", -1, ID_FILE_SAVE);
    const int places = m_tasks.AddGroup(0, "Other places");
    m_tasks.AddTask(places, "Show details", -1, kShowDetails);
    const int details = m_tasks.AddPage("Details");
    const int summary = m_tasks.AddGroup(details, "Summary");
    m_tasks.AddTask(summary, "Back to the summary", -1, kShowSummary);
    m_tasks.DockToFrameWindow(CBRS_ALIGN_RIGHT);

    if (!m_toolbox.CreateEx(0, "Toolbox", this, CRect(0, 0, 200, 200), TRUE, kToolBox,
                            WS_VISIBLE | CBRS_ALIGN_RIGHT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL))
      return FALSE;
    m_toolbox.SetEnabledAlignment(CBRS_ALIGN_ANY);
    {
      CKitLocalResource framework;
      m_toolbox.AddToolsPage("Signs", kFrameworkNavButtons, 16, "Left\nRight\nHouse\nCross");
      m_toolbox.AddToolsPage("More signs", kFrameworkNavButtons, 16, "West\nEast\nHome\nStop");
    }
    m_toolbox.DockToWindow(&m_tasks, CBRS_ALIGN_BOTTOM);
    return TRUE;
  }

  void OpenOptions() {
    OptionsSheet sheet(this, m_bEvents);
    sheet.DoModal();
    if (m_bEvents) {
      std::printf("sheet closed\n");
      std::fflush(stdout);
    }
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
      // A tab of a floating group is told as floating.
      const BOOL floatingGroup = placed != pane && placed->GetParentMiniFrame(TRUE) != nullptr;
      const char* sideName = floatingGroup               ? "floating"
                             : side == CBRS_ALIGN_LEFT     ? "left"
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
    // The navigation bars' pages follow the panes.
    std::printf("outlook %d\ntasks %d\n", m_outlook.GetOutlookWnd()->GetActiveTab(), m_tasks.GetActivePage());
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
      // Other pages use the same ids for other kinds of controls.
      HWND list = page != nullptr ? ::GetDlgItem(page->GetSafeHwnd(), l.id) : nullptr;
      char cls[16] = {};
      if (list == nullptr || !::GetClassName(list, cls, sizeof cls) || lstrcmpi(cls, "ListBox") != 0) continue;
      const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char text[256] = {};
        if (::SendMessage(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
        ::SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        CRect r;
        ::SendMessage(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(static_cast<RECT*>(&r)));
        ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(static_cast<RECT*>(&r)), 2);
        std::printf("%s %s %d %d\n", l.kind, text, static_cast<int>(r.CenterPoint().x),
                    static_cast<int>(r.CenterPoint().y));
      }
    }
    if (CWnd* close = sheet->GetDlgItem(IDCANCEL)) {
      CRect r;
      close->GetWindowRect(r);
      std::printf("close %d %d\n", static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
    // The tabs, and what the active page shows.
    CTabCtrl* tabs = sheet->GetTabControl();
    for (int i = 0; tabs != nullptr && i < tabs->GetItemCount(); ++i) {
      TCITEM item{};
      char buf[64] = {};
      item.mask = TCIF_TEXT;
      item.pszText = buf;
      item.cchTextMax = sizeof buf;
      CRect r;
      if (!tabs->GetItem(i, &item) || !tabs->GetItemRect(i, r)) continue;
      tabs->ClientToScreen(r);
      std::printf("tab %s %d %d\n", buf, static_cast<int>(r.CenterPoint().x), static_cast<int>(r.CenterPoint().y));
    }
    dockdemo::TellPageTexts(sheet);
  }

  // The shown tasks and group captions of the tasks pane, and the page
  // buttons of the navigation pane, on the screen.
  void TellNavigation() {
    for (int g = 0; g < m_tasks.GetGroupCount(); ++g) {
      CKitTasksGroup* group = m_tasks.GetGroup(g);
      int page = -1;
      if (group == nullptr || group->m_rectCaption.IsRectEmpty() || !m_tasks.GetGroupPage(g, page) ||
          page != m_tasks.GetActivePage())
        continue;
      CPoint at = group->m_rectCaption.CenterPoint();
      m_tasks.ClientToScreen(&at);
      // While a group folds or unfolds, the groups below it are still on
      // their way: their places are told again once it is done.
      const BOOL moving = group == m_tasks.GetAnimatedGroup();
      std::printf("group %s %d %d %s\n", static_cast<LPCTSTR>(group->m_strName), static_cast<int>(at.x),
                  static_cast<int>(at.y),
                  group->m_bCollapsed ? (moving ? "collapsing" : "collapsed") : (moving ? "opening" : "open"));
      for (POSITION pos = group->m_lstTasks.GetHeadPosition(); pos;) {
        auto* task = static_cast<CKitTask*>(group->m_lstTasks.GetNext(pos));
        if (task->m_rect.IsRectEmpty() || group->m_bCollapsed) continue;
        CPoint t = task->m_rect.CenterPoint();
        m_tasks.ClientToScreen(&t);
        std::printf("task %s %d %d\n", static_cast<LPCTSTR>(task->m_strName), static_cast<int>(t.x),
                    static_cast<int>(t.y));
      }
    }
    CRect button = m_caption.GetButtonRect();
    m_caption.ClientToScreen(button);
    std::printf("captionbutton %d %d\n", static_cast<int>(button.CenterPoint().x),
                static_cast<int>(button.CenterPoint().y));
    CKitOutlookWnd* pane = m_outlook.GetOutlookWnd();
    for (int i = 0; i < pane->GetTabsNum(); ++i) {
      CRect r;
      if (!pane->GetTabRect(i, r) || r.IsRectEmpty()) continue;
      pane->ClientToScreen(r);
      CString label;
      pane->GetTabLabel(i, label);
      std::printf("outlookpage %s %d %d %s\n", static_cast<LPCTSTR>(label), static_cast<int>(r.CenterPoint().x),
                  static_cast<int>(r.CenterPoint().y), i == pane->GetActiveTab() ? "active" : "inactive");
    }
  }

  // The dock bars and the bars that dock in their rows (the menu bar, the
  // toolbar and the fixed bars):
  //   "dockbar SIDE L T R B" for each dock bar, and for a dock bar with some
  //   thickness "dockbackground SIDE X0 X1 RRGGBB ..." (the colour its
  //   background has at the columns X0 to X1 - 1 from its left edge, read
  //   from a paint of it into memory);
  //   "bar STATE SIDE ROW SEEN X Y L T R B NAME" for each bar: STATE docked,
  //   floating, free (shown outside the dock bars) or hidden; SIDE and ROW its dock bar and row (- and -1 when
  //   not docked); SEEN shown when the window under the bar's middle is the
  //   bar's own, else covered; X Y a point to take it by (a docked bar's
  //   gripper or middle, a floating bar's caption); L T R B the bar's window
  //   (a floating bar's frame). The name comes last: it may hold spaces.
  void TellBars() {
    static const char* const kSides[] = {"top", "bottom", "left", "right"};
    static const DWORD kAlign[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
    auto sideOf = [](DWORD alignment) {
      for (int i = 0; i < 4; ++i)
        if ((alignment & CBRS_ALIGN_ANY) == kAlign[i]) return kSides[i];
      return "-";
    };
    CKitDockManager* manager = GetDockManager();
    for (int i = 0; i < 4; ++i) {
      CKitDockBar* dock = manager->FindDockBarByAlignment(kAlign[i], TRUE);
      if (dock == nullptr || !dock->GetSafeHwnd()) continue;
      CRect r;
      dock->GetWindowRect(r);
      std::printf("dockbar %s %d %d %d %d\n", kSides[i], static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
      if (r.IsRectEmpty()) continue;
      // The dock bar erases itself into memory as it does on the screen.
      CClientDC screen(dock);
      CDC dc;
      CBitmap bitmap;
      if (!dc.CreateCompatibleDC(&screen) || !bitmap.CreateCompatibleBitmap(&screen, r.Width(), r.Height())) continue;
      CBitmap* old = dc.SelectObject(&bitmap);
      dock->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
      std::printf("dockbackground %s", kSides[i]);
      const int y = r.Height() / 2;
      for (int x0 = 0; x0 < r.Width();) {
        const COLORREF c = dc.GetPixel(x0, y);
        int x1 = x0 + 1;
        while (x1 < r.Width() && dc.GetPixel(x1, y) == c) ++x1;
        std::printf(" %d %d %02x%02x%02x", x0, x1, GetRValue(c), GetGValue(c), GetBValue(c));
        x0 = x1;
      }
      std::printf("\n");
      dc.SelectObject(old);
    }
    std::vector<CKitControlBar*> bars = {&m_menuBar, &m_toolbar};
    for (auto& bar : m_bars) bars.push_back(bar.get());
    for (CKitControlBar* bar : bars) {
      CString name;
      bar->GetWindowText(name);
      CRect r;
      bar->GetWindowRect(r);
      // A bar that shows outside any dock bar and any floating frame is laid
      // out by the frame on its own ("free").
      const char* state = "hidden";
      const char* side = "-";
      int row = -1;
      CPoint grip = r.CenterPoint();
      if (!bar->IsWindowVisible()) {
        r.SetRectEmpty();
        grip = CPoint(0, 0);
      } else if (bar->GetParentMiniFrame(TRUE) == nullptr && bar->GetParentDockBar() == nullptr) {
        state = "free";
      } else if (CWnd* mini = bar->GetParentMiniFrame(TRUE)) {
        state = "floating";
        mini->GetWindowRect(r);
        grip = CPoint(r.left + 20, r.top + (static_cast<CKitMiniFrameWnd*>(mini)->GetCaptionHeight() + 8) / 2);
      } else if (CKitDockBar* dock = bar->GetParentDockBar()) {
        state = "docked";
        side = sideOf(dock->GetCurrentAlignment());
        row = dock->GetRowIndex(bar->GetDockBarRow());
        // A toolbar is taken by its gripper, at its start.
        if (bar->GetBarStyle() & CBRS_GRIPPER) {
          if (bar->IsHorizontal())
            grip.x = r.left + 3;
          else
            grip.y = r.top + 3;
        }
      }
      const HWND under = r.IsRectEmpty() ? nullptr : ::WindowFromPoint(r.CenterPoint());
      const BOOL seen = under != nullptr && (under == bar->GetSafeHwnd() || ::IsChild(bar->GetSafeHwnd(), under) ||
                                             (bar->GetParentMiniFrame(TRUE) != nullptr &&
                                              ::IsChild(bar->GetParentMiniFrame(TRUE)->GetSafeHwnd(), under)));
      std::printf("bar %s %s %d %s %d %d %d %d %d %d %s\n", state, side, row, seen ? "shown" : "covered",
                  static_cast<int>(grip.x), static_cast<int>(grip.y), static_cast<int>(r.left),
                  static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom),
                  static_cast<LPCTSTR>(name));
    }
  }

  static constexpr UINT kTellPlaces = WM_APP + 1;
  BOOL m_bEvents = FALSE;

  // A bar by the demo's name for it.
  std::string NameOf(CWnd* wnd) const {
    for (size_t i = 0; i < m_panes.size(); ++i)
      if (wnd == m_panes[i].get()) return kPanes[i].name;
    if (auto* group = DYNAMIC_DOWNCAST(CKitBaseTabbedBar, wnd)) {
      // Its tabs, but the placeholder standing for a dragged window.
      std::string names;
      for (int i = 0; i < group->GetTabsNum(); ++i) {
        CWnd* tab = group->GetUnderlyingTabWnd()->GetTabWnd(i);
        if (tab == nullptr || tab->IsKindOf(RUNTIME_CLASS(CKitDummyDockingControlBar))) continue;
        names += (names.empty() ? "" : "+") + NameOf(tab);
      }
      return "group:" + names;
    }
    CString text;
    if (wnd != nullptr) wnd->GetWindowText(text);
    return text.IsEmpty() ? std::string("?") : std::string(static_cast<LPCTSTR>(text));
  }

  // What the drag going on shows.
  void TellDrag() {
    CKitDockManager* manager = GetDockManager();
    const CKitDragFrameImpl* drag = nullptr;
    for (auto& pane : m_panes)
      if (pane->m_dragFrame.IsDrawing() || pane->m_dragFrame.IsTabShown()) drag = &pane->m_dragFrame;
    for (POSITION pos = manager->GetMiniFrames().GetHeadPosition(); pos != nullptr;) {
      auto* mini = static_cast<CKitMiniFrameWnd*>(manager->GetMiniFrames().GetNext(pos));
      if (mini->IsDragging()) drag = &mini->m_dragFrame;
    }
    const BOOL smart = manager->IsSmartDockingStarted();
    if (drag == nullptr) {
      std::printf("drag none\n");
    } else if (drag->IsTabShown() && drag->m_pTabbedBar != nullptr) {
      const char* kind = !drag->m_bTabOutline ? "placeholder" : smart ? "tab-marker" : "tab-outline";
      CRect r;
      drag->m_pTabbedBar->GetWindowRect(r);
      std::printf("drag %s %s %d %d %d %d", kind, NameOf(drag->m_pTabbedBar).c_str(), static_cast<int>(r.left),
                  static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom));
      if (drag->m_bTabOutline) {
        // The tab of the shape.
        CRect body, tab, joint;
        CKitDragFrameImpl::CalcTabOutline(r, body, tab, joint);
        std::printf(" %d %d %d %d", static_cast<int>(tab.left), static_cast<int>(tab.top), static_cast<int>(tab.right),
                    static_cast<int>(tab.bottom));
      }
      std::printf("\n");
    } else {
      std::printf("drag plain\n");
    }
    if (!smart) return;
    CKitSmartDockingManager* markers = manager->GetSmartDockingManagerNoCreate();
    std::printf("marker %d\n", markers->GetHighlightedMarker());
    CKitSDCentralGroup* group = markers->GetCentralGroup();
    if (group != nullptr && group->GetWindow().IsWindowVisible() && group->IsCenterEnabled()) {
      CKitSDCentralGroupMarker* centre = group->GetMarker(8);
      const CSize image = centre->m_Image.GetImageSize();
      CPoint at = centre->GetImagePos() + CSize(image.cx / 2, image.cy / 2);
      group->GetWindow().ClientToScreen(&at);
      std::printf("centre %d %d\n", static_cast<int>(at.x), static_cast<int>(at.y));
    }
  }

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
    CRect inner;
    GetDockManager()->GetClientAreaBounds(inner);
    ClientToScreen(inner);
    std::printf("clientarea %d %d %d %d\n", static_cast<int>(inner.left), static_cast<int>(inner.top),
                static_cast<int>(inner.right), static_cast<int>(inner.bottom));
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
        std::printf("autohide %s %s %d %d\n", kPanes[i].name,
                    pane->IsSliding() ? "sliding" : pane->IsWindowVisible() ? "shown" : "hidden",
                    static_cast<int>(at.x), static_cast<int>(at.y));
      }
      // A docked pane's pin, and a pinned-away pane's once it has slid out.
      if ((!pane->IsAutoHideMode() || (pane->IsWindowVisible() && !pane->IsSliding())) &&
          pane->GetParentMiniFrame(TRUE) == nullptr) {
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
    // The pane that holds the focus, when one does.
    for (size_t i = 0; i < m_panes.size(); ++i) {
      const HWND pane = m_panes[i]->GetSafeHwnd();
      if (focus != nullptr && pane != nullptr && (focus == pane || ::IsChild(pane, focus)))
        std::printf("focuspane %s\n", kPanes[i].name);
    }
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
    TellNavigation();
    TellBars();
    // What was painted is on the display before anyone looks at it.
    NvUserFlushSurfaces();
    nv::display::Current().Sync();
    std::printf("ready\n");
    std::fflush(stdout);
  }

 public:
  // The demo's own commands: the options sheet and the tasks pane's pages.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID != kOptions && nID != kShowDetails && nID != kShowSummary)
      return CKitFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
      static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
      return TRUE;
    }
    if (nCode != CN_COMMAND) return FALSE;
    if (pHandlerInfo != nullptr) return TRUE;
    if (nID == kOptions) {
      OpenOptions();
    } else {
      m_tasks.SetActivePage(nID == kShowDetails ? 1 : 0);
    }
    return TRUE;
  }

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
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && m_bEvents) {
      std::printf("command %u\n", static_cast<unsigned>(LOWORD(wParam)));
      std::fflush(stdout);
    }
    if (message == kTellPlaces) {
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      TellPlaces();
      return 0;
    }
    if (message == WM_CLOSE) {
      // The workspace saves the layout and the toolbars as the frame closes.
      AfxGetApp()->WriteProfileInt("Navigation", "OutlookPage", m_outlook.GetOutlookWnd()->GetActiveTab());
      AfxGetApp()->WriteProfileInt("Navigation", "TasksPage", m_tasks.GetActivePage());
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
  // The demo's commands do nothing but reach the frame (the window
  // procedure tells them); handled, their buttons stay enabled.
  afx_msg BOOL OnDemoCommand(UINT) { return TRUE; }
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
  CRuntimeClass* lookClass = RUNTIME_CLASS(CKitVisualManager2003);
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
    } else if (!std::strcmp(argv[i], "--look") && i + 1 < argc) {
      const char* look = argv[++i];
      lookClass = !std::strcmp(look, "default") ? RUNTIME_CLASS(CKitVisualManager)
                  : !std::strcmp(look, "xp")    ? RUNTIME_CLASS(CKitVisualManagerXP)
                                                : RUNTIME_CLASS(CKitVisualManager2003);
    } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
      const char* mode = argv[++i];
      dockMode = !std::strcmp(mode, "immediate") ? DOCK_MODE_IMMEDIATE
                 : !std::strcmp(mode, "smart")   ? DOCK_MODE_SMART
                                                 : DOCK_MODE_OUTLINE;
    } else {
      std::fprintf(stderr,
                   "usage: uikit-dock-demo [--mode immediate|outline|smart] [--look default|xp|2003] [--reset] "
                   "[--print-layout] [--quit] [--events] [--screenshot FILE]\n");
      return 2;
    }
  }
  // A fresh start forgets the window's place and the keys too.
  if (frame.m_bReset) app.CleanState();
  // The look comes first: choosing it returns the docking mode to the outline.
  CKitVisualManager::SetDefaultManager(lookClass);
  CKitDockManager::SetDockMode(dockMode);
  // A toolbar button dragged with Alt held moves to where it is dropped.
  CKitToolBar::EnableAltCustomization(TRUE);
  if (!frame.Build()) {
    // Said, so that a start that shows nothing does not pass unexplained.
    std::fprintf(stderr, "uikit-dock-demo: the frame and its bars could not be made\n");
    return 1;
  }
  app.m_pMainWnd = &frame;
  if (events) {
    // Everything painted so far is on the display before anyone looks.
    frame.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    frame.TellPlaces();
  }
  if (quit) frame.PostMessage(WM_CLOSE);
  // A signal closes the frame as its close box does: the layout is saved.
  NvCloseOnSignals(frame.GetSafeHwnd());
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
    // F9 tells what a drag shows and the places, whichever window has the
    // keys, without ending the drag.
    if (events && msg.message == WM_KEYDOWN && msg.wParam == VK_F9) {
      frame.TellDrag();
      frame.TellPlaces();
      continue;
    }
    // Ctrl+Q closes the frame also while a floating frame has the keys.
    if (msg.message == WM_KEYDOWN && msg.wParam == 'Q' && ::GetKeyState(VK_CONTROL) < 0) {
      frame.PostMessage(WM_CLOSE);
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
  NvStopCloseOnSignals();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KitInstall();
  DemoApp app;
  app.SetRegistryKey("Norvale");
  app.SetRegistryBase("DockDemo Workspace");
  app.InitKeyboardManager();
  // Toolbars take buttons dragged with Alt held and commands dragged from the
  // customization sheet through OLE drag and drop.
  AfxOleInit();
  const int result = Run(argc, argv, app);
  // The frame and its panes are gone: the framework's globals can go too.
  KitLibraryCleanUp();
  ::OleUninitialize();
  return result;
}
