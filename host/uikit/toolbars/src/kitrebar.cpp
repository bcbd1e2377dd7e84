// The rebar control bar and the saved state of its bands.
#include "kitrebar.h"

#include <win/assert.h>

#include <cstring>
#include <vector>

#include "kitglobals.h"
#include "kitregistry.h"

// Hosts child windows as bands of the Windows rebar control, fits the control into the frame's
// layout, and keeps band order and sizes in the registry. Both AddBar overloads fill a
// REBARBANDINFO and hand it to AddBandFor, which measures the child, inserts the band and makes
// the frame lay itself out again. Band and child visibility are kept in step from both ends:
// CalcFixedLayout follows the children, the RB_SHOWBAND case of WindowProc follows the band.
// Saving writes a packed record and a child id per band; loading finds bands by those ids, so the
// bands have to be added before LoadState runs.
IMPLEMENT_DYNAMIC(CKitReBar, CKitControlBar)

namespace {

// The stored mask: style, child sizes, size, id, ideal size, header size.
constexpr UINT kStoredMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE |
                             RBBIM_HEADERSIZE;

// Stores the low byte first: 0x01020304 becomes 04 03 02 01. There is no bounds check, so the
// caller sizes the vector beforehand.
void Put(std::vector<BYTE>& out, size_t at, UINT value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// The reverse of Put. The cast comes before the shift because a byte of 0x80 or more, promoted to
// int, would reach the sign bit.
UINT Get(const BYTE* in, size_t at) {
  UINT value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<UINT>(in[at + i]) << (8 * i);
  return value;
}

// The record's fields in the structure's order; pointers and handles are
// stored as 0.
void Pack(const REBARBANDINFO& band, std::vector<BYTE>& out, size_t at) {
  // A slot's number times four is the byte offset that Unpack reads: wID is slot 13 and so lies at
  // byte 52. Moving a slot breaks both Unpack and the records already stored.
  const UINT fields[20] = {CKitRebarState::kRecordSize,
                           band.fMask,
                           band.fStyle,
                           band.clrFore,
                           band.clrBack,
                           0,
                           band.cch,
                           static_cast<UINT>(band.iImage),
                           0,
                           band.cxMinChild,
                           band.cyMinChild,
                           band.cx,
                           0,
                           band.wID,
                           band.cyChild,
                           band.cyMaxChild,
                           band.cyIntegral,
                           band.cxIdeal,
                           0,
                           band.cxHeader};
  for (int i = 0; i < 20; ++i) Put(out, at + 4 * i, fields[i]);
}

REBARBANDINFO Unpack(const BYTE* in) {
  REBARBANDINFO band{};
  band.cbSize = sizeof(REBARBANDINFO);
  // Bits outside the stored mask are dropped, so a record cannot make SetBandInfo apply the null
  // child, text or bitmap fields.
  band.fMask = Get(in, 4) & kStoredMask;
  band.fStyle = Get(in, 8);
  band.clrFore = Get(in, 12);
  band.clrBack = Get(in, 16);
  band.cch = Get(in, 24);
  band.iImage = static_cast<int>(Get(in, 28));
  band.cxMinChild = Get(in, 36);
  band.cyMinChild = Get(in, 40);
  band.cx = Get(in, 44);
  band.wID = Get(in, 52);
  band.cyChild = Get(in, 56);
  band.cyMaxChild = Get(in, 60);
  band.cyIntegral = Get(in, 64);
  band.cxIdeal = Get(in, 68);
  band.cxHeader = Get(in, 76);
  return band;
}

// Walks the child windows depth first and visits a rebar before its own children.
// FromHandlePermanent finds only windows that already have a lasting C++ object, so other windows
// are not visited, though their children are still searched.
template <class Visit>
void ForEachReBar(CWnd* pFrame, Visit visit) {
  for (HWND child = ::GetWindow(pFrame->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (auto* rebar = DYNAMIC_DOWNCAST(CKitReBar, CWnd::FromHandlePermanent(child))) {
      if (!visit(rebar)) return;
    }
    ForEachReBar(CWnd::FromHandle(child), visit);
  }
}

// Profile "Main\" with control id 100 gives "Main\ZIDRebar-100"; no separator is added. Rebars
// under one profile need different ids, or they share a key.
CString KeyOf(const CString& profile, CKitReBar* rebar) {
  CString key;
  key.Format("%sZIDRebar-%ld", static_cast<LPCTSTR>(profile), static_cast<long>(rebar->GetDlgCtrlID()));
  return key;
}

}  // namespace

CKitReBar::CKitReBar() { SetBorders(0, 0, 0, 0); }

BOOL CKitReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  NV_ASSERT(pParentWnd != nullptr, "a rebar has its frame");
  if ((dwStyle & CBRS_SIZE_FIXED) && (dwStyle & CBRS_SIZE_DYNAMIC)) return FALSE;
  m_dwBarStyle = dwStyle & CBRS_ALL;
  if (nID == AFX_IDW_REBAR) m_dwBarStyle |= CBRS_HIDE_INPLACE;
  m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
  // The rebar window class has to be registered before CreateEx can name it.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  ::InitCommonControlsEx(&icc);
  // The CBRS_ bits are taken out because they overlap the control's own styles: CBRS_BORDER_TOP
  // has the same value as RBS_VARHEIGHT. The CCS_ styles stop the control from placing and sizing
  // itself, which the frame's layout does.
  const DWORD style = (dwStyle & ~CBRS_ALL) | RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE |
                      CCS_NOMOVEY | dwCtrlStyle | WS_CLIPCHILDREN;
  if (!CWnd::CreateEx(0, REBARCLASSNAME, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID)) return FALSE;
  GetReBarCtrl().SetOwner(pParentWnd);
  return TRUE;
}

BOOL CKitReBar::AddBandFor(CWnd* pBar, REBARBANDINFO& band) {
  if (GetSafeHwnd() == nullptr || pBar == nullptr || pBar->GetSafeHwnd() == nullptr) return FALSE;
  band.cbSize = sizeof(REBARBANDINFO);
  band.fMask |= RBBIM_CHILD | RBBIM_CHILDSIZE;
  band.hwndChild = pBar->GetSafeHwnd();
  CSize size;
  // A kit bar is asked for its layout size. Another window counts with its present size, so it has
  // to be sized before it is added.
  if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, pBar)) {
    size = bar->CalcFixedLayout(FALSE, (m_dwBarStyle & CBRS_ORIENT_HORZ) != 0);
  } else {
    CRect rect;
    pBar->GetWindowRect(rect);
    size = rect.Size();
  }
  band.cxMinChild = static_cast<UINT>(size.cx);
  band.cyMinChild = static_cast<UINT>(size.cy);
  const BOOL added = GetReBarCtrl().InsertBand(static_cast<UINT>(-1), &band);
  if (CFrameWnd* frame = KitGetParentFrame(this)) frame->RecalcLayout();
  return added;
}

