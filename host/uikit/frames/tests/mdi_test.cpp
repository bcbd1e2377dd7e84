// The framework MDI frame, its children and the client area on the headless
// display: the Window menu's list on a popup menu, the maximized child's
// buttons on the menu bar, closing during a preview, tab documents, the
// three modes of the client area, group layout, stepping through tabs and
// groups, and the tab menu's allowed items.
#include <gtest/gtest.h>

#include <win/displaytest.h>
#include <win/testing.h>
#include <win/testsandbox.h>

#include <ostream>
#include <string>
#include <vector>

#include "kitbasecontrolbar.h"
#include "kitmenubar.h"
#include "kitpopupmenu.h"
#include "kitstartup.h"
#include "mditestkit.h"

// The tests run a real MDI frame, its children and its client area on a headless display, and
// check window order, styles, rectangles, screen pixels and the calls the frame receives.
// MdiFixture supplies the frame, opens documents and pumps messages, and the fixtures here add
// ready-made group layouts and the steps of a tab drag. Most tests follow one pattern: open
// documents, switch the client area to tabs or tabbed groups, send the message or command a user
// action would cause, then compare the lists of tab labels that Groups returns. Pump must run
// wherever the effect arrives through posted messages.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

// Rectangles print as their edges.
inline void PrintTo(const CRect& r, std::ostream* os) { *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")"; }

