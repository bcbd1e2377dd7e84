// The status bar: panes, their layout and drawing, the idle update and the
// text messages of the bar window.
#include "kitstatusbar.h"

#include <algorithm>
#include <cstring>

#include <mfc/threadtips.h>

#include "kitframedocksite.h"
#include "kitdockinglook.h"
#include "kitframeslook.h"
#include "kitglobals.h"
#include "kitmemdc.h"
#include "kitpopupmenu.h"
#include "kittoolbars.h"
#include "kitvisualmanager.h"

// Shows a row of panes with text, icons, animations or progress, kept as StatusPane records in the
// control bar's element array. SetIndicators allocates and fills the records, the setters change
// one record at a time, and RecalcLayout turns text and icon widths into the rectangles that
// painting, hit testing and tooltips read. Changes of text, colour or progress repaint one pane,
// while changes of width or icon lay out the whole row again. During idle updates OnUpdateCmdUI
// points a CKitStatusCmdUI at each pane in turn, and its calls come back into the pane setters.
// ReleasePane gives back what a pane owns.
IMPLEMENT_DYNCREATE(CKitStatusBar, CKitControlBar)

BEGIN_MESSAGE_MAP(CKitStatusBar, CKitControlBar)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// Means that no colour was set. RGB values leave the top byte zero, so no real one, black
// included, can equal it.
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
// The index that names the message pane (the first stretching one).
constexpr int kMessagePane = 255;

// Null and empty input both give null, so a null pointer in a pane stands for no text. A failed
// allocation gives null too, and a caller that cares must look at its input to tell the cases
// apart.
char* CopyText(LPCTSTR lpsz) {
  if (lpsz == nullptr || *lpsz == '\0') return nullptr;
  const size_t n = strlen(lpsz) + 1;
  char* copy = new (std::nothrow) char[n];
  if (copy != nullptr) memcpy(copy, lpsz, n);
  return copy;
}

// Overwrites the pointers without freeing them, so a pane in use must go through ReleasePane
// first. The colours need kNone because the zero left by memset is black, and a total of -1 keeps
// the progress bar off, since OnDrawPane wants a total above zero.
void ResetPane(StatusPane& pane, UINT nID) {
  memset(&pane, 0, sizeof(pane));
  pane.nID = nID;
  pane.clrText = kNone;
  pane.clrBackground = kNone;
  pane.nProgressTotal = -1;
  pane.clrProgressBar = kNone;
  pane.clrProgressBarDest = kNone;
  pane.clrProgressText = kNone;
}

}  // namespace

CKitStatusBar::CKitStatusBar() {
  m_cxLeftBorder = 4;
  m_cyTopBorder = 2;
  m_cxRightBorder = 0;
  m_cyBottomBorder = 0;
}

CKitStatusBar::~CKitStatusBar() {
  // A bar whose window never existed still owns its panes' texts.
  for (int i = 0; i < m_nCount; ++i) ReleasePane(GetPanePtr(i));
}

// ---- creation ---------------------------------------------------------------

BOOL CKitStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CKitStatusBar::CreateEx(CWnd* pParentWnd, DWORD /*dwCtrlStyle*/, DWORD dwStyle, UINT nID) {
  ASSERT(pParentWnd != nullptr);
  if (pParentWnd == nullptr) return FALSE;
  // This first call still mixes the old alignment bits with those of dwStyle; the second clears
  // them and leaves the alignment of dwStyle alone.
  SetBarStyle((GetBarStyle() & CBRS_ALIGN_ANY) | (dwStyle & 0x0040FFFF));
  SetBarStyle((GetBarStyle() & ~CBRS_ALIGN_ANY) | (dwStyle & CBRS_ALIGN_ANY));
  // A frame with a sizing border gets the grip even if the caller did not ask for it.
  if (pParentWnd->GetStyle() & WS_THICKFRAME) dwStyle |= SBARS_SIZEGRIP;
  const CString className = globalData.RegisterWindowClass("KitStatusBar");
  if (!CKitControlBar::CreateEx(0, className, nullptr, (dwStyle & ~0x0040FFFF & ~CBRS_ALIGN_ANY) | (dwStyle & SBARS_SIZEGRIP) |
                                                         WS_CLIPSIBLINGS,
                                CRect(0, 0, 0, 0), pParentWnd, nID, 0))
    return FALSE;
  // The grip bit lies among the bar-style bits the base creation takes
  // out of the window style.
  if ((dwStyle & SBARS_SIZEGRIP) && (GetStyle() & SBARS_SIZEGRIP) == 0) ModifyStyle(0, SBARS_SIZEGRIP);
  // Every framework frame (SDI, MDI, MDI child, in-place, the container's
  // stand-in) lays the bar out through its own dock manager.
  if (auto* site = dynamic_cast<CKitFrameDockSite*>(pParentWnd)) {
    site->AddControlBar(this);
  } else if (pParentWnd->IsKindOf(RUNTIME_CLASS(CDialog))) {
    // In a dialog there is no dock site: the bar lays itself out and the
    // looks paint it in dialog colours.
    SetDialogControl(TRUE);
  }
  return TRUE;
}

