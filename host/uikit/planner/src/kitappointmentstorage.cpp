// The in-memory appointment storage.
#include "kitappointmentstorage.h"

#include <algorithm>

#include "kitplanner.h"
#include "kitrecurrence.h"

// Keeps ordinary appointments in lists by year and day of their start, those that span days also
// in a sorted array, and recurrence masters in a map by id. Add, Update and Remove send recurring
// ones to their own methods, where a clone is turned into an exception in its master's rule. Query
// merges all three stores. Since the start date is the key, an appointment whose start has moved
// can be found only through its former date. m_bAutoDelete decides whether removal also deletes
// ordinary appointments and masters.
IMPLEMENT_DYNAMIC(CKitAppointmentBaseStorage, CObject)
IMPLEMENT_DYNCREATE(CKitAppointmentStorage, CKitAppointmentBaseStorage)

CKitAppointmentStorage::~CKitAppointmentStorage() { RemoveAll(); }

// Keeps each day's list in order of start, comparing hours and minutes only. With 9:00 and 10:00
// present, 9:30 goes between them.
void CKitAppointmentStorage::Index(CKitAppointment* pApp) {
  const COleDateTime& s = pApp->GetStart();
  const COleDateTime& f = pApp->GetFinish();
  DayList& list = m_mapYears[s.GetYear()][s.GetDayOfYear()];
  auto sameTimes = [&](const CKitAppointment* p) {
    return p->GetStart().GetHour() == s.GetHour() && p->GetStart().GetMinute() == s.GetMinute() &&
           p->GetFinish().GetHour() == f.GetHour() && p->GetFinish().GetMinute() == f.GetMinute();
  };
  // After the last one of equal times, so that those keep the order of
  // adding; else before the first one that starts later.
  auto back = std::find_if(list.rbegin(), list.rend(), sameTimes);
  if (back != list.rend()) {
    // The base of a reverse iterator is the place just after the element found.
    list.insert(back.base(), pApp);
  } else {
    auto later = std::find_if(list.begin(), list.end(), [&](const CKitAppointment* p) {
      int h = p->GetStart().GetHour(), m = p->GetStart().GetMinute();
      return h > s.GetHour() || (h == s.GetHour() && m > s.GetMinute());
    });
    list.insert(later, pApp);
  }
  if (!CKitPlannerView::IsSameDay(s, f)) {
    // Sorted again after each insertion because Query stops at the first one that starts too late.
    m_arMultiDay.push_back(pApp);
    CKitPlannerView::SortAppointments(m_arMultiDay.data(), static_cast<int>(m_arMultiDay.size()));
  }
}

// When a clone is taken up as an exception it is deleted, so the caller must not use pApp
// afterwards.
BOOL CKitAppointmentStorage::Add(CKitAppointment* pApp) {
  if (pApp == nullptr) return FALSE;
  if (pApp->IsRecurrence()) {
    if (AddRecurrence(pApp)) return TRUE;
    // A clone whose master is not here is kept as an ordinary appointment:
    // without its recurrence flags it is then updated and removed as one.
    pApp->RemoveRecurrence();
  }
  Index(pApp);
  return TRUE;
}

BOOL CKitAppointmentStorage::Update(CKitAppointment* pApp, const COleDateTime& dtOld, BOOL bForceAdd) {
  if (pApp == nullptr) return FALSE;
  if (pApp->IsRecurrence()) return UpdateRecurrence(pApp, dtOld);
  COleDateTime dtStart = pApp->GetStart(), dtFinish = pApp->GetFinish();
  // Switched off so that Remove only unlinks pApp, which is still needed for adding it again.
  BOOL bAutoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  BOOL bAllDay = pApp->IsAllDay();
  // The interval is moved to the former date only to find the appointment
  // under its former day; all-day truncation must not alter it.
  if (!kitplanner::IsZeroDate(dtOld)) {
    pApp->SetAllDay(FALSE);
    pApp->SetInterval(dtOld, dtOld);
  }
  BOOL bRemoved = Remove(pApp);
  pApp->SetInterval(dtStart, dtFinish);
  pApp->SetAllDay(bAllDay);
  BOOL bResult = FALSE;
  // An appointment that was not found is added only when bForceAdd asks for it; otherwise it just
  // gets its own interval and flag back.
  if (bRemoved || bForceAdd) {
    Add(pApp);
    bResult = TRUE;
  }
  m_bAutoDelete = bAutoDelete;
  return bResult;
}

