// Appointment and rule properties, their lists and the checked readers the
// planner's archive forms share.
#include "kitappointmentproperty.h"

#include <cmath>
#include <cstring>
#include <string>

// Stores the values of appointments and recurrence rules as objects that can be copied, compared
// and archived. A value sits in a VARIANT, or in a list of numbers for images, and a map from id
// to pointer owns these objects and deletes them. Setters store one fixed variant type, and
// getters read that type directly or ask the platform to convert. The runtime classes registered
// here let the list create the right kind of object when it copies or loads. Loading checks each
// value first and throws an archive exception on bad data.
IMPLEMENT_SERIAL(CKitAppointmentBaseProperty, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitAppointmentProperty, CKitAppointmentBaseProperty, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitAppointmentPropertyImages, CKitAppointmentBaseProperty, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CKitAppointmentPropertyList, CObject, VERSIONABLE_SCHEMA | 1)

namespace kitplanner {

namespace {
// The date type's range: 1 January 100 to 31 December 9999, 23:59:59.
constexpr double kRangeDays = 2958465.0 + 657434.0 + 1.0;
}  // namespace

COleDateTime ReadDate(CArchive& ar) {
  COleDateTime dt;
  ar >> dt;
  // The platform marks a value outside the range invalid as it reads it.
  if (dt.GetStatus() != COleDateTime::valid) AfxThrowArchiveException(CArchiveException::generic);
  return dt;
}

// The finite test is needed beside the range test, since a NaN compares false with any limit and
// would slip through. The limit works out at 3615900 days, in either direction.
COleDateTimeSpan ReadSpan(CArchive& ar) {
  COleDateTimeSpan span;
  ar >> span;
  if (span.GetStatus() != COleDateTimeSpan::valid || !std::isfinite(span.m_span) ||
      std::fabs(span.m_span) > kRangeDays)
    AfxThrowArchiveException(CArchiveException::generic);
  return span;
}

// Rebuilt from calendar fields because rounding the day number fails before 30 December 1899,
// where the time counts away from zero: -1.25 is 06:00 on day -1, but its floor is -2.
COleDateTime DateOnly(const COleDateTime& dt) {
  return COleDateTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), 0, 0, 0);
}

// Cuts towards zero, after adding half a second so that a difference of dates that falls just
// short of a day still counts: 2.999999 gives 3, while 1.5 gives 1 and -1.5 gives -1.
LONG WholeDays(const COleDateTimeSpan& span) {
  double d = span.GetTotalDays();
  constexpr double kHalfSecond = 0.5 / 86400.0;
  return static_cast<LONG>(d >= 0 ? std::floor(d + kHalfSecond) : -std::floor(-d + kHalfSecond));
}

// Tells the list's loader which variant type an id must carry. VT_ILLEGAL marks the images, which
// are not held in a variant, and VT_EMPTY an id without a fixed type. Times of day are VT_R8
// because spans are stored that way.
VARTYPE KnownPropertyType(DWORD dwID) {
  switch (dwID) {
    case KIT_APPOINTMENT_PROPERTY_DATE_START:
    case KIT_APPOINTMENT_PROPERTY_DATE_FINISH:
    case KIT_RECURRENCE_RULE_PROPERTY_DATE_START:
    case KIT_RECURRENCE_RULE_PROPERTY_LIMIT_DATE:
      return VT_DATE;
    case KIT_APPOINTMENT_PROPERTY_DESCRIPTION:
      return VT_BSTR;
    case KIT_APPOINTMENT_PROPERTY_CLR_BACKGROUND:
    case KIT_APPOINTMENT_PROPERTY_CLR_DURATION:
    case KIT_APPOINTMENT_PROPERTY_CLR_FOREGROUND:
    case KIT_RECURRENCE_RULE_PROPERTY_LIMIT_TYPE:
    case KIT_RECURRENCE_RULE_PROPERTY_LIMIT_COUNT:
    case KIT_RECURRENCE_RULE_PROPERTY_1:
    case KIT_RECURRENCE_RULE_PROPERTY_2:
    case KIT_RECURRENCE_RULE_PROPERTY_3:
      return VT_I4;
    case KIT_APPOINTMENT_PROPERTY_IMAGES:
      return VT_ILLEGAL;
    case KIT_APPOINTMENT_PROPERTY_ALLDAY:
      return VT_BOOL;
    case KIT_RECURRENCE_RULE_PROPERTY_TIME_START:
    case KIT_RECURRENCE_RULE_PROPERTY_TIME_FINISH:
      return VT_R8;
    default:
      return VT_EMPTY;
  }
}

}  // namespace kitplanner