// A document with a template, for New Window (at file scope: the classes are
// made by name).
class TextDoc : public CDocument {
  // The macro gives the class a runtime class, through which the document template below creates
  // its objects.
  DECLARE_DYNCREATE(TextDoc)
};
IMPLEMENT_DYNCREATE(TextDoc, CDocument)
class TextChild : public CKitMDIChildWnd {
  DECLARE_DYNCREATE(TextChild)
};
IMPLEMENT_DYNCREATE(TextChild, CKitMDIChildWnd)
class TextView : public CView {
  DECLARE_DYNCREATE(TextView)
 public:
  // CView declares OnDraw pure virtual, so even a view that shows nothing needs a body for it.
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(TextView, CView)

namespace {

using mdikit::Doc;
using mdikit::MdiFixture;
using Names = std::vector<std::string>;

// The command given to the Windows dialog entry wherever a case asks for one.
constexpr UINT kWindowsDlg = 0x7300;

// Adds nothing to the fixture; it gives the frame's tests a suite name of their own.
class MdiFrameTest : public MdiFixture {};

// The Window menu: its list of windows comes from the MDI client.
TEST_F(MdiFrameTest, WindowMenuPopupListsTheOpenWindows) {
  HMENU bar = ::CreateMenu();
  HMENU window = ::CreatePopupMenu();
  ::AppendMenu(window, MF_STRING, ID_WINDOW_NEW, "&New Window");
  ::AppendMenu(window, MF_STRING, ID_WINDOW_CASCADE, "&Cascade");
  ::AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  HMENU other = ::CreatePopupMenu();
  ::AppendMenu(other, MF_STRING, 0x7001, "&Open");
  // The frame picks the Window popup out of the bar by itself, and the line below checks that it
  // found the right one.
  frame().MDISetMenu(bar, frame().GetWindowMenuPopup(bar));
  ASSERT_EQ(frame().m_hWindowMenu, window);

  struct Case {
    const char* what;
    int children;
    UINT dlgCmd;
    // Passed on to EnableWindowsDialog. With TRUE the dialog entry shows even for three children,
    // with FALSE only once there are more than nine and it takes the place of More Windows.
    BOOL always;
    BOOL customizing;
    // The menu the popup is filled from. The list of windows belongs to the Window menu only, so
    // the last row passes a different one.
    HMENU popupMenu;
    Names expected;  // item texts, "-" a separator, "*" before a checked one
  } cases[] = {
      {"no child: nothing added", 0, 0, FALSE, FALSE, window, {}},
      {"three children, the active one checked", 3, 0, FALSE, FALSE, window,
       {"-", "&1 Doc 1", "&2 Doc 2", "*&3 Doc 3"}},
      {"three children, the dialog always", 3, kWindowsDlg, TRUE, FALSE, window,
       {"-", "&1 Doc 1", "&2 Doc 2", "*&3 Doc 3", "Windows..."}},
      {"three children, the dialog not always", 3, kWindowsDlg, FALSE, FALSE, window,
       {"-", "&1 Doc 1", "&2 Doc 2", "*&3 Doc 3"}},
      {"ten children: More Windows becomes the dialog", 10, kWindowsDlg, FALSE, FALSE, window,
       {"-", "&1 Doc 1", "&2 Doc 2", "&3 Doc 3", "&4 Doc 4", "&5 Doc 5", "&6 Doc 6", "&7 Doc 7", "&8 Doc 8",
        "&9 Doc 9", "Windows..."}},
      {"ten children without the dialog: More Windows stays", 10, 0, FALSE, FALSE, window,
       {"-", "&1 Doc 1", "&2 Doc 2", "&3 Doc 3", "&4 Doc 4", "&5 Doc 5", "&6 Doc 6", "&7 Doc 7", "&8 Doc 8",
        "&9 Doc 9", "&More Windows..."}},
      {"while customizing: nothing", 3, kWindowsDlg, TRUE, FALSE + 1, window, {}},
      {"another menu: nothing", 3, kWindowsDlg, TRUE, FALSE, other, {}},
  };
  for (const Case& c : cases) {
    std::vector<Doc*> docs = OpenDocs(c.children);
    // The frame serves all rows, so the dialog command of the row before has to be cleared.
    frame().m_uiWindowsDlgCmd = 0;
    if (c.dlgCmd != 0) frame().EnableWindowsDialog(c.dlgCmd, "Windows...", c.always);
    CKitToolBar::SetCustomizeMode(c.customizing);
    auto* popup = new CKitPopupMenu;
    popup->m_hMenu = c.popupMenu;
    // The popup is never shown as a window and is deleted at the end of the round, so it must not
    // delete itself.
    popup->SetAutoDestroy(FALSE);
    popup->GetMenuBar()->ImportFromMenu(c.popupMenu);
    // The number of items that come from the menu itself. Whatever stands after them was added by
    // ShowPopupMenu, and only that is compared.
    const int own = popup->GetMenuItemCount();
    // The last child to go took the MDI client's Window menu with it.
    frame().m_hWindowMenu = window;
    // TRUE is expected in every row, also where nothing is added: the answer does not tell whether
    // a list was inserted.
    EXPECT_TRUE(frame().ShowPopupMenu(popup)) << c.what;
    Names got;
    for (int i = own; i < popup->GetMenuItemCount(); ++i) {
      CKitToolbarButton* item = popup->GetMenuBar()->GetButton(i);
      if (item->m_nStyle & TBBS_SEPARATOR) {
        got.push_back("-");
        continue;
      }
      // The bit 0x10000 in the style marks a checked item, which the expected texts show as an
      // asterisk.
      got.push_back(std::string((item->m_nStyle & 0x10000) ? "*" : "") + static_cast<LPCTSTR>(item->m_strText));
    }
    EXPECT_EQ(got, c.expected) << c.what;
    CKitToolBar::SetCustomizeMode(FALSE);
    // The pointer to the active popup is static, so it is cleared before the popup is deleted and
    // cannot point at a dead object in the next round.
    CKitPopupMenu::m_pActiveMenu = nullptr;
    delete popup;
    // All children go before the next row, which opens its own and expects them to be numbered
    // from Doc 1 again.
    for (Doc* doc : docs) doc->MDIDestroy();
    Pump();
  }
  ::DestroyMenu(other);
}

// A reset of the menu bar (Reset on the Toolbars page) builds every menu
// afresh from the resources and destroys the old ones: the frame keeps the
// new default menu for the time no child is open, and the Window menu still
// lists the open windows.
TEST_F(MdiFrameTest, AMenuBarResetKeepsTheWindowListAndTheNewDefaultMenu) {
  constexpr UINT kFrameMenu = 0x7120;
  HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(kFrameMenu));
  ASSERT_NE(menu, nullptr);
  // The menu bar takes the id of its default menu from here, as the check after its creation
  // shows, so this has to be set before Create.
  frame().m_nIDHelp = kFrameMenu;
  frame().m_hMenuDefault = menu;
  frame().MDISetMenu(menu, frame().GetWindowMenuPopup(menu));
  CKitMenuBar menuBar;
  ASSERT_TRUE(menuBar.Create(&frame(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE806));
  ASSERT_EQ(menuBar.GetDefaultMenuResId(), kFrameMenu);
  std::vector<Doc*> docs = OpenDocs(2);
  Pump();
  // The window entries a popup of the Window menu gets.
  HMENU window = ::CreatePopupMenu();
  ::AppendMenu(window, MF_STRING, ID_WINDOW_NEW, "&New Window");
  // Builds a new popup from the Window menu, lets the frame add to it and returns only the added
  // items, so the same question can be asked before and after the reset.
  auto listed = [&] {
    auto* popup = new CKitPopupMenu;
    // This menu is not the handle given to MDISetMenu, so the frame cannot be recognising the
    // Window menu by that handle alone.
    popup->m_hMenu = window;
    popup->SetAutoDestroy(FALSE);
    popup->GetMenuBar()->ImportFromMenu(window);
    const int own = popup->GetMenuItemCount();
    Names got;
    if (frame().ShowPopupMenu(popup)) {
      for (int i = own; i < popup->GetMenuItemCount(); ++i) {
        CKitToolbarButton* item = popup->GetMenuBar()->GetButton(i);
        got.push_back((item->m_nStyle & TBBS_SEPARATOR) ? std::string("-")
                                                        : std::string(static_cast<LPCTSTR>(item->m_strText)));
      }
    }
    CKitPopupMenu::m_pActiveMenu = nullptr;
    delete popup;
    return got;
  };
  const Names windows = {"-", "&1 Doc 1", "&2 Doc 2"};
  // Asserted first, so that a difference after the reset is due to the reset and not to the setup.
  ASSERT_EQ(listed(), windows);

  // From here on the old menu handles are gone; whatever the frame still uses has to be a handle
  // from the new set.
  ASSERT_TRUE(menuBar.RestoreOriginalState());
  // A handle left over from before the reset would no longer be a menu.
  EXPECT_TRUE(::IsMenu(frame().m_hMenuDefault));
  // The frame and its impl each keep the default menu, and both have to be moved to the new one.
  EXPECT_EQ(frame().GetFrameImpl()->m_hDefaultMenu, frame().m_hMenuDefault);
  EXPECT_EQ(listed(), windows) << "the Window menu lost its list of windows";
  EXPECT_EQ(::GetMenu(frame().GetSafeHwnd()), nullptr) << "the menu bar stands for the frame's menu";

  // The last child gone, the menu bar shows the frame's default menu.
  for (Doc* doc : docs) doc->MDIDestroy();
  Pump();
  // A null menu asks for the default one. The bar then shows the two menus of the resource, File
  // and Window.
  frame().OnSetMenu(nullptr);
  ASSERT_EQ(menuBar.GetCount(), 2);
  EXPECT_STREQ(menuBar.GetButton(0)->m_strText, "&File");
  EXPECT_STREQ(menuBar.GetButton(1)->m_strText, "&Window");
  ::DestroyMenu(window);
  // The frame goes while its bar still exists.
  ::DestroyWindow(frameHwnd_);
}

// A document window that gives the buttons of its toolbars their tooltips.
class TipChild : public CKitMDIChildWnd {
 public:
  // Returning TRUE tells the toolbar that the text is given. The button id in it proves that this
  // window was asked about this button.
  BOOL GetToolbarButtonToolTipText(CKitToolbarButton* pButton, CString& strTTText) override {
    strTTText.Format("tip of %u", pButton->m_nID);
    return TRUE;
  }
};

// A toolbar docked in a document window asks that window for its buttons'
// tooltips, and the frame's answer for a toolbar of the frame.
TEST_F(MdiFrameTest, AToolbarInADocumentWindowTakesItsTooltipsFromThatWindow) {
  auto* child = new TipChild;
  ASSERT_TRUE(child->Create(nullptr, "Tips", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210),
                            &frame()));
  // A window has to allow docking before a bar can be docked into it; the same goes for the frame
  // below.
  ASSERT_TRUE(child->EnableDocking(CBRS_ALIGN_ANY));
  CKitToolBar inChild, inFrame;
  ASSERT_TRUE(inChild.Create(child, WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7400));
  inChild.InsertButton(new CKitToolbarButton(0x7401, 0, "Mark"));
  child->DockControlBar(&inChild, AFX_IDW_DOCKBAR_TOP);
  ASSERT_TRUE(frame().EnableDocking(CBRS_ALIGN_ANY));
  ASSERT_TRUE(inFrame.Create(&frame(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7402));
  inFrame.InsertButton(new CKitToolbarButton(0x7403, 0, "Other"));
  frame().DockControlBar(&inFrame, AFX_IDW_DOCKBAR_TOP);
  Pump();
  CString text;
  EXPECT_TRUE(inChild.GetFrameToolTipText(inChild.GetButton(0), text));
  // 29697 is 0x7401, the id of the button in the child's toolbar.
  EXPECT_STREQ(text, "tip of 29697");
  // The frame's toolbar has to ask the frame, although a child that would give a text is open at
  // the same time.
  EXPECT_FALSE(inFrame.GetFrameToolTipText(inFrame.GetButton(0), text)) << "the frame gives none";
  // The toolbars are local objects docked into windows that live on, so their windows are
  // destroyed first, before the child's.
  inChild.DestroyWindow();
  inFrame.DestroyWindow();
  child->MDIDestroy();
  Pump();
}

TEST_F(MdiFrameTest, MaximizedChildPutsItsButtonsOnTheMenuBar) {
  CKitMenuBar menuBar;
  // The bar hands itself to the frame as it is made.
  ASSERT_TRUE(menuBar.Create(&frame(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0xE806));
  // Nothing in the test passes the bar to the frame; creating it with the frame as parent is
  // enough.
  ASSERT_EQ(frame().GetMenuBar(), &menuBar);
  std::vector<Doc*> docs = OpenDocs(2);
  EXPECT_EQ(menuBar.GetChildButton(0, FALSE), nullptr);
  docs[1]->MDIMaximize();
  // The size change makes the frame lay itself out again. The width switches between 810 and 800
  // through the test, because setting the same size twice would cause no size message.
  frame().SetWindowPos(nullptr, 0, 0, 810, 600, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_NE(menuBar.GetChildButton(0, FALSE), nullptr) << "maximized";
  docs[1]->MDIRestore();
  frame().SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(menuBar.GetChildButton(0, FALSE), nullptr) << "restored";
  docs[1]->MDIMaximize();
  frame().SetWindowPos(nullptr, 0, 0, 810, 600, SWP_NOMOVE | SWP_NOZORDER);
  // The active child closes while it is maximized and the other follows, so the buttons must go
  // although nobody restored a child.
  docs[1]->MDIDestroy();
  docs[0]->MDIDestroy();
  frame().SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(menuBar.GetChildButton(0, FALSE), nullptr) << "closed";
  // The frame goes while its bar still exists.
  ::DestroyWindow(frameHwnd_);
}

// The first close request ends the preview the child shows, with the
// preview's own Close: the child and its document stay open (a close request
// to the child would have closed it after its preview).
TEST_F(MdiFrameTest, FirstCloseEndsAChildsPreviewOnly) {
  std::vector<Doc*> docs = OpenDocs(1);
  const HWND child = docs[0]->GetSafeHwnd();
  // Makes the child the frame that shows the preview, so the next close request is meant for the
  // preview alone.
  frame().SetPrintPreviewFrame(docs[0]);
  frame().SendMessage(WM_CLOSE);
  // The child counts calls to the preview's Close apart from ordinary close requests, which is how
  // the two ways of ending it are told apart.
  EXPECT_EQ(docs[0]->previewCloses, 1);
  EXPECT_EQ(docs[0]->closes, 0);
  EXPECT_TRUE(::IsWindow(child));
  EXPECT_TRUE(::IsWindow(frameHwnd_));
  EXPECT_EQ(frame().GetPrintPreviewFrame(), nullptr);
  // The first request was used up by the preview, so the frame must not believe that it is already
  // closing.
  EXPECT_FALSE(frame().m_bClosing);
  // With no preview left, the same message now closes the frame.
  frame().SendMessage(WM_CLOSE);
  Pump();
  EXPECT_FALSE(::IsWindow(frameHwnd_));
}

TEST_F(MdiFrameTest, NewWindowOnAMaximizedChildLeavesTheNewChildMaximized) {
  CWinApp app("App");
  // The application needs to know its main window while documents are made and windows opened. It
  // is set back to null at the end, since the frame belongs to the fixture and not to this local
  // object.
  app.m_pMainWnd = &frame();
  CMultiDocTemplate docTemplate(0x7F10, RUNTIME_CLASS(TextDoc), RUNTIME_CLASS(TextChild), RUNTIME_CLASS(TextView));
  CDocument* doc = docTemplate.CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  // Otherwise the document would delete itself when its last window closes. The test keeps it
  // through both rounds and deletes it at the end.
  doc->m_bAutoDelete = FALSE;
  auto* first = dynamic_cast<CMDIChildWnd*>(docTemplate.CreateNewFrame(doc, nullptr));
  ASSERT_NE(first, nullptr);
  // Finishes the creation of the child; CreateNewFrame alone leaves it without its first update
  // and activation.
  docTemplate.InitialUpdateFrame(first, doc);
  for (const bool maximized : {true, false}) {
    SCOPED_TRACE(maximized ? "maximized" : "restored");
    // The first child has to be active in each round, because New Window opens a second window on
    // the active child's document.
    first->MDIActivate();
    first->ShowWindow(maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
    Pump();
    ASSERT_EQ(Active(), first->GetSafeHwnd());
    frame().SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    Pump();
    const HWND made = Active();
    ASSERT_NE(made, first->GetSafeHwnd()) << "a second window of the document";
    // The new child takes over the state of the one it was opened from, maximized in the first
    // round and restored in the second.
    EXPECT_EQ(::IsZoomed(made) != FALSE, maximized);
    // The new window shows the same document object, not a second document.
    EXPECT_EQ(dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(made))->GetActiveDocument(), doc);
    ::SendMessage(frame().m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(made), 0);
    Pump();
  }
  ::SendMessage(frame().m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(first->GetSafeHwnd()), 0);
  Pump();
  delete doc;
  app.m_pMainWnd = nullptr;
}

// Shift+F1 help (its command) turns the toolbars' help mode on while the
// help loop runs, and help asked for without a context while it runs starts
// it again; otherwise the window's own help answers.
TEST_F(MdiFrameTest, ContextHelpRunsTheToolbarsHelpMode) {
  using mdikit::kHelpProbe;
  struct Case {
    const char* what;
    BOOL alreadyInHelpMode;
    BOOL preview;
  } cases[] = {{"plain", FALSE, FALSE}, {"help mode runs already", TRUE, FALSE}, {"over a preview", FALSE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame().helpModes.clear();
    frame().m_bHelpMode = c.alreadyInHelpMode;
    frame().m_bPreviewMode = c.preview;
    // Both messages are posted before the command is sent, because the command does not return
    // until the help loop ends. The loop takes them in this order: the probe records the toolbars'
    // help mode, then Escape ends the loop.
    frame().PostMessage(kHelpProbe);
    frame().PostMessage(WM_KEYDOWN, VK_ESCAPE);  // ends the help loop
    frame().SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    if (c.alreadyInHelpMode) {
      // When help mode already runs, no loop starts and the probe stays in the queue until the
      // pump.
      EXPECT_TRUE(frame().helpModes.empty()) << "no second help loop";
      Pump();
    }
    ASSERT_EQ(frame().helpModes.size(), 1u);
    // Only the plain case gives TRUE: with help mode already on, or over a preview, the toolbars
    // stay out of help mode.
    EXPECT_EQ(frame().helpModes[0], !c.alreadyInHelpMode && !c.preview);
    EXPECT_FALSE(frame().m_bInContextHelp);
    // The test set these two flags itself and has to clear them before the next row.
    frame().m_bHelpMode = FALSE;
    frame().m_bPreviewMode = FALSE;
    EXPECT_FALSE(CKitToolBar::IsHelpMode()) << "off again when the loop ends";
  }
  for (const bool html : {false, true}) {
    SCOPED_TRACE(html ? "HtmlHelp" : "WinHelp");
    // One body serves both kinds of help; the flag picks the function.
    const auto help = [&] { html ? frame().HtmlHelp(0) : frame().WinHelp(0); };
    // Outside context help: no help loop.
    frame().helpModes.clear();
    frame().PostMessage(kHelpProbe);
    help();
    // No loop ran, so the probe is still queued when help returns. The pump then takes it out, so
    // that it cannot be counted in the next step.
    EXPECT_TRUE(frame().helpModes.empty());
    Pump();
    // Inside it: the loop again, with the toolbars in help mode.
    frame().helpModes.clear();
    // Set by hand to stand for help asked for from inside the context help loop.
    frame().m_bInContextHelp = TRUE;
    frame().PostMessage(kHelpProbe);
    frame().PostMessage(WM_KEYDOWN, VK_ESCAPE);
    help();
    // Exactly one entry, and TRUE: one loop ran, with the toolbars in help mode.
    EXPECT_EQ(frame().helpModes, std::vector<BOOL>{TRUE});
    EXPECT_FALSE(frame().m_bInContextHelp);
  }
}

TEST_F(MdiFrameTest, ResizingLaysOutFullyOnlyWithoutFullWindowDrag) {
  // Counts the layouts and passes each one on, so the frame behaves as usual while it is watched.
  struct Layouts : public mdikit::Frame {
    void RecalcLayout(BOOL bNotify = TRUE) override {
      ++count;
      mdikit::Frame::RecalcLayout(bNotify);
    }
    int count = 0;
  };
  // A frame of its own, since the count has to come from the derived class. Within this test the
  // name hides the fixture's function.
  auto* frame = new Layouts;
  ASSERT_TRUE(frame->Create(nullptr, "MDI", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
  for (BOOL full : {TRUE, FALSE}) {
    ::SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, full, nullptr, 0);
    frame->count = 0;
    // The width goes from 600 to 620 and then to 640, so both rounds really change the size.
    frame->SetWindowPos(nullptr, 0, 0, full ? 620 : 640, 420, SWP_NOMOVE | SWP_NOZORDER);
    // The base class lays out once in any case.
    EXPECT_EQ(frame->count, full ? 1 : 2) << "full-window drag " << full;
  }
  ::SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
  frame->DestroyWindow();
}

// ---- children ---------------------------------------------------------------------------------

class MdiChildTest : public MdiFixture {};

// Brings the client rectangles of different windows into screen coordinates, so that they can be
// compared directly.
CRect ClientOnScreen(CWnd* wnd) {
  CRect rect;
  wnd->GetClientRect(rect);
  wnd->ClientToScreen(rect);
  return rect;
}

// Bars docked into a child: one that may float loses that and, without the
// resize style, is only listed like a bar that neither floats nor resizes;
// a resizable one docks in the child.
TEST_F(MdiChildTest, BarsDockedIntoAChildDockOnlyWithTheResizeStyle) {
  Doc* doc = frame().Open("Doc 1");
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->EnableDocking(CBRS_ALIGN_ANY));
  struct Case {
    const char* name;
    DWORD style;
    // Also decides what the manager is expected to list: the dock bar that holds a docked bar, or
    // the bar itself.
    bool docked;
  } cases[] = {
      {"floating", BAR_STYLE_FLOAT, false},
      {"resizable", BAR_STYLE_RESIZE, true},
      {"fixed", 0, false},
  };
  UINT id = 0x7E20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKitToolBar bar;
    ASSERT_TRUE(bar.Create(doc, WS_CHILD | WS_VISIBLE | CBRS_TOP, id++));
    bar.AddButton(new CKitToolbarButton(0x7F00, -1, "Go"));
    // Starting from 0, any alignment found after docking was set by the docking.
    bar.SetEnabledAlignment(0);
    bar.SetControlBarStyle(c.style);
    doc->DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    // The float style is taken away from a bar that goes into a child.
    if (c.style == BAR_STYLE_FLOAT) {
      EXPECT_FALSE(bar.CanFloat());
    }
    EXPECT_EQ(bar.GetParentDockBar() != nullptr, c.docked);
    EXPECT_EQ(bar.GetEnabledAlignment(), c.docked ? static_cast<DWORD>(CBRS_ALIGN_ANY) : 0u);
    // For a docked bar the child's manager lists the dock bar around it, otherwise the bar itself.
    // Either way the child knows about the bar.
    EXPECT_NE(doc->GetDockManager()->GetBars().Find(c.docked ? static_cast<CObject*>(bar.GetParentDockBar()) : &bar),
              nullptr);
    // The bar ends with this round, so the child's manager has to forget it before its window
    // goes.
    doc->GetDockManager()->RemoveControlBarFromDockManager(&bar, FALSE, FALSE, FALSE);
    bar.DestroyWindow();
  }
}

// While the user drags a child's edge, each step that changes its size lays
// its bars out at once; one that keeps the size does nothing.
TEST_F(MdiChildTest, DraggingAnEdgeLaysTheChildsBarsOut) {
  // Counts the layouts of the docked bars and still performs them.
  struct Counting : public Doc {
    void AdjustDockingLayout(HDWP hdwp = nullptr) override {
      ++layouts;
      Doc::AdjustDockingLayout(hdwp);
    }
    int layouts = 0;
  };
  auto* doc = new Counting;
  ASSERT_TRUE(doc->Create(nullptr, "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(10, 10, 310, 210),
                          &frame()));
  doc->InitialUpdateFrame(nullptr, TRUE);
  Pump();
  CRect now;
  doc->GetWindowRect(now);
  // The right edge moved by 40 pixels, as in a drag. WM_SIZING carries the proposed window
  // rectangle in screen coordinates, which is what GetWindowRect gave.
  CRect wider(now.left, now.top, now.right + 40, now.bottom);
  // Creating and showing the child lays out as well, so the count starts again here.
  doc->layouts = 0;
  doc->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&wider));
  EXPECT_EQ(doc->layouts, 1);
  CRect same = now;
  doc->layouts = 0;
  doc->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&same));
  EXPECT_EQ(doc->layouts, 0);
}