BOOL CKitReBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap* pbmp, DWORD dwStyle) {
  REBARBANDINFO band{};
  band.fMask = RBBIM_STYLE;
  band.fStyle = dwStyle;
  // The control ignores a field whose mask bit is off, so a bit is set only for a value that was
  // passed in.
  if (pszText != nullptr) {
    band.fMask |= RBBIM_TEXT;
    band.lpText = const_cast<LPSTR>(pszText);
  }
  if (pbmp != nullptr) {
    band.fMask |= RBBIM_BACKGROUND;
    band.hbmBack = static_cast<HBITMAP>(pbmp->GetSafeHandle());
  }
  return AddBandFor(pBar, band);
}

BOOL CKitReBar::AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCTSTR pszText, DWORD dwStyle) {
  REBARBANDINFO band{};
  band.fMask = RBBIM_STYLE | RBBIM_COLORS;
  band.fStyle = dwStyle;
  band.clrFore = clrFore;
  band.clrBack = clrBack;
  if (pszText != nullptr) {
    band.fMask |= RBBIM_TEXT;
    band.lpText = const_cast<LPSTR>(pszText);
  }
  return AddBandFor(pBar, band);
}

void CKitReBar::SetBarAlignment(DWORD dwAlignment) {
  const CKitReBarCtrlView control = GetReBarCtrl();
  const UINT count = control.GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFO band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD;
    control.GetBandInfo(i, &band);
    if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, CWnd::FromHandlePermanent(band.hwndChild)))
      bar->SetBarAlignment(dwAlignment);
  }
}

