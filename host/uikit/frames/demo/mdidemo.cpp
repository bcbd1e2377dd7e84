// The MDI demo: a framework MDI frame with a menu bar, a toolbar, a status
// bar and three docking panes (Files on the left, Output at the bottom,
// Classes on the right, each of which can be pinned away); plain text files
// as documents in tab groups; the Window menu with the Windows dialog;
// full-screen mode; print preview of the active document. The groups and
// their documents, and where the panes are, are saved when the frame closes
// and come back at the next start.
//
//   uikit-mdi-demo [--reset] [--events] [--quit] [--print-layout] [--appbar] [FILE...]
//
// FILE...   text files to open (without any, the saved layout reopens its
//           documents)
// --reset   start with nothing saved
// --events  once the frame shows, after each mouse button comes up and on
//           Ctrl+E: "window L T R B", "group I L T R B" for each group,
//           "tab I NAME X Y" for each tab (its group, its label and its
//           centre on the screen), "bar NAME L T R B" for each bar shown
//           (menubar, toolbar, statusbar, fullscreen), "button NAME X Y" for
//           each toolbar button, "status TEXT" (the message pane),
//           "indicator TEXT" for each key pane, "preview 0|1",
//           "active NAME", "fullscreen 0|1", "frameactive 0|1" (whether the
//           frame is the active window), for each pane shown "pane NAME
//           STATE X Y L T R B" (STATE as --print-layout has it, a point on
//           its caption, or its group's or floating frame's, and its
//           rectangle) and "pin NAME X Y" (a docked pane's
//           pin button), for each pinned-away pane "autohide NAME X Y" (its
//           button on the frame's edge) and "ready"; when a document
//           tab's menu opens: "tabmenu ITEM..." and "ready"
// --print-layout  print each pane's place when the frame closes: "NAME
//           STATE SIDE L T R B [TAB]" with STATE docked, tabbed, floating,
//           autohide or hidden, SIDE left, right, top, bottom or floating
//           (a tab of a floating group), the rectangle of the pane or of
//           its group, and a tab's index (starred when it is the shown one)
// --quit    close as soon as the frame shows
// --appbar  also open a desktop application bar (docked at the right edge
//           the first time; its place is kept between runs)
//
// Ctrl+N a new empty document, Ctrl+W the Windows dialog, Ctrl+F full
// screen (Escape leaves it), Ctrl+P print preview, Ctrl+Q closes. A right
// click on a document's tab offers to close it or move it to another group.
#include <mfc.h>
#include <win/closesignals.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kitappbarwnd.h"
#include "kitautohide.h"
#include "kitbasetabwnd.h"
#include "kitcaptionbutton.h"
#include "kitdockingcontrolbar.h"
#include "kitdockmanager.h"
#include "kitglobals.h"
#include "kitinstall.h"
#include "kitmdichildwnd.h"
#include "kitmdiframewnd.h"
#include "kitmenubar.h"
#include "kitminiframewnd.h"
#include "kitpopupmenu.h"
#include "kitprintpreview.h"
#include "kitstatusbar.h"
#include "kitvisualmanager.h"
#include "kitvisualmanager2003.h"
#include "kitworkspace.h"

namespace {

constexpr UINT kNew = 0x8001, kFullScreen = 0x8002, kWindows = 0x8003, kQuit = 0x8004, kPreview = 0x8005;
// The document tab's menu.
constexpr UINT kCloseDoc = 0x8010, kNewVertGroup = 0x8011, kNewHorzGroup = 0x8012, kMovePrev = 0x8013,
               kMoveNext = 0x8014;
constexpr UINT kTellPlaces = WM_APP + 1;

// The text of a document, drawn by its view.
class TextView : public CView {
 public:
  CString m_strText;
  void OnDraw(CDC* pDC) override {
    CRect client;
    GetClientRect(client);
    pDC->FillSolidRect(client, ::GetSysColor(COLOR_WINDOW));
    client.DeflateRect(4, 4);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(m_strText, client, DT_LEFT | DT_TOP | DT_NOPREFIX);
  }
  // The text on as many pages as its lines need, a line per sixth of an inch.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    pInfo->SetMaxPage(1);
    if (!DoPreparePrinting(pInfo)) return FALSE;
    const int lines = std::max(1, static_cast<int>(Lines().size()));
    pInfo->SetMaxPage(static_cast<UINT>((lines + kLinesPerPage - 1) / kLinesPerPage));
    return TRUE;
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    const int dpi = pDC->GetDeviceCaps(LOGPIXELSY);
    const std::vector<CString> lines = Lines();
    CFont font;
    font.CreatePointFont(100, "Courier New", pDC);
    CFont* old = pDC->SelectObject(&font);
    const size_t first = static_cast<size_t>(pInfo->m_nCurPage - 1) * kLinesPerPage;
    for (size_t i = first; i < lines.size() && i < first + kLinesPerPage; ++i)
      pDC->TextOut(dpi / 2, dpi / 2 + static_cast<int>(i - first) * dpi / 6, lines[i]);
    pDC->SelectObject(old);
  }
  void PostNcDestroy() override { delete this; }