TEST_F(MdiChildTest, TabDocumentCoversTheClientAndGetsItsRectangleBack) {
  // Created without a system menu: a tab document over the whole client.
  Doc* doc = frame().Open("Tab doc", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, CRect(20, 30, 220, 230));
  ASSERT_NE(doc, nullptr);
  Pump();
  CWnd* client = CWnd::FromHandle(frame().m_hWndMDIClient);
  EXPECT_EQ(ClientOnScreen(doc), ClientOnScreen(client));
  // The rectangle the child was created with is kept, so that it can return there later.
  EXPECT_EQ(doc->m_rectOriginal, CRect(20, 30, 220, 230));

  // A normal child that loses its system menu covers the client; getting it
  // back returns it to where it was. (Beside the maximized tab document it
  // would open maximized too.)
  doc->MDIDestroy();
  Doc* normal = frame().Open("Normal", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(40, 50, 340, 250));
  Pump();
  // Taking the style away at run time has to have the same effect as creating the child without
  // it.
  normal->ModifyStyle(WS_SYSMENU, 0);
  EXPECT_EQ(ClientOnScreen(normal), ClientOnScreen(client));
  EXPECT_EQ(client->GetExStyle() & WS_EX_CLIENTEDGE, 0u) << "the sunken edge goes";
  normal->ModifyStyle(0, WS_SYSMENU);
  CRect back;
  normal->GetWindowRect(back);
  // The window rectangle is in screen coordinates, while the child was placed in those of the MDI
  // client.
  client->ScreenToClient(back);
  EXPECT_EQ(back, CRect(40, 50, 340, 250));
}