// ---------------------------------------------------------------------------
// CKitAppointmentProperty

CKitAppointmentProperty::CKitAppointmentProperty() { VariantInit(&m_Value); }

CKitAppointmentProperty::CKitAppointmentProperty(const CKitAppointmentProperty& rProp)
    : CKitAppointmentBaseProperty() {
  // VariantCopy clears its target before it writes, so the target must be a valid empty variant
  // first.
  VariantInit(&m_Value);
  VariantCopy(&m_Value, &rProp.m_Value);
}

// This and the constructors below delegate to the default one, because the setters begin by
// clearing m_Value and need it initialised.
CKitAppointmentProperty::CKitAppointmentProperty(const COleDateTime& value) : CKitAppointmentProperty() {
  SetDateTime(value);
}
CKitAppointmentProperty::CKitAppointmentProperty(const COleDateTimeSpan& value) : CKitAppointmentProperty() {
  SetDateTimeSpan(value);
}
CKitAppointmentProperty::CKitAppointmentProperty(bool value) : CKitAppointmentProperty() { SetBOOL(value); }
CKitAppointmentProperty::CKitAppointmentProperty(const CString& value) : CKitAppointmentProperty() {
  SetString(value);
}
CKitAppointmentProperty::CKitAppointmentProperty(DWORD value) : CKitAppointmentProperty() { SetDWORD(value); }

CKitAppointmentProperty::~CKitAppointmentProperty() { VariantClear(&m_Value); }

// VariantCopy frees the former value and duplicates a string, so two properties never share one
// BSTR.
CKitAppointmentProperty& CKitAppointmentProperty::operator=(const CKitAppointmentProperty& rProp) {
  if (this != &rProp) VariantCopy(&m_Value, &rProp.m_Value);
  return *this;
}

void CKitAppointmentProperty::Clear() { VariantClear(&m_Value); }

namespace {
// The value converted to a type; FALSE (and a trace) when the platform
// cannot convert it.
bool Converted(const VARIANT& src, VARTYPE vt, VARIANT& dst) {
  // Callers pass an uninitialised variant, and VariantChangeType clears its target before writing.
  // On failure dst is left empty, so callers clear it only after success.
  VariantInit(&dst);
  if (SUCCEEDED(VariantChangeType(&dst, &src, 0, vt)) && dst.vt == vt) return true;
  TRACE("CKitAppointmentProperty: no value of type %d from type %d\n", vt, src.vt);
  VariantClear(&dst);
  return false;
}
}  // namespace

// A stored date is returned as it is; other types go through a temporary variant, and a failed
// conversion gives a default-constructed date.
COleDateTime CKitAppointmentProperty::GetDateTime() const {
  if (m_Value.vt == VT_DATE) return COleDateTime(m_Value.date);
  VARIANT v;
  if (!Converted(m_Value, VT_DATE, v)) return COleDateTime();
  COleDateTime dt(v.date);
  VariantClear(&v);
  return dt;
}

// Spans are kept as a number of days in a VT_R8, so 1.5 is 36 hours.
COleDateTimeSpan CKitAppointmentProperty::GetDateTimeSpan() const {
  if (m_Value.vt == VT_R8) return COleDateTimeSpan(m_Value.dblVal);
  VARIANT v;
  if (!Converted(m_Value, VT_R8, v)) return COleDateTimeSpan();
  COleDateTimeSpan span(v.dblVal);
  VariantClear(&v);
  return span;
}

