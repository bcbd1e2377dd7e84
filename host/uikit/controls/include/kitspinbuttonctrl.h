// An up-down control whose face the visual manager draws. The native
// control keeps its behaviour (buddy, range, position, auto-repeat,
// notifications); this class only follows which half is pressed or under
// the mouse and paints both halves through one hook.
#pragma once

#include <mfc.h>

class CKitSpinButtonCtrl : public CSpinButtonCtrl {
 public:
  // The state bits handed to the visual manager.
  enum : int { StateUpPressed = 0x01, StateDownPressed = 0x02, StateUpHot = 0x04, StateDownHot = 0x08,
               StateDisabled = 0x10 };

  CKitSpinButtonCtrl() = default;
  ~CKitSpinButtonCtrl() override = default;

  // The bits the next paint passes on.
  int GetDrawState() const;

  BOOL m_bUpPressed = FALSE;
  BOOL m_bDownPressed = FALSE;
  BOOL m_bUpHot = FALSE;
  BOOL m_bDownHot = FALSE;
  BOOL m_bMouseTracked = FALSE;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The upper half ends where the lower one starts: at the centre line.
  void GetHalves(CRect& rectUp, CRect& rectDown) const;
  void RedrawNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
};