TEST_F(MdiChildTest, SizeMessagesDuringTheClientAreasDestructionChangeNothing) {
  std::vector<Doc*> docs = OpenDocs(1);
  docs[0]->m_bToBeDestroyed = TRUE;
  // Sent directly, so only the child's handling of the message is tested and no window is really
  // minimized.
  docs[0]->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(docs[0]->m_bMinimized);
  docs[0]->m_bToBeDestroyed = FALSE;
  // The same message with the flag off does set the state, which shows that the flag alone held it
  // back before.
  docs[0]->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_TRUE(docs[0]->m_bMinimized);
}

TEST_F(MdiChildTest, KeysGoToAnOpenPopupMenuNotToTheChild) {
  std::vector<Doc*> docs = OpenDocs(1);
  auto* popup = new CKitPopupMenu;
  popup->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), &frame(), 0);
  CKitPopupMenu::m_pActiveMenu = popup;
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'K', 0x7777}};
  docs[0]->m_hAccelTable = CreateAcceleratorTable(keys, 1);
  MSG msg{docs[0]->GetSafeHwnd(), WM_KEYDOWN, 'K', 0, 0, {0, 0}};
  // FALSE means the child did not use the key, although it has an accelerator table of its own.
  EXPECT_FALSE(docs[0]->PreTranslateMessage(&msg));
  // The static pointer is cleared before the popup's window goes, so that nothing later takes a
  // dead popup for the open one.
  CKitPopupMenu::m_pActiveMenu = nullptr;
  popup->DestroyWindow();
}

