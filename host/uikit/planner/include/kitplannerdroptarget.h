// The OLE drop target that serves a planner control, and the planner's drop
// source. The target passes drags of planner data on and refuses all others;
// it also scrolls the view while the pointer rests near the edge of its area.
// (A calendar attached to a planner has a drop target of its own.)
#pragma once

#include <mfc.h>

class CKitPlannerManagerCtrl;

class CKitPlannerDropTarget : public COleDropTarget {
 public:
  CKitPlannerDropTarget() = default;
  BOOL Register(CKitPlannerManagerCtrl* pPlanner);

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) override;

  CKitPlannerManagerCtrl* m_pPlanner = nullptr;

 protected:
  DWORD m_dwLastScroll = 0xFFFF;
  DWORD m_dwLastTick = 0;
  UINT m_nScrollWait = 0;
};

class CKitPlannerDropSource : public COleDropSource {
 public:
  CKitPlannerDropSource() = default;
  ~CKitPlannerDropSource() override { Empty(); }
  CKitPlannerDropSource(const CKitPlannerDropSource&) = delete;
  CKitPlannerDropSource& operator=(const CKitPlannerDropSource&) = delete;

  BOOL OnBeginDrag(CWnd* pWnd) override;
  SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
  SCODE GiveFeedback(DROPEFFECT dropEffect) override;
  virtual void Empty();

  BOOL m_bBeginDrag = FALSE;
  BOOL m_bEscapePressed = FALSE;
  HCURSOR m_hcurCopy = nullptr;
  HCURSOR m_hcurMove = nullptr;
};
