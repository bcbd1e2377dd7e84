// A view printing its pages through the print dialog (to the recorder, PDF and PNG files, and a
// destination that cannot be written), Print Setup, and the print preview in its frame.
#include <gtest/gtest.h>

#include <mfc.h>
#include <win/dialogtest.h>
#include <win/gdisurface.h>
#include <win/gditest.h>
#include <win/shelltest.h>
#include <win/testsandbox.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "print_test_ids.h"

// Prints and previews a three-page document through a real frame, view and template, with scripted
// answers in place of the dialogs. CPagesView logs its printing callbacks in g_log and gives each
// page a colour of its own, so a test can tell their order from the log and the page from pixels
// or recorded calls. The fixture resets these globals, opens a document, and closes the frame
// before it frees the templates. Preview tests send the bar's commands to the frame and read the
// drawn pages back; the layout test needs only sizes.
NV_TEST_SANDBOX(nv::test::Headless{1024, 768});

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_log;
int g_pages = 3;

class CPagesDoc : public CDocument {
  DECLARE_DYNCREATE(CPagesDoc)
};
IMPLEMENT_DYNCREATE(CPagesDoc, CDocument)

// Page n has a rectangle whose colour says its number, at (300, 600)-(900, 1200) printer pixels.
COLORREF PageColour(UINT n) { return n == 1 ? RGB(255, 0, 0) : n == 2 ? RGB(0, 0, 255) : RGB(0, 160, 0); }

class CPagesView : public CView {
  DECLARE_DYNCREATE(CPagesView)
 public:
  CSize m_dpi;
  CRect m_rectDraw;
  void OnDraw(CDC* pDC) override { pDC->TextOut(10, 10, "screen"); }
  // The maximum has to be set before DoPreparePrinting, which offers 1 to 3 in the dialog. A
  // cancelled dialog makes the result false, and printing ends before OnBeginPrinting.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
    pInfo->SetMaxPage(static_cast<UINT>(g_pages));
    return DoPreparePrinting(pInfo);
  }
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override {
    m_dpi = CSize(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
    g_log.push_back(pInfo->m_bPreview ? "begin preview" : "begin");
  }
  void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) override {
    CView::OnPrepareDC(pDC, pInfo);
    // Painting on screen passes no print info, hence the null test. A preview prepares its pages
    // as often as it repaints, so only a real job is logged here and the expected logs stay exact.
    if (pInfo && !pInfo->m_bPreview) g_log.push_back("prepare " + std::to_string(pInfo->m_nCurPage));
  }
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
    m_rectDraw = pInfo->m_rectDraw;
    if (!pInfo->m_bPreview) g_log.push_back("print " + std::to_string(pInfo->m_nCurPage));
    CBrush brush(PageColour(pInfo->m_nCurPage));
    CRect r(300, 600, 900, 1200);
    pDC->FillRect(&r, &brush);
    CRect hairline(300, 2000, 2000, 2002);  // thinner than a preview pixel
    pDC->FillSolidRect(&hairline, RGB(0, 0, 0));
  }
  void OnEndPrinting(CDC*, CPrintInfo* pInfo) override { g_log.push_back(pInfo->m_bPreview ? "end preview" : "end"); }
};
IMPLEMENT_DYNCREATE(CPagesView, CView)

class CPagesFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CPagesFrame)
 public:
  CStatusBar m_status;
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    static const UINT kIndicators[] = {ID_SEPARATOR};
    return m_status.Create(this) && m_status.SetIndicators(kIndicators, 1) ? 0 : -1;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CPagesFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CPagesFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CPrintApp : public CWinApp {
 public:
  CPrintApp() : CWinApp("PrintTest") { m_nThreadID = ::GetCurrentThreadId(); }
};