BOOL CKitAppointmentStorage::Remove(CKitAppointment* pApp) {
  if (pApp == nullptr) return FALSE;
  if (pApp->IsRecurrence()) return RemoveRecurrence(pApp);
  // Looks only under the day of the current start, which must therefore be the one it was indexed
  // with.
  const COleDateTime& s = pApp->GetStart();
  auto year = m_mapYears.find(s.GetYear());
  if (year == m_mapYears.end()) return FALSE;
  auto day = year->second.find(s.GetDayOfYear());
  if (day == year->second.end()) return FALSE;
  auto it = std::find(day->second.begin(), day->second.end(), pApp);
  if (it == day->second.end()) return FALSE;
  day->second.erase(it);
  if (day->second.empty()) year->second.erase(day);
  if (year->second.empty()) m_mapYears.erase(year);
  auto multi = std::find(m_arMultiDay.begin(), m_arMultiDay.end(), pApp);
  if (multi != m_arMultiDay.end()) m_arMultiDay.erase(multi);
  // Deletion comes last because s refers to the appointment's own start.
  if (m_bAutoDelete) delete pApp;
  return TRUE;
}

BOOL CKitAppointmentStorage::RemoveAll() {
  RemoveRecurrences();
  for (auto& [y, days] : m_mapYears)
    for (auto& [d, list] : days)
      for (CKitAppointment* p : list)
        if (m_bAutoDelete) delete p;
  m_mapYears.clear();
  // These pointers are also in the day lists, so they are only dropped here, not deleted again.
  m_arMultiDay.clear();
  return TRUE;
}

void CKitAppointmentStorage::Query(AppArray& ar, const COleDateTime& dtFrom, const COleDateTime& dtTo) {
  ar.RemoveAll();
  for (auto& [id, pMaster] : m_mapRecurrences) {
    if (pMaster->GetRecurrence() == nullptr) continue;
    AppArray part;
    pMaster->GetRecurrence()->Query(part, dtFrom, dtTo);
    ar.Append(part);
  }
  // Both end days count: from the 3rd to the 5th is 2 + 1 = 3 days.
  LONG n = kitplanner::WholeDays(dtTo - dtFrom) + 1;
  COleDateTime d = dtFrom;
  for (LONG i = 0; i < n && d.GetStatus() == COleDateTime::valid; ++i) {
    auto year = m_mapYears.find(d.GetYear());
    if (year != m_mapYears.end()) {
      auto day = year->second.find(d.GetDayOfYear());
      if (day != year->second.end())
        for (CKitAppointment* p : day->second) ar.Add(p);
    }
    d += COleDateTimeSpan(1, 0, 0, 0);
  }
  COleDateTime dtMidnight = kitplanner::DateOnly(dtFrom);
  for (CKitAppointment* p : m_arMultiDay) {
    // Earlier starts come first, so the rest can be skipped. With dtFrom at midnight, those
    // starting inside the range were already added by the loop above.
    if (!(p->GetStart() < dtFrom)) break;
    if (p->GetFinish() < dtFrom) continue;
    // One that ends exactly at the first day's midnight does not reach into that day, unless it is
    // all-day.
    if (p->GetFinish() == dtMidnight && !p->IsAllDay()) continue;
    ar.Add(p);
  }
  if (ar.GetSize() > 0) CKitPlannerView::SortAppointments(ar, static_cast<int>(ar.GetSize()));
}