BOOL CKitAppointmentProperty::GetBOOL() const {
  if (m_Value.vt == VT_BOOL) return m_Value.boolVal != VARIANT_FALSE;
  VARIANT v;
  if (!Converted(m_Value, VT_BOOL, v)) return FALSE;
  BOOL b = v.boolVal != VARIANT_FALSE;
  VariantClear(&v);
  return b;
}

// The variant holds UTF-16 and CString UTF-8. The length comes from SysStringLen, which gives 0
// for a null BSTR.
CString CKitAppointmentProperty::GetString() const {
  if (m_Value.vt == VT_BSTR)
    return CString(nv::com::Utf16ToUtf8(std::u16string_view(m_Value.bstrVal, SysStringLen(m_Value.bstrVal))).c_str());
  VARIANT v;
  if (!Converted(m_Value, VT_BSTR, v)) return CString();
  // The text must be copied out before VariantClear frees the converted BSTR.
  CString s(nv::com::Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal))).c_str());
  VariantClear(&v);
  return s;
}

// The value is kept in a signed VT_I4; the casts keep the bits, so 0xFFFFFFFF is stored as -1 and
// reads back unchanged.
DWORD CKitAppointmentProperty::GetDWORD() const {
  if (m_Value.vt == VT_I4) return static_cast<DWORD>(m_Value.lVal);
  VARIANT v;
  if (!Converted(m_Value, VT_I4, v)) return 0;
  DWORD dw = static_cast<DWORD>(v.lVal);
  VariantClear(&v);
  return dw;
}

// Clear comes before the type is overwritten, here and in the other setters: once vt no longer
// says VT_BSTR, an old string could not be freed. Only the day number is kept, not the status.
void CKitAppointmentProperty::SetDateTime(const COleDateTime& value) {
  Clear();
  m_Value.vt = VT_DATE;
  m_Value.date = value.m_dt;
}

void CKitAppointmentProperty::SetDateTimeSpan(const COleDateTimeSpan& value) {
  Clear();
  m_Value.vt = VT_R8;
  m_Value.dblVal = value.m_span;
}

// Any non-zero input becomes VARIANT_TRUE, which lets IsEqual compare the stored values directly.
void CKitAppointmentProperty::SetBOOL(BOOL value) {
  Clear();
  m_Value.vt = VT_BOOL;
  m_Value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void CKitAppointmentProperty::SetString(const CString& value) {
  Clear();
  std::u16string w = nv::com::Utf8ToUtf16(std::string_view(value.GetString(), value.GetLength()));
  m_Value.vt = VT_BSTR;
  // The BSTR is a copy with its own length, so it outlives w.
  m_Value.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(w.data()), static_cast<UINT>(w.size()));
}

void CKitAppointmentProperty::SetDWORD(DWORD value) {
  Clear();
  m_Value.vt = VT_I4;
  m_Value.lVal = static_cast<LONG>(value);
}

// A property of another kind is ignored and this one keeps its value.
CKitAppointmentBaseProperty& CKitAppointmentProperty::CopyFrom(const CKitAppointmentBaseProperty& rProp) {
  if (this != &rProp && rProp.IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty)))
    VariantCopy(&m_Value, &static_cast<const CKitAppointmentProperty&>(rProp).m_Value);
  return *this;
}