void Pump() {
  MSG msg;
  // The bound of 10000 ends a queue that keeps refilling itself.
  for (int i = 0; i < 10000 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    // Closing the main window can post WM_QUIT; it is taken out and dropped so that the next test
    // does not find it.
    if (msg.message == WM_QUIT) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

nv::test::CommonDialogAnswer PrintTo(const std::string& printer, const std::string& file = {}) {
  nv::test::CommonDialogAnswer a;
  a.ok = true;
  a.printer = printer;
  a.text = file;
  return a;
}

std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int PdfPages(const std::string& path) {
  std::string info = Run("pdfinfo '" + path + "'");
  size_t at = info.find("Pages:");
  // Skips the six characters of "Pages:"; atoi then passes over the blanks before the number.
  // Without that line, as when the tool fails, the result is -1 and matches no count.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class PrintProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_pages = 3;
    app_.AddDocTemplate(
        new CSingleDocTemplate(IDR_PAGES, RUNTIME_CLASS(CPagesDoc), RUNTIME_CLASS(CPagesFrame), RUNTIME_CLASS(CPagesView)));
    app_.OnFileNew();
    frame_ = dynamic_cast<CPagesFrame*>(app_.m_pMainWnd);
    ASSERT_NE(frame_, nullptr);
    frame_->MoveWindow(0, 0, 800, 600);
    Pump();
    view_ = dynamic_cast<CPagesView*>(frame_->GetActiveView());
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // A recorder is a local of its test and already destroyed here, so its pointer must not stay
    // for a later job.
    NvGdiSetPrinterRecorder(nullptr);
    if (app_.m_pMainWnd) app_.m_pMainWnd->SendMessage(WM_CLOSE);
    Pump();
    // Last, because an open frame and its document still use the template they came from.
    app_.NvDeleteDocManager();
  }
  std::string Out(const std::string& name) { return (dir_.path() / name).string(); }

  CPrintApp app_;
  CPagesFrame* frame_ = nullptr;
  CPagesView* view_ = nullptr;
  nv::test::TempDir dir_;
};

// ================================================================ printing
TEST_F(PrintProgram, EveryPageGoesToTheRecorderInOneJob) {
  NvGdiRecorder rec;
  NvGdiSetPrinterRecorder(&rec);
  nv::test::ScriptedCommonDialogs dialogs({PrintTo(NV_PRINTER_RECORDER)});
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);

  ASSERT_EQ(dialogs.Requests().size(), 1u);
  const auto asked = dialogs.Requests()[0];
  EXPECT_EQ(asked.kind, nv::test::CommonDialogRequest::kPrint);
  EXPECT_EQ(asked.minPage, 1);
  EXPECT_EQ(asked.maxPage, 3);

  std::vector<std::string> ops;
  for (const NvGdiCall& c : rec.calls()) ops.push_back(c.op);
  // FillSolidRect is drawn as an opaque ExtTextOut.
  EXPECT_EQ(ops, (std::vector<std::string>{"StartDoc", "StartPage", "FillRect", "ExtTextOut", "EndPage",
                                           "StartPage", "FillRect", "ExtTextOut", "EndPage", "StartPage", "FillRect",
                                           "ExtTextOut", "EndPage", "EndDoc"}));
  EXPECT_EQ(rec.find("StartDoc").at(0).text, "Untitled");  // the document's title names the job
  // Index 1 is the second page. The recorder writes red first, so RGB(0, 0, 255) reads 0000FF.
  EXPECT_EQ(rec.find("FillRect").at(1).get("brush"), "solid:0000FF");  // page 2's blue
  // Two preparations come before each print: StartPage resets the context's attributes, so a
  // view's settings have to be applied again after it.
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin", "prepare 1", "prepare 1", "print 1", "prepare 2", "prepare 2",
                                             "print 2", "prepare 3", "prepare 3", "print 3", "end"}));
  EXPECT_EQ(view_->m_dpi, CSize(300, 300));
  // A4 at 300 dpi: 210 mm / 25.4 * 300 is 2480 across, and 297 mm gives 3508 down.
  EXPECT_EQ(view_->m_rectDraw, CRect(0, 0, 2480, 3508));
}

