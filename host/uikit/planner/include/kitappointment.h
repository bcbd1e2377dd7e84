// One planner entry: an interval, a text, colours and icons, and its place in
// a recurrence (plain, master or generated occurrence).
#pragma once

#include <mfc.h>

#include "kitappointmentdrawstruct.h"
#include "kitappointmentproperty.h"

// Keeps one entry's data together with the rectangles that layout stores for screen and paper. The
// time texts are built late: OnIntervalChanged marks them stale, and the text getters call
// MakeTimeTexts before they return. Geometry exists in two forms, single fields for an entry drawn
// in one piece and per-date parts in two maps, so an entry shown on several days can have a
// rectangle on each. In-place editing hangs on one editor pointer, which is null while no edit is
// running.
class CKitRecurrence;
class CKitRecurrenceBaseRule;
class CKitPlannerView;
class CKitPlannerPrint;
class CKitAppointmentEdit;

class CKitAppointment : public CObject {
  DECLARE_SERIAL(CKitAppointment)
 public:
  // Archive reading creates the object through its runtime class before Serialize fills it, so a
  // constructor without arguments has to stay.
  CKitAppointment();
  CKitAppointment(const COleDateTime& dtStart, const COleDateTime& dtFinish, const CString& strDescription,
                  COLORREF clrBackground = CLR_DEFAULT, COLORREF clrForeground = CLR_DEFAULT,
                  COLORREF clrDuration = CLR_DEFAULT);
  ~CKitAppointment() override;
  // The two part maps hold raw pointers and cannot be copied themselves, so a second entry is made
  // with CreateCopy or CreateRecurrenceClone instead.
  CKitAppointment(const CKitAppointment&) = delete;
  CKitAppointment& operator=(const CKitAppointment&) = delete;

  const COleDateTime& GetStart() const { return m_dtStart; }
  const COleDateTime& GetFinish() const { return m_dtFinish; }
  const CString& GetDescription() const { return m_strDescription; }
  // An equal text is not assigned again. Unlike the interval, the description has no derived text
  // to mark stale.
  void SetDescription(const CString& str) {
    if (str != m_strDescription) m_strDescription = str;
  }
  BOOL IsAllDay() const { return m_bAllDay; }
  BOOL IsMultiDay() const;
  BOOL IsSelected() const { return m_bSelected; }
  void SetSelected(BOOL b) { m_bSelected = b; }
  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  void SetBackgroundColor(COLORREF clr) { m_clrBackground = clr; }
  COLORREF GetForegroundColor() const { return m_clrForeground; }
  void SetForegroundColor(COLORREF clr) { m_clrForeground = clr; }
  COLORREF GetDurationColor() const { return m_clrDuration; }
  void SetDurationColor(COLORREF clr) { m_clrDuration = clr; }
  BOOL IsRecurrence() const { return m_bRecurring; }
  BOOL IsRecurrenceClone() const { return m_bRecurrenceClone; }
  DWORD GetRecurrenceID() const { return m_dwRecurrenceId; }
  const COleDateTime& GetRecurrenceDate() const { return m_dtCloneDate; }
  BOOL IsChangedOccurrence() const { return m_bChangedOccurrence; }
  CKitRecurrence* GetRecurrence() const { return m_pRecurrence; }
  // The reference points into a cache that a later read may rewrite after the interval changes, so
  // a caller that needs the old text must copy it.
  const CString& GetStartText() const {
    MakeTimeTexts();
    return m_strStartText;
  }
  const CString& GetFinishText() const {
    MakeTimeTexts();
    return m_strFinishText;
  }

  void SetInterval(const COleDateTime& dtStart, const COleDateTime& dtFinish);
  void SetAllDay(BOOL bAllDay);
  COleDateTimeSpan GetDuration() const;

  BOOL AddImage(int nImage);
  // CList::Find searches from the head and returns a position, so null means that the image is not
  // in the list.
  BOOL HasImage(int nImage) const { return m_lstImages.Find(nImage) != nullptr; }
  BOOL RemoveImage(int nImage);
  void RemoveAllImages() { m_lstImages.RemoveAll(); }
  const CList<int, int>& GetImages() const { return m_lstImages; }

