// Printing: the print dialog wrapper, the application's printer settings, a view printing its
// pages, and the print preview.
#include <mfc/app.h>
#include <mfc/print.h>
#include <win/gdisurface.h>
#include <win/kernel.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The texts of a DEVNAMES block: 0 driver, 1 device, 2 output. Offsets are checked against the
// block, which may come from anywhere.
CString DevNamesField(HGLOBAL h, int which) {
  // GlobalSize of the block bounds every read below. A missing handle, or a block no larger than
  // the header, has no room for text and gives an empty string.
  size_t size = h ? ::GlobalSize(h) : 0;
  if (size <= sizeof(DEVNAMES)) return CString();
  const auto* dn = static_cast<const DEVNAMES*>(::GlobalLock(h));
  if (!dn) return CString();
  WORD off = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
  CString s;
  // The offset has to land behind the header and inside the block, and strnlen stops at the
  // block's end even when the text has no terminator. In a 40-byte block an offset of 30 reads at
  // most 10 characters.
  if (off >= sizeof(DEVNAMES) && off < size) {
    const char* base = reinterpret_cast<const char*>(dn) + off;
    s = CString(base, static_cast<int>(strnlen(base, size - off)));
  }
  ::GlobalUnlock(h);
  return s;
}

// Starts from default settings, so a missing or too small DEVMODE block still leaves something
// complete to pass on. Empty device or output names go to CreateDC as null. The caller owns the DC
// that comes back.
HDC CreateDCFor(HGLOBAL hDevNames, HGLOBAL hDevMode) {
  DEVMODE dm;
  NvGdiDefaultDevMode(&dm);
  if (hDevMode && ::GlobalSize(hDevMode) >= sizeof(DEVMODE)) {
    dm = *static_cast<const DEVMODE*>(::GlobalLock(hDevMode));
    ::GlobalUnlock(hDevMode);
  }
  CString device = DevNamesField(hDevNames, 1), output = DevNamesField(hDevNames, 2);
  return ::CreateDC(nullptr, device.IsEmpty() ? nullptr : static_cast<LPCSTR>(device),
                    output.IsEmpty() ? nullptr : static_cast<LPCSTR>(output), &dm);
}

}  // namespace

