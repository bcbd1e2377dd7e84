// A document view holding one planner control over its whole client area:
// the edit commands, printing and print preview, and the planner's
// notifications turned into virtual operations for a derived view.
#pragma once

#include <mfc.h>

#include "kitplannermanagerctrl.h"

// The framework's edit commands.
#ifndef ID_EDIT_COPY
#define ID_EDIT_COPY 0xE122
#endif
#ifndef ID_EDIT_CUT
#define ID_EDIT_CUT 0xE123
#endif
#ifndef ID_EDIT_PASTE
#define ID_EDIT_PASTE 0xE125
#endif

class CKitPlannerManagerView : public CView {
  DECLARE_DYNCREATE(CKitPlannerManagerView)
 public:
  CKitPlannerManagerView() = default;
  ~CKitPlannerManagerView() override = default;

  CKitPlannerManagerCtrl& GetPlanner() { return m_wndPlanner; }
  void OnDraw(CDC*) override {}

  virtual int HitTest(const CPoint& point) const { return m_wndPlanner.HitTest(point); }
  virtual void OnAppointmentAdded(CKitAppointment*) {}
  virtual void OnAppointmentUpdated(CKitAppointment*) {}
  // -1 refuses the removal; 1 removes the whole series of an occurrence.
  virtual LRESULT OnAppointmentRemoved(CKitAppointment*) { return 0; }
  virtual void OnAllAppointmentsRemoved() {}
  virtual void OnDblClk(UINT, CPoint) {}
  virtual void OnKeyDownNotify(UINT, UINT, UINT) {}
  virtual void OnSelectTimeRange(const COleDateTime&, const COleDateTime&) {}
  // TRUE: the planner does nothing more with the click.
  virtual BOOL OnUpDownIconClick(BOOL) { return FALSE; }
  virtual void OnTypeChanged(int, int) {}
  virtual void OnDateChanged() {}

  // Forwarders that redraw; each does nothing when the value already holds.
  void SetType(int nType);
  void SetTimeStepIndex(int nIndex);
  void SetToday();
  void SetWeekendInOneCell(BOOL bSet);
  void SetFinishTimeShown(BOOL bSet);
  void SetTimeIconsShown(BOOL bSet);
  void SetFirstDayOfWeek(int nDay);
  void SetWorkingHours(int nFirstHour, int nLastHour);
  void SetReadOnly(BOOL bReadOnly);
  BOOL IsReadOnly() const { return m_wndPlanner.IsReadOnly(); }
  BOOL GetDateFromPoint(COleDateTime& date, const CPoint& point) const;

 protected:
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnTimeChange();
  afx_msg void OnEditCopy();
  afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
  afx_msg void OnEditCut();
  afx_msg void OnUpdateEditCut(CCmdUI* pCmdUI);
  afx_msg void OnEditPaste();
  afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

  CKitPlannerManagerCtrl m_wndPlanner;
};
