// Appointments: interval rules, texts, properties, copies, recurrence and
// the archive form.
#include "kitappointment.h"

#include "kitplanner.h"
#include "kitrecurrence.h"

// Implements the data side of an appointment: its interval, texts, images, property lists,
// recurrence and archive form. Changes to the interval end in OnIntervalChanged, and the time
// texts are built only when asked for. Copies and recurrence clones are made by passing a property
// list from one object to another. An appointment is plain, a master that owns a CKitRecurrence,
// or a clone that carries only the master's id and its own date. For a master the rule dictates
// the interval, through ApplyRecurrenceRule.
IMPLEMENT_SERIAL(CKitAppointment, CObject, VERSIONABLE_SCHEMA | 1)

using kitplanner::DateOnly;

CKitAppointment::CKitAppointment() { UpdateTimeTexts(); }

CKitAppointment::CKitAppointment(const COleDateTime& dtStart, const COleDateTime& dtFinish,
                                 const CString& strDescription, COLORREF clrBackground, COLORREF clrForeground,
                                 COLORREF clrDuration)
    : m_strDescription(strDescription),
      m_clrBackground(clrBackground),
      m_clrDuration(clrDuration),
      m_clrForeground(clrForeground) {
  // SetInterval returns early when both dates equal the default ones, so the texts are dealt with
  // before it.
  UpdateTimeTexts();
  SetInterval(dtStart, dtFinish);
}

CKitAppointment::~CKitAppointment() {
  // The editor is closed first, while the appointment is still whole. The recurrence is owned and
  // goes with it.
  DestroyEdit();
  delete m_pRecurrence;
}

// Counts length, not calendar days: 22:00 to 02:00 is not multi-day although it crosses midnight,
// while 10:00 to 10:00 the next day is, since exactly 24 hours qualifies.
BOOL CKitAppointment::IsMultiDay() const {
  return !(m_dtFinish - m_dtStart < COleDateTimeSpan(0, 24, 0, 0));
}

// Stores the dates in the order given, without swapping a finish that lies before the start. An
// all-day appointment loses the time parts, and an unchanged interval causes no notification.
void CKitAppointment::SetInterval(const COleDateTime& dtStart, const COleDateTime& dtFinish) {
  if (dtStart == m_dtStart && dtFinish == m_dtFinish) return;
  m_dtStart = dtStart;
  m_dtFinish = dtFinish;
  if (m_bAllDay) {
    m_dtStart = DateOnly(m_dtStart);
    m_dtFinish = DateOnly(m_dtFinish);
  }
  OnIntervalChanged();
}

void CKitAppointment::SetAllDay(BOOL bAllDay) {
  // Any nonzero value becomes TRUE, so that the comparison with the stored flag holds.
  bAllDay = bAllDay ? TRUE : FALSE;
  if (bAllDay == m_bAllDay) return;
  m_bAllDay = bAllDay;
  // The times cut off here are not remembered: switching all-day off again leaves both ends at
  // midnight.
  if (m_bAllDay) SetInterval(DateOnly(m_dtStart), DateOnly(m_dtFinish));
}

COleDateTimeSpan CKitAppointment::GetDuration() const {
  COleDateTimeSpan span = m_dtFinish - m_dtStart;
  // The finish of an all-day appointment is its last day, inclusive: 3 May to 3 May differs by
  // zero but lasts one day.
  if (m_bAllDay) span += COleDateTimeSpan(1.0);
  return span;
}

void CKitAppointment::MakeTimeTexts() const {
  // Works as a cache: the texts are formatted on the first request after they went stale, then
  // reused until the interval changes.
  if (!m_bTimeTextsStale) return;
  m_bTimeTextsStale = FALSE;
  m_strStartText = CKitPlannerView::FormatTime(m_dtStart, TIME_NOSECONDS, FALSE);
  m_strStartText.MakeLower();
  m_strFinishText = CKitPlannerView::FormatTime(m_dtFinish, TIME_NOSECONDS, FALSE);
  m_strFinishText.MakeLower();
}

BOOL CKitAppointment::AddImage(int nImage) {
  // Keeps each image number once in the list; adding one that is already there still reports TRUE.
  if (!HasImage(nImage)) m_lstImages.AddTail(nImage);
  return TRUE;
}

BOOL CKitAppointment::RemoveImage(int nImage) {
  POSITION pos = m_lstImages.Find(nImage);
  if (pos == nullptr) return FALSE;
  m_lstImages.RemoveAt(pos);
  return TRUE;
}

