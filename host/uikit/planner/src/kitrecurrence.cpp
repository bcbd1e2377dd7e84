// The recurrence of a master appointment: its rule, the exceptions the user
// made, and the occurrences of a range.
#include <cmath>

#include "kitappointment.h"
#include "kitrecurrence.h"

IMPLEMENT_SERIAL(CKitRecurrence, CObject, VERSIONABLE_SCHEMA | 1)

using kitplanner::DateOnly;

CKitRecurrence::~CKitRecurrence() {
  RemoveExceptions();
  delete m_pRule;
}

void CKitRecurrence::SetRule(const CKitRecurrenceBaseRule* pRule) {
  if (pRule == nullptr) return;
  CKitRecurrenceBaseRule* pCopy = pRule->CreateCopy();
  if (pCopy == nullptr) return;
  delete m_pRule;
  m_pRule = pCopy;
  RemoveExceptions();
}

CKitRecurrence::XKitRecurrenceException* CKitRecurrence::GetException(const COleDateTime& date) const {
  auto it = m_mapExceptions.find(date);
  return it == m_mapExceptions.end() ? nullptr : it->second;
}

void CKitRecurrence::RemoveExceptions() {
  for (auto& [date, pEx] : m_mapExceptions) delete pEx;
  m_mapExceptions.clear();
}

CKitAppointment* CKitRecurrence::GetOccurrence(const COleDateTime& date) const {
  if (m_pAppointment == nullptr) return nullptr;
  XKitRecurrenceException* pEx = GetException(date);
  if (pEx != nullptr && pEx->m_bDeleted) return nullptr;
  CKitAppointment* pClone = CKitAppointment::CreateRecurrenceClone(m_pAppointment, date);
  if (pClone != nullptr && pEx != nullptr && pEx->m_Properties.GetCount() != 0)
    pClone->SetProperties(pEx->m_Properties);
  return pClone;
}

namespace {
// The range rule shared with the storage's plain appointments: an occurrence
// belongs to a range when it starts in it, or starts before it and is still
// running at its start; an all-day one when its dates meet the range's dates.
bool InRange(const CKitAppointment* p, const COleDateTime& from, const COleDateTime& to) {
  if (p->IsAllDay())
    return !(DateOnly(to) < DateOnly(p->GetStart())) && !(DateOnly(p->GetFinish()) < DateOnly(from));
  if (!(p->GetStart() < from)) return !(to < p->GetStart());
  return from < p->GetFinish();
}
}  // namespace

void CKitRecurrence::Query(CArray<CKitAppointment*, CKitAppointment*>& ar, const COleDateTime& dtFrom,
                           const COleDateTime& dtTo) const {
  ar.RemoveAll();
  if (m_pAppointment == nullptr) return;
  auto keep = [&](CKitAppointment* p) {
    if (p == nullptr) return;
    if (InRange(p, dtFrom, dtTo))
      ar.Add(p);
    else
      delete p;
  };
  for (const auto& [date, pEx] : m_mapExceptions)
    if (!pEx->m_bDeleted) keep(GetOccurrence(date));
  if (m_pRule == nullptr) return;

  // Occurrences that start before the range can still run into it: look
  // back as many whole days as one lasts, and one more for its start time.
  double dur = (m_pAppointment->GetFinish() - m_pAppointment->GetStart()).GetTotalDays();
  if (!std::isfinite(dur) || dur < 0) dur = 0;
  COleDateTime dtBack = DateOnly(dtFrom) - COleDateTimeSpan(std::ceil(dur) + 1.0);
  if (dtBack.GetStatus() != COleDateTime::valid) dtBack = m_pRule->GetDateStart();
  COleDateTime d;
  if (!m_pRule->GetFirstOccurrence(dtBack < m_pRule->GetDateStart() ? m_pRule->GetDateStart() : dtBack, d)) return;
  while (!(dtTo < d)) {
    if (!HasException(d)) keep(GetOccurrence(d));
    COleDateTime next;
    // The rule answers strictly later dates; the test keeps a rule that
    // breaks that from holding the query.
    if (!m_pRule->GetNextOccurrence(d, next) || !(d < next)) break;
    d = next;
  }
}