  virtual CString GetClipboardText() const { return m_strDescription; }
  virtual CString GetToolTipText() const;
  virtual BOOL CanCopy() const { return TRUE; }
  // A derived class with values of its own has to write them here and read them in SetProperties
  // under the same ids, or they are lost when an entry is copied through a list.
  virtual void GetProperties(CKitAppointmentPropertyList& props) const;
  virtual void SetProperties(const CKitAppointmentPropertyList& props);

  CKitAppointment* CreateCopy() const;
  static CKitAppointment* CreateRecurrenceClone(const CKitAppointment* pMaster, const COleDateTime& date);
  void SetRecurrenceRule(const CKitRecurrenceBaseRule* pRule);
  void SetRecurrence(CKitRecurrence* pRecurrence);
  void ApplyRecurrenceRule();
  void SetRecurrenceID(DWORD dwID);
  void RemoveRecurrence();

  void Serialize(CArchive& ar) override;

  // In-place editing of the description: the editor is a child of the
  // parent (the planner control) over the editing rectangle.
  BOOL IsEditing() const { return m_pEditor != nullptr; }
  CKitAppointmentEdit* GetEditor() const { return m_pEditor; }
  virtual BOOL BeginEdit(CWnd* pParent);
  virtual BOOL EndEdit(BOOL bCancel);
  // A clone that differs from its pattern.
  void SetChangedOccurrence() {
    // An entry without the clone flag stays as it is, since it has no pattern to differ from.
    if (m_bRecurrenceClone) m_bChangedOccurrence = TRUE;
  }

  // Drawing parts. A zero date selects the one-piece fields.
  enum { HT_NOWHERE = 0, HT_BODY = 1, HT_MOVE = 2, HT_TOP = 3, HT_BOTTOM = 4, HT_LEFT = 5, HT_RIGHT = 6 };
  // A default COleDateTime is valid and holds day 0, 30 December 1899, so a call without a date
  // reaches the one-piece field. That day therefore cannot have a part of its own.
  CRect GetRectDraw(const COleDateTime& date = COleDateTime()) const;
  void SetRectDraw(const CRect& rect, const COleDateTime& date = COleDateTime());
  void ResetDraw();
  BOOL IsVisibleDraw(const COleDateTime& date = COleDateTime()) const;
  void SetVisibleDraw(BOOL bVisible, const COleDateTime& date = COleDateTime());
  BOOL IsToolTipNeeded(const COleDateTime& date = COleDateTime()) const;
  void SetToolTipNeeded(BOOL bNeeded, const COleDateTime& date = COleDateTime());
  CRect GetRectEdit(const COleDateTime& date = COleDateTime()) const;
  void SetRectEdit(const CRect& rect, const COleDateTime& date = COleDateTime());
  CRect GetRectEditHitTest(const COleDateTime& date = COleDateTime()) const;
  void SetRectEditHitTest(const CRect& rect, const COleDateTime& date = COleDateTime());
  BOOL PointInRectDraw(const CPoint& point) const;
  BOOL PointInRectEdit(const CPoint& point) const;
  BOOL PointInRectEditHitTest(const CPoint& point) const;
  void AdjustRectEdit(const CPoint& point);
  CRect GetRectPrint(const COleDateTime& date = COleDateTime()) const;
  void SetRectPrint(const CRect& rect, const COleDateTime& date = COleDateTime());
  void ResetPrint();
  BOOL IsVisiblePrint(const COleDateTime& date = COleDateTime()) const;
  void SetVisiblePrint(BOOL bVisible, const COleDateTime& date = COleDateTime());
  void AdjustToolTipRect(CRect& rect, BOOL bVertical) const;
  // Const covers the map but not its pieces: GetByIndex still returns writable pointers. They
  // belong to the map and must not be deleted or kept by the caller.
  const CKitAppointmentDSExMap& GetDrawParts() const { return m_partsDraw; }
  const CKitAppointmentDSMap& GetPrintParts() const { return m_partsPrint; }
  // Only the pointer is stored, so the print object must outlive its use here or be replaced with
  // null first.
  void SetPrintContext(CKitPlannerPrint* pPrint) { m_pPrintContext = pPrint; }