TEST_F(PrintProgram, CancelledDialogPrintsNothing) {
  nv::test::ScriptedCommonDialogs dialogs;  // no answer: cancel
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(PrintProgram, FilesHoldThePagesChosen) {
  // At 100 dpi the files are quick to write and the rectangles still lie on the page.
  ASSERT_TRUE(app_.GetPrinterDeviceDefaults(nullptr));
  auto* dm = static_cast<DEVMODE*>(::GlobalLock(app_.m_hDevMode));
  // These are the application's own printer settings, so the four jobs below all use them. Both
  // fields change together to keep the pixels square.
  dm->dmPrintQuality = dm->dmYResolution = 100;
  ::GlobalUnlock(app_.m_hDevMode);
  struct Case {
    const char* printer;
    const char* file;
    // Zeros mean no range was chosen, so the whole document is printed.
    int from, to;
    // PNG names are numbered by place in the job, not by page: page 3 printed alone becomes
    // one-1.png.
    std::vector<std::string> files;
  } cases[] = {
      {NV_PRINTER_PDF, "all.pdf", 0, 0, {"all.pdf"}},
      {NV_PRINTER_PDF, "two.pdf", 2, 3, {"two.pdf"}},
      {NV_PRINTER_PNG, "pages.png", 0, 0, {"pages-1.png", "pages-2.png", "pages-3.png"}},
      {NV_PRINTER_PNG, "one.png", 3, 3, {"one-1.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    nv::test::CommonDialogAnswer a = PrintTo(c.printer, Out(c.file));
    a.fromPage = c.from;
    a.toPage = c.to;
    nv::test::ScriptedCommonDialogs dialogs({a});
    view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    for (const std::string& f : c.files) EXPECT_TRUE(fs::exists(Out(f))) << f;
    if (std::string(c.printer) == NV_PRINTER_PDF) {
      EXPECT_EQ(PdfPages(Out(c.file)), c.to ? c.to - c.from + 1 : 3);
    }
  }
  // The last PNG holds page 3: its rectangle in page 3's colour.
  HBITMAP b = NvGdiLoadBitmapFile(Out("one-1.png").c_str(), LR_CREATEDIBSECTION);
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  // At 100 dpi an A4 page is about 827 by 1169 pixels, so (600, 900) falls within the rectangle
  // and (100, 100) on bare paper.
  EXPECT_EQ(GetPixel(dc, 600, 900), PageColour(3));
  EXPECT_EQ(GetPixel(dc, 100, 100), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
}

TEST_F(PrintProgram, UnwritableDestinationIsReportedAndLeavesNoFile) {
  // A plain file takes the place of the output's directory, so creating the PDF fails whatever
  // rights the user has.
  std::string blocked = Out("plain");
  { std::FILE* f = std::fopen(blocked.c_str(), "w"); std::fclose(f); }
  nv::test::ScriptedCommonDialogs dialogs({PrintTo(NV_PRINTER_PDF, blocked + "/out.pdf")});
  nv::test::ScriptedMessageBoxes boxes;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("could not be printed"), std::string::npos) << boxes.Boxes()[0].text;
  // The view was told the job ended, after its first page failed.
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin", "prepare 1", "prepare 1", "print 1", "end"}));
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir_.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"plain"});
}

TEST_F(PrintProgram, BadAnswerIsExplainedAndAskedAgain) {
  nv::test::CommonDialogAnswer outOfRange = PrintTo(NV_PRINTER_RECORDER);
  outOfRange.fromPage = 2;
  outOfRange.toPage = 7;
  nv::test::ScriptedCommonDialogs dialogs({outOfRange});  // then cancelled
  nv::test::ScriptedMessageBoxes boxes;
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  EXPECT_EQ(dialogs.Requests().size(), 2u);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("from 1 to 3"), std::string::npos) << boxes.Boxes()[0].text;
  EXPECT_TRUE(g_log.empty());
}

TEST_F(PrintProgram, PrintSetupSettingsAreTheApplicationsFromThenOn) {
  nv::test::CommonDialogAnswer setup = PrintTo(NV_PRINTER_RECORDER);
  setup.paper = DMPAPER_LETTER;
  setup.orientation = DMORIENT_LANDSCAPE;
  // The second answer names no printer or paper, so the job runs on what Print Setup left in the
  // application.
  nv::test::ScriptedCommonDialogs dialogs({setup, PrintTo("")});
  app_.OnFilePrintSetup();
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT);
  auto asked = dialogs.Requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, nv::test::CommonDialogRequest::kPrintSetup);
  EXPECT_EQ(asked[1].printer, NV_PRINTER_RECORDER);
  EXPECT_EQ(asked[1].paper, DMPAPER_LETTER);
  EXPECT_EQ(asked[1].orientation, DMORIENT_LANDSCAPE);
  // Letter is 8.5 by 11 inches; turned sideways it is 11 * 300 = 3300 by 8.5 * 300 = 2550.
  EXPECT_EQ(view_->m_rectDraw, CRect(0, 0, 3300, 2550));  // letter across at 300 dpi
}

