// The rebar as a control bar: the common rebar control hosts toolbars and
// other windows as bands the user moves and sizes with the control's own
// mouse handling; the bar docks like any other but never floats.
// CKitRebarState keeps the order and sizes of the bands of every rebar of a
// frame in the registry.
#pragma once

#include <mfc.h>

#include "kitcontrolbar.h"
#include "kitcontrolbarimpl.h"

// The rebar control's band messages on a window: the bar viewed as the
// control it is.
class CKitReBarCtrlView {
 public:
  explicit CKitReBarCtrlView(HWND hWnd) : m_hWnd(hWnd) {}
  UINT GetBandCount() const { return static_cast<UINT>(Send(RB_GETBANDCOUNT, 0, 0)); }
  BOOL GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const { return Send(RB_GETBANDINFO, uBand, prbbi) != 0; }
  BOOL SetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const { return Send(RB_SETBANDINFO, uBand, prbbi) != 0; }
  BOOL InsertBand(UINT uIndex, REBARBANDINFO* prbbi) const { return Send(RB_INSERTBAND, uIndex, prbbi) != 0; }
  BOOL ShowBand(UINT uBand, BOOL fShow = TRUE) const { return Send(RB_SHOWBAND, uBand, fShow) != 0; }
  BOOL MoveBand(UINT uFrom, UINT uTo) const { return Send(RB_MOVEBAND, uFrom, uTo) != 0; }
  BOOL GetRect(UINT uBand, LPRECT prc) const { return Send(RB_GETRECT, uBand, prc) != 0; }
  void SetOwner(CWnd* pWnd) const { Send(RB_SETPARENT, pWnd ? pWnd->GetSafeHwnd() : nullptr, 0); }

 private:
  template <class W, class L>
  LRESULT Send(UINT message, W wParam, L lParam) const {
    return ::SendMessage(m_hWnd, message, (WPARAM)(wParam), (LPARAM)(lParam));
  }
  HWND m_hWnd;
};

class CKitReBar : public CKitControlBar {
  DECLARE_DYNAMIC(CKitReBar)
 public:
  CKitReBar();

  // Fixed and dynamic size together are refused.
  BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
              DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
              UINT nID = AFX_IDW_REBAR);
  // The bar seen as the control it is.
  CKitReBarCtrlView GetReBarCtrl() const { return CKitReBarCtrlView(GetSafeHwnd()); }

  BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, CBitmap* pbmp = nullptr,
              DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
  BOOL AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCTSTR pszText = nullptr,
              DWORD dwStyle = RBBS_GRIPPERALWAYS);

  BOOL CanFloat() const override { return FALSE; }
  BOOL IsReBar() const override { return TRUE; }
  void SetBarAlignment(DWORD dwAlignment) override;
  // The bands follow their children's visibility; a horizontal rebar is
  // 32767 wide, a vertical one as high.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  BOOL OnShowPositionMenu(CPoint /*point*/) override { return FALSE; }
  // The controls of the bands' bars take their state from the target.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // The tip of the band's bar under the point.
  INT_PTR OnToolHitTest(CPoint point, NV_TOOLHIT* pTI) const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // A band moved or the rows changed height: the frame lays its bars out again.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL AddBandFor(CWnd* pBar, REBARBANDINFO& band);

  // Borders of the non-client area.
  CKitControlBarImpl m_Impl{this};
};

class CKitRebarState {
 public:
  // Every rebar among the frame's descendants, under
  // "<profile>ZIDRebar-<control id>": "RBI" (80 bytes per band) and "IDs".
  // SaveState stores every rebar it can and answers FALSE when any of them
  // could not be stored whole.
  static BOOL LoadState(const CString& strProfileName, CFrameWnd* pFrame);
  static BOOL SaveState(const CString& strProfileName, CFrameWnd* pFrame);

  // One band as the registry keeps it: twenty 32-bit fields.
  static constexpr UINT kRecordSize = 80;
};