// ================================================================ CPrintDialog
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) {
  std::memset(&m_pd, 0, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  // PD_RETURNDC makes PrintDlg leave a printer DC in m_pd.hDC, which the printing path needs. A
  // setup dialog only changes settings, so it asks for none.
  m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
  m_pd.nMinPage = 1;
  // A maximum that stays at 0xFFFF is what the view code later reads as a document of unstated
  // length.
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nFromPage = 1;
  m_pd.nToPage = 0xFFFF;
  m_pd.nCopies = 1;
  m_pParentWnd = pParentWnd;
}

CPrintDialog::~CPrintDialog() {
  // The settings blocks belong to whoever gave them (the application); a DC nobody took is ours.
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() {
  CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  m_pd.hwndOwner = owner ? owner->m_hWnd : nullptr;
  // PrintDlg writes its new DC into the same field, so one left from an earlier run has to go
  // first or its handle would be lost.
  if (m_pd.hDC) {
    ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
  }
  // A failure inside PrintDlg looks the same to the caller as the user pressing Cancel.
  return ::PrintDlg(&m_pd) ? IDOK : IDCANCEL;
}

// PD_RETURNDEFAULT makes PrintDlg fill in the default printer's blocks without showing a dialog.
// The flags are put back afterwards, so a later DoModal shows its dialog as usual.
BOOL CPrintDialog::GetDefaults() {
  DWORD flags = m_pd.Flags;
  m_pd.Flags |= PD_RETURNDEFAULT;
  BOOL ok = ::PrintDlg(&m_pd);
  m_pd.Flags = flags;
  return ok;
}

// With PD_USEDEVMODECOPIES the count is kept in the DEVMODE block rather than in nCopies. A
// missing block or a count below 1 is read as one copy.
int CPrintDialog::GetCopies() const {
  if (m_pd.Flags & PD_USEDEVMODECOPIES) {
    LPDEVMODE dm = GetDevMode();
    int n = dm && dm->dmCopies > 0 ? dm->dmCopies : 1;
    // GetDevMode returned the block locked, so the lock is given back here, after the count has
    // been copied into n.
    if (m_pd.hDevMode) ::GlobalUnlock(m_pd.hDevMode);
    return n;
  }
  return m_pd.nCopies;
}

// A non-null result is a locked pointer: the caller must call GlobalUnlock on hDevMode when done.
// Null means the block is absent or too small, and then no lock was taken.
LPDEVMODE CPrintDialog::GetDevMode() const {
  if (!m_pd.hDevMode || ::GlobalSize(m_pd.hDevMode) < sizeof(DEVMODE)) return nullptr;
  return static_cast<LPDEVMODE>(::GlobalLock(m_pd.hDevMode));
}

CString CPrintDialog::GetDriverName() const { return DevNamesField(m_pd.hDevNames, 0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesField(m_pd.hDevNames, 1); }
CString CPrintDialog::GetPortName() const { return DevNamesField(m_pd.hDevNames, 2); }

// The new DC stays in m_pd.hDC and the destructor deletes it, unless the caller takes it by
// clearing that field, as OnFilePrint does.
HDC CPrintDialog::CreatePrinterDC() {
  if (m_pd.hDC) ::DeleteDC(m_pd.hDC);
  m_pd.hDC = CreateDCFor(m_pd.hDevNames, m_pd.hDevMode);
  return m_pd.hDC;
}

// ================================================================== CPrintInfo
CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {}
// Deleting the dialog also deletes a printer DC still held in it. The preview relies on this for
// the DC it keeps while it is open.
CPrintInfo::~CPrintInfo() { delete m_pPD; }

// ================================================================ CWinApp printing
BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg) {
  // The default printer is looked up when either block is missing; otherwise the settings already
  // chosen stand. The fresh PRINTDLG has both handles null, as PD_RETURNDEFAULT requires.
  if (!m_hDevMode || !m_hDevNames) {
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    if (!::PrintDlg(&pd)) return FALSE;
    SelectPrinter(pd.hDevNames, pd.hDevMode);
  }
  if (pPrintDlg) {
    // The handles are lent, not copied: they still belong to the application, so whoever receives
    // them must not free them.
    pPrintDlg->hDevMode = m_hDevMode;
    pPrintDlg->hDevNames = m_hDevNames;
  }
  return TRUE;
}

// The application takes over both blocks. An old block is freed only if its handle differs from
// the new one, so choosing the same block again does not free the one about to be stored.
void CWinApp::SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode, BOOL bFreeOld) {
  if (bFreeOld) {
    if (m_hDevMode && m_hDevMode != hDevMode) ::GlobalFree(m_hDevMode);
    if (m_hDevNames && m_hDevNames != hDevNames) ::GlobalFree(m_hDevNames);
  }
  m_hDevMode = hDevMode;
  m_hDevNames = hDevNames;
}

BOOL CWinApp::CreatePrinterDC(CDC& dc) {
  if (!GetPrinterDeviceDefaults(nullptr)) return FALSE;
  HDC hdc = CreateDCFor(m_hDevNames, m_hDevMode);
  return hdc && dc.Attach(hdc);
}

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD) {
  // The dialog starts from the application's settings and, whatever the answer, the settings
  // the dialog holds afterwards are the application's again (it replaces them on OK).
  GetPrinterDeviceDefaults(nullptr);
  pPD->m_pd.hDevMode = m_hDevMode;
  pPD->m_pd.hDevNames = m_hDevNames;
  INT_PTR r = pPD->DoModal();
  m_hDevMode = pPD->m_pd.hDevMode;
  m_hDevNames = pPD->m_pd.hDevNames;
  return r;
}

// The answer can be ignored because DoPrintDialog has already stored whatever settings the dialog
// ended with.
void CWinApp::OnFilePrintSetup() {
  CPrintDialog pd(TRUE);
  DoPrintDialog(&pd);
}

// ================================================================ CView printing
BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
// OnFilePrint calls this once before StartDoc and calls OnEndPrinting once after the job, even a
// failed one, so resources made here can be released there.
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
  (void)pInfo;
  // By default a page is drawn by the same code as the screen. A view with several pages has to
  // override OnPrint and look at m_nCurPage, or each page would show the same drawing.
  OnDraw(pDC);
}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// Repairs the page range, then obtains a printer DC with or without a dialog. On TRUE the DC is in
// pd.hDC and belongs to the dialog object until someone takes it.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  PRINTDLG& pd = pInfo->m_pPD->m_pd;
  // The order matters, since each limit is checked against the ones already repaired. With pages 1
  // to 5 set by the view and nToPage still 0xFFFF, the last step brings nToPage down to 5.
  if (pd.nMinPage < 1) pd.nMinPage = 1;
  if (pd.nMaxPage < pd.nMinPage) pd.nMaxPage = pd.nMinPage;
  if (pd.nFromPage < pd.nMinPage || pd.nFromPage > pd.nMaxPage) pd.nFromPage = pd.nMinPage;
  if (pd.nToPage < pd.nFromPage || pd.nToPage > pd.nMaxPage) pd.nToPage = pd.nMaxPage;
  CWinApp* app = AfxGetApp();
  if (pInfo->m_bPreview || pInfo->m_bDirect) {
    // No dialog: the application's printer as it is set up.
    if (app ? !app->GetPrinterDeviceDefaults(&pd) : !pInfo->m_pPD->GetDefaults()) return FALSE;
    // This reads the DEVMODE and DEVNAMES handles, so it has to come before they are cleared
    // below.
    if (!pInfo->m_pPD->CreatePrinterDC()) return FALSE;
    // The blocks stay the application's.
    if (app) pd.hDevMode = pd.hDevNames = nullptr;
  } else {
    INT_PTR r = app ? app->DoPrintDialog(pInfo->m_pPD) : pInfo->m_pPD->DoModal();
    // DoPrintDialog has already handed the blocks back to the application, after Cancel as well as
    // OK. Clearing the copies keeps this dialog from holding handles that SelectPrinter may free
    // later.
    if (app) pd.hDevMode = pd.hDevNames = nullptr;
    // OK without a DC still counts as failure, because there would be nothing to print on.
    if (r != IDOK || !pd.hDC) return FALSE;
  }
  // Exactly 2 gives two pages side by side; any other stored value, 0 included, gives one.
  UINT n = app ? app->m_nNumPreviewPages : 0;
  pInfo->m_nNumPreviewPages = n == 2 ? 2 : 1;
  // The text before the first newline is the format for one page and the rest is the format for a
  // range. OnDisplayPageNumber splits it there.
  pInfo->m_strPageDesc = "Page %u\nPages %u-%u\n";
  return TRUE;
}