// Gives a text such as "10:00 am-11:30 am", a carriage return, then the description. Equal start
// and finish show one time, an all-day appointment shows none, and the description is cut at 256
// characters.
CString CKitAppointment::GetToolTipText() const {
  CString str;
  if (!m_bAllDay) {
    str = GetStartText();
    if (m_dtStart != m_dtFinish) str += "-" + GetFinishText();
  }
  if (!m_strDescription.IsEmpty()) {
    if (!str.IsEmpty()) str += "\r";
    str += m_strDescription.GetLength() > 256 ? m_strDescription.Left(256) : m_strDescription;
  }
  return str;
}

void CKitAppointment::GetProperties(CKitAppointmentPropertyList& props) const {
  // Old entries are dropped first. Recurrence and selection are not among the properties, so a
  // copy made from this list is a plain, unselected appointment.
  props.RemoveAll();
  props.Add(KIT_APPOINTMENT_PROPERTY_DATE_START, new CKitAppointmentProperty(m_dtStart));
  props.Add(KIT_APPOINTMENT_PROPERTY_DATE_FINISH, new CKitAppointmentProperty(m_dtFinish));
  props.Add(KIT_APPOINTMENT_PROPERTY_DESCRIPTION, new CKitAppointmentProperty(m_strDescription));
  props.Add(KIT_APPOINTMENT_PROPERTY_CLR_BACKGROUND, new CKitAppointmentProperty(DWORD(m_clrBackground)));
  props.Add(KIT_APPOINTMENT_PROPERTY_CLR_DURATION, new CKitAppointmentProperty(DWORD(m_clrDuration)));
  props.Add(KIT_APPOINTMENT_PROPERTY_CLR_FOREGROUND, new CKitAppointmentProperty(DWORD(m_clrForeground)));
  props.Add(KIT_APPOINTMENT_PROPERTY_IMAGES, new CKitAppointmentPropertyImages(m_lstImages));
  props.Add(KIT_APPOINTMENT_PROPERTY_ALLDAY, new CKitAppointmentProperty(m_bAllDay != FALSE));
}

// Accepts a partial list: a property that is absent or of another class leaves its member as it
// was.
void CKitAppointment::SetProperties(const CKitAppointmentPropertyList& props) {
  if (props.GetCount() == 0) return;
  auto value = [&](DWORD id) -> const CKitAppointmentProperty* {
    CKitAppointmentBaseProperty* p = props.Get(id);
    if (p == nullptr || !p->IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty))) return nullptr;
    return static_cast<const CKitAppointmentProperty*>(p);
  };
  auto pStart = value(KIT_APPOINTMENT_PROPERTY_DATE_START);
  auto pFinish = value(KIT_APPOINTMENT_PROPERTY_DATE_FINISH);
  // The dates go in before the all-day flag, so that SetAllDay cuts the times of the new dates and
  // not of the old ones.
  if (pStart != nullptr) m_dtStart = pStart->GetDateTime();
  if (pFinish != nullptr) m_dtFinish = pFinish->GetDateTime();
  if (auto p = value(KIT_APPOINTMENT_PROPERTY_ALLDAY)) SetAllDay(p->GetBOOL());
  // The dates were written past SetInterval, so the notification has to be given here.
  if (pStart != nullptr || pFinish != nullptr) OnIntervalChanged();
  if (auto p = value(KIT_APPOINTMENT_PROPERTY_DESCRIPTION)) SetDescription(p->GetString());
  if (auto p = value(KIT_APPOINTMENT_PROPERTY_CLR_BACKGROUND)) m_clrBackground = p->GetDWORD();
  if (auto p = value(KIT_APPOINTMENT_PROPERTY_CLR_DURATION)) m_clrDuration = p->GetDWORD();
  if (auto p = value(KIT_APPOINTMENT_PROPERTY_CLR_FOREGROUND)) m_clrForeground = p->GetDWORD();
  CKitAppointmentBaseProperty* pImages = props.Get(KIT_APPOINTMENT_PROPERTY_IMAGES);
  if (pImages != nullptr && pImages->IsKindOf(RUNTIME_CLASS(CKitAppointmentPropertyImages)))
    static_cast<CKitAppointmentPropertyImages*>(pImages)->GetImages(m_lstImages);
  // Editing an occurrence marks it as differing from its master. CreateRecurrenceClone fills its
  // object before setting the clone flag, so that first filling does not count.
  if (m_bRecurrenceClone) m_bChangedOccurrence = TRUE;
}

CKitAppointment* CKitAppointment::CreateCopy() const {
  // Created through the runtime class, so a derived appointment yields an object of its own class;
  // null when that class cannot be created dynamically. The caller owns the result.
  auto* pCopy = static_cast<CKitAppointment*>(GetRuntimeClass()->CreateObject());
  if (pCopy == nullptr) return nullptr;
  CKitAppointmentPropertyList props;
  GetProperties(props);
  pCopy->SetProperties(props);
  return pCopy;
}

