// The framework's print preview in a framework frame: its toolbar inside the
// preview's dialog bar, the pages button's picture, the page text, the
// frame's bars hidden while it runs and back afterwards, the keys it takes,
// and a preview that cannot start.
#include <gtest/gtest.h>

#include <win/dialogtest.h>
#include <win/testing.h>

#include <string>
#include <vector>

#include "kitdockmanager.h"
#include "kitframekit.h"
#include "kitprintpreview.h"
#include "kitstatusbar.h"

namespace {

constexpr UINT kGo = 0x7021;

// Prints its pages as blank sheets; a view that refuses to prepare cannot
// be previewed.
class PagesView : public CView {
 public:
  UINT pages = 4;
  BOOL refuse = FALSE;
  void OnDraw(CDC* /*pDC*/) override {}
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    if (refuse) return FALSE;
    // Set before DoPreparePrinting, which takes the CPrintInfo as it stands. The default of four
    // pages leaves enough for a two-page layout.
    pInfo->SetMaxPage(pages);
    return DoPreparePrinting(pInfo);
  }
  void OnPrint(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) override {}
  // CView's own version deletes the object here. This view is a member of the fixture, so the
  // override keeps the window's end from freeing it.
  void PostNcDestroy() override {}
};

// Records the message strings it is sent.
class Frame : public CKitFrameWnd {
 public:
  std::vector<std::string> messages;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // lParam carries the text only when it is not zero; otherwise wParam holds a string id, and
    // such messages are not recorded. Recorded ones still go on to the base class.
    if (message == WM_SETMESSAGESTRING && lParam != 0) messages.emplace_back(reinterpret_cast<LPCTSTR>(lParam));
    return CKitFrameWnd::WindowProc(message, wParam, lParam);
  }
};

// Members are built in declaration order, and the fixture relies on it: the application object
// comes before any window, and frameObject_ before the frame_ that receives it. TearDown destroys
// the view's window while the frame still exists.
class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.ok());
    CRect client;
    frame_->GetClientRect(client);
    // AFX_IDW_PANE_FIRST marks the view as the frame's main pane, the child that RecalcLayout fits
    // into the space the bars leave.
    ASSERT_TRUE(view_.Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, client, frame_.get(), AFX_IDW_PANE_FIRST, nullptr));
    frame_->SetActiveView(&view_, FALSE);
    frame_->DockControlBar(&frame_.toolbar(), AFX_IDW_DOCKBAR_TOP);
    frame_->RecalcLayout();
    Pump();
  }
  void TearDown() override {
    // A failed ASSERT leaves the test with its preview still running, so it is closed here first,
    // while view_ still has a window to come back to.
    if (Preview() != nullptr) Preview()->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    if (view_.GetSafeHwnd() != nullptr) view_.DestroyWindow();
  }
  static void Pump() {
    MSG msg;
    // The limit of 1000 messages ends the loop even if handlers keep posting new ones.
    for (int i = 0; i < 1000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      ::TranslateMessage(&msg);
      ::DispatchMessage(&msg);
    }
  }
  // Null whenever the active view is not a preview, so it also tells whether one is running.
  CKitPrintPreviewView* Preview() { return DYNAMIC_DOWNCAST(CKitPrintPreviewView, frame_->GetActiveView()); }
  // The commands of the preview toolbar, left to right.
  static std::vector<UINT> Commands(const CKitToolBar& bar) {
    std::vector<UINT> ids;
    for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetButton(i)->m_nID);
    return ids;
  }
  // Compares pointers only and never uses the bar itself, so it can also be asked about a bar
  // whose window has gone.
  static bool InDockManager(CKitDockManager* manager, CWnd* bar) {
    const CObList& bars = manager->GetBars();
    for (POSITION pos = bars.GetHeadPosition(); pos != nullptr;)
      if (bars.GetNext(pos) == bar) return true;
    return false;
  }
  // The button's picture is brought up to date by the command update pass, so both the dialog bar
  // and the toolbar inside it are updated by hand before the index is read. Needs a running
  // preview, as there is no null check.
  int PagesImage() {
    CKitPrintPreviewView* preview = Preview();
    preview->m_pToolBar->OnUpdateCmdUI(frame_.get(), TRUE);
    preview->m_wndToolBar.OnUpdateCmdUI(frame_.get(), TRUE);
    return preview->m_wndToolBar.GetButton(preview->m_iPagesBtnIndex)->GetImageIndex();
  }

  CWinApp app_{"PreviewTest"};
  // The same object that frame_ wraps, kept under its own type so that tests can reach the
  // recorded messages. The fixture never deletes it.
  Frame* frameObject_ = new Frame;
  kit::SdiFrame frame_{{0, {kGo}, {ID_SEPARATOR, ID_INDICATOR_CAPS}, CSize(640, 480), frameObject_}};
  PagesView view_;
};