// Printing asks this before each page whether to go on. With no length given, page 1 is allowed
// and page 2 ends the loop. pInfo may be null, and then there is no answer to give.
void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  (void)pDC;
  // A view that does not say how long its document is prints one page.
  if (pInfo) pInfo->m_bContinuePrinting = pInfo->GetMaxPage() != 0xFFFF || pInfo->m_nCurPage == 1;
}

// Runs a whole job: prepare, begin, one StartPage and EndPage per page, then end or abort. Errors
// are gathered in failed and error and reported once, after the DC is gone.
void CView::OnFilePrint() {
  CPrintInfo info;
  if (!OnPreparePrinting(&info)) return;
  HDC hdc = info.m_pPD->m_pd.hDC;
  info.m_pPD->m_pd.hDC = nullptr;  // ours now
  if (!hdc) return;
  CDC dc;
  dc.Attach(hdc);
  dc.m_bPrinting = TRUE;

  // The job is named after the document, else the program.
  CString title;
  if (CDocument* doc = GetDocument()) title = doc->GetTitle();
  if (title.IsEmpty()) title.LoadString(AFX_IDS_APP_TITLE);
  if (title.IsEmpty() && GetParentFrame()) GetParentFrame()->GetWindowText(title);

  OnBeginPrinting(&dc, &info);
  DOCINFO di{sizeof(DOCINFO), title, nullptr, nullptr, 0};
  bool failed = ::StartDoc(hdc, &di) <= 0;
  // The error code is fetched at once, here and after the other failing calls, because later
  // system calls may overwrite it.
  DWORD error = failed ? ::GetLastError() : 0;
  bool started = !failed;
  UINT first = info.GetMinPage(), last = info.GetMaxPage();
  if (info.m_pPD->PrintRange()) {
    first = info.GetFromPage();
    last = info.GetToPage();
  }
  // The loop counts in m_nCurPage itself, since that is where the view looks up which page to
  // draw. With last at 0xFFFF it is normally OnPrepareDC that ends the loop.
  for (info.m_nCurPage = first; !failed && info.m_nCurPage <= last; ++info.m_nCurPage) {
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    // The drawing area is the full printable area in device pixels, turned into logical units by
    // the mapping OnPrepareDC has just set. It is set anew for each page, so changes made by
    // OnPrint do not carry over.
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dc.DPtoLP(&info.m_rectDraw);
    if (::StartPage(hdc) <= 0) {
      failed = true;
      error = ::GetLastError();
      break;
    }
    OnPrepareDC(&dc, &info);  // a page may begin with the device's defaults
    OnPrint(&dc, &info);
    if (::EndPage(hdc) <= 0) {
      failed = true;
      error = ::GetLastError();
    }
  }
  // A job that StartDoc refused needs neither AbortDoc nor EndDoc. EndDoc can itself fail, and
  // then the job counts as not printed.
  if (started) {
    if (failed) {
      ::AbortDoc(hdc);
    } else if (::EndDoc(hdc) <= 0) {
      failed = true;
      error = ::GetLastError();
    }
  }
  // The DC is still attached here, so the view can undo what it did in OnBeginPrinting.
  OnEndPrinting(&dc, &info);
  // Without Detach the CDC's destructor would delete the handle a second time.
  dc.Detach();
  ::DeleteDC(hdc);
  if (failed) {
    // Said plainly: a job that did not reach its destination was not printed.
    CString text = "The document could not be printed.";
    if (error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND)
      text += "\nThe file cannot be written there.";
    else if (error == ERROR_DISK_FULL)
      text += "\nThe disk is full.";
    else if (error == ERROR_PRINT_CANCELLED)
      text += "\nThe printer did not take the job.";
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

// ================================================================ CPreviewLayout
std::vector<CRect> CPreviewLayout::Pages(CSize client, CSize pageSize, CSize dpi, int nPages, int zoom) {
  // An empty result means the page size or resolution is not known yet; callers must check before
  // using the first rectangle.
  std::vector<CRect> out;
  if (pageSize.cx <= 0 || pageSize.cy <= 0 || dpi.cx <= 0 || dpi.cy <= 0) return out;
  // Two pages are laid out only at the smallest zoom; at the other zooms one page has the window
  // to itself.
  nPages = nPages == 2 && zoom == kZoomOut ? 2 : 1;
  const int margin = 8;
  // Scales in screen pixels per printer pixel, across and down.
  double fit = std::min((client.cx - margin * (nPages + 1)) / double(nPages * pageSize.cx),
                        (client.cy - 2 * margin) / double(pageSize.cy));
  // A window smaller than its margins gives a zero or negative scale, so a small positive floor is
  // kept. An 800 by 600 client and a 5100 by 6600 page give 784/5100 and 584/6600; the smaller,
  // about 0.088, is used.
  fit = std::max(fit, 0.01);
  // Full size takes 96 screen pixels to the inch: a 600 dpi printer gives 96/600 = 0.16. It is not
  // allowed below the fitting scale, so zooming in does not shrink the page.
  double full = std::max(fit, 96.0 / dpi.cx);
  double s = zoom == kZoomIn ? full : zoom == kZoomMiddle ? (fit + full) / 2 : fit;
  int w = std::max(1, static_cast<int>(pageSize.cx * s + 0.5));
  // The dpi ratio keeps the paper's shape when the two resolutions differ. At 600 by 300 dpi a
  // page of 5100 by 3300 pixels and a scale of 0.1 becomes 510 wide and 3300 * 0.1 * 2 = 660 high.
  int h = std::max(1, static_cast<int>(pageSize.cy * s * dpi.cx / dpi.cy + 0.5));
  int total = nPages * w + (nPages - 1) * margin;
  // Centred while the pages fit; from the top left corner once they are larger.
  int x = std::max(margin, (client.cx - total) / 2);
  int y = std::max(margin, (client.cy - h) / 2);
  for (int i = 0; i < nPages; ++i) out.emplace_back(x + i * (w + margin), y, x + i * (w + margin) + w, y + h);
  return out;
}

// ================================================================ CPreviewView
namespace {

// Takes each printed page and keeps it scaled to the size the preview shows it at.
class ScaleSink : public NvPrintSink {
 public:
  explicit ScaleSink(CSize size) : size_(size) {}
  // The scaled bitmap belongs to the sink until Take hands it out.
  ~ScaleSink() override {
    if (scaled_) ::DeleteObject(scaled_);
  }
  bool Page(HBITMAP page, int, int) override {
    DIBSECTION ds{};
    // The averaging below reads pixels straight from memory as 32-bit values, so a bitmap without
    // accessible bits or of another depth is refused.
    if (::GetObject(page, sizeof ds, &ds) != sizeof ds || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32) return false;
    uint32_t* out = nullptr;
    HBITMAP scaled = NvGdiCreateDib32(size_.cx, size_.cy, &out);
    if (!scaled) return false;
    // Each preview pixel is the average of the page pixels under it, so that text and thin
    // lines show as grey instead of falling between samples.
    const int w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight, sx = size_.cx, sy = size_.cy;
    const auto* src = static_cast<const uint32_t*>(ds.dsBm.bmBits);
    // Holds the page column where each preview column starts, plus one closing entry. Ten page
    // columns onto four preview columns give 0, 2, 5, 7, 10, so preview column 1 averages page
    // columns 2 to 4.
    std::vector<int> x0(static_cast<size_t>(sx) + 1);
    for (int i = 0; i <= sx; ++i) x0[i] = static_cast<int>(static_cast<long long>(i) * w / sx);
    std::vector<uint32_t> sum(static_cast<size_t>(sx) * 3);
    for (int oy = 0; oy < sy; ++oy) {
      int ys = static_cast<int>(static_cast<long long>(oy) * h / sy);
      // At least one source row is taken even when the preview is larger than the page; otherwise
      // some preview rows would have nothing to average.
      int ye = std::max(ys + 1, static_cast<int>(static_cast<long long>(oy + 1) * h / sy));
      std::fill(sum.begin(), sum.end(), 0u);
      for (int y = ys; y < ye && y < h; ++y) {
        const uint32_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int ox = 0; ox < sx; ++ox) {
          int xe = std::max(x0[ox] + 1, x0[ox + 1]);
          uint32_t r = 0, g = 0, b = 0;
          for (int x = x0[ox]; x < xe && x < w; ++x) {
            r += (row[x] >> 16) & 0xFF;
            g += (row[x] >> 8) & 0xFF;
            b += row[x] & 0xFF;
          }
          sum[ox * 3] += r;
          sum[ox * 3 + 1] += g;
          sum[ox * 3 + 2] += b;
        }
      }
      uint32_t* dst = out + static_cast<size_t>(oy) * static_cast<size_t>(sx);
      for (int ox = 0; ox < sx; ++ox) {
        // Counts the page pixels added up for this preview pixel, with the same clipping at the
        // right and bottom edges as the loops above. A different count would make the edges too
        // dark or too light.
        uint32_t n = static_cast<uint32_t>((std::min(ye, h) - ys) * (std::min(std::max(x0[ox] + 1, x0[ox + 1]), w) - x0[ox]));
        if (n == 0) n = 1;
        dst[ox] = ((sum[ox * 3] / n) << 16) | ((sum[ox * 3 + 1] / n) << 8) | (sum[ox * 3 + 2] / n);
      }
    }
    // Only the latest page is kept, so a second call replaces the first result.
    if (scaled_) ::DeleteObject(scaled_);
    scaled_ = scaled;
    return true;
  }
  // Ownership passes to the caller, and the sink forgets the bitmap so that its destructor does
  // not delete it.
  HBITMAP Take() { return std::exchange(scaled_, nullptr); }

 private:
  CSize size_;
  HBITMAP scaled_ = nullptr;
};

}  // namespace

static CSize ClientSizeOf(const CWnd* wnd) {
  CRect r;
  if (wnd->m_hWnd) wnd->GetClientRect(&r);
  return r.Size();
}

// One cached preview page, which owns its bitmap. A null bitmap is also a cached answer: it keeps
// PageBitmap from trying the page again.
struct CPreviewView::Page {
  HBITMAP bitmap = nullptr;  // null: the document ends before this page
  ~Page() {
    if (bitmap) ::DeleteObject(bitmap);
  }
};

IMPLEMENT_DYNCREATE(CPreviewView, CView)

BEGIN_MESSAGE_MAP(CPreviewView, CView)
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
  ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
  ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
  ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
  ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
  ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
  ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView() {
  m_pages.clear();
  delete m_pPreviewInfo;
  // Still set only when the frame went without the preview being ended.
  delete m_pPreviewState;
}

// Prepares printing as a real job would, but with m_bPreview set so that no dialog appears. On
// FALSE the print info stays in the member and the destructor frees it.
BOOL CPreviewView::SetPrintView(CView* pPrintView) {
  m_pPrintView = pPrintView;
  m_pPreviewInfo = new CPrintInfo;
  m_pPreviewInfo->m_bPreview = TRUE;
  if (!pPrintView->OnPreparePrinting(m_pPreviewInfo)) return FALSE;
  HDC hdc = m_pPreviewInfo->m_pPD->m_pd.hDC;
  if (!hdc) return FALSE;
  // Takes the size of the whole sheet rather than the printable area, since the preview shows the
  // paper.
  m_sizePage = CSize(::GetDeviceCaps(hdc, PHYSICALWIDTH), ::GetDeviceCaps(hdc, PHYSICALHEIGHT));
  m_sizeDpi = CSize(::GetDeviceCaps(hdc, LOGPIXELSX), ::GetDeviceCaps(hdc, LOGPIXELSY));
  m_nPages = m_pPreviewInfo->m_nNumPreviewPages;
  CDC dc;
  dc.Attach(hdc);
  dc.m_bPrinting = TRUE;
  // Called once for the whole preview, not per page; the matching OnEndPrinting comes from
  // OnEndPrintPreview.
  pPrintView->OnBeginPrinting(&dc, m_pPreviewInfo);
  dc.Detach();
  SetCurrentPage(m_pPreviewInfo->GetMinPage(), TRUE);
  return TRUE;
}

UINT CPreviewView::LastPage() const {
  return m_pPreviewInfo ? m_pPreviewInfo->GetMaxPage() : 1;
}

// When the length is not stated, the only way to know is to print the page into the cache and see
// whether a bitmap results. The cache means that cost is paid once per layout.
bool CPreviewView::PageExists(UINT nPage) {
  if (!m_pPreviewInfo || nPage < m_pPreviewInfo->GetMinPage() || nPage > LastPage()) return false;
  return LastPage() != 0xFFFF || PageBitmap(nPage) != nullptr;
}

HBITMAP CPreviewView::PageBitmap(UINT nPage) {
  auto it = m_pages.find(nPage);
  if (it != m_pages.end()) return it->second->bitmap;
  auto page = std::make_shared<Page>();
  // The entry is stored before anything can fail, so each early return below leaves a null page
  // that is not retried until DropScaled empties the cache.
  m_pages[nPage] = page;
  if (!m_pPrintView || !m_pPreviewInfo || nPage < m_pPreviewInfo->GetMinPage() || nPage > LastPage()) return nullptr;
  std::vector<CRect> rects = CPreviewLayout::Pages(ClientSizeOf(this), m_sizePage, m_sizeDpi, m_nPages,
                                                   static_cast<int>(m_nZoomState));
  if (rects.empty()) return nullptr;
  // The page is printed as it would be, at the printer's resolution, then scaled once.
  DEVMODE dm;
  NvGdiDefaultDevMode(&dm);
  if (CWinApp* app = AfxGetApp(); app && app->m_hDevMode && ::GlobalSize(app->m_hDevMode) >= sizeof(DEVMODE)) {
    dm = *static_cast<const DEVMODE*>(::GlobalLock(app->m_hDevMode));
    ::GlobalUnlock(app->m_hDevMode);
  }
  // The rectangles of a layout are all the same size, so the first one serves for either page.
  auto sink = std::make_shared<ScaleSink>(rects[0].Size());
  HDC hdc = NvGdiCreatePrinterDC(&dm, sink);
  if (!hdc) return nullptr;
  CDC dc;
  dc.Attach(hdc);
  dc.m_bPrinting = TRUE;
  // The view learns the page number from m_nCurPage, so it is set for this rendering and restored
  // afterwards.
  UINT saved = m_pPreviewInfo->m_nCurPage;
  m_pPreviewInfo->m_nCurPage = nPage;
  DOCINFO di{sizeof(DOCINFO), "preview", nullptr, nullptr, 0};
  ::StartDoc(hdc, &di);
  // This first call settles whether the page exists; the second, after StartPage, sets the DC up
  // for drawing. OnFilePrint works in the same order.
  m_pPrintView->OnPrepareDC(&dc, m_pPreviewInfo);
  if (m_pPreviewInfo->m_bContinuePrinting) {
    m_pPreviewInfo->m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dc.DPtoLP(&m_pPreviewInfo->m_rectDraw);
    ::StartPage(hdc);
    m_pPrintView->OnPrepareDC(&dc, m_pPreviewInfo);
    m_pPrintView->OnPrint(&dc, m_pPreviewInfo);
    // The bitmap is taken only after EndPage succeeds, so an unfinished page stays null.
    if (::EndPage(hdc) > 0) page->bitmap = sink->Take();
    ::EndDoc(hdc);
  } else {
    ::AbortDoc(hdc);
  }
  m_pPreviewInfo->m_nCurPage = saved;
  // A page found to be past the end clears this flag; it is set again so that the answer does not
  // affect the next page.
  m_pPreviewInfo->m_bContinuePrinting = TRUE;
  dc.Detach();
  ::DeleteDC(hdc);
  return page->bitmap;
}

// Cached bitmaps have the exact size of the current layout and are copied without stretching, so a
// change of window size, zoom or page count must empty the cache.
void CPreviewView::DropScaled() {
  m_pages.clear();
  if (m_hWnd) Invalidate();
}

CRect CPreviewView::GetPageRect(int i) {
  std::vector<CRect> rects = CPreviewLayout::Pages(ClientSizeOf(this), m_sizePage, m_sizeDpi, m_nPages,
                                                   static_cast<int>(m_nZoomState));
  return i >= 0 && i < static_cast<int>(rects.size()) ? rects[i] : CRect();
}

void CPreviewView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  // OnEraseBkgnd leaves the background alone, so the whole client area has to be filled here.
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_APPWORKSPACE));
  std::vector<CRect> rects = CPreviewLayout::Pages(client.Size(), m_sizePage, m_sizeDpi, m_nPages,
                                                   static_cast<int>(m_nZoomState));
  UINT shown = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    HBITMAP bm = PageBitmap(m_nCurrentPage + static_cast<UINT>(i));
    if (!bm) continue;
    ++shown;
    const CRect& r = rects[i];
    // The shadow is drawn first and the page then covers all but a 3-pixel strip on its right and
    // bottom.
    CRect shadow(r.left + 3, r.top + 3, r.right + 3, r.bottom + 3);
    pDC->FillSolidRect(&shadow, RGB(0, 0, 0));
    HDC mem = ::CreateCompatibleDC(pDC->m_hDC);
    HGDIOBJ old = ::SelectObject(mem, bm);
    ::BitBlt(pDC->m_hDC, r.left, r.top, r.Width(), r.Height(), mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  }
  // Even with nothing drawn, the count passed is 1, which selects the one-page text and not a
  // range that ends before it starts.
  OnDisplayPageNumber(m_nCurrentPage, shown ? shown : 1);
}