BOOL CKitStatusBar::PreCreateWindow(CREATESTRUCT& cs) {
  // A bottom bar with a top border only: no borders at all.
  if ((GetBarStyle() & 0xFF00) == (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP))
    SetBarStyle(GetBarStyle() & ~(CBRS_BORDER_ANY | CBRS_BORDER_3D));
  return CKitControlBar::PreCreateWindow(cs);
}

int CKitStatusBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CKitControlBar::OnCreate(lpCreateStruct) == -1) return -1;
  // Tooltip tracking has to be on for the framework to ask OnToolHitTest about the mouse position.
  EnableToolTips(TRUE);
  return 0;
}

// Frees what the pane owns but not the record itself. Each pointer is cleared and the frame count
// zeroed, so a second call does nothing; that happens when OnDestroy has released the panes and
// the destructor then walks them again.
void CKitStatusBar::ReleasePane(StatusPane* pSBP) {
  if (pSBP == nullptr) return;
  delete[] pSBP->lpszText;
  pSBP->lpszText = nullptr;
  delete[] pSBP->lpszToolTip;
  pSBP->lpszToolTip = nullptr;
  if (pSBP->nFrameCount > 0 && GetSafeHwnd() != nullptr) KillTimer(pSBP->nID);
  pSBP->nFrameCount = 0;
  if (pSBP->hImage != nullptr) ImageList_Destroy(pSBP->hImage);
  pSBP->hImage = nullptr;
}

// The panes are released while the window handle is still valid, because stopping an animation
// timer needs it.
void CKitStatusBar::OnDestroy() {
  for (int i = 0; i < m_nCount; ++i) ReleasePane(GetPanePtr(i));
  CKitControlBar::OnDestroy();
}

BOOL CKitStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  ASSERT(nIDCount >= 1);
  // The old panes give back everything they own, tooltips included.
  for (int i = 0; i < m_nCount; ++i) ReleasePane(GetPanePtr(i));
  // After a failed allocation the count must drop to 0, or later loops would walk records that are
  // not there.
  if (!AllocElements(nIDCount, sizeof(StatusPane))) {
    m_nCount = 0;
    return FALSE;
  }
  m_nCount = nIDCount;
  BOOL ok = TRUE;
  if (lpIDArray != nullptr) {
    CClientDC dcScreen(nullptr);
    HGDIOBJ oldFont = dcScreen.SelectObject(GetCurrentFont());
    for (int i = 0; i < nIDCount && ok; ++i) {
      StatusPane* pane = GetPanePtr(i);
      ResetPane(*pane, lpIDArray[i]);
      if (pane->nID != 0) {
        CString text;
        if (!text.LoadString(pane->nID)) {
          TRACE("Warning: failed to load indicator string 0x%04X.\n", pane->nID);
          ok = FALSE;
          break;
        }
        // The pane's width is fixed here from its indicator string. SetPaneText does not measure
        // again, so the string should be as long as the longest text the pane has to show.
        pane->cxText = dcScreen.GetTextExtent(text, text.GetLength()).cx;
        if (!SetPaneText(i, text, FALSE)) ok = FALSE;
      } else {
        // A pane with ID 0 has no string to measure and starts at a quarter of the screen width,
        // 480 on a screen 1920 wide. If it is the first pane it also stretches, which makes it the
        // one that index 255 finds.
        pane->cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
        if (i == 0) pane->nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
      }
    }
    dcScreen.SelectObject(oldFont);
  }
  // The texts were set without repainting, and one layout now places all the panes together.
  if (GetSafeHwnd() != nullptr) RecalcLayout();
  return ok;
}

// ---- pane access ---------------------------------------------------------------

StatusPane* CKitStatusBar::GetPanePtr(int nIndex) const {
  // Index 255 is an alias for the first stretching pane, unless the bar really has more than 255
  // panes. With three panes, 255 gives the stretching one, or null without an assertion if none
  // stretches, while 3 asserts and gives null.
  if (nIndex == kMessagePane && m_nCount < kMessagePane) {
    for (int i = 0; i < m_nCount; ++i) {
      StatusPane* pane = reinterpret_cast<StatusPane*>(m_pElements) + i;
      if (pane->nStyle & SBPS_STRETCH) return pane;
    }
    return nullptr;
  }
  if (nIndex < 0 || nIndex >= m_nCount || m_pElements == nullptr) {
    ASSERT(FALSE);
    return nullptr;
  }
  return reinterpret_cast<StatusPane*>(m_pElements) + nIndex;
}

// The first match wins when IDs repeat. The timer handler and the window text messages find their
// pane this way.
int CKitStatusBar::CommandToIndex(UINT nIDFind) const {
  for (int i = 0; i < m_nCount; ++i)
    if (reinterpret_cast<StatusPane*>(m_pElements)[i].nID == nIDFind) return i;
  return -1;
}