// Appends without emptying ar, and gives each master once instead of its occurrences.
void CKitAppointmentStorage::QueryAll(AppArray& ar) {
  for (auto& [y, days] : m_mapYears)
    for (auto& [d, list] : days)
      for (CKitAppointment* p : list) ar.Add(p);
  for (auto& [id, p] : m_mapRecurrences) ar.Add(p);
}

CKitAppointment* CKitAppointmentStorage::FindRecurrence(DWORD dwID) const {
  auto it = m_mapRecurrences.find(dwID);
  return it == m_mapRecurrences.end() ? nullptr : it->second;
}

BOOL CKitAppointmentStorage::AddRecurrence(CKitAppointment* pApp) {
  if (pApp == nullptr || !pApp->IsRecurrence()) return FALSE;
  if (pApp->IsRecurrenceClone()) {
    CKitAppointment* pMaster = FindRecurrence(pApp->GetRecurrenceID());
    if (pMaster == nullptr || pMaster->GetRecurrence() == nullptr) return FALSE;
    CKitAppointmentPropertyList props;
    pApp->GetProperties(props);
    pMaster->GetRecurrence()->SetException(pApp->GetRecurrenceDate(), props, FALSE);
    // The rule now holds the clone's properties, so the clone itself is no longer needed.
    delete pApp;
    return TRUE;
  }
  DWORD dwID = pApp->GetRecurrenceID();
  // An id of 0 means none was given yet. A master arriving with id 9 when the last was 4 raises
  // the counter to 9, so the next new one gets 10.
  if (dwID == 0) {
    dwID = ++m_dwLastRecurrenceId;
    pApp->SetRecurrenceID(dwID);
  } else if (m_dwLastRecurrenceId < dwID) {
    m_dwLastRecurrenceId = dwID;
  }
  // A second master under an id already taken would be lost to the map.
  auto it = m_mapRecurrences.find(dwID);
  if (it != m_mapRecurrences.end() && it->second != pApp) {
    dwID = ++m_dwLastRecurrenceId;
    pApp->SetRecurrenceID(dwID);
  }
  m_mapRecurrences[dwID] = pApp;
  return TRUE;
}

BOOL CKitAppointmentStorage::UpdateRecurrence(CKitAppointment* pApp, const COleDateTime&) {
  if (pApp == nullptr) return FALSE;
  // A master stays in the map under its id whatever its dates, so there is nothing to move.
  if (!pApp->IsRecurrenceClone()) return TRUE;
  CKitAppointment* pMaster = FindRecurrence(pApp->GetRecurrenceID());
  if (pMaster != nullptr && pMaster->GetRecurrence() != nullptr) {
    CKitAppointmentPropertyList props;
    pApp->GetProperties(props);
    pMaster->GetRecurrence()->SetException(pApp->GetRecurrenceDate(), props, FALSE);
  }
  return TRUE;
}

BOOL CKitAppointmentStorage::RemoveRecurrence(CKitAppointment* pApp) {
  if (pApp == nullptr) return FALSE;
  if (pApp->IsRecurrenceClone()) {
    CKitAppointment* pMaster = FindRecurrence(pApp->GetRecurrenceID());
    if (pMaster != nullptr && pMaster->GetRecurrence() != nullptr) {
      CKitAppointmentPropertyList props;
      pApp->GetProperties(props);
      // TRUE marks the occurrence as removed, where a changed one is stored with FALSE.
      pMaster->GetRecurrence()->SetException(pApp->GetRecurrenceDate(), props, TRUE);
    }
    // Clones are deleted whatever m_bAutoDelete says; the flag governs masters below.
    delete pApp;
    return TRUE;
  }
  auto it = m_mapRecurrences.find(pApp->GetRecurrenceID());
  if (it != m_mapRecurrences.end()) {
    if (m_bAutoDelete) delete it->second;
    m_mapRecurrences.erase(it);
  }
  return TRUE;
}

BOOL CKitAppointmentStorage::RemoveRecurrences() {
  if (m_bAutoDelete)
    for (auto& [id, p] : m_mapRecurrences) delete p;
  m_mapRecurrences.clear();
  return TRUE;
}