CSize CKitReBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL bHorz) {
  const CKitReBarCtrlView control = GetReBarCtrl();
  const UINT count = GetSafeHwnd() ? control.GetBandCount() : 0;
  // The bands follow their children: a hidden bar hides its band.
  for (UINT i = count; i-- > 0;) {
    REBARBANDINFO band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_CHILD | RBBIM_STYLE;
    if (!control.GetBandInfo(i, &band)) continue;
    // For other children the window's own WS_VISIBLE bit is read; IsWindowVisible would also be
    // false while a parent is hidden.
    BOOL visible = FALSE;
    if (auto* bar = DYNAMIC_DOWNCAST(CKitBaseControlBar, CWnd::FromHandlePermanent(band.hwndChild)))
      visible = bar->IsVisible();
    else
      visible = band.hwndChild != nullptr && (::GetWindowLong(band.hwndChild, GWL_STYLE) & WS_VISIBLE) != 0;
    const BOOL shown = (band.fStyle & RBBS_HIDDEN) == 0;
    // Showing or hiding a band can change the control's height, which returns through
    // OnChildNotify as a new layout request, so the call is made only on a difference.
    if (visible != shown) control.ShowBand(i, visible);
  }
  CRect bound(0, 0, 0, 0);
  for (UINT i = count; i-- > 0;) {
    REBARBANDINFO band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_STYLE;
    if (!control.GetBandInfo(i, &band) || (band.fStyle & RBBS_HIDDEN)) continue;
    CRect rect;
    control.GetRect(i, rect);
    bound.UnionRect(bound, rect);
  }
  if (!bound.IsRectEmpty()) {
    CRect borders(0, 0, 0, 0);
    CalcInsideRect(borders, bHorz);
    bound.right -= borders.left + borders.right;
    bound.bottom -= borders.top + borders.bottom;
  }
  // 32767 along the bar asks for all the length there is; only the thickness is computed. Without
  // borders, a joint band height of 50 gives 32767 by 50.
  return bHorz ? CSize(32767, bound.Height()) : CSize(bound.Width(), 32767);
}

void CKitReBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

INT_PTR CKitReBar::OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const {
  CPoint screen = point;
  ClientToScreen(&screen);
  // The first shown window of a band under the point answers, when it is one of the program's.
  for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == 0xFFFF || !(::GetWindowLong(child, GWL_STYLE) & WS_VISIBLE)) continue;
    CRect rect;
    ::GetWindowRect(child, rect);
    if (!rect.PtInRect(screen)) continue;
    CWnd* bar = CWnd::FromHandlePermanent(child);
    // The window under the point has no lasting C++ object, so the base class answers instead.
    if (bar == nullptr) break;
    CPoint inside = screen;
    bar->ScreenToClient(&inside);
    return bar->OnToolHitTest(inside, pTI);
  }
  return CKitControlBar::OnToolHitTest(point, pTI);
}

BOOL CKitReBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // After a height change or a finished drag, the frame has to fit its other windows around the
    // new size.
    if (header != nullptr && (header->code == RBN_HEIGHTCHANGE || header->code == RBN_ENDDRAG)) {
      AdjustDockingLayout();
      if (pResult != nullptr) *pResult = 0;
      return TRUE;
    }
  }
  return CKitControlBar::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CKitReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      const LRESULT created = CKitControlBar::WindowProc(message, wParam, lParam);
      // Its notifications go to the window that owns the bar.
      if (created && ::GetWindow(GetSafeHwnd(), GW_OWNER) != nullptr)
        GetReBarCtrl().SetOwner(CWnd::FromHandle(::GetWindow(GetSafeHwnd(), GW_OWNER)));
      return created;
    }
    case WM_NCCALCSIZE: {
      // The client area lies inside the bar's borders.
      auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
      if (params != nullptr) {
        // Starting from an empty rectangle turns the result into four signed offsets: a right
        // offset of -2 moves a client edge from 100 to 98.
        CRect inside(0, 0, 0, 0);
        CalcInsideRect(inside, (m_dwBarStyle & CBRS_ORIENT_HORZ) != 0);
        RECT& client = params->rgrc[0];
        client.left += inside.left;
        client.top += inside.top;
        client.right += inside.right;
        client.bottom += inside.bottom;
        if (client.right < client.left) client.right = client.left;
        if (client.bottom < client.top) client.bottom = client.top;
      }
      return 0;
    }
    case WM_NCPAINT:
      m_Impl.DrawNcArea();
      return 0;
    case WM_RECALCPARENT:
      if (CFrameWnd* frame = KitGetParentFrame(this)) frame->RecalcLayout();
      return 0;
    // CWnd::DefWindowProc leads to the rebar control's own window procedure, so the handling in
    // CKitControlBar is bypassed for these messages.
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The control moves and sizes its bands itself.
      return DefWindowProc(message, wParam, lParam);
    case RB_SHOWBAND: {
      const LRESULT shown = DefWindowProc(message, wParam, lParam);
      // The child follows once the control has accepted the change; wParam is the band index and
      // lParam tells show from hide. A child that is already in the wanted state is left alone.
      if (shown) {
        REBARBANDINFO band{};
        band.cbSize = sizeof(band);
        band.fMask = RBBIM_CHILD;
        if (GetReBarCtrl().GetBandInfo(static_cast<UINT>(wParam), &band) && band.hwndChild != nullptr) {
          const BOOL visible = (::GetWindowLong(band.hwndChild, GWL_STYLE) & WS_VISIBLE) != 0;
          if (visible != (lParam != 0)) ::ShowWindow(band.hwndChild, lParam ? SW_SHOW : SW_HIDE);
        }
      }
      return shown;
    }
    case WM_SETMESSAGESTRING:
    case WM_POPMESSAGESTRING:
      if (CWnd* owner = GetOwner()) return owner->SendMessage(message, wParam, lParam);
      return 0;
    default:
      break;
  }
  return CKitControlBar::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the saved bands