// Compares without converting: a VT_I4 of 1 and a VT_BOOL that is true are different. Any type not
// listed in the switch equals only itself, as the same object.
BOOL CKitAppointmentProperty::IsEqual(const CKitAppointmentBaseProperty& rProp) const {
  if (this == &rProp) return TRUE;
  if (!rProp.IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty))) return FALSE;
  const VARIANT& o = static_cast<const CKitAppointmentProperty&>(rProp).m_Value;
  if (o.vt != m_Value.vt) return FALSE;
  switch (m_Value.vt) {
    case VT_EMPTY:
      return TRUE;
    case VT_I4:
      return o.lVal == m_Value.lVal;
    case VT_BOOL:
      return o.boolVal == m_Value.boolVal;
    case VT_R8:
      return o.dblVal == m_Value.dblVal;
    case VT_DATE:
      return o.date == m_Value.date;
    case VT_BSTR: {
      // Lengths are compared in bytes to suit memcmp. A null and an empty BSTR both have length 0
      // and so count as equal.
      UINT n = SysStringByteLen(m_Value.bstrVal);
      return n == SysStringByteLen(o.bstrVal) && (n == 0 || std::memcmp(m_Value.bstrVal, o.bstrVal, n) == 0);
    }
    default:
      return FALSE;
  }
}

// Writes a 16-bit type tag and then the value; a string has a 32-bit byte count before its UTF-16
// data, so "ab" takes 2 + 4 + 4 = 10 bytes. Changing this layout breaks existing archives.
void CKitAppointmentProperty::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WORD vt = m_Value.vt;
    switch (vt) {
      case VT_I4:
        ar << vt << m_Value.lVal;
        break;
      case VT_R8:
        ar << vt << m_Value.dblVal;
        break;
      case VT_DATE:
        ar << vt << m_Value.date;
        break;
      case VT_BOOL:
        ar << vt << static_cast<WORD>(m_Value.boolVal ? 0xFFFF : 0);
        break;
      case VT_BSTR: {
        DWORD n = SysStringByteLen(m_Value.bstrVal);
        ar << vt << n;
        if (n != 0) ar.Write(m_Value.bstrVal, n);
        break;
      }
      // A type without a stored form is written as empty, so the reader always meets a tag it
      // knows.
      default:
        ar << static_cast<WORD>(VT_EMPTY);
        break;
    }
    return;
  }
  WORD vt;
  ar >> vt;
  // The value is read into a local first, so that an exception on the way leaves m_Value as it
  // was.
  VARIANT v;
  VariantInit(&v);
  switch (vt) {
    case VT_EMPTY:
      break;
    case VT_I4:
      ar >> v.lVal;
      break;
    case VT_R8:
      ar >> v.dblVal;
      if (!std::isfinite(v.dblVal)) AfxThrowArchiveException(CArchiveException::generic);
      break;
    case VT_DATE: {
      // The same check as for a date field: valid and inside the range.
      double d;
      ar >> d;
      // The lower limit lies a whole day below -657434, midnight on 1 January 100, because
      // negative day numbers count the time away from zero: noon on that day is -657434.5.
      // Likewise 2958465.75 is still 31 December 9999.
      if (!std::isfinite(d) || d <= -657435.0 || d >= 2958466.0) AfxThrowArchiveException(CArchiveException::generic);
      v.date = d;
      break;
    }
    case VT_BOOL: {
      WORD w;
      ar >> w;
      v.boolVal = w ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_BSTR: {
      DWORD n;
      ar >> n;
      // If the archive cannot tell how many bytes are left, only the parity test and the fixed
      // upper limit apply.
      ULONGLONG nLeft = 0;
      // An odd count cannot be UTF-16, and a count beyond the bytes left
      // would reserve memory for data that is not there.
      if ((n & 1) != 0 || (ar.GetBytesLeft(&nLeft) && n > nLeft) || n > 0x7FFFFFF0u)
        AfxThrowArchiveException(CArchiveException::generic);
      // The count is in bytes but the allocation takes UTF-16 units, hence the half.
      BSTR b = SysAllocStringLen(nullptr, n / 2);
      if (b == nullptr) AfxThrowMemoryException();
      // Until it is put into v and then m_Value, nothing else owns the buffer, so a short read
      // must free it here before passing the exception on.
      try {
        ar.EnsureRead(b, n);
      } catch (...) {
        SysFreeString(b);
        throw;
      }
      v.bstrVal = b;
      break;
    }
    // The size of an unknown type's data is not known, so it cannot be skipped to reach what
    // follows.
    default:
      AfxThrowArchiveException(CArchiveException::generic);
  }
  // The type is set last, and the plain assignment hands a string's ownership to m_Value. Clearing
  // v afterwards would free the string still in use.
  v.vt = vt;
  Clear();
  m_Value = v;
}

