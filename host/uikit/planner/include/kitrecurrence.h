// The recurrence of an appointment: it generates the occurrences its rule
// gives and remembers the ones the user changed or deleted.
#pragma once

#include <mfc.h>

#include <map>
#include <vector>

#include "kitappointmentproperty.h"
#include "kitrecurrencerule.h"

// Declares the object that ties a recurrence rule to one appointment and keeps the exceptions to
// that rule by date. The appointment owns the recurrence, and the recurrence points back to it
// without owning it. Queries take a date range or a single date and give appointments for the
// occurrences.
class CKitAppointment;

// Orders the exception map by the full date value, time of day included, so a lookup must use the
// same value the exception was stored under.
struct DateLess {
  bool operator()(const COleDateTime& a, const COleDateTime& b) const { return a < b; }
};

class CKitRecurrence : public CObject {
  DECLARE_SERIAL(CKitRecurrence)
 public:
  struct XKitRecurrenceException {
    BOOL m_bDeleted = FALSE;
    COleDateTime m_dtStart;
    COleDateTime m_dtFinish;
    CKitAppointmentPropertyList m_Properties;
  };
  using ExceptionMap = std::map<COleDateTime, XKitRecurrenceException*, DateLess>;

  CKitRecurrence() = default;
  ~CKitRecurrence() override;
  // Copying is barred because a memberwise copy would leave two objects holding the same rule and
  // exception pointers.
  CKitRecurrence(const CKitRecurrence&) = delete;
  CKitRecurrence& operator=(const CKitRecurrence&) = delete;

  // Stores a plain back pointer; CKitAppointment sets it when it takes the recurrence over.
  void SetAppointment(CKitAppointment* pApp) { m_pAppointment = pApp; }
  CKitAppointment* GetAppointment() const { return m_pAppointment; }
  CKitRecurrenceBaseRule* GetRule() const { return m_pRule; }
  void SetRule(const CKitRecurrenceBaseRule* pRule);
  BOOL HasException(const COleDateTime& date) const { return m_mapExceptions.count(date) != 0; }
  XKitRecurrenceException* GetException(const COleDateTime& date) const;
  BOOL IsExceptionsEmpty() const { return m_mapExceptions.empty(); }
  const ExceptionMap& GetExceptions() const { return m_mapExceptions; }
  void SetException(const COleDateTime& date, const CKitAppointmentPropertyList& props, BOOL bDeleted);
  void RemoveExceptions();

  virtual void Query(CArray<CKitAppointment*, CKitAppointment*>& ar, const COleDateTime& dtFrom,
                     const COleDateTime& dtTo) const;
  virtual CKitAppointment* GetOccurrence(const COleDateTime& date) const;

  void Serialize(CArchive& ar) override;

 private:
  CKitAppointment* m_pAppointment = nullptr;
  CKitRecurrenceBaseRule* m_pRule = nullptr;
  ExceptionMap m_mapExceptions;
};