// A missing pane gives 0, which is also the ID of a message pane, so the result alone does not
// tell the two apart.
UINT CKitStatusBar::GetItemID(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr ? pane->nID : 0;
}

void CKitStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane != nullptr && lpRect != nullptr) *lpRect = pane->rect;
}

UINT CKitStatusBar::GetPaneStyle(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr ? pane->nStyle : 0;
}

void CKitStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  StatusPane* pane = GetPanePtr(nIndex);
  // The test for an unchanged style matters because command updates come through here again and
  // again; without it the pane would be repainted on each pass.
  if (pane == nullptr || pane->nStyle == nStyle) return;
  pane->nStyle = nStyle;
  if (GetSafeHwnd() != nullptr) {
    InvalidateRect(&pane->rect, FALSE);
    UpdateWindow();
  }
}

int CKitStatusBar::GetPaneWidth(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr ? pane->rect.right - pane->rect.left : 0;
}

void CKitStatusBar::SetPaneWidth(int nIndex, int cx) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  const int old = pane->rect.right - pane->rect.left - 4;
  // cx covers the icon, the gap of 4 after it and the text, but not the pane's own padding of 4.
  // With a 16 pixel icon, cx = 100 leaves 100 - 16 - 4 = 80 for text; RecalcLayout then makes the
  // pane 104 wide, and the 4 taken off in old brings that back to 100.
  int text = cx - pane->cxIcon;
  if (pane->cxIcon > 0) text -= 4;
  pane->cxText = std::max(0, text);
  if (cx != old && GetSafeHwnd() != nullptr) {
    RecalcLayout();
    Invalidate();
    UpdateWindow();
  }
}

// The width is that of the laid-out rectangle: it includes the padding that SetPaneWidth leaves
// out of cx, and it is 0 for a pane that did not fit. Without a pane the outputs keep their old
// values.
void CKitStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  nID = pane->nID;
  nStyle = pane->nStyle;
  cxWidth = pane->rect.right - pane->rect.left;
}

void CKitStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  pane->nID = nID;
  SetPaneStyle(nIndex, nStyle);
  SetPaneWidth(nIndex, cxWidth);
}

CString CKitStatusBar::GetPaneText(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr && pane->lpszText != nullptr ? CString(pane->lpszText) : CString();
}

BOOL CKitStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return FALSE;
  // A null text and an empty one compare as equal, and setting the text already shown succeeds
  // without a repaint.
  const char* current = pane->lpszText != nullptr ? pane->lpszText : "";
  if (strcmp(current, lpszNewText != nullptr ? lpszNewText : "") == 0) return TRUE;
  // The copy is made before the old text is deleted, so a failed allocation leaves the pane as it
  // was, and the new text may even point into the old one.
  char* copy = CopyText(lpszNewText);
  if (copy == nullptr && lpszNewText != nullptr && *lpszNewText != '\0') return FALSE;
  delete[] pane->lpszText;
  pane->lpszText = copy;
  // The distance from the start of the array is the pane's real index, also when nIndex was the
  // alias 255.
  if (bUpdate) InvalidatePaneContent(static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements)));
  return TRUE;
}

void CKitStatusBar::SetPaneIcon(int nIndex, HICON hIcon, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  const int index = static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements));
  // A still icon replaces a running animation, so the timer is stopped before the frame count that
  // records it is cleared.
  if (pane->nFrameCount > 0 && GetSafeHwnd() != nullptr) KillTimer(pane->nID);
  pane->nFrameCount = 0;
  pane->nCurrFrame = 0;
  if (pane->hImage != nullptr) ImageList_Destroy(pane->hImage);
  pane->hImage = nullptr;
  if (hIcon != nullptr) {
    ICONINFO info{};
    if (::GetIconInfo(hIcon, &info)) {
      BITMAP bm{};
      ::GetObject(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
      pane->cxIcon = bm.bmWidth;
      // An icon without a colour bitmap keeps two masks stacked in one bitmap, so a mask 32 high
      // belongs to an icon 16 high.
      pane->cyIcon = info.hbmColor != nullptr ? bm.bmHeight : bm.bmHeight / 2;
      // GetIconInfo creates both bitmaps for the caller, who has to delete them.
      if (info.hbmColor) ::DeleteObject(info.hbmColor);
      if (info.hbmMask) ::DeleteObject(info.hbmMask);
      pane->hImage = ImageList_Create(pane->cxIcon, pane->cyIcon, ILC_MASK | ILC_COLOR32, 1, 0);
      if (pane->hImage != nullptr) ImageList_ReplaceIcon(pane->hImage, -1, hIcon);
    }
    // The icon's width is part of the pane's width, so the panes after it move as well.
    if (GetSafeHwnd() != nullptr) RecalcLayout();
  }
  if (bUpdate) InvalidatePaneContent(index);
}