// ---------------------------------------------------------------------------
// CKitAppointmentPropertyImages

void CKitAppointmentPropertyImages::GetImages(CList<int, int>& lstImages) const {
  // Replaces whatever the caller's list held.
  lstImages.RemoveAll();
  for (POSITION pos = m_lstImages.GetHeadPosition(); pos != nullptr;) lstImages.AddTail(m_lstImages.GetNext(pos));
}

void CKitAppointmentPropertyImages::SetImages(const CList<int, int>& lstImages) {
  // Without this test, RemoveAll would empty the source before it is copied.
  if (&lstImages == &m_lstImages) return;
  m_lstImages.RemoveAll();
  for (POSITION pos = lstImages.GetHeadPosition(); pos != nullptr;) m_lstImages.AddTail(lstImages.GetNext(pos));
}

CKitAppointmentBaseProperty& CKitAppointmentPropertyImages::CopyFrom(const CKitAppointmentBaseProperty& rProp) {
  if (this != &rProp && rProp.IsKindOf(RUNTIME_CLASS(CKitAppointmentPropertyImages)))
    SetImages(static_cast<const CKitAppointmentPropertyImages&>(rProp).m_lstImages);
  return *this;
}

// Order counts: 1, 2 and 2, 1 are not equal.
BOOL CKitAppointmentPropertyImages::IsEqual(const CKitAppointmentBaseProperty& rProp) const {
  if (this == &rProp) return TRUE;
  if (!rProp.IsKindOf(RUNTIME_CLASS(CKitAppointmentPropertyImages))) return FALSE;
  const CList<int, int>& o = static_cast<const CKitAppointmentPropertyImages&>(rProp).m_lstImages;
  if (o.GetCount() != m_lstImages.GetCount()) return FALSE;
  POSITION a = m_lstImages.GetHeadPosition();
  POSITION b = o.GetHeadPosition();
  while (a != nullptr && b != nullptr)
    if (m_lstImages.GetNext(a) != o.GetNext(b)) return FALSE;
  return TRUE;
}

// Writes a 32-bit count and four bytes for each image, so three images take 16 bytes.
void CKitAppointmentPropertyImages::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_lstImages.GetCount());
    for (POSITION pos = m_lstImages.GetHeadPosition(); pos != nullptr;)
      ar << static_cast<LONG>(m_lstImages.GetNext(pos));
    return;
  }
  DWORD n;
  ar >> n;
  ULONGLONG nLeft = 0;
  // The product is taken in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32
  // bits and pass.
  if (ar.GetBytesLeft(&nLeft) && static_cast<ULONGLONG>(n) * 4 > nLeft)
    AfxThrowArchiveException(CArchiveException::generic);
  // Numbers are appended, so loading expects an object that is still empty, such as one the
  // archive has just created.
  for (DWORD i = 0; i < n; ++i) {
    LONG v;
    ar >> v;
    m_lstImages.AddTail(v);
  }
}

// ---------------------------------------------------------------------------
// CKitAppointmentPropertyList

BOOL CKitAppointmentPropertyList::Add(DWORD dwID, CKitAppointmentBaseProperty* pProp) {
  // On TRUE the list owns pProp and will delete it; on FALSE the id was taken and the object stays
  // with the caller.
  if (m_Props.count(dwID) != 0) return FALSE;
  m_Props[dwID] = pProp;
  return TRUE;
}

// Works only on an id already present, where Add works only on a new one.
BOOL CKitAppointmentPropertyList::Set(DWORD dwID, CKitAppointmentBaseProperty* pProp) {
  auto it = m_Props.find(dwID);
  if (it == m_Props.end()) return FALSE;
  it->second = pProp;
  return TRUE;
}

