// The in-place editor over an appointment's text, and the clock icons: 288
// small clock faces that show a time of day to five minutes.
#pragma once

#include <mfc.h>

class CKitAppointment;

class CKitAppointmentEdit : public CEdit {
  DECLARE_DYNAMIC(CKitAppointmentEdit)
 public:
  explicit CKitAppointmentEdit(CKitAppointment* pApp) : m_pAppointment(pApp) {}
  CKitAppointment* GetAppointment() const { return m_pAppointment; }
  // Enter commits and Escape cancels, also in a multi-line editor.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnKillFocus();
  DECLARE_MESSAGE_MAP()

  CKitAppointment* m_pAppointment;
};

class CKitPlannerClockIcons : public CObject {
  DECLARE_DYNCREATE(CKitPlannerClockIcons)
 public:
  enum { FACE_BITMAP = 17060, HAND_BITMAP = 17061, ICON_COUNT = 288 };
  CKitPlannerClockIcons() = default;
  ~CKitPlannerClockIcons() override = default;
  CKitPlannerClockIcons(const CKitPlannerClockIcons&) = delete;
  CKitPlannerClockIcons& operator=(const CKitPlannerClockIcons&) = delete;

  virtual void DrawIcon(CDC* pDC, const CPoint& pt, int nHour, int nMin);
  virtual void DrawIcon(CDC* pDC, const CPoint& pt, const COleDateTime& time);
  virtual CSize GetIconSize();
  virtual BOOL Initialize();

  CImageList& GetImageList() { return m_ImageList; }
  // The index of the icon of a time: hour x 12 + minute / 5.
  static int IconIndex(int nHour, int nMin) { return nHour * 12 + nMin / 5; }

 protected:
  CImageList m_ImageList;
  CSize m_Size{0, 0};
  BOOL m_bInitialized = FALSE;
};