void CKitStatusBar::SetPaneIcon(int nIndex, HBITMAP hBmp, COLORREF clrTransparent, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  const int index = static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements));
  if (pane->nFrameCount > 0 && GetSafeHwnd() != nullptr) KillTimer(pane->nID);
  pane->nFrameCount = 0;
  pane->nCurrFrame = 0;
  if (pane->hImage != nullptr) ImageList_Destroy(pane->hImage);
  pane->hImage = nullptr;
  if (hBmp != nullptr) {
    BITMAP bm{};
    ::GetObject(hBmp, sizeof(bm), &bm);
    // The whole bitmap is one image, and its size becomes the icon size used by layout and
    // drawing.
    pane->cxIcon = bm.bmWidth;
    pane->cyIcon = bm.bmHeight;
    pane->hImage = ImageList_Create(pane->cxIcon, pane->cyIcon, ILC_MASK | ILC_COLOR32, 1, 0);
    // The list takes a copy: the caller keeps the bitmap.
    HBITMAP copy = static_cast<HBITMAP>(::CopyImage(hBmp, IMAGE_BITMAP, 0, 0, 0));
    if (pane->hImage != nullptr && copy != nullptr) ImageList_AddMasked(pane->hImage, copy, clrTransparent);
    if (copy != nullptr) ::DeleteObject(copy);
    if (GetSafeHwnd() != nullptr) RecalcLayout();
  }
  if (bUpdate) InvalidatePaneContent(index);
}

void CKitStatusBar::SetPaneAnimation(int nIndex, HIMAGELIST hImageList, UINT nFrameRate, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  const int index = static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements));
  if (pane->nFrameCount > 0 && GetSafeHwnd() != nullptr) KillTimer(pane->nID);
  if (pane->hImage != nullptr) ImageList_Destroy(pane->hImage);
  pane->hImage = nullptr;
  pane->nFrameCount = 0;
  pane->nCurrFrame = 0;
  // A null or empty list gives no frames: the old image and timer are gone by now, and the pane is
  // just repainted if asked.
  const int frames = hImageList != nullptr ? ImageList_GetImageCount(hImageList) : 0;
  if (frames > 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(hImageList, &cx, &cy);
    pane->cxIcon = cx;
    pane->cyIcon = cy;
    pane->hImage = ImageList_Create(cx, cy, ILC_MASK | ILC_COLOR32, frames, 0);
    for (int i = 0; i < frames && pane->hImage != nullptr; ++i) {
      // The frames are copied one by one into a list that the pane owns, so the caller's list
      // stays the caller's. The icon is a temporary copy and is destroyed after it has been added.
      HICON icon = ImageList_GetIcon(hImageList, i, ILD_TRANSPARENT);
      ImageList_ReplaceIcon(pane->hImage, -1, icon);
      ::DestroyIcon(icon);
    }
    pane->nFrameCount = frames;
    if (GetSafeHwnd() != nullptr) {
      RecalcLayout();
      if (bUpdate) InvalidatePaneContent(index);
      // The pane's ID serves as the timer's ID, and OnTimer finds the pane by it, so animated
      // panes need IDs that differ. nFrameRate is the interval in milliseconds, not frames per
      // second.
      SetTimer(pane->nID, nFrameRate, nullptr);
    }
    return;
  }
  if (bUpdate) InvalidatePaneContent(index);
}

// A total above zero turns the bar on in place of the pane's text; zero or a negative total brings
// the text back. Progress restarts at 0 either way.
void CKitStatusBar::EnablePaneProgressBar(int nIndex, long nTotal, BOOL bDisplayText, COLORREF clrBar,
                                          COLORREF clrBarDest, COLORREF clrProgressText) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  // A gradient bar shows no percentage.
  ASSERT(!(bDisplayText && clrBarDest != kNone));
  pane->nProgressTotal = nTotal;
  pane->nProgressCurr = 0;
  // Where assertions are compiled out, a destination colour still wins and the percentage is
  // dropped.
  pane->bProgressText = clrBarDest == kNone ? bDisplayText : FALSE;
  pane->clrProgressBar = clrBar;
  pane->clrProgressBarDest = clrBarDest;
  pane->clrProgressText = clrProgressText;
  InvalidatePaneContent(static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements)));
}

void CKitStatusBar::SetPaneProgress(int nIndex, long nCurr, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  ASSERT(nCurr >= 0 && nCurr <= pane->nProgressTotal);
  // Clamps to 0 through the total: with a total of 50, a value of 80 becomes 50. The inner maximum
  // turns a total of -1, meaning no progress bar, into 0, so the value stays at 0.
  nCurr = std::max(0L, std::min(nCurr, std::max(0L, pane->nProgressTotal)));
  if (pane->nProgressCurr == nCurr) return;
  pane->nProgressCurr = nCurr;
  if (bUpdate) InvalidatePaneContent(static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements)));
}

