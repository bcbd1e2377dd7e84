// The docking test kit: sized bars and a plain frame with dock bars.
#include "kitdockbars.h"

#include "kitdockbarrow.h"
#include "kitglobals.h"

namespace kit {

SizedBar::SizedBar(CSize horz, CSize vert, CSize minimum) : horz_(horz), vert_(vert == CSize(0, 0) ? CSize(horz.cy, horz.cx) : vert) {
  m_sizeMin = minimum;
  m_dwControlBarStyle = BAR_STYLE_FLOAT;
  m_dwAllowedAlignment = CBRS_ALIGN_ANY;
}

SizedBar::~SizedBar() {
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL SizedBar::Create(CWnd* pParent, UINT nID, DWORD dwStyle) {
  m_nID = nID;
  m_pDockSite = pParent->IsFrameWnd() ? static_cast<CFrameWnd*>(pParent) : pParent->GetParentFrame();
  return CWnd::Create(globalData.RegisterWindowClass("KitControlBar"), "", dwStyle, CRect(CPoint(0, 0), horz_),
                      pParent, nID);
}

CSize SizedBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL bHorz) { return bHorz ? horz_ : vert_; }

BOOL SizedBar::FloatControlBar(CRect rect, int nDockMethod, BOOL bShow) {
  floats.push_back(rect);
  return recordFloats ? TRUE : CKitControlBar::FloatControlBar(rect, nDockMethod, bShow);
}

CKitControlBar* SizedBar::DockAtCursor(BOOL& bDocked) {
  bDocked = FALSE;
  return dropFloats ? nullptr : CKitControlBar::DockAtCursor(bDocked);
}

CRect SizedBar::Placed() const {
  CRect r;
  GetWindowRect(r);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(r);
  return r;
}

CKitDockBarRow* RefusingDockBar::CreateRow(CKitDockBar* pParentBar, int nOffset, int nRowHeight) {
  return refuseRows ? nullptr : CKitDockBar::CreateRow(pParentBar, nOffset, nRowHeight);
}

class DockFrame::Frame : public CFrameWnd {
 public:
  void RecalcLayout(BOOL /*bNotify*/ = TRUE) override {
    if (!GetSafeHwnd()) return;
    CRect rest;
    GetClientRect(rest);
    for (CKitDockBar* bar : bars) {
      if (!bar->GetSafeHwnd()) continue;
      CRect r;
      bar->GetWindowRect(r);
      const int thick = bar->IsHorizontal() ? r.Height() : r.Width();
      CRect place = rest;
      switch (bar->GetCurrentAlignment()) {
        case CBRS_ALIGN_TOP:
          place.bottom = place.top + thick;
          rest.top = place.bottom;
          break;
        case CBRS_ALIGN_BOTTOM:
          place.top = place.bottom - thick;
          rest.bottom = place.top;
          break;
        case CBRS_ALIGN_LEFT:
          place.right = place.left + thick;
          rest.left = place.right;
          break;
        default:
          place.left = place.right - thick;
          rest.right = place.left;
          break;
      }
      // The rows fit the new length before the dock bar takes it.
      const int length = bar->IsHorizontal() ? place.Width() : place.Height();
      if (length > 0) bar->RefitRows(CRect(CPoint(0, 0), place.Size()));
      CRect now;
      bar->GetWindowRect(now);
      ScreenToClient(now);
      if (now != place) bar->CWnd::MoveWindow(place, FALSE);
    }
  }
  std::vector<CKitDockBar*> bars;
};

DockFrame::DockFrame(CSize client) : frame_(new Frame) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  rect.OffsetRect(-rect.left, -rect.top);
  if (!frame_->Create(nullptr, "Dock host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect)) {
    delete frame_;
    frame_ = nullptr;
  }
}

CFrameWnd& DockFrame::wnd() { return *frame_; }

DockFrame::~DockFrame() {
  if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
}

CKitDockBar* DockFrame::AddDockBar(DWORD alignment, CKitDockBar* bar) {
  if (bar == nullptr) bar = new CKitDockBar;
  if (!bar->Create(alignment | WS_VISIBLE, CRect(0, 0, 0, 0), frame_)) {
    delete bar;
    return nullptr;
  }
  frame_->bars.push_back(bar);
  frame_->RecalcLayout();
  return bar;
}

void DockFrame::Resize(CSize client) {
  CRect rect(CPoint(0, 0), client);
  ::AdjustWindowRectEx(rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
  frame_->SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CRect DockFrame::Placed(CWnd* wnd) const {
  CRect r;
  wnd->GetWindowRect(r);
  frame_->ScreenToClient(r);
  return r;
}

}  // namespace kit
