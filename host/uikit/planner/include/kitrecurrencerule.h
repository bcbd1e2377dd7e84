// Recurrence rules: when a recurring appointment occurs (daily, weekly,
// monthly, yearly), and the registrator that creates them by id.
#pragma once

#include <mfc.h>

#include <vector>

#include "kitappointmentproperty.h"

class CKitRecurrenceBaseRule : public CObject {
  DECLARE_SERIAL(CKitRecurrenceBaseRule)
 public:
  enum { LIMIT_NONE = 0, LIMIT_COUNT = 1, LIMIT_DATE = 2 };

  const COleDateTime& GetDateStart() const { return m_dtDateStart; }
  void SetDateStart(const COleDateTime& date);
  const COleDateTimeSpan& GetTimeStart() const { return m_spanTimeStart; }
  const COleDateTimeSpan& GetTimeFinish() const { return m_spanTimeFinish; }
  void SetTime(const COleDateTimeSpan& start, const COleDateTimeSpan& finish);
  DWORD GetLimitType() const { return m_dwLimitType; }
  void SetLimitType(DWORD dwType) {
    if (dwType <= LIMIT_DATE) m_dwLimitType = dwType;
  }
  const COleDateTime& GetLimitDate() const { return m_dtLimitDate; }
  void SetLimitDate(const COleDateTime& date);
  DWORD GetLimitCount() const { return m_dwLimitCount; }
  void SetLimitCount(DWORD dwCount) { m_dwLimitCount = dwCount; }
  DWORD GetID() const { return m_dwID; }
  void SetID(DWORD dwID) { m_dwID = dwID; }
  CKitRecurrenceBaseRule* CreateCopy() const;

  virtual void GetProperties(CKitAppointmentPropertyList& props) const;
  virtual void SetProperties(const CKitAppointmentPropertyList& props);
  virtual void AdjustStartDate() {}
  virtual COleDateTime FirstOccurrenceFrom(const COleDateTime& date) const;
  virtual COleDateTime NextOccurrenceAfter(const COleDateTime& date) const;
  virtual COleDateTime ReservedDateQuery(const COleDateTime&) const { return COleDateTime(); }
  virtual BOOL IsEqual(const CKitRecurrenceBaseRule& rule) const;
  BOOL IsNotEqual(const CKitRecurrenceBaseRule& rule) const { return !IsEqual(rule); }

  // The occurrence after an occurrence date, strictly later, with the end
  // applied; FALSE when there is none. The zero date is itself a date a
  // rule can fall on, so the recurrence asks this form.
  BOOL GetNextOccurrence(const COleDateTime& date, COleDateTime& next) const;
  // The first occurrence on or after a date; FALSE when none.
  BOOL GetFirstOccurrence(const COleDateTime& date, COleDateTime& first) const;

  void Serialize(CArchive& ar) override;

 protected:
  // The pattern's next date after an occurrence (before the end is applied);
  // FALSE when the pattern has none.
  virtual BOOL NextCandidate(const COleDateTime&, COleDateTime&) const { return FALSE; }
  // The count end: TRUE when the candidate is beyond the count.
  virtual BOOL IsBeyondCount(const COleDateTime&) const { return FALSE; }
  // A date of the pattern not after a date and not before the start, from
  // which the walk to the date goes on (the end is not applied); FALSE when
  // the rule has no shortcut.
  virtual BOOL SkipTowards(const COleDateTime&, COleDateTime&) const { return FALSE; }

  COleDateTime m_dtDateStart;
  COleDateTimeSpan m_spanTimeStart;
  COleDateTimeSpan m_spanTimeFinish;
  DWORD m_dwLimitType = LIMIT_NONE;
  COleDateTime m_dtLimitDate;
  DWORD m_dwLimitCount = 10;
  DWORD m_dwID = 0;
};

class CKitRecurrenceRuleDaily : public CKitRecurrenceBaseRule {
  DECLARE_SERIAL(CKitRecurrenceRuleDaily)
 public:
  DWORD GetKind() const { return m_dwKind; }
  void SetKind(DWORD dwKind) {
    if (dwKind <= 1) m_dwKind = dwKind;
  }
  DWORD GetSpan() const { return m_dwSpan; }
  void SetSpan(DWORD dwSpan) {
    if (dwSpan != 0) m_dwSpan = dwSpan;
  }
  void GetProperties(CKitAppointmentPropertyList& props) const override;
  void SetProperties(const CKitAppointmentPropertyList& props) override;
  void AdjustStartDate() override;
  void Serialize(CArchive& ar) override;

 protected:
  BOOL NextCandidate(const COleDateTime& date, COleDateTime& next) const override;
  BOOL IsBeyondCount(const COleDateTime& candidate) const override;
  BOOL SkipTowards(const COleDateTime& date, COleDateTime& skip) const override;
  DWORD m_dwKind = 0;
  DWORD m_dwSpan = 1;
};