// ================================================================ preview
TEST(PreviewLayout, PagesFitCentreAndZoom) {
  const CSize a4(2480, 3508), dpi(300, 300);
  // One page fits the height (less the margins) and is centred across.
  std::vector<CRect> one = CPreviewLayout::Pages(CSize(800, 600), a4, dpi, 1, CPreviewLayout::kZoomOut);
  ASSERT_EQ(one.size(), 1u);
  // 600 less a margin of 8 above and below is 584. The width follows from the page's shape, 584 *
  // 2480 / 3508, about 413, with one pixel allowed for rounding.
  EXPECT_EQ(one[0].Height(), 584);
  EXPECT_NEAR(one[0].Width(), 584 * 2480 / 3508, 1);
  EXPECT_NEAR(one[0].left, 800 - one[0].right, 1);
  // Two pages sit side by side, the same size, apart by the margin.
  std::vector<CRect> two = CPreviewLayout::Pages(CSize(800, 600), a4, dpi, 2, CPreviewLayout::kZoomOut);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].Size(), two[1].Size());
  EXPECT_EQ(two[1].left - two[0].right, 8);
  // Zoomed, one page only: in at the page's size on a 96-dpi screen, the middle between.
  std::vector<CRect> in = CPreviewLayout::Pages(CSize(800, 600), a4, dpi, 2, CPreviewLayout::kZoomIn);
  ASSERT_EQ(in.size(), 1u);
  // 2480 * 96 / 300 is 793.6, rounded up to 794. That is wider than the 784 between the margins,
  // so the page is placed at the corner instead of centred.
  EXPECT_EQ(in[0].Width(), 794);  // 210 mm at 96 dpi
  EXPECT_EQ(in[0].TopLeft(), CPoint(8, 8));
  std::vector<CRect> mid = CPreviewLayout::Pages(CSize(800, 600), a4, dpi, 1, CPreviewLayout::kZoomMiddle);
  EXPECT_GT(mid[0].Width(), one[0].Width());
  EXPECT_LT(mid[0].Width(), in[0].Width());
  // Nothing to lay out without a page.
  EXPECT_TRUE(CPreviewLayout::Pages(CSize(800, 600), CSize(0, 0), dpi, 1, 0).empty());
}