BOOL CKitRebarState::SaveState(const CString& strProfileName, CFrameWnd* pFrame) {
  if (pFrame == nullptr) return FALSE;
  BOOL result = TRUE;
  ForEachReBar(pFrame, [&](CKitReBar* rebar) {
    const BOOL saved = KitSaveRegistryState(KeyOf(strProfileName, rebar), [rebar](CKitRegistry& reg) -> BOOL {
      const CKitReBarCtrlView control = rebar->GetReBarCtrl();
      const UINT count = control.GetBandCount();
      if (count == 0) return TRUE;
      std::vector<BYTE> records(count * kRecordSize), ids(count * 4);
      for (UINT i = 0; i < count; ++i) {
        REBARBANDINFO band{};
        band.cbSize = sizeof(band);
        // The child is asked for only to get its id. Its bit is cleared before packing, as a
        // window handle means nothing in a later session.
        band.fMask = kStoredMask | RBBIM_CHILD;
        control.GetBandInfo(i, &band);
        // What the control reports is stored as it is: a fixed band loaded
        // from it saves the same width again.
        Put(ids, 4 * i, band.hwndChild ? static_cast<UINT>(::GetDlgCtrlID(band.hwndChild)) : 0);
        band.fMask &= ~RBBIM_CHILD;
        Pack(band, records, i * kRecordSize);
      }
      return reg.Write("RBI", records.data(), static_cast<UINT>(records.size())) &&
             reg.Write("IDs", ids.data(), static_cast<UINT>(ids.size()));
    });
    // A rebar that could not be stored does not keep the others from it.
    if (!saved) result = FALSE;
    return true;
  });
  return result;
}

BOOL CKitRebarState::LoadState(const CString& strProfileName, CFrameWnd* pFrame) {
  if (pFrame == nullptr) return FALSE;
  BOOL result = TRUE;
  ForEachReBar(pFrame, [&](CKitReBar* rebar) {
    const BOOL opened = KitLoadRegistryState(KeyOf(strProfileName, rebar), [rebar](CKitRegistry& reg) {
      // Read hands over buffers that are freed below whether or not their sizes fit; delete[]
      // accepts the null pointers of a failed read.
      BYTE* records = nullptr;
      BYTE* ids = nullptr;
      UINT recordBytes = 0, idBytes = 0;
      const BOOL read = reg.Read("RBI", &records, &recordBytes) && reg.Read("IDs", &ids, &idBytes);
      const CKitReBarCtrlView control = rebar->GetReBarCtrl();
      const UINT count = idBytes / 4;
      // Exactly one record per stored id, for as many bands as there are now;
      // anything else leaves this rebar as it is.
      if (read && records && ids && idBytes % 4 == 0 && count == control.GetBandCount() &&
          recordBytes == count * kRecordSize) {
        // Positions before the current one are settled, so the search starts at the current one.
        // With stored ids 7, 5, 9 and bands 5, 9, 7, the first pass moves the last band to the
        // front, and the other passes find theirs in place. An id that no band has moves nothing.
        for (UINT position = 0; position < count; ++position) {
          const UINT id = Get(ids, 4 * position);
          for (UINT i = position; i < count; ++i) {
            REBARBANDINFO band{};
            band.cbSize = sizeof(band);
            band.fMask = RBBIM_CHILD;
            control.GetBandInfo(i, &band);
            if (band.hwndChild == nullptr || static_cast<UINT>(::GetDlgCtrlID(band.hwndChild)) != id) continue;
            // The move comes first because SetBandInfo addresses the band by its new position.
            if (i != position) control.MoveBand(i, position);
            REBARBANDINFO stored = Unpack(records + position * kRecordSize);
            control.SetBandInfo(position, &stored);
            break;
          }
        }
      }
      delete[] records;
      delete[] ids;
      // Data that does not fit is skipped but still reported as success, so it does not by itself
      // make the result FALSE.
      return TRUE;
    });
    // A rebar without saved bands ends the restore.
    if (!opened) result = FALSE;
    return opened != FALSE;
  });
  return result;
}