long CKitStatusBar::GetPaneProgress(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr ? pane->nProgressCurr : -1;
}

void CKitStatusBar::SetPaneTextColor(int nIndex, COLORREF clrText, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr || pane->clrText == clrText) return;
  pane->clrText = clrText;
  if (bUpdate) InvalidatePaneContent(static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements)));
}

void CKitStatusBar::SetPaneBackgroundColor(int nIndex, COLORREF clrBackground, BOOL bUpdate) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr || pane->clrBackground == clrBackground) return;
  pane->clrBackground = clrBackground;
  if (bUpdate) InvalidatePaneContent(static_cast<int>(pane - reinterpret_cast<StatusPane*>(m_pElements)));
}

CString CKitStatusBar::GetTipText(int nIndex) const {
  StatusPane* pane = GetPanePtr(nIndex);
  return pane != nullptr && pane->lpszToolTip != nullptr ? CString(pane->lpszToolTip) : CString();
}

void CKitStatusBar::SetTipText(int nIndex, LPCTSTR pszTipText) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr) return;
  const char* current = pane->lpszToolTip != nullptr ? pane->lpszToolTip : "";
  if (strcmp(current, pszTipText != nullptr ? pszTipText : "") == 0) return;
  delete[] pane->lpszToolTip;
  pane->lpszToolTip = CopyText(pszTipText);
  // One text switches tooltips on for the whole bar, and clearing a pane's text does not switch
  // them off again.
  SetBarStyle(GetBarStyle() | CBRS_TOOLTIPS);
}

void CKitStatusBar::InvalidatePaneContent(int nIndex) {
  StatusPane* pane = GetPanePtr(nIndex);
  if (pane == nullptr || GetSafeHwnd() == nullptr) return;
  // For a pane with borders the frame is left out, so changing content does not redraw it.
  CRect rect(pane->rect);
  if (pane->nStyle & SBPS_NOBORDERS) {
    rect.top -= 1;
  } else {
    rect.DeflateRect(1, 1);
  }
  InvalidateRect(rect, FALSE);
  // Paints at once without waiting for the message loop, so progress set from inside a long
  // operation becomes visible.
  UpdateWindow();
}

// Panes that did not fit have an empty rectangle and can't be hit; a point in the gap between two
// panes gives null.
StatusPane* CKitStatusBar::HitTest(CPoint pt) const {
  for (int i = 0; i < m_nCount; ++i) {
    StatusPane* pane = reinterpret_cast<StatusPane*>(m_pElements) + i;
    if (CRect(pane->rect).PtInRect(pt)) return pane;
  }
  return nullptr;
}

// m_hFont is the font handed over by WM_SETFONT; until one arrives the framework's regular font is
// used for measuring and drawing.
HFONT CKitStatusBar::GetCurrentFont() const {
  return m_hFont != nullptr ? m_hFont : static_cast<HFONT>(globalData.fontRegular.GetSafeHandle());
}

// ---- layout -------------------------------------------------------------------------

CSize CKitStatusBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL /*bHorz*/) {
  // The bar is as high as the text line or the tallest icon, whichever is larger, plus borders and
  // a margin.
  int height = 0;
  {
    CClientDC dc(nullptr);
    HGDIOBJ old = dc.SelectObject(GetCurrentFont());
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    height = tm.tmHeight;
  }
  for (int i = 0; i < m_nCount; ++i) height = std::max(height, reinterpret_cast<StatusPane*>(m_pElements)[i].cyIcon);
  CRect inside(0, 0, 0, 0);
  CalcInsideRect(inside, TRUE);
  // Insetting an empty rectangle gives a negative height, so subtracting it adds the borders. With
  // just the constructor's top border of 2 and a text height of 13 this is 13 + 2 + 4 = 19. The
  // huge width asks for all the width the frame has.
  return CSize(32767, height - inside.Height() + 4);
}