TEST_F(PrintProgram, PreviewPagesZoomAndCloseRestoresTheFrame) {
  HMENU menu = ::GetMenu(frame_->m_hWnd);
  ASSERT_NE(menu, nullptr);
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  Pump();
  auto* preview = dynamic_cast<CPreviewView*>(frame_->GetActiveView());
  ASSERT_NE(preview, nullptr);
  // The preview takes over the pane id, by which the frame's layout picks the window that fills
  // its client area; the hidden view gets the id back on closing.
  EXPECT_EQ(preview->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_FALSE(view_->IsWindowVisible());
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), nullptr);
  EXPECT_FALSE(frame_->m_status.IsWindowVisible());
  HWND bar = ::GetDlgItem(frame_->m_hWnd, AFX_IDW_PREVIEW_BAR);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(::IsWindowVisible(bar));
  EXPECT_EQ(g_log, std::vector<std::string>{"begin preview"});

  auto enabled = [&](UINT id) {
    // No idle loop runs in the test, so the buttons' state is brought up to date by hand before it
    // is read.
    preview->m_pToolBar->OnUpdateCmdUI(frame_, TRUE);
    return ::IsWindowEnabled(::GetDlgItem(bar, static_cast<int>(id))) != FALSE;
  };
  // The page as drawn: the rectangle of page n in its colour where it lies on the page.
  auto shows = [&](int slot, UINT page) {
    preview->RedrawWindow();
    CRect r = preview->GetPageRect(slot);
    // The middle of the page's rectangle is (600, 900) on a 2480 by 3508 page, scaled here to the
    // slot on screen. In a slot 584 high, 900 becomes 149.
    CPoint inside(r.left + r.Width() * 600 / 2480, r.top + r.Height() * 900 / 3508);
    CClientDC dc(preview);
    // The second pixel, just inside the corner, has to be paper white; a slot filled with one
    // colour would otherwise pass.
    return dc.GetPixel(inside) == PageColour(page) && dc.GetPixel(r.left + 2, r.top + 2) == RGB(255, 255, 255);
  };
  EXPECT_EQ(preview->m_nCurrentPage, 1u);
  EXPECT_TRUE(shows(0, 1));
  {
    // Scaled down, the hairline still shows, as grey.
    CRect r = preview->GetPageRect(0);
    CClientDC dc(preview);
    // Row 2001 is the middle of the two-pixel line, and half the width, 1240, lies between its
    // ends at 300 and 2000. The line covers part of a screen pixel, so its black is mixed with
    // white.
    COLORREF line = dc.GetPixel(r.left + r.Width() / 2, r.top + r.Height() * 2001 / 3508);
    EXPECT_LT(GetRValue(line), 240);
    EXPECT_GT(GetRValue(line), 0);
  }
  EXPECT_EQ(preview->m_strPageText, "Page 1");
  EXPECT_FALSE(enabled(AFX_ID_PREVIEW_PREV));
  EXPECT_TRUE(enabled(AFX_ID_PREVIEW_NEXT));
  EXPECT_FALSE(enabled(AFX_ID_PREVIEW_ZOOMOUT));

  // A click on the bar's button reaches the preview through the frame.
  ::SendMessage(::GetDlgItem(bar, AFX_ID_PREVIEW_NEXT), BM_CLICK, 0, 0);
  EXPECT_EQ(preview->m_nCurrentPage, 2u);
  EXPECT_TRUE(shows(0, 2));
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
  EXPECT_EQ(preview->m_nCurrentPage, 1u);

  // Two pages: 2 and 3 side by side; none after them.
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
  EXPECT_EQ(preview->GetPagesDisplayed(), 2u);
  EXPECT_TRUE(shows(0, 2));
  EXPECT_TRUE(shows(1, 3));
  EXPECT_EQ(preview->m_strPageText, "Pages 2-3");
  EXPECT_FALSE(enabled(AFX_ID_PREVIEW_NEXT));
  // Sent past the disabled button, so the handler itself has to refuse: two pages from page 3
  // would run beyond the document.
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
  EXPECT_EQ(preview->m_nCurrentPage, 2u);

  // Zoom: in twice (one page, larger each time), out again.
  CRect fit = preview->GetPageRect(0);
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN);
  CRect middle = preview->GetPageRect(0);
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN);
  CRect in = preview->GetPageRect(0);
  EXPECT_GT(middle.Width(), fit.Width());
  EXPECT_GT(in.Width(), middle.Width());
  // Zooming in drops to one page, and the slot that is not shown reports an empty rectangle.
  EXPECT_TRUE(preview->GetPageRect(1).IsRectEmpty());
  EXPECT_FALSE(enabled(AFX_ID_PREVIEW_ZOOMIN));
  EXPECT_TRUE(shows(0, 2));
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT);
  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT);
  EXPECT_EQ(preview->GetPageRect(0), fit);

  frame_->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
  Pump();
  EXPECT_EQ(frame_->GetActiveView(), view_);
  EXPECT_EQ(view_->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_TRUE(view_->IsWindowVisible());
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), menu);
  EXPECT_TRUE(frame_->m_status.IsWindowVisible());
  EXPECT_EQ(::GetDlgItem(frame_->m_hWnd, AFX_IDW_PREVIEW_BAR), nullptr);
  EXPECT_FALSE(frame_->m_bPreviewMode);
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin preview", "end preview"}));
  // The view fills the pane again.
  CRect client, pane;
  frame_->GetClientRect(&client);
  view_->GetWindowRect(&pane);
  // More than half, not an exact height, because the status bar takes a share of the client area.
  EXPECT_GT(pane.Height(), client.Height() / 2);
}

TEST_F(PrintProgram, ClosingTheFrameDuringPreviewEndsThePreviewFirst) {
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
  Pump();
  ASSERT_NE(dynamic_cast<CPreviewView*>(frame_->GetActiveView()), nullptr);
  // Closes the frame without the preview's Close command, so the frame has to end the preview as
  // part of its own closing.
  frame_->SendMessage(WM_CLOSE);
  Pump();
  // The preview ended as its Close button ends it; nothing of it outlives the frame
  // (AddressSanitizer reports its state otherwise).
  EXPECT_EQ(g_log, (std::vector<std::string>{"begin preview", "end preview"}));
  // TearDown relies on this null to not close the frame again.
  EXPECT_EQ(app_.m_pMainWnd, nullptr);
}

TEST_F(PrintProgram, PreviewWithoutItsBarTemplateLeavesTheFrameAsItWas) {
  HMENU menu = ::GetMenu(frame_->m_hWnd);
  // Allocated with new because a preview that starts takes the state over; when DoPrintPreview
  // returns FALSE it stays with the caller, who deletes it.
  auto* state = new CPrintPreviewState;
  // No template has this id, so the preview gives up and has to undo whatever it had already
  // changed.
  EXPECT_FALSE(view_->DoPrintPreview(0x7FFE, view_, RUNTIME_CLASS(CPreviewView), state));
  delete state;
  EXPECT_EQ(frame_->GetActiveView(), view_);
  EXPECT_EQ(::GetMenu(frame_->m_hWnd), menu);
  EXPECT_TRUE(view_->IsWindowVisible());
  EXPECT_FALSE(frame_->m_bPreviewMode);
}

}  // namespace
