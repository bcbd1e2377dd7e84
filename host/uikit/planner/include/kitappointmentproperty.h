// Typed values of appointments and recurrence rules, keyed by small ids, and
// the lists that carry them. They are how planner objects are copied without
// knowing their class and how an occurrence remembers what the user changed.
#pragma once

#include <com.h>
#include <mfc.h>

#include <map>

class CKitAppointmentBaseProperty : public CObject {
  DECLARE_SERIAL(CKitAppointmentBaseProperty)
 public:
  virtual BOOL IsValid() const { return FALSE; }
  virtual CKitAppointmentBaseProperty& CopyFrom(const CKitAppointmentBaseProperty&) { return *this; }
  virtual BOOL IsEqual(const CKitAppointmentBaseProperty& rProp) const { return this == &rProp; }
  BOOL IsNotEqual(const CKitAppointmentBaseProperty& rProp) const { return !IsEqual(rProp); }
  void Serialize(CArchive&) override {}
};

class CKitAppointmentProperty : public CKitAppointmentBaseProperty {
  DECLARE_SERIAL(CKitAppointmentProperty)
 public:
  CKitAppointmentProperty();
  CKitAppointmentProperty(const CKitAppointmentProperty& rProp);
  explicit CKitAppointmentProperty(const COleDateTime& value);
  explicit CKitAppointmentProperty(const COleDateTimeSpan& value);
  explicit CKitAppointmentProperty(bool value);
  explicit CKitAppointmentProperty(const CString& value);
  explicit CKitAppointmentProperty(DWORD value);
  ~CKitAppointmentProperty() override;
  CKitAppointmentProperty& operator=(const CKitAppointmentProperty& rProp);

  BOOL IsValid() const override { return m_Value.vt != VT_EMPTY; }
  VARTYPE GetType() const { return m_Value.vt; }
  const VARIANT& GetVariant() const { return m_Value; }

  // The getters never throw: a value of another type goes through the
  // platform's conversion, and one that cannot be converted answers the empty
  // value of the getter's type.
  COleDateTime GetDateTime() const;
  COleDateTimeSpan GetDateTimeSpan() const;
  BOOL GetBOOL() const;
  CString GetString() const;
  DWORD GetDWORD() const;
  void SetDateTime(const COleDateTime& value);
  void SetDateTimeSpan(const COleDateTimeSpan& value);
  void SetBOOL(BOOL value);
  void SetString(const CString& value);
  void SetDWORD(DWORD value);

  CKitAppointmentBaseProperty& CopyFrom(const CKitAppointmentBaseProperty& rProp) override;
  BOOL IsEqual(const CKitAppointmentBaseProperty& rProp) const override;
  void Serialize(CArchive& ar) override;

 private:
  void Clear();
  VARIANT m_Value;
};

class CKitAppointmentPropertyImages : public CKitAppointmentBaseProperty {
  DECLARE_SERIAL(CKitAppointmentPropertyImages)
 public:
  CKitAppointmentPropertyImages() = default;
  explicit CKitAppointmentPropertyImages(const CList<int, int>& lstImages) { SetImages(lstImages); }
  CKitAppointmentPropertyImages(const CKitAppointmentPropertyImages& rProp) : CKitAppointmentBaseProperty() {
    CopyFrom(rProp);
  }
  BOOL IsValid() const override { return TRUE; }
  void GetImages(CList<int, int>& lstImages) const;
  void SetImages(const CList<int, int>& lstImages);
  CKitAppointmentBaseProperty& CopyFrom(const CKitAppointmentBaseProperty& rProp) override;
  BOOL IsEqual(const CKitAppointmentBaseProperty& rProp) const override;
  void Serialize(CArchive& ar) override;

  CList<int, int> m_lstImages;
};