void CKitStatusBar::RecalcLayout() {
  ASSERT(GetSafeHwnd() != nullptr);
  if (GetSafeHwnd() == nullptr) return;
  CRect rect;
  GetClientRect(rect);
  CalcInsideRect(rect, TRUE);
  // The grip is never wider than the bar is high, and it disappears when the frame is maximized or
  // the bar lacks the grip style.
  m_cxSizeBox = std::min(::GetSystemMetrics(SM_CXVSCROLL) + 1, rect.Height());
  CFrameWnd* frame = KitGetParentFrame(this);
  if ((frame != nullptr && frame->IsZoomed()) || (GetStyle() & SBARS_SIZEGRIP) == 0) m_cxSizeBox = 0;
  rect.right -= m_cxSizeBox;
  // Without a grip the last pane may run over the right border and one pixel beyond it; with one,
  // the panes stop where the grip begins.
  const int limit = m_cxSizeBox > 0 ? rect.right : rect.right + m_cxRightBorder + 1;

  // Works out the width left over. One gap is added up front because the loop takes one off per
  // pane, although gaps lie only between panes. With 600 of width, a gap of 2 and texts of 300 and
  // 50 without icons, 602 - 306 - 56 leaves 240.
  int extra = rect.Width() + m_cxDefaultGap;
  for (int i = 0; i < m_nCount; ++i) {
    const StatusPane& pane = reinterpret_cast<StatusPane*>(m_pElements)[i];
    extra -= pane.cxText + pane.cxIcon + m_cxDefaultGap + 4;
    if (pane.cxText > 0 && pane.cxIcon > 0) extra -= 4;
  }
  int x = rect.left;
  for (int i = 0; i < m_nCount; ++i) {
    StatusPane& pane = reinterpret_cast<StatusPane*>(m_pElements)[i];
    ASSERT(pane.cxText >= 0 && pane.cxIcon >= 0);
    // A pane that would start past the limit gets an empty rectangle, which drawing and hit
    // testing pass over.
    if (x >= limit) {
      pane.rect = CRect(0, 0, 0, 0);
      continue;
    }
    int width = pane.cxText + pane.cxIcon;
    if (pane.cxText > 0 && pane.cxIcon > 0) width += 4;
    // The first stretching pane takes all that is left, and zeroing extra keeps later ones at
    // their own width. In the example above it ends at 544 and the second pane runs from 546 to
    // exactly 600. When extra is negative nothing shrinks, and panes are cut off at the right.
    if ((pane.nStyle & SBPS_STRETCH) && extra > 0) {
      width += extra;
      extra = 0;
    }
    pane.rect = CRect(x, rect.top, std::min(x + width + 4, limit), rect.bottom);
    x = pane.rect.right + m_cxDefaultGap;
  }
  if (m_cxSizeBox > 0) {
    m_rectSizeBox = CRect(rect.right, rect.top, rect.right + std::min(m_cxSizeBox, rect.Height() + m_cyTopBorder),
                          rect.bottom);
  } else {
    m_rectSizeBox.SetRectEmpty();
  }
}

// The stretching pane moves its neighbours on a resize, so the whole bar is repainted, not just
// the strip uncovered.
void CKitStatusBar::OnSize(UINT nType, int cx, int cy) {
  CKitControlBar::OnSize(nType, cx, cy);
  RecalcLayout();
  Invalidate();
  UpdateWindow();
}

// ---- drawing ---------------------------------------------------------------------------

BOOL CKitStatusBar::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CKitStatusBar::OnPaint() {
  CPaintDC dc(this);
  DoPaint(&dc);
}

void CKitStatusBar::DoPaint(CDC* pDC) {
  CKitMemDC memDC(*pDC, this);
  CDC* dc = &memDC.GetDC();
  CRect client;
  GetClientRect(client);
  // WM_ERASEBKGND is answered without drawing, so the background of the whole client area has to
  // be filled here, before the panes.
  CKitDockingLook::GetInstance()->OnFillBarBackground(dc, this, client, client);
  HGDIOBJ oldFont = dc->SelectObject(GetCurrentFont());
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldText = dc->SetTextColor(globalData.clrBtnText);
  const COLORREF oldBk = dc->SetBkColor(globalData.clrBtnFace);
  for (int i = 0; i < m_nCount; ++i) OnDrawPane(dc, reinterpret_cast<StatusPane*>(m_pElements) + i);
  dc->SelectObject(oldFont);
  if (!m_rectSizeBox.IsRectEmpty()) CKitFramesLook::GetInstance()->OnDrawStatusBarSizeBox(dc, this, m_rectSizeBox);
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBk);
  dc->SetBkMode(oldMode);
}