void CKitRecurrence::SetException(const COleDateTime& date, const CKitAppointmentPropertyList& props,
                                  BOOL bDeleted) {
  if (m_pAppointment == nullptr) return;
  CKitAppointmentPropertyList ref;
  m_pAppointment->GetProperties(ref);
  XKitRecurrenceException* pEx = GetException(date);
  CKitAppointmentPropertyList changes;
  COleDateTime dtStart, dtFinish;
  if (!bDeleted) {
    auto dateOf = [&](DWORD id) {
      CKitAppointmentBaseProperty* p = props.Get(id);
      if (p != nullptr && p->IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty)))
        return static_cast<CKitAppointmentProperty*>(p)->GetDateTime();
      return COleDateTime();
    };
    dtStart = dateOf(KIT_APPOINTMENT_PROPERTY_DATE_START);
    dtFinish = dateOf(KIT_APPOINTMENT_PROPERTY_DATE_FINISH);
    BOOL bTimeChanged = FALSE;
    if (m_pRule != nullptr)
      bTimeChanged = dtStart != DateOnly(date) + m_pRule->GetTimeStart() ||
                     dtFinish != DateOnly(date) + m_pRule->GetTimeFinish();
    if (pEx != nullptr) {
      if (pEx->m_Properties.PropertyExists(KIT_APPOINTMENT_PROPERTY_DATE_START) ||
          pEx->m_Properties.PropertyExists(KIT_APPOINTMENT_PROPERTY_DATE_FINISH))
        bTimeChanged = TRUE;
      for (const auto& [id, p] : pEx->m_Properties.GetMap()) {
        if (id == KIT_APPOINTMENT_PROPERTY_DATE_START || id == KIT_APPOINTMENT_PROPERTY_DATE_FINISH) continue;
        CKitAppointmentBaseProperty* r = ref.Get(id);
        if (r != nullptr && p != nullptr) r->CopyFrom(*p);
      }
    }
    for (const auto& [id, r] : ref.GetMap()) {
      CKitAppointmentBaseProperty* p = props.Get(id);
      if (p == nullptr || r == nullptr) continue;
      bool take = (id == KIT_APPOINTMENT_PROPERTY_DATE_START || id == KIT_APPOINTMENT_PROPERTY_DATE_FINISH)
                      ? bTimeChanged != FALSE
                      : p->IsNotEqual(*r) != FALSE;
      if (!take) continue;
      auto* pCopy = static_cast<CKitAppointmentBaseProperty*>(p->GetRuntimeClass()->CreateObject());
      pCopy->CopyFrom(*p);
      changes.Add(id, pCopy);
    }
  }
  if (!bDeleted && changes.GetCount() == 0) return;
  if (pEx == nullptr) {
    pEx = new XKitRecurrenceException;
    m_mapExceptions[date] = pEx;
  }
  if (bDeleted) {
    pEx->m_bDeleted = TRUE;
    pEx->m_Properties.RemoveAll();
    return;
  }
  pEx->m_dtStart = dtStart;
  pEx->m_dtFinish = dtFinish;
  for (const auto& [id, p] : changes.GetMap()) {
    CKitAppointmentBaseProperty* q = pEx->m_Properties.Get(id);
    if (q != nullptr && q->GetRuntimeClass() == p->GetRuntimeClass()) {
      q->CopyFrom(*p);
    } else {
      pEx->m_Properties.Remove(id);
      auto* pCopy = static_cast<CKitAppointmentBaseProperty*>(p->GetRuntimeClass()->CreateObject());
      pCopy->CopyFrom(*p);
      pEx->m_Properties.Add(id, pCopy);
    }
  }
}

void CKitRecurrence::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteObject(m_pRule);
    ar << static_cast<DWORD>(m_mapExceptions.size());
    for (const auto& [date, pEx] : m_mapExceptions) {
      ar << date << pEx->m_dtStart << pEx->m_dtFinish << static_cast<LONG>(pEx->m_bDeleted);
      if (!pEx->m_bDeleted) ar.WriteObject(&pEx->m_Properties);
    }
    return;
  }
  RemoveExceptions();
  auto* pRule = static_cast<CKitRecurrenceBaseRule*>(
      ar.ReadNewObject(RUNTIME_CLASS(CKitRecurrenceBaseRule)));
  if (pRule != nullptr) {
    // A copy keeps the rule's settings; the id is not part of the form.
    delete m_pRule;
    m_pRule = pRule;
  }
  try {
    DWORD n;
    ar >> n;
    ULONGLONG nLeft = 0;
    // Each exception takes at least 38 bytes: refuse a count that cannot be.
    if (ar.GetBytesLeft(&nLeft) && static_cast<ULONGLONG>(n) * 38 > nLeft)
      AfxThrowArchiveException(CArchiveException::generic);
    for (DWORD i = 0; i < n; ++i) {
      COleDateTime date = DateOnly(kitplanner::ReadDate(ar));
      COleDateTime dtStart = kitplanner::ReadDate(ar);
      COleDateTime dtFinish = kitplanner::ReadDate(ar);
      LONG bDeleted;
      ar >> bDeleted;
      if (dtFinish < dtStart) std::swap(dtStart, dtFinish);
      CKitAppointmentPropertyList* pList = nullptr;
      size_t nMark = ar.GetLoadMark();
      if (!bDeleted) {
        pList = static_cast<CKitAppointmentPropertyList*>(
            ar.ReadNewObject(RUNTIME_CLASS(CKitAppointmentPropertyList)));
        if (pList == nullptr) AfxThrowArchiveException(CArchiveException::generic);
      }
      // The list read is copied and freed; nothing may refer back to it.
      auto drop = [&] {
        CObject* pOb = pList;
        if (pOb != nullptr) ar.DeleteObjectsLoadedSince(nMark, &pOb, 1);
        pList = nullptr;
      };
      if (m_mapExceptions.count(date) != 0) {
        drop();
        AfxThrowArchiveException(CArchiveException::generic);
      }
      // An exception that neither deletes nor changes anything is never made
      // here (SetException drops it). Kept, it would give an occurrence that
      // looks like the pattern's own but is listed ahead of the pattern walk,
      // and on a date off the pattern one the rule never gives: it says
      // nothing, so it is left out.
      if (!bDeleted && pList->GetCount() == 0) {
        drop();
        continue;
      }
      auto* pEx = new XKitRecurrenceException;
      pEx->m_bDeleted = bDeleted != 0;
      pEx->m_dtStart = dtStart;
      pEx->m_dtFinish = dtFinish;
      if (pList != nullptr) {
        pEx->m_Properties.CopyFrom(*pList);
        drop();
      }
      m_mapExceptions[date] = pEx;
    }
  } catch (...) {
    RemoveExceptions();
    delete m_pRule;
    m_pRule = nullptr;
    throw;
  }
}