BOOL CPreviewView::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewView::OnSize(UINT, int, int) { DropScaled(); }

void CPreviewView::OnDisplayPageNumber(UINT nPage, UINT nPagesDisplayed) {
  CString desc = m_pPreviewInfo ? m_pPreviewInfo->m_strPageDesc : CString("Page %u\nPages %u-%u\n");
  // "Page %u\nPages %u-%u\n" gives "Page %u" and "Pages %u-%u". A description without a newline is
  // used for both cases. Page 3 with two pages shown reads "Pages 3-4".
  int nl = desc.Find('\n');
  CString one = nl >= 0 ? desc.Left(nl) : desc;
  CString two = nl >= 0 ? desc.Mid(nl + 1) : desc;
  two.TrimRight("\n");
  CString text;
  if (nPagesDisplayed == 1)
    text.Format(one, nPage);
  else
    text.Format(two, nPage, nPage + nPagesDisplayed - 1);
  m_strPageText = text;
  if (CFrameWnd* frame = GetParentFrame()) frame->SetMessageText(text);
}

void CPreviewView::SetCurrentPage(UINT nPage, BOOL bClearRatios) {
  UINT lo = m_pPreviewInfo ? m_pPreviewInfo->GetMinPage() : 1;
  // Limits the number to the document's first and last page, but does not test whether a page
  // exists when the length is unstated; OnNextPage does that beforehand.
  nPage = std::max(lo, std::min(nPage, LastPage()));
  m_nCurrentPage = nPage;
  if (bClearRatios) DropScaled();
  if (m_hWnd) Invalidate();
}