class CKitRecurrenceRuleWeekly : public CKitRecurrenceBaseRule {
  DECLARE_SERIAL(CKitRecurrenceRuleWeekly)
 public:
  DWORD GetSpan() const { return m_dwSpan; }
  void SetSpan(DWORD dwSpan) {
    if (dwSpan != 0) m_dwSpan = dwSpan;
  }
  DWORD GetDays() const { return m_dwDays; }
  void SetDays(DWORD dwDays);
  DWORD GetFirstDay() const { return m_dwFirstDay; }
  DWORD GetLastDay() const { return m_dwLastDay; }
  DWORD GetDayCount() const { return m_dwDayCount; }
  DWORD GetNextDay(DWORD dwFlag) const;
  static int DayFlagToDayOfWeek(DWORD dwFlag);
  static DWORD DayOfWeekToDayFlag(int nDayOfWeek);
  void GetProperties(CKitAppointmentPropertyList& props) const override;
  void SetProperties(const CKitAppointmentPropertyList& props) override;
  void AdjustStartDate() override;
  void Serialize(CArchive& ar) override;

 protected:
  BOOL NextCandidate(const COleDateTime& date, COleDateTime& next) const override;
  BOOL IsBeyondCount(const COleDateTime& candidate) const override;
  BOOL SkipTowards(const COleDateTime& date, COleDateTime& skip) const override;
  DWORD m_dwSpan = 1;
  DWORD m_dwDays = 1;
  DWORD m_dwFirstDay = 1;
  DWORD m_dwLastDay = 1;
  DWORD m_dwDayCount = 1;
};

class CKitRecurrenceRuleMonthly : public CKitRecurrenceBaseRule {
  DECLARE_SERIAL(CKitRecurrenceRuleMonthly)
 public:
  DWORD GetKind() const { return m_dwKind; }
  void SetKind(DWORD dwKind) {
    if (dwKind <= 1) m_dwKind = dwKind;
  }
  DWORD GetDay() const { return m_dwDay; }
  void SetDay(DWORD dwDay) {
    if (dwDay >= 1 && dwDay <= 31) m_dwDay = dwDay;
  }
  DWORD GetSpan() const { return m_dwSpan; }
  void SetSpan(DWORD dwSpan) {
    if (dwSpan != 0) m_dwSpan = dwSpan;
  }
  void GetProperties(CKitAppointmentPropertyList& props) const override;
  void SetProperties(const CKitAppointmentPropertyList& props) override;
  void AdjustStartDate() override;
  void Serialize(CArchive& ar) override;

 protected:
  BOOL NextCandidate(const COleDateTime& date, COleDateTime& next) const override;
  BOOL IsBeyondCount(const COleDateTime& candidate) const override;
  DWORD m_dwKind = 0;
  DWORD m_dwDay = 1;
  DWORD m_dwSpan = 1;
};

class CKitRecurrenceRuleYearly : public CKitRecurrenceBaseRule {
  DECLARE_SERIAL(CKitRecurrenceRuleYearly)
 public:
  DWORD GetKind() const { return m_dwKind; }
  void SetKind(DWORD dwKind) {
    if (dwKind <= 1) m_dwKind = dwKind;
  }
  DWORD GetMonth() const { return m_dwMonth; }
  void SetMonth(DWORD dwMonth) {
    if (dwMonth >= 1 && dwMonth <= 12) m_dwMonth = dwMonth;
  }
  DWORD GetDay() const { return m_dwDay; }
  void SetDay(DWORD dwDay) {
    if (dwDay >= 1 && dwDay <= 31) m_dwDay = dwDay;
  }
  void GetProperties(CKitAppointmentPropertyList& props) const override;
  void SetProperties(const CKitAppointmentPropertyList& props) override;
  void AdjustStartDate() override;
  void Serialize(CArchive& ar) override;

 protected:
  BOOL NextCandidate(const COleDateTime& date, COleDateTime& next) const override;
  BOOL IsBeyondCount(const COleDateTime& candidate) const override;
  DWORD m_dwKind = 0;
  DWORD m_dwMonth = 1;
  DWORD m_dwDay = 1;
};

class CKitRecurrenceRuleRegistrator : public CObject {
  DECLARE_DYNCREATE(CKitRecurrenceRuleRegistrator)
 public:
  // The process-wide registrator, made on first use.
  static CKitRecurrenceRuleRegistrator& Get();
  DWORD Register(CRuntimeClass* pClass);
  BOOL Unregister(DWORD dwID);
  DWORD GetCount() const { return static_cast<DWORD>(m_Classes.size()); }
  CKitRecurrenceBaseRule* CreateRule(DWORD dwID) const;
  DWORD GetRuleIDs(CArray<DWORD, DWORD>& ids) const;

 private:
  std::vector<CRuntimeClass*> m_Classes;
};