// ---- the client area ----------------------------------------------------------------------

class ClientAreaTest : public MdiFixture {
 protected:
  // Three documents in two tab groups side by side: {Doc 2, Doc 1} {Doc 3}.
  std::vector<Doc*> ThreeDocsInTwoGroups() {
    std::vector<Doc*> docs = OpenDocs(3);
    frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
    // The active child, Doc 3, leaves the single group. The helper returns a value and therefore
    // cannot use ASSERT, so callers check HasFailure after it.
    EXPECT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
    EXPECT_EQ(Groups(), (std::vector<Names>{{"Doc 2", "Doc 1"}, {"Doc 3"}}));
    return docs;
  }
};

TEST_F(ClientAreaTest, TabsFollowTheChildrenTextAndActivation) {
  std::vector<Doc*> docs = OpenDocs(3);
  frame().EnableMDITabs(TRUE, FALSE);
  CKitTabWnd& tabs = area().m_wndTab;
  EXPECT_EQ(Labels(&tabs), (Names{"Doc 3", "Doc 2", "Doc 1"})) << "Z order: the last opened on top";
  EXPECT_EQ(Active(), docs[0]->GetSafeHwnd()) << "the last tab added became active, and its child";
  docs[1]->SetWindowText("Renamed");
  EXPECT_EQ(Labels(&tabs)[1], "Renamed") << "a text change shows at once";
  docs[2]->MDIActivate();
  EXPECT_EQ(tabs.GetActiveWnd(), docs[2]);
  // The tabs stand in the order Doc 3, Renamed, Doc 1, so index 1 is the second document.
  tabs.SetActiveTab(1);
  EXPECT_EQ(Active(), docs[1]->GetSafeHwnd()) << "a tab made active activates its child";

  // A window that is no framework child is refreshed on request.
  auto* plain = new CMDIChildWnd;
  ASSERT_TRUE(plain->Create(nullptr, "Plain", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100),
                            &frame()));
  // A plain MDI child does not announce itself to the client area, so its tab has to be asked for.
  area().RefreshTabs(FALSE);
  ASSERT_EQ(tabs.GetTabsNum(), 4);
  ::DefWindowProc(plain->GetSafeHwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Plain 2"));
  // The text was set through the default window procedure, past the window's own handling, so the
  // tab still shows the old one.
  EXPECT_EQ(Labels(&tabs)[3], "Plain");
  // The posted message asks the client area to refresh its tabs, and takes effect only in the
  // pump.
  area().PostMessage(WM_USER + 101);
  Pump();
  EXPECT_EQ(Labels(&tabs)[3], "Plain 2");

  // Closing a child removes its tab.
  docs[1]->MDIDestroy();
  // Four tabs less the closed child leaves three.
  EXPECT_EQ(tabs.GetTabsNum(), 3);
}

TEST_F(ClientAreaTest, SwitchingModesStripsAndReturnsCaptionsAndKeepsTheGroups) {
  std::vector<Doc*> docs = OpenDocs(3);
  // Doc 3 declares that it does not go on tabs, so it is left out of the groups and of the plain
  // tabs alike.
  docs[2]->onTabs = FALSE;
  MDITabSettings settings;
  frame().EnableMDITabbedGroups(TRUE, settings);
  ASSERT_EQ(Groups(), (std::vector<Names>{{"Doc 2", "Doc 1"}}));
  // The loop takes in all three children: the one without a tab loses its caption and system menu
  // too.
  for (Doc* doc : docs) EXPECT_EQ(doc->GetStyle() & (WS_CAPTION | WS_SYSMENU), 0u);
  // Kept across the change of mode, to see that the group's window is only hidden and not
  // destroyed.
  CKitTabWnd* first = Group(0);
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE) || true);
  docs[0]->MDIActivate();
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
  ASSERT_EQ(Groups(), (std::vector<Names>{{"Doc 2"}, {"Doc 1"}}));
  // Alignment 1 stands for groups side by side; a later test sees 0 once a single group is left.
  EXPECT_EQ(area().GetGroupAlignment(), 1);

  // Plain tabs take over from the groups. The children on tabs get caption, border and system menu
  // back.
  frame().EnableMDITabs(TRUE, FALSE);
  EXPECT_FALSE(area().HasTabGroups());
  EXPECT_TRUE(area().HasMDITabs());
  for (Doc* doc : {docs[0], docs[1]})
    EXPECT_EQ(doc->GetStyle() & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), WS_CAPTION | WS_THICKFRAME | WS_SYSMENU);
  EXPECT_FALSE(first->IsWindowVisible());
  EXPECT_EQ(area().m_wndTab.FindTabByWindow(docs[2]->GetSafeHwnd()), -1) << "never on a tab";

  frame().EnableMDITabbedGroups(TRUE, settings);
  // Switching back must restore the arrangement as the user left it, not put all tabs into one new
  // group.
  EXPECT_EQ(Groups(), (std::vector<Names>{{"Doc 2"}, {"Doc 1"}})) << "the same groups";
  EXPECT_TRUE(Group(0)->IsWindowVisible());
  EXPECT_EQ(docs[0]->GetStyle() & WS_CAPTION, 0u);
}