TEST_F(PreviewTest, RunsWithItsToolbarWhileTheFramesBarsHideAndCloseBringsThemBack) {
  CKitDockManager* manager = frame_->GetDockManager();
  OnFilePrintPreview(&view_);
  Pump();
  CKitPrintPreviewView* preview = Preview();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(frame_->GetPrintPreviewFrame(), frame_.get());
  EXPECT_FALSE(view_.IsWindowVisible());
  for (CWnd* bar : std::vector<CWnd*>{&frame_.toolbar(), &frame_.pane(0), &frame_.pane(1)})
    EXPECT_FALSE(bar->IsWindowVisible()) << bar->GetDlgCtrlID();

  // The toolbar: the two-page button's picture taken and the button gone;
  // Print with text and picture, Close with text only; at the head of the
  // dock manager's bars and never offered on the bars' menu.
  CKitPrintPreviewToolBar& bar = preview->m_wndToolBar;
  ASSERT_NE(bar.GetSafeHwnd(), nullptr);
  EXPECT_EQ(bar.GetParent(), preview->m_pToolBar);
  EXPECT_EQ(bar.GetOwner(), preview);
  EXPECT_EQ(Commands(bar), (std::vector<UINT>{AFX_ID_PREVIEW_PRINT, AFX_ID_PREVIEW_NEXT, AFX_ID_PREVIEW_PREV,
                                              AFX_ID_PREVIEW_NUMPAGE, AFX_ID_PREVIEW_ZOOMIN, AFX_ID_PREVIEW_ZOOMOUT,
                                              AFX_ID_PREVIEW_CLOSE}));
  // A position counted from 0 in the list above: Print 0, Next 1, Prev 2, then the pages button.
  EXPECT_EQ(preview->m_iPagesBtnIndex, 3);
  EXPECT_EQ(preview->m_iOnePageImageIndex, 3);
  // An image index, not a position: the seven buttons left occupy only 0 to 6.
  EXPECT_EQ(preview->m_iTwoPageImageIndex, 7);
  CKitToolbarButton* print = bar.GetButton(0);
  CKitToolbarButton* close = bar.GetButton(6);
  EXPECT_TRUE(print->m_bShowText && print->m_bShowImage);
  EXPECT_EQ(print->m_strText, "&Print...");
  EXPECT_TRUE(close->m_bShowText);
  EXPECT_FALSE(close->m_bShowImage);
  EXPECT_EQ(manager->GetBars().GetHead(), &bar);
  EXPECT_FALSE(bar.AllowShowOnList());

  // Toolbar and dialog bar run across the top; the preview fills the rest.
  CRect client, toolbar, dialogBar, area, view;
  frame_->GetClientRect(client);
  bar.GetWindowRect(toolbar);
  preview->m_pToolBar->GetWindowRect(dialogBar);
  // Window rectangles come in screen coordinates and the client rectangle starts at 0,0, so they
  // are converted before being compared.
  frame_->ScreenToClient(toolbar);
  frame_->ScreenToClient(dialogBar);
  EXPECT_EQ(dialogBar, CRect(0, 0, client.Width(), toolbar.Height()));
  EXPECT_EQ(toolbar.Width(), client.Width());
  EXPECT_EQ(preview->m_sizeLastToolbar, CSize(client.Width(), toolbar.Height()));
  EXPECT_EQ(preview->m_pToolBar->m_sizeDefault.cy, toolbar.Height());
  manager->GetClientAreaBounds(area);
  preview->GetWindowRect(view);
  frame_->ScreenToClient(view);
  EXPECT_EQ(view, area);
  EXPECT_GE(view.top, toolbar.bottom);

  // A wider frame widens both bars.
  CRect window;
  frame_->GetWindowRect(window);
  // SWP_NOMOVE makes the two zeros ignored; only the width changes, by 100 pixels.
  frame_->SetWindowPos(nullptr, 0, 0, window.Width() + 100, window.Height(), SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  frame_->GetClientRect(client);
  bar.GetWindowRect(toolbar);
  // Only the width is compared, so the rectangle can stay in screen coordinates.
  EXPECT_EQ(toolbar.Width(), client.Width());

  // Closing: the view is back, the bars show again, the toolbar left the
  // dock manager and the page text is gone.
  frame_.status().SetPaneText(255, "Page 1");
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  Pump();
  EXPECT_EQ(frame_->GetActiveView(), &view_);
  EXPECT_TRUE(view_.IsWindowVisible());
  EXPECT_EQ(frame_->GetPrintPreviewFrame(), nullptr);
  for (CWnd* bar2 : std::vector<CWnd*>{&frame_.toolbar(), &frame_.pane(0), &frame_.pane(1)})
    EXPECT_TRUE(bar2->IsWindowVisible()) << bar2->GetDlgCtrlID();
  EXPECT_FALSE(InDockManager(manager, &bar));
  // The text was written through index 255 and is read through 0; the page text test below relies
  // on the same pairing when it expects "before" back.
  EXPECT_EQ(frame_.status().GetPaneText(0), "");
  CRect viewAfter;
  view_.GetWindowRect(viewAfter);
  frame_->ScreenToClient(viewAfter);
  manager->GetClientAreaBounds(area);
  EXPECT_EQ(viewAfter, area);
}

TEST_F(PreviewTest, ThePagesButtonShowsTheLayoutItSwitchesTo) {
  OnFilePrintPreview(&view_);
  Pump();
  CKitPrintPreviewView* preview = Preview();
  ASSERT_NE(preview, nullptr);
  // The starting point for the toggling: one page shows the two-page picture, the first command
  // gives two pages and the one-page picture, and the second command returns to the start.
  ASSERT_EQ(preview->GetPagesDisplayed(), 1u);
  EXPECT_EQ(PagesImage(), preview->m_iTwoPageImageIndex);
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
  ASSERT_EQ(preview->GetPagesDisplayed(), 2u);
  EXPECT_EQ(PagesImage(), preview->m_iOnePageImageIndex);
  preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
  EXPECT_EQ(PagesImage(), preview->m_iTwoPageImageIndex);
}

TEST_F(PreviewTest, PageTextGoesToTheStretchingPaneOrToTheFrame) {
  OnFilePrintPreview(&view_);
  Pump();
  CKitPrintPreviewView* preview = Preview();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->m_pWndStatusBar, &frame_.status());
  // The description holds two forms split by a newline, the first for one page and the second for
  // two. With two shown, the last number is page + shown - 1, so page 3 gives "Pages 3-4".
  struct Case {
    const char* desc;
    BOOL statusBar;
    UINT page, shown;
    const char* expected;  // null: nothing shown
  } cases[] = {
      {"Page %u\nPages %u-%u\n", TRUE, 3, 1, "Page 3"},
      {"Page %u\nPages %u-%u\n", TRUE, 3, 2, "Pages 3-4"},
      {"Page %u\nPages %u-%u\n", FALSE, 3, 1, "Page 3"},
      {"Page %u\nPages %u-%u\n", FALSE, 2, 2, "Pages 2-3"},
      // A description without its second form shows nothing for two pages.
      {"Page %u", TRUE, 3, 2, nullptr},
      {"Page %u", FALSE, 3, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.desc) + (c.statusBar ? " status" : " frame") + " " + std::to_string(c.shown));
    // A known text in the pane and an empty message list make it visible when a case writes
    // nothing, or writes to the wrong place.
    frame_.status().SetPaneText(255, "before");
    frameObject_->messages.clear();
    preview->m_pPreviewInfo->m_strPageDesc = c.desc;
    // Without a status bar the page text goes to the frame as a message string, which Frame
    // records.
    preview->m_pWndStatusBar = c.statusBar ? &frame_.status() : nullptr;
    preview->OnDisplayPageNumber(c.page, c.shown);
    if (c.expected == nullptr) {
      EXPECT_EQ(frame_.status().GetPaneText(0), "before");
      EXPECT_TRUE(frameObject_->messages.empty());
    } else if (c.statusBar) {
      EXPECT_EQ(frame_.status().GetPaneText(0), c.expected);
      EXPECT_TRUE(frameObject_->messages.empty());
    } else {
      // Comparing the whole list also fails if the text is sent twice.
      EXPECT_EQ(frameObject_->messages, std::vector<std::string>{c.expected});
    }
  }
  // The last case left this null; the preview gets its status bar back before TearDown closes it.
  preview->m_pWndStatusBar = &frame_.status();
}