// Deletes the property too, so a pointer obtained earlier from Get must not be used afterwards.
BOOL CKitAppointmentPropertyList::Remove(DWORD dwID) {
  auto it = m_Props.find(dwID);
  if (it == m_Props.end()) return FALSE;
  delete it->second;
  m_Props.erase(it);
  return TRUE;
}

void CKitAppointmentPropertyList::RemoveAll() {
  for (auto& [id, p] : m_Props) delete p;
  m_Props.clear();
}

// The list keeps ownership of the object returned.
CKitAppointmentBaseProperty* CKitAppointmentPropertyList::Get(DWORD dwID) const {
  auto it = m_Props.find(dwID);
  return it == m_Props.end() ? nullptr : it->second;
}

CKitAppointmentPropertyList& CKitAppointmentPropertyList::CopyFrom(const CKitAppointmentPropertyList& rList) {
  if (this == &rList) return *this;
  RemoveAll();
  for (const auto& [id, p] : rList.m_Props) {
    if (p == nullptr) continue;
    // The runtime class creates an object of the source's own kind, which CopyFrom needs because
    // it ignores a different kind. The two lists then share no objects.
    auto* pNew = static_cast<CKitAppointmentBaseProperty*>(p->GetRuntimeClass()->CreateObject());
    if (pNew == nullptr) continue;
    pNew->CopyFrom(*p);
    m_Props[id] = pNew;
  }
  return *this;
}

BOOL CKitAppointmentPropertyList::IsEqual(const CKitAppointmentPropertyList& rList) const {
  // With equal sizes, looking up this list's ids in the other is enough; no second pass is needed.
  if (m_Props.size() != rList.m_Props.size()) return FALSE;
  for (const auto& [id, p] : m_Props) {
    CKitAppointmentBaseProperty* q = rList.Get(id);
    if (p == nullptr || q == nullptr) {
      if (p != q) return FALSE;
      continue;
    }
    if (!p->IsEqual(*q)) return FALSE;
  }
  return TRUE;
}

void CKitAppointmentPropertyList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_Props.size());
    for (const auto& [id, p] : m_Props) {
      ar << id;
      ar.WriteObject(p);
    }
    return;
  }
  // Loading replaces the former content, and it is gone even if the load then fails.
  RemoveAll();
  DWORD n;
  ar >> n;
  try {
    for (DWORD i = 0; i < n; ++i) {
      DWORD id;
      ar >> id;
      // Taken before the object is read, so that a rejected object can be discarded back to this
      // point.
      size_t nMark = ar.GetLoadMark();
      auto* p = static_cast<CKitAppointmentBaseProperty*>(
          ar.ReadNewObject(RUNTIME_CLASS(CKitAppointmentBaseProperty)));
      if (p == nullptr) AfxThrowArchiveException(CArchiveException::generic);
      // A known id must carry its own type: the appointment and the rules
      // read their values through it.
      VARTYPE want = kitplanner::KnownPropertyType(id);
      // For example, the all-day id with a VT_I4 value is refused, while an id that
      // KnownPropertyType does not know accepts either kind of property.
      bool ok = true;
      if (want == VT_ILLEGAL)
        ok = p->IsKindOf(RUNTIME_CLASS(CKitAppointmentPropertyImages));
      else if (want != VT_EMPTY)
        ok = p->IsKindOf(RUNTIME_CLASS(CKitAppointmentProperty)) &&
             static_cast<CKitAppointmentProperty*>(p)->GetType() == want;
      auto it = m_Props.find(id);
      // A repeated id is refused too, as storing it would overwrite the only pointer to the first
      // object. The rejected object is not in the map yet, so the RemoveAll below would not reach
      // it.
      if (!ok || it != m_Props.end()) {
        CObject* pOb = p;
        ar.DeleteObjectsLoadedSince(nMark, &pOb, 1);
        AfxThrowArchiveException(CArchiveException::generic);
      }
      m_Props[id] = p;
    }
  } catch (...) {
    // Drops the entries read so far, so a failed load leaves an empty list, not a partial one.
    RemoveAll();
    throw;
  }
}