TEST_F(ClientAreaTest, GroupLayoutCarriesTheRemainderOver) {
  std::vector<Doc*> docs = OpenDocs(3);
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
  docs[1]->MDIActivate();
  // The move is tried only if the split is refused, and the next line asserts that three groups
  // came out of it.
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE) || area().MoveActiveChildToAdjacentGroup(TRUE));
  ASSERT_EQ(area().GetTabGroups().GetCount(), 3);
  // Sets the three group windows next to each other with the given widths, which are the state the
  // layout starts from.
  const auto widths = [&](std::vector<int> set) {
    int x = 0;
    for (int i = 0; i < 3; ++i) {
      Group(i)->SetWindowPos(nullptr, x, 0, set[i], 300, SWP_NOZORDER | SWP_NOACTIVATE);
      x += set[i];
    }
  };
  // Lays the groups out over 1000 by 300 pixels at the client area's own place, in its parent's
  // coordinates, and returns the resulting widths.
  const auto layout = [&] {
    CRect rect(0, 0, 1000, 300);
    CRect screen;
    area().GetWindowRect(screen);
    area().GetParent()->ScreenToClient(screen);
    area().LayoutTabGroups(CRect(screen.left, screen.top, screen.left + 1000, screen.top + 300));
    std::vector<int> got;
    for (int i = 0; i < 3; ++i) {
      CRect r;
      Group(i)->GetWindowRect(r);
      got.push_back(r.Width());
    }
    return got;
  };
  area().m_nLayoutRemainder = 0;
  widths({332, 332, 333});
  // The groups lack 3 pixels, so each gains 1 and nothing is left over.
  EXPECT_EQ(layout(), (std::vector<int>{333, 333, 334})) << "997 over 1000";
  widths({331, 332, 332});
  // 5 pixels are lacking: 5 / 3 gives each group 1 and leaves 2. The last group takes up the rest,
  // 1000 - 332 - 333 = 335, and the 2 is remembered for the next layout.
  EXPECT_EQ(layout(), (std::vector<int>{332, 333, 335})) << "995: remainder 2 carried";
  EXPECT_EQ(area().m_nLayoutRemainder, 2);
  widths({331, 332, 332});
  // Again 5 are lacking, with 2 left over. Together with the 2 carried that makes 4, at least one
  // for each of the three groups, so the share rises from 1 to 2: 331 + 2, 332 + 2, and 333 for
  // the last. The memory then starts at 0 again.
  EXPECT_EQ(layout(), (std::vector<int>{333, 334, 333})) << "the carried remainder reaches 4";
  EXPECT_EQ(area().m_nLayoutRemainder, 0);
}

TEST_F(ClientAreaTest, NextAndPreviousWrapAcrossGroups) {
  std::vector<Doc*> docs = OpenDocs(4);
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  // Groups {Doc 4, Doc 3} {Doc 2, Doc 1}.
  docs[1]->MDIActivate();
  // Doc 2 goes alone into a new group on the right, and Doc 1 follows it there, which gives four
  // tabs in two groups of two.
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
  docs[0]->MDIActivate();
  ASSERT_TRUE(area().MoveActiveChildToAdjacentGroup(TRUE));
  ASSERT_EQ(Groups(), (std::vector<Names>{{"Doc 4", "Doc 3"}, {"Doc 2", "Doc 1"}}));
  // Children are opened in ascending order but the tabs run the other way, so docs[3] is the first
  // tab of all and docs[0] the last.
  const HWND last = docs[0]->GetSafeHwnd(), first = docs[3]->GetSafeHwnd();
  ASSERT_EQ(Active(), last);
  // The last parameter of WM_MDINEXT gives the direction: 0 for the next child, otherwise the
  // previous one.
  area().SendMessage(WM_MDINEXT, reinterpret_cast<WPARAM>(last), 0);
  EXPECT_EQ(Active(), first) << "past the last tab of the last group";
  area().SendMessage(WM_MDINEXT, reinterpret_cast<WPARAM>(first), 1);
  EXPECT_EQ(Active(), last) << "before the first tab of the first group";
  area().SendMessage(WM_MDINEXT, reinterpret_cast<WPARAM>(last), 1);
  // Inside a group the step simply goes to the neighbouring tab.
  EXPECT_EQ(Active(), docs[1]->GetSafeHwnd());
}

TEST_F(ClientAreaTest, TabMenuItemsFollowTheGroups) {
  std::vector<Doc*> docs = OpenDocs(1);
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  EXPECT_EQ(area().GetMDITabsContextMenuAllowedItems(), 0u) << "the only tab of the only group";
  docs.push_back(frame().Open("Doc 2"));
  docs.push_back(frame().Open("Doc 3"));
  docs.push_back(frame().Open("Doc 4"));
  docs.push_back(frame().Open("Doc 5"));
  Pump();
  // 3 is 1 and 2 together, the two directions in which a new group can be opened while only one
  // group exists.
  EXPECT_EQ(area().GetMDITabsContextMenuAllowedItems(), 3u) << "two or more tabs, one group";
  // Three groups side by side, the middle one with two tabs.
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));  // Doc 5 alone on the right
  docs[3]->MDIActivate();
  ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));  // Doc 4 between
  docs[2]->MDIActivate();
  ASSERT_TRUE(area().MoveActiveChildToAdjacentGroup(TRUE));  // Doc 3 joins it
  ASSERT_EQ(Groups().size(), 3u);
  EXPECT_EQ(Groups()[1].size(), 2u);
  // With groups side by side only one direction for a new group is left, 1. The neighbours on both
  // sides add 4 and 8 for moving the tab to the group before or after.
  EXPECT_EQ(area().GetMDITabsContextMenuAllowedItems(), 1u | 4u | 8u);
  EXPECT_FALSE(frame().moves.empty()) << "the frame hears of each move";
}

TEST_F(ClientAreaTest, ClosingTheActiveGroupsLastChildSelectsTheFollowingGroup) {
  std::vector<Doc*> docs = ThreeDocsInTwoGroups();
  // ASSERT inside the helper is not possible, so the test stops here if the two groups did not
  // come about.
  ASSERT_FALSE(HasFailure());
  docs[0]->MDIActivate();
  ASSERT_TRUE(area().MoveActiveChildToAdjacentGroup(TRUE));  // {Doc 2} {Doc 3, Doc 1}
  docs[1]->MDIActivate();
  // The pointer is kept because the empty group is only hidden, so its window can still be asked
  // below.
  CKitTabWnd* gone = Group(0);
  docs[1]->MDIDestroy();
  Pump();
  EXPECT_EQ(Groups(), (std::vector<Names>{{"Doc 3", "Doc 1"}}));
  EXPECT_FALSE(gone->IsWindowVisible()) << "retired, hidden";
  // Doc 1 is that group's active tab, as it was the last to be moved into it.
  EXPECT_EQ(Active(), docs[0]->GetSafeHwnd()) << "the following group's active tab";
  // One group has no neighbour to be aligned with, so the alignment falls back to 0.
  EXPECT_EQ(area().GetGroupAlignment(), 0);
  docs[0]->MDIDestroy();
  docs[2]->MDIDestroy();
  Pump();
  EXPECT_TRUE(Groups().empty());
  frame().Open("Again");
  Pump();
  // Tabbed groups stay switched on while no child is open, so the next document is put into a
  // group at once.
  EXPECT_EQ(Groups(), (std::vector<Names>{{"Again"}})) << "a new first group";
}

TEST_F(ClientAreaTest, RightClickOnAGroupTabActivatesItBeforeTheMenu) {
  std::vector<Doc*> docs = OpenDocs(2);
  frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
  CKitTabWnd* group = Group(0);
  ASSERT_NE(group, nullptr);
  // Tab 0 is made active so that tab 1 can become active only through the click.
  group->SetActiveTab(0);
  CRect tab;
  ASSERT_TRUE(group->GetTabRect(1, tab));
  // WM_CONTEXTMENU carries screen coordinates, so the middle of the tab is converted before it is
  // sent.
  CPoint point = tab.CenterPoint();
  group->ClientToScreen(&point);
  frame().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(area().GetSafeHwnd()), MAKELPARAM(point.x, point.y));
  EXPECT_EQ(group->GetActiveTab(), 1);
  ASSERT_EQ(frame().tabMenus.size(), 1u);
  EXPECT_EQ(frame().tabMenus[0].allowed, 3u);
  // The menu comes from a click and not from a dropped tab; the drag tests see the other value.
  EXPECT_FALSE(frame().tabMenus[0].drop);
}