TEST_F(PreviewTest, OnlyThePreviewToolbarAnswersMnemonics) {
  // A toolbar outside the dock manager stays visible through the preview.
  CKitToolBar loose;
  ASSERT_TRUE(loose.Create(frame_.get(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 0x7E10));
  loose.SetOwner(frame_.get());
  loose.AddButton(new CKitToolbarButton(kGo, -1, "&Go"));
  // Registers the "&Go" key, since the button was added after the toolbar was created.
  loose.RebuildMnemonics();
  CKitFrameImpl* impl = frame_->GetFrameImpl();

  OnFilePrintPreview(&view_);
  Pump();
  CKitPrintPreviewView* preview = Preview();
  ASSERT_NE(preview, nullptr);
  preview->m_wndToolBar.RebuildMnemonics();
  // Were the loose bar hidden, the refusal of 'g' below would prove nothing about the preview.
  ASSERT_TRUE(loose.IsWindowVisible());
  EXPECT_FALSE(impl->OnMenuChar('g'));
  EXPECT_TRUE(impl->OnMenuChar('c'));  // "&Close" ends the preview
  Pump();
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_EQ(frame_->GetActiveView(), &view_);
  // The same key on the same bar works again, so it was the running preview that blocked it.
  EXPECT_TRUE(impl->OnMenuChar('g'));
  // The bar is a local object, so its window is destroyed before the object goes out of scope.
  loose.DestroyWindow();
}

TEST_F(PreviewTest, APreviewThatCannotStartSaysSoAndLeavesTheFrameAsItWas) {
  // In place before the preview is started, so that the message box raised on failure is recorded
  // here.
  nv::test::ScriptedMessageBoxes boxes;
  view_.refuse = TRUE;
  OnFilePrintPreview(&view_);
  Pump();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Command failed.");
  // The low four bits hold the button set; masking them leaves the icon and other flags out of the
  // comparison.
  EXPECT_EQ(boxes.Boxes()[0].type & 0xF, static_cast<UINT>(MB_OK));
  EXPECT_EQ(frame_->GetActiveView(), &view_);
  EXPECT_TRUE(view_.IsWindowVisible());
  EXPECT_EQ(frame_->GetPrintPreviewFrame(), nullptr);
  EXPECT_TRUE(frame_.toolbar().IsWindowVisible());
  // No half-made preview bar may stay behind as a child of the frame.
  EXPECT_EQ(::GetDlgItem(frame_->GetSafeHwnd(), AFX_IDW_PREVIEW_BAR), nullptr);
}

}  // namespace