  virtual int HitTest(const CPoint& point) const;
  // A derived class that overrides just one of the two OnDraw overloads hides the other from calls
  // made through that class.
  virtual void OnDraw(CDC* pDC, CKitPlannerView* pView, const COleDateTime& date);
  virtual void OnDraw(CDC* pDC, CKitPlannerView* pView);
  virtual void OnPrint(CDC* pDC, COLORREF clrPen, COLORREF clrText, const CSize& szOnePoint, int nTimeDeltaInMinuts);

 protected:
  CKitAppointmentDrawStructEx* DrawPart(const COleDateTime& date) const;
  CKitAppointmentDrawStruct* PrintPart(const COleDateTime& date) const;
  // The map and the one-piece rectangle come in as arguments. CKitAppointmentDSExMap derives from
  // CKitAppointmentDSMap, so the same routine can serve the screen set and the print set.
  static void SetRectParts(CKitAppointmentDSMap& map, CRect& rectOne, const CRect& rect, const COleDateTime& date,
                           const COleDateTime& dtStart, const COleDateTime& dtFinish, BOOL bAllDay);

  // An override must call this body or UpdateTimeTexts, or the getters go on returning the texts
  // of the old interval.
  virtual void OnIntervalChanged() { UpdateTimeTexts(); }
  // The texts follow the interval; they are formatted when first read, since
  // queries make thousands of clones whose texts nobody shows.
  void UpdateTimeTexts() { m_bTimeTextsStale = TRUE; }
  void MakeTimeTexts() const;
  void ResetState();
  virtual CKitAppointmentEdit* CreateEdit(CWnd* pParent);
  virtual void DestroyEdit();

  COleDateTime m_dtStart;
  COleDateTime m_dtFinish;
  CString m_strDescription;
  CList<int, int> m_lstImages;
  COLORREF m_clrBackground = CLR_DEFAULT;
  COLORREF m_clrDuration = CLR_DEFAULT;
  COLORREF m_clrForeground = CLR_DEFAULT;
  BOOL m_bAllDay = FALSE;
  BOOL m_bSelected = FALSE;
  BOOL m_bRecurring = FALSE;
  DWORD m_dwRecurrenceId = 0;
  BOOL m_bRecurrenceClone = FALSE;
  COleDateTime m_dtCloneDate;
  BOOL m_bChangedOccurrence = FALSE;
  CKitRecurrence* m_pRecurrence = nullptr;
  mutable CString m_strStartText;
  mutable CString m_strFinishText;
  // Starts TRUE so that the first read formats the texts even if no interval change was reported
  // before it.
  mutable BOOL m_bTimeTextsStale = TRUE;

  CRect m_rectDraw{0, 0, 0, 0};
  CRect m_rectEdit{0, 0, 0, 0};
  CRect m_rectEditHitTest{0, 0, 0, 0};
  CRect m_rectPrint{0, 0, 0, 0};
  // The one-piece flags start visible, while a new CKitAppointmentDrawStruct starts hidden, so a
  // per-date part has to be switched on explicitly.
  BOOL m_bVisibleDraw = TRUE;
  BOOL m_bVisiblePrint = TRUE;
  BOOL m_bToolTipNeeded = FALSE;
  CKitAppointmentDSExMap m_partsDraw;
  CKitAppointmentDSMap m_partsPrint;
  CKitPlannerPrint* m_pPrintContext = nullptr;
  // IsEditing tests nothing but this pointer, so it must return to null when the editor goes, or
  // the entry keeps reporting an edit.
  CKitAppointmentEdit* m_pEditor = nullptr;
};