 private:
  static constexpr int kLinesPerPage = 60;
  std::vector<CString> Lines() const {
    std::vector<CString> out;
    int start = 0;
    while (start < m_strText.GetLength()) {
      int end = m_strText.Find('\n', start);
      if (end < 0) end = m_strText.GetLength();
      out.push_back(m_strText.Mid(start, end - start));
      start = end + 1;
    }
    return out;
  }
};

// A text file in a document window. The demo only shows its documents:
// none of them can be saved.
class TextChild : public CKitMDIChildWnd {
 public:
  CString m_strPath;
  CString GetDocumentName(CObject** /*pObj*/) override { return m_strPath; }
  BOOL IsReadOnly() override { return GetActiveDocument() == nullptr; }
};

class DemoFrame : public CKitMDIFrameWnd {
 public:
  BOOL m_bEvents = FALSE;
  int m_nUntitled = 0;
  BOOL m_bInWindowsDialog = FALSE;
  CKitMenuBar m_menuBar;
  CKitToolBar m_toolbar;
  CKitStatusBar m_status;
  BOOL m_bPrintLayout = FALSE;
  static constexpr const char* kPaneNames[] = {"Files", "Output", "Classes"};
  CKitDockingControlBar m_panes[3];

  BOOL Build() {
    if (!Create(nullptr, "MDI demo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 40, 1040, 760))) return FALSE;
    EnableDocking(CBRS_ALIGN_ANY);
    HMENU menu = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, kNew, "&New\tCtrl+N");
    ::AppendMenu(file, MF_STRING, kPreview, "Print Pre&view\tCtrl+P");
    ::AppendMenu(file, MF_STRING, kQuit, "E&xit\tCtrl+Q");
    HMENU view = ::CreatePopupMenu();
    ::AppendMenu(view, MF_STRING, kFullScreen, "&Full Screen\tCtrl+F");
    HMENU window = ::CreatePopupMenu();
    ::AppendMenu(window, MF_STRING, ID_WINDOW_NEW, "&New Window");
    ::AppendMenu(window, MF_STRING, ID_WINDOW_CASCADE, "&Cascade");
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    ::AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    ::SetMenu(GetSafeHwnd(), menu);
    MDISetMenu(menu, GetWindowMenuPopup(menu));
    if (!m_menuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE, 0xE806))
      return FALSE;
    // The menu bar keeps a row of its own at the top; the toolbar docks
    // below it.
    m_menuBar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    DockControlBar(&m_menuBar, AFX_IDW_DOCKBAR_TOP);
    ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'N', kNew},
                    {FVIRTKEY | FCONTROL, 'F', kFullScreen},
                    {FVIRTKEY | FCONTROL, 'W', kWindows},
                    {FVIRTKEY | FCONTROL, 'P', kPreview},
                    {FVIRTKEY | FCONTROL, 'Q', kQuit}};
    m_hAccelTable = ::CreateAcceleratorTable(keys, 5);
    if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER, AFX_IDW_TOOLBAR)) return FALSE;
    m_toolbar.SetOwner(this);
    const UINT commands[] = {kNew, kFullScreen, kWindows};
    const char* labels[] = {"New", "Full Screen", "Windows"};
    for (int i = 0; i < 3; ++i) {
      m_toolbar.AddButton(new CKitToolbarButton(commands[i], -1, labels[i]));
      m_toolbar.SetButtonTextImageMode(i, TRUE, FALSE);
    }
    m_toolbar.SetWindowText("Standard");
    m_toolbar.SetEnabledAlignment(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolbar, AFX_IDW_DOCKBAR_TOP);
    if (!m_status.Create(this)) return FALSE;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    if (!m_status.SetIndicators(indicators, 3)) return FALSE;
    // The strips that take pinned-away panes, before the panes (which then
    // offer their pin).
    EnableAutoHideBars(CBRS_ALIGN_ANY);
    const DWORD sides[] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_RIGHT};
    for (int i = 0; i < 3; ++i) {
      if (!m_panes[i].CreateEx(0, kPaneNames[i], this, CRect(0, 0, 180, 120), TRUE, 1001 + i,
                               WS_VISIBLE | CBRS_ALIGN_LEFT | CBRS_FLOAT_MULTI, 0x20, BAR_STYLE_ALL))
        return FALSE;
      m_panes[i].SetEnabledAlignment(CBRS_ALIGN_ANY);
      m_panes[i].DockToFrameWindow(sides[i]);
    }
    MDITabSettings settings;
    settings.showIcons = FALSE;
    EnableMDITabbedGroups(TRUE, settings);
    EnableWindowsDialog(kWindows, "&Windows...", TRUE);
    SetFullScreenCommand(kFullScreen);
    RecalcLayout();
    return TRUE;
  }

  // Opens a text file as a document; null when it cannot be read.
  CKitMDIChildWnd* OpenDocument(const CString& path) {
    CString text;
    if (!path.IsEmpty()) {
      std::ifstream in(static_cast<LPCTSTR>(path));
      if (!in) return nullptr;
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str().c_str();
    }
    auto* child = new TextChild;
    child->m_strPath = path;
    CString title = path;
    if (title.IsEmpty()) title.Format("Untitled %d", ++m_nUntitled);
    const int slash = title.ReverseFind('/');
    if (slash >= 0) title = title.Mid(slash + 1);
    if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, rectDefault, this)) return nullptr;
    auto* view = new TextView;
    view->m_strText = text;
    CRect client;
    child->GetClientRect(client);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, child, AFX_IDW_PANE_FIRST, nullptr)) {
      delete view;
    } else {
      child->SetActiveView(view, FALSE);
    }
    child->RecalcLayout();
    child->InitialUpdateFrame(nullptr, TRUE);
    return child;
  }

  CKitMDIChildWnd* CreateDocumentWindow(LPCTSTR name, CObject*) override { return OpenDocument(name); }
  CKitMDIChildWnd* CreateNewWindow(LPCTSTR name, CObject*) override { return OpenDocument(name); }

  CString Profile() {
    CKitWorkspace* workspace = KitGetWorkspace();
    return workspace != nullptr ? workspace->GetRegSectionPath() : CString();
  }

  void TellPlaces() {
    CRect window;
    GetWindowRect(window);
    std::printf("window %d %d %d %d\n", static_cast<int>(window.left), static_cast<int>(window.top),
                static_cast<int>(window.right), static_cast<int>(window.bottom));
    const CObList& groups = m_wndClientArea.GetTabGroups();
    int index = 0;
    for (POSITION pos = groups.GetHeadPosition(); pos != nullptr; ++index) {
      auto* group = static_cast<CKitTabWnd*>(groups.GetNext(pos));
      CRect r;
      group->GetWindowRect(r);
      std::printf("group %d %d %d %d %d\n", index, static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
      for (int i = 0; i < group->GetTabsNum(); ++i) {
        CRect tab;
        group->GetTabRect(i, tab);
        group->ClientToScreen(tab);
        CString label;
        group->GetTabLabel(i, label);
        std::printf("tab %d %s %d %d\n", index, static_cast<LPCTSTR>(label), static_cast<int>(tab.CenterPoint().x),
                    static_cast<int>(tab.CenterPoint().y));
      }
    }
    const struct {
      const char* name;
      CWnd* bar;
    } bars[] = {{"menubar", &m_menuBar}, {"toolbar", &m_toolbar}, {"statusbar", &m_status},
                {"fullscreen", GetFrameImpl()->m_fullScreenMgr.m_pwndFullScreenBar}};
    for (const auto& bar : bars) {
      if (bar.bar == nullptr || !::IsWindow(bar.bar->GetSafeHwnd()) || !bar.bar->IsWindowVisible()) continue;
      CRect r;
      bar.bar->GetWindowRect(r);
      std::printf("bar %s %d %d %d %d\n", bar.name, static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    }
    for (int i = 0; i < m_toolbar.GetCount(); ++i) {
      CKitToolbarButton* button = m_toolbar.GetButton(i);
      CRect r = button->Rect();
      m_toolbar.ClientToScreen(r);
      CString name = button->m_strText;
      name.Replace(" ", "_");
      std::printf("button %s %d %d\n", static_cast<LPCTSTR>(name), static_cast<int>(r.CenterPoint().x),
                  static_cast<int>(r.CenterPoint().y));
    }
    CString status;
    m_status.GetPaneText(0, status);
    std::printf("status %s\n", static_cast<LPCTSTR>(status));
    for (int i = 1; i < 3; ++i) {
      const BOOL off = (m_status.GetPaneStyle(i) & SBPS_DISABLED) != 0;
      std::printf("indicator %s%s\n", static_cast<LPCTSTR>(m_status.GetPaneText(i)), off ? " off" : "");
    }
    std::printf("preview %d\n", GetPrintPreviewFrame() != nullptr ? 1 : 0);
    CString active;
    if (CMDIChildWnd* child = MDIGetActive()) child->GetWindowText(active);
    std::printf("active %s\n", active.IsEmpty() ? "-" : static_cast<LPCTSTR>(active));
    std::printf("fullscreen %d\n", IsFullScreen() ? 1 : 0);
    std::printf("frameactive %d\n", ::GetActiveWindow() == GetSafeHwnd() ? 1 : 0);
    TellPanes();
    std::printf("ready\n");
    std::fflush(stdout);
  }

  static const char* StateOf(CKitDockingControlBar& pane) {
    return pane.IsAutoHideMode()     ? "autohide"
           : pane.IsTabbed()         ? "tabbed"
           : !pane.IsWindowVisible() ? "hidden"
           : pane.IsDocked()         ? "docked"
                                     : "floating";
  }

  // Where a hand takes each pane: its caption (its group's or its floating
  // frame's), its pin, or its button on the frame's edge once pinned away.
  void TellPanes() {
    for (int i = 0; i < 3; ++i) {
      CKitDockingControlBar& pane = m_panes[i];
      if (pane.IsAutoHideMode()) {
        CKitAutoHideToolBar* strip = pane.GetAutoHideToolBar();
        CKitAutoHideButton* button = pane.GetAutoHideButton();
        if (strip == nullptr || button == nullptr) continue;
        CPoint at = button->GetRect().CenterPoint();
        strip->ClientToScreen(&at);
        std::printf("autohide %s %d %d\n", kPaneNames[i], static_cast<int>(at.x), static_cast<int>(at.y));
        continue;
      }
      // A tab behind the shown one is told as well.
      if (!pane.IsWindowVisible() && !pane.IsTabbed()) continue;
      CRect r;
      pane.GetWindowRect(r);
      CRect caption = r;
      int height = pane.GetCaptionHeight();
      if (pane.IsTabbed())
        if (auto* bar = DYNAMIC_DOWNCAST(CKitDockingControlBar, pane.GetParent()->GetParent())) {
          bar->GetWindowRect(caption);
          height = bar->GetCaptionHeight();
        }
      if (auto* mini = static_cast<CKitMiniFrameWnd*>(pane.GetParentMiniFrame(TRUE))) {
        mini->GetWindowRect(caption);
        height = mini->GetCaptionHeight() + 8;
      }
      std::printf("pane %s %s %d %d %d %d %d %d\n", kPaneNames[i], StateOf(pane), static_cast<int>(caption.left + 12),
                  static_cast<int>(caption.top + height / 2), static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
      if (pane.GetParentMiniFrame(TRUE) != nullptr) continue;
      CKitCaptionButton* pin = pane.FindButtonByHit(CKitDockingControlBar::HIT_PIN);
      if (pin == nullptr || pin->m_bHidden) continue;
      const CPoint at = pin->GetRect().CenterPoint() + r.TopLeft();
      std::printf("pin %s %d %d\n", kPaneNames[i], static_cast<int>(at.x), static_cast<int>(at.y));
    }
  }

  // Each pane's place as it is saved.
  void PrintLayout() {
    for (int i = 0; i < 3; ++i) {
      CKitDockingControlBar& pane = m_panes[i];
      // A tab is told by its tabbed bar's place.
      CKitBaseControlBar* placed = &pane;
      if (pane.IsTabbed())
        if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pane.GetParent()->GetParent())) placed = bar;
      const char* state = StateOf(pane);
      const DWORD side = placed->GetCurrentAlignment();
      const BOOL floatingGroup = placed != &pane && placed->GetParentMiniFrame(TRUE) != nullptr;
      const char* sideName = floatingGroup               ? "floating"
                             : side == CBRS_ALIGN_LEFT   ? "left"
                             : side == CBRS_ALIGN_RIGHT  ? "right"
                             : side == CBRS_ALIGN_TOP    ? "top"
                             : side == CBRS_ALIGN_BOTTOM ? "bottom"
                                                         : "none";
      CRect r;
      placed->GetWindowRect(r);
      char tab[16] = "";
      if (auto* tabs = pane.IsTabbed() ? DYNAMIC_DOWNCAST(CKitBaseTabWnd, pane.GetParent()) : nullptr) {
        const int index = tabs->GetTabFromHwnd(pane.GetSafeHwnd());
        std::snprintf(tab, sizeof tab, " %d%s", index, index == tabs->GetActiveTab() ? "*" : "");
      }
      std::printf("%s %s %s %d %d %d %d%s\n", kPaneNames[i], state, sideName, static_cast<int>(r.left),
                  static_cast<int>(r.top), static_cast<int>(r.right), static_cast<int>(r.bottom), tab);
    }
    std::fflush(stdout);
  }

  // A document tab's menu: close the document, or move it to a new or to
  // the next or previous group, as the client area allows.
  BOOL OnShowMDITabContextMenu(CPoint point, DWORD dwAllowedItems, BOOL /*bDrop*/) override {
    HMENU menu = ::CreatePopupMenu();
    std::string items = "Close";
    ::AppendMenu(menu, MF_STRING, kCloseDoc, "&Close");
    const struct {
      DWORD bit;
      UINT command;
      const char* text;
      const char* name;
    } moves[] = {
        {CKitMainClientAreaWnd::MDITAB_NEW_VERT_GROUP, kNewVertGroup, "New &Vertical Tab Group", "NewVertical"},
        {CKitMainClientAreaWnd::MDITAB_NEW_HORZ_GROUP, kNewHorzGroup, "New &Horizontal Tab Group", "NewHorizontal"},
        {CKitMainClientAreaWnd::MDITAB_MOVE_TO_PREV, kMovePrev, "Move to &Previous Tab Group", "MovePrevious"},
        {CKitMainClientAreaWnd::MDITAB_MOVE_TO_NEXT, kMoveNext, "Move to &Next Tab Group", "MoveNext"},
    };
    BOOL separated = FALSE;
    for (const auto& move : moves) {
      if ((dwAllowedItems & move.bit) == 0) continue;
      if (!separated) ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      separated = TRUE;
      ::AppendMenu(menu, MF_STRING, move.command, move.text);
      items += std::string(" ") + move.name;
    }
    auto* popup = new CKitPopupMenu;
    if (!popup->Create(this, point.x, point.y, menu, FALSE, TRUE)) return FALSE;
    if (m_bEvents) {
      std::printf("tabmenu %s\nready\n", items.c_str());
      std::fflush(stdout);
    }
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_bEvents && pMsg->message == WM_LBUTTONUP) PostMessage(kTellPlaces);
    if (m_bEvents && pMsg->message == WM_KEYDOWN && pMsg->wParam == 'E' && ::GetKeyState(VK_CONTROL) < 0) {
      PostMessage(kTellPlaces);
      return TRUE;
    }
    return CKitMDIFrameWnd::PreTranslateMessage(pMsg);
  }

 protected:
  // The commands go through the message map, so that menus and toolbars
  // find their handlers and show them enabled.
  afx_msg void OnNew() { OpenDocument(CString()); }
  afx_msg void OnFullScreen() {
    ShowFullScreen();
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  afx_msg void OnWindows() {
    ShowWindowsDialog();
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  afx_msg void OnPreview() {
    if (CMDIChildWnd* child = MDIGetActive())
      if (CView* view = child->GetActiveView()) OnFilePrintPreview(view);
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  afx_msg void OnQuit() { PostMessage(WM_CLOSE); }
  afx_msg void OnCloseDoc() {
    if (CMDIChildWnd* child = MDIGetActive()) child->SendMessage(WM_CLOSE);
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  afx_msg void OnMoveToGroup(UINT nID) {
    if (nID == kNewVertGroup || nID == kNewHorzGroup)
      m_wndClientArea.SplitActiveChildToNewGroup(nID == kNewVertGroup);
    else
      m_wndClientArea.MoveActiveChildToAdjacentGroup(nID == kMoveNext);
    if (m_bEvents) PostMessage(kTellPlaces);
  }
  DECLARE_MESSAGE_MAP()
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kTellPlaces) {
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      TellPlaces();
      return 0;
    }
    // The arrangement is kept while every document still has its window.
    if (message == WM_CLOSE && GetPrintPreviewFrame() == nullptr && !IsFullScreen()) SaveMDIState(Profile());
    if (message == WM_CLOSE && m_bPrintLayout) PrintLayout();
    return CKitMDIFrameWnd::WindowProc(message, wParam, lParam);
  }
  void PostNcDestroy() override {
    // The object stays with main.
  }
};

BEGIN_MESSAGE_MAP(DemoFrame, CKitMDIFrameWnd)
  ON_COMMAND(kNew, OnNew)
  ON_COMMAND(kFullScreen, OnFullScreen)
  ON_COMMAND(kWindows, OnWindows)
  ON_COMMAND(kPreview, OnPreview)
  ON_COMMAND(kQuit, OnQuit)
  ON_COMMAND(kCloseDoc, OnCloseDoc)
  ON_COMMAND_RANGE(kNewVertGroup, kMoveNext, OnMoveToGroup)
END_MESSAGE_MAP()

class DemoApp : public CWinApp, public CKitWorkspace {
 public:
  DemoApp() : CWinApp("MdiDemo"), CKitWorkspace(TRUE) {}
};

int Run(int argc, char** argv, DemoApp& app) {
  DemoFrame frame;
  CKitAppBarWnd appBar;
  bool quit = false, reset = false, withAppBar = false;
  std::vector<CString> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reset")) {
      reset = true;
    } else if (!std::strcmp(argv[i], "--events")) {
      frame.m_bEvents = TRUE;
    } else if (!std::strcmp(argv[i], "--quit")) {
      quit = true;
    } else if (!std::strcmp(argv[i], "--print-layout")) {
      frame.m_bPrintLayout = TRUE;
    } else if (!std::strcmp(argv[i], "--appbar")) {
      withAppBar = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: uikit-mdi-demo [--reset] [--events] [--quit] [--print-layout] [--appbar] [FILE...]\n");
      return 2;
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (reset) app.CleanState();
  CKitVisualManager::SetDefaultManager(RUNTIME_CLASS(CKitVisualManager2003));
  if (!frame.Build()) return 1;
  app.m_pMainWnd = &frame;
  // The panes where the frame last left them (the workspace saves them as
  // the frame closes).
  if (!reset) app.LoadState(nullptr, frame.GetFrameImpl());
  if (withAppBar && appBar.Create("MDI demo bar", CRect(300, 200, 500, 500), nullptr)) {
    if (!appBar.LoadState(frame.Profile(), 0)) appBar.SetSide(ABE_RIGHT);
    appBar.ShowWindow(SW_SHOWNOACTIVATE);
  }
  if (files.empty()) {
    if (!reset) frame.LoadMDIState(frame.Profile());
  } else {
    for (const CString& file : files) frame.OpenDocument(file);
  }
  if (frame.m_bEvents) frame.PostMessage(kTellPlaces);
  if (quit) frame.PostMessage(WM_CLOSE);
  // A signal closes the frame as its close box does: the layout is saved.
  NvCloseOnSignals(frame.GetSafeHwnd());
  MSG msg;
  while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
    if (!frame.GetSafeHwnd() || !CWnd::WalkPreTranslateTree(frame.GetSafeHwnd(), &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
    if (!frame.GetSafeHwnd()) break;
  }
  app.m_pMainWnd = nullptr;
  if (appBar.GetSafeHwnd() != nullptr) {
    appBar.SaveState(frame.Profile(), 0);
    appBar.DestroyWindow();
  }
  NvStopCloseOnSignals();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  KitInstall();
  DemoApp app;
  app.SetRegistryKey("Norvale");
  app.SetRegistryBase("MdiDemo Workspace");
  const int result = Run(argc, argv, app);
  KitLibraryCleanUp();
  return result;
}