// Draws from back to front: pane background, border, image, then either the progress bar or the
// text. Panes that did not fit or lie outside the area being painted are skipped.
void CKitStatusBar::OnDrawPane(CDC* pDC, StatusPane* pSBP) {
  CRect rect(pSBP->rect);
  if (rect.IsRectEmpty() || !pDC->RectVisible(rect)) return;
  if (pSBP->clrBackground != kNone) {
    CBrush brush(pSBP->clrBackground);
    CBrush* old = pDC->SelectObject(&brush);
    pDC->PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), PATCOPY);
    pDC->SelectObject(old);
  }
  CKitFramesLook::GetInstance()->OnDrawStatusBarPaneBorder(pDC, this, rect, pSBP->nID, pSBP->nStyle);
  if ((pSBP->nStyle & SBPS_NOBORDERS) == 0) rect.DeflateRect(2, 1);
  if (pSBP->hImage != nullptr && pSBP->cxIcon > 0) {
    // Centres the image: one 16 high in a space of 20 starts 2 down. One taller than the space
    // starts at the top edge and not above it.
    const int y = rect.top + std::max(0, (rect.Height() - pSBP->cyIcon) / 2);
    ImageList_DrawEx(pSBP->hImage, pSBP->nCurrFrame, pDC->GetSafeHdc(), rect.left, y, pSBP->cxIcon, pSBP->cyIcon,
                     CLR_NONE, CLR_NONE, ILD_NORMAL);
  }
  CRect content(rect);
  // The text starts after the icon and a gap of 4, the same amounts RecalcLayout allowed for.
  content.left += pSBP->cxIcon;
  if (pSBP->cxIcon > 0) content.left += 4;
  // A pane with a progress bar does not draw its own text, although the text is kept and shows
  // again once the total is no longer above zero.
  if (pSBP->nProgressTotal > 0) {
    CRect bar(content);
    bar.DeflateRect(1, 1);
    CKitFramesLook::GetInstance()->OnDrawStatusBarProgress(
        pDC, this, bar, pSBP->nProgressTotal, pSBP->nProgressCurr,
        pSBP->clrProgressBar == kNone ? globalData.clrHilite : pSBP->clrProgressBar, pSBP->clrProgressBarDest,
        pSBP->clrProgressText, pSBP->bProgressText);
    return;
  }
  if (pSBP->lpszText != nullptr && pSBP->cxText > 0) {
    COLORREF color = pSBP->clrText != kNone ? pSBP->clrText : globalData.clrBtnText;
    // The disabled colour comes last and overrides a colour set for the pane.
    if (pSBP->nStyle & SBPS_DISABLED) color = globalData.clrGrayedText;
    const COLORREF old = pDC->SetTextColor(color);
    // An ampersand is drawn as it is, not turned into an underline.
    pDC->DrawText(pSBP->lpszText, -1, content, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    pDC->SetTextColor(old);
  }
}

// ---- messages --------------------------------------------------------------------------

void CKitStatusBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_bPaneDoubleClick) {
    if (StatusPane* pane = HitTest(point)) {
      // The pane's ID goes to the owner as a command. It is posted, so the owner's handler runs
      // after this mouse message is finished.
      if (CWnd* owner = GetOwner()) owner->PostMessage(WM_COMMAND, pane->nID, 0);
    }
  }
  CKitControlBar::OnLButtonDblClk(nFlags, point);
}

void CKitStatusBar::OnTimer(UINT_PTR nIDEvent) {
  CKitControlBar::OnTimer(nIDEvent);
  // Timers with an ID that matches no pane have been passed to the base class and need nothing
  // more.
  const int index = CommandToIndex(static_cast<UINT>(nIDEvent));
  if (index < 0) return;
  StatusPane* pane = GetPanePtr(index);
  // A tick can still be in the queue when the animation is stopped, so a pane without frames is
  // ignored.
  if (pane->nFrameCount <= 0) return;
  // Wraps after the last frame: four frames run 0, 1, 2, 3 and then 0 again.
  if (++pane->nCurrFrame >= pane->nFrameCount) pane->nCurrFrame = 0;
  CRect rect(pane->rect);
  if (pane->nStyle & SBPS_NOBORDERS) {
    rect.top -= 1;
  } else {
    rect.DeflateRect(1, 1);
  }
  // Repaints just the strip that holds the image, so the pane's text does not flicker with each
  // frame.
  rect.right = rect.left + pane->cxIcon;
  InvalidateRect(rect, FALSE);
  UpdateWindow();
  // An open menu's shadow that falls on the image is drawn again over it.
  ClientToScreen(rect);
  CKitPopupMenu::UpdateAllShadows(rect);
}

INT_PTR CKitStatusBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  // A hit found by the base class goes first; the panes are asked when it finds none.
  INT_PTR hit = CKitControlBar::OnToolHitTest(point, pTI);
  if (hit != -1) return hit;
  // The panes' tooltips speak in the status bar's font.
  if (HWND tip = NvGetThreadToolTip())
    ::SendMessage(tip, WM_SETFONT, reinterpret_cast<WPARAM>(globalData.fontStatus.GetSafeHandle()), FALSE);
  StatusPane* pane = HitTest(point);
  if (pane == nullptr || pane->lpszToolTip == nullptr) return -1;
  if (pTI != nullptr) {
    const size_t n = strlen(pane->lpszToolTip) + 1;
    // The tooltip code frees this text with free, so it must come from malloc and can't be the
    // pane's own pointer.
    pTI->lpszText = static_cast<LPSTR>(malloc(n));
    if (pTI->lpszText != nullptr) memcpy(pTI->lpszText, pane->lpszToolTip, n);
    pTI->rect = pane->rect;
    pTI->hwnd = GetSafeHwnd();
    pTI->uId = 0;
  }
  return pane->nID;
}

// Each pane's ID is sent through the target's command routing, and the handler's answer reaches
// the pane through m_pOther and m_nIndex. The state object is reused, so ID and index must be set
// before each DoUpdate.
void CKitStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CKitStatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(m_nCount);
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = GetPanePtr(static_cast<int>(state.m_nIndex))->nID;
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