void CPreviewView::SetZoomState(UINT nNewState) {
  nNewState = std::min<UINT>(nNewState, CPreviewLayout::kZoomIn);
  // Returning early keeps the cached bitmaps, which are still the right size.
  if (nNewState == m_nZoomState) return;
  m_nZoomState = nNewState;
  DropScaled();
}

void CPreviewView::OnNextPage() {
  // Moves by one page even when two are shown, so pages 1-2 are followed by 2-3.
  if (PageExists(m_nCurrentPage + 1)) SetCurrentPage(m_nCurrentPage + 1, FALSE);
}
void CPreviewView::OnPrevPage() {
  if (m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage()) SetCurrentPage(m_nCurrentPage - 1, FALSE);
}
void CPreviewView::OnNumPageChange() {
  m_nPages = m_nPages == 1 ? 2 : 1;
  // Kept in the application so that the next preview opens with the same layout; DoPreparePrinting
  // reads it back.
  if (AfxGetApp()) AfxGetApp()->m_nNumPreviewPages = m_nPages;
  DropScaled();
}
void CPreviewView::OnZoomIn() { SetZoomState(m_nZoomState + 1); }
void CPreviewView::OnZoomOut() {
  // The state is unsigned: subtracting from 0 would wrap to a huge number, which SetZoomState
  // would cut down to the largest zoom.
  if (m_nZoomState > 0) SetZoomState(m_nZoomState - 1);
}