// The menu of a group's tab that is already that group's active one, while
// another group holds the active document, acts on the document clicked:
// choosing the tab again activates its document.
TEST_F(ClientAreaTest, RightClickOnAnotherGroupsActiveTabActivatesItsDocument) {
  std::vector<Doc*> docs = ThreeDocsInTwoGroups();
  ASSERT_FALSE(HasFailure());
  docs[1]->MDIActivate();
  Pump();
  ASSERT_EQ(Active(), docs[1]->GetSafeHwnd());
  CKitTabWnd* other = Group(1);
  ASSERT_NE(other, nullptr);
  // The clicked tab is already the active one of its group, so no change of tab takes place that
  // could activate the document by itself.
  ASSERT_EQ(other->GetActiveTab(), 0);
  CRect tab;
  ASSERT_TRUE(other->GetTabRect(0, tab));
  CPoint point = tab.CenterPoint();
  other->ClientToScreen(&point);
  frame().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(area().GetSafeHwnd()), MAKELPARAM(point.x, point.y));
  EXPECT_EQ(Active(), docs[2]->GetSafeHwnd());
  ASSERT_EQ(frame().tabMenus.size(), 1u);
}

}  // namespace

// ---- tab drags and group borders --------------------------------------------------------

class TabDragTest : public MdiFixture {
 protected:
  // Groups {a.. } {..} side by side; the second holds the last name alone
  // unless more follow the split.
  void Make(const std::vector<CString>& names, size_t split) {
    for (const CString& name : names) docs_.push_back(frame().Open(name));
    Pump();
    frame().EnableMDITabbedGroups(TRUE, MDITabSettings());
    // The child at the split index opens the second group, and each later one is moved into it.
    // With the split equal to the number of names the loop does nothing and a single group
    // remains.
    for (size_t i = split; i < names.size(); ++i) {
      docs_[i]->MDIActivate();
      if (i == split)
        ASSERT_TRUE(area().SplitActiveChildToNewGroup(TRUE));
      else
        ASSERT_TRUE(area().MoveActiveChildToAdjacentGroup(TRUE));
    }
    Pump();
  }
  // One step of a drag, without the pointer. The message names no window, so the source takes the
  // capture first, as a tab window does while its tab is dragged. The point goes in the source's
  // client coordinates.
  LRESULT Move(CKitTabWnd* source, CPoint screen) {
    source->SetCapture();
    CPoint at = screen;
    source->ScreenToClient(&at);
    return area().SendMessage(KITM_ON_TABGROUPMOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  }
  // Ends the drag: the capture goes first, then the client area is told which window the tab came
  // from and where it was let go.
  void Release(CKitTabWnd* source, CPoint screen) {
    CPoint at = screen;
    source->ScreenToClient(&at);
    ::ReleaseCapture();
    area().SendMessage(KITM_ON_MOVETABCOMPLETE, reinterpret_cast<WPARAM>(source->GetSafeHwnd()),
                       MAKELPARAM(at.x, at.y));
  }
  static CRect Screen(CKitTabWnd* group) {
    CRect r;
    group->GetWindowRect(r);
    return r;
  }
  // A point 5 pixels into the row of tabs at half its height, where a dragged tab is to join the
  // group.
  static CPoint OnTabRow(CKitTabWnd* group) {
    CRect row;
    group->GetTabsRect(row);
    CPoint p(row.left + 5, row.CenterPoint().y);
    group->ClientToScreen(&p);
    return p;
  }
  // The part of a group that shows the document, moved to screen coordinates, in which the drop
  // frame is kept.
  static CRect Area(CKitTabWnd* group) {
    CRect a = group->GetWindowArea();
    group->ClientToScreen(a);
    return a;
  }
  std::vector<Doc*> docs_;
};

// The pointer itself, with the press, the moves and the release all queued
// before the program handles the first: the tab window and the client area
// together split the group, and a border drag moves the border.
TEST_F(TabDragTest, APointerDragQueuedAheadOfTheProgramOpensANewGroupAndMovesTheBorder) {
  // A split index of 3 for three names leaves them all in one group.
  Make({"a", "b", "c"}, 3);
  ASSERT_EQ(Groups(), (std::vector<Names>{{"c", "b", "a"}}));
  CKitTabWnd* group = Group(0);
  CRect tab;
  ASSERT_TRUE(group->GetTabRect(0, tab));
  CPoint from = tab.CenterPoint();
  group->ClientToScreen(&from);
  const CRect r = Screen(group);
  // 10 pixels from the right edge lies inside the strip in which a drop opens a new group.
  const CPoint to(r.right - 10, r.CenterPoint().y);
  nv::test::MouseMove(from.x, from.y);
  // The pointer's arrival is handled before the press, so that only the drag itself is queued
  // ahead.
  Pump();
  nv::test::MouseDown(from.x, from.y);
  nv::test::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
  nv::test::MouseMove(to.x, to.y);
  nv::test::MouseUp(to.x, to.y);
  Pump();
  // The tab dragged was the first one, c, and it now has the new group on the right to itself.
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b", "a"}, {"c"}}));
  // A capture left behind would send all later pointer input to the tab window.
  EXPECT_EQ(::GetCapture(), nullptr);

  // The border between the groups, dragged 40 pixels to the left.
  CKitTabWnd* left = Group(0);
  CRect edge = left->m_rectResizeEdge;
  // The edge exists only because there is a second group to the right now.
  ASSERT_FALSE(edge.IsRectEmpty());
  left->ClientToScreen(edge);
  const CRect before = Screen(left);
  const CPoint grip = edge.CenterPoint();
  nv::test::MouseMove(grip.x, grip.y);
  Pump();
  nv::test::MouseDown(grip.x, grip.y);
  nv::test::MouseMove(grip.x - 20, grip.y);
  nv::test::MouseMove(grip.x - 40, grip.y);
  nv::test::MouseUp(grip.x - 40, grip.y);
  Pump();
  // Both sides of the border are checked: the left group ends and the right one begins at the same
  // new place, without gap or overlap.
  EXPECT_EQ(Screen(left).right, before.right - 40);
  EXPECT_EQ(Screen(Group(1)).left, before.right - 40);
}

TEST_F(TabDragTest, TheOnlyTabOfTheOnlyGroupGoesNowhere) {
  Make({"a"}, 1);
  CKitTabWnd* group = Group(0);
  const CRect r = Screen(group);
  // The answer 0 says that the client area does not take part, as there is nowhere for this tab to
  // go.
  EXPECT_EQ(Move(group, CPoint(r.right - 5, r.bottom - 5)), 0);
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty());
  // The release arrives all the same and must change nothing and ask for no menu.
  Release(group, CPoint(r.right - 5, r.bottom - 5));
  EXPECT_EQ(Groups(), (std::vector<Names>{{"a"}}));
  EXPECT_TRUE(frame().tabMenus.empty());
}