CKitAppointment* CKitAppointment::CreateRecurrenceClone(const CKitAppointment* pMaster, const COleDateTime& date) {
  // Only a master with a nonzero id can be cloned; a clone cannot be the source of another.
  if (pMaster == nullptr || pMaster->m_bRecurrenceClone || pMaster->m_dwRecurrenceId == 0) return nullptr;
  auto* pClone = static_cast<CKitAppointment*>(pMaster->GetRuntimeClass()->CreateObject());
  if (pClone == nullptr) return nullptr;
  CKitAppointmentPropertyList props;
  pMaster->GetProperties(props);
  pClone->SetProperties(props);
  // The plain difference is used, not GetDuration, whose extra day would push an all-day finish
  // one day too far.
  COleDateTimeSpan dur = pClone->m_dtFinish - pClone->m_dtStart;
  // The day comes from the argument and the time from the master: a master at 10:00 to 11:30 asked
  // for 7 May gives 7 May 10:00 to 11:30.
  COleDateTime dtStart(date.GetYear(), date.GetMonth(), date.GetDay(), pClone->m_dtStart.GetHour(),
                       pClone->m_dtStart.GetMinute(), pClone->m_dtStart.GetSecond());
  pClone->SetInterval(dtStart, dtStart + dur);
  pClone->m_bRecurring = TRUE;
  pClone->m_dwRecurrenceId = pMaster->m_dwRecurrenceId;
  pClone->m_dtCloneDate = date;
  pClone->m_bRecurrenceClone = TRUE;
  pClone->m_bChangedOccurrence = FALSE;
  return pClone;
}

void CKitAppointment::SetRecurrenceRule(const CKitRecurrenceBaseRule* pRule) {
  if (pRule == nullptr) return;
  // An existing recurrence object is kept and only its rule replaced, so the appointment's
  // recurrence id survives the change.
  if (m_pRecurrence != nullptr) {
    m_pRecurrence->SetRule(pRule);
    ApplyRecurrenceRule();
    return;
  }
  auto* pRecurrence = new CKitRecurrence;
  pRecurrence->SetRule(pRule);
  SetRecurrence(pRecurrence);
}

// Takes ownership of the argument, which must not be the recurrence already held, because that one
// is deleted first. Null just makes the appointment plain.
void CKitAppointment::SetRecurrence(CKitRecurrence* pRecurrence) {
  RemoveRecurrence();
  if (pRecurrence == nullptr) return;
  // A recurrence without a rule has nothing to generate: the appointment
  // stays plain with its own interval.
  if (pRecurrence->GetRule() == nullptr) {
    delete pRecurrence;
    return;
  }
  // The flag and the pointer must be set before ApplyRecurrenceRule, which returns at once without
  // them.
  m_bRecurring = TRUE;
  m_pRecurrence = pRecurrence;
  m_pRecurrence->SetAppointment(this);
  ApplyRecurrenceRule();
}

void CKitAppointment::ApplyRecurrenceRule() {
  if (!m_bRecurring || m_bRecurrenceClone || m_pRecurrence == nullptr) return;
  CKitRecurrenceBaseRule* pRule = m_pRecurrence->GetRule();
  if (pRule == nullptr) return;
  // The start date is moved by the rule first, because the interval is built on it: a start date
  // of 5 May with times 9:00 and 10:00 gives 5 May 9:00 to 10:00.
  pRule->AdjustStartDate();
  // Cleared before SetInterval, which would otherwise cut the rule's times down to midnight.
  m_bAllDay = FALSE;
  SetInterval(pRule->GetDateStart() + pRule->GetTimeStart(), pRule->GetDateStart() + pRule->GetTimeFinish());
}

void CKitAppointment::SetRecurrenceID(DWORD dwID) {
  // A plain appointment or a clone ignores the call; a clone keeps the id copied from its master.
  if (m_bRecurring && !m_bRecurrenceClone) m_dwRecurrenceId = dwID;
}

void CKitAppointment::RemoveRecurrence() {
  // Turns a master or a clone into a plain appointment. The interval stays as it is.
  m_bRecurring = FALSE;
  m_dwRecurrenceId = 0;
  m_dtCloneDate = COleDateTime();
  m_bRecurrenceClone = FALSE;
  m_bChangedOccurrence = FALSE;
  delete m_pRecurrence;
  m_pRecurrence = nullptr;
}