void CPreviewView::OnUpdateNumPageChange(CCmdUI* pCmdUI) {
  // The button offers the other layout; two pages only when the document has a second one.
  pCmdUI->SetText(m_nPages == 1 ? "&Two Page" : "&One Page");
  // At the other zooms just one page is laid out, so the button would change nothing visible
  // there.
  pCmdUI->Enable(m_nZoomState == CPreviewLayout::kZoomOut &&
                 (m_nPages == 2 || PageExists(m_nCurrentPage + 1)));
}
void CPreviewView::OnUpdateNextPage(CCmdUI* pCmdUI) {
  UINT shown = m_nZoomState == CPreviewLayout::kZoomOut ? m_nPages : 1;
  pCmdUI->Enable(PageExists(m_nCurrentPage + shown));
}
void CPreviewView::OnUpdatePrevPage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage());
}
void CPreviewView::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState < CPreviewLayout::kZoomIn); }
void CPreviewView::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nZoomState > CPreviewLayout::kZoomOut); }

void CPreviewView::OnPreviewClose() {
  // Everything needed after the call below is held in locals, because this object no longer exists
  // once OnEndPrintPreview returns.
  CView* view = m_pPrintView;
  HDC hdc = m_pPreviewInfo ? m_pPreviewInfo->m_pPD->m_pd.hDC : nullptr;
  CDC dc;
  if (hdc) dc.Attach(hdc);
  dc.m_bPrinting = TRUE;
  view->OnEndPrintPreview(&dc, m_pPreviewInfo, CPoint(0, 0), this);  // destroys this view
  // The print info has already deleted the printer DC, so the CDC must let go of the handle
  // without deleting it.
  dc.Detach();
}