LRESULT CKitStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_IDLEUPDATECMDUI: {
      // The frame that owns the bar answers its panes' updates.
      CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
      if (target == nullptr) target = KitGetParentFrame(this);
      if (target != nullptr && (GetStyle() & WS_VISIBLE)) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
      return 0;
    }
    case WM_SETTINGCHANGE:
      // A new scroll bar width changes the size of the grip. The base class still gets the message
      // afterwards.
      if (GetSafeHwnd() != nullptr) RecalcLayout();
      break;
    case WM_SETFONT:
      ASSERT(wParam != 0);
      // The handle is kept, not copied, so whoever sends the font must keep it alive while the bar
      // uses it. Text widths measured earlier are not taken again.
      m_hFont = reinterpret_cast<HFONT>(wParam);
      RecalcLayout();
      if (lParam != 0) {
        Invalidate();
        UpdateWindow();
      }
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetCurrentFont());
    case WM_SETTEXT: {
      // The window's text is the text of the first pane with ID 0; a bar without one refuses the
      // message with -1.
      const int index = CommandToIndex(0);
      if (index < 0) return -1;
      return SetPaneText(index, reinterpret_cast<LPCTSTR>(lParam), TRUE) ? 0 : -1;
    }
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      auto* buffer = reinterpret_cast<LPSTR>(lParam);
      const int index = CommandToIndex(0);
      const CString text = index >= 0 ? GetPaneText(index) : CString();
      // Leaves room for the terminator: a buffer of 5 takes 4 characters of "Ready" and the zero.
      // The early return for size 0 keeps the subtraction from wrapping round.
      const size_t n = std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(wParam) - 1);
      memcpy(buffer, static_cast<LPCTSTR>(text), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n + 1);
    }
    case WM_GETTEXTLENGTH: {
      const int index = CommandToIndex(0);
      return index >= 0 ? GetPaneText(index).GetLength() : 0;
    }
    case WM_NCHITTEST: {
      if (m_cxSizeBox > 0) {
        // Screen coordinates are signed: on a monitor left of or above the main one they are
        // negative, and without the cast to short they would turn into large positive numbers.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ScreenToClient(&pt);
        CRect inside;
        GetClientRect(inside);
        CalcInsideRect(inside, TRUE);
        const int width = std::min(m_cxSizeBox - 1, inside.Height());
        CRect grip(inside.right - width, inside.top, inside.right, inside.bottom);
        // Answering with a corner code makes the system treat a press there as sizing. In a
        // mirrored window the client's right edge lies on the left of the screen, so the left
        // corner is named.
        if (grip.PtInRect(pt)) return (GetExStyle() & WS_EX_LAYOUTRTL) ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
      }
      break;
    }
    case WM_SYSCOMMAND:
      // The bar never sizes itself: a drag from its grip (or any other
      // sizing) sizes the frame it sits in.
      if ((wParam & 0xFFF0) == SC_SIZE) {
        // The low four bits, masked off for the test, say which edge is dragged, so wParam goes to
        // the frame whole.
        if (CFrameWnd* frame = KitGetParentFrame(this)) return frame->SendMessage(WM_SYSCOMMAND, wParam, lParam);
      }
      break;
    case WM_STYLECHANGED: {
      const LRESULT result = CKitControlBar::WindowProc(message, wParam, lParam);
      auto* styles = reinterpret_cast<const STYLESTRUCT*>(lParam);
      // Lays out again when the grip style is switched on, as CreateEx does after creation;
      // otherwise the panes would keep running over the place of the grip.
      if (wParam == static_cast<WPARAM>(GWL_STYLE) && styles != nullptr && (styles->styleNew & SBARS_SIZEGRIP) &&
          !(styles->styleOld & SBARS_SIZEGRIP))
        RecalcLayout();
      return result;
    }
    default:
      break;
  }
  return CKitControlBar::WindowProc(message, wParam, lParam);
}

// ---- command UI -------------------------------------------------------------------------

void CKitStatusCmdUI::Enable(BOOL bOn) {
  // Tells DoUpdate that a handler has set the state; without it the automatic disabling of panes
  // that have no handler could override the choice.
  m_bEnableChanged = TRUE;
  auto* bar = static_cast<CKitStatusBar*>(m_pOther);
  // The bit is cleared and set in a local value and stored once, so SetPaneStyle compares final
  // styles and repaints just when the state has really changed.
  const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
  bar->SetPaneStyle(static_cast<int>(m_nIndex), bOn ? style : style | SBPS_DISABLED);
}

// A pane has no check mark, so a nonzero state shows as the popped-out border.
void CKitStatusCmdUI::SetCheck(int nCheck) {
  auto* bar = static_cast<CKitStatusBar*>(m_pOther);
  const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
  bar->SetPaneStyle(static_cast<int>(m_nIndex), nCheck != 0 ? style | SBPS_POPOUT : style);
}

// The pane keeps its width whatever the length of the text, and setting the same text again costs
// no repaint.
void CKitStatusCmdUI::SetText(LPCTSTR lpszText) {
  static_cast<CKitStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText, TRUE);
}