void CKitAppointment::ResetState() {
  m_bAllDay = FALSE;
  m_bSelected = FALSE;
  m_lstImages.RemoveAll();
  m_bRecurring = FALSE;
  m_dwRecurrenceId = 0;
  m_dtCloneDate = COleDateTime();
  m_bChangedOccurrence = FALSE;
  m_bRecurrenceClone = FALSE;
  // The pointer is only dropped, not freed, so the caller must delete the recurrence beforehand,
  // as Serialize does.
  m_pRecurrence = nullptr;
}

void CKitAppointment::Serialize(CArchive& ar) {
  // The order of the fields is the archive format, and the loading half must read them in the same
  // order. A clone stores its changed flag where a master stores its recurrence object.
  if (ar.IsStoring()) {
    ar << m_dtStart << m_dtFinish << m_strDescription << static_cast<LONG>(m_bAllDay)
       << static_cast<DWORD>(m_clrBackground) << static_cast<DWORD>(m_clrDuration)
       << static_cast<DWORD>(m_clrForeground) << static_cast<LONG>(m_bRecurring);
    if (m_bRecurring) {
      ar << m_dwRecurrenceId << m_dtCloneDate << static_cast<LONG>(m_bRecurrenceClone);
      if (m_bRecurrenceClone)
        ar << static_cast<LONG>(m_bChangedOccurrence);
      else
        ar.WriteObject(m_pRecurrence);
    }
    ar.WriteCount(m_lstImages.GetCount());
    for (POSITION pos = m_lstImages.GetHeadPosition(); pos != nullptr;) ar << static_cast<LONG>(m_lstImages.GetNext(pos));
    return;
  }
  // Loading is done into a new appointment; a recurrence it already had is
  // its own and is freed first.
  delete m_pRecurrence;
  ResetState();
  COleDateTime dtStart = kitplanner::ReadDate(ar);
  COleDateTime dtFinish = kitplanner::ReadDate(ar);
  // Dates stored in reverse order are swapped, so a loaded interval does not run backwards.
  if (dtFinish < dtStart) std::swap(dtStart, dtFinish);
  m_dtStart = dtStart;
  m_dtFinish = dtFinish;
  ar >> m_strDescription;
  LONG bAllDay;
  ar >> bAllDay;
  // ResetState left the flag off, so a stored all-day flag takes full effect here and cuts the
  // dates just read.
  SetAllDay(bAllDay != 0);
  DWORD clr;
  ar >> clr;
  m_clrBackground = clr;
  ar >> clr;
  m_clrDuration = clr;
  ar >> clr;
  m_clrForeground = clr;
  LONG bRecurring;
  ar >> bRecurring;
  if (bRecurring) {
    DWORD dwID;
    ar >> dwID;
    COleDateTime dtClone = kitplanner::ReadDate(ar);
    LONG bClone;
    ar >> bClone;
    if (bClone) {
      LONG bChanged;
      ar >> bChanged;
      // The members are set directly because SetRecurrenceID refuses clones.
      m_bRecurring = TRUE;
      m_dwRecurrenceId = dwID;
      m_dtCloneDate = dtClone;
      m_bRecurrenceClone = TRUE;
      m_bChangedOccurrence = bChanged != 0;
    } else {
      // Marks the place before the recurrence is read, so that dropping it also reaches the
      // objects loaded along with it.
      size_t nMark = ar.GetLoadMark();
      auto* pRecurrence =
          static_cast<CKitRecurrence*>(ar.ReadNewObject(RUNTIME_CLASS(CKitRecurrence)));
      if (pRecurrence != nullptr && pRecurrence->GetRule() == nullptr) {
        // Nothing to generate from: the appointment stays plain with the
        // interval it stored, and the empty recurrence is dropped where the
        // archive can no longer refer back to it.
        CObject* pOb = pRecurrence;
        ar.DeleteObjectsLoadedSince(nMark, &pOb, 1);
        pRecurrence = nullptr;
      }
      // A master ends up with the interval its rule gives, and with id zero, since SetRecurrence
      // resets the id. Null leaves it plain.
      SetRecurrence(pRecurrence);
    }
  }
  UpdateTimeTexts();
  DWORD_PTR n = ar.ReadCount();
  ULONGLONG nLeft = 0;
  // Each image takes 4 bytes, so a count of 1000 with fewer than 4000 bytes left is refused before
  // the loop starts. The check is skipped when the archive cannot tell what is left.
  if (ar.GetBytesLeft(&nLeft) && static_cast<ULONGLONG>(n) * 4 > nLeft)
    AfxThrowArchiveException(CArchiveException::generic);
  for (DWORD_PTR i = 0; i < n; ++i) {
    LONG v;
    ar >> v;
    m_lstImages.AddTail(v);
  }
}