class CKitAppointmentPropertyList : public CObject {
  DECLARE_SERIAL(CKitAppointmentPropertyList)
 public:
  CKitAppointmentPropertyList() = default;
  CKitAppointmentPropertyList(const CKitAppointmentPropertyList& rList) : CObject() { CopyFrom(rList); }
  ~CKitAppointmentPropertyList() override { RemoveAll(); }
  CKitAppointmentPropertyList& operator=(const CKitAppointmentPropertyList& rList) { return CopyFrom(rList); }

  BOOL Add(DWORD dwID, CKitAppointmentBaseProperty* pProp);
  BOOL Set(DWORD dwID, CKitAppointmentBaseProperty* pProp);
  BOOL Remove(DWORD dwID);
  void RemoveAll();
  CKitAppointmentBaseProperty* Get(DWORD dwID) const;
  BOOL PropertyExists(DWORD dwID) const { return m_Props.count(dwID) != 0; }
  int GetCount() const { return static_cast<int>(m_Props.size()); }
  CKitAppointmentBaseProperty*& operator[](DWORD dwID) { return m_Props[dwID]; }

  // Iteration in id order.
  using Map = std::map<DWORD, CKitAppointmentBaseProperty*>;
  const Map& GetMap() const { return m_Props; }

  CKitAppointmentPropertyList& CopyFrom(const CKitAppointmentPropertyList& rList);
  virtual BOOL IsEqual(const CKitAppointmentPropertyList& rList) const;
  virtual BOOL IsNotEqual(const CKitAppointmentPropertyList& rList) const { return !IsEqual(rList); }
  void Serialize(CArchive& ar) override;

 private:
  Map m_Props;
};

// Property ids of an appointment and of a recurrence rule.
enum : DWORD {
  KIT_APPOINTMENT_PROPERTY_DATE_START = 0,
  KIT_APPOINTMENT_PROPERTY_DATE_FINISH = 1,
  KIT_APPOINTMENT_PROPERTY_DESCRIPTION = 2,
  KIT_APPOINTMENT_PROPERTY_CLR_BACKGROUND = 3,
  KIT_APPOINTMENT_PROPERTY_CLR_DURATION = 4,
  KIT_APPOINTMENT_PROPERTY_CLR_FOREGROUND = 5,
  KIT_APPOINTMENT_PROPERTY_IMAGES = 6,
  KIT_APPOINTMENT_PROPERTY_ALLDAY = 7,
  KIT_RECURRENCE_RULE_PROPERTY_DATE_START = 100,
  KIT_RECURRENCE_RULE_PROPERTY_TIME_START = 101,
  KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH = 102,
  KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE = 103,
  KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT = 104,
  KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE = 105,
  KIT_RECURRENCE_RULE_PROPERTY_1 = 106,
  KIT_RECURRENCE_RULE_PROPERTY_2 = 107,
  KIT_RECURRENCE_RULE_PROPERTY_3 = 108,
};

// Helpers shared by the planner's readers: bytes from other processes reach
// them (clipboard, drag data), so every value is checked before it is used.
namespace kitplanner {
// Reads a date; an invalid one or one outside the date type's range is an
// archive error.
COleDateTime ReadDate(CArchive& ar);
// Reads a span; one that is not a finite valid value within the date range's
// width is an archive error.
COleDateTimeSpan ReadSpan(CArchive& ar);
// The zero date: 30 December 1899, 00:00, valid.
inline bool IsZeroDate(const COleDateTime& dt) {
  return dt.m_dt == 0.0 && dt.GetStatus() == COleDateTime::valid;
}
// The date part of a date-time (00:00).
COleDateTime DateOnly(const COleDateTime& dt);
// Whole days of a span with half-second rounding (toward zero after the nudge).
LONG WholeDays(const COleDateTimeSpan& span);
// The number a known property id must carry, or VT_EMPTY for an unknown id
// (images: VT_ILLEGAL stands for the images property class).
VARTYPE KnownPropertyType(DWORD dwID);
}  // namespace kitplanner