void CPreviewView::OnPreviewPrint() {
  // The view is copied out first, since closing destroys this object. The print command then goes
  // to the restored view, which prints by the normal route.
  CView* view = m_pPrintView;
  OnPreviewClose();
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
}

// ================================================================ CView preview
BOOL CView::DoPrintPreview(UINT nIDResource, CView* pPrintView, CRuntimeClass* pPreviewViewClass,
                           CPrintPreviewState* pState) {
  CFrameWnd* frame = GetParentFrame();
  // A frame already in preview mode is refused, so one preview cannot be opened on top of another.
  if (!frame || !pPreviewViewClass || !pState || frame->m_bPreviewMode) return FALSE;
  auto* view = static_cast<CPreviewView*>(pPreviewViewClass->CreateObject());
  if (!view) return FALSE;
  view->m_pPreviewState = pState;
  view->m_pOrigView = this;
  frame->OnSetPreviewMode(TRUE, pState);

  auto* bar = new CDialogBar;
  bar->m_bAutoDelete = TRUE;
  if (!bar->Create(frame, nIDResource, CBRS_TOP, AFX_IDW_PREVIEW_BAR)) {
    delete bar;
    view->m_pPreviewState = nullptr;  // a preview that did not open leaves the state to its caller
    delete view;
    frame->OnSetPreviewMode(FALSE, pState);
    return FALSE;
  }
  view->m_pToolBar = bar;
  bar->ShowWindow(SW_SHOWNA);  // whatever the template says: the preview is worked from it

  // This view steps aside: hidden, and out of the pane's id while the preview has it.
  pState->nIDMainPane = GetDlgCtrlID();
  pState->pViewActiveOld = frame->GetActiveView();
  ShowWindow(SW_HIDE);
  // The new view is created with the id AFX_IDW_PANE_FIRST, so this one takes another id
  // meanwhile; the old id is kept in the state for the way back.
  SetDlgCtrlID(AFX_IDW_PANE_SAVE);
  CCreateContext context;
  context.m_pCurrentFrame = frame;
  context.m_pLastView = this;
  if (!view->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), frame, AFX_IDW_PANE_FIRST,
                    &context) ||
      !view->SetPrintView(pPrintView)) {
    // From here on the steps above are undone: preview, bar, id, visibility, frame mode, active
    // view. The state is detached first, so that deleting the preview leaves it for the caller to
    // free.
    view->m_pPreviewState = nullptr;
    if (view->m_hWnd)
      view->DestroyWindow();  // the view deletes itself
    else
      delete view;
    bar->DestroyWindow();
    SetDlgCtrlID(static_cast<int>(pState->nIDMainPane));
    ShowWindow(SW_SHOW);
    frame->OnSetPreviewMode(FALSE, pState);
    frame->SetActiveView(pState->pViewActiveOld ? pState->pViewActiveOld : this);
    frame->RecalcLayout();
    return FALSE;
  }
  frame->SetActiveView(view);
  frame->RecalcLayout();
  view->UpdateWindow();
  return TRUE;
}

