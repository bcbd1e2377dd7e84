// The docking bar that wraps a window that is not one.
#pragma once

#include <mfc.h>

#include "kitdockingcontrolbar.h"

// Wraps a window that is not a docking bar so that it can float, dock and
// sit in a tab like one; the wrapped window fills its client area.
class CKitDockingCBWrapper : public CKitDockingControlBar {
  DECLARE_DYNCREATE(CKitDockingCBWrapper)
 public:
  virtual BOOL SetWrappedWnd(CWnd* pWnd);
  virtual CWnd* GetWrappedWnd() const { return m_pWrappedWnd; }
  BOOL IsWrapper() const override { return TRUE; }
  // The caption travels with the docking state as "BarName".
  BOOL LoadState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;
  BOOL SaveState(LPCTSTR lpszProfileName = nullptr, int nIndex = -1, UINT uiID = (UINT)-1) override;

  CRect m_rectInitial{30, 30, 180, 180};
  DWORD m_dwEnabledAlign = CBRS_ALIGN_ANY;
  CWnd* m_pWrappedWnd = nullptr;
  // A wrapper a tab window made deletes itself with its window.
  BOOL m_bAutoDelete = FALSE;

 protected:
  // The registry key of the wrapper's caption.
  CString StateKey(LPCTSTR lpszProfileName, int nIndex, UINT uiID) const;
  void PostNcDestroy() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()
};