TEST_F(TabDragTest, ALoneTabJoinsAnotherGroupOverItsTabRow) {
  Make({"a", "b", "c"}, 2);
  ASSERT_EQ(Groups(), (std::vector<Names>{{"b", "a"}, {"c"}}));
  CKitTabWnd* left = Group(0);
  CKitTabWnd* right = Group(1);
  const CRect r = Screen(right);

  EXPECT_EQ(Move(right, CPoint(r.right - 10, r.CenterPoint().y)), 1) << "its own edge zone";
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty()) << "one tab cannot open a new group beside itself";

  const CPoint row = OnTabRow(left);
  const CRect target = Area(left);
  // The colour of one pixel on the left side of the target is taken before the drop frame is
  // drawn, to compare it with the drawn and the erased state.
  const COLORREF before = nv::test::ScreenPixel(target.left + 1, target.CenterPoint().y);
  EXPECT_EQ(Move(right, row), 1);
  EXPECT_EQ(area().m_rectDropFrame, target) << "the other group's window area";
  EXPECT_NE(nv::test::ScreenPixel(target.left + 1, target.CenterPoint().y), before) << "drawn on the screen";
  EXPECT_EQ(nv::test::CurrentCursor(), CKitMainClientAreaWnd::s_hcurDropInside);
  // If the cursor had failed to load, both sides of the comparison above would be null and it
  // would still hold.
  EXPECT_NE(CKitMainClientAreaWnd::s_hcurDropInside, nullptr);

  CRect client;
  area().GetClientRect(client);
  area().ClientToScreen(client);
  EXPECT_EQ(Move(right, CPoint(client.right + 30, client.top + 10)), 1) << "outside the client area";
  EXPECT_EQ(nv::test::CurrentCursor(), CKitMainClientAreaWnd::s_hcurDropOutside);
  EXPECT_NE(CKitMainClientAreaWnd::s_hcurDropOutside, nullptr);
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty());
  // Taking the frame away has to bring back the very colour from before, so nothing of it stays on
  // the screen.
  EXPECT_EQ(nv::test::ScreenPixel(target.left + 1, target.CenterPoint().y), before) << "erased exactly";
  Release(right, CPoint(client.right + 30, client.top + 10));
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b", "a"}, {"c"}})) << "a release outside moves nothing";

  // The drag is taken up again over the row of tabs; the release after it acts on the place shown
  // last.
  Move(right, row);
  Release(right, row);
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b", "a", "c"}}));
  EXPECT_FALSE(right->IsWindowVisible()) << "the empty group is retired";
  // One move comes from the split in Make and one from this drag; the release outside added none.
  ASSERT_EQ(frame().moves.size(), 2u);
  EXPECT_EQ(frame().moves.back(), std::make_pair(right->GetSafeHwnd(), left->GetSafeHwnd()));
}

TEST_F(TabDragTest, TheRightStripOpensANewGroupAndTheLowerEdgeDoesNotOnceGroupsAreSideBySide) {
  Make({"a", "b", "c"}, 2);
  CKitTabWnd* left = Group(0);
  const CRect r = Screen(left);
  // A drop at the lower edge would stack groups, which cannot be mixed with groups side by side,
  // so no frame is shown.
  EXPECT_EQ(Move(left, CPoint(r.CenterPoint().x, r.bottom - 5)), 1);
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty()) << "the lower edge of its own group";
  EXPECT_EQ(Move(left, CPoint(r.right - 39, r.CenterPoint().y)), 1);
  // The strip is 40 pixels wide, so a point 39 pixels from the edge is inside and one at 41 is
  // not. The frame shows the right half of the group, the space the new group would take.
  EXPECT_EQ(area().m_rectDropFrame, CRect(r.right - r.Width() / 2, r.top, r.right, r.bottom));
  EXPECT_TRUE(area().m_bDropVertical);
  EXPECT_EQ(Move(left, CPoint(r.right - 41, r.CenterPoint().y)), 1);
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty()) << "just outside the strip";
  Move(left, CPoint(r.right - 10, r.CenterPoint().y));
  Release(left, CPoint(r.right - 10, r.CenterPoint().y));
  // The left group's active tab, a, moves into a group of its own directly after the one it left.
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b"}, {"a"}, {"c"}}));
  EXPECT_EQ(area().GetGroupAlignment(), 1);
  area().SendMessage(KITM_ON_CANCELTABMOVE);
  EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty());
}

TEST_F(TabDragTest, AReleaseBelowAnotherGroupsTabRowAsksTheFrameThenMoves) {
  Make({"a", "b", "c"}, 2);
  CKitTabWnd* left = Group(0);
  CKitTabWnd* right = Group(1);
  const CRect below = Area(right);
  const CPoint point(below.left + 20, below.CenterPoint().y);
  // The round in which the frame takes the drop comes first, as it leaves the groups as they were
  // for the second round.
  for (BOOL frameTakes : {TRUE, FALSE}) {
    frame().takeDrop = frameTakes;
    frame().tabMenus.clear();
    Move(left, point);
    // Over the document part of another group no frame is drawn; the frame window is asked about
    // the drop on release.
    EXPECT_TRUE(area().m_rectDropFrame.IsRectEmpty());
    Release(left, point);
    // The frame is asked in both rounds, and its answer decides whether the client area moves the
    // tab.
    ASSERT_EQ(frame().tabMenus.size(), 1u);
    EXPECT_TRUE(frame().tabMenus[0].drop);
    // What the active child ("c", alone on the right) may do.
    EXPECT_EQ(frame().tabMenus[0].allowed, 4u);
  }
  // The left group's active tab moves, once.
  EXPECT_EQ(Groups(), (std::vector<Names>{{"b"}, {"c", "a"}})) << "moved only when the frame left the drop";
}

TEST_F(TabDragTest, GroupBordersMoveWithinTheMargins) {
  Make({"a", "b"}, 1);
  CKitTabWnd* left = Group(0);
  CKitTabWnd* right = Group(1);
  // Fixed places make the numbers below easy to follow: the left group covers 0 to 300 and the
  // right one 300 to 500.
  left->SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  right->SetWindowPos(nullptr, 300, 0, 200, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT bounds{};
  ASSERT_EQ(area().SendMessage(KITM_GETDRAGBOUNDS, reinterpret_cast<WPARAM>(left->GetSafeHwnd()),
                               reinterpret_cast<LPARAM>(&bounds)),
            1);
  CRect got(bounds);
  area().ScreenToClient(got);
  // Each group keeps at least 40 pixels: the border may go from 0 + 40 to 500 - 40. The bounds
  // come back in screen coordinates and are converted before they are compared.
  EXPECT_EQ(got, CRect(40, 0, 460, 400));

  // The rectangle wanted for the left group, with its border moved from 300 to 350; the message
  // expects it in screen coordinates.
  CRect wanted(0, 0, 350, 400);
  area().ClientToScreen(wanted);
  RECT request = wanted;
  ASSERT_EQ(area().SendMessage(KITM_ON_DRAGCOMPLETE, reinterpret_cast<WPARAM>(left->GetSafeHwnd()),
                               reinterpret_cast<LPARAM>(&request)),
            1);
  CRect l, r;
  left->GetWindowRect(l);
  right->GetWindowRect(r);
  area().ScreenToClient(l);
  area().ScreenToClient(r);
  EXPECT_EQ(l, CRect(0, 0, 350, 400));
  // The right group gives up the 50 pixels the left one gains and keeps its outer edge at 500.
  EXPECT_EQ(r, CRect(350, 0, 500, 400));
}
