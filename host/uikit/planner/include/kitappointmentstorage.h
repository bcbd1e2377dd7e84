// Where the planner keeps its appointments: ordinary ones indexed by the day
// they start, recurring masters by recurrence id; a range query merges both.
#pragma once

#include <mfc.h>

#include <list>
#include <map>
#include <vector>

#include "kitappointment.h"

// Sets the contract for appointment storage and implements it with ordered maps. Ordinary entries
// lie in day lists grouped by year, while recurring masters have a map and a set of methods of
// their own. Since the index depends on dates, Update receives the old date along with the changed
// entry.
class CKitAppointmentBaseStorage : public CObject {
  DECLARE_DYNAMIC(CKitAppointmentBaseStorage)
 public:
  using AppArray = CArray<CKitAppointment*, CKitAppointment*>;
  virtual BOOL Add(CKitAppointment* pApp) = 0;
  virtual BOOL Update(CKitAppointment* pApp, const COleDateTime& dtOld, BOOL bForceAdd = FALSE) = 0;
  virtual BOOL Remove(CKitAppointment* pApp) = 0;
  virtual BOOL RemoveAll() = 0;
  virtual void Query(AppArray& ar, const COleDateTime& dtFrom, const COleDateTime& dtTo) = 0;
  virtual void QueryAll(AppArray& ar) = 0;
  virtual BOOL IsEmpty() const = 0;
  virtual CKitAppointment* FindRecurrence(DWORD dwID) const = 0;
};

class CKitAppointmentStorage : public CKitAppointmentBaseStorage {
  DECLARE_DYNCREATE(CKitAppointmentStorage)
 public:
  // The planner chooses its storage by runtime class, so a replacement needs a constructor without
  // arguments too.
  CKitAppointmentStorage() = default;
  ~CKitAppointmentStorage() override;

  BOOL IsAutoDelete() const { return m_bAutoDelete; }
  void SetAutoDelete(BOOL b) { m_bAutoDelete = b; }

  BOOL Add(CKitAppointment* pApp) override;
  BOOL Update(CKitAppointment* pApp, const COleDateTime& dtOld, BOOL bForceAdd = FALSE) override;
  BOOL Remove(CKitAppointment* pApp) override;
  BOOL RemoveAll() override;
  void Query(AppArray& ar, const COleDateTime& dtFrom, const COleDateTime& dtTo) override;
  void QueryAll(AppArray& ar) override;
  BOOL IsEmpty() const override { return m_mapYears.empty(); }
  CKitAppointment* FindRecurrence(DWORD dwID) const override;

  virtual BOOL AddRecurrence(CKitAppointment* pApp);
  virtual BOOL UpdateRecurrence(CKitAppointment* pApp, const COleDateTime& dtOld);
  virtual BOOL RemoveRecurrence(CKitAppointment* pApp);
  virtual BOOL RemoveRecurrences();

  DWORD GetLastRecurrenceID() const { return m_dwLastRecurrenceId; }

 protected:
  using DayList = std::list<CKitAppointment*>;
  using DayMap = std::map<int, DayList>;
  void Index(CKitAppointment* pApp);

  BOOL m_bAutoDelete = TRUE;
  std::map<int, DayMap> m_mapYears;
  // The day index files an entry under its start alone: one from 3 to 6 May would be missed when
  // looking up 5 May, so entries over several days are also kept here.
  std::vector<CKitAppointment*> m_arMultiDay;
  // Starts at 0, the recurrence id that a new entry carries.
  DWORD m_dwLastRecurrenceId = 0;
  std::map<DWORD, CKitAppointment*> m_mapRecurrences;
};