void CView::OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT, CView* pView) {
  auto* preview = static_cast<CPreviewView*>(pView);
  CFrameWnd* frame = preview->GetParentFrame();
  CPrintPreviewState* state = preview->m_pPreviewState;
  if (preview->m_pToolBar) {
    preview->m_pToolBar->DestroyWindow();
    preview->m_pToolBar = nullptr;
  }
  // Must come before DestroyWindow, which takes the print info and the printer DC away.
  OnEndPrinting(pDC, pInfo);
  if (frame) frame->OnSetPreviewMode(FALSE, state);
  CView* orig = preview->m_pOrigView ? preview->m_pOrigView : this;
  orig->SetDlgCtrlID(static_cast<int>(state ? state->nIDMainPane : AFX_IDW_PANE_FIRST));
  orig->ShowWindow(SW_SHOW);
  // Focus goes back to the view that was active before the preview, which need not be the one that
  // was printed.
  CView* active = state && state->pViewActiveOld ? state->pViewActiveOld : orig;
  preview->m_pPreviewState = nullptr;  // freed below, after the frame no longer needs it
  preview->DestroyWindow();  // deletes the preview, its print info and the printer DC with it
  if (frame) {
    frame->SetActiveView(active);
    frame->RecalcLayout();
  }
  delete state;
}

void CView::OnFilePrintPreview() {
  // Once the preview is open it owns the state, and OnEndPrintPreview frees it. If opening fails,
  // ownership stays here.
  auto* state = new CPrintPreviewState;
  if (!DoPrintPreview(AFX_IDD_PREVIEW_TOOLBAR, this, RUNTIME_CLASS(CPreviewView), state)) {
    delete state;
    AfxMessageBox("The print preview could not be opened.", MB_OK | MB_ICONEXCLAMATION);
  }
}
